/*
 * Decodes image header words into descriptors, reorders pixels between linear and blocked storage,
 * and converts pixels to 8-bit channels and back. The descriptor's kind, subformat and layout
 * select the branch taken in the other functions. Reordering moves bytes without interpreting
 * them, so it applies to pixels still in their source format. Nothing here keeps state or
 * allocates; callers supply buffers large enough for the result.
 */
#include "graphics/texture/tex_format.h"

#include <cstring>

#include "core/sys/byte_order.h"

namespace {

// Legacy codes 999 to 1006 in order.
constexpr uint32_t kLegacyWords[] = {0x108802, 0x108801, 0x110802, 0x110801, 0x110402, 0x110401, 0x210401, 0x400401};

constexpr uint32_t Bit(int n) { return 1u << n; }

// Swizzled blocks are 16 bytes wide and 8 rows high.
constexpr int32_t kSwizzleBytes = 16;
constexpr int32_t kSwizzleRows = 8;
constexpr int32_t kTileSide = 32;

// Blocks are stored one after another, left to right and then down, each as 8 runs of 16 bytes.
// With 32-byte rows, row 2 of the second block is at 2 * 32 + 16 = 80 in linear order and at (8 +
// 2) * 16 = 160 in blocked order.
bool SwizzleBlocks(bool into, const uint8_t* src, uint8_t* dst, int32_t row_bytes, int32_t height) {
  // Partial blocks are refused before anything is written.
  if (row_bytes % kSwizzleBytes != 0 || height % kSwizzleRows != 0) return false;
  const int32_t across = row_bytes / kSwizzleBytes;
  size_t block = 0;
  for (int32_t by = 0; by < height / kSwizzleRows; ++by) {
    for (int32_t bx = 0; bx < across; ++bx, ++block) {
      for (int32_t r = 0; r < kSwizzleRows; ++r) {
        const size_t linear = size_t(by * kSwizzleRows + r) * size_t(row_bytes) + size_t(bx) * kSwizzleBytes;
        const size_t blocked = (block * kSwizzleRows + size_t(r)) * kSwizzleBytes;
        if (into)
          std::memcpy(dst + blocked, src + linear, kSwizzleBytes);
        else
          std::memcpy(dst + linear, src + blocked, kSwizzleBytes);
      }
    }
  }
  return true;
}

// Works like SwizzleBlocks, but a tile is measured in pixels, so its row grows with the pixel
// size. In a 64-pixel-wide image of 1-byte pixels the second tile starts at 32 in linear order and
// at 32 * 32 = 1024 in tiled order.
bool Tiles(bool into, const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t pixel_bytes) {
  if (pixel_bytes < 1 || width % kTileSide != 0 || height % kTileSide != 0) return false;
  const size_t row_bytes = size_t(width) * size_t(pixel_bytes);
  const size_t tile_row = size_t(kTileSide) * size_t(pixel_bytes);
  size_t tiled = 0;
  for (int32_t ty = 0; ty < height / kTileSide; ++ty) {
    for (int32_t tx = 0; tx < width / kTileSide; ++tx) {
      for (int32_t r = 0; r < kTileSide; ++r, tiled += tile_row) {
        const size_t linear = size_t(ty * kTileSide + r) * row_bytes + size_t(tx) * tile_row;
        if (into)
          std::memcpy(dst + tiled, src + linear, tile_row);
        else
          std::memcpy(dst + linear, src + tiled, tile_row);
      }
    }
  }
  return true;
}

// A 5-bit or 6-bit channel widened to 8 bits, its top bits repeated below.
uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); }
// Repeating the top bits lets 63 reach 252 | 3 = 255 while 0 stays 0.
uint8_t Widen6(uint32_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

}  // namespace

// DecodeItpHeader relies on -1 to tell a field no bit has set from a real 0.
TexDescriptor UnsetDescriptor() { return TexDescriptor{-1, -1, -1, -1, -1, -1, -1}; }

