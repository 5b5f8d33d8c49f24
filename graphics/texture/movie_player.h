// The movie player: plays a movie file (with its sound) through the movie
// service, copies each frame into one of two textures in turn and draws it
// over the screen in bands. The program shell owns one player for the whole
// run and keeps further state of its own beside it.
#pragma once

#include <cstdint>

#include "platform/movie/movie.h"

class CTexMgr;
using TexSlot = int32_t;

constexpr int32_t kMovieFileNameBytes = 260;
// Frames are drawn as rectangles at most this many pixels wide.
constexpr int32_t kMovieBandWidth = 64;

// The open stream ("video" block of the arena).
struct MovieVideo {
  int32_t width, height;  // of a frame
  CTexMgr* tex;
  int32_t audio;  // 1: the movie's sound plays too
  platform::movie::Stream* stream;  // null once stopped for good
  int64_t time_per_frame;           // microseconds

  // Decodes the next frame while the stream runs; the end of the stream, or
  // a frame that cannot be had, stops it.
  void Step();
};

struct MoviePlayer {
  MovieVideo* stream;  // null when no movie is open
  int32_t current;     // the texture the next frame goes into: 0 or 1
  TexSlot texture[2];  // "movtex0" and "movtex1"; -1 none
  uint8_t frame_ready;  // a frame has been decoded
  CTexMgr* tex;
  char file_name[kMovieFileNameBytes];
  // Size of the last frame, taken from the stream at each update.
  int32_t frame_width;
  int32_t frame_height;
  uint32_t last_update;  // frame counter at the last update
  uint32_t last_copy;    // frame counter when a frame was last copied into a texture
  uint8_t playing;
  uint8_t paused;

  // Opens the movie with its sound, makes the two frame textures, starts it
  // and decodes its first frame. 0, with nothing kept, when the file cannot
  // be opened, its frames have no width or height, or the textures cannot
  // be made.
  int32_t Open(const char* path, CTexMgr* tex);
  // Stops the stream while paused and runs it again on resume.
  void SetPause(int32_t pause);
  // Releases the stream and the textures; the cues are flushed first, so
  // that no recorded draw still names them.
  void Close();

  // The size of the last frame copied into a texture. Over the texture's
  // size they give the right and bottom texture coordinates of its draw.
  int32_t GetMovieFrameWidth() const { return frame_width; }
  int32_t GetMovieFrameHeight() const { return frame_height; }
};

// Once per displayed frame: steps the stream once per frame-counter value,
// unless paused; the end of the stream clears the playing flag.
void UpdateMovie(MoviePlayer* player);
// Copies the decoded frame into the current texture, draws it over the
// rectangle (colour 0xAARRGGBB) and switches to the other texture, so that
// the next frame never overwrites one that recorded draws still use.
void CopyMovieFrame(MoviePlayer* player, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
// Stops a playing movie and lets its stream go; the player can then be
// closed once IsReleasable allows.
void StopMovie(MoviePlayer* player);
