// CCPI images: tile-based compressed 8-bit images with a palette. Each tile
// has a table of 2 x 2 pixel patterns and one code per 2 x 2 cell.
//
// Header, 16 bytes: "CCPI"; i16 version (6 or 7); u16 palette entry count;
// u8 tile width and u8 tile height as powers of two; i16 width; i16 height;
// one unread byte; u8 flags (bit 1: a zero-terminated palette name follows
// the header; bit 7: the body is packed, inside ITP files).
// Body: the palette (count x 4 bytes, red first), then the tiles row by row,
// each: u8 q, q patterns of 4 indices (top-left, top-right, bottom-left,
// bottom-right), then the cell codes. Version 7 extends each table with the
// patterns mirrored left-right, mirrored top-bottom and turned by half, up
// to 255 patterns. A code below 255 selects a pattern; 255 and a count n
// repeat the code that stands just before the 255 over n cells (at least 1).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kCcpiHeaderBytes = 16;
constexpr uint8_t kCcpiNamedPalette = 0x02;
constexpr uint8_t kCcpiPackedBody = 0x80;
constexpr int32_t kCcpiMaxPatterns = 255;

struct CcpiHeader {
  int32_t version;
  int32_t palette_count;  // as stored; 0 stands for 256 entries
  int32_t tile_width_log2;
  int32_t tile_height_log2;
  int32_t width;
  int32_t height;
  uint8_t flags;
};

// Whether the 16 bytes start with the magic; fills the fields either way.
bool CcpiReadHeader(const uint8_t* header, CcpiHeader* out);
// Entries the palette holds: the stored count, 256 for 0.
int32_t CcpiPaletteEntries(const CcpiHeader& header);
// The palette name that follows the header when flag bit 1 is set; null
// when there is none or it does not end inside the `size` bytes of image.
const char* CcpiPaletteName(const uint8_t* image, size_t size);
// Decodes the image of `size` bytes into `palette_out` (256 entries of 4
// bytes, red first; entries past the image's count are zero) and
// `index_out` (width x height bytes, row stride width). False for a
// missing or cut image, a wrong magic, a version other than 6 and 7, a size
// or tile size out of range, more than 256 palette entries, or a code that
// selects no pattern (also an escape as a tile's first code). Nothing is
// read outside the image nor written outside the two outputs.
bool CcpiDecode(uint8_t* palette_out, uint8_t* index_out, const uint8_t* image, size_t size);