bool IsPaletteKind(int32_t kind) { return kind == kSrcPalette || kind == kSrcBlockPalette || kind == kSrcCcpi; }
bool IsBcKind(int32_t kind) { return kind == kSrcBc1 || kind == kSrcBc2 || kind == kSrcBc3; }
bool IsLinearLayout(int32_t layout) { return layout != kLayoutSwizzled && layout != kLayoutTiled; }

int32_t SourceBitsPerPixel(const TexDescriptor& desc) {
  switch (desc.kind) {
    case kSrcPalette:
    case kSrcBlockPalette:
    case kSrcCcpi:
    case kSrcBc2:
    case kSrcBc3:
      return 8;
    case kSrc16:
      return 16;
    case kSrc32:
      return 32;
    // A BC1 block packs 4 x 4 pixels into 8 bytes, 4 bits each; BC2 and BC3 blocks take 16 bytes.
    case kSrcBc1:
      return 4;
    default:
      return 0;
  }
}

// Gives the header bit DecodeItpHeader reads for the layout. Layouts 0 and 1 run against the bit
// order: 0 is bit 11 and 1 is bit 10.
uint32_t LayoutBit(const TexDescriptor& desc) {
  switch (desc.layout) {
    case 0:
      return 0x800;
    case 1:
      return 0x400;
    case 2:
      return 0x1000;
    case 3:
      return 0x2000;
    case 4:
      return 0x4000;
    default:
      return 0;
  }
}

uint32_t PixelFormatBit(const TexDescriptor& desc) {
  // The kind decides first for palettes. Block-compressed images decoded from a header have no
  // subformat and end at 0.
  if (IsPaletteKind(desc.kind)) return 0x1;
  switch (desc.subformat) {
    case kSub4444:
      return 0x8;
    case kSub5551:
      return 0x2;
    case kSub565:
      return 0x4;
    case kSub32:
      return 0x10;
    default:
      return 0;
  }
}

// The bytes "I", "T", "P" and 0xFF: a file header of another kind, whose bits
// would otherwise read as a palettized image.
constexpr uint32_t kOtherMagic = 0xFF505449;

bool DecodeItpHeader(uint32_t word, ItpHeader* header) {
  if (word == kOtherMagic) return false;
  ItpHeader h{};
  h.desc = UnsetDescriptor();
  h.legacy = word >= kItpLegacyFirst && word <= kItpLegacyLast;
  // Has to read the code before a legacy one is replaced by its flag word below.
  h.palette_counted = !(word == 1000 || word == 1002);
  if (h.legacy) {
    // From here a legacy code is parsed like any flag word. Code 1002 takes entry 3, 0x110801:
    // bits 0 and 20 make it a palette image, bit 16 sets compression 1 and bit 11 the linear
    // layout.
    word = kLegacyWords[word - kItpLegacyFirst];
    h.min_side = 16;
    h.max_side = 512;
  } else if ((word & kItpBitSet) != 0) {
    h.min_side = 32;
    // Bit 31 names 16384, yet no side above 2048 passes the power-of-two test.
    h.max_side = 2048;
  } else {
    return false;
  }
  h.word = word;
  TexDescriptor& d = h.desc;
  // The groups are tried in order and the first with a bit set wins. A palette word without bit
  // 20, 21 or 22 keeps kind -1 and is refused below.
  if (word & Bit(0)) {
    d.kind = word & Bit(20) ? kSrcPalette : word & Bit(21) ? kSrcBlockPalette : word & Bit(22) ? kSrcCcpi : -1;
    d.subformat = kSubPalette;
  } else if (word & (Bit(1) | Bit(2) | Bit(3))) {
    d.kind = kSrc16;
    d.subformat = word & Bit(3) ? kSub4444 : word & Bit(1) ? kSub5551 : kSub565;
  } else if (word & Bit(4)) {
    d.kind = kSrc32;
    d.subformat = kSub32;
  } else if (word & (Bit(24) | Bit(25) | Bit(26))) {
    d.kind = word & Bit(24) ? kSrcBc1 : word & Bit(25) ? kSrcBc2 : kSrcBc3;
  }
  if (d.kind < 0) return false;
  // Bit 17 counts only with bit 16 set and bit 15 clear; with neither 15 nor 16 the field stays
  // -1.
  if (word & Bit(15))
    d.compression = 0;
  else if (word & Bit(16))
    d.compression = word & Bit(17) ? 2 : 1;
  // The lowest of bits 10 to 14 decides.
  if (word & Bit(10))
    d.layout = kLayoutSwizzled;
  else if (word & Bit(11))
    d.layout = kLayoutLinear;
  else if (word & Bit(12))
    d.layout = kLayoutTiled;
  else if (word & Bit(13))
    d.layout = IsBcKind(d.kind) ? kLayoutLinear : 3;
  else if (word & Bit(14))
    d.layout = 4;
  d.extra = word & Bit(27) ? 1 : 0;
  if (word & Bit(28))
    d.translucency = 1;
  else if (word & Bit(29))
    d.translucency = 0;
  *header = h;
  return true;
}

