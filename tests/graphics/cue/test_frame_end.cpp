// The end of a frame on the manual clock: present pacing, the measured frame
// time, the screen cross-fade, screen captures, and a thousand frames whose
// state objects are all released in time.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/sys/time.h"
#include "graphics/cue/command_cue.h"
#include "tests/support/graphics_fixture.h"

namespace gpu = platform::gpu;
namespace hl = platform::gpu::headless;

namespace {

constexpr uint64_t kStart = 50000000;

class FrameEndTest : public GraphicsTest {
protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    host.ApplyWindowSize(160, 90);  // small targets keep a thousand frames quick
    ASSERT_EQ(Start(), 1);
    platform::UseManualClock(true, kStart);
    gs->last_frame_us = kStart;
    hl::ClearTrace();
  }

  // A frame as the frame step drives cue 0.
  void Frame() {
    DrawMask = 0;
    gs->PumpMessages();
    gs->SetRenderState(24, 0, 0);
    gs->SetRenderState(2, 1, 15);
    gs->SetRenderState(29, 0, 0);
    gs->SetRenderState(33, 0, 0);
    gs->EndFrame(0);
  }

  static uint64_t Now() { return GetTimeMicro(); }
  static std::string Detail(const std::string& call) {
    for (const hl::TraceEntry& e : hl::Trace())
      if (e.call == call) return e.detail;
    return "(no " + call + ")";
  }
};

