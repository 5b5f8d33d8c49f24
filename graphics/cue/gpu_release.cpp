#include "graphics/cue/gpu_release.h"

#include "graphics/device/graphic_system.h"
#include "graphics/texture/movie_player.h"
#include "graphics/texture/tex_mgr.h"

namespace {

// An object goes once the frame counter has advanced this far since it was queued.
constexpr uint32_t kReleaseDelay = 3;
// A texture is idle once the counter has advanced this far since its last use.
constexpr uint32_t kIdleSteps = 2;
constexpr const char* kReleasedName = "delresev";

}  // namespace

void GraphicSystem::PushGpuRelease(platform::gpu::Object* object) {
  if (object == nullptr) return;
  GpuReleaseRing& ring = gpu_release;
  if (ring.objects[ring.write] != nullptr) FlushGpuReleases();
  if (ring.objects[ring.write] != nullptr) {
    // Every entry was queued within the delay. Overwriting one would leak
    // it; the context keeps whatever is bound alive, so the new reference
    // can go at once.
    object->Release();
    return;
  }
  ring.objects[ring.write] = object;
  ring.stamps[ring.write] = frame_counter;
  ring.write = (ring.write + 1) % kGpuReleaseEntries;
}

void GraphicSystem::FlushGpuReleases() {
  GpuReleaseRing& ring = gpu_release;
  // Equal indices mean an empty ring, or a full one whose entry at the read
  // index is taken: that one is walked too, or it would never drain.
  for (int32_t walked = 0; walked < kGpuReleaseEntries; ++walked) {
    if (ring.read == ring.write && ring.objects[ring.read] == nullptr) break;
    platform::gpu::Object*& object = ring.objects[ring.read];
    if (object != nullptr) {
      if (frame_counter - ring.stamps[ring.read] < kReleaseDelay) break;
      object->Release();
      object = nullptr;
    }
    ring.read = (ring.read + 1) % kGpuReleaseEntries;
  }
}

bool IsReleasable(const MoviePlayer* movie) {
  if (movie == nullptr || movie->stream == nullptr) return true;
  if (movie->playing != 0 || movie->paused != 0) return false;
  const GraphicSystem* gs = GetGraphicSystem();
  return gs == nullptr || gs->frame_counter - movie->last_copy >= kIdleSteps;
}

void GraphicSystem::DeferTextureRelease(int32_t slot) {
  if (slot < 0 || tex_mgr == nullptr) return;
  if (delayed_texture_count >= kDelayedTextures) {
    FlushCues();
    tex_mgr->Release(slot, 0);
    return;
  }
  for (int32_t i = 0; i < delayed_texture_count; ++i)
    if (delayed_textures[i] == slot) return;
  // Name look-ups no longer find the slot while it waits.
  tex_mgr->SetName(slot, kReleasedName);
  delayed_textures[delayed_texture_count++] = slot;
}

void GraphicSystem::FlushTextureReleases() {
  if (delayed_texture_count == 0 || tex_mgr == nullptr) return;
  int32_t kept = 0;
  for (int32_t i = 0; i < delayed_texture_count; ++i) {
    const int32_t slot = delayed_textures[i];
    if (slot < 0) continue;
    if (tex_mgr->CanRelease(slot) != 0) tex_mgr->Release(slot, 0);
    else delayed_textures[kept++] = slot;
  }
  for (int32_t i = kept; i < kDelayedTextures; ++i) delayed_textures[i] = -1;
  delayed_texture_count = kept;
}
