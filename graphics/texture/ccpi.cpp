/*
 * Decodes CCPI images into a 256-entry palette and one index byte per pixel. CcpiDecode checks the
 * header fields, steps over an optional palette name, copies the palette and then reads the tiles
 * in order with one pointer p that only moves forward and is tested against the end before it
 * reads. Each tile stands alone: its patterns and codes start afresh. The outputs are filled as
 * the data is read, so after a false return they may hold part of an image.
 */
#include "graphics/texture/ccpi.h"

#include <algorithm>
#include <cstring>

#include "core/sys/byte_order.h"
#include "graphics/texture/tile_cells.h"

namespace {

// The largest tile side taken: a side of 1 << 15 already covers any image.
constexpr int32_t kMaxTileLog2 = 15;

// The version-7 table: the stored patterns, then those mirrored left-right,
// mirrored top-bottom and turned by half, cut to 255.
int32_t ExtendPatterns(uint8_t (*table)[4], int32_t stored) {
  static constexpr int kOrder[3][4] = {{1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};
  int32_t n = stored;
  for (const auto& order : kOrder) {
    // With 100 stored patterns, 100 to 199 are the left-right mirrors and 200 to 254 the first 55
    // top-bottom ones; the cut leaves no room for the rest.
    for (int32_t i = 0; i < stored && n < kCcpiMaxPatterns; ++i, ++n)
      for (int k = 0; k < 4; ++k) table[n][k] = table[i][order[k]];
  }
  return n;
}

}  // namespace

bool CcpiReadHeader(const uint8_t* header, CcpiHeader* out) {
  out->version = static_cast<int16_t>(LoadLe16(header + 4));
  out->palette_count = static_cast<int32_t>(LoadLe16(header + 6));
  out->tile_width_log2 = header[8];
  out->tile_height_log2 = header[9];
  out->width = static_cast<int16_t>(LoadLe16(header + 10));
  out->height = static_cast<int16_t>(LoadLe16(header + 12));
  out->flags = header[15];
  return std::memcmp(header, "CCPI", 4) == 0;
}

int32_t CcpiPaletteEntries(const CcpiHeader& header) { return header.palette_count == 0 ? 256 : header.palette_count; }

const char* CcpiPaletteName(const uint8_t* image, size_t size) {
  if (image == nullptr || size <= kCcpiHeaderBytes || (image[15] & kCcpiNamedPalette) == 0) return nullptr;
  const void* end = std::memchr(image + kCcpiHeaderBytes, 0, size - kCcpiHeaderBytes);
  return end != nullptr ? reinterpret_cast<const char*>(image + kCcpiHeaderBytes) : nullptr;
}

bool CcpiDecode(uint8_t* palette_out, uint8_t* index_out, const uint8_t* image, size_t size) {
  if (image == nullptr || size < kCcpiHeaderBytes || palette_out == nullptr || index_out == nullptr) return false;
  CcpiHeader h;
  if (!CcpiReadHeader(image, &h) || (h.version != 6 && h.version != 7)) return false;
  const int32_t entries = CcpiPaletteEntries(h);
  // The 16-bit sizes are signed, so a stored value of 32768 or more arrives negative and is
  // refused here.
  if (h.width < 1 || h.height < 1 || entries > 256 || h.tile_width_log2 > kMaxTileLog2 ||
      h.tile_height_log2 > kMaxTileLog2)
    return false;

  const uint8_t* p = image + kCcpiHeaderBytes;
  const uint8_t* const end = image + size;
  if ((h.flags & kCcpiNamedPalette) != 0) {
    const char* name = CcpiPaletteName(image, size);
    if (name == nullptr) return false;
    p += std::strlen(name) + 1;
  }
  if (size_t(end - p) < size_t(entries) * 4) return false;
  std::memset(palette_out, 0, 256 * 4);
  std::memcpy(palette_out, p, size_t(entries) * 4);
  p += size_t(entries) * 4;

  const CellPicture writer{index_out, h.width, h.height};
  const int32_t tile_w = 1 << h.tile_width_log2;
  const int32_t tile_h = 1 << h.tile_height_log2;
  const size_t stride = size_t(h.width);
  uint8_t table[kCcpiMaxPatterns][4];
  for (int32_t ty = 0; ty < h.height; ty += tile_h) {
    for (int32_t tx = 0; tx < h.width; tx += tile_w) {
      if (p == end) return false;
      const int32_t stored = *p++;
      if (size_t(end - p) < size_t(stored) * 4) return false;
      // Patterns are read in place; the version-7 table is only built when a
      // code reaches past the stored ones.
      const uint8_t* patterns = p;
      p += size_t(stored) * 4;
      int32_t known = stored;
      // limit is what the table can grow to, known is what it holds now. In version 6 both are
      // equal, so its table is never extended.
      const int32_t limit = h.version == 7 ? std::min(4 * stored, kCcpiMaxPatterns) : stored;

      // The tile is cut at the image's right and bottom edges.
      const int32_t cells_x = (std::min(tile_w, h.width - tx) + 1) / 2;
      const int32_t cells_y = (std::min(tile_h, h.height - ty) + 1) / 2;
      const int32_t cells = cells_x * cells_y;
      // Cells of a tile that lies whole inside the image are written without tests.
      const bool whole = tx + 2 * cells_x <= h.width && ty + 2 * cells_y <= h.height;
      size_t row = size_t(ty) * stride + size_t(tx);
      const uint8_t* const codes = p;
      int32_t cx = 0, cy = 0;
      for (int32_t cell = 0; cell < cells;) {
        if (p == end) return false;
        int32_t code = *p++;
        int32_t run = 1;
        if (code == 255) {
          // The escape repeats the byte before it, which must be one of this tile's codes.
          if (p - 1 == codes || p == end) return false;
          // p already stands past the 255, so p[-2] is the byte before it. The bytes 7, 255, 3
          // fill four cells with pattern 7: one for the code, three for the escape. A run is cut
          // at the tile's end.
          code = p[-2];
          run = std::min(std::max<int32_t>(*p++, 1), cells - cell);
        }
        if (code >= known) {
          if (code >= limit) return false;
          // Happens at most once a tile: afterwards known equals limit, and a code past it fails
          // the test above. The stored patterns are copied first because ExtendPatterns mirrors
          // rows of the table itself.
          std::memcpy(table, patterns, size_t(stored) * 4);
          known = ExtendPatterns(table, stored);
          patterns = table[0];
        }
        const uint8_t* pattern = patterns + size_t(code) * 4;
        for (cell += run; run > 0; --run) {
          if (whole) {
            uint8_t* at = index_out + row + 2 * size_t(cx);
            std::memcpy(at, pattern, 2);
            std::memcpy(at + stride, pattern + 2, 2);
          } else {
            writer.Put(tx + 2 * cx, ty + 2 * cy, pattern);
          }
          if (++cx == cells_x) {
            cx = 0;
            ++cy;
            row += 2 * stride;
          }
        }
      }
    }
  }
  return true;
}
