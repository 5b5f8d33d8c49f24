// The sound-effect and voice tables: reading them, flat and placed playback,
// the replay guard, the voice replacement rule, fades, stops and levels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/sys/byte_order.h"
#include "sound/sound_interface.h"
#include "tests/sound/sound_table_fixture.h"
#include "tests/support/game_table_writer.h"
#include "tests/support/lz_writer.h"

namespace {

// Voice channel 3's sound id.
constexpr int32_t kChannel3 = 0x10000003;

class SETableTest : public SoundTableTest {
protected:
  // Voices 0 to 3 on channel 3 with replacement modes 0, 1, 2 and 0, from
  // files named by the voice id.
  void BuildVoices() {
    dir_.Write("inc/vch.h", std::string("#define VCH_A 3\r\n"));
    dir_.Write("inc/vid.h", std::string("#define V_CUT 0\r\n#define V_KEEP 1\r\n#define M_CUT 0\r\n#define M_KEEP 1\r\n"));
    WriteLang("script/inccc.scp", "#include \"inc/vch.h\"\r\n");
    WriteLang("script/inccc2.scp", "#include \"inc/vid.h\"\r\n");
    Write("lang/ja/text/voice.tbb", MakeVoiceTable({{.id = "V_CUT", .file = "v0", .mode = "M_CUT", .channel = "VCH_A"},
                                                    {.id = "V_KEEP", .file = "v1", .mode = "M_KEEP", .channel = "VCH_A"},
                                                    {.id = "2", .file = "v2", .mode = "2", .channel = "VCH_A"},
                                                    {.id = "3", .file = "v3", .mode = "0", .channel = "3"}})
                                        .Bytes());
    for (int i = 0; i < 4; ++i) LevelFile("voice/v" + std::to_string(i) + ".wav");
  }
};

// The SE table file of records given whole, with the count said.
std::vector<uint8_t> CountedFile(uint32_t count, size_t records) {
  std::vector<SeEntry> entries(records);
  for (size_t i = 0; i < records; ++i) entries[i].name = "e" + std::to_string(i);
  return CountedTableFile(count, SeRecords(entries));
}

}  // namespace

TEST_F(SETableTest, ReadsEveryFieldOfTheSERecords) {
  Write("text/setbl.tbb", MakeSeTable({{.name = "hit", .pitchStep = -3, .volume = -20, .flat = 1, .replayLimit = -1},
                                       {.name = "abcdefghijkl", .volume = 100, .replayLimit = 5}}));
  static SERecord records[kSECount];
  ASSERT_EQ(ReadSETable((dir_ / "text/setbl.tbl").c_str(), records), 2);
  EXPECT_STREQ(records[0].name, "hit");
  EXPECT_EQ(records[0].pitchStep, -3);
  EXPECT_EQ(records[0].volume, -20);
  EXPECT_EQ(records[0].flat, 1);
  EXPECT_EQ(records[0].replayLimit, -1);
  // A name that fills its field has no terminator in the file.
  EXPECT_STREQ(records[1].name, "abcdefghijkl");
  EXPECT_EQ(records[1].replayLimit, 5);
  EXPECT_STREQ(records[2].name, "");
}

// The count is believed only as far as the block's records go, and the
// table holds 1000.
TEST_F(SETableTest, TheCountIsCheckedAgainstTheRecordsUnpacked) {
  struct Case {
    uint32_t count;
    size_t records;
    int32_t read;
  } const cases[] = {{2, 2, 2}, {500, 2, 2}, {0xFFFFFFFF, 3, 3}, {1, 3, 1}, {0, 3, 0}, {1001, 1001, 1000}};
  static SERecord records[kSECount];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Write("text/setbl.tbb", CountedFile(c.count, c.records));
    ASSERT_EQ(ReadSETable((dir_ / "text/setbl.tbl").c_str(), records), c.read);
    if (c.read > 0) { EXPECT_EQ(std::string(records[c.read - 1].name), "e" + std::to_string(c.read - 1)); }
    if (c.read < kSECount) { EXPECT_STREQ(records[c.read].name, ""); }
  }
  // A block cut short, a file of only the count, no file.
  std::vector<uint8_t> cut = CountedFile(2, 2);
  cut.resize(cut.size() - 4);
  for (const std::vector<uint8_t>& bytes : {cut, std::vector<uint8_t>{2, 0, 0, 0}}) {
    Write("text/setbl.tbb", bytes);
    EXPECT_EQ(ReadSETable((dir_ / "text/setbl.tbl").c_str(), records), 0);
    EXPECT_STREQ(records[0].name, "");
  }
  EXPECT_EQ(ReadSETable((dir_ / "text/none.tbl").c_str(), records), 0);
}

