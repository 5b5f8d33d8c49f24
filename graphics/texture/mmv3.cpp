/*
 * Plays palettized movies from a file held whole in memory, decoding one frame per call into a
 * picture of 8-bit palette indices. Opening checks the header, takes the buffers and decodes frame
 * 0; each update then decodes the next frame from where the last one ended. Both codings work on
 * cells of 2 x 2 pixels and write only those that change, so the picture must survive between
 * frames and frames must be decoded in order. The work buffer holds pattern windows for one
 * coding, and a fresh picture with its change mask for the other. The finished picture is copied
 * to a texture separately.
 */
#include "graphics/texture/mmv3.h"

#include <algorithm>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "core/table/whole_file.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/lzw.h"
#include "graphics/texture/tex_mgr.h"
#include "graphics/texture/tile_cells.h"

namespace {

constexpr char kFileTag[] = "MMV3s";
constexpr char kBufferTag[] = "libccpi";
// The largest tile side taken: a side of 1 << 15 already covers any picture.
constexpr int32_t kMaxTileLog2 = 15;
constexpr int32_t kMaxTableSize = kMmv3SlotPatterns;
constexpr int32_t kWindowPatterns = kMmv3WindowSlots * kMmv3SlotPatterns;
constexpr uint8_t kSkipCode = 254;
constexpr uint8_t kRunCode = 255;
// The action of cells that keep the last frame's pixels.
constexpr int32_t kKeep = -1;

// Reads bytes of the file block, never past its end.
struct Bytes {
  const uint8_t* at;
  const uint8_t* end;

  bool Take(uint8_t* value) {
    if (at == end) return false;
    *value = *at++;
    return true;
  }
  // Takes four bytes or none: on a short rest the position and the value stay as they were.
  bool Take32(uint32_t* value) {
    if (end - at < 4) return false;
    *value = LoadLe32(at);
    at += 4;
    return true;
  }
  size_t Left() const { return size_t(end - at); }
};

// One bit for each 2 x 2 cell, with odd sides rounded up to a whole cell. A 5 x 3 picture has 3 x
// 2 = 6 cells and takes 1 byte.
uint32_t MaskBytes(int32_t width, int32_t height) {
  return static_cast<uint32_t>((uint64_t((width + 1) / 2) * uint64_t((height + 1) / 2) + 7) / 8);
}

uint8_t* Allocate(uint64_t bytes, bool back) {
  // The limit is tested on the 64-bit size, before the cast could cut it.
  if (bytes == 0 || bytes > MemHeap::kMaxRequest) return nullptr;
  const auto size = static_cast<uint32_t>(bytes);
  void* block = back ? MemAllocBack(size, kBufferTag) : MemAlloc(size, kBufferTag);
  // Cells that the first frame leaves alone show index 0, and unfilled window patterns are zero
  // too.
  if (block != nullptr) std::memset(block, 0, size);
  return static_cast<uint8_t*>(block);
}

}  // namespace

// Resets the fields without freeing: blocks still held must go through Mmv3Close first.
void Mmv3Player::Init() { *this = Mmv3Player{}; }

int32_t Mmv3Close(Mmv3Player* player) {
  if (player == nullptr) return 1;
  MemFree(player->file);
  MemFree(player->picture);
  MemFree(player->work);
  // Null pointers make AllocateBuffers take new blocks for the next movie, whose size may differ.
  player->file = player->picture = player->work = nullptr;
  player->file_size = player->position = player->first_frame = player->frame = player->frame_count = 0;
  player->playing = 0;
  // The picture's shape goes with the file.
  std::memset(player->header, 0, sizeof player->header);
  player->width = player->height = 0;
  player->tiles = player->tiles_across = player->tiles_down = 0;
  return 1;
}

