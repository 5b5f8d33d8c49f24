/*
 * Answers size, layout and compatibility questions about pixel formats, and picks the backend that
 * makes the device. The lookups read one constant table indexed by the format's value;
 * block-compressed formats hold 0 bytes there and get their size from a switch instead, so pitch
 * and view checks ask for the block size first. Device creation uses none of this: it tries OpenGL
 * or goes to the headless backend, depending on the configured name.
 */
#include "platform/gpu/gpu.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/backend.h"
#include "platform/gpu/gpu_backend.h"

namespace platform::gpu {

namespace {

struct FormatInfo {
  Format format;
  uint32_t bytes;
  const char* name;
};

// In the order of the enumeration, so that a format indexes its own entry.
constexpr FormatInfo kFormats[] = {
    {Format::Unknown, 0, "UNKNOWN"},
    {Format::R8G8B8A8_UNORM, 4, "RGBA8"},
    {Format::D32_FLOAT_S8X24_UINT, 8, "D32S8X24"},
    {Format::R32_UINT, 4, "R32U"},
    {Format::R32_FLOAT, 4, "R32F"},
    {Format::R32G32_FLOAT, 8, "RG32F"},
    {Format::R32G32B32_FLOAT, 12, "RGB32F"},
    {Format::R32G32B32A32_FLOAT, 16, "RGBA32F"},
    {Format::BC1_UNORM, 0, "BC1"},  // counted in blocks
    {Format::BC2_UNORM, 0, "BC2"},
    {Format::BC3_UNORM, 0, "BC3"},
    {Format::R24G8_TYPELESS, 4, "R24G8"},
    {Format::R24_UNORM_X8_TYPELESS, 4, "R24X8"},
    {Format::D24_UNORM_S8_UINT, 4, "D24S8"},
    {Format::R32_SINT, 4, "R32I"},
    {Format::R32G32_SINT, 8, "RG32I"},
    {Format::R32G32B32_SINT, 12, "RGB32I"},
    {Format::R32G32B32A32_SINT, 16, "RGBA32I"},
    {Format::R32G32_UINT, 8, "RG32U"},
    {Format::R32G32B32_UINT, 12, "RGB32U"},
    {Format::R32G32B32A32_UINT, 16, "RGBA32U"},
    {Format::R16_FLOAT, 2, "R16F"},
    {Format::R16_SINT, 2, "R16I"},
    {Format::R16_SNORM, 2, "R16SN"},
    {Format::R16_UINT, 2, "R16U"},
    {Format::R16_UNORM, 2, "R16UN"},
    {Format::R16G16_FLOAT, 4, "RG16F"},
    {Format::R16G16_SINT, 4, "RG16I"},
    {Format::R16G16_SNORM, 4, "RG16SN"},
    {Format::R16G16_UINT, 4, "RG16U"},
    {Format::R16G16_UNORM, 4, "RG16UN"},
    {Format::R16G16B16A16_FLOAT, 8, "RGBA16F"},
    {Format::R16G16B16A16_SINT, 8, "RGBA16I"},
    {Format::R16G16B16A16_SNORM, 8, "RGBA16SN"},
    {Format::R16G16B16A16_UINT, 8, "RGBA16U"},
    {Format::R16G16B16A16_UNORM, 8, "RGBA16UN"},
    {Format::R8_SINT, 1, "R8I"},
    {Format::R8_SNORM, 1, "R8SN"},
    {Format::R8_UINT, 1, "R8U"},
    {Format::R8_UNORM, 1, "R8UN"},
    {Format::R8G8_SINT, 2, "RG8I"},
    {Format::R8G8_SNORM, 2, "RG8SN"},
    {Format::R8G8_UINT, 2, "RG8U"},
    {Format::R8G8_UNORM, 2, "RG8UN"},
    {Format::R8G8B8A8_SINT, 4, "RGBA8I"},
    {Format::R8G8B8A8_SNORM, 4, "RGBA8SN"},
    {Format::R8G8B8A8_UINT, 4, "RGBA8U"},
};

// Catches an entry that is missing or swapped in the middle of the table, but not one missing at
// its end: a format appended only to the enumeration still builds, and InfoOf then gives null for
// it.
constexpr bool InEnumOrder() {
  for (size_t i = 0; i < std::size(kFormats); ++i)
    if (static_cast<size_t>(kFormats[i].format) != i) return false;
  return true;
}
static_assert(InEnumOrder());

// The bound check matters because any 32-bit value can be cast to Format; callers turn the null
// into 0 bytes or "?".
const FormatInfo* InfoOf(Format format) {
  const auto index = static_cast<size_t>(format);
  return index < std::size(kFormats) ? &kFormats[index] : nullptr;
}

}  // namespace

uint32_t FormatBytes(Format format) {
  const FormatInfo* info = InfoOf(format);
  return info != nullptr ? info->bytes : 0;
}

const char* FormatName(Format format) {
  const FormatInfo* info = InfoOf(format);
  return info != nullptr ? info->name : "?";
}

// A BC1 block packs 16 pixels into 8 bytes, half a byte each, which a whole number of bytes per
// pixel cannot express.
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

// Unknown has a table entry but both its sizes are 0, so it does not count as known.
bool IsKnownFormat(Format format) { return FormatBytes(format) != 0 || FormatBlockBytes(format) != 0; }

bool IsDepthFormat(Format format) {
  return format == Format::D32_FLOAT_S8X24_UINT || format == Format::D24_UNORM_S8_UINT;
}

bool IsTypelessFormat(Format format) { return format == Format::R24G8_TYPELESS; }

bool ViewFormatFits(Format resource, Format view) {
  if (IsTypelessFormat(view)) return false;
  // Tested before the sizes, since R32_FLOAT also has 4 bytes but must not view this storage.
  if (IsTypelessFormat(resource)) return view == Format::R24_UNORM_X8_TYPELESS || view == Format::D24_UNORM_S8_UINT;
  if (FormatBlockBytes(resource) != 0 || FormatBlockBytes(view) != 0) return resource == view;
  // Only the size counts here: R32_UINT may view R8G8B8A8_UNORM, both being 4 bytes.
  return FormatBytes(resource) == FormatBytes(view);
}

uint32_t RowPitchOf(Format format, uint32_t width) {
  const uint32_t block = FormatBlockBytes(format);
  // Rounds up to whole blocks, so small mip levels still take one: a BC1 row 5 pixels wide is (5 +
  // 3) / 4 = 2 blocks, 16 bytes.
  if (block != 0) return (width + 3) / 4 * block;
  return width * FormatBytes(format);
}

uint32_t RowCountOf(Format format, uint32_t height) {
  return FormatBlockBytes(format) != 0 ? (height + 3) / 4 : height;
}

Result CreateDevice(const FeatureLevel* levels, uint32_t level_count, Device** device, FeatureLevel* chosen,
                    Context** context) {
  const char* backend = BackendName("gpu");
  if (IsGlBackend(backend)) {
    const Result result = GlCreateDevice(levels, level_count, device, chosen, context);
    // Asked for by name, OpenGL or nothing; by default a desktop without
    // OpenGL 4.5 still runs, drawing nothing.
    if (!Failed(result) || backend[0] != '\0') return result;
    std::fprintf(stderr, "gpu: no OpenGL device, nothing will be drawn\n");
  }
  // Reached for a backend name that is not OpenGL's, and after the default OpenGL attempt failed;
  // the failed result is dropped and the caller gets this one.
  return HeadlessCreateDevice(levels, level_count, device, chosen, context);
}

}  // namespace platform::gpu
