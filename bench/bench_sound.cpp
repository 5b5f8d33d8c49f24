// Refilling one part (one second) of a music stream: from an Ogg Vorbis file
// and from a WAV file of the same audio. Reference in the same run: a bare
// decoding loop over the same Ogg file (the library's read call and nothing
// else). Each figure is the time per one-second part and its ratio to the
// reference; the two-stream case is the worst a timer pass of 10 ms meets.
//
// Mixing one second with every channel busy, with a capture taking the mix
// (a mix that nobody hears is not summed): 24 effects at mixed rates,
// depths, channel counts, pans and volumes, and two 48 kHz music streams.
// Reference in the same run: summing the same 26 voices already converted
// to 44.1 kHz stereo. Figures: the share of real time the mix takes, and
// its ratio to the reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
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

// A capture takes the mix while it lives: the channels decode and the mixer
// sums only what someone hears.
class Heard {
public:
  Heard() { platform::audio::HeadlessCapture(true); }
  ~Heard() {
    platform::audio::HeadlessCapture(false);
    platform::audio::HeadlessTakeCapture();
  }
  Heard(const Heard&) = delete;
  Heard& operator=(const Heard&) = delete;
};

// Starts looping streams on the channels and refills part 0 of each per
// iteration, as a timer pass does when the cursor has moved on.
void Refill(benchmark::State& state, std::vector<std::string> names) {
  const Heard heard;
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

// ---- mixing ----------------------------------------------------------------------

constexpr uint32_t kPassFrames = 441;  // 10 ms of the mix
constexpr int kVoices = 26;

struct Voice {
  uint32_t rate;
  uint16_t channels;
  uint16_t bits;
  float pitch;
  float x, y;  // placed around the listener (pans), or flat at x = y = 0
  float volume;
};

// The 24 effects; the two streams are 48 kHz 16-bit stereo.
constexpr Voice kEffects[kEffectChannels] = {
    {8000, 1, 8, 0, 0, 0, 0.9f},         {11025, 1, 16, 0, -200, 50, 1.0f},  {16000, 2, 16, 0, 120, 80, 0.7f},
    {22050, 1, 16, 0, 0, 0, 0.5f},       {22050, 2, 8, 1.5f, -90, -40, 0.8f}, {32000, 2, 16, 0, 300, 10, 1.0f},
    {44100, 1, 16, 0, 0, 0, 0.6f},       {44100, 2, 16, 0, 10, 250, 0.9f},    {48000, 2, 16, 0, 0, 0, 0.4f},
    {24000, 1, 8, 0.8f, -30, 60, 1.0f},  {12000, 1, 16, 2.0f, 0, 0, 0.7f},   {44100, 2, 16, 1.2f, 200, -200, 1.0f},
    {22050, 1, 16, 0.5f, 0, 0, 0.3f},    {11025, 2, 16, 0, 50, 50, 0.9f},    {16000, 1, 16, 0, 0, 0, 1.0f},
    {32000, 1, 16, 0.9f, -150, 0, 0.8f}, {44100, 1, 8, 0, 0, 0, 0.5f},       {48000, 1, 16, 0, 80, -20, 1.0f},
    {22050, 2, 16, 0, 0, 0, 0.6f},       {8000, 2, 16, 3.0f, 20, 20, 1.0f},  {44100, 2, 16, 0, 0, 0, 0.2f},
    {32000, 2, 8, 1.1f, -60, 300, 0.9f}, {11025, 1, 16, 0, 0, 0, 0.75f},     {24000, 2, 16, 0, 100, 100, 1.0f},
};

// A tone of the voice's own frequency at a rate and format.
std::vector<uint8_t> ToneBytes(int voice, uint32_t rate, uint16_t channels, uint16_t bits, uint32_t frames) {
  const double hz = 110.0 + 37.0 * voice;
  std::vector<uint8_t> out;
  out.reserve(size_t{frames} * channels * bits / 8);
  for (uint32_t i = 0; i < frames; ++i) {
    for (uint16_t c = 0; c < channels; ++c) {
      const double v = 0.3 * std::sin(2 * 3.14159265 * hz * i / rate + c);
      if (bits == 8) {
        out.push_back(static_cast<uint8_t>(128 + std::lrint(v * 127)));
      } else {
        const auto sample = static_cast<uint16_t>(static_cast<int16_t>(std::lrint(v * 32767)));
        out.push_back(static_cast<uint8_t>(sample));
        out.push_back(static_cast<uint8_t>(sample >> 8));
      }
    }
  }
  return out;
}

struct MixScene {
  TempDir dir;
  // The reference's voices: one second of 44.1 kHz stereo each, with the
  // gains the mixer applies.
  std::vector<std::vector<int16_t>> converted;
  std::vector<std::pair<float, float>> gains;
  bool ready = false;

  MixScene() {
    for (int v = 0; v < kEffectChannels; ++v) {
      const Voice& voice = kEffects[v];
      const std::string name = "se/v" + std::to_string(v) + ".wav";
      dir.Write(name, MakeWav({.channels = voice.channels, .rate = voice.rate, .bits = voice.bits,
                               .data = ToneBytes(v, voice.rate, voice.channels, voice.bits, voice.rate * 2)}));
      const int mode = voice.x != 0 || voice.y != 0 ? kPlacementPlaced : kPlacementFlat;
      if (SndStartEffect((dir / name).c_str(), voice.x, voice.y, 0, mode, 1, voice.volume, 0, 1.0f, v, voice.pitch) !=
          v)
        return;
    }
    for (int s = 0; s < kStreamChannels; ++s) {
      const std::string name = "bgm/s" + std::to_string(s) + ".wav";
      dir.Write(name, MakeWav({.channels = 2, .rate = 48000, .data = ToneBytes(30 + s, 48000, 2, 16, 48000 * 4)}));
      if (SndStreamPlay(s, (dir / name).c_str(), 0, 0, 48000 * 4, 1) != 1) return;
    }
    SoundEngine& engine = GetSoundEngine();
    for (int v = 0; v < kVoices; ++v) {
      const std::vector<uint8_t> bytes = ToneBytes(v, platform::audio::kMixRate, 2, 16, platform::audio::kMixRate);
      std::vector<int16_t> samples(bytes.size() / 2);
      std::memcpy(samples.data(), bytes.data(), bytes.size());
      converted.push_back(std::move(samples));
      const SoundChannel& c = v < kEffectChannels ? engine.effects[v] : engine.streams[v - kEffectChannels];
      int32_t volume = 0;
      int32_t pan = 0;
      platform::audio::GetVolume(c.Buffer(), &volume);
      platform::audio::GetPan(c.Buffer(), &pan);
      const float gain = platform::audio::GainOf(volume);
      gains.emplace_back(gain * (pan > 0 ? platform::audio::GainOf(-pan) : 1.0f),
                         gain * (pan < 0 ? platform::audio::GainOf(pan) : 1.0f));
    }
    ready = true;
  }
};

MixScene& Scene() {
  static MixScene scene;
  return scene;
}

// One second of the reference, in 10 ms pieces as the mixer runs.
void SumConverted(const MixScene& scene, int16_t* out) {
  float sum[kPassFrames * 2];
  for (uint32_t at = 0; at < platform::audio::kMixRate; at += kPassFrames) {
    std::fill(std::begin(sum), std::end(sum), 0.0f);
    for (int v = 0; v < kVoices; ++v) {
      const int16_t* in = scene.converted[v].data() + size_t{at} * 2;
      const float left = scene.gains[v].first;
      const float right = scene.gains[v].second;
      for (uint32_t i = 0; i < kPassFrames; ++i) {
        sum[i * 2] += in[i * 2] * left;
        sum[i * 2 + 1] += in[i * 2 + 1] * right;
      }
    }
    for (uint32_t i = 0; i < kPassFrames * 2; ++i)
      out[size_t{at} * 2 + i] = static_cast<int16_t>(std::clamp<long>(std::lrint(sum[i]), -32768, 32767));
  }
}

// Seconds per second of mix for the reference, best of 5 rounds of 4.
double SumSeconds() {
  static const double seconds = [] {
    std::vector<int16_t> out(size_t{platform::audio::kMixRate} * 2);
    double best = 1e9;
    for (int r = 0; r < 5; ++r) {
      const auto start = Clock::now();
      for (int i = 0; i < 4; ++i) {
        SumConverted(Scene(), out.data());
        benchmark::DoNotOptimize(out.data());
      }
      best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / 4);
    }
    return best;
  }();
  return seconds;
}

