// Writers of the movie files, from their formats: MMV3 movie textures (the
// raw frame layouts, and encoders from index pictures for both codings),
// the LZW streams of their frames, and the raw movie files that the
// headless movie service plays.
//
//   Mmv3Movie movie = EncodeMmv3(pictures, 64, 32, /*coding*/ 0, palette);
//   std::vector<uint8_t> file = WriteMmv3(movie);
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/movie/encode.h"
#include "tests/support/texture_writer.h"

// ---- LZW ----------------------------------------------------------------------
// Codes of `bits` bits packed most significant bit first.
std::vector<uint8_t> PackLzwCodes(const std::vector<uint32_t>& codes, int bits);
// The codes of the data: the classic coder whose dictionary grows from 257
// until it holds 2^bits entries, ended by code 256.
std::vector<uint32_t> LzwCodes(const std::vector<uint8_t>& data, int bits);
inline std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& data, int bits) {
  return PackLzwCodes(LzwCodes(data, bits), bits);
}

// ---- MMV3 ---------------------------------------------------------------------
using Mmv3Pattern = std::array<uint8_t, 4>;  // top-left, top-right, bottom-left, bottom-right

// One tile of a pattern-tile frame: its tables (as many as the frame reads)
// and its cell codes, written as given.
struct Mmv3Tile {
  std::vector<std::vector<Mmv3Pattern>> tables;
  std::vector<uint8_t> codes;
};
std::vector<uint8_t> Mmv3TileFrame(const std::vector<Mmv3Tile>& tiles);
// An LZW frame: the picture's stream, then the mask's, each with its code
// width and its size (the stream's unless given).
struct Mmv3LzwStreams {
  uint8_t picture_bits = 12;
  std::vector<uint8_t> picture;
  uint8_t mask_bits = 9;
  std::vector<uint8_t> mask;
  int64_t picture_size = -1;
  int64_t mask_size = -1;
};
std::vector<uint8_t> Mmv3LzwFrame(const Mmv3LzwStreams& streams);

struct Mmv3Movie {
  char magic[4] = {'M', 'M', 'V', '3'};
  int16_t version = 1;
  int64_t frame_count = -1;  // -1: the frames' number
  uint8_t tile_width_log2 = 3;
  uint8_t tile_height_log2 = 3;
  int16_t width = 0, height = 0;
  uint8_t coding = 0;  // 6 LZW frames, else pattern tiles
  int64_t palette_count = -1;  // -1: the palette's size
  std::vector<Rgba> palette;
  std::vector<std::vector<uint8_t>> frames;  // each frame's bytes
};
std::vector<uint8_t> WriteMmv3(const Mmv3Movie& movie);

// Frames showing the index pictures (width x height each) one after
// another. Pattern tiles: each tile loads in frame 0 the patterns of frames
// 0 to 3 and later only those its window lacks; cells that did not change
// are skipped, repeats run, uniform tiles filled by their first code. Empty
// when a tile needs more patterns than its tables hold. LZW frames: the
// whole picture and the mask of the cells that changed.
std::vector<std::vector<uint8_t>> EncodeMmv3Tiles(const std::vector<std::vector<uint8_t>>& pictures, int width,
                                                  int height, int tile_w_log2, int tile_h_log2);
std::vector<std::vector<uint8_t>> EncodeMmv3Lzw(const std::vector<std::vector<uint8_t>>& pictures, int width,
                                                int height, int bits);
// A whole movie of the pictures, 8 x 8 tiles for pattern coding.
Mmv3Movie EncodeMmv3(const std::vector<std::vector<uint8_t>>& pictures, int width, int height, uint8_t coding,
                     const std::vector<Rgba>& palette);
// Pictures of a few colours in which a moving block changes some cells
// from frame to frame.
std::vector<std::vector<uint8_t>> MakeMoviePictures(int width, int height, int frames, uint32_t seed, int colours);

// ---- raw movies -------------------------------------------------------------------
// "KRMV", width, height, bits per pixel (16, 24, 32), frame count (the
// frames' number unless given), microseconds per frame, then the frames as
// given (each width x height x bits / 8 bytes).
std::vector<uint8_t> WriteRawMovie(int width, int height, int bits, const std::vector<std::vector<uint8_t>>& frames,
                                   uint32_t frame_us = 33333, int64_t frame_count = -1);

// ---- encoded movies ---------------------------------------------------------------
// A movie written with FFmpeg's encoders (platform/movie/encode.h) in which
// frame k is a flat grey of level k x kMovieGreyStep (up to 248), so that the
// frame shown can be read back from any pixel despite lossy coding; the
// spec's tone plays beside it.
inline constexpr int kMovieGreyStep = 8;
bool WriteGreyMovie(const std::string& path, const platform::movie::EncodeSpec& spec);
// The frame index a decoded blue-green-red-unused pixel shows.
int GreyFrameOf(const uint8_t* pixel);
