/*
 * Turns picture data held in memory into the bytes of texture files: plain palettes, CCPI images,
 * ITP and ".iti" images, and PNG pictures. Each writer appends little-endian fields and pixel data
 * to one vector and returns it, except the PNG writer, which lets libpng append through a
 * callback. The ITP writer is the centre: it decodes the header word into facts, and those choose
 * the palette form, the pixel order and the packing, with CCPI images and block-palette streams
 * built by their own encoders first. Header counts can be set apart from the real data, and most
 * sizes are taken as given, so callers must pass consistent ones. The sample pictures depend on
 * nothing but their arguments.
 */
#include "tests/support/texture_writer.h"

#include <png.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>

#include "tests/support/byte_writer.h"
#include "tests/support/lz_writer.h"

namespace {

// Red comes first here, for CCPI palettes; WriteIro and Itp32 store blue first.
void PutRgba(std::vector<uint8_t>& out, const Rgba& c) {
  out.push_back(c.r);
  out.push_back(c.g);
  out.push_back(c.b);
  out.push_back(c.a);
}

// Packed data as files store it: one or more packed blocks (u32 length, LZ stream).
std::vector<uint8_t> PackedBlocks(const std::vector<uint8_t>& data, size_t chunk) {
  std::vector<uint8_t> out;
  // Each block packs at most chunk bytes and the last takes the rest: 2500 bytes at chunk 1000
  // give blocks of 1000, 1000 and 500. Empty data gives no block at all. The chunk must be above
  // zero, or the loop would not advance.
  for (size_t at = 0; at < data.size(); at += chunk) {
    const size_t n = std::min(chunk, data.size() - at);
    AppendBytes(out, LzPackBlock(std::vector<uint8_t>(data.begin() + at, data.begin() + at + n)));
  }
  return out;
}

// Indexed by legacy code minus 999, so the order matters: 1000 stands for 0x108801, a plain linear
// palette image, and 1005 for 0x210401, a packed swizzled block-palette one.
constexpr uint32_t kLegacy[] = {0x108802, 0x108801, 0x110802, 0x110801, 0x110402, 0x110401, 0x210401, 0x400401};

struct WordFacts {
  int kind = -1;  // 0, 1, 2 palettized kinds; 4 16-bit; 5 32-bit; 6-8 BC
  int bits = 0;
  bool packed = false;
  int layout = 0;
  bool extra = false;
  bool counted = true;
};

WordFacts FactsOf(uint32_t word) {
  WordFacts f;
  // Must look at the word before the next line replaces a legacy code: 1000 and 1002 are the two
  // whose palette has no count field.
  f.counted = word != 1000 && word != 1002;
  if (word >= 999 && word <= 1006) word = kLegacy[word - 999];
  // Bit 0 is tested first because bits 20 and 21 choose a palette kind only together with it. The
  // legacy 16-bit word 0x108802 has bit 20 set too, yet must come out as kind 4.
  if (word & 1) {
    f.kind = word & (1u << 20) ? 0 : word & (1u << 21) ? 1 : 2;
    f.bits = 8;
  } else if (word & 0xE) {
    f.kind = 4;
    f.bits = 16;
  } else if (word & 0x10) {
    f.kind = 5;
    f.bits = 32;
  } else if (word & (7u << 24)) {
    f.kind = word & (1u << 24) ? 6 : word & (1u << 25) ? 7 : 8;
    f.bits = f.kind == 6 ? 4 : 8;
  }
  // Bit 15 wins over bit 16, and a word with neither, such as 0x400401, counts as plain.
  f.packed = (word & (1u << 15)) == 0 && (word & (1u << 16)) != 0;
  // Layout bits 13 and 14 give 0 here, so pixels for those layouts are written in the order the
  // caller supplies.
  f.layout = word & (1u << 10) ? 1 : word & (1u << 11) ? 0 : word & (1u << 12) ? 2 : 0;
  f.extra = (word & (1u << 27)) != 0;
  return f;
}

}  // namespace

