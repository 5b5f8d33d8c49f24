// Starts the sound engine on the headless device with the manual clock and
// its timer in manual mode, and drives it as the sound thread does: 10 ms of
// mix, then the pass that is due.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/os.h"
#include "platform/timer/timer.h"
#include "shell/system_data.h"
#include "sound/sound_engine.h"
#include "tests/support/sound_writer.h"
#include "tests/support/temp_dir.h"

// 16-bit stereo at 44,100 Hz in which every frame tells its own number:
// left the low 15 bits, right the rest.
inline std::vector<uint8_t> CountingWav(uint32_t frames) {
  std::vector<int16_t> samples;
  for (uint32_t i = 0; i < frames; ++i) {
    samples.push_back(static_cast<int16_t>(i & 0x7FFF));
    samples.push_back(static_cast<int16_t>(i >> 15));
  }
  return MakeWav({.channels = 2, .rate = 44100, .data = Pcm16(samples)});
}

// The number a frame of a counting file's mix tells.
inline uint32_t FrameNumber(const std::vector<int16_t>& mix, size_t frame) {
  return static_cast<uint32_t>(mix[frame * 2]) | static_cast<uint32_t>(mix[frame * 2 + 1]) << 15;
}

// The buffer volume, in hundredths of a decibel, of an attenuation.
inline int32_t VolumeOf(int attenuation) {
  const double f = attenuation / 10000.0;
  return static_cast<int32_t>(-10000.0 * f * f * f);
}

class SoundTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::UseManualClock(true, 1000000);
    ASSERT_EQ(SndInit(nullptr), 1);
    platform::audio::HeadlessCapture(true);
  }
  void TearDown() override {
    platform::audio::HeadlessCapture(false);
    platform::audio::HeadlessTakeCapture();
    platform::audio::SetAppActive(true);
    platform::audio::HeadlessSetAdpcm(true);
    SndShutdown();
    // The engine keeps its levels and listener for the whole run.
    SoundEngine& e = GetSoundEngine();
    e.stream_attenuation = 0;
    for (int i = 0; i < 3; ++i) e.listener_position[i] = e.listener_front[i] = 0.0f;
    GetSystemData().SetByte(35, 1);
    platform::UseManualClock(false);
  }

  // Runs whole 10 ms passes.
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10) {
      platform::audio::HeadlessAdvance(441);
      platform::AdvanceManualClock(10000);
      platform::timer::RunDue();
    }
  }

  // Left and right samples mixed since the last call.
  static std::vector<int16_t> Captured() { return platform::audio::HeadlessTakeCapture(); }

  std::string Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
    dir_.Write(relative, bytes);
    return dir_ / relative;
  }

  static SoundChannel& Stream(int channel) { return GetSoundEngine().streams[channel]; }
  static SoundChannel& Effect(int channel) { return GetSoundEngine().effects[channel]; }
  static int32_t Volume(int channel) { return BufferVolume(Stream(channel)); }
  static int32_t BufferVolume(const SoundChannel& c) {
    int32_t volume = 1;
    platform::audio::GetVolume(c.Buffer(), &volume);
    return volume;
  }
  static int32_t BufferPan(const SoundChannel& c) {
    int32_t pan = 1;
    platform::audio::GetPan(c.Buffer(), &pan);
    return pan;
  }

  TempDir dir_;
};
