// What the movie harnesses share: a stream opened from an input, stepped to
// its end (at most `steps` frames), every frame's first and last byte read
// through its lock so that the sanitizer sees a frame smaller than it says,
// then closed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"
#include "platform/movie/movie.h"

inline void StepMovieToEnd(platform::movie::Stream* stream, int steps) {
  namespace movie = platform::movie;
  if (stream == nullptr) return;
  stream->SetState(movie::State::Running);
  const size_t row = size_t(stream->FrameWidth()) * size_t(stream->FrameBits() / 8);
  const size_t rows = size_t(stream->FrameHeight());
  for (int step = 0; step < steps && stream->Step() == movie::StepResult::Frame; ++step) {
    movie::FrameLock lock{};
    FuzzCheck(stream->Lock(&lock), "a stepped movie without its frame");
    volatile uint8_t sum = 0;
    if (row > 0 && rows > 0) sum = sum + lock.data[0] + lock.data[(rows - 1) * size_t(lock.pitch) + row - 1];
    stream->Unlock();
  }
  movie::Close(stream);
}
