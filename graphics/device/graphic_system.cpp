/*
 * Brings the graphics system up, takes it down again and frees things that queued commands may
 * still use. Init builds in order of dependence: the device, the buffers and payload rings, the
 * window, the swap chain and its targets, the cues, the shader cache and then the default state. A
 * step whose failure ends the start-up goes through ReleaseEverything, which runs Shutdown on
 * whatever exists by then. Shutdown starts by flushing the cues, and the helpers for single blocks
 * and textures likewise flush before freeing something still in use.
 */
#include "graphics/device/graphic_system.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/math/vector.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "core/sys/time.h"
#include "graphics/cue/state_objects.h"
#include "graphics/device/fog.h"
#include "graphics/device/game_window.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/tex_mgr.h"
#include "platform/crt.h"
#include "platform/os.h"

namespace gpu = platform::gpu;

namespace {

// Set early in Init and cleared by Shutdown; the free functions of the mesh callbacks and the fog
// find the system through it.
GraphicSystem* g_graphic_system = nullptr;

constexpr uint32_t kVramSlots = 40960;
constexpr uint32_t kVramCueEntries = 48000;
constexpr uint32_t kVramFrames = 3;
constexpr uint32_t kPayloadBytes[2] = {7372800, 460800};
constexpr const char* kPayloadTags[2] = {"cuemem1", "cuemem2"};
constexpr int32_t kPayloadMarks = 3;
constexpr uint32_t kSequentialIndices = 65535;
constexpr uint32_t kSharedConstantBytes = 256;
constexpr int32_t kWhiteSide = 32;

// Sets whose flag bytes start set: A (the set needs bones), B and C.
constexpr int32_t kFlagASets[] = {9, 10, 11, 12, 13, 14, 15, 27, 28, 32, 36, 37, 42, 47, 53, 54, 55, 63, 67, 68};
constexpr int32_t kFlagBSets[] = {18, 53, 54, 60, 61};
constexpr int32_t kFlagCSets[] = {18, 40, 57, 59};

}  // namespace

GraphicSystem* GetGraphicSystem() { return g_graphic_system; }

// The order matters: the viewport is worked out after the window size is set, and the screen size
// is then taken from the viewport. On false the host's sizes are untouched.
bool GraphicSystem::FitWindowToDesktop(int32_t* width, int32_t* height) {
  GraphicsHost& host = GetGraphicsHost();
  if (!host.GetDesktopMaxSize(width, height)) return false;
  host.SetWindowWidth(*width);
  host.SetWindowHeight(*height);
  host.UpdateViewport();
  host.SetScreenWidth(host.GetViewportWidth());
  host.SetScreenHeight(host.GetViewportHeight());
  return true;
}