std::vector<uint8_t> WriteIro(const std::vector<Rgba>& entries, int64_t count_field) {
  std::vector<uint8_t> out;
  PutLe32(out, static_cast<uint32_t>(count_field >= 0 ? count_field : int64_t(entries.size())));
  for (size_t i = 0; i < 256; ++i) {
    // The fill is spelled out because a default Rgba is opaque. Entries past 256 are not written,
    // though the default count still includes them.
    const Rgba c = i < entries.size() ? entries[i] : Rgba{0, 0, 0, 0};
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(c.a);
  }
  return out;
}

// ---- CCPI ------------------------------------------------------------------------

std::vector<uint8_t> WriteCcpi(const CcpiImage& image) {
  // The fields from the magic to the flags byte make exactly 16 bytes. WriteItp cuts the image at
  // that point, so the header's length must not change alone.
  std::vector<uint8_t> out(image.magic, image.magic + 4);
  PutLe16(out, static_cast<uint16_t>(image.version));
  PutLe16(out, static_cast<uint32_t>(image.palette_count >= 0 ? image.palette_count : int64_t(image.palette.size())));
  out.push_back(image.tile_width_log2);
  out.push_back(image.tile_height_log2);
  PutLe16(out, static_cast<uint16_t>(image.width));
  PutLe16(out, static_cast<uint16_t>(image.height));
  out.push_back(0);
  out.push_back(image.flags);
  if (image.flags & 0x02) {
    out.insert(out.end(), image.palette_name.begin(), image.palette_name.end());
    out.push_back(0);
  }
  for (const Rgba& c : image.palette) PutRgba(out, c);
  for (const CcpiTile& tile : image.tiles) {
    // The count is a single byte, so a hand-built tile must keep to 255 patterns; EncodeCcpiTiles
    // enforces this for its own.
    out.push_back(static_cast<uint8_t>(tile.patterns.size()));
    for (const auto& p : tile.patterns) out.insert(out.end(), p.begin(), p.end());
    AppendBytes(out, tile.codes);
  }
  return out;
}

std::vector<CcpiTile> EncodeCcpiTiles(const std::vector<uint8_t>& indices, int width, int height, int tile_w_log2,
                                      int tile_h_log2) {
  const int tw = 1 << tile_w_log2, th = 1 << tile_h_log2;
  // Cells are two pixels wide and high, so with an odd width or height the last ones reach past
  // the image and read 0 there.
  auto at = [&](int x, int y) -> uint8_t { return x < width && y < height ? indices[size_t(y) * width + x] : 0; };
  std::vector<CcpiTile> tiles;
  for (int ty = 0; ty < height; ty += th) {
    for (int tx = 0; tx < width; tx += tw) {
      CcpiTile tile;
      // Maps a cell to its code, which is its position in the tile's patterns. It starts empty for
      // each tile, since codes mean nothing outside their own tile.
      std::map<std::array<uint8_t, 4>, int> known;
      std::vector<int> cells;
      // Tiles at the right and bottom edges hold only the cells that start inside the image: with
      // width 10 and 8-pixel tiles, the second tile is one cell wide.
      for (int y = ty; y < std::min(ty + th, height); y += 2) {
        for (int x = tx; x < std::min(tx + tw, width); x += 2) {
          const std::array<uint8_t, 4> p = {at(x, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1)};
          auto found = known.find(p);
          if (found == known.end()) {
            // Codes run from 0 to 254, because 255 is the escape in the code stream.
            if (tile.patterns.size() == 255) throw std::runtime_error("more than 255 patterns in a tile");
            found = known.emplace(p, int(tile.patterns.size())).first;
            tile.patterns.push_back(p);
          }
          cells.push_back(found->second);
        }
      }
      // A code, then an escape for the same code's further cells; after an
      // escape the code is written again before the next one.
      for (size_t i = 0; i < cells.size();) {
        const int code = cells[i];
        // A run stops at 256 cells so that the repeat count, one less, fits a byte. Seven cells of
        // code 4 become 4, 255, 6; a run of 300 becomes 4, 255, 255, then 4, 255, 43.
        size_t same = 1;
        while (i + same < cells.size() && cells[i + same] == code && same < 256) ++same;
        tile.codes.push_back(static_cast<uint8_t>(code));
        if (same >= 3) {
          tile.codes.push_back(255);
          tile.codes.push_back(static_cast<uint8_t>(same - 1));
        } else if (same == 2) {
          tile.codes.push_back(static_cast<uint8_t>(code));
        }
        i += same;
      }
      tiles.push_back(tile);
    }
  }
  return tiles;
}

