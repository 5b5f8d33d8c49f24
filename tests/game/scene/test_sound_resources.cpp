// The sound part of the resource load, on the sample data's sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "game/scene/sound_resources.h"
#include "tests/sound/sound_table_fixture.h"

namespace {

using SoundResourcesTest = SoundTableTest;

}  // namespace

// The tables load in their order with the settings' option levels, and
// music track 1, its SEs and voices play.
TEST_F(SoundResourcesTest, TheSampleSoundsLoadAndPlay) {
  for (const auto& [relative, bytes] : SampleSoundFiles()) Write(relative, bytes);
  // Three different levels are stored before the load, so a level that reaches the wrong volume
  // shows up in the checks below.
  GetSystemData().SetByte(kSysMusicLevel, 7);
  GetSystemData().SetByte(kSysSELevel, 4);
  GetSystemData().SetByte(kSysVoiceLevel, 2);
  EnvSEController env;
  LoadSoundResources(bgm(), table(), env);
  EXPECT_EQ(bgm().GetBGMVolumeLevel(), 7);
  EXPECT_EQ(table().GetSEVolumeLevel(), 4);
  EXPECT_EQ(table().GetVoiceVolumeLevel(), 2);
  EXPECT_EQ(env.table, &table());
  // The environment sounds follow the SE level, 4 of 9, or about 0.44; the voice level would give
  // 2 / 9.
  EXPECT_FLOAT_EQ(env.optionFactor, 4.0f / 9.0f);
  EXPECT_FLOAT_EQ(table().distanceFactor, 10.0f);
  EXPECT_STREQ(table().se[3].name, "se003");
  EXPECT_STREQ(table().voices[1].name, "v0001");
  EXPECT_EQ(table().voices[1].channel, 1u);

  bgm().SetBGMVolumeLevel(9);
  bgm().StartBGM(1, 0, 0, 0);
  EXPECT_EQ(table().PlaySEOrVoice(2, 100, 0, 0, 0, 1), 1);
  EXPECT_EQ(table().PlaySEOrVoice(0, 100, 0, 0, 1, 1), 1);
  Run(10);
  EXPECT_EQ(table().CountSEPlaying(2), 1);
  EXPECT_EQ(SndIsIdPlaying(0x10000001), 1);
  EXPECT_GT(bgm().IsBGMPlaying(), 0);
  Run(2000);
  // The effects are stopped and the output captured so far is thrown away, in that order, so that
  // the next 3000 steps hold the music without them.
  table().StopAllSE();
  Captured();
  Run(3000);
  const std::vector<int16_t> music = Captured();
  // Samples are signed, so the loudest is picked by magnitude: -9000 beats 5000. std::abs works on
  // int here, so even -32768 does not overflow.
  const int16_t loudest = *std::max_element(music.begin(), music.end(),
                                            [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); });
  EXPECT_GT(std::abs(loudest), 8000) << "track 1 loops on, not silence";
}
