// The SDL2 audio output on SDL's disk driver, which writes exactly the bytes
// the callback mixes to a file.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/audio.h"
#include "tests/platform/audio_buffers.h"
#include "tests/support/env_var.h"
#include "tests/support/temp_dir.h"

namespace {

namespace audio = platform::audio;

// The same sounds on any device, started at once: a looping 22,050 Hz stereo
// buffer with volume and pan under a one-shot 8-bit mono one at 11,025 Hz.
// Both stay well above silence, so no mixed frame is 0 on either side.
audio::Buffer* StartSounds(audio::Device* device) {
  audio::Buffer* primary = audio::CreatePrimaryBuffer(device);
  EXPECT_TRUE(audio::SetFormat(primary, Pcm(2, 44100, 16)));
  std::vector<uint8_t> stereo;
  for (uint32_t i = 0; i < 4410; ++i) {
    for (const uint32_t v : {4000 + i * 37 % 3000, 3000 + i * 53 % 2000}) {
      stereo.push_back(static_cast<uint8_t>(v));
      stereo.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  audio::Buffer* loop = FilledBuffer(device, Pcm(2, 22050, 16), stereo);
  audio::SetVolume(loop, -300);
  audio::SetPan(loop, 450);
  audio::Play(loop, true);
  std::vector<uint8_t> mono;
  for (uint32_t i = 0; i < 2205; ++i) mono.push_back(static_cast<uint8_t>(140 + i % 100));
  audio::Play(FilledBuffer(device, Pcm(1, 11025, 8), mono), false);
  return primary;
}

std::vector<int16_t> ReadSamples(const std::string& path) {
  std::vector<int16_t> samples;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return samples;
  uint8_t pair[2];
  while (std::fread(pair, 1, 2, f) == 2) samples.push_back(static_cast<int16_t>(pair[0] | pair[1] << 8));
  std::fclose(f);
  return samples;
}

uintmax_t SizeOf(const std::string& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// Follows a file as it grows, reading only what was appended, and counts
// the stereo 16-bit frames from the first that is not silent.
class MixWatch {
public:
  MixWatch(std::string path, uintmax_t from) : path_(std::move(path)), offset_(from) {}
  // The mixed frames written so far.
  size_t Mixed() {
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    if (f == nullptr) return mixed_;
    if (std::fseek(f, static_cast<long>(offset_), SEEK_SET) == 0) {
      uint8_t frame[4];
      while (std::fread(frame, 1, sizeof frame, f) == sizeof frame) {
        offset_ += sizeof frame;
        if (mixed_ > 0 || frame[0] != 0 || frame[1] != 0 || frame[2] != 0 || frame[3] != 0) ++mixed_;
      }
    }
    std::fclose(f);
    return mixed_;
  }

private:
  std::string path_;
  uintmax_t offset_;
  size_t mixed_ = 0;
};

TEST(AudioSdl2, TheDiskDriversFileIsTheHeadlessMixBitForBit) {
  TempDir dir;
  const std::string file = dir / "mix.raw";
  std::vector<int16_t> written;
  {
    EnvVar backend("KESTROVA_AUDIO", "sdl2"), driver("SDL_AUDIODRIVER", "disk"), path("SDL_DISKAUDIOFILE", file.c_str());
    // A millisecond a callback, some ninety times as fast as the sound
    // plays: the file stays small enough to follow.
    EnvVar delay("SDL_DISKAUDIODELAY", "1");
    audio::Device* device = audio::OpenDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(audio::CanSuggestAdpcm());
    audio::Buffer* primary = StartSounds(device);
    // The output writes silence until the primary buffer plays, then the mix
    // until it stops again. How much silence comes first depends on when the
    // output thread sees the primary play: the wait is for the mix itself.
    MixWatch watch(file, SizeOf(file));
    ASSERT_TRUE(audio::Play(primary, true));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (watch.Mixed() < 32 * 1024 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    audio::Stop(primary);
    audio::CloseDevice(device);
    written = ReadSamples(file);
  }

  size_t start = 0;
  while (start < written.size() && written[start] == 0 && written[start + 1] == 0) start += 2;
  size_t end = start;
  while (end < written.size() && (written[end] != 0 || written[end + 1] != 0)) end += 2;
  ASSERT_GE(end - start, 2u * 16384) << "at least 16 callbacks of mix";
  for (size_t i = end; i < written.size(); ++i) ASSERT_EQ(written[i], 0) << "silence once stopped, at " << i;

  EnvVar backend("KESTROVA_AUDIO", "headless");
  audio::Device* device = audio::OpenDevice();
  ASSERT_NE(device, nullptr);
  StartSounds(device);
  audio::HeadlessCapture(true);
  audio::HeadlessAdvance(static_cast<uint32_t>((end - start) / 2));
  audio::HeadlessCapture(false);
  const std::vector<int16_t> captured = audio::HeadlessTakeCapture();
  audio::CloseDevice(device);
  ASSERT_EQ(captured.size(), end - start);
  EXPECT_TRUE(std::equal(captured.begin(), captured.end(), written.begin() + static_cast<ptrdiff_t>(start)));
}

// With no output to be had the device does not open, and the game runs on
// without sound, saying so in one line on the error output; the next open is
// not hindered by the failed one, and a device that opens says nothing.
TEST(AudioSdl2, AFailedOpenMeansNoDeviceAndOneLine) {
  EnvVar backend("KESTROVA_AUDIO", "sdl2");
  TempDir dir;
  const auto one_line = [](const std::string& said) {
    return said.rfind("audio: no usable sound device (", 0) == 0 &&
           said.find("); the game runs without sound\n") != std::string::npos &&
           std::count(said.begin(), said.end(), '\n') == 1;
  };
  {
    EnvVar driver("SDL_AUDIODRIVER", "no-such-driver");
    testing::internal::CaptureStderr();
    EXPECT_EQ(audio::OpenDevice(), nullptr) << "no audio at all";
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(one_line(said)) << said;
  }
  {
    // ALSA looks for a card that is not there: its own reports stay quiet.
    EnvVar driver("SDL_AUDIODRIVER", "alsa"), device("AUDIODEV", "hw:97,0");
    testing::internal::CaptureStderr();
    EXPECT_EQ(audio::OpenDevice(), nullptr) << "no such card";
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(one_line(said)) << said;
  }
  {
    // The driver starts, but its device cannot be opened.
    EnvVar driver("SDL_AUDIODRIVER", "disk"), path("SDL_DISKAUDIOFILE", (dir / "no/such/folder.raw").c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(audio::OpenDevice(), nullptr) << "no device";
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(one_line(said)) << said;
  }
  EnvVar driver("SDL_AUDIODRIVER", "disk"), path("SDL_DISKAUDIOFILE", (dir / "mix.raw").c_str());
  testing::internal::CaptureStderr();
  audio::Device* device = audio::OpenDevice();
  // SDL's disk driver announces itself; the backend adds nothing.
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("audio:"), std::string::npos);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(audio::OpenDevice(), nullptr) << "one device at a time";
  audio::CloseDevice(device);
  EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL ends with the device";
}

}  // namespace
