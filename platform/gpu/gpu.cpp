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
    case Format::R24G8_TYPELESS:
    case Format::R24_UNORM_X8_TYPELESS:
    case Format::D24_UNORM_S8_UINT:
      return 4;
    case Format::BC1_UNORM:
    case Format::BC2_UNORM:
    case Format::BC3_UNORM:
      return 0;
  }
  return 0;
}

uint32_t FormatBlockBytes(Format format) {
  switch (format) {
    case Format::BC1_UNORM:
      return 8;
    case Format::BC2_UNORM:
    case Format::BC3_UNORM:
      return 16;
    default:
      return 0;
  }
}

bool IsKnownFormat(Format format) { return FormatBytes(format) != 0 || FormatBlockBytes(format) != 0; }

bool IsDepthFormat(Format format) {
  return format == Format::D32_FLOAT_S8X24_UINT || format == Format::D24_UNORM_S8_UINT;
}

bool IsTypelessFormat(Format format) { return format == Format::R24G8_TYPELESS; }

bool ViewFormatFits(Format resource, Format view) {
  if (IsTypelessFormat(view)) return false;
  if (IsTypelessFormat(resource)) return view == Format::R24_UNORM_X8_TYPELESS || view == Format::D24_UNORM_S8_UINT;
  if (FormatBlockBytes(resource) != 0 || FormatBlockBytes(view) != 0) return resource == view;
  return FormatBytes(resource) == FormatBytes(view);
}

uint32_t RowPitchOf(Format format, uint32_t width) {
  const uint32_t block = FormatBlockBytes(format);
  if (block != 0) return (width + 3) / 4 * block;
  return width * FormatBytes(format);
}

uint32_t RowCountOf(Format format, uint32_t height) {
  return FormatBlockBytes(format) != 0 ? (height + 3) / 4 : height;
}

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
