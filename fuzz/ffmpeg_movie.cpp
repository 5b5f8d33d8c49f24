// Movie files through FFmpeg, opened from memory without their sound and
// stepped on the manual clock to their end (at most kSteps frames): damaged
// containers and streams end the movie or are refused, never read outside
// the file or the frame buffer.
//
// Input: the movie file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/movie_steps.h"
#include "platform/movie/backends.h"
#include "platform/movie/encode.h"
#include "platform/movie/movie.h"
#include "platform/os.h"
#include "tests/support/movie_writer.h"

namespace movie = platform::movie;

namespace {

constexpr int kSteps = 32;

// A small grey movie as FFmpeg's encoders write it; empty when they cannot.
std::vector<uint8_t> EncodedMovie(const char* container, const char* video, const char* audio) {
  char path[] = "/tmp/kestrova-fuzz-movie-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  movie::EncodeSpec spec;
  spec.container = container;
  spec.video_codec = video;
  spec.audio_codec = audio;
  spec.width = 32;
  spec.height = 16;
  spec.frames = 4;
  std::vector<uint8_t> bytes;
  if (WriteGreyMovie(path, spec)) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::remove(path);
  return bytes;
}

}  // namespace

// The movie's clock is the manual one: a step never waits for real time.
void FuzzSetUp() { platform::UseManualClock(true, 1000000); }

void FuzzSeeds(FuzzSeedList& seeds) {
  for (const std::vector<uint8_t>& good :
       {EncodedMovie("asf", "wmv2", "wmav2"), EncodedMovie("asf", "wmv2", nullptr), EncodedMovie("mpeg", "mpeg1video", nullptr)}) {
    if (good.empty()) continue;
    seeds.Add(good);
    std::vector<uint8_t> half(good.begin(), good.begin() + good.size() / 2);
    seeds.Add(half);
    std::vector<uint8_t> flipped = good;
    for (size_t i = flipped.size() / 2; i < flipped.size() / 2 + 16 && i < flipped.size(); ++i) flipped[i] ^= 0xFF;
    seeds.Add(flipped);
  }
}

void FuzzInput(const uint8_t* data, size_t size) {
  const FuzzFile file("movie.wmv", {reinterpret_cast<const char*>(data), size});
  movie::Stream* stream = movie::OpenFfmpegMovie(file.Path(), false);
  if (stream != nullptr)
    FuzzCheck(stream->FrameWidth() > 0 && stream->FrameHeight() > 0 &&
                  stream->FrameWidth() <= int32_t{movie::kMovieMaxSide} &&
                  stream->FrameHeight() <= int32_t{movie::kMovieMaxSide},
              "an opened movie without a frame size it may have");
  StepMovieToEnd(stream, kSteps);
}
