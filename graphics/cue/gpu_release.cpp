#include "graphics/cue/gpu_release.h"

#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"

namespace {

// An object goes once the frame counter has advanced this far since it was queued.
constexpr uint32_t kReleaseDelay = 3;

}  // namespace

void GraphicSystem::PushGpuRelease(platform::gpu::Object* object) {
  if (object == nullptr) return;
  GpuReleaseRing& ring = gpu_release;
  if (ring.objects[ring.write] != nullptr) FlushGpuReleases();
  const bool full = ring.objects[ring.write] != nullptr;
  if (full) {
    // Every entry was queued within the delay. The context holds whatever is
    // bound, so the oldest reference can go at once.
    ring.objects[ring.write]->Release();
  }
  ring.objects[ring.write] = object;
  ring.stamps[ring.write] = frame_counter;
  ring.write = (ring.write + 1) % kGpuReleaseEntries;
  if (full) ring.read = ring.write;
}

void GraphicSystem::FlushGpuReleases() {
  GpuReleaseRing& ring = gpu_release;
  while (ring.read != ring.write) {
    platform::gpu::Object*& object = ring.objects[ring.read];
    if (object != nullptr) {
      if (frame_counter - ring.stamps[ring.read] < kReleaseDelay) break;
      object->Release();
      object = nullptr;
    }
    ring.read = (ring.read + 1) % kGpuReleaseEntries;
  }
}

void GraphicSystem::FlushTextureReleases() {
  if (delayed_texture_count <= 0 || tex_mgr == nullptr) return;
  int32_t kept = 0;
  for (int32_t i = 0; i < delayed_texture_count && i < kDelayedTextures; ++i) {
    const int32_t slot = delayed_textures[i];
    if (slot < 0) continue;
    if (tex_mgr->CanRelease(slot) != 0) {
      tex_mgr->Release(slot, 0);
    } else {
      delayed_textures[kept++] = slot;
    }
  }
  for (int32_t i = kept; i < kDelayedTextures; ++i) delayed_textures[i] = -1;
  delayed_texture_count = kept;
}