// The flags stay 0, so the result has no palette name and is stored unpacked in an ITP file unless
// the caller sets them afterwards.
CcpiImage EncodeCcpi(const std::vector<uint8_t>& indices, int width, int height, int tile_w_log2, int tile_h_log2,
                     int version, const std::vector<Rgba>& palette) {
  CcpiImage image;
  image.version = static_cast<int16_t>(version);
  image.width = static_cast<int16_t>(width);
  image.height = static_cast<int16_t>(height);
  image.tile_width_log2 = static_cast<uint8_t>(tile_w_log2);
  image.tile_height_log2 = static_cast<uint8_t>(tile_h_log2);
  image.palette = palette;
  image.tiles = EncodeCcpiTiles(indices, width, height, tile_w_log2, tile_h_log2);
  return image;
}

// ---- ITP ---------------------------------------------------------------------------

uint32_t ItpWord(uint32_t kind_bits, bool packed, int layout, bool extra, int translucency) {
  static const uint32_t kLayoutBits[] = {1u << 11, 1u << 10, 1u << 12, 1u << 13, 1u << 14};
  // The layout indexes the table directly and must be 0 to 4. ItpWord(kItpKind32, false, 0) gives
  // 0x40008810: bits 30, 15, 11 and 4.
  uint32_t word = 1u << 30 | kind_bits | (packed ? 1u << 16 : 1u << 15) | kLayoutBits[layout];
  if (extra) word |= 1u << 27;
  if (translucency == 1) word |= 1u << 28;
  if (translucency == 0) word |= 1u << 29;
  return word;
}

std::vector<uint8_t> LayOutPixels(const std::vector<uint8_t>& linear, int layout, int width, int height, int bits) {
  const size_t row = size_t(width) * bits / 8;
  std::vector<uint8_t> out;
  out.reserve(linear.size());
  // Blocks are measured in bytes, so one covers 16 x 8 pixels at 8 bits but 4 x 8 at 32 bits. Only
  // whole blocks are copied: the height must be a multiple of 8 and the row a multiple of 16 bytes
  // to keep every pixel.
  if (layout == 1) {
    for (int by = 0; by < height / 8; ++by)
      for (size_t bx = 0; bx < row / 16; ++bx)
        for (int r = 0; r < 8; ++r)
          for (size_t c = 0; c < 16; ++c) out.push_back(linear[(size_t(by) * 8 + r) * row + bx * 16 + c]);
    return out;
  }
  // Tiles are measured in pixels, so both sides must be multiples of 32 to keep the whole image.
  if (layout == 2) {
    const size_t px = size_t(bits) / 8;
    for (int ty = 0; ty < height / 32; ++ty)
      for (int tx = 0; tx < width / 32; ++tx)
        for (int y = 0; y < 32; ++y)
          for (size_t c = 0; c < 32 * px; ++c) out.push_back(linear[(size_t(ty) * 32 + y) * row + tx * 32 * px + c]);
    return out;
  }
  return linear;
}