// Returns 1 on success. A failure gives kGraphicsFail or the nonzero result of the swap chain or
// target creation, after everything made so far has been released. The second parameter is not
// read.
int32_t GraphicSystem::Init(CTexMgr* tex, int32_t) {
  GraphicsHost& host = GetGraphicsHost();

  InstallRenderStateHandlers(*this);
  can_draw = 0;
  std::memset(scratch, 0, sizeof(scratch));
  screen_width = screen_copy_width = host.GetScreenWidth();
  screen_height = screen_copy_height = host.GetScreenHeight();
  ratio_x = ratio_y = 1.0f;
  InitSinCosTable();
  tex_mgr = tex;
  if (tex != nullptr) tex->Init(this);
  for (int32_t& slot : delayed_textures) slot = -1;
  delayed_texture_count = 0;
  // Has to come before the SetFog call below, which looks the system up and stores nothing without
  // it.
  g_graphic_system = this;
  crt::srand(platform::TickMs());
  quit = 0;
  display_frames = 0;
  frame_start_ms = 0;
  target_name_counter = depth_name_counter = 0;
  alpha_ref[0] = 15;
  alpha_ref[1] = 240;
  // No cross-fade or debug texture yet: slot 0 is a texture like any other.
  crossfade_texture = -1;
  debug_texture = -1;
  std::memset(&gpu_release, 0, sizeof(gpu_release));
  cs_thread_sema.Create("semaCSThread");
  device_sema.Create("DeviceSema");

  int32_t mode_w = 0, mode_h = 0;
  if (fullscreen != 0 && FitWindowToDesktop(&mode_w, &mode_h)) {
    screen_width = screen_copy_width = mode_w;
    screen_height = screen_copy_height = mode_h;
  }

  const gpu::FeatureLevel level = gpu::FeatureLevel::Level11_0;
  if (gpu::Failed(gpu::CreateDevice(&level, 1, &device, nullptr, &context))) {
    // Cleared so that the release that follows does not touch handles a failed creation may have
    // left behind.
    device = nullptr;
    context = nullptr;
    ReleaseEverything();
    return kGraphicsFail;
  }
  // Without room for the kept state objects every bind makes its own.
  state_objects = new (std::nothrow) StateObjects();

  bool ok = vram.Init(kVramSlots, kVramCueEntries, kVramFrames) != 0;
  for (int i = 0; i < 2 && ok; ++i) {
    payload_block[i] = MemAlloc(kPayloadBytes[i], kPayloadTags[i]);
    ok = payload_block[i] != nullptr;
    // Leaves before the ring is set up on a block that was not allocated.
    if (!ok) break;
    payload[i].Init(kPayloadBytes[i], payload_block[i], kPayloadMarks);
    ok = payload[i].base != nullptr;
    payload[i].SetAlign(4);
  }
  if (!ok) {
    ReleaseEverything();
    return kGraphicsFail;
  }

  std::memset(submitted, 0, sizeof(submitted));
  submit_write = submit_read = 0;
  draw_sema.Create("DrawSema");

  // The swap chain is created on this window's handle, so the window comes first.
  GameWindow().Create(this, "Quilmarion");
  ApplyMsaaSetting();
  int32_t result = CreateSwapChain(GameWindow().handle, 1, 0);
  if (result == 0) result = CreateScreenTargets();
  if (result != 0) {
    ReleaseEverything();
    return result;
  }

  screen_width = screen_copy_width = host.GetScreenWidth();
  screen_height = screen_copy_height = host.GetScreenHeight();
  ratio_x = ratio_y = 1.0f;

  if (InitCues() != 0) {
    ReleaseEverything();
    return kGraphicsFail;
  }

  shader_cache = static_cast<ShaderCache*>(MemAlloc(sizeof(ShaderCache), "shdmgr"));
  if (shader_cache == nullptr) {
    ReleaseEverything();
    return kGraphicsFail;
  }
  shader_cache->Init(this, kShaderCacheEntries);

  gpu::BufferDesc quad;
  quad.byte_width = 96;
  quad.bind = gpu::kBindVertexBuffer;
  if (gpu::Failed(device->CreateBuffer(quad, nullptr, &quad_buffer))) {
    quad_buffer = nullptr;
    ReleaseEverything();
    return kGraphicsFail;
  }
  UpdateScreenQuad();

  gpu::SamplerDesc sampler;
  sampler.filter = gpu::Filter::MinMagLinearMipPoint;
  sampler.address_u = sampler.address_v = sampler.address_w = gpu::AddressMode::Clamp;
  sampler.mip_lod_bias = 0.0f;
  sampler.max_anisotropy = 1;
  sampler.comparison = gpu::Comparison::Never;
  sampler.min_lod = sampler.max_lod = 0.0f;
  if (gpu::Failed(device->CreateSamplerState(sampler, &screen_sampler))) {
    screen_sampler = nullptr;
    ReleaseEverything();
    return kGraphicsFail;
  }

  // 0 is an ordinary index, so -1 stands for nothing bound.
  for (int32_t& stage : bound_shader) stage = -1;
  for (int32_t& set : mesh_set) set = -1;
  alpha_ref[0] = 15;
  alpha_ref[1] = 240;
  Vec4 black{};
  black.w = 1.0f;
  SetFog(black, 0.0f, 10000.0f, 0.0f);
  ResetRenderStateCache(*this);
  // The blend cache starts at mode 0, so setting mode 0 records nothing: the
  // device starts with that mode's blend, or the first translucent draws
  // would come out opaque until another mode had been set.
  blend_mode = render_states.value1[0];
  BuildBlend();
  load_call_sema.Create("loadcallsema");
  quit = 0;

  // Code 2 gives 60, 3 gives 40 and 4 gives 30; codes of 1 and below give 120 and keep the divisor
  // from being zero or negative.
  frame_rate = 120.0f / static_cast<float>(frame_rate_code > 1 ? frame_rate_code : 1);
  last_frame_us = GetTimeMicro();
  frame_start_ms = platform::TickMs();
  crt::srand(platform::TickMs() * 1000u);
  back_index = 1;
  prev_back_index = 0;

  {
    // Indices 0 to 65534 as 32-bit little-endian words, 262140 bytes in all. The vector may go at
    // the end of the block because UpdateBufferNow fills the buffer at once instead of through the
    // cues.
    std::vector<uint8_t> indices(kSequentialIndices * 4);
    for (uint32_t i = 0; i < kSequentialIndices; ++i) StoreLe32(&indices[i * 4], i);
    index_buffer = vram.Alloc(kSequentialIndices * 4, kVramVertexIndex, 0);
    if (index_buffer != nullptr) UpdateBufferNow(index_buffer, indices.data(), kSequentialIndices * 4);
  }
  shared_constants = vram.Alloc(kSharedConstantBytes, kVramConstant, 0);
  if (index_buffer == nullptr || shared_constants == nullptr) {
    ReleaseEverything();
    return kGraphicsFail;
  }

  sync_sema.Create("SyncSema");
  std::memset(&pending, 0, sizeof(pending));
  last_primitive = 0xFF;
  viewport_width = screen_width;
  viewport_height = screen_height;

  std::memset(&shader_sets[0], 0, sizeof(shader_sets[0]));
  // Must run before LoadShaderSets, whose ids it would otherwise wipe. Shutdown releases only ids
  // of 0 and above, so a stage left at -1 is skipped.
  for (ShaderSetRecord& set : shader_sets) set.vertex = set.hull = set.domain = set.geometry = set.pixel = -1;
  for (int32_t n : kFlagASets) shader_sets[n].flag_a = 1;
  for (int32_t n : kFlagBSets) shader_sets[n].flag_b = 1;
  for (int32_t n : kFlagCSets) shader_sets[n].flag_c = 1;
  LoadShaderSets();

  if (tex_mgr != nullptr) {
    uint8_t white[kWhiteSide * kWhiteSide * 3];
    std::memset(white, 0xFF, sizeof(white));
    white_texture = tex_mgr->Create("white", kWhiteSide, kWhiteSide, white, nullptr, 0, 0);
  } else {
    white_texture = -1;
  }

  starting = 1;
  PumpMessages();
  // Pairs of render state and starting value, passed straight to the state's handler; a state
  // without a handler is skipped.
  static const int32_t kDefaults[][2] = {{24, 0}, {5, 0}, {9, 0}, {7, 0}, {3, 1}, {1, 0},
                                         {2, 0},  {6, 0}, {21, 0}, {29, 0}, {33, 0}, {39, 0}};
  for (const auto& [state, value] : kDefaults)
    if (render_state_handlers[state] != nullptr) render_state_handlers[state](*this, state, value, 0);
  EndFrame(0);
  starting = 0;
  // Carries out what the defaults and the first frame end have recorded before Init reports
  // success.
  FlushCues();
  return 1;
}