bool ItpSideFits(const ItpHeader& header, int32_t side) {
  // The same side can pass for one header and fail for another: 16 fits a legacy code, while other
  // words start at 32. A side of 48 is within both ranges but fails the power-of-two test.
  if (side < header.min_side || side > header.max_side) return false;
  // Exactly one of the twelve lowest bits.
  return (side & 0xFFF) == side && (side & (side - 1)) == 0;
}

// With into set, linear pixels are put into the layout; otherwise they are taken out of it. The
// two blocked layouts need separate buffers; only the plain copy accepts src equal to dst.
bool ConvertLayout(int32_t layout, bool into, const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                   int32_t bits_per_pixel) {
  if (width < 1 || height < 1 || bits_per_pixel < 1) return false;
  const size_t row_bits = size_t(width) * size_t(bits_per_pixel);
  // Rows must end on a whole byte: 3 pixels of 4 bits make 12 bits and are refused.
  if (row_bits % 8 != 0) return false;
  const size_t row_bytes = row_bits / 8;
  switch (layout) {
    case kLayoutSwizzled:
      return row_bytes <= 0x7FFFFFFF && SwizzleBlocks(into, src, dst, static_cast<int32_t>(row_bytes), height);
    case kLayoutTiled:
      return bits_per_pixel % 8 == 0 && Tiles(into, src, dst, width, height, bits_per_pixel / 8);
    default:
      if (src != dst) std::memcpy(dst, src, row_bytes * size_t(height));
      return true;
  }
}

void DecodeDirectPixel(int32_t subformat, const uint8_t* src, uint8_t rgba[4]) {
  // 32-bit pixels lie in memory as blue, green, red, alpha, hence the swap of bytes 0 and 2.
  if (subformat == kSub32) {
    rgba[0] = src[2];
    rgba[1] = src[1];
    rgba[2] = src[0];
    rgba[3] = src[3];
    return;
  }
  const uint32_t v = LoadLe16(src);
  switch (subformat) {
    case kSub4444:
      // Multiplying by 17 repeats the four bits: 8 becomes 136 (0x88) and 15 becomes 255.
      rgba[0] = static_cast<uint8_t>((v >> 8 & 15) * 17);
      rgba[1] = static_cast<uint8_t>((v >> 4 & 15) * 17);
      rgba[2] = static_cast<uint8_t>((v & 15) * 17);
      rgba[3] = static_cast<uint8_t>((v >> 12) * 17);
      break;
    case kSub5551:
      rgba[0] = Widen5(v >> 10 & 31);
      rgba[1] = Widen5(v >> 5 & 31);
      rgba[2] = Widen5(v & 31);
      // The top bit of the word is ignored, so these pixels are always opaque.
      rgba[3] = 0xFF;
      break;
    default:  // 5-6-5
      rgba[0] = Widen5(v >> 11 & 31);
      rgba[1] = Widen6(v >> 5 & 63);
      rgba[2] = Widen5(v & 31);
      rgba[3] = 0xFF;
      break;
  }
}