std::vector<uint8_t> EncodeBlockPalette(const std::vector<uint8_t>& indices, int width, int height,
                                        const std::vector<Rgba>& palette, int mode) {
  // After swizzling, each 128 consecutive bytes are one 16 x 8 block, which is what the loops
  // below step through.
  const std::vector<uint8_t> stored = LayOutPixels(indices, 1, width, height, 8);
  const int pixels = width * height;
  const int blocks = pixels / 128;
  // The first palette entry with alpha 0, or index 0 when there is none. Blocks filled with it get
  // no local palette and no pixel data.
  uint8_t transparent = 0;
  for (size_t i = 0; i < palette.size(); ++i) {
    if (palette[i].a == 0) {
      transparent = static_cast<uint8_t>(i);
      break;
    }
  }
  std::vector<uint8_t> table(std::max(pixels / 256, 1), 0);
  std::vector<std::vector<uint8_t>> locals(blocks);
  for (int b = 0; b < blocks; ++b) {
    const uint8_t* px = &stored[size_t(b) * 128];
    if (std::all_of(px, px + 128, [&](uint8_t v) { return v == transparent; })) continue;
    std::vector<uint8_t>& local = locals[b];
    for (int i = 0; i < 128; ++i)
      if (std::find(local.begin(), local.end(), px[i]) == local.end()) local.push_back(px[i]);
    if (local.size() > 16) throw std::runtime_error("more than 16 colours in a block");
    // The table stores the colour count less one, and 0 marks a skipped block. Doubling a lone
    // colour makes its value 1; the second copy is never referenced, since the lookup finds the
    // first.
    if (local.size() == 1) local.push_back(local[0]);
    const uint8_t k = static_cast<uint8_t>(local.size() - 1);
    // Two blocks share a byte, the even one in the high half: four colours in block 0 and two in
    // block 1 give 0x31.
    table[b / 2] |= b % 2 == 0 ? k << 4 : k;
  }
  std::vector<uint8_t> out = table;
  for (const auto& local : locals) AppendBytes(out, local);
  out.push_back(static_cast<uint8_t>(mode));
  int nth = 0;
  for (int b = 0; b < blocks; ++b) {
    const auto& local = locals[b];
    if (local.empty()) continue;
    const uint8_t* px = &stored[size_t(b) * 128];
    auto local_index = [&](uint8_t v) { return uint8_t(std::find(local.begin(), local.end(), v) - local.begin()); };
    // Only blocks with data advance the counter, so the first of them takes form 1 and the next
    // form 2, wherever skipped blocks lie.
    const int form = mode == 0 ? 0 : mode == 1 ? 1 : (nth++ % 2 == 0 ? 1 : 2);
    if (mode > 1) out.push_back(form == 1 ? 0 : 1);
    if (form == 0) {
      for (int i = 0; i < 128; i += 2)
        out.push_back(static_cast<uint8_t>(local_index(px[i]) << 4 | local_index(px[i + 1])));
    } else if (form == 1) {
      for (int i = 0; i < 128; ++i) out.push_back(local_index(px[i]));
    } else {
      // Form 2 writes 16 lists, one per local colour, of alternating gap and run lengths, each
      // closed by 255. Lengths never exceed 128, so they cannot be mistaken for the end mark. If
      // colour 0 fills positions 0 to 99 and colour 1 the rest, the lists are 0, 100, 255, then
      // 100, 28, 0, 255, then a lone 255 for each of the other 14.
      bool run_next = false;  // the alternation is carried from list to list
      for (size_t p = 0; p < 16; ++p) {
        int at = 0;
        for (int i = 0; p < local.size() && i < 128;) {
          // The first position that shows the colour is the one that writes it.
          if (local_index(px[i]) != p) {
            ++i;
            continue;
          }
          int e = i;
          while (e < 128 && local_index(px[e]) == p) ++e;
          if (run_next) out.push_back(0);  // an empty run returns to a gap
          out.push_back(static_cast<uint8_t>(i - at));
          out.push_back(static_cast<uint8_t>(e - i));
          run_next = false;
          at = e;
          i = e;
        }
        // Odd lists end on a gap, so that the next one starts with a run.
        if (p % 2 == 1 && !run_next) {
          out.push_back(0);
          run_next = true;
        }
        out.push_back(255);
      }
    }
  }
  return out;
}

