// Texture formats and source descriptions. A format code (0 to 15) tells
// texture creation what device texture to make from what data; a source
// description remembers how a texture's pixels were stored in its file, so
// that they can be read back and written again in that layout. The ITP
// header word is decoded into such a description.
#pragma once

#include <cstddef>
#include <cstdint>

// Format codes given to texture creation (`TexFormat`), 0 to 15:
//   0        colour plane and optional alpha plane
//   1, 5, 6  render target, depth-or-colour kind;  2, 7 colour render target
//   3, 4     16-bit 5-6-5 pixels
//   8        a copy of the first screen target's description
//   9        24-bit depth with 8-bit stencil;  15 the same multisampled
//   10       sampled, without contents
//   11-13    BC1, BC2, BC3 blocks
//   14       colour target with the device's multisampling
enum : int32_t { kTexPlanes = 0, kTexBc1 = 11, kTexBc2 = 12, kTexBc3 = 13 };
constexpr int32_t kTexFormatLast = 15;

// Target kind of a record, set from its format.
enum : uint8_t { kTargetNone = 0, kTargetDepthOrColour = 1, kTargetColour = 2 };

// Source kinds (descriptor word 0).
enum : int32_t {
  kSrcPalette = 0,       // 8-bit indices
  kSrcBlockPalette = 1,  // block-palette compressed indices
  kSrcCcpi = 2,          // an embedded CCPI image
  kSrc16 = 4,
  kSrc32 = 5,
  kSrcBc1 = 6,
  kSrcBc2 = 7,
  kSrcBc3 = 8,
};
// Subformats (descriptor word 3).
enum : int32_t { kSubPalette = 0, kSub4444 = 1, kSub5551 = 2, kSub565 = 3, kSub32 = 5 };
// Layouts (descriptor word 2): 3, 4 and 5 are linear too.
enum : int32_t { kLayoutLinear = 0, kLayoutSwizzled = 1, kLayoutTiled = 2 };

struct TexDescriptor {
  int32_t kind;
  int32_t compression;  // 0 plain, 1 or 2 packed; -1 plain
  int32_t layout;
  int32_t subformat;
  int32_t extra;         // 1: a skipped block follows the pixels
  int32_t translucency;  // 1 translucent, 0 opaque, -1 unknown
  int32_t reserved;      // always -1
};

// Every word -1.
TexDescriptor UnsetDescriptor();

bool IsPaletteKind(int32_t kind);
bool IsBcKind(int32_t kind);
// Bits per pixel of the stored pixels: 8 for the palettized kinds and BC2 and
// BC3, 4 for BC1, 16 and 32 for the direct kinds; 0 otherwise.
int32_t SourceBitsPerPixel(const TexDescriptor& desc);
// The header bits that travel with read-back pixels: the layout bit (0x800
// linear, 0x400 swizzled, 0x1000 tiled, 0x2000 and 0x4000 the other linear
// ones; 0 for none) and the pixel-format bit (0x1 palettized, 0x8 4-4-4-4,
// 0x2 5-5-5-1, 0x4 5-6-5, 0x10 32-bit; 0 for none).
uint32_t LayoutBit(const TexDescriptor& desc);
uint32_t PixelFormatBit(const TexDescriptor& desc);
bool IsLinearLayout(int32_t layout);

// Legacy header codes 999 to 1006 and the header words they stand for.
constexpr uint32_t kItpLegacyFirst = 999;
constexpr uint32_t kItpLegacyLast = 1006;
constexpr uint32_t kItpBitSet = 1u << 30;

struct ItpHeader {
  TexDescriptor desc;
  uint32_t word;  // the header word (a legacy code's mapped word)
  bool legacy;
  bool palette_counted;  // false for codes 1000 and 1002, which store no palette count
  int32_t min_side;
  int32_t max_side;
};

// False for a word that is neither a legacy code nor a bit set with bit 30,
// and for a bit set that names no pixel kind.
bool DecodeItpHeader(uint32_t word, ItpHeader* header);

// A side accepted for the header: within its limits and a power of two.
bool ItpSideFits(const ItpHeader& header, int32_t side);

// Moves pixels between linear rows and a stored layout. `into` puts linear
// rows into the layout; otherwise the layout is undone. Linear layouts copy.
// False when the image does not divide into the layout's blocks or tiles.
bool ConvertLayout(int32_t layout, bool into, const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                   int32_t bits_per_pixel);

// One stored pixel of a direct kind (16-bit subformats or 32-bit) as red,
// green, blue and alpha, widened as the loader widens them.
void DecodeDirectPixel(int32_t subformat, const uint8_t* src, uint8_t rgba[4]);
// `count` stored pixels of a direct kind into a colour plane (blue, green,
// red) and an alpha plane (the alpha in all three bytes of a pixel).
void DirectToPlanes(int32_t subformat, const uint8_t* src, size_t count, uint8_t* colour, uint8_t* alpha);
// `count` indices through a palette of 256 entries (red first) into the planes.
void IndexedToPlanes(const uint8_t* palette, const uint8_t* indices, size_t count, uint8_t* colour, uint8_t* alpha);
// The inverse: the stored pixel of red, green, blue and alpha.
void EncodeDirectPixel(int32_t subformat, const uint8_t rgba[4], uint8_t* dst);
