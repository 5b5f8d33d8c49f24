// The title card: layouts, loading, the strips' entry, glow and exit, the
// release of its picture and the draw with the alpha test put back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/events/visual_name.h"
#include "shell/frame_step.h"
#include "tests/render/draw_world.h"
#include "tests/support/texture_writer.h"

namespace {

// Shows one title card, steps it through its countdown and checks its public fields against exact
// numbers. SetUp writes a small picture, ties the card to the world's texture manager and sets the
// measured rate to 30, where one update takes one tick. ShowVisualName loads the picture and
// starts the countdown; UpdateVisualName then moves the strips and the glow according to the ticks
// left, and the update that finds none left releases the card. A release only queues the texture,
// so it leaves its slot when AtodeFlush runs, which the fixture also does before the world goes
// down.
class VisualNameTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    dir_.Write("name.png", WritePng(8, 8, MakePicture(8, 8, 3, true), PngKind::Rgba));
    path_ = dir_ / "name.png";
    card.InitVisualName(global, &global->tex_mgr);
    SetMeasuredFrameRate(30.0f);
  }
  void TearDown() override {
    card.ReleaseBoundTexture();
    // The release above has only queued the texture; flushing here frees it while the world is
    // still up.
    global->AtodeFlush(1);
    DrawWorldTest::TearDown();
  }
  // Frames at the step (1.0 at 30 frames a second).
  void Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) card.UpdateVisualName();
  }
  // An inactive card ends the loop too, so one that never started or was released early cannot
  // keep it spinning.
  void RunUntil(int32_t ticksLeft) {
    while (card.active != 0 && card.ticksLeft > ticksLeft) card.UpdateVisualName();
  }

  VisualName card;
  std::string path_;
};

TEST_F(VisualNameTest, LayoutsAndPicturesThatDoNotShow) {
  card.ShowVisualName(path_.c_str(), 1);
  ASSERT_EQ(card.active, 1);
  const int32_t shown = card.texture;
  ASSERT_GE(shown, 0);
  EXPECT_FLOAT_EQ(card.strips[0].y, 316.0f);
  EXPECT_FLOAT_EQ(card.strips[2].tv1, 0.73828125f);
  EXPECT_EQ(card.strips[1].direction, 2);

  // The refused number is still stored in layout; the picture and the active flag are what must
  // survive.
  for (int32_t layout : {3, -1}) {
    card.ShowVisualName(path_.c_str(), layout);
    EXPECT_EQ(card.layout, layout);
    EXPECT_EQ(card.texture, shown) << layout << ": the picture shown stays";
    EXPECT_EQ(card.active, 1);
  }
  // Layout 2 is asked for as well, so strip 0 staying at layout 1's height of 316 shows that a
  // failed load leaves the strips alone.
  card.ShowVisualName((dir_ / "missing.png").c_str(), 2);
  EXPECT_EQ(card.texture, shown) << "a picture that does not load changes nothing";
  EXPECT_FLOAT_EQ(card.strips[0].y, 316.0f);
}

