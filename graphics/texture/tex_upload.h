// Writing pictures from CPU memory into textures through a CPU-writable
// staging copy: the copy is filled with the pixels converted to the
// texture's layout and then copied into the texture, all on the device
// context under the device lock, outside the command cues.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/gpu/gpu.h"

struct GraphicSystem;
struct TexRecord;

// The description of a CPU-readable or CPU-writable staging copy of the
// texture (access: platform::gpu::kCpuRead or kCpuWrite).
platform::gpu::Texture2DDesc StagingDesc(platform::gpu::Texture2D* texture, uint32_t access);

// Fills a staging copy of the texture's first level: `rows` is its mapped
// memory, `row_pitch` the bytes between its rows.
using StagingFill = void (*)(void* context, uint8_t* rows, uint32_t row_pitch,
                             const platform::gpu::Texture2DDesc& desc);
// Makes a CPU-writable staging texture of the texture's description, maps
// it, has it filled, and copies it into the texture. False when the copy
// cannot be made or mapped; the texture is then unchanged.
bool WriteThroughStaging(GraphicSystem& gs, platform::gpu::Texture2D* texture, StagingFill fill, void* context);
template <class Fill>
bool WriteThroughStaging(GraphicSystem& gs, platform::gpu::Texture2D* texture, Fill&& fill) {
  using F = std::remove_reference_t<Fill>;
  return WriteThroughStaging(
      gs, texture,
      [](void* f, uint8_t* rows, uint32_t pitch, const platform::gpu::Texture2DDesc& desc) {
        (*static_cast<F*>(f))(rows, pitch, desc);
      },
      &fill);
}

// The staging writers: a picture of width x height pixels, rows `pitch`
// bytes apart, written from the texture's top-left corner and clipped to
// its size, as red, green, blue, alpha bytes. Only textures of that layout
// are written; others are left as they are (still 1). 0 when the staging
// copy cannot be made or mapped, or there are no pixels.
//
// 5-6-5 pixels: each channel scaled to 0..255 as value / its maximum x 255,
// truncated; opaque.
int32_t StagingWrite16(GraphicSystem& gs, TexRecord& texture, int32_t width, int32_t height, int32_t pitch,
                       const void* pixels);
// Blue, green, red and one ignored byte; opaque.
int32_t StagingWrite32(GraphicSystem& gs, TexRecord& texture, int32_t width, int32_t height, int32_t pitch,
                       const void* pixels);
// Indices into 256 5-6-5 colours, converted as above.
int32_t StagingWrite8Pal16(GraphicSystem& gs, TexRecord& texture, int32_t width, int32_t height, int32_t pitch,
                           const void* pixels, const uint16_t* palette);
// Indices into 256 words copied as they are.
int32_t StagingWrite8Pal32(GraphicSystem& gs, TexRecord& texture, int32_t width, int32_t height, int32_t pitch,
                           const void* pixels, const uint32_t* palette);

// Writes a picture of red, green, blue, alpha bytes (rows `pitch` bytes
// apart) into the box of the texture's first level at (x, y), width x
// height pixels, through the device's update of that box alone: nothing
// outside it is read or written. 0 unless the texture is a single-sampled
// RGBA8 texture the device updates and the box lies within it.
int32_t UpdateArea(GraphicSystem& gs, TexRecord& texture, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t pitch, const void* rgba);
