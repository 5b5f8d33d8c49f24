#include "platform/gpu/gpu.h"

#include <cstring>

#include "platform/backend.h"
#include "platform/gpu/gpu_backend.h"

namespace platform::gpu {

uint32_t FormatBytes(Format format) {
  switch (format) {
    case Format::Unknown:
      return 0;
    case Format::R8G8B8A8_UNORM:
    case Format::R32_UINT:
    case Format::R32_FLOAT:
      return 4;
    case Format::D32_FLOAT_S8X24_UINT:
    case Format::R32G32_FLOAT:
      return 8;
    case Format::R32G32B32_FLOAT:
      return 12;
    case Format::R32G32B32A32_FLOAT:
      return 16;
  }
  return 0;
}

bool IsDepthFormat(Format format) { return format == Format::D32_FLOAT_S8X24_UINT; }

Result CreateDevice(const FeatureLevel* levels, uint32_t level_count, Device** device, FeatureLevel* chosen,
                    Context** context) {
  const char* backend = BackendName("gpu");
  if (std::strcmp(backend, "headless") == 0)
    return HeadlessCreateDevice(levels, level_count, device, chosen, context);
  // The OpenGL backend is not built yet: the desktop default ("") and any
  // other name run headless until it is.
  return HeadlessCreateDevice(levels, level_count, device, chosen, context);
}

}  // namespace platform::gpu
