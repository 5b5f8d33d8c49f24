// Graphics start-up and shut-down on the headless backends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "tests/support/arena_check.h"
#include "tests/support/arena_squeeze.h"
#include "tests/support/graphics_fixture.h"

namespace gpu = platform::gpu;
namespace hl = platform::gpu::headless;

namespace {

class StartupTest : public GraphicsTest {};

std::string DetailOf(const std::string& call, int nth = 0) {
  for (const hl::TraceEntry& e : hl::Trace())
    if (e.call == call && nth-- == 0) return e.detail;
  return "(no " + call + ")";
}

TEST_F(StartupTest, DeviceCallsComeInOrder) {
  ASSERT_EQ(Start(), 1);
  const std::vector<std::string> expected = {
      "CreateDevice",
      "CheckMultisampleQualityLevels",
      // swap chain
      "GetFactory", "CreateSwapChain", "GetBuffer", "CreateRenderTargetView", "MakeWindowAssociation",
      // screen targets, their depth target and the default states
      "CreateTexture2D", "CreateRenderTargetView", "CreateShaderResourceView",
      "CreateTexture2D", "CreateRenderTargetView", "CreateShaderResourceView",
      "CreateTexture2D", "CreateDepthStencilView",
      "CreateDepthStencilState", "CreateRasterizerState", "OMSetDepthStencilState", "RSSetState",
      // screen quad and sampler
      "CreateBuffer", "UpdateSubresource", "CreateSamplerState",
      // the blend of mode 0, where the blend cache starts
      "CreateBlendState", "OMSetBlendState",
      // sequential indices and the shared constants
      "CreateBuffer", "UpdateSubresource", "CreateBuffer",
      // the "white" texture
      "CreateTexture2D", "CreateShaderResourceView",
      // the start-up's pass binds the screen target with a copy of the depth
      // state, then the depth states deferred for it: compare always, and no
      // writes, which describes the same state again and binds its object
      "SetShaderResources", "OMSetRenderTargets", "RSSetViewports", "RSSetScissorRects",
      "CreateDepthStencilState", "OMSetDepthStencilState", "CreateDepthStencilState", "OMSetDepthStencilState",
      "OMSetDepthStencilState",
      // back faces culled, and the target cleared to black
      "CreateRasterizerState", "RSSetState", "ClearRenderTargetView", "ClearDepthStencilView",
      // the first frame's end: the final blit and the present
      "ClearRenderTargetView", "OMSetRenderTargets", "IASetVertexBuffers", "IASetPrimitiveTopology",
      "SetShader", "IASetInputLayout", "SetShader", "SetShader", "SetShader", "SetShader",
      "SetSamplers", "SetShaderResources", "Draw", "Present",
      // the cues drained
      "Flush",
  };
  EXPECT_EQ(hl::TraceCalls(), expected);

  EXPECT_EQ(DetailOf("CreateSwapChain"), "1280x720 RGBA8 buffers=2 samples=1/0 windowed -> #4");
  EXPECT_EQ(DetailOf("CreateTexture2D", 0), "2048x2048 RGBA8 bind=SR|RT -> #8");
  EXPECT_EQ(DetailOf("CreateTexture2D", 2), "2048x2048 D32S8X24 bind=DS -> #14");
  EXPECT_EQ(DetailOf("CreateBuffer", 0), "96 bytes bind=VB -> #18");
  EXPECT_EQ(DetailOf("CreateBuffer", 1), "262140 bytes bind=VB|IB -> #21");
  EXPECT_EQ(DetailOf("CreateBuffer", 2), "256 bytes bind=CB -> #22");
  EXPECT_EQ(DetailOf("CreateTexture2D", 3), "32x32 RGBA8 bind=SR -> #23");
  EXPECT_EQ(DetailOf("Draw"), "4 from 0");
  EXPECT_EQ(DetailOf("Present"), "sync=0 flags=0");
  // Alt+Enter and other system mode switches are the program's own business.
  EXPECT_EQ(hl::WindowAssociationFlags(Window()), gpu::kNoWindowChanges | gpu::kNoAltEnter);
}

TEST_F(StartupTest, StartUpLeavesTheFirstFrameDone) {
  gs->vsync = 1;
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(DetailOf("Present"), "sync=1 flags=0");
  EXPECT_EQ(gs->starting, 0);
  EXPECT_EQ(gs->can_draw, 0);
  EXPECT_EQ(gs->frame_counter, 3u);  // one frame end and one flush
  EXPECT_EQ(gs->display_frames, 1);
  EXPECT_EQ(gs->back_index, 0);
  EXPECT_EQ(gs->prev_back_index, 1);
  EXPECT_EQ(gs->alpha_ref[0], 15);
  EXPECT_EQ(gs->alpha_ref[1], 240);
  EXPECT_EQ(gs->crossfade_texture, -1);
  EXPECT_FALSE(gs->IsCrossfadeActive());
  EXPECT_EQ(GetGraphicSystem(), gs.get());

  // The sequential index buffer holds 0 ... 65,534.
  const std::vector<uint8_t> indices = hl::Contents(gs->index_buffer);
  ASSERT_EQ(indices.size(), 262140u);
  EXPECT_EQ(LoadLe32(&indices[4 * 1234]), 1234u);
  EXPECT_EQ(LoadLe32(&indices[262136]), 65534u);

  // The "white" texture is 32 x 32 opaque white.
  ASSERT_GE(gs->white_texture, 0);
  const std::vector<uint8_t> white = hl::Contents(tex->records_[gs->white_texture].texture);
  ASSERT_EQ(white.size(), 32u * 32u * 4u);
  EXPECT_EQ(std::vector<uint8_t>(white.size(), 0xFF), white);

  // Every set starts without shaders; a few carry their flag bytes.
  for (const ShaderSetRecord& set : gs->shader_sets) {
    EXPECT_EQ(set.vertex, -1);
    EXPECT_EQ(set.pixel, -1);
  }
  EXPECT_EQ(gs->shader_sets[9].flag_a, 1);
  EXPECT_EQ(gs->shader_sets[16].flag_a, 0);
  EXPECT_EQ(gs->shader_sets[68].flag_a, 1);
  EXPECT_EQ(gs->shader_sets[61].flag_b, 1);
  EXPECT_EQ(gs->shader_sets[59].flag_c, 1);
  EXPECT_EQ(gs->shader_sets[53].flag_a + gs->shader_sets[53].flag_b + gs->shader_sets[53].flag_c, 2);

  // States without a handler stay empty; three groups share one handler.
  for (int state : {4, 10, 12, 14, 20, 34, 36, 38}) EXPECT_EQ(gs->render_state_handlers[state], nullptr) << state;
  EXPECT_EQ(gs->render_state_handlers[21], gs->render_state_handlers[35]);
  EXPECT_EQ(gs->render_state_handlers[22], gs->render_state_handlers[35]);
  EXPECT_EQ(gs->render_state_handlers[27], gs->render_state_handlers[33]);
  EXPECT_EQ(gs->render_state_handlers[31], gs->render_state_handlers[33]);
  EXPECT_EQ(gs->render_state_handlers[28], gs->render_state_handlers[32]);
  EXPECT_NE(gs->render_state_handlers[27], gs->render_state_handlers[28]);
  EXPECT_NE(gs->render_state_handlers[15], gs->render_state_handlers[16]);

  // The default fog.
  EXPECT_FLOAT_EQ(gs->fog_color[3], 1.0f);
  EXPECT_FLOAT_EQ(gs->fog[0], -1.0f / 10000.0f);
  EXPECT_FLOAT_EQ(gs->fog[1], 10000.0f);
}

TEST_F(StartupTest, ShutdownReleasesEveryObjectAndBlock) {
  SetWindowMode(1);
  const uint32_t free_before = GetMemHeap().FreeBytes();
  ASSERT_EQ(Start(), 1);
  ASSERT_TRUE(hl::SwapChainInfo(gs->swap_chain).fullscreen);
  hl::ClearTrace();
  EXPECT_EQ(gs->Shutdown(), 0);
  started = false;
  EXPECT_EQ(hl::LiveObjectCount(), 0u) << hl::LiveObjectsText();
  EXPECT_EQ(GetMemHeap().FreeBytes(), free_before);
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
  // A full-screen swap chain goes back to a window before it is released.
  EXPECT_EQ(DetailOf("SetFullscreenState"), "off");
  for (int i = 0; i < kTexSlots; ++i) EXPECT_EQ(tex->names_[i][0], '\0');
  // Nothing later reaches the shut-down system through the global pointer.
  EXPECT_EQ(GetGraphicSystem(), nullptr);
}

// Every creation of the start-up can fail: the start-up then returns the
// device layer's failure code and leaves no object, block or window behind.
TEST_F(StartupTest, EachFailedCreationReleasesWhatWasMade) {
  struct Case {
    const char* call;
    uint32_t skip;
  } cases[] = {
      {"CreateDevice", 0},           {"GetFactory", 0},
      {"CreateSwapChain", 0},        {"GetBuffer", 0},
      {"CreateRenderTargetView", 0},  // the back buffer's
      {"CreateTexture2D", 0},        {"CreateRenderTargetView", 1},
      {"CreateShaderResourceView", 0}, {"CreateTexture2D", 1},
      {"CreateShaderResourceView", 1}, {"CreateTexture2D", 2},  // the depth target
      {"CreateDepthStencilView", 0}, {"CreateDepthStencilState", 0},
      {"CreateRasterizerState", 0},  {"CreateBuffer", 0},  // the screen quad
      {"CreateSamplerState", 0},     {"CreateBuffer", 1},  // the sequential indices
      {"CreateBuffer", 2},           // the shared constants
  };
  const uint32_t free_before = GetMemHeap().FreeBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " #" + std::to_string(c.skip));
    platform::window::HeadlessReset();
    hl::Reset();
    hl::FailCall(c.call, c.skip);
    gs.reset(new GraphicSystem());
    EXPECT_EQ(gs->Init(tex.get(), 0), static_cast<int32_t>(0x80004005u));
    EXPECT_EQ(hl::LiveObjectCount(), 0u) << hl::LiveObjectsText();
    EXPECT_EQ(GetMemHeap().FreeBytes(), free_before);
    EXPECT_FALSE(platform::window::HeadlessWindow(1).exists);
    EXPECT_EQ(GameWindow().handle, 0u);
    EXPECT_EQ(GetGraphicSystem(), nullptr);
  }
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
}

