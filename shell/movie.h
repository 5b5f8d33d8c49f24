// The movie player block ("SAviMgr", 320 bytes): full-screen movies own the
// frame while they play. So far the block and its state machine; opening,
// decoding and skipping come with the movie player of the graphics layer.
#pragma once

#include <cstdint>

constexpr uint32_t kMoviePlayerBytes = 320;

enum MovieState : uint16_t {
  kMoviePlaying = 0,
  kMovieFading = 1,  // skipped or ended, the fade-out runs
  kMovieStopping = 2,
};

struct SAviMgr {
  uint16_t frame_ready;
  uint16_t second_frame;
  uint16_t state;
  uint8_t skip_countdown;  // ticks until the movie may be skipped
  uint8_t logo;
  uint8_t options;  // bit 0 fade mode 1, bit 1 stop the music at the end
  uint8_t warm_up;  // frames since start, up to 5; drawn from 5 on
  void* buffer;
  void* stream;     // the decoder's stream, null once it has ended
};
static_assert(sizeof(SAviMgr) <= kMoviePlayerBytes);