TEST_F(SETableTest, TheVoiceTableReadsItsSymbolsThroughTheDefinitions) {
  BuildVoices();
  Write("lang/ja/text/voice.tbb",
        MakeVoiceTable({{.id = "V_KEEP", .file = "averylongname", .value = "77", .volume = "-5", .flat = "1",
                         .mode = "M_KEEP", .channel = "VCH_A"},
                        {.id = "1099", .file = "last", .mode = "7", .channel = "9"},
                        {.id = "1100", .file = "beyond"},
                        {.id = "-1", .file = "negative"},
                        {.id = "", .file = "empty"},
                        {.id = "/5", .file = "comment"}})
            .Bytes());
  BuildTable({});
  const VoiceRecord& v = table().voices[1];
  EXPECT_STREQ(v.name, "averylongna") << "11 characters are kept";
  EXPECT_EQ(v.value, 77);
  EXPECT_EQ(v.volume, -5);
  EXPECT_EQ(v.flat, 1);
  EXPECT_EQ(v.mode, kVoiceReplaceRefuse);
  EXPECT_EQ(v.channel, 3u);
  EXPECT_STREQ(table().voices[1099].name, "last");
  EXPECT_EQ(table().voices[1099].mode, 7);
  EXPECT_EQ(table().voices[1099].channel, 9u);
  EXPECT_STREQ(table().voices[0].name, "") << "the comment row and the rows out of range add nothing";
  EXPECT_STREQ(table().voices[5].name, "");
  EXPECT_EQ(game().scriptText.FindSlot(1), nullptr) << "the definitions are let go";

  // Without the table every voice is empty and plays nothing.
  dir_.Write("lang/ja/text/voice.tbb", std::string());
  BuildTable({});
  EXPECT_STREQ(table().voices[1].name, "");
}

// 100 percent of a record volume of 100 at level 9 plays at full volume;
// the level, the record's volume, the pitch and the sound id all come from
// the table.
TEST_F(SETableTest, FlatPlaybackTakesLevelVolumePitchAndSoundIdFromTheTable) {
  BuildTable({{.name = "full"}, {.name = "half", .volume = 50}, {.name = "up", .pitchStep = 12}, {.name = "down", .pitchStep = -12}});
  for (const char* name : {"full", "half", "up", "down"}) LevelFile(std::string("se/") + name + ".wav");
  EXPECT_EQ(table().PlaySEOrVoice(0, 100, 0, 40, 0, 1), 1);
  EXPECT_EQ(table().PlaySEOrVoice(1, 100, 0, 41, 0, 1), 1);
  EXPECT_EQ(table().PlaySEOrVoice(2, 100, 0, 42, 0, 1), 1);
  EXPECT_EQ(table().PlaySEOrVoice(3, 100, 0, 43, 0, 1), 1);
  Run(10);
  table().SetSEVolumeLevel(0);
  EXPECT_EQ(table().PlaySEOrVoice(0, 100, 0, 44, 0, 1), 1);
  Run(10);
  const struct {
    int32_t sound_id;
    int32_t volume;
    uint32_t rate;
  } expected[] = {{40, 0, 22050}, {41, VolumeOf(5000), 22050}, {42, 0, 31183}, {43, 0, 15592}, {44, -10000, 22050}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.sound_id);
    const int channel = ChannelOf(e.sound_id);
    ASSERT_GE(channel, 0);
    EXPECT_FALSE(Effect(channel).IsPlaced());
    EXPECT_EQ(BufferVolume(Effect(channel)), e.volume);
    platform::audio::WaveFormat format;
    ASSERT_TRUE(platform::audio::GetFormat(Effect(channel).Buffer(), &format));
    EXPECT_EQ(format.samples_per_sec, e.rate);
  }
  // Ids outside the table are refused.
  EXPECT_EQ(table().PlaySEOrVoice(1000, 100, 0, 45, 0, 1), 0);
  EXPECT_EQ(table().PlaySEOrVoice(-1, 100, 0, 45, 0, 1), 0);
  EXPECT_EQ(table().PlaySEOrVoice(1100, 100, 0, 45, 1, 1), 0);
  EXPECT_EQ(table().PlaySEOrVoice3D(1000, 0, 0, 0, 100, 0, 45, 1, 1.0f, 0), 0);
}

