// Starts the sound engine on the headless device with the manual clock, and
// drives it as the sound thread does: 10 ms of mix, then one pass.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/os.h"
#include "shell/system_data.h"
#include "sound/sound_engine.h"
#include "tests/support/temp_dir.h"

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
    GetSoundEngine().stream_attenuation = 0;
    GetSystemData().SetByte(35, 1);
    platform::UseManualClock(false);
  }

  // Runs whole 10 ms passes.
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10) {
      platform::audio::HeadlessAdvance(441);
      platform::AdvanceManualClock(10000);
      SndProcessQueue();
    }
  }

  // Left and right samples mixed since the last call.
  static std::vector<int16_t> Captured() { return platform::audio::HeadlessTakeCapture(); }

  std::string Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
    dir_.Write(relative, bytes);
    return dir_ / relative;
  }

  static SoundChannel& Stream(int channel) { return GetSoundEngine().streams[channel]; }
  static int32_t Volume(int channel) {
    int32_t volume = 1;
    platform::audio::GetVolume(Stream(channel).Buffer(), &volume);
    return volume;
  }

  TempDir dir_;
};