std::vector<uint8_t> WriteItp(const ItpSpec& spec) {
  const WordFacts f = FactsOf(spec.word);
  std::vector<uint8_t> out;
  // A legacy code is stored as given; its expanded word only steers the writing.
  PutLe32(out, spec.word);
  auto data = [&](const std::vector<uint8_t>& bytes, bool packed) {
    AppendBytes(out, packed ? PackedBlocks(bytes, spec.packed_chunk) : bytes);
  };
  if (f.kind == 0 || f.kind == 1) {
    const bool external = !spec.external_palette.empty();
    if (external) {
      PutLe32(out, 0);
      // The stored length includes the terminating zero.
      PutLe32(out, static_cast<uint32_t>(spec.external_palette.size() + 1));
      out.insert(out.end(), spec.external_palette.begin(), spec.external_palette.end());
      out.push_back(0);
    }
    PutLe32(out, static_cast<uint32_t>(spec.width));
    PutLe32(out, static_cast<uint32_t>(spec.height));
    std::vector<Rgba> palette = spec.palette;
    // Without a count field the palette has a fixed 256 entries; missing ones become opaque black.
    if (!f.counted && !external) palette.resize(256);
    if (f.counted)
      PutLe32(out, static_cast<uint32_t>(spec.count_field >= 0 ? spec.count_field : int64_t(palette.size())));
    if (!f.counted && external) palette.clear();
    std::vector<uint8_t> entries;
    uint32_t previous = 0;
    for (const Rgba& c : palette) {
      const uint32_t word = c.r | uint32_t{c.g} << 8 | uint32_t{c.b} << 16 | uint32_t{c.a} << 24;
      // Block-palette images store each entry after the first as a difference.
      PutLe32(entries, f.kind == 1 && !external && !entries.empty() ? word - previous : word);
      previous = word;
    }
    if (!entries.empty()) data(entries, f.packed);
    if (f.kind == 0) {
      data(LayOutPixels(spec.indices, f.layout, spec.width, spec.height, 8), f.packed);
    } else {
      const std::vector<uint8_t> stream =
          !spec.block_stream.empty()
              ? spec.block_stream
              : EncodeBlockPalette(spec.indices, spec.width, spec.height, spec.palette, spec.block_mode);
      PutLe32(out, static_cast<uint32_t>(stream.size()));
      // The stream is packed whatever the word says, and the length before it is the unpacked
      // size. Only the palette follows the word's packing bit.
      data(stream, true);
    }
  } else if (f.kind == 2) {
    const std::vector<uint8_t> image = WriteCcpi(spec.ccpi);
    PutLe32(out, static_cast<uint32_t>(image.size()));
    out.insert(out.end(), image.begin(), image.begin() + 16);
    // The 16 header bytes stay readable and only the rest may be packed, by the CCPI flag, not the
    // ITP word. The size written above is that of the whole unpacked image.
    data(std::vector<uint8_t>(image.begin() + 16, image.end()), (spec.ccpi.flags & 0x80) != 0);
  } else {
    PutLe32(out, static_cast<uint32_t>(spec.width));
    PutLe32(out, static_cast<uint32_t>(spec.height));
    // BC data goes out untouched, as the caller must already supply blocks in file order.
    data(f.kind >= 6 ? spec.pixels : LayOutPixels(spec.pixels, f.layout, spec.width, spec.height, f.bits), f.packed);
  }
  if (f.extra) {
    PutLe32(out, 0);
    PutLe32(out, static_cast<uint32_t>(spec.extra.size()));
    AppendBytes(out, spec.extra);
  }
  return out;
}

std::vector<uint8_t> Itp32(int width, int height, const std::vector<Rgba>& pixels) {
  ItpSpec spec;
  spec.word = ItpWord(kItpKind32, false, 0);
  spec.width = width;
  spec.height = height;
  for (const Rgba& p : pixels) spec.pixels.insert(spec.pixels.end(), {p.b, p.g, p.r, p.a});
  return WriteItp(spec);
}

// ---- ".iti" ------------------------------------------------------------------------

std::vector<uint8_t> WriteIti(uint32_t code, uint32_t width, uint32_t height, const std::vector<uint8_t>& colour,
                              const std::vector<uint8_t>& alpha, const std::vector<uint8_t>& skip1,
                              const std::vector<uint8_t>& skip2) {
  std::vector<uint8_t> out;
  PutLe32(out, code);
  PutLe32(out, width);
  PutLe32(out, height);
  const bool framed = code == 888 || code == 666 || code == 889 || code == 667;
  // Framed codes carry alpha only as 889 and 667; of the others, every code but 0 does. Alpha
  // passed with a code that has none is ignored.
  const bool with_alpha = framed ? code == 889 || code == 667 : code != 0;
  if (framed) {
    PutLe32(out, static_cast<uint32_t>(skip1.size()));
    AppendBytes(out, skip1);
    if (with_alpha) {
      PutLe32(out, static_cast<uint32_t>(skip2.size()));
      AppendBytes(out, skip2);
    }
  }
  AppendBytes(out, colour);
  if (with_alpha) AppendBytes(out, alpha);
  return out;
}