TEST_F(SETableTest, AReplayLimitOfFiveTicksStartsTheSEOnce) {
  BuildTable({{.name = "step", .replayLimit = 5}, {.name = "free"}});
  LevelFile("se/step.wav");
  LevelFile("se/free.wav");
  EXPECT_EQ(table().PlaySEOrVoice(0, 100, 0, 0, 0, 1), 1);
  table().UpdateSE();
  EXPECT_EQ(table().PlaySEOrVoice(0, 100, 0, 0, 0, 1), 0) << "the next tick";
  EXPECT_EQ(table().PlaySEOrVoice3D(0, 1, 2, 3, 100, 0, 0, 1, 1.0f, 0), 0) << "placed requests are guarded always";
  EXPECT_EQ(table().PlaySEOrVoiceAny(0, 100, 0, 0, 0), 1) << "unless asked not to be";
  for (int t = 0; t < 3; ++t) table().UpdateSE();
  EXPECT_EQ(table().CheckSELimit(0), 1) << "4 ticks";
  table().UpdateSE();
  EXPECT_EQ(table().PlaySEOrVoice(0, 100, 0, 0, 0, 1), 1) << "5 ticks";

  // Two requests of an SE without a limit before the same pass start once.
  EXPECT_EQ(table().PlaySEOrVoice(1, 100, 0, 0, 0, 1), 1);
  EXPECT_EQ(table().PlaySEOrVoice(1, 100, 0, 0, 0, 1), 1);
  Run(10);
  EXPECT_EQ(table().CountSEPlaying(1), 1);
  EXPECT_EQ(table().CountSEPlaying(0), 1);
}

// The guard counts measured ticks: at 60 frames a second two updates make
// one tick.
TEST_F(SETableTest, TheReplayGuardCountsMeasuredTicks) {
  BuildTable({{.name = "step", .replayLimit = 2}});
  GetSystemData().SetByte(kSysFrameRate, 1);
  DecodeFrameRate();
  SetMeasuredFrameTime(16667);
  ASSERT_EQ(table().CheckSELimit(0), 0);
  for (int update = 1; update <= 4; ++update) {
    table().UpdateSE();
    EXPECT_EQ(table().CheckSELimit(0), update < 4 ? 1 : 0) << update;
  }
}

// Guard slots are never given back: the 33rd SE takes the slot that runs
// out first.
TEST_F(SETableTest, AFullGuardReplacesTheSlotThatRunsOutFirst) {
  std::vector<SeEntry> entries(40, SeEntry{.replayLimit = 10});
  entries[1].replayLimit = 3;
  BuildTable(entries);
  for (int32_t id = 0; id < 32; ++id) ASSERT_EQ(table().CheckSELimit(id), 0);
  table().UpdateSE();
  EXPECT_EQ(table().CheckSELimit(32), 0);
  EXPECT_EQ(table().guards[1].id, 32);
  EXPECT_EQ(table().guards[1].ticksLeft, 10);
  EXPECT_EQ(table().CheckSELimit(1), 0) << "its guard went with the slot";
  EXPECT_EQ(table().guards[0].id, 1) << "the first of the slots with the fewest ticks";
}

