// The movie player: plays a movie file into two textures of the texture
// manager and draws its frames over the screen in bands.
#pragma once

#include <cstdint>

struct MoviePlayer {
  void* stream;  // the video stream block; null when no movie is open
  int32_t texture[2];
  uint8_t playing;
  uint8_t paused;
  uint8_t frame_ready;
  // Size of the last frame copied into a texture, taken from the stream at
  // each update.
  int32_t frame_width;
  int32_t frame_height;
  uint32_t last_update;  // frame counter at the last update
  uint32_t last_copy;    // frame counter when a frame was last copied into a texture

  // The size of the last frame copied into a texture. Over the texture's
  // size they give the right and bottom texture coordinates of its draw.
  int32_t GetMovieFrameWidth() const { return frame_width; }
  int32_t GetMovieFrameHeight() const { return frame_height; }
};
