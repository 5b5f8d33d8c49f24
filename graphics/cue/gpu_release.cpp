#include "graphics/cue/gpu_release.h"

#include "graphics/device/graphic_system.h"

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