// Also runs on a half-finished start-up, so most objects are tested before use, and pointers are
// cleared once released so that nothing is released twice.
int32_t GraphicSystem::Shutdown() {
  // Queued commands may point at the objects released below, so they are carried out first.
  FlushCues();
  if (shared_constants != nullptr) {
    vram.Release(shared_constants);
    shared_constants = nullptr;
  }
  for (int32_t i = 0; i < kGpuReleaseEntries; ++i) gpu::ReleaseAndClear(gpu_release.objects[i]);
  std::memset(&gpu_release, 0, sizeof(gpu_release));

  if (crossfade_texture >= 0 && tex_mgr != nullptr) {
    if (tex_mgr->CanRelease(crossfade_texture) == 0 && tex_mgr->GetWidth(crossfade_texture) > 0) FlushCues();
    tex_mgr->Release(crossfade_texture, 0);
    crossfade_texture = -1;
  }
  sync_sema.Delete();
  FreeConstantTables();
  vram.Exit();
  // The buffer came from vram, whose Exit has just released it; only the stale pointer is left to
  // clear.
  index_buffer = nullptr;
  if (tex_mgr != nullptr) tex_mgr->Shutdown();

  ReleaseScreenTargets();
  gpu::ReleaseAndClear(screen_sampler);
  gpu::ReleaseAndClear(quad_buffer);

  if (shader_cache != nullptr) {
    // The ids are given back while the cache still exists; only then is the cache itself closed
    // and its memory freed.
    for (ShaderSetRecord& set : shader_sets) {
      for (int32_t* id : {&set.vertex, &set.hull, &set.domain, &set.geometry, &set.pixel}) {
        if (*id >= 0) shader_cache->ReleaseShader(*id);
        *id = -1;
      }
    }
    shader_cache->Exit();
    MemFree(shader_cache);
    shader_cache = nullptr;
  }

  if (swap_chain != nullptr) {
    // A swap chain must not be released while in full screen, so it is switched to windowed first.
    bool full = false;
    swap_chain->GetFullscreenState(&full);
    if (full) swap_chain->SetFullscreenState(false);
  }
  // The kept state objects belong to this device: a device made later
  // starts with none.
  delete state_objects;
  state_objects = nullptr;
  gpu::ReleaseAndClear(back_buffer_view);
  gpu::ReleaseAndClear(swap_chain);
  gpu::ReleaseAndClear(context);
  gpu::ReleaseAndClear(device);

  // The cue memory outlives the last flush above.
  for (CommandCue& cue : cues.cue) {
    MemFree(cue.commands);
    cue.commands = nullptr;
    FreeRing(cue.pages);
    cue.page_cursor = cue.page_end = nullptr;
    cue.write = cue.read = 0;
  }
  for (int i = 0; i < 2; ++i) {
    FreeRing(payload[i]);
    MemFree(payload_block[i]);
    payload_block[i] = nullptr;
  }
  // Whatever runs after this finds no graphics system rather than one whose
  // device and arena blocks are gone.
  if (g_graphic_system == this) g_graphic_system = nullptr;
  return 0;
}