TEST_F(FrameEndTest, PresentsArePacedInStepsOf1Over120Second) {
  struct Case {
    int32_t code;
    uint64_t waits[3];
  } cases[] = {
      {2, {16668, 16670, 16670}},
      {1, {8334, 8335, 8335}},  // three frames take 25,004
      {4, {33336, 33340, 33340}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    gs->frame_rate_code = c.code;
    gs->pace_started = 0;
    gs->pace_phase = 0;
    for (uint64_t wait : c.waits) {
      const uint64_t before = Now();
      Frame();
      EXPECT_EQ(Now() - before, wait);
      EXPECT_EQ(gs->pace_last_us, Now());
    }
  }
  const hl::SwapChainState chain = hl::SwapChainInfo(gs->swap_chain);
  EXPECT_EQ(chain.presents, 1u + 9u);  // start-up's and these
  EXPECT_EQ(chain.last_sync_interval, 0u);
  gs->vsync = 1;
  Frame();
  EXPECT_EQ(hl::SwapChainInfo(gs->swap_chain).last_sync_interval, 1u);
}

TEST_F(FrameEndTest, WithoutAFrameRateThePresentNeitherWaitsNorMovesItsClock) {
  gs->frame_rate_code = 0;
  gs->pace_last_us = 123;
  const uint64_t before = Now();
  Frame();
  Frame();
  EXPECT_EQ(Now(), before);
  EXPECT_EQ(gs->pace_last_us, 123u);
}

// A target two frames or more ahead of the clock, as after the clock went
// back, is given up at once.
TEST_F(FrameEndTest, ATargetTwoFramesAheadIsGivenUp) {
  gs->frame_rate_code = 2;
  struct Case {
    uint64_t ahead;
    bool waits;
  } cases[] = {{33335, true}, {33336, false}, {1000000, false}};
  for (const Case& c : cases) {
    gs->pace_started = 1;
    gs->pace_phase = 0;
    gs->pace_last_us = kStart;
    const uint64_t target = kStart + 16668;
    platform::UseManualClock(true, target - c.ahead);
    Frame();
    EXPECT_EQ(Now(), c.waits ? target : target - c.ahead) << c.ahead;
    EXPECT_EQ(gs->pace_last_us, Now());
  }
}

TEST_F(FrameEndTest, FrameTimesAreMeasuredForTheTickStep) {
  gs->frame_rate_code = 0;
  struct Case {
    int64_t step;
    int64_t time;
    float rate;
  } cases[] = {
      {16000, 16000, 62.5f},
      {1000000, 200000, 5.0f},  // a stall counts as 200,000
      {-5000, 0, 5.0f},         // a clock that went back: no time, the rate kept
      {0, 0, 5.0f},             // no time: the rate kept
      {33333, 33333, 1000.0f / 33.333f},
  };
  Frame();
  for (const Case& c : cases) {
    if (c.step >= 0) platform::AdvanceManualClock(static_cast<uint64_t>(c.step));
    else platform::UseManualClock(true, Now() - static_cast<uint64_t>(-c.step));
    gs->EndFrame(0);
    EXPECT_EQ(host.measured_time, c.time) << c.step;
    EXPECT_FLOAT_EQ(host.measured_rate, c.rate) << c.step;
  }
  // Time spent in the window's move loop is not frame time.
  gs->modal_stamp_us = Now();
  platform::AdvanceManualClock(400000);
  gs->EndFrame(0);
  EXPECT_EQ(host.measured_time, 0);
}

TEST_F(FrameEndTest, ACrossFadeCapturesThenFadesOverItsFrames) {
  host.frame_step = 0.5f;  // 60 frames per second
  gs->ScreenCrossfadeStart(30);
  const TexSlot slot = gs->crossfade_texture;
  ASSERT_GE(slot, 0);
  EXPECT_STREQ(tex->names_[slot], "_xfade");
  EXPECT_EQ(tex->GetWidth(slot), gs->screen_side);
  hl::ClearTrace();
  Frame();  // the capture
  EXPECT_EQ(Detail("CopyResource"),
            "#" + std::to_string(hl::ObjectId(tex->GetTexture(slot))) + " <- #" +
                std::to_string(hl::ObjectId(gs->screen_texture[gs->prev_back_index])));
  EXPECT_EQ(gs->crossfade_capture, 0);
  EXPECT_FLOAT_EQ(gs->crossfade_remaining, 30.0f);
  int frames = 0;
  while (gs->IsCrossfadeActive() && frames < 100) {
    Frame();
    ++frames;
    EXPECT_EQ(gs->GetRenderStateValue(2), 15);  // the alpha test is restored
  }
  EXPECT_EQ(frames, 60);
  EXPECT_EQ(gs->crossfade_texture, -1);
  EXPECT_EQ(gs->delayed_texture_count, 1);  // released once the GPU is done with it
  gs->frame_counter += 2;
  gs->FlushTextureReleases();
  EXPECT_EQ(tex->GetTexture(slot), nullptr);
}

TEST_F(FrameEndTest, AScreenCaptureRunsAtOnceUnlessACueIsOpen) {
  const TexSlot slot = gs->CreateScreenTexture("shot");
  ASSERT_GE(slot, 0);
  // Cue 0 already closed this frame: reopened, and the copy runs before returning.
  gs->SetRenderState(24, 0, 0);
  gs->SetRenderState(29, 0, 0);
  hl::ClearTrace();
  gs->CaptureScreen(slot, nullptr);
  EXPECT_NE(Detail("CopyResource"), "(no CopyResource)");
  EXPECT_EQ(gs->cue_state[0], 2);
  // Neither cue open: the current one runs at once.
  gs->SetRenderState(33, 0, 0);
  hl::ClearTrace();
  gs->CaptureScreen(slot, &gs->white_texture);
  EXPECT_NE(Detail("CopyResource"), "(no CopyResource)");
  // Cue 0 open: the copy waits in it until it closes.
  gs->SetRenderState(24, 0, 0);
  hl::ClearTrace();
  gs->CaptureScreen(slot, nullptr);
  EXPECT_EQ(Detail("CopyResource"), "(no CopyResource)");
  gs->SetRenderState(29, 0, 0);
  EXPECT_NE(Detail("CopyResource"), "(no CopyResource)");
  gs->CaptureScreen(-1, nullptr);  // nothing
  tex->Release(slot, 0);
}

// A thousand frames with changing states: presents at the paced times, and
// one state object per distinct description, made the first time it is
// bound and kept: after the first cycle of states nothing more is made, and
// what was made lives on whether bound or not.
TEST_F(FrameEndTest, AThousandFramesPresentOnTimeAndMakeEachStateOnce) {
  gs->frame_rate_code = 2;
  gs->pace_started = 0;
  gs->pace_phase = 0;
  std::set<uint32_t> made;
  int made_late = 0;
  const std::set<std::string> creations = {"CreateBlendState", "CreateDepthStencilState", "CreateRasterizerState",
                                           "CreateSamplerState"};
  auto take_trace = [&](int frame) {
    for (const hl::TraceEntry& e : hl::Trace()) {
      if (creations.count(e.call) == 0) continue;
      made.insert(static_cast<uint32_t>(std::stoul(e.detail.substr(e.detail.rfind('#') + 1))));
      if (frame >= 12) ++made_late;  // every state below repeats within 12 frames
    }
    hl::ClearTrace();
  };
  gpu::ShaderResourceView* white = tex->records_[gs->white_texture].view;
  uint64_t cycle_start = Now();
  for (int i = 0; i < 1000; ++i) {
    DrawMask = 0;
    gs->PumpMessages();
    gs->SetRenderState(24, 0, 0);
    gs->SetRenderState(0, i % 3, 0);
    gs->SetRenderState(7, 1, 0);
    gs->SetRenderState(9, (i / 2) % 2, 0);
    gs->SetRenderState(8, 2 + i % 4, 0);
    gs->SetRenderState(5, i % 2, 0);
    gs->SetRenderState(6, i % 3, 0);
    auto* bind = static_cast<CueTextureBind*>(gs->CueCommand(kCueTextureBind, sizeof(CueTextureBind)));
    *bind = CueTextureBind{white, static_cast<uint32_t>(i % 3), i % 2, -1, 1, 6, 0};
    gs->SetRenderState(29, 0, 0);
    gs->SetRenderState(33, 0, 0);
    gs->EndFrame(0);
    take_trace(i);
    if (i % 3 == 2) {
      ASSERT_EQ(Now() - cycle_start, 50008u) << i;  // 16,668 + 16,670 + 16,670
      cycle_start = Now();
    }
  }
  EXPECT_EQ(hl::SwapChainInfo(gs->swap_chain).presents, 1001u);
  EXPECT_EQ(made_late, 0);
  EXPECT_GT(made.size(), 10u);
  EXPECT_LT(made.size(), 60u);
  Frame();
  gs->FlushCues();
  gs->PumpMessages();
  for (uint32_t id : made) EXPECT_TRUE(hl::IsLiveObject(id)) << id;
}

}  // namespace
