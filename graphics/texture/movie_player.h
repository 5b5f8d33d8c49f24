// The movie player: plays a movie file into two textures of the texture
// manager and draws its frames over the screen in bands. The program shell
// owns one and keeps state of its own beside it.
//
// Movie files are not decoded yet: a movie opens only when a test has
// scripted a stream of frames for the next open (ScriptMovieFrames), which
// then delivers one frame per displayed frame and ends.
#pragma once

#include <cstdint>

class CTexMgr;

constexpr uint32_t kMovieNameBytes = 260;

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
  int32_t texture_index;  // 0 or 1: the texture the next copy writes
  CTexMgr* tex_mgr;
  char file_name[kMovieNameBytes];

  // The size of the last frame copied into a texture. Over the texture's
  // size they give the right and bottom texture coordinates of its draw.
  int32_t GetMovieFrameWidth() const { return frame_width; }
  int32_t GetMovieFrameHeight() const { return frame_height; }

  // 1 with the movie playing; 0 with nothing left allocated.
  int32_t Open(const char* path, CTexMgr* textures);
  // With a stream open: pausing stops the stream, resuming runs it again.
  void SetPause(int32_t pause);
  // Releases the stream, flushes the cues and gives up both textures.
  void Close();
};

// Once per displayed frame: steps the stream while it plays.
void UpdateMovie(MoviePlayer* player);
// Stops a playing stream; the movie has ended.
void StopMovie(MoviePlayer* player);
// Copies the ready frame into the current texture and draws it over the
// rectangle; the other texture takes the next frame.
void CopyMovieFrame(MoviePlayer* player, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);

// The next Open succeeds with a stream of that many frames (0: it fails).
void ScriptMovieFrames(int32_t frames);
