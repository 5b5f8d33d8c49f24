// Device objects and textures that a recorded command may still use are
// released only once the graphics frame counter shows the device is done
// with them: state objects through the GPU release ring, texture slots
// through the texture release list.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

struct MoviePlayer;

constexpr int32_t kGpuReleaseEntries = 32767;

struct GpuReleaseRing {
  platform::gpu::Object* objects[kGpuReleaseEntries];
  uint32_t stamps[kGpuReleaseEntries];  // frame counter when queued
  int32_t read;
  int32_t write;
};

// Whether the movie's device objects may be released now: with no stream,
// or neither playing nor paused and the frame counter two steps past the
// last frame copied.
bool IsReleasable(const MoviePlayer* movie);
