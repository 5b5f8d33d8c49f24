/*
 * Lays out movie files as byte vectors for the decoding side to read. For tile coding, each
 * picture is cut into tiles of 2 x 2 cells, and the cells that changed become pattern codes that
 * refer to tables kept per tile from frame to frame, so frames have to be encoded in order. For
 * LZW coding, each frame holds the whole picture and a mask of changed cells, both run through the
 * same coder. The frame writers and WriteMmv3 then serialise those parts as given, without
 * checking them. The raw and grey movies at the end stand apart from this path.
 */
#include "tests/support/movie_writer.h"

#include <algorithm>
#include <random>
#include <unordered_map>

#include "tests/support/byte_writer.h"

namespace {

// Four slots of 63 patterns give the codes 0 to 251, so a pattern code can't collide with the skip
// and run codes 254 and 255.
constexpr int kSlots = 4;
constexpr int kSlotPatterns = 63;
constexpr uint8_t kSkip = 254;
constexpr uint8_t kRun = 255;
// Negative, so it can't equal a pattern code while the actions are still ints; CodesOf turns it
// into kSkip.
constexpr int kKeep = -1;

// A 2 x 2 cell of a picture; pixels outside it count as 0.
Mmv3Pattern CellAt(const std::vector<uint8_t>& picture, int width, int height, int x, int y) {
  Mmv3Pattern p{};
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx)
      if (x + dx < width && y + dy < height) p[dy * 2 + dx] = picture[size_t(y + dy) * width + x + dx];
  return p;
}

// The cells of one tile, in code order.
struct TileCells {
  int part_w, part_h, count;
  std::vector<std::pair<int, int>> at;  // top-left pixel of each cell
};

// Tiles at the right and bottom edges are clipped to the picture, and an odd remainder still gets
// a cell: 5 pixels left make 3 cells, the last of which hangs over the edge and is padded by
// CellAt.
TileCells CellsOf(int tx, int ty, int tw, int th, int width, int height) {
  TileCells t;
  t.part_w = std::min(tw, width - tx);
  t.part_h = std::min(th, height - ty);
  for (int cy = 0; cy < (t.part_h + 1) / 2; ++cy)
    for (int cx = 0; cx < (t.part_w + 1) / 2; ++cx) t.at.emplace_back(tx + 2 * cx, ty + 2 * cy);
  t.count = static_cast<int>(t.at.size());
  return t;
}

// The codes of a tile's cell actions (a pattern code or kKeep).
std::vector<uint8_t> CodesOf(const std::vector<int>& actions, const TileCells& cells) {
  std::vector<uint8_t> codes;
  const bool uniform = std::all_of(actions.begin(), actions.end(), [&](int a) { return a == actions[0]; });
  // The short form is taken only when both sides of the clipped tile are even. A 5 x 4 part has 20
  // / 4 = 5 against 6 cells, so it is spelled out in full even if uniform. A leading kRun can mark
  // the short form because the long form below starts with a pattern code or kSkip.
  if (uniform && cells.part_w * cells.part_h / 4 == cells.count) {
    codes = {kRun, static_cast<uint8_t>(actions[0] == kKeep ? kSkip : actions[0])};
    return codes;
  }
  for (size_t i = 0; i < actions.size();) {
    size_t n = 1;
    while (i + n < actions.size() && actions[i + n] == actions[i]) ++n;
    if (actions[i] == kKeep) {
      for (size_t left = n; left > 0;) {
        // A skip stores its length less one, so one pair covers 1 to 256 cells: 300 unchanged
        // cells become 254 255 254 43.
        const size_t part = std::min<size_t>(left, 256);
        codes.insert(codes.end(), {kSkip, static_cast<uint8_t>(part - 1)});
        left -= part;
      }
    } else {
      codes.push_back(static_cast<uint8_t>(actions[i]));
      // The pattern code itself stands for the first cell, and a run counts only the further
      // repeats, up to 255 at a time: 300 equal cells become the code, then 255 255 255 44.
      for (size_t left = n - 1; left > 0;) {
        const size_t part = std::min<size_t>(left, 255);
        codes.insert(codes.end(), {kRun, static_cast<uint8_t>(part)});
        left -= part;
      }
    }
    i += n;
  }
  return codes;
}

}  // namespace