TEST_F(SETableTest, VoiceModesCutRefuseOrShareABusyChannel) {
  BuildVoices();
  BuildTable({});
  ASSERT_EQ(table().PlaySEOrVoice(3, 100, 0, 99, 1, 1), 1);
  Run(10);
  ASSERT_EQ(SndCountPlaying("v3"), 1);
  EXPECT_EQ(SndIsIdPlaying(kChannel3), 1) << "a voice plays under its channel's sound id";

  EXPECT_EQ(table().PlaySEOrVoice(1, 100, 0, 0, 1, 1), 0) << "mode 1 is refused";
  EXPECT_EQ(table().PlaySEOrVoice(2, 100, 0, 0, 1, 1), 1) << "mode 2 plays beside it";
  Run(10);
  EXPECT_EQ(SndCountPlaying("v3"), 1);
  EXPECT_EQ(SndCountPlaying("v2"), 1);

  EXPECT_EQ(table().PlaySEOrVoice(0, 100, 0, 0, 1, 1), 1) << "mode 0 cuts the old voices off";
  EXPECT_EQ(SndCountPlaying("v3"), 0);
  EXPECT_EQ(SndCountPlaying("v2"), 0);
  Run(10);
  EXPECT_EQ(SndCountPlaying("v0"), 1);
  table().StopVoiceById(0);
  EXPECT_EQ(SndIsIdPlaying(kChannel3), 0);
}

TEST_F(SETableTest, PlacedPlaybackOfAFlatEntryPlaysItFlat) {
  BuildTable({{.name = "flat", .flat = 1, .replayLimit = 5}});
  LevelFile("se/flat.wav");
  EXPECT_EQ(table().PlaySEOrVoice3D(0, 500, 0, 0, 100, 0, 7, 1, 1.0f, 0), 0);
  Run(10);
  const int channel = ChannelOf(7);
  ASSERT_GE(channel, 0);
  EXPECT_FALSE(Effect(channel).IsPlaced());
  EXPECT_EQ(BufferVolume(Effect(channel)), 0);
  EXPECT_EQ(table().PlaySEOrVoice3D(0, 500, 0, 0, 100, 0, 7, 1, 1.0f, 0), 0);
  Run(10);
  EXPECT_EQ(table().CountSEPlaying(0), 1) << "the flat playback keeps the replay guard";
}

// Heard where it is, a sound is quieter farther away; heard by its
// direction only, it is as loud at any distance, and a sound at the
// listener itself is heard there.
TEST_F(SETableTest, PlacedSoundsAreHeardWhereTheyAreOrByTheirDirection) {
  BuildTable({{.name = "tone"}});
  LevelFile("se/tone.wav");
  const float listener[3] = {100, 0, 0};
  const float front[3] = {0, 1, 0};
  table().SetSoundListener(listener, front);
  struct Case {
    float x;
    int32_t true_position;
    int32_t attenuation;
  } const cases[] = {
      {120, 1, 4545},   // 20 units, distance scale 10 x 1: level (800 - 200) / 11
      {140, 1, 6363},   // 40 units
      {110, 0, 2728},   // the direction only: 1000 units at scale 0.0001
      {5100, 0, 2728},
      {100, 0, 2727},   // at the listener
  };
  int32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    ASSERT_EQ(table().PlaySEOrVoice3D(0, c.x, 0, 0, 100, 0, id, c.true_position, 1.0f, 0), 1);
    Run(10);
    const int channel = ChannelOf(id++);
    ASSERT_GE(channel, 0);
    EXPECT_TRUE(Effect(channel).IsPlaced());
    EXPECT_EQ(BufferVolume(Effect(channel)), VolumeOf(c.attenuation));
  }
  EXPECT_EQ(BufferPan(Effect(ChannelOf(3))), BufferPan(Effect(ChannelOf(4))));
  EXPECT_EQ(BufferPan(Effect(ChannelOf(5))), 0);
}

TEST_F(SETableTest, LevelsRoundTripThroughTheirAttenuations) {
  BuildTable({});
  const int32_t attenuations[] = {10000, 8888, 7777, 6666, 5555, 4444, 3333, 2222, 1111, 0};
  for (int32_t level = 0; level <= 9; ++level) {
    table().SetSEVolumeLevel(level);
    table().SetVoiceVolumeLevel(9 - level);
    EXPECT_EQ(table().seAttenuation, attenuations[level]);
    EXPECT_EQ(table().GetSEVolumeLevel(), level);
    EXPECT_EQ(table().GetVoiceVolumeLevel(), 9 - level);
    EXPECT_NEAR(table().seLevel, 1.0f - attenuations[level] / 10000.0f, 1e-6f);
  }
}

