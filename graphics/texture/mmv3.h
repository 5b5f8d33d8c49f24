// MMV3 movie textures: small animated pictures decoded on the CPU frame by
// frame into an 8-bit index picture with a palette, and copied into a
// palettized texture.
//
// File, little-endian: "MMV3"; 2 bytes unread; i16 version (1); u32 frame
// count; 8 bytes unread; u8 tile width and u8 tile height as powers of two;
// i16 picture width; i16 picture height; u8 coding (6: LZW frames, any
// other value: pattern tiles); 1 byte unread; i16 palette entry count; the
// palette (4 bytes an entry, red first); then the frames.
//
// Pattern-tile frame, tile by tile (rows of tiles, left to right): the
// tile's pattern tables (frame 0: min(frame count, 4); frames 1 to 3: none;
// later frames: one), each a byte c (at most 63) and c patterns of 4
// indices, the i-th of frame f going into slot (f + i) % 4 of the tile's
// window of four 63-pattern slots; then one action per 2 x 2 cell, cells
// row by row inside the tile:
//   c < 252   pattern c of the window (pattern c % 63 of slot c / 63);
//   252, 253  name no pattern: the cell keeps its pixels;
//   254 n     n + 1 cells keep the last frame's pixels;
//   255 b     as the tile's first code: (the tile's pixels inside the
//             picture) / 4 cells, at least one, get pattern b, or keep
//             their pixels when b is 254;
//   255 n     elsewhere: the previous action goes on for n more cells (at
//             least one).
// LZW frame: u8 code width, u32 size and the LZW stream of the new picture
// (width x height bytes); the same for the change mask, one bit per 2 x 2
// cell (ceil(width / 2) cells a row), least significant bit first: the
// cells whose bit is set take the new picture's pixels.
#pragma once

#include <cstdint>

struct GraphicSystem;
class CTexMgr;
using TexSlot = int32_t;

constexpr uint32_t kMmv3HeaderBytes = 28;
constexpr uint32_t kMmv3PaletteAt = 30;
constexpr uint8_t kMmv3LzwCoding = 6;
constexpr int32_t kMmv3WindowSlots = 4;
constexpr int32_t kMmv3SlotPatterns = 63;
// Bytes of one tile's window: four slots of 63 patterns of 4 indices.
constexpr uint32_t kMmv3WindowBytes = kMmv3WindowSlots * kMmv3SlotPatterns * 4;

struct Mmv3Player {
  uint8_t header[kMmv3HeaderBytes];  // the file's first bytes
  uint8_t* picture;                  // the current index picture, width x height
  int32_t width, height;
  int32_t tile_width, tile_height;  // in pixels
  int32_t tiles, tiles_across, tiles_down;
  uint32_t frame_count;
  uint8_t coding;
  uint8_t* file;  // the whole file ("MMV3s")
  uint32_t file_size;
  uint32_t position;  // of the next frame's first byte
  uint32_t first_frame;
  uint32_t frame;  // frames decoded so far
  int32_t palette_count;
  uint32_t palette_at;
  // LZW frames: the new picture and the change mask; pattern tiles: every
  // tile's window.
  uint8_t* work;
  uint8_t back;  // the buffers come from the back of the arena
  CTexMgr* tex;
  uint8_t playing;
  char name[10];  // the file's base name
  uint32_t palette[256];  // red, green, blue, alpha bytes as stored

  // Clears everything; for fresh storage, before the first Open.
  void Init();
  // Reads the file whole (from the back of the arena for a non-zero mode),
  // sets the player up and decodes frame 0. 0, with nothing kept, for a
  // file that cannot be read, a magic other than "MMV3", a version other
  // than 1, a header or palette that does not fit its sizes, no room, or
  // no frame 0 to show.
  int32_t Open(const char* path, GraphicSystem* gs, int32_t mode);
  // Decodes the next frame: 1 while the movie goes on. 0 when it is not
  // playing, or when it has ended (all frames shown, or a frame damaged),
  // which closes it.
  int32_t Update();
  // The number of the frame decoded; -1 when all frames are done or the
  // frame is damaged: a pattern table above 63 patterns, or a field or a
  // stream reaching past the file.
  int32_t DecodeFrame();
  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  int32_t IsPlaying() const { return playing; }

private:
  bool AllocateBuffers();
  bool DecodeTiles();
  bool DecodeLzw();
};

// Copies the current picture into the slot: into the texture's own index
// plane with the player's palette when it is a linear palettized texture,
// else through 5-6-5 colours of the palette. Nothing without a picture or
// for a negative slot.
void Mmv3CopyToTexture(Mmv3Player* player, TexSlot slot);
// The texture manager has no palettized texture of its own for a movie:
// creates nothing and gives -1.
TexSlot Mmv3CreateTexture(Mmv3Player* player, int32_t width, int32_t height, const char* name);
// Frees the file and the buffers and stops the player; the object stays
// the caller's. 1.
int32_t Mmv3Close(Mmv3Player* player);
