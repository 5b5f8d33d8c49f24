// Writers of the texture files, from their formats: ".iro" palettes, CCPI
// images (with a simple encoder), ITP images of every kind, ".iti" images
// and PNG pictures (through libpng). Colours are given as Rgba.
//
//   ItpSpec spec;
//   spec.word = ItpWord(kItpKind32, true, 2);   // 32-bit, packed, tiled
//   spec.width = spec.height = 64;
//   spec.pixels = ...;                          // linear stored pixels
//   std::vector<uint8_t> file = WriteItp(spec);
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0xFF;
  bool operator==(const Rgba&) const = default;
};

// ---- ".iro" -----------------------------------------------------------------
// 1028 bytes: the count (the entries' number unless given), then 256
// entries stored blue, green, red, alpha.
std::vector<uint8_t> WriteIro(const std::vector<Rgba>& entries, int64_t count_field = -1);

// ---- CCPI -------------------------------------------------------------------
struct CcpiTile {
  std::vector<std::array<uint8_t, 4>> patterns;
  std::vector<uint8_t> codes;
};

struct CcpiImage {
  char magic[4] = {'C', 'C', 'P', 'I'};
  int16_t version = 7;
  int64_t palette_count = -1;  // -1: the palette's size
  uint8_t tile_width_log2 = 3;
  uint8_t tile_height_log2 = 3;
  int16_t width = 0;
  int16_t height = 0;
  uint8_t flags = 0;  // 0x02 palette name, 0x80 packed (in ITP files)
  std::string palette_name;
  std::vector<Rgba> palette;
  std::vector<CcpiTile> tiles;
};

// The whole image, unpacked: header, name, palette, tiles.
std::vector<uint8_t> WriteCcpi(const CcpiImage& image);
// Tiles of a linear index image: each tile's distinct 2 x 2 cells as its
// stored patterns (at most 255; cells outside the image count as 0), cell
// codes with repeats written as escapes.
std::vector<CcpiTile> EncodeCcpiTiles(const std::vector<uint8_t>& indices, int width, int height, int tile_w_log2,
                                      int tile_h_log2);
// A whole image of the indices with that palette.
CcpiImage EncodeCcpi(const std::vector<uint8_t>& indices, int width, int height, int tile_w_log2, int tile_h_log2,
                     int version, const std::vector<Rgba>& palette);

// ---- ITP ----------------------------------------------------------------------
enum ItpKindBits : uint32_t {
  kItpKindPalette = 0x100001,       // bit 0 and bit 20
  kItpKindBlockPalette = 0x200001,  // bit 0 and bit 21
  kItpKindCcpi = 0x400001,          // bit 0 and bit 22
  kItpKind4444 = 0x8,
  kItpKind5551 = 0x2,
  kItpKind565 = 0x4,
  kItpKind32 = 0x10,
  kItpKindBc1 = 1u << 24,
  kItpKindBc2 = 1u << 25,
  kItpKindBc3 = 1u << 26,
};
// A bit-30 header word: the kind bits, packed (bit 16) or plain (bit 15),
// the layout (0 linear bit 11, 1 swizzled bit 10, 2 tiled bit 12, 3 bit 13,
// 4 bit 14), the extra block (bit 27) and the translucency (1 bit 28, 0 bit
// 29, -1 neither).
uint32_t ItpWord(uint32_t kind_bits, bool packed, int layout, bool extra = false, int translucency = -1);

struct ItpSpec {
  uint32_t word = 0;  // header word or legacy code 999 to 1006
  int32_t width = 0, height = 0;
  // Palettized kinds.
  std::vector<Rgba> palette;
  int64_t count_field = -1;           // -1: the palette's size
  std::string external_palette;       // written after a width of 0
  std::vector<uint8_t> indices;       // linear, width x height
  int block_mode = 1;                 // block-palette stream mode: 0, 1, or 2 (blocks alternate their two forms)
  std::vector<uint8_t> block_stream;  // written in place of the encoded stream when not empty
  // 16-bit, 32-bit: linear stored pixels; BC kinds: the blocks.
  std::vector<uint8_t> pixels;
  // CCPI kind.
  CcpiImage ccpi;
  std::vector<uint8_t> extra;      // the extra block's bytes (when the word flags one)
  size_t packed_chunk = 1u << 20;  // packed data is split into blocks of this many bytes
};

std::vector<uint8_t> WriteItp(const ItpSpec& spec);
// A 32-bit linear ITP picture of the pixels, row after row from the top.
std::vector<uint8_t> Itp32(int width, int height, const std::vector<Rgba>& pixels);
// Pixels of width x height at `bits` bits a pixel put into layout 1
// (swizzled 16-byte x 8-row blocks) or 2 (32 x 32 tiles); other layouts copy.
std::vector<uint8_t> LayOutPixels(const std::vector<uint8_t>& linear, int layout, int width, int height, int bits);
// A block-palette stream of linear indices (swizzled first, as stored).
std::vector<uint8_t> EncodeBlockPalette(const std::vector<uint8_t>& indices, int width, int height,
                                        const std::vector<Rgba>& palette, int mode);

// ---- ".iti" -------------------------------------------------------------------
std::vector<uint8_t> WriteIti(uint32_t code, uint32_t width, uint32_t height, const std::vector<uint8_t>& colour,
                              const std::vector<uint8_t>& alpha, const std::vector<uint8_t>& skip1 = {},
                              const std::vector<uint8_t>& skip2 = {});

// ---- PNG --------------------------------------------------------------------------
enum class PngKind { Rgb, Rgba, Rgba16, Gray, Palette };
// A PNG picture of width x height pixels, row by row; Palette pictures take
// their palette (with transparency) from the pixels' distinct colours.
std::vector<uint8_t> WritePng(int width, int height, const std::vector<Rgba>& pixels, PngKind kind,
                              bool interlaced = false);

// ---- planes ------------------------------------------------------------------------
// Deterministic sample pictures.
std::vector<Rgba> MakePicture(int width, int height, uint32_t seed, bool with_alpha);
std::vector<uint8_t> MakeIndexImage(int width, int height, uint32_t seed, int colours);
