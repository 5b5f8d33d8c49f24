// What a texture read from ITP pixels holds, worked out from the stored
// pixels as the format describes them: red, green, blue, alpha bytes.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/support/texture_writer.h"

// Supplies both sides of a texture comparison: specs of images to write, repeatable pseudo-random
// pixels and palettes to fill them, and the bytes those pixels must become. ExpectDirect covers
// 16- and 32-bit pixels, ExpectIndexed palette look-ups. The widening helpers copy a value's top
// bits into the low bits that the shift frees, so the full range is reached: 31 gives 248 | 7 =
// 255, and 16 gives 128 | 4 = 132.
inline uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); }
inline uint8_t Widen6(uint32_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

// bits: 16 with the kind bits 0x8 (4-4-4-4), 0x2 (5-5-5-1) or 0x4 (5-6-5); 32.
inline std::vector<uint8_t> ExpectDirect(const std::vector<uint8_t>& pixels, uint32_t kind_bits) {
  std::vector<uint8_t> out;
  if (kind_bits == kItpKind32) {
    // Stored order is blue, green, red, alpha; a tail shorter than one pixel is dropped.
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
      out.insert(out.end(), {pixels[i + 2], pixels[i + 1], pixels[i], pixels[i + 3]});
    return out;
  }
  for (size_t i = 0; i + 2 <= pixels.size(); i += 2) {
    const uint32_t v = pixels[i] | uint32_t{pixels[i + 1]} << 8;
    // Alpha is the top four bits, and times 17 takes 15 to 255: 0x8421 gives 68, 34, 17, 136.
    if (kind_bits == kItpKind4444)
      out.insert(out.end(), {uint8_t((v >> 8 & 15) * 17), uint8_t((v >> 4 & 15) * 17), uint8_t((v & 15) * 17),
                             uint8_t((v >> 12) * 17)});
    else if (kind_bits == kItpKind5551)
      out.insert(out.end(), {Widen5(v >> 10 & 31), Widen5(v >> 5 & 31), Widen5(v & 31), 255});
    else
      out.insert(out.end(), {Widen5(v >> 11), Widen6(v >> 5 & 63), Widen5(v & 31), 255});
  }
  return out;
}

inline std::vector<uint8_t> ExpectIndexed(const std::vector<uint8_t>& indices, const std::vector<Rgba>& palette) {
  std::vector<uint8_t> out;
  for (uint8_t i : indices) {
    // An index past the palette's end reads as transparent black.
    const Rgba c = i < palette.size() ? palette[i] : Rgba{0, 0, 0, 0};
    out.insert(out.end(), {c.r, c.g, c.b, c.a});
  }
  return out;
}

inline std::vector<uint8_t> Noise(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> out(bytes);
  // Xorshift never leaves 0, so the added 1 keeps seed 0 usable; its first byte is 33.
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return out;
}

inline std::vector<Rgba> Palette(int entries, uint32_t seed) {
  std::vector<Rgba> out;
  const std::vector<uint8_t> bytes = Noise(size_t(entries) * 4, seed);
  for (int i = 0; i < entries; ++i) out.push_back({bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]});
  return out;
}

// An image of stored pixels (direct kinds) or blocks (BC kinds).
inline ItpSpec PixelSpec(uint32_t word, int width, int height, std::vector<uint8_t> pixels) {
  // Palette and indices keep their defaults; nothing here checks the pixel count against the size.
  ItpSpec spec;
  spec.word = word;
  spec.width = width;
  spec.height = height;
  spec.pixels = std::move(pixels);
  return spec;
}

// A palettized image.
inline ItpSpec IndexSpec(uint32_t word, int width, int height, std::vector<Rgba> palette,
                         std::vector<uint8_t> indices) {
  ItpSpec spec;
  spec.word = word;
  spec.width = width;
  spec.height = height;
  spec.palette = std::move(palette);
  spec.indices = std::move(indices);
  return spec;
}
