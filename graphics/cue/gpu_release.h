// Device state objects that a recorded command may still use are released
// only once the graphics frame counter has moved on.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

constexpr int32_t kGpuReleaseEntries = 32767;

struct GpuReleaseRing {
  platform::gpu::Object* objects[kGpuReleaseEntries];
  uint32_t stamps[kGpuReleaseEntries];
  int32_t read;
  int32_t write;
};
