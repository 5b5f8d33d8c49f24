// The movie block ("SAviMgr"): while a full-screen movie plays it owns the
// frame. The block holds the graphics layer's movie player and the shell's
// own state beside it; so far the block and its state machine, choosing,
// opening and skipping movies come with the boot scene's movies.
#pragma once

#include <cstdint>

#include "graphics/texture/movie_player.h"

constexpr uint32_t kMovieBlockBytes = 320;

enum MovieState : uint16_t {
  kMoviePlaying = 0,
  kMovieFading = 1,  // skipped or ended, the fade-out runs
  kMovieStopping = 2,
};

struct SAviMgr {
  MoviePlayer player;
  uint16_t frame_ready;   // from the player after each update; 0 until a frame can be copied
  uint16_t second_frame;  // from the player after each update
  uint16_t state;         // MovieState
  uint8_t skip_countdown; // ticks until the movie may be skipped
  uint8_t logo;
  uint8_t options;  // bit 0 fade mode 1, bit 1 stop the music at the end
  uint8_t warm_up;  // frames since start, up to 5; drawn from 5 on
  void* buffer;     // a block of the player's, freed at release
};

// The block's size: the player's pointers may make it larger than 320 bytes.
constexpr uint32_t MovieBlockBytes() {
  return sizeof(SAviMgr) > kMovieBlockBytes ? static_cast<uint32_t>(sizeof(SAviMgr)) : kMovieBlockBytes;
}