std::vector<uint8_t> PackLzwCodes(const std::vector<uint32_t>& codes, int bits) {
  std::vector<uint8_t> out;
  uint64_t held = 0;
  int held_bits = 0;
  for (uint32_t code : codes) {
    // Fewer than 8 bits wait here before each code is added. Bits already written stay in the
    // upper part of held, but the casts to a byte cut them off, so held needs no clearing.
    held = held << bits | (code & ((1u << bits) - 1));
    held_bits += bits;
    while (held_bits >= 8) {
      held_bits -= 8;
      out.push_back(static_cast<uint8_t>(held >> held_bits));
    }
  }
  // The last partial byte is filled up with zero bits on the right: the single 9-bit code 256
  // packs to 0x80 0x00.
  if (held_bits > 0) out.push_back(static_cast<uint8_t>(held << (8 - held_bits)));
  return out;
}

// Greedy matching: current is the code of the longest known run so far, and a byte that can't
// extend it emits that code and adds the extended run. The bytes 65 65 65 give 65, 257, 256. The
// width must be at least 9 bits, or the end code 256 would lose its top bit when packed.
std::vector<uint32_t> LzwCodes(const std::vector<uint8_t>& data, int bits) {
  std::vector<uint32_t> codes;
  std::unordered_map<uint32_t, uint32_t> dictionary;  // prefix code << 8 | byte -> code
  const uint32_t limit = 1u << bits;
  uint32_t next = 257;
  if (!data.empty()) {
    uint32_t current = data[0];
    for (size_t i = 1; i < data.size(); ++i) {
      const uint32_t key = current << 8 | data[i];
      if (const auto it = dictionary.find(key); it != dictionary.end()) {
        current = it->second;
        continue;
      }
      codes.push_back(current);
      // Once the dictionary is full it stays as it is for the rest of the data; it is not reset,
      // and matching goes on with the entries it has.
      if (next < limit) dictionary.emplace(key, next++);
      current = data[i];
    }
    codes.push_back(current);
  }
  codes.push_back(256);
  return codes;
}

std::vector<uint8_t> Mmv3TileFrame(const std::vector<Mmv3Tile>& tiles) {
  std::vector<uint8_t> out;
  for (const Mmv3Tile& tile : tiles) {
    for (const auto& table : tile.tables) {
      // The pattern count takes one byte, and an empty table still writes its 0 so that the number
      // of tables in the frame stays right.
      out.push_back(static_cast<uint8_t>(table.size()));
      for (const Mmv3Pattern& p : table) out.insert(out.end(), p.begin(), p.end());
    }
    AppendBytes(out, tile.codes);
  }
  return out;
}

std::vector<uint8_t> Mmv3LzwFrame(const Mmv3LzwStreams& s) {
  std::vector<uint8_t> out;
  out.push_back(s.picture_bits);
  // A given size changes only the number written; the stream's bytes follow in full either way, so
  // the two can be made to disagree.
  PutLe32(out, static_cast<uint32_t>(s.picture_size < 0 ? s.picture.size() : s.picture_size));
  AppendBytes(out, s.picture);
  out.push_back(s.mask_bits);
  PutLe32(out, static_cast<uint32_t>(s.mask_size < 0 ? s.mask.size() : s.mask_size));
  AppendBytes(out, s.mask);
  return out;
}

// The header takes 30 bytes, followed by 4 bytes for each palette colour and then the frames with
// nothing between them. Counts that are negative are taken from the vectors.
std::vector<uint8_t> WriteMmv3(const Mmv3Movie& m) {
  std::vector<uint8_t> out(m.magic, m.magic + 4);
  PutLe16(out, 0);
  PutLe16(out, static_cast<uint16_t>(m.version));
  PutLe32(out, static_cast<uint32_t>(m.frame_count < 0 ? m.frames.size() : m.frame_count));
  out.insert(out.end(), 8, 0);
  out.push_back(m.tile_width_log2);
  out.push_back(m.tile_height_log2);
  PutLe16(out, static_cast<uint16_t>(m.width));
  PutLe16(out, static_cast<uint16_t>(m.height));
  out.push_back(m.coding);
  out.push_back(0);
  PutLe16(out, static_cast<uint16_t>(m.palette_count < 0 ? m.palette.size() : m.palette_count));
  for (const Rgba& c : m.palette) out.insert(out.end(), {c.r, c.g, c.b, c.a});
  for (const auto& frame : m.frames) AppendBytes(out, frame);
  return out;
}