// A failed start-up leaves nothing behind: what it made is released and the
// window it created is gone.
void GraphicSystem::ReleaseEverything() {
  // The window goes last, since the swap chain released by Shutdown was made on it.
  Shutdown();
  GameWindow().Destroy();
  if (g_graphic_system == this) g_graphic_system = nullptr;
}

// Pairs with UnlockDevice. Both return 1 in every case, so the result says nothing about the lock.
int32_t GraphicSystem::LockDevice() {
  device_sema.Lock(-1, -1);
  return 1;
}

int32_t GraphicSystem::UnlockDevice() {
  device_sema.Unlock(-1);
  return 1;
}

// Searches the waiting commands of every cue for one that refers to the block and flushes only
// when one is found. The block is passed to std::free at the end, so it must come from malloc or
// its kin.
void GraphicSystem::FreeAfterCues(void* block) {
  bool waiting = false;
  {
    // Held through the search and any flush, and released before the block is freed.
    SemaGuard sync(sync_sema);
    for (const CommandCue& cue : cues.cue) {
      if (cue.commands == nullptr) continue;
      // Walks from the read to the write index round the ring and stops at the first match; equal
      // indices mean an empty cue.
      for (int32_t i = cue.read; i != cue.write && !waiting; i = (i + 1) % kCueCommands) {
        const ::CueCommand& command = cue.commands[i];
        // Code 9 is checked by the first pointer of its payload and code 10 by the second; other
        // commands are passed over.
        const uint32_t words_needed = command.code == 9 ? 1 : command.code == 10 ? 2 : 0;
        if (words_needed == 0 || command.payload == nullptr || command.size < words_needed * sizeof(void*)) continue;
        void* words[2] = {};
        // Copying the words out makes no assumption about the payload's alignment for pointers.
        std::memcpy(words, command.payload, words_needed * sizeof(void*));
        waiting = words[words_needed - 1] == block;
      }
    }
    if (waiting) FlushCues();
  }
  std::free(block);
}

// The flush is spent only on a slot that the manager says cannot be released yet and whose width
// shows that it holds a texture.
void GraphicSystem::ReleaseTextureAfterCues(int32_t slot) {
  if (tex_mgr == nullptr) return;
  if (tex_mgr->CanRelease(slot) == 0 && tex_mgr->GetWidth(slot) > 0) FlushCues();
  tex_mgr->Release(slot, 0);
}

// Needs both time left and a texture; slot 0 is valid, as -1 means none.
bool GraphicSystem::IsCrossfadeActive() const { return crossfade_remaining > 0.0f && crossfade_texture >= 0; }