void ReportMix(benchmark::State& state, Clock::time_point start) {
  const double per_second =
      std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
  state.counters["real_time"] = per_second;  // share of real time
  state.counters["x_sum"] = per_second / SumSeconds();
}

// The mixer over the 26 channels, 10 ms at a time, as an output callback
// asks for it.
void BM_MixSecond_26Voices(benchmark::State& state) {
  if (!Scene().ready) state.SkipWithError("the voices do not start");
  SumSeconds();
  const Heard heard;
  const auto start = Clock::now();
  for (auto _ : state) {
    for (uint32_t at = 0; at < platform::audio::kMixRate; at += kPassFrames) platform::audio::HeadlessAdvance(kPassFrames);
    benchmark::DoNotOptimize(platform::audio::HeadlessTakeCapture());
  }
  ReportMix(state, start);
}
BENCHMARK(BM_MixSecond_26Voices)->Unit(benchmark::kMillisecond);

void BM_SumConverted_26Voices(benchmark::State& state) {
  std::vector<int16_t> out(size_t{platform::audio::kMixRate} * 2);
  const auto start = Clock::now();
  for (auto _ : state) {
    SumConverted(Scene(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  ReportMix(state, start);
}
BENCHMARK(BM_SumConverted_26Voices)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (SndInit(nullptr) != 1) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SndShutdown();
  return 0;
}
