/*
 * Puts CPU pixels into device textures by two routes. The StagingWrite functions each supply a
 * converter for one source layout; a shared template clips the picture and runs the converter over
 * it, while WriteThroughStaging creates, maps and copies a temporary texture around that step.
 * UpdateArea needs neither conversion nor temporary texture and hands a box of ready RGBA bytes to
 * the context. Both routes hold the graphics system's device_sema while they use the context.
 */
#include "graphics/texture/tex_upload.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "core/sys/byte_order.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"

namespace gpu = platform::gpu;

namespace {

// value / maximum x 255 in single precision, truncated.
template <int Max>
constexpr std::array<uint8_t, Max + 1> ScaleTable() {
  std::array<uint8_t, Max + 1> table{};
  for (int v = 0; v <= Max; ++v)
    table[static_cast<size_t>(v)] = static_cast<uint8_t>(static_cast<float>(v) / static_cast<float>(Max) * 255.0f);
  return table;
}
// Fractions are cut, not rounded: 16 of 31 gives 131.6 and is stored as 131, while full scale
// gives exactly 255.
constexpr std::array<uint8_t, 32> kScale5 = ScaleTable<31>();
constexpr std::array<uint8_t, 64> kScale6 = ScaleTable<63>();

// Red is the top five bits, green the middle six, blue the low five: 0x8410 splits into 16, 32 and
// 16 and becomes 131, 129, 131, 255.
void Write565(uint32_t pixel, uint8_t* out) {
  out[0] = kScale5[pixel >> 11 & 31];
  out[1] = kScale6[pixel >> 5 & 63];
  out[2] = kScale5[pixel & 31];
  out[3] = 0xFF;
}

// Converts the picture pixel by pixel into the staging copy: `convert`
// turns the source pixel at a byte address into four bytes.
template <class Convert>
int32_t StagingWrite(GraphicSystem& gs, TexRecord& texture, int32_t width, int32_t height, int32_t pitch,
                     const void* pixels, int32_t pixel_bytes, Convert convert) {
  if (pixels == nullptr || texture.texture == nullptr || gs.device == nullptr || gs.context == nullptr) return 0;
  gpu::Texture2DDesc desc;
  texture.texture->GetDesc(&desc);
  // Nothing else is converted into; the texture keeps its contents.
  if (desc.format != gpu::Format::R8G8B8A8_UNORM) return 1;
  const auto* source = static_cast<const uint8_t*>(pixels);
  const bool written = WriteThroughStaging(gs, texture.texture, [&](uint8_t* rows, uint32_t row_pitch,
                                                                     const gpu::Texture2DDesc& d) {
    // A picture larger than the texture loses its right and bottom parts.
    const int32_t h = std::min(height, static_cast<int32_t>(d.height));
    const int32_t w = std::min(width, static_cast<int32_t>(d.width));
    for (int32_t y = 0; y < h; ++y) {
      // The source pitch is the caller's; the target's comes from Map and may exceed width x 4, so
      // neither can stand in for the other.
      const uint8_t* in = source + ptrdiff_t{y} * pitch;
      uint8_t* out = rows + size_t(y) * row_pitch;
      for (int32_t x = 0; x < w; ++x) convert(in + ptrdiff_t{x} * pixel_bytes, out + size_t(x) * 4);
    }
  });
  return written ? 1 : 0;
}

}  // namespace

// Size, format and mip count stay unchanged because CopyResource needs matching textures; a
// staging texture may carry no bind flags. The texture must not be null.
gpu::Texture2DDesc StagingDesc(gpu::Texture2D* texture, uint32_t access) {
  gpu::Texture2DDesc desc;
  texture->GetDesc(&desc);
  desc.usage = gpu::Usage::Staging;
  desc.bind = 0;
  desc.cpu_access = access;
  desc.misc = 0;
  return desc;
}

