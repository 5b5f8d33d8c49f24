// The copy pass on the headless recorder: the target's used part drawn
// linear and clamped over the render size, the states and coordinate mode
// it leaves, and nothing at all for a target that was never made.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/texture/render_target.h"
#include "render/post_filter.h"
#include "shell/display.h"
#include "tests/support/model_draw_fixture.h"

namespace {

// Records CopyTargetToScreen into command cue 0 and looks only at what that call added. SetUp
// makes a 1000 x 600 target for a 1280 x 720 screen and zeroes the states the pass may change.
// start_ holds the cue's write position, and both readers run from it to the current one, so
// MarkHere must come just before the call under test.
class CopyPassTest : public ModelDrawTest {
protected:
  void SetUp() override {
    ModelDrawTest::SetUp();
    saved_w_ = GetScreenWidth();
    saved_h_ = GetScreenHeight();
    SetScreenWidth(1280);
    SetScreenHeight(720);
    host.pixel_coord = true;
    target_ = CreateUserRenderTarget(gs.get(), "rt_final", 1000, 600, 0, 0, 0, 0, 0, 0, nullptr);
    host.pixel_coord = false;
    ASSERT_NE(target_, nullptr);
    gs->SetRenderState(0, 0, 0);
    gs->SetRenderState(1, 0, 0);
    gs->SetRenderState(3, 0, 0);
    MarkHere();
  }
  void TearDown() override {
    ReleaseUserRenderTarget(gs.get(), target_);
    SetScreenWidth(saved_w_);
    SetScreenHeight(saved_h_);
    ModelDrawTest::TearDown();
  }
  std::vector<CueTextureBind> BindsSince() const {
    std::vector<CueTextureBind> out;
    const CommandCue& cue = gs->cues.cue[0];
    // The cue is a ring: the index wraps at kCueCommands and the walk ends on the write position,
    // not at a higher index. Payloads are copied out by value.
    for (int32_t i = start_; i != cue.write; i = (i + 1) % kCueCommands) {
      const ::CueCommand& c = cue.commands[i];
      if (c.code == kCueTextureBind && c.payload != nullptr) out.push_back(*static_cast<const CueTextureBind*>(c.payload));
    }
    return out;
  }
  // Adding kCueCommands keeps a wrapped difference positive: a mark 2 short of the end and a write
  // position of 3 give 5.
  int32_t CommandsSince() const { return (gs->cues.cue[0].write - start_ + kCueCommands) % kCueCommands; }

  void MarkHere() { start_ = gs->cues.cue[0].write; }

  UserRenderTarget* target_ = nullptr;
  int32_t start_ = 0;

private:
  int32_t saved_w_ = 0, saved_h_ = 0;
};

TEST_F(CopyPassTest, DrawsLinearClampedAndRestores) {
  // Both modes are tried because the pass must hand back the caller's flag, not a fixed value.
  for (bool pixels : {false, true}) {
    SCOPED_TRACE(pixels);
    host.pixel_coord = pixels;
    MarkHere();
    CopyTargetToScreen(gs.get(), target_);
    const std::vector<CueTextureBind> binds = BindsSince();
    ASSERT_FALSE(binds.empty());
    EXPECT_EQ(binds.back().filter, 2u);     // linear
    EXPECT_EQ(binds.back().address_u, 1);   // clamp
    EXPECT_EQ(host.pixel_coord, pixels);
    EXPECT_EQ(gs->render_states.value1[0], 0);  // alpha blending again
    EXPECT_EQ(gs->render_states.value1[1], 0);  // wrap again
  }
}

TEST_F(CopyPassTest, MissingTargetDrawsNothing) {
  UserRenderTarget unmade{};
  unmade.color_slot = -1;
  const UserRenderTarget* cases[] = {nullptr, &unmade};
  for (const UserRenderTarget* t : cases) {
    MarkHere();
    CopyTargetToScreen(gs.get(), t);
    EXPECT_EQ(CommandsSince(), 0);
  }
}

}  // namespace