std::vector<std::vector<uint8_t>> EncodeMmv3Tiles(const std::vector<std::vector<uint8_t>>& pictures, int width,
                                                  int height, int tile_w_log2, int tile_h_log2) {
  const int tw = 1 << tile_w_log2, th = 1 << tile_h_log2;
  const int frames = static_cast<int>(pictures.size());
  const std::vector<uint8_t> blank(size_t(width) * height, 0);
  // What a tile's four tables hold after the frames so far. Codes refer to this state, so it has
  // to follow the tables written out exactly.
  struct Window {
    Mmv3Pattern pattern[kSlots][kSlotPatterns]{};
    bool valid[kSlots][kSlotPatterns]{};
  };
  std::vector<Window> windows;
  std::vector<std::vector<uint8_t>> out(frames);
  int tile = 0;
  // One window per tile, in the same row by row order as the tile counter of the frame loop.
  for (int ty = 0; ty < height; ty += th)
    for (int tx = 0; tx < width; tx += tw, ++tile) windows.emplace_back();

  for (int f = 0; f < frames; ++f) {
    std::vector<Mmv3Tile> tiles;
    tile = 0;
    for (int ty = 0; ty < height; ty += th) {
      for (int tx = 0; tx < width; tx += tw, ++tile) {
        Window& win = windows[tile];
        const TileCells cells = CellsOf(tx, ty, tw, th, width, height);
        // The cells of frame g that differ from the picture before it.
        auto changed = [&](int g) {
          std::vector<std::pair<bool, Mmv3Pattern>> c;
          // Frame 0 is compared with an all-zero picture, so its cells of index 0 count as
          // unchanged and are skipped.
          const std::vector<uint8_t>& before = g == 0 ? blank : pictures[g - 1];
          for (const auto& [x, y] : cells.at) {
            const Mmv3Pattern now = CellAt(pictures[g], width, height, x, y);
            c.emplace_back(now != CellAt(before, width, height, x, y), now);
          }
          return c;
        };
        // The code of a pattern, from the lowest slot that holds it, leaving out the slot
        // `except`; -1 leaves none out.
        auto find = [&](const Mmv3Pattern& p, int except) {
          for (int s = 0; s < kSlots; ++s)
            for (int i = 0; s != except && i < kSlotPatterns; ++i)
              if (win.valid[s][i] && win.pattern[s][i] == p) return s * kSlotPatterns + i;
          return -1;
        };
        Mmv3Tile out_tile;
        // Frame 0 brings one table for each of the first four frames, frames 1 to 3 bring none,
        // and from frame 4 on each brings one, replacing slots 0, 1, 2, 3 in turn.
        const int table_count = f == 0 ? std::min(frames, kSlots) : f >= 4 ? 1 : 0;
        const int replaced = f >= 4 ? f % kSlots : -1;  // the slot this frame's table goes into
        std::vector<Mmv3Pattern> wanted;
        const int last = f == 0 ? table_count - 1 : f;
        // Gathers the patterns to load, without duplicates. A pattern found only in the slot about
        // to be replaced counts as lacking, since its table is overwritten before this frame's
        // codes are looked up.
        for (int g = f; g <= last; ++g)
          for (const auto& [is_changed, p] : changed(g))
            if (is_changed && std::find(wanted.begin(), wanted.end(), p) == wanted.end() &&
                (f == 0 || find(p, replaced) < 0))
              wanted.push_back(p);
        if (wanted.size() > size_t(table_count) * kSlotPatterns) return {};
        for (int i = 0; i < table_count; ++i) {
          const int slot = (f + i) % kSlots;
          const size_t from = size_t(i) * kSlotPatterns;
          // The patterns fill the tables 63 at a time: 70 of them in a four-table frame 0 make
          // tables of 63, 7, 0 and 0.
          const size_t n = from < wanted.size() ? std::min<size_t>(kSlotPatterns, wanted.size() - from) : 0;
          std::vector<Mmv3Pattern>& table = out_tile.tables.emplace_back();
          for (size_t k = 0; k < n; ++k) {
            table.push_back(wanted[from + k]);
            win.pattern[slot][k] = wanted[from + k];
            win.valid[slot][k] = true;
          }
        }
        std::vector<int> actions;
        for (const auto& [is_changed, p] : changed(f)) {
          // Looked up after the window was updated, so codes may name patterns loaded by this very
          // frame: pattern 5 of slot 2 is 2 * 63 + 5 = 131.
          const int code = is_changed ? find(p, -1) : kKeep;
          if (is_changed && code < 0) return {};
          actions.push_back(code);
        }
        out_tile.codes = CodesOf(actions, cells);
        tiles.push_back(out_tile);
      }
    }
    out[f] = Mmv3TileFrame(tiles);
  }
  return out;
}