TEST_F(StartupTest, NoWindowIsMadeWithoutADevice) {
  hl::FailCall("CreateDevice");
  EXPECT_EQ(Start(), static_cast<int32_t>(0x80004005u));
  EXPECT_EQ(hl::TraceCalls(), std::vector<std::string>{"CreateDevice"});
  EXPECT_FALSE(platform::window::HeadlessWindow(1).exists);
}

// The "white" texture is not needed to run: without it draws bind nothing.
TEST_F(StartupTest, AMissingWhiteTextureDoesNotStopTheStartUp) {
  hl::FailCall("CreateTexture2D", 3);
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(gs->white_texture, -1);
}

TEST_F(StartupTest, AShortArenaFailsTheStartUpCleanly) {
  const uint32_t free_before = GetMemHeap().FreeBytes();
  // Windows in which one of the start-up's blocks after the device does not fit.
  for (uint32_t window : {0u, 1u << 20, 7800000u, 8500000u, 10u << 20, 22500000u, 30u << 20}) {
    SCOPED_TRACE(window);
    platform::window::HeadlessReset();
    gs.reset(new GraphicSystem());
    {
      ArenaSqueeze squeeze(window);
      const uint32_t free_in_window = GetMemHeap().FreeBytes();
      EXPECT_EQ(gs->Init(tex.get(), 0), static_cast<int32_t>(0x80004005u));
      EXPECT_EQ(GetMemHeap().FreeBytes(), free_in_window);
    }
    EXPECT_EQ(hl::LiveObjectCount(), 0u) << hl::LiveObjectsText();
  }
  EXPECT_EQ(GetMemHeap().FreeBytes(), free_before);
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
}

}  // namespace