TEST_F(VisualNameTest, StripsSlideInGlowAndLeave) {
  card.ShowVisualName(path_.c_str(), 0);
  Frames(1);
  // A strip starts 150 from its place and keeps 94 % of that distance per tick: 155 becomes 146 on
  // one side, -145 becomes -136 on the other.
  EXPECT_FLOAT_EQ(card.strips[0].x, 5.0f + 150.0f * 0.94f) << "from the right";
  EXPECT_FLOAT_EQ(card.strips[2].x, 5.0f - 150.0f * 0.94f) << "from the left";
  EXPECT_FLOAT_EQ(card.strips[1].x, 5.0f);

  // Glow: from 160 ticks left it rises to pi/2, held down to 130, then on to pi.
  RunUntil(159);
  EXPECT_FLOAT_EQ(card.glowPhase, 0.0f);
  Frames(1);
  EXPECT_FLOAT_EQ(card.glowPhase, 0.06f);
  // Thirty updates of 0.06 would make 1.8, so the phase has been cut at pi/2, about 1.57.
  RunUntil(129);
  EXPECT_FLOAT_EQ(card.glowPhase, 1.5707964f) << "held at pi/2";
  EXPECT_FLOAT_EQ(card.glow, 0.5f);
  EXPECT_EQ(card.mulColour, 0xFFFFFFCCu);
  EXPECT_EQ(card.addColour, 0xFF989898u) << "0x19 + 127 on each channel";
  Frames(1);
  EXPECT_FLOAT_EQ(card.glowPhase, 1.5707964f + 0.06f);
  // The 69 updates from 129 down to 60 would add 4.14, well past pi, so this checks the second
  // cut.
  RunUntil(60);
  EXPECT_FLOAT_EQ(card.glowPhase, 3.1415927f);
  EXPECT_EQ(card.mulColour, 0xFFFFFFFFu) << "glow back to 0";
  EXPECT_EQ(card.strips[0].state, 0);
  Frames(1);
  EXPECT_EQ(card.strips[0].state, 1);
  EXPECT_FLOAT_EQ(card.strips[0].homeX, 5.0f - 12.5f);
  EXPECT_FLOAT_EQ(card.strips[2].homeX, 5.0f + 12.5f);
  RunUntil(0);
  // The drift shrinks by 3 % a tick toward 12.5 beyond where it rested.
  EXPECT_GT(card.strips[0].x, -7.5f);
  // About 16 % of the 12.5 is left after 60 ticks, roughly 2, which puts strip 0 near -5.5 and
  // strip 2 near 15.5.
  EXPECT_LT(card.strips[0].x, -5.0f);
  EXPECT_LT(card.strips[2].x, 17.5f);
  EXPECT_GT(card.strips[2].x, 15.0f);
  EXPECT_FLOAT_EQ(card.strips[1].x, 5.0f) << "direction 2 never moves";
  EXPECT_FLOAT_EQ(card.strips[0].alpha, 0.0f);
  EXPECT_EQ(card.active, 1);
  Frames(1);
  EXPECT_EQ(card.active, 0) << "released at 0 ticks";
  EXPECT_EQ(card.texture, -1);
}

TEST_F(VisualNameTest, SixtyFramesASecondTakeFourHundredFrames) {
  SetMeasuredFrameRate(60.0f);
  card.ShowVisualName(path_.c_str(), 2);
  // Each update is worth half a tick at this rate, so 400 of them use up the 200 ticks; the
  // release needs one more.
  Frames(400);
  EXPECT_EQ(card.ticksLeft, 0);
  EXPECT_EQ(card.active, 1);
  Frames(1);
  EXPECT_EQ(card.active, 0);
  SetMeasuredFrameRate(30.0f);
}

TEST_F(VisualNameTest, DrawsThreeStripsAndPutsTheAlphaTestBack) {
  card.ShowVisualName(path_.c_str(), 2);
  Frames(1);
  gs->SetRenderState(2, 0, 0x40);  // off, reference 0x40
  Mark();
  card.DrawVisualName();
  EXPECT_EQ(gs->render_states.value1[2], 0) << "the alpha test off again";
  EXPECT_EQ(gs->render_states.value2[2], 0x40);
  int32_t strips = 0;
  // Matching on the card's texture slot keeps rectangles of other pictures out of the count.
  for (const DrawnRect& r : Sprites()) strips += r.slot == card.texture ? 1 : 0;
  EXPECT_EQ(strips, 3);
}

TEST_F(VisualNameTest, ANewPictureGivesTheOldOneBack) {
  dir_.Write("other.png", WritePng(8, 8, MakePicture(8, 8, 5, true), PngKind::Rgba));
  card.ShowVisualName(path_.c_str(), 0);
  const int32_t first = card.texture;
  // The new picture loads while the old one still holds its slot, so the two numbers must differ.
  card.ShowVisualName((dir_ / "other.png").c_str(), 1);
  ASSERT_NE(card.texture, first);
  global->AtodeFlush(1);
  EXPECT_EQ(tex->GetTexture(first), nullptr) << "not left loaded";
  EXPECT_NE(tex->GetTexture(card.texture), nullptr);
}

TEST_F(VisualNameTest, ReleaseGoesThroughTheDeferredQueue) {
  card.ShowVisualName(path_.c_str(), 0);
  const int32_t slot = card.texture;
  // TearDown releases the card again, so the call also has to accept a card whose texture is
  // already -1.
  card.ReleaseBoundTexture();
  EXPECT_EQ(card.texture, -1);
  EXPECT_EQ(card.active, 0);
  EXPECT_NE(tex->GetTexture(slot), nullptr) << "still there for the frames being drawn";
  global->AtodeFlush(1);
  EXPECT_EQ(tex->GetTexture(slot), nullptr);
}

}  // namespace
