// Screen targets, the multisample choice, the screen quad and the final blit.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/sys/byte_order.h"
#include "graphics/cue/command_cue.h"
#include "tests/support/graphics_fixture.h"

namespace gpu = platform::gpu;
namespace hl = platform::gpu::headless;

namespace {

class ScreenTargetTest : public GraphicsTest {};

float FloatAt(const std::vector<uint8_t>& bytes, size_t at) {
  const uint32_t bits = LoadLe32(&bytes[at]);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

gpu::Texture2DDesc DescOf(gpu::Texture2D* texture) {
  gpu::Texture2DDesc desc;
  texture->GetDesc(&desc);
  return desc;
}

TEST_F(ScreenTargetTest, SideIsTheSmallestPowerOfTwoNotBelowTheScreenWidth) {
  struct Case {
    int32_t width;
    uint32_t side;
  } cases[] = {{1600, 2048}, {2048, 2048}, {1000, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    host.ApplyWindowSize(c.width, c.width * 9 / 16);
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(gs->screen_side, static_cast<int32_t>(c.side));
    EXPECT_EQ(host.back_w, static_cast<int32_t>(c.side));
    EXPECT_EQ(host.back_h, static_cast<int32_t>(c.side));
    for (gpu::Texture2D* t : {gs->screen_texture[0], gs->screen_texture[1], gs->depth_texture}) {
      EXPECT_EQ(DescOf(t).width, c.side);
      EXPECT_EQ(DescOf(t).height, c.side);
    }
    EXPECT_EQ(DescOf(gs->depth_texture).format, gpu::Format::D32_FLOAT_S8X24_UINT);
    Stop();
  }
}

TEST_F(ScreenTargetTest, MultisampleFollowsTheSettingAndTheReportedLevels) {
  ASSERT_EQ(Start(), 1);
  struct Case {
    uint8_t setting;
    uint32_t levels_8;
    uint32_t levels_4;
    uint32_t count;
    uint32_t quality;
  } cases[] = {
      {0, 1, 1, 1, 0}, {1, 1, 1, 2, 0}, {2, 1, 3, 4, 2}, {3, 4, 1, 8, 3},
      {3, 0, 1, 4, 0},  // no levels for 8 samples: the next count down
      {3, 0, 0, 2, 0}, {4, 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.setting) << " " << c.levels_8 << " " << c.levels_4);
    host.settings[kSettingMultisample] = c.setting;
    hl::SetMultisampleLevels(8, c.levels_8);
    hl::SetMultisampleLevels(4, c.levels_4);
    gs->ApplyMsaaSetting();
    EXPECT_EQ(gs->msaa_count, c.count);
    EXPECT_EQ(gs->msaa_quality, c.quality);
  }
}

TEST_F(ScreenTargetTest, ScreenQuadCoversTheRenderArea) {
  host.ApplyWindowSize(1600, 900);
  ASSERT_EQ(Start(), 1);
  const std::vector<uint8_t> quad = hl::Contents(gs->quad_buffer);
  ASSERT_EQ(quad.size(), 96u);
  const float su = 1600.0f / 2048.0f, sv = 900.0f / 2048.0f;
  const float expected[4][5] = {{0, 0, -1, 1, 0}, {su, 0, 1, 1, 0}, {0, sv, -1, -1, 0}, {su, sv, 1, -1, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(FloatAt(quad, i * 24 + 0), expected[i][0]);
    EXPECT_EQ(FloatAt(quad, i * 24 + 4), expected[i][1]);
    EXPECT_EQ(LoadLe32(&quad[i * 24 + 8]), 0xFFFFFFFFu);
    EXPECT_EQ(FloatAt(quad, i * 24 + 12), expected[i][2]);
    EXPECT_EQ(FloatAt(quad, i * 24 + 16), expected[i][3]);
    EXPECT_EQ(FloatAt(quad, i * 24 + 20), expected[i][4]);
  }
}

// The blit clears the back buffer to black and draws the current screen
// target with the quad; a letterboxed window gets the viewport at its origin.
TEST_F(ScreenTargetTest, FinalBlitDrawsTheCurrentTargetInTheLetterbox) {
  struct Case {
    int32_t window_w, window_h;
    bool letterboxed;
  } cases[] = {{1600, 900, false}, {1600, 1200, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window_h);
    host.ApplyWindowSize(c.window_w, c.window_h);
    ASSERT_EQ(Start(), 1);
    hl::ClearTrace();
    gs->back_index = 1;
    gs->PresentScreenTarget();

    const hl::Bindings b = hl::ContextBindings(gs->context);
    EXPECT_EQ(b.render_targets[0], gs->back_buffer_view);
    EXPECT_EQ(b.render_targets[1], nullptr);
    EXPECT_EQ(b.depth, nullptr);
    EXPECT_EQ(b.vertex_buffer, gs->quad_buffer);
    EXPECT_EQ(b.vertex_stride, 24u);
    EXPECT_EQ(b.topology, gpu::Topology::TriangleStrip);
    const int ps = static_cast<int>(gpu::Stage::Pixel);
    EXPECT_EQ(b.samplers[ps][0], gs->screen_sampler);
    EXPECT_EQ(b.resources[ps][0], gs->screen_shader_view[1]);
    const std::vector<std::string> calls = hl::TraceCalls();
    EXPECT_EQ(calls.front(), "ClearRenderTargetView");
    EXPECT_EQ(calls.back(), "Draw");
    const bool viewport_set = std::find(calls.begin(), calls.end(), "RSSetViewports") != calls.end();
    EXPECT_EQ(viewport_set, c.letterboxed);
    if (c.letterboxed) {
      ASSERT_EQ(b.viewport_count, 1u);
      EXPECT_EQ(b.viewports[0].x, 0.0f);
      EXPECT_EQ(b.viewports[0].y, 150.0f);
      EXPECT_EQ(b.viewports[0].width, 1600.0f);
      EXPECT_EQ(b.viewports[0].height, 900.0f);
      EXPECT_EQ(b.viewports[0].min_depth, 0.0f);
      EXPECT_EQ(b.viewports[0].max_depth, 1.0f);
    }

    gpu::Resource* back = nullptr;
    gs->back_buffer_view->GetResource(&back);
    const std::vector<uint8_t> pixels = hl::Contents(back);
    back->Release();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(c.window_w) * c.window_h * 4);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[3], 255);
    EXPECT_EQ(pixels[pixels.size() - 1], 255);
    Stop();
  }
}

// The final blit draws its quad as a strip; every later frame's draws of
// triangle lists must set their topology again, or a band of a movie frame
// would be drawn as a strip (a wedge of each band lost to culling).
TEST_F(ScreenTargetTest, DrawsAfterTheFinalBlitSetTheirOwnTopology) {
  ASSERT_EQ(Start(), 1);
  const TexSlot slot = tex->Create("bands", 256, 64, nullptr, nullptr, 0, 0);
  ASSERT_GE(slot, 0);
  gs->can_draw = 1;
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    hl::ClearTrace();
    gs->PumpMessages();
    gs->SetRenderState(24, 0, 0);
    DrawMask = kDrawCue0Open;
    ASSERT_EQ(tex->DrawTextureBands(slot, 0, 0, 256, 64, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu, 64), 1);
    DrawMask = 0;
    gs->SetRenderState(29, 0, 0);
    gs->SetRenderState(33, 0, 0);
    gs->EndFrame(0);
    // The topology each draw of the frame ran with, as the trace sets it.
    std::string topology = "none";
    std::vector<std::string> drawn;
    for (const hl::TraceEntry& e : hl::Trace()) {
      if (e.call == "IASetPrimitiveTopology") topology = e.detail;
      if (e.call == "DrawIndexed" || e.call == "Draw") drawn.push_back(e.call + " " + topology);
    }
    // The bands' list, then the blit's strip.
    EXPECT_EQ(drawn, (std::vector<std::string>{"DrawIndexed 4", "Draw 5"}));
  }
  tex->Release(slot, 1);
}

