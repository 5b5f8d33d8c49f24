// The FFmpeg movie service against libavcodec alone: one second of 640 x 480
// video at 30 frames a second (Windows Media Video 8 in ASF), stepped
// through by the service under the manual clock (decoding and converting
// each picture to 32 bits), beside decoding the same file with no
// conversion. Reports frames per second and the service's speed as a share
// of the bare decoder's ("vs_decode": 1 would cost nothing over decoding).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/best_seconds.h"
#include "platform/movie/encode.h"
#include "platform/movie/movie.h"
#include "platform/os.h"
#include "tests/support/movie_writer.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kFrames = 30;

void BM_FfmpegMovieStep(benchmark::State& state) {
  TempDir dir;
  platform::movie::EncodeSpec spec;
  spec.width = 640;
  spec.height = 480;
  spec.frames = kFrames;
  spec.audio_codec = nullptr;
  const std::string path = dir / "movie.wmv";
  if (!WriteGreyMovie(path, spec)) {
    state.SkipWithError("cannot encode");
    return;
  }
  setenv("KESTROVA_MOVIE", "ffmpeg", 1);
  // The service waits for each frame's moment; under the manual clock the
  // wait costs nothing.
  platform::UseManualClock(true, 1000000);
  bool ok = true;
  auto play = [&] {
    platform::movie::Stream* stream = platform::movie::Open(path.c_str(), false);
    if (stream == nullptr) {
      ok = false;
      return;
    }
    stream->SetState(platform::movie::State::Running);
    int frames = 0;
    while (stream->Step() == platform::movie::StepResult::Frame) ++frames;
    ok = ok && frames == kFrames;
    platform::movie::Close(stream);
  };
  for (auto _ : state) play();
  const double decode = BestSeconds([&] { ok = ok && platform::movie::DecodeVideoOnly(path.c_str()) == kFrames; }, 5);
  const double step = BestSeconds(play, 5);
  platform::UseManualClock(false);
  if (!ok) state.SkipWithError("a frame was missing");
  state.counters["fps"] = kFrames / step;
  state.counters["vs_decode"] = decode / step;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_FfmpegMovieStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
