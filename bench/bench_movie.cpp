// MMV3 movie decoding against a plain copy of the same pictures: a
// 256 x 256 movie of 16 frames in each coding (pattern tiles; LZW frames
// with their change masks), decoded frame by frame with DecodeFrame, beside
// memcpy of the 64 KiB picture per frame. Reports frames per second and the
// speed as a share of memcpy's in this run ("vs_memcpy": above 1 is faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/best_seconds.h"
#include "core/file/file_system.h"
#include "core/memory/mem_alloc.h"
#include "graphics/texture/mmv3.h"
#include "platform/file.h"
#include "tests/support/movie_writer.h"

namespace {

constexpr int kSide = 256;
constexpr int kFrames = 16;

std::vector<Rgba> Colours() {
  std::vector<Rgba> palette;
  for (int i = 0; i < 24; ++i) palette.push_back(Rgba{uint8_t(i * 9), uint8_t(i * 5), uint8_t(i), 255});
  return palette;
}

const std::vector<std::vector<uint8_t>>& Pictures() {
  static const std::vector<std::vector<uint8_t>> pictures = MakeMoviePictures(kSide, kSide, kFrames, 11, 24);
  return pictures;
}

void BM_Mmv3Decode(benchmark::State& state) {
  static const bool started = [] {
    CoreSystemInit();
    FileSystemInit();
    return true;
  }();
  (void)started;
  const auto coding = static_cast<uint8_t>(state.range(0));
  const std::vector<uint8_t> file = WriteMmv3(EncodeMmv3(Pictures(), kSide, kSide, coding, Colours()));
  const std::string path = "/kestrova-bench/movie" + std::to_string(coding) + ".mv3";
  platform::MountMemoryFile(path.c_str(), file.data(), file.size());
  Mmv3Player player;
  player.Init();
  if (player.Open(path.c_str(), nullptr, 1) != 1) {
    state.SkipWithError("refused");
    return;
  }
  // Frame 0 decoded at the open; the movie runs from its first frame again each time.
  auto play = [&] {
    player.position = player.first_frame;
    player.frame = 0;
    for (int f = 0; f < kFrames; ++f)
      if (player.DecodeFrame() != f) state.SkipWithError("a frame was refused");
    benchmark::ClobberMemory();
  };
  for (auto _ : state) play();
  const std::vector<uint8_t> last(player.picture, player.picture + kSide * kSide);
  if (last != Pictures().back()) state.SkipWithError("decoded pictures differ");

  std::vector<uint8_t> from(size_t(kSide) * kSide, 1), to(size_t(kSide) * kSide);
  const double copy = BestSeconds(
      [&] {
        for (int f = 0; f < kFrames; ++f) {
          std::memcpy(to.data(), from.data(), to.size());
          benchmark::ClobberMemory();
        }
      },
      200);
  const double decode = BestSeconds(play, 20);
  state.counters["fps"] = kFrames / decode;
  state.counters["vs_memcpy"] = copy / decode;
  state.SetLabel((coding == kMmv3LzwCoding ? "LZW frames, " : "pattern tiles, ") + std::to_string(file.size()) +
                 " bytes");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
  Mmv3Close(&player);
  platform::UnmountMemoryFile(path.c_str());
}
BENCHMARK(BM_Mmv3Decode)->Arg(0)->Arg(kMmv3LzwCoding)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
