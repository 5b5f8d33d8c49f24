// The movie block ("SAviMgr"): while a full-screen movie plays it owns the
// frame. The block holds the graphics layer's movie player and the shell's
// own state beside it: which movie, when it may be skipped, how it fades out
// and when the player is released.
#pragma once

#include <cstdint>

#include "graphics/texture/movie_player.h"

constexpr uint32_t kMovieBlockBytes = 320;
// Ticks before a movie may be skipped.
constexpr uint8_t kMovieSkipTicks = 30;

enum MovieState : uint16_t {
  kMoviePlaying = 0,
  kMovieFading = 1,  // skipped or ended, the fade-out runs
  kMovieStopping = 2,
};

// Option bits of PlayMovie.
enum MovieOption : uint8_t {
  kMovieFadeMode1 = 0x01,  // the fades use fade mode 1, else 0
  kMovieStopMusic = 0x02,  // the music stops with a 30-frame fade at the end
};

struct SAviMgr {
  MoviePlayer player;
  uint16_t frame_ready;   // from the player after each update; 0 until a frame can be copied
  uint16_t second_frame;  // from the player after each update
  uint16_t state;         // MovieState
  uint8_t skip_countdown; // ticks until the movie may be skipped
  uint8_t logo;
  uint8_t options;        // MovieOption bits
  uint8_t warm_up;        // frames since start, up to 5; drawn from 5 on
  void* buffer;           // a block of the player's, freed at release
};

// The block's size: the player's pointers may make it larger than 320 bytes.
constexpr uint32_t MovieBlockBytes() {
  return sizeof(SAviMgr) > kMovieBlockBytes ? static_cast<uint32_t>(sizeof(SAviMgr)) : kMovieBlockBytes;
}

// The movie's name as PlayMovie plays it: without folder and extension, in
// small letters. Cut to fit the output.
void NormaliseMovieName(char* out, uint32_t size, const char* name);