// Returns 1 with frame 0 decoded and `frame` at 1, or 0 with the player closed.
int32_t Mmv3Player::Open(const char* path, GraphicSystem* gs, int32_t mode) {
  Mmv3Close(this);
  back = mode != 0;
  tex = gs != nullptr ? gs->tex_mgr : nullptr;
  uint32_t size = 0;
  uint8_t* const block =
      path != nullptr ? ReadWholeFile(path, 0, kFileTag, back ? kMemBack : kMemFront, &size) : nullptr;
  if (block == nullptr) return 0;
  auto refuse = [this] {
    Mmv3Close(this);
    return 0;
  };
  // The player owns the block from here, so that every refusal below frees it through Mmv3Close.
  file = block;
  file_size = size;
  if (size < kMmv3PaletteAt || std::memcmp(block, "MMV3", 4) != 0 || static_cast<int16_t>(LoadLe16(block + 6)) != 1)
    return refuse();

  // Sizes are signed 16-bit: a stored 0x8000 or more turns negative and is refused below.
  const int32_t w = static_cast<int16_t>(LoadLe16(block + 22));
  const int32_t h = static_cast<int16_t>(LoadLe16(block + 24));
  const int32_t entries = static_cast<int16_t>(LoadLe16(block + 28));
  // Indices are bytes: a palette of more than 256 entries is damaged.
  if (w < 1 || h < 1 || block[20] > kMaxTileLog2 || block[21] > kMaxTileLog2 || entries < 0 || entries > 256 ||
      uint64_t{kMmv3PaletteAt} + uint64_t(entries) * 4 > size)
    return refuse();

  std::memcpy(header, block, kMmv3HeaderBytes);
  width = w;
  height = h;
  tile_width = 1 << block[20];
  tile_height = 1 << block[21];
  // Rounded up, so a cut tile at the edge counts: width 100 with tiles 32 wide gives 131 / 32 = 4.
  tiles_across = (w + tile_width - 1) / tile_width;
  tiles_down = (h + tile_height - 1) / tile_height;
  tiles = tiles_across * tiles_down;
  frame_count = LoadLe32(block + 8);
  coding = block[26];
  palette_count = entries;
  palette_at = kMmv3PaletteAt;
  first_frame = position = kMmv3PaletteAt + uint32_t(entries) * 4;
  frame = 0;
  std::memset(palette, 0, sizeof palette);
  std::memcpy(palette, block + palette_at, size_t(entries) * 4);
  if (!AllocateBuffers()) return refuse();
  MakeTexName(name, path);
  playing = 1;
  // Frame 0 is shown from the start; a movie without it has nothing to show.
  return Update() != 0 ? 1 : 0;
}

// Takes only the buffers that are absent, so the picture and the windows keep their contents from
// frame to frame.
bool Mmv3Player::AllocateBuffers() {
  if (picture == nullptr) picture = Allocate(uint64_t(width) * uint64_t(height), back != 0);
  if (work == nullptr) {
    // LZW coding needs a whole index picture followed by its cell mask; tile coding needs one
    // pattern window per tile.
    const uint64_t bytes = coding == kMmv3LzwCoding ? uint64_t(width) * uint64_t(height) + MaskBytes(width, height)
                                                    : uint64_t(tiles) * kMmv3WindowBytes;
    work = Allocate(bytes, back != 0);
  }
  return picture != nullptr && work != nullptr;
}

int32_t Mmv3Player::Update() {
  if (playing == 0) return 0;
  // The frame test comes first, so a finished movie takes no buffers again. With 3 frames, Open
  // shows frame 0, two updates return 1, and the third closes the player and returns 0.
  if (frame >= frame_count || !AllocateBuffers() || DecodeFrame() < 0) {
    Mmv3Close(this);
    return 0;
  }
  // The last frame needs no new picture any more.
  if (frame >= frame_count && coding == kMmv3LzwCoding) {
    MemFree(work);
    work = nullptr;
  }
  return 1;
}

// Returns the number of the frame decoded, or -1. The decoders move `position` only on success,
// and `frame` advances after them.
int32_t Mmv3Player::DecodeFrame() {
  if (file == nullptr || picture == nullptr || work == nullptr || frame >= frame_count) return -1;
  if (!(coding == kMmv3LzwCoding ? DecodeLzw() : DecodeTiles())) return -1;
  return static_cast<int32_t>(frame++);
}