namespace {

// Alpha is repeated over three bytes so that both planes share one stride of 3 bytes a pixel.
inline void PutPlanes(uint8_t r, uint8_t g, uint8_t b, uint8_t a, uint8_t* colour, uint8_t* alpha) {
  colour[0] = b;
  colour[1] = g;
  colour[2] = r;
  alpha[0] = alpha[1] = alpha[2] = a;
}

}  // namespace

// Repeats the conversions of DecodeDirectPixel with blue first in the colour plane; a change to
// one must be made in the other. Each plane needs 3 * count bytes.
void DirectToPlanes(int32_t subformat, const uint8_t* src, size_t count, uint8_t* colour, uint8_t* alpha) {
  // One loop per subformat: the conversion runs once per pixel of every loaded texture.
  switch (subformat) {
    case kSub32:
      for (size_t i = 0; i < count; ++i, src += 4, colour += 3, alpha += 3)
        PutPlanes(src[2], src[1], src[0], src[3], colour, alpha);
      return;
    case kSub4444:
      for (size_t i = 0; i < count; ++i, src += 2, colour += 3, alpha += 3) {
        const uint32_t v = LoadLe16(src);
        PutPlanes(static_cast<uint8_t>((v >> 8 & 15) * 17), static_cast<uint8_t>((v >> 4 & 15) * 17),
                  static_cast<uint8_t>((v & 15) * 17), static_cast<uint8_t>((v >> 12) * 17), colour, alpha);
      }
      return;
    case kSub5551:
      for (size_t i = 0; i < count; ++i, src += 2, colour += 3, alpha += 3) {
        const uint32_t v = LoadLe16(src);
        PutPlanes(Widen5(v >> 10 & 31), Widen5(v >> 5 & 31), Widen5(v & 31), 0xFF, colour, alpha);
      }
      return;
    default:
      for (size_t i = 0; i < count; ++i, src += 2, colour += 3, alpha += 3) {
        const uint32_t v = LoadLe16(src);
        PutPlanes(Widen5(v >> 11 & 31), Widen6(v >> 5 & 63), Widen5(v & 31), 0xFF, colour, alpha);
      }
      return;
  }
}

// Palette entries are red, green, blue, alpha, unlike 32-bit pixels. Indices are not checked, so
// the palette must reach the highest one used, up to 256 entries or 1024 bytes.
void IndexedToPlanes(const uint8_t* palette, const uint8_t* indices, size_t count, uint8_t* colour, uint8_t* alpha) {
  for (size_t i = 0; i < count; ++i, colour += 3, alpha += 3) {
    const uint8_t* e = palette + size_t(indices[i]) * 4;
    PutPlanes(e[0], e[1], e[2], e[3], colour, alpha);
  }
}

// The low bits are cut off, not rounded, which returns a widened channel to its original value: 8
// widened to 136 gives 136 >> 4 = 8 again.
void EncodeDirectPixel(int32_t subformat, const uint8_t rgba[4], uint8_t* dst) {
  const uint32_t r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
  switch (subformat) {
    case kSub32:
      dst[0] = static_cast<uint8_t>(b);
      dst[1] = static_cast<uint8_t>(g);
      dst[2] = static_cast<uint8_t>(r);
      dst[3] = static_cast<uint8_t>(a);
      return;
    case kSub4444:
      // Red 255, green 128, blue 0 and alpha 255 give 0xFF80.
      StoreLe16(dst, (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
      return;
    case kSub5551:
      // The top bit is always set on the way back.
      StoreLe16(dst, 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
      return;
    default:
      // Alpha is dropped. Green keeps six bits, so red 255, green 128 and blue 0 give 0xF800 |
      // 0x0400 = 0xFC00.
      StoreLe16(dst, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
      return;
  }
}
