// The graphics system: the one object that owns the device, its immediate
// context, the swap chain, the screen targets, the command cues with their
// memory, the shader cache and sets, the render-state handlers and the locks
// of the graphics layer. It lives inside the program's global object, which
// clears it to zero before start-up, so every field is valid at zero.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/memory/sub_alloc.h"
#include "core/sys/sema.h"
#include "graphics/cue/command_cue.h"
#include "graphics/cue/gpu_release.h"
#include "graphics/cue/render_state.h"
#include "graphics/cue/vram_buf.h"
#include "graphics/device/shader.h"
#include "platform/gpu/gpu.h"
#include "platform/window/window.h"

class CTexMgr;

// The device layer's start-up failure code.
constexpr int32_t kGraphicsFail = static_cast<int32_t>(0x80004005u);

constexpr int32_t kDelayedTextures = 128;
constexpr int32_t kSubmitRing = 16;

struct ModelNode;
struct Mat44;
using ModelControllerHook = int (*)(ModelNode* node, uint32_t tag, uint8_t* data, const Mat44* parentWorld,
                                    const Mat44* view, void* aux, Mat44* scratch, uint8_t* scratchFlag);

struct GraphicSystem {
  // ---- set by the global initialisation before start-up ----
  int32_t vsync;            // non-zero: present with sync interval 1
  int32_t frame_rate_code;  // 1/120 s per frame: 0 unlimited, 1, 2 or 4
  uint8_t fullscreen;       // at most one of fullscreen and borderless is set
  uint8_t borderless;

  // ---- device ----
  uint32_t frame_counter;  // +1 per EndFrame, +2 per FlushCues: the clock of delayed releases
  platform::gpu::Device* device;
  platform::gpu::Context* context;
  platform::gpu::SwapChain* swap_chain;
  platform::gpu::RenderTargetView* back_buffer_view;
  // Screen targets: the two colour textures a frame is drawn into, their
  // views, and the shared depth-stencil texture and view.
  platform::gpu::Texture2D* screen_texture[2];
  platform::gpu::RenderTargetView* screen_target_view[2];
  platform::gpu::ShaderResourceView* screen_shader_view[2];
  platform::gpu::Texture2D* depth_texture;
  platform::gpu::DepthStencilView* depth_view;
  platform::gpu::Buffer* index_buffer;  // 65,535 indices 0, 1, ..., 65,534
  platform::gpu::Buffer* quad_buffer;   // the screen quad, 4 vertices of 24 bytes
  platform::gpu::SamplerState* screen_sampler;
  platform::gpu::Buffer* shared_constants;  // 256 bytes
  uint8_t shared_constant_data[264];
  uint32_t msaa_count;
  uint32_t msaa_quality;
  Sema device_sema;  // "DeviceSema": every direct use of the device or context
  Sema cs_thread_sema;  // "semaCSThread"
  Sema load_call_sema;  // "loadcallsema"

  // ---- shaders ----
  ShaderSetRecord shader_sets[kShaderSets];
  ShaderCache* shader_cache;  // "shdmgr"
  int32_t bound_shader[10];   // per stage: -1 none, -2 bound by a whole set
  int32_t mesh_set[5];        // last set per stage drawn by meshes

  // ---- command cues ----
  CueSet cues;
  int32_t current_cue;  // the cue being recorded, 0 or 1
  int32_t cue_state[2]; // 0 not begun, 1 open, 2 closed
  int32_t submitted[kSubmitRing];
  int32_t submit_write;
  int32_t submit_read;
  Sema draw_sema;          // "DrawSema": the submission ring's write position
  SemaEvent draw_signal;   // "DrawSignal": set at every close
  Sema sync_sema;          // "SyncSema": the cue queues
  CRMemory payload[2];     // "cuemem1" for cue 0, "cuemem2" for cue 1
  void* payload_block[2];  // the arena blocks under the payload rings
  uint8_t in_frame;        // set by the first cue of a frame, cleared by the present

  // ---- render states ----
  RenderStateHandler render_state_handlers[kRenderStates];
  RenderStateCache render_states;
  int32_t alpha_ref[2];  // the alpha-test references, 15 and 240

  // ---- buffers and releases ----
  VramBuf vram;
  GpuReleaseRing gpu_release;
  int32_t delayed_textures[kDelayedTextures];
  int32_t delayed_texture_count;

  // ---- window and frame ----
  uint8_t starting;  // set while the start-up runs its message pump
  uint8_t can_draw;
  int32_t quit;
  CTexMgr* tex_mgr;
  int32_t screen_width, screen_height;  // the render size
  int32_t screen_copy_width, screen_copy_height;
  int32_t screen_side;  // power-of-two side of the screen targets
  float ratio_x, ratio_y;  // render size / screen size
  float frame_rate;
  uint32_t frame_start_ms;
  int32_t display_frames;  // +1 per EndFrame; ages the payload rings
  uint64_t last_frame_us;
  uint64_t modal_stamp_us;  // start of a window move or size loop, 0 when none
  float tick_clock;
  int32_t back_index;       // the screen target the final blit shows
  int32_t prev_back_index;
  int32_t white_texture;
  // Cross-fade of the screen between scenes.
  int32_t crossfade_texture;  // -1 none
  float crossfade_remaining;
  float crossfade_total;
  uint8_t crossfade_capture;
  // Fog: the colour and the block mesh drawing hands to its shaders.
  float fog_color[4];
  float fog[4];  // -1 / (far - near), far, 0, density
  uint8_t scratch[64];
  char target_names[8];
  // ---- read by the model system ----
  uint8_t skinning;  // non-zero: skinned meshes are updated and share palettes
  // Called by the model update for nodes with plug-in data; null when none.
  ModelControllerHook controller_hook;

  // ---- start-up and shut-down ----
  // 1, or the failure code; a failed start-up releases what it made.
  int32_t Init(CTexMgr* tex, int32_t unused);
  int32_t Shutdown();

  // ---- window and message pump ----
  // 1 when a frame may be drawn, 0 when the program is to quit.
  int32_t PumpMessages();
  void ApplyModeChange();
  int32_t ShowGameWindow();
  bool CanDraw() const { return can_draw != 0; }

  // ---- device objects ----
  int32_t CreateSwapChain(platform::window::WindowId window, uint32_t samples, uint32_t quality);
  void ApplyMsaaSetting();
  int32_t CreateScreenTargets();
  void UpdateScreenQuad();
  void PresentScreenTarget();
  int32_t LockDevice();
  int32_t UnlockDevice();
  void FreeAfterCues(void* block);
  void ReleaseTextureAfterCues(int32_t slot);
  bool IsCrossfadeActive() const;
  void LoadShaderSets();

  // ---- command cues and frames ----
  void SubmitFrame();
  void RetireFrameSlot();
  void ExecuteCues();
  void FlushCues();
  int32_t EndFrame(int32_t unused);
  void ExecutePresent();
  int32_t SetRenderState(int32_t state, int32_t value1, int32_t value2);
  void PushGpuRelease(platform::gpu::Object* object);
  void FlushGpuReleases();

private:
  // Makes the widest display mode the window size, with its viewport as the
  // render size; false when there is none.
  bool FitWindowToDesktop(int32_t* width, int32_t* height);
  int32_t InitCues();
  void ReleaseScreenTargets();
  void ReleaseEverything();
};

static_assert(std::is_trivially_default_constructible_v<GraphicSystem>);
static_assert(std::is_trivially_destructible_v<GraphicSystem>);

// The graphics system published by its start-up; null before.
GraphicSystem* GetGraphicSystem();