bool Mmv3Player::DecodeTiles() {
  Bytes in{file + position, file + file_size};
  // Frame 0 brings the tables of the first four frames at once, or fewer in a shorter movie.
  // Frames 1 to 3 bring none, and each later frame brings one.
  const uint32_t tables = frame == 0 ? std::min<uint32_t>(frame_count, kMmv3WindowSlots) : frame >= 4 ? 1 : 0;
  const CellPicture out{picture, width, height};
  const size_t stride = size_t(width);
  uint8_t* window = work;
  // Windows lie in tile order, so a tile finds the same window in every frame.
  for (int32_t ty = 0; ty < height; ty += tile_height) {
    for (int32_t tx = 0; tx < width; tx += tile_width, window += kMmv3WindowBytes) {
      for (uint32_t i = 0; i < tables; ++i) {
        uint8_t size = 0;
        // A table of more than 63 patterns would run into the next slot.
        if (!in.Take(&size) || size > kMaxTableSize || in.Left() < size_t(size) * 4) return false;
        // The slots form a ring: frame 4 overwrites slot 0, frame 5 slot 1. A table shorter than
        // the slot leaves the older patterns behind it in place.
        std::memcpy(window + (frame + i) % kMmv3WindowSlots * (kMmv3SlotPatterns * 4), in.at, size_t(size) * 4);
        in.at += size_t(size) * 4;
      }

      // The tile is cut at the picture's right and bottom edges.
      const int32_t part_w = std::min(tile_width, width - tx);
      const int32_t part_h = std::min(tile_height, height - ty);
      const int32_t cells_x = (part_w + 1) / 2;
      const int32_t cells = cells_x * ((part_h + 1) / 2);
      // Cells of a tile whose cells all lie inside the picture are written without tests.
      const bool whole = part_w % 2 == 0 && part_h % 2 == 0;
      // Carried from code to code within the tile, because a run code after the first cell repeats
      // the last action. Codes 5, 255, 3 give one cell of pattern 5 and three more of it.
      int32_t action = kKeep;
      for (int32_t cell = 0; cell < cells;) {
        uint8_t code = 0;
        if (!in.Take(&code)) return false;
        int32_t run = 1;
        if (code == kRunCode) {
          uint8_t n = 0;
          if (!in.Take(&n)) return false;
          // At the tile's start there is no action to repeat, so the byte names the pattern
          // itself. A 7 x 5 tile has 4 x 3 = 12 cells, but 35 / 4 = 8 are filled; further codes
          // cover the other four.
          if (cell == 0) {
            // The first code fills the tile's inside pixels / 4 cells.
            run = std::max(part_w * part_h / 4, 1);
            action = n < kWindowPatterns ? n : kKeep;
          } else {
            run = std::max<int32_t>(n, 1);
          }
        } else if (code == kSkipCode) {
          uint8_t n = 0;
          if (!in.Take(&n)) return false;
          run = n + 1;
          // Stored as the action too, so a run code right after a skip keeps pixels as well.
          action = kKeep;
        } else {
          // Codes past the window's 252 patterns name nothing: the cell keeps its pixels.
          action = code < kWindowPatterns ? code : kKeep;
        }
        // A run ends with its tile and does not spill into the next one.
        run = std::min(run, cells - cell);
        if (action == kKeep) {
          cell += run;
          continue;
        }
        const uint8_t* pattern = window + size_t(action) * 4;
        // Cells run row by row: with 4 cells across, cell 6 is column 2 of row 1.
        int32_t cx = cell % cells_x, cy = cell / cells_x;
        for (cell += run; run > 0; --run) {
          const int32_t x = tx + 2 * cx, y = ty + 2 * cy;
          if (whole) {
            uint8_t* at = picture + size_t(y) * stride + size_t(x);
            std::memcpy(at, pattern, 2);
            std::memcpy(at + stride, pattern + 2, 2);
          } else {
            out.Put(x, y, pattern);
          }
          if (++cx == cells_x) {
            cx = 0;
            ++cy;
          }
        }
      }
    }
  }
  position = static_cast<uint32_t>(in.at - file);
  return true;
}

