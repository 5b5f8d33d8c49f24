// The movie service: a movie file opened with its sound and decoded one
// frame at a time into a frame buffer that the caller locks and copies out.
// The caller paces the frames: each Step decodes the next one and returns
// once it is in the buffer.
#pragma once

#include <cstdint>

namespace platform::movie {

enum class State { Stopped, Running };

enum class StepResult {
  Frame,   // the next frame is in the buffer
  End,     // the stream has no further frame
  Failed,  // stopped, or the frame could not be decoded
};

// The frame buffer while locked: rows `pitch` bytes apart.
struct FrameLock {
  uint8_t* data;
  int32_t pitch;
};

class Stream {
public:
  virtual ~Stream() = default;

  // A stopped stream neither steps nor plays its sound.
  virtual void SetState(State state) = 0;
  virtual State GetState() const = 0;
  virtual int32_t FrameWidth() const = 0;
  virtual int32_t FrameHeight() const = 0;
  // 16 (5-6-5 words) or 32 (blue, green, red and an unused byte); sources
  // of 24 bits are given as 32.
  virtual int32_t FrameBits() const = 0;
  // The time one frame stands on screen, in microseconds.
  virtual int64_t TimePerFrame() const = 0;
  // Decodes the next frame into the buffer and waits until it is there;
  // only while running.
  virtual StepResult Step() = 0;
  // The buffer holds the last frame decoded (zero before the first).
  virtual bool Lock(FrameLock* lock) = 0;
  virtual void Unlock() = 0;
};

// Opens the movie file at the path (found as every platform file is: any
// case, "\" or "/", memory mounts); with `with_sound` its sound plays beside
// the pictures while it runs. The stream starts stopped with no frame. Null
// when the file cannot be opened or no decoder takes it.
//
// The backend is BackendName("movie"): "headless" plays raw movie files
// (below) without sound, one frame a step, so that runs are deterministic;
// "ffmpeg", the desktop default, decodes real movie files (sides up to
// kMovieMaxSide) with their sound as a voice of the open audio device, and
// steps by the movie's clock: the platform clock while running (the manual
// clock in headless runs), waiting for a frame that is early and dropping
// the frames that are late. Any other name opens nothing.
Stream* Open(const char* path, bool with_sound);
// Stops and frees the stream; null is ignored.
void Close(Stream* stream);

// Raw movie file, little-endian: "KRMV", u32 frame width, u32 frame height,
// u32 bits per pixel (16, 24 or 32), u32 frame count, u32 microseconds per
// frame; then the frames, each height rows of width pixels with no padding:
// 5-6-5 words, blue-green-red triples, or blue-green-red-unused quads. A
// file cut short ends after its last whole frame; one too short for its
// first frame is not opened.
constexpr char kRawMovieMagic[4] = {'K', 'R', 'M', 'V'};
constexpr uint32_t kRawMovieHeaderBytes = 24;
// The largest frame side a decoded movie may have.
constexpr uint32_t kMovieMaxSide = 4096;
// The largest frame side a raw movie may give.
constexpr uint32_t kRawMovieMaxSide = 8192;

}  // namespace platform::movie
