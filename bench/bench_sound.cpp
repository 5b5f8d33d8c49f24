// Refilling one part (one second) of a music stream: from an Ogg Vorbis file
// and from a WAV file of the same audio. Reference in the same run: a bare
// decoding loop over the same Ogg file (the library's read call and nothing
// else). Each figure is the time per one-second part and its ratio to the
// reference; the two-stream case is the worst a timer pass of 10 ms meets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/vorbis.h"
#include "platform/file.h"
#include "sound/sound_engine.h"
#include "sound/sound_source.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/sound_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kRate = 44100;
constexpr uint32_t kSeconds = 12;
constexpr uint32_t kPart = kRate * 4;  // one second of 16-bit stereo

// Music-like audio: a few drifting tones over soft noise.
std::vector<int16_t> MakeMusic() {
  std::vector<int16_t> out(size_t{kRate} * kSeconds * 2);
  uint32_t noise = 12345;
  for (size_t i = 0; i < out.size() / 2; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0.25 * std::sin(2 * 3.14159265 * (220 + 20 * std::sin(t)) * t) +
               0.15 * std::sin(2 * 3.14159265 * 659.3 * t) * std::sin(3.1 * t);
    noise = noise * 1103515245 + 12345;
    v += 0.05 * ((noise >> 16 & 0x7FFF) / 16384.0 - 1.0);
    out[i * 2] = static_cast<int16_t>(v * 32767);
    out[i * 2 + 1] = static_cast<int16_t>(v * 0.8 * 32767);
  }
  return out;
}

struct Sample {
  TempDir dir;
  std::string ogg = dir / "bgm/music.ogg";
  std::string ogg2 = dir / "bgm/other.ogg";
  std::string wav = dir / "bgm/music.wav";

  Sample() {
    const std::vector<uint8_t> bytes = MakeOgg(MakeMusic(), 2, kRate, 0.4f);
    dir.Write("bgm/music.ogg", bytes);
    dir.Write("bgm/other.ogg", bytes);
    // The WAV holds the decoded Ogg: the same audio, byte for byte.
    SoundSource source;
    source.Open(ogg.c_str());
    std::vector<uint8_t> pcm(source.TotalLength());
    source.Seek(kSoundHeaderBytes);
    source.Read(pcm.data(), static_cast<int32_t>(pcm.size()));
    dir.Write("bgm/music.wav", MakeWav({.channels = 2, .rate = kRate, .data = pcm}));
  }
};

const Sample& Get() {
  static const Sample sample;
  return sample;
}

// Seconds per one-second part for the bare decoding loop, best of 5 rounds
// of 8 parts.
double OvReadSeconds() {
  static const double seconds = [] {
    platform::vorbis::Stream* stream = platform::vorbis::Open(platform::FileOpen(Get().ogg.c_str(), "rb"));
    std::vector<char> part(kPart);
    double best = 1e9;
    for (int r = 0; r < 5; ++r) {
      platform::vorbis::PcmSeek(stream, 0);
      const auto start = Clock::now();
      for (int p = 0; p < 8; ++p) {
        int section = 0;
        for (uint32_t done = 0; done < kPart;) {
          const long got = platform::vorbis::Read(stream, part.data() + done, static_cast<int>(kPart - done), &section);
          if (got <= 0) break;
          done += static_cast<uint32_t>(got);
        }
        benchmark::DoNotOptimize(part.data());
      }
      best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / 8);
    }
    platform::vorbis::Close(stream);
    return best;
  }();
  return seconds;
}

void Report(benchmark::State& state, Clock::time_point start, int parts_per_iteration) {
  const double per_part = std::chrono::duration<double>(Clock::now() - start).count() /
                          static_cast<double>(state.iterations()) / parts_per_iteration;
  state.counters["ms/part"] = per_part * 1e3;
  state.counters["x_ov_read"] = per_part / OvReadSeconds();
  state.counters["per_pass"] = per_part * parts_per_iteration / 0.010;  // share of a 10 ms pass
}

// Starts looping streams on the channels and refills part 0 of each per
// iteration, as a timer pass does when the cursor has moved on.
void Refill(benchmark::State& state, std::vector<std::string> names) {
  for (size_t c = 0; c < names.size(); ++c)
    if (SndStreamPlay(static_cast<int>(c), names[c].c_str(), 0, 0, kRate * kSeconds, 1) != 1)
      state.SkipWithError("the stream does not start");
  SoundEngine& engine = GetSoundEngine();
  OvReadSeconds();
  const auto start = Clock::now();
  for (auto _ : state) {
    for (size_t c = 0; c < names.size(); ++c) {
      SoundLock lock(engine.stream_lock);
      engine.streams[c].FillStreamPart(kPart, 0);
    }
    benchmark::ClobberMemory();
  }
  Report(state, start, static_cast<int>(names.size()));
  for (size_t c = 0; c < names.size(); ++c) SndStreamStop(static_cast<int>(c));
}

void BM_FillStreamPart_Ogg(benchmark::State& state) { Refill(state, {Get().ogg}); }
BENCHMARK(BM_FillStreamPart_Ogg)->Unit(benchmark::kMillisecond);

void BM_FillStreamPart_Wav(benchmark::State& state) { Refill(state, {Get().wav}); }
BENCHMARK(BM_FillStreamPart_Wav)->Unit(benchmark::kMillisecond);

// Both music channels on Ogg files refilling in the same pass.
void BM_FillStreamPart_TwoOggStreams(benchmark::State& state) { Refill(state, {Get().ogg, Get().ogg2}); }
BENCHMARK(BM_FillStreamPart_TwoOggStreams)->Unit(benchmark::kMillisecond);

// The reference itself, timed by the harness.
void BM_OvReadLoop(benchmark::State& state) {
  platform::vorbis::Stream* stream = platform::vorbis::Open(platform::FileOpen(Get().ogg.c_str(), "rb"));
  std::vector<char> part(kPart);
  const auto start = Clock::now();
  for (auto _ : state) {
    int section = 0;
    for (uint32_t done = 0; done < kPart;) {
      const long got = platform::vorbis::Read(stream, part.data() + done, static_cast<int>(kPart - done), &section);
      if (got > 0) {
        done += static_cast<uint32_t>(got);
      } else {
        platform::vorbis::PcmSeek(stream, 0);
      }
    }
    benchmark::DoNotOptimize(part.data());
  }
  Report(state, start, 1);
  platform::vorbis::Close(stream);
}
BENCHMARK(BM_OvReadLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (SndInit(nullptr) != 1) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SndShutdown();
  return 0;
}
