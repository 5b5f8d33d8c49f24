// Raw movie files, the headless movie service's, opened from memory and
// stepped to their end (at most kSteps frames): every frame read lies within
// the file and the frame buffer, a file cut short ends after its last whole
// frame.
//
// Input: the movie file.
#include <cstdint>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/movie_steps.h"
#include "platform/movie/backends.h"
#include "tests/support/movie_writer.h"

namespace movie = platform::movie;

namespace {

constexpr int kSteps = 64;

std::vector<uint8_t> Frame(int width, int height, int bits, uint8_t value) {
  return std::vector<uint8_t>(size_t(width) * height * (bits / 8), value);
}

}  // namespace

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  for (const int bits : {16, 24, 32})
    seeds.Add(WriteRawMovie(5, 3, bits, {Frame(5, 3, bits, 1), Frame(5, 3, bits, 2), Frame(5, 3, bits, 3)}));
  std::vector<uint8_t> cut = WriteRawMovie(4, 4, 32, {Frame(4, 4, 32, 9), Frame(4, 4, 32, 8)}, 40000, 5);
  cut.resize(cut.size() - 7);
  seeds.Add(cut);
}

void FuzzInput(const uint8_t* data, size_t size) {
  const FuzzFile file("movie.wmv", {reinterpret_cast<const char*>(data), size});
  StepMovieToEnd(movie::OpenRawMovie(file.Path()), kSteps);
}