bool WriteThroughStaging(GraphicSystem& gs, gpu::Texture2D* texture, StagingFill fill, void* context) {
  if (texture == nullptr || gs.device == nullptr || gs.context == nullptr) return false;
  SemaGuard lock(gs.device_sema);
  gpu::Texture2DDesc desc;
  texture->GetDesc(&desc);
  gpu::Texture2D* staging = nullptr;
  if (gpu::Failed(gs.device->CreateTexture2D(StagingDesc(texture, gpu::kCpuWrite), nullptr, &staging))) return false;
  gpu::MappedSubresource mapped;
  if (gpu::Failed(gs.context->Map(staging, 0, gpu::MapKind::Write, &mapped))) {
    staging->Release();
    return false;
  }
  fill(context, static_cast<uint8_t*>(mapped.data), mapped.row_pitch, desc);
  // The copy must wait for Unmap, as a mapped texture cannot be a copy source.
  gs.context->Unmap(staging, 0);
  gs.context->CopyResource(texture, staging);
  staging->Release();
  return true;
}

int32_t StagingWrite16(GraphicSystem& gs, TexRecord& texture, int32_t width, int32_t height, int32_t pitch,
                       const void* pixels) {
  return StagingWrite(gs, texture, width, height, pitch, pixels, 2,
                      [](const uint8_t* in, uint8_t* out) { Write565(LoadLe16(in), out); });
}

int32_t StagingWrite32(GraphicSystem& gs, TexRecord& texture, int32_t width, int32_t height, int32_t pitch,
                       const void* pixels) {
  return StagingWrite(gs, texture, width, height, pitch, pixels, 4, [](const uint8_t* in, uint8_t* out) {
    // Swaps blue-first source bytes to red-first and ignores the fourth: 33 22 11 00 becomes 11 22
    // 33 FF.
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = 0xFF;
  });
}

int32_t StagingWrite8Pal16(GraphicSystem& gs, TexRecord& texture, int32_t width, int32_t height, int32_t pitch,
                           const void* pixels, const uint16_t* palette) {
  if (palette == nullptr) return 0;
  // The index byte is not range-checked, so the palette must hold 256 entries.
  return StagingWrite(gs, texture, width, height, pitch, pixels, 1,
                      [palette](const uint8_t* in, uint8_t* out) { Write565(palette[*in], out); });
}

int32_t StagingWrite8Pal32(GraphicSystem& gs, TexRecord& texture, int32_t width, int32_t height, int32_t pitch,
                           const void* pixels, const uint32_t* palette) {
  if (palette == nullptr) return 0;
  // Palette entries are copied bytewise, so they must already lie red first in memory, and their
  // alpha is kept.
  return StagingWrite(gs, texture, width, height, pitch, pixels, 1,
                      [palette](const uint8_t* in, uint8_t* out) { std::memcpy(out, &palette[*in], 4); });
}

int32_t UpdateArea(GraphicSystem& gs, TexRecord& texture, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t pitch, const void* rgba) {
  if (rgba == nullptr || texture.texture == nullptr || gs.context == nullptr) return 0;
  gpu::Texture2DDesc desc;
  texture.texture->GetDesc(&desc);
  if (desc.format != gpu::Format::R8G8B8A8_UNORM || desc.usage != gpu::Usage::Default || desc.sample.count != 1)
    return 0;
  // Unlike the staging route, a box that overhangs is refused, not clipped. Negative values are
  // rejected first, so the unsigned sums cannot wrap.
  if (x < 0 || y < 0 || width < 1 || height < 1 || pitch < width * 4 || uint32_t(x) + uint32_t(width) > desc.width ||
      uint32_t(y) + uint32_t(height) > desc.height)
    return 0;
  // Right and bottom are exclusive: x 200 with width 56 covers 200 to 255 and just fits a 256-wide
  // texture.
  const gpu::Box box{uint32_t(x), uint32_t(y), 0, uint32_t(x + width), uint32_t(y + height), 1};
  SemaGuard lock(gs.device_sema);
  gs.context->UpdateSubresource(texture.texture, 0, &box, rgba, uint32_t(pitch), 0);
  return 1;
}