// The frame is two LZW streams, the index picture and then the cell mask, each behind a byte of
// code width and a 32-bit size. Only cells whose mask bit is set move into the shown picture.
bool Mmv3Player::DecodeLzw() {
  Bytes in{file + position, file + file_size};
  // Fits 32 bits, as each side is at most 32767.
  const uint32_t area = static_cast<uint32_t>(uint64_t(width) * uint64_t(height));
  uint8_t* const fresh = work;
  uint8_t* const mask = work + area;
  const uint32_t sizes[2] = {area, MaskBytes(width, height)};
  uint8_t* const into[2] = {fresh, mask};
  for (int i = 0; i < 2; ++i) {
    uint8_t bits = 0;
    uint32_t size = 0;
    if (!in.Take(&bits) || !in.Take32(&size) || size > in.Left()) return false;
    // A stream that cannot be decoded leaves its area partly old; the next
    // field is found by the stored size either way.
    LzwDecode(in.at, size, into[i], sizes[i], bits);
    in.at += size;
  }
  position = static_cast<uint32_t>(in.at - file);

  // Mask rows are not padded to bytes. At width 10 there are 5 cells across, so bit 7 is the cell
  // at x = 4, y = 2.
  const uint32_t cells_x = uint32_t(width + 1) / 2;
  const uint32_t cells = cells_x * (uint32_t(height + 1) / 2);
  const CellPicture out{picture, width, height};
  const size_t stride = size_t(width);
  for (uint32_t bit = 0; bit < cells; ++bit) {
    // Most of a picture stays: eight cells of an empty mask byte go at once.
    if ((bit & 7) == 0 && mask[bit >> 3] == 0) {
      bit += 7;
      continue;
    }
    // The lowest bit of a mask byte is its first cell.
    if ((mask[bit >> 3] >> (bit & 7) & 1) == 0) continue;
    const int32_t x = static_cast<int32_t>(bit % cells_x) * 2, y = static_cast<int32_t>(bit / cells_x) * 2;
    const size_t at = size_t(y) * stride + size_t(x);
    if (x + 1 < width && y + 1 < height) {
      std::memcpy(picture + at, fresh + at, 2);
      std::memcpy(picture + at + stride, fresh + at + stride, 2);
      continue;
    }
    // A cell at the right or bottom edge: the new picture holds the same
    // pixels inside as the index picture.
    uint8_t cell[4] = {fresh[at], 0, 0, 0};
    if (x + 1 < width) cell[1] = fresh[at + 1];
    if (y + 1 < height) cell[2] = fresh[at + stride];
    out.Put(x, y, cell);
  }
  return true;
}

// Writes the indices straight into the texture's index plane when it has one of its own, and
// otherwise converts them through a 16-bit palette. Either way the copy is cut to the smaller of
// the two sizes.
void Mmv3CopyToTexture(Mmv3Player* player, TexSlot slot) {
  if (player == nullptr || player->picture == nullptr || player->tex == nullptr || slot < 0) return;
  CTexMgr& tex = *player->tex;
  const int32_t pw = player->width, ph = player->height;
  TexPixelInfo info{};
  if (tex.ReadPixels(slot, &info) != 0) {
    // Only a linear index plane takes the picture's bytes as they are.
    if (info.data == tex.records_[slot].index_copy) {
      const int32_t rows = std::min(info.height, ph), columns = std::min(pw, info.width);
      if (info.width == pw) {
        // Equal widths leave no gap between rows, so one copy takes them all.
        std::memcpy(info.data, player->picture, size_t(rows) * size_t(pw));
      } else {
        for (int32_t y = 0; y < rows; ++y)
          std::memcpy(info.data + size_t(y) * size_t(info.width), player->picture + size_t(y) * size_t(pw),
                      size_t(columns));
      }
      tex.WriteLoadedPixels(slot, info.data);
      tex.UploadPixels(slot, player->palette, player->palette_count);
      return;
    }
    // Pixels other than the record's own index plane are a separate block, released here.
    MemFree(info.data);
  }
  uint16_t colours[256] = {};
  for (int32_t i = 0; i < player->palette_count; ++i) {
    uint8_t rgba[4];
    std::memcpy(rgba, &player->palette[i], 4);
    // Packs 5, 6 and 5 bits: 255, 128, 0 gives 31 << 11 | 32 << 5 | 0 = 0xFC00. Indices past the
    // palette's count keep colour 0.
    colours[i] = static_cast<uint16_t>((rgba[0] >> 3) << 11 | (rgba[1] >> 2) << 5 | rgba[2] >> 3);
  }
  const int32_t tw = tex.GetWidth(slot), th = tex.GetHeight(slot);
  tex.WriteRegion8Pal16(slot, 0, 0, 0, 0, std::min(tw, pw), std::min(ph, th), pw, player->picture, colours);
}

TexSlot Mmv3CreateTexture(Mmv3Player*, int32_t, int32_t, const char*) { return -1; }