// Device state objects handed to the release ring go once the frame counter
// has moved on by three; the context keeps what is bound.
TEST_F(ScreenTargetTest, ReleaseRingWaitsThreeFrameCounterSteps) {
  ASSERT_EQ(Start(), 1);
  gpu::SamplerState* sampler = nullptr;
  ASSERT_FALSE(gpu::Failed(gs->device->CreateSamplerState(gpu::SamplerDesc{}, &sampler)));
  sampler->AddRef();  // a reference of our own to watch it
  gs->frame_counter = 10;
  gs->PushGpuRelease(sampler);
  gs->frame_counter = 12;
  gs->FlushGpuReleases();
  EXPECT_EQ(hl::RefCount(sampler), 2u);
  gs->frame_counter = 13;
  gs->FlushGpuReleases();
  EXPECT_EQ(hl::RefCount(sampler), 1u);
  sampler->Release();

  // The bound depth and rasterizer states are kept while the device lives:
  // their one reference is the keeper's.
  const hl::Bindings b = hl::ContextBindings(gs->context);
  ASSERT_NE(b.depth_state, nullptr);
  ASSERT_NE(b.rasterizer, nullptr);
  EXPECT_EQ(hl::RefCount(b.depth_state), 1u);
  EXPECT_EQ(hl::RefCount(b.rasterizer), 1u);
  EXPECT_EQ(b.stencil_ref, 1u);
  gpu::DepthStencilDesc ds;
  b.depth_state->GetDesc(&ds);
  EXPECT_TRUE(ds.stencil_enable);
  // Copied from the default state; the start-up's states turned the depth test off.
  EXPECT_EQ(ds.depth_func, gpu::Comparison::Always);
  EXPECT_EQ(ds.front.func, gpu::Comparison::Always);
}

TEST_F(ScreenTargetTest, TexturesWaitingForTheCuesAreReleasedAfterAFlush) {
  ASSERT_EQ(Start(), 1);
  struct Case {
    bool busy;
    bool flushed;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.busy);
    const TexSlot slot = tex->Create("probe", 4, 4, nullptr, nullptr, 0, 0);
    ASSERT_GE(slot, 0);
    if (c.busy) tex->records_[slot].frame_stamp = gs->frame_counter;  // bound this frame
    hl::ClearTrace();
    gs->ReleaseTextureAfterCues(slot);
    EXPECT_EQ(hl::TraceCalls() == std::vector<std::string>{"Flush"}, c.flushed);
    EXPECT_EQ(tex->FindByName("probe"), -1);
  }
}

TEST_F(ScreenTargetTest, ABlockNamedByAWaitingCommandIsFreedAfterAFlush) {
  ASSERT_EQ(Start(), 1);
  for (uint32_t code : {9u, 10u, 4u}) {
    SCOPED_TRACE(code);
    void* block = std::malloc(32);
    void* payload[2] = {code == 10 ? nullptr : block, code == 10 ? block : nullptr};
    CommandCue& cue = gs->cues.cue[0];
    cue.commands[cue.write] = CueCommand{sizeof(payload), code, payload};
    cue.write = (cue.write + 1) % kCueCommands;
    hl::ClearTrace();
    gs->FreeAfterCues(block);
    EXPECT_EQ(hl::TraceCalls().size(), code == 4 ? 0u : 1u);
    cue.read = cue.write;
  }
}

}  // namespace
