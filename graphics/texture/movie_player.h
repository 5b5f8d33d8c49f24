// The movie player: plays a movie file into two textures of the texture
// manager and draws its frames over the screen.
#pragma once

#include <cstdint>

struct MoviePlayer {
  void* stream;  // the video stream block; null when no movie is open
  int32_t texture[2];
  uint8_t playing;
  uint8_t paused;
  uint8_t frame_ready;
  uint32_t last_update;  // frame counter at the last update
  uint32_t last_copy;    // frame counter when a frame was last copied into a texture
};