std::vector<std::vector<uint8_t>> EncodeMmv3Lzw(const std::vector<std::vector<uint8_t>>& pictures, int width,
                                                int height, int bits) {
  const int cells_x = (width + 1) / 2, cells_y = (height + 1) / 2;
  const std::vector<uint8_t> blank(size_t(width) * height, 0);
  std::vector<std::vector<uint8_t>> out;
  for (size_t f = 0; f < pictures.size(); ++f) {
    const std::vector<uint8_t>& before = f == 0 ? blank : pictures[f - 1];
    std::vector<uint8_t> mask((size_t(cells_x) * cells_y + 7) / 8, 0);
    for (int cy = 0; cy < cells_y; ++cy)
      for (int cx = 0; cx < cells_x; ++cx)
        if (CellAt(pictures[f], width, height, 2 * cx, 2 * cy) != CellAt(before, width, height, 2 * cx, 2 * cy)) {
          // Mask bits run on from row to row with no padding, lowest bit of a byte first: with 3
          // cells across, cell 1 of row 2 is bit 7, which sets 0x80 in byte 0.
          const size_t bit = size_t(cy) * cells_x + cx;
          mask[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
        }
    Mmv3LzwStreams s;
    s.picture_bits = static_cast<uint8_t>(bits);
    s.picture = LzwEncode(pictures[f], bits);
    s.mask_bits = static_cast<uint8_t>(bits);
    s.mask = LzwEncode(mask, bits);
    out.push_back(Mmv3LzwFrame(s));
  }
  return out;
}

Mmv3Movie EncodeMmv3(const std::vector<std::vector<uint8_t>>& pictures, int width, int height, uint8_t coding,
                     const std::vector<Rgba>& palette) {
  Mmv3Movie m;
  m.width = static_cast<int16_t>(width);
  m.height = static_cast<int16_t>(height);
  m.coding = coding;
  m.palette = palette;
  // If the tile encoder gives up, the frames stay empty and the movie is written with a frame
  // count of 0.
  m.frames = coding == 6 ? EncodeMmv3Lzw(pictures, width, height, 12)
                         : EncodeMmv3Tiles(pictures, width, height, m.tile_width_log2, m.tile_height_log2);
  return m;
}

std::vector<std::vector<uint8_t>> MakeMoviePictures(int width, int height, int frames, uint32_t seed, int colours) {
  std::mt19937 rng(seed);
  std::vector<std::vector<uint8_t>> out;
  std::vector<uint8_t> picture = MakeIndexImage(width, height, seed, colours);
  for (int f = 0; f < frames; ++f) {
    // A block of one colour lands somewhere new each frame.
    const int bw = std::max(1, width / 4), bh = std::max(1, height / 4);
    // The corner always falls inside the picture, and the loops below clip the block at the right
    // and bottom edges. Blocks stay where they land, so each picture builds on the one before; the
    // first one already carries a block.
    const int x0 = static_cast<int>(rng() % width), y0 = static_cast<int>(rng() % height);
    const uint8_t colour = static_cast<uint8_t>(rng() % colours);
    for (int y = y0; y < std::min(height, y0 + bh); ++y)
      for (int x = x0; x < std::min(width, x0 + bw); ++x) picture[size_t(y) * width + x] = colour;
    out.push_back(picture);
  }
  return out;
}

std::vector<uint8_t> WriteRawMovie(int width, int height, int bits, const std::vector<std::vector<uint8_t>>& frames,
                                   uint32_t frame_us, int64_t frame_count) {
  std::vector<uint8_t> out = {'K', 'R', 'M', 'V'};
  PutLe32(out, static_cast<uint32_t>(width));
  PutLe32(out, static_cast<uint32_t>(height));
  PutLe32(out, static_cast<uint32_t>(bits));
  PutLe32(out, static_cast<uint32_t>(frame_count < 0 ? frames.size() : frame_count));
  PutLe32(out, frame_us);
  for (const auto& frame : frames) AppendBytes(out, frame);
  return out;
}

bool WriteGreyMovie(const std::string& path, const platform::movie::EncodeSpec& spec) {
  return platform::movie::EncodeMovie(path.c_str(), spec, [&](int index, uint8_t* pixels) {
    // Frame 31 reaches 248 and later frames keep that level, so GreyFrameOf can tell apart only
    // the first 32 frames.
    const auto grey = static_cast<uint8_t>(std::min(index * kMovieGreyStep, 248));
    const size_t bytes = size_t(spec.width) * 4 * size_t(spec.height);
    for (size_t i = 0; i < bytes; i += 4) {
      pixels[i] = pixels[i + 1] = pixels[i + 2] = grey;
      pixels[i + 3] = 0;
    }
  });
}

int GreyFrameOf(const uint8_t* pixel) {
  const int level = (int(pixel[0]) + int(pixel[1]) + int(pixel[2])) / 3;
  // Adding half a step rounds to the nearest level: averages from 76 to 83 all read as frame 10,
  // whose level is 80.
  return (level + kMovieGreyStep / 2) / kMovieGreyStep;
}