// ---- PNG ---------------------------------------------------------------------------

namespace {

void PngToVector(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Nothing is buffered, but the function must be passed: given a null one, libpng falls back to
// flushing the pointer as a FILE.
void PngFlush(png_structp) {}

}  // namespace

std::vector<uint8_t> WritePng(int width, int height, const std::vector<Rgba>& pixels, PngKind kind, bool interlaced) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this must come before the calls that can fail.
  // The structures are freed and the error goes on as an exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng failed to write");
  }
  png_set_write_fn(png, &out, PngToVector, PngFlush);
  const int colour_type = kind == PngKind::Rgb       ? PNG_COLOR_TYPE_RGB
                          : kind == PngKind::Gray    ? PNG_COLOR_TYPE_GRAY
                          : kind == PngKind::Palette ? PNG_COLOR_TYPE_PALETTE
                                                     : PNG_COLOR_TYPE_RGBA;
  png_set_IHDR(png, info, width, height, kind == PngKind::Rgba16 ? 16 : 8, colour_type,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<Rgba> colours;
  // Colours are numbered in order of first appearance, and the row loop looks them up in the same
  // list. Alpha takes part in the comparison, so equal colours of different opacity get separate
  // entries. PNG allows at most 256.
  if (kind == PngKind::Palette) {
    for (const Rgba& p : pixels)
      if (std::find(colours.begin(), colours.end(), p) == colours.end()) colours.push_back(p);
    std::vector<png_color> entries;
    std::vector<png_byte> alphas;
    for (const Rgba& c : colours) {
      entries.push_back(png_color{c.r, c.g, c.b});
      alphas.push_back(c.a);
    }
    png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
    png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  }
  // Writes the chunks that precede the image data, so the palette and transparency must be set by
  // now.
  png_write_info(png, info);
  std::vector<std::vector<uint8_t>> rows(height);
  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t>& row = rows[y];
    for (int x = 0; x < width; ++x) {
      const Rgba& p = pixels[size_t(y) * width + x];
      switch (kind) {
        case PngKind::Rgb:
          row.insert(row.end(), {p.r, p.g, p.b});
          break;
        case PngKind::Rgba:
          row.insert(row.end(), {p.r, p.g, p.b, p.a});
          break;
        case PngKind::Rgba16:
          // Doubling a byte scales it exactly to 16 bits, 0x80 to 0x8080 and 0xFF to 0xFFFF, and
          // makes byte order irrelevant.
          row.insert(row.end(), {p.r, p.r, p.g, p.g, p.b, p.b, p.a, p.a});
          break;
        case PngKind::Gray:
          row.push_back(p.r);
          break;
        case PngKind::Palette:
          row.push_back(static_cast<uint8_t>(std::find(colours.begin(), colours.end(), p) - colours.begin()));
          break;
      }
    }
  }
  std::vector<png_bytep> pointers;
  // Taken once all rows are filled, since growing a row may move its data. An interlaced picture
  // is written in several passes over these same rows.
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// ---- sample pictures ------------------------------------------------------------------

std::vector<Rgba> MakePicture(int width, int height, uint32_t seed, bool with_alpha) {
  std::mt19937 rng(seed);
  std::vector<Rgba> out(size_t(width) * height);
  for (Rgba& p : out) {
    // One draw per pixel even without alpha, so a seed gives the same colours either way. The C++
    // standard fixes this generator's sequence, so pictures match across platforms.
    const uint32_t v = rng();
    p = Rgba{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), with_alpha ? uint8_t(v >> 24) : uint8_t(0xFF)};
  }
  return out;
}

std::vector<uint8_t> MakeIndexImage(int width, int height, uint32_t seed, int colours) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size_t(width) * height);
  // Runs of one index, as pictures have, so that the compressed forms have work.
  uint8_t value = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    // A new index is drawn for about one pixel in five and may equal the old one. The colour count
    // must be 1 to 256: zero would divide by zero, and larger indices would not fit a byte.
    if (rng() % 5 == 0) value = static_cast<uint8_t>(rng() % colours);
    out[i] = value;
  }
  return out;
}