TEST_F(SETableTest, FadesMoveAPlayingSEAndEndAtTheirLength) {
  BuildTable({{.name = "loop", .volume = 100}});
  LevelFile("se/loop.wav");
  ASSERT_EQ(table().PlaySEOrVoice(0, 100, 1, 21, 0, 1), 1);
  Run(10);
  const int channel = ChannelOf(21);
  ASSERT_GE(channel, 0);
  table().StartSEFade(0, 21, 100, 0, 4);
  // Volumes reach the engine raised to the power 0.25, which a flat
  // channel plays at its 2.5th power.
  const float expected[] = {0.75f, 0.5f, 0.25f, 0.0f};
  for (float v : expected) {
    table().UpdateSE();
    EXPECT_NEAR(Effect(channel).EffectVolume(), std::pow(v, 0.625f), 1e-5f) << v;
  }
  EXPECT_EQ(table().fades[0].soundId, 0) << "the slot is free at the fade's end";

  // A fade of no ticks gets there at once and keeps no slot; one of sound id
  // 0, which names no sound, is dropped.
  table().StartSEFade(0, 21, 0, 100, 0);
  EXPECT_FLOAT_EQ(Effect(channel).EffectVolume(), 1.0f);
  table().StartSEFade(0, 0, 100, 0, 10);
  for (const SEFadeSlot& f : table().fades) {
    EXPECT_EQ(f.soundId, 0);
    EXPECT_EQ(f.length, 0);
  }
  for (int32_t i = 0; i < kSEFadeSlots + 1; ++i) table().StartSEFade(0, 21, 100, 0, 10);
  EXPECT_EQ(table().fades[kSEFadeSlots - 1].soundId, 21);
  table().StopAllSE();
  EXPECT_EQ(table().fades[0].soundId, 0);
  EXPECT_EQ(SndIsIdPlaying(21), 0);
}

TEST_F(SETableTest, StopsByEntryNewestFirstByHandleAndAll) {
  BuildTable({{.name = "a"}, {.name = "b"}});
  LevelFile("se/a.wav");
  LevelFile("se/b.wav");
  table().PlaySEOrVoice(0, 100, 1, 1, 0, 0);
  Run(10);
  table().PlaySEOrVoice(0, 100, 1, 2, 0, 0);
  table().PlaySEOrVoice(1, 100, 1, 3, 0, 0);
  Run(10);
  ASSERT_EQ(table().CountSEPlaying(0), 2);
  table().StopSEOrVoice(0, 1, 0);
  EXPECT_EQ(table().IsSoundPlaying(1), 1);
  EXPECT_EQ(table().IsSoundPlaying(2), 0) << "the newest goes first";
  table().StopSEOrVoice(1000, 5, 0);
  table().StopSoundHandle(1);
  EXPECT_EQ(table().CountSEPlaying(0), 0);
  EXPECT_EQ(table().CountSEPlaying(1000), 0);
  EXPECT_EQ(table().CheckSEFile(999), 1);
  EXPECT_EQ(table().CheckSEFile(1000), 0);
  table().StopAllSE();
  EXPECT_EQ(table().IsSoundPlaying(3), 0);
}

// Without the table built nothing is asked of the engine.
TEST_F(SETableTest, ATableNotBuiltRefusesEverything) {
  SoundTable fresh;
  EXPECT_EQ(fresh.PlaySEOrVoice(0, 100, 0, 0, 0, 1), 0);
  EXPECT_EQ(fresh.PlaySEOrVoice3D(0, 0, 0, 0, 100, 0, 0, 1, 1.0f, 0), 0);
  fresh.StartSEFade(0, 5, 0, 100, 10);
  fresh.UpdateSE();
  fresh.StopAllSE();
  EXPECT_EQ(fresh.CountSEPlaying(0), 0);
}
