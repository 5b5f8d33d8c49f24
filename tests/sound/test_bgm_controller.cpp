// The music controller: the music table, starting and stopping tracks on
// alternate stream channels, loop points, script fades and ducking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/sound_interface.h"
#include "tests/sound/sound_table_fixture.h"
#include "tests/support/ogg_writer.h"

namespace {

// Drives the game's music controller end to end: a test writes wave or Ogg files and a music table
// into the test folder, loads the table, starts tracks, then reads back the channel, the mix or
// the attenuation. Two clocks matter. Run() moves the sound engine in 10 ms passes, which carry
// queued starts and stream fades, while Ticks() moves only the controller's own tick, which
// carries script fades and ducking. Attenuation runs from 0, full level, to 10000, silence. The
// table has to be loaded before the first start.
class BGMTest : public SoundTableTest {
protected:
  void LoadTable(const std::vector<BgmEntry>& entries) {
    Write("text/bgmtbl.tbb", MakeBgmTable(entries));
    bgm().LoadBGMTable();
  }
  // Tracks 3 and 4, counting files that loop whole.
  void TwoTracks() {
    Write("bgm/three.wav", CountingWav(100000));
    Write("bgm/four.wav", CountingWav(100000));
    LoadTable({{.id = 3, .name = "three"}, {.id = 4, .name = "four"}});
  }
  // Compares only the end of the stream's name, so a folder in front doesn't matter. The size
  // check must come first: without it the unsigned subtraction would wrap for a name shorter than
  // the file.
  static bool Plays(int channel, const std::string& file) {
    const std::string name = Stream(channel).Name();
    return Stream(channel).IsStreamActive() && name.size() >= file.size() &&
           name.compare(name.size() - file.size(), file.size(), file) == 0;
  }
  int32_t Channel() { return global().music_channel; }
  // No sound pass runs here and the manual clock stands still, so stream fades don't move during
  // these ticks.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) bgm().UpdateBGM();
  }
};

}  // namespace

TEST_F(BGMTest, ReadsTheMusicTable) {
  std::vector<BgmEntry> entries = {{.id = 5, .name = "song", .loop = 2, .loopStart = 48000, .loopEnd = 96000},
                                   {.id = -2, .name = "bg6999", .loop = 0},
                                   {.id = 7, .name = "abcdefghijkl"}};
  // Ids 100 to 161 bring the table to 65 entries, one more than is read; the last one kept, at
  // index 63, has id 160.
  for (int16_t id = 100; id < 162; ++id) entries.push_back({.id = id, .name = "x"});
  Write("text/bgmtbl.tbb", MakeBgmTable(entries));
  static BGMRecord records[kBGMCount];
  ASSERT_EQ(ReadBGMTable((dir_ / "text/bgmtbl.tbl").c_str(), records), 64) << "64 of 65 records";
  EXPECT_EQ(records[0].id, 5);
  EXPECT_STREQ(records[0].name, "song");
  EXPECT_EQ(records[0].loop, 2);
  EXPECT_EQ(records[0].loopStart, 48000u);
  EXPECT_EQ(records[0].loopEnd, 96000u);
  EXPECT_EQ(records[1].id, -2);
  EXPECT_TRUE(IsSilentTrack(records[1]));
  EXPECT_FALSE(IsSilentTrack(records[0]));
  EXPECT_STREQ(records[2].name, "abcdefghijkl");
  EXPECT_EQ(records[63].id, 160);

  Write("text/bgmtbl.tbb", CountedTableFile(3, BgmRecords({{.id = 9, .name = "one"}})));
  EXPECT_EQ(ReadBGMTable((dir_ / "text/bgmtbl.tbl").c_str(), records), 1) << "the count meets the records";
  // Index 1 held id -2 after the first read, so a shorter table must also clear what an earlier
  // one left.
  EXPECT_EQ(records[1].id, 0);
  EXPECT_EQ(ReadBGMTable((dir_ / "text/none.tbl").c_str(), records), 0);

  bgm().LoadBGMTable();
  EXPECT_EQ(bgm().GetCurrentBGM(), 0);
}

// Loop points count 48 kHz samples; the tracks play at 44.1 kHz.
TEST_F(BGMTest, LoopPointsAreConvertedToTheTrackRate) {
  Write("bgm/loop.wav", CountingWav(100000));
  Write("bgm/whole.wav", CountingWav(50000));
  Write("bgm/once.wav", CountingWav(50000));
  // Points beyond the largest sample number stand for it: past the end.
  LoadTable({{.id = 3, .name = "loop", .loop = 1, .loopStart = 48000, .loopEnd = 96000},
             {.id = 4, .name = "whole", .loop = 1},
             {.id = 5, .name = "once", .loop = 0, .loopStart = 48000, .loopEnd = 96000},
             {.id = 6, .name = "whole", .loop = 1, .loopStart = 0xFFFFFFFF, .loopEnd = 0xFFFFFF00},
             {.id = 7, .name = "whole", .loop = 1, .loopStart = 48000, .loopEnd = 0xFFFFFFFF}});
  // 48000 and 96000 become frames 44100 and 88200. Track 7's end lies past the file, so it loops
  // from 44100 to the file's end at 50000, a span of 5900. Track 6's start lies past the end too,
  // and the whole file loops. Track 5 doesn't loop and leaves silence, which reads as frame 0.
  struct Case {
    int32_t id;
    uint32_t (*expected)(size_t frame);
  } const cases[] = {
      {3, [](size_t f) { return static_cast<uint32_t>(f < 88200 ? f : 44100 + (f - 88200) % 44100); }},
      {4, [](size_t f) { return static_cast<uint32_t>(f % 50000); }},
      {5, [](size_t f) { return static_cast<uint32_t>(f < 50000 ? f : 0); }},
      {6, [](size_t f) { return static_cast<uint32_t>(f % 50000); }},
      {7, [](size_t f) { return static_cast<uint32_t>(f < 50000 ? f : 44100 + (f - 50000) % 5900); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    bgm().StartBGM(c.id, 0, 1, 0);
    EXPECT_GT(bgm().IsBGMPlaying(), 0);
    // Drops what was mixed earlier, so that index 0 is the track's first frame; 300 passes of 441
    // frames then give 132300.
    Captured();
    Run(3000);
    const std::vector<int16_t> mix = Captured();
    ASSERT_EQ(mix.size(), 2u * 132300);
    for (size_t f = 0; f < mix.size() / 2; ++f) ASSERT_EQ(FrameNumber(mix, f), c.expected(f)) << "frame " << f;
    // Stops at once, as a fading tail would mix into the next case and spoil its frame numbers.
    bgm().StopBGM(0);
  }
  EXPECT_EQ(bgm().IsBGMPlaying(), 0);
}

TEST_F(BGMTest, ThePlayingTrack999AndTrack0) {
  TwoTracks();
  bgm().StartBGM(3, 0, 1, 0);
  ASSERT_EQ(Channel(), 1);
  ASSERT_TRUE(Plays(1, "three.wav"));
  Run(100);
  // No time passes between this reading and the checks below, so a restart would show as a changed
  // position.
  const int32_t position = bgm().IsBGMPlaying();
  for (const int32_t id : {3, 999}) {
    bgm().StartBGM(id, 0, 1, 20);
    EXPECT_EQ(Channel(), 1);
    EXPECT_EQ(bgm().GetCurrentBGM(), 3);
    EXPECT_EQ(bgm().IsBGMPlaying(), position) << "not restarted";
  }
  // Track 0 fades the music out over 1000 ms, on the channel it plays on.
  bgm().StartBGM(0, 0, 0, 0);
  EXPECT_EQ(bgm().GetCurrentBGM(), -1);
  EXPECT_EQ(Channel(), 1);
  Run(990);
  EXPECT_TRUE(Stream(1).IsStreamActive());
  Run(10);
  EXPECT_FALSE(Stream(1).IsStreamActive());
}

TEST_F(BGMTest, EachTrackTakesTheOtherChannelWhileTheOldFadesOut) {
  TwoTracks();
  bgm().StartBGM(3, 0, 1, 0);
  bgm().StartBGM(4, 0, 1, 0);
  EXPECT_EQ(Channel(), 0);
  EXPECT_TRUE(Plays(0, "four.wav"));
  EXPECT_TRUE(Plays(1, "three.wav")) << "fading out";
  Run(1000);
  EXPECT_FALSE(Stream(1).IsStreamActive());
  bgm().StartBGM(3, 0, 1, 0);
  EXPECT_EQ(Channel(), 1);
  EXPECT_TRUE(Plays(1, "three.wav"));
  EXPECT_EQ(bgm().GetCurrentBGM(), 3);

  // StopBGM(1) fades out over 33 ms, StopBGM(0) stops at once.
  bgm().StopBGM(1);
  Run(30);
  EXPECT_TRUE(Stream(1).IsStreamActive());
  // Passes come every 10 ms, so the 33 ms fade is still running at 30 and ends with the pass at
  // 40.
  Run(10);
  EXPECT_FALSE(Stream(1).IsStreamActive());
  EXPECT_EQ(bgm().GetCurrentBGM(), -1);
  bgm().StartBGM(4, 0, 1, 0);
  bgm().StopBGM(0);
  EXPECT_FALSE(Stream(0).IsStreamActive());
}

TEST_F(BGMTest, TheOggFileComesFirstAndUnknownOrSilentTracksStopTheMusic) {
  Write("bgm/both.ogg", MakeOggTone(1000, 44100, 2));
  Write("bgm/both.wav", CountingWav(100000));
  Write("bgm/wav.wav", CountingWav(100000));
  // The silent track has a playable file, so the quiet streams below come from its name and not
  // from a missing file.
  Write("bgm/bg6999.wav", CountingWav(100000));
  LoadTable({{.id = 3, .name = "both"}, {.id = 4, .name = "wav"}, {.id = 6, .name = "bg6999"}});
  bgm().StartBGM(3, 0, 0, 0);
  Run(10);
  EXPECT_TRUE(Plays(1, "both.ogg"));
  bgm().StartBGM(4, 0, 0, 0);
  Run(10);
  EXPECT_TRUE(Plays(0, "wav.wav"));

  bgm().StartBGM(8, 0, 1, 0);
  EXPECT_EQ(bgm().GetCurrentBGM(), -1) << "no such track";
  // An unknown id still moves on to the other channel, unlike track 0, which stays on its own.
  EXPECT_EQ(Channel(), 1);
  bgm().StartBGM(4, 0, 1, 0);
  bgm().StartBGM(6, 0, 1, 0);
  EXPECT_EQ(bgm().GetCurrentBGM(), 6) << "silence is a track of its own";
  Run(1000);
  EXPECT_FALSE(Stream(0).IsStreamActive());
  EXPECT_FALSE(Stream(1).IsStreamActive());
}

// Queued starts wait for the sound thread; a fade-in asked for there lasts
// 1000 ms, one asked for at once the fade's count in milliseconds.
TEST_F(BGMTest, StartsAtOnceOrQueuedWithOrWithoutAFadeIn) {
  TwoTracks();
  bgm().StartBGM(3, 0, 0, 0);
  EXPECT_FALSE(Stream(1).IsStreamActive());
  Run(10);
  EXPECT_EQ(Stream(1).CurrentAttenuation(), 0);
  bgm().StartBGM(4, 0, 0, 20);
  Run(500);
  // The first of the 50 passes starts the track, leaving 490 ms of fade: 10000 - 4900 = 5100.
  EXPECT_EQ(Stream(0).CurrentAttenuation(), 5100);
  bgm().StartBGM(3, 0, 1, 100);
  EXPECT_EQ(Stream(1).CurrentAttenuation(), 10000);
  Run(50);
  EXPECT_EQ(Stream(1).CurrentAttenuation(), 5000);
  // A start sample begins the track further in.
  bgm().StopBGM(0);
  bgm().StartBGM(4, 20000, 1, 0);
  Captured();
  Run(10);
  // The start sample counts the file's own frames; unlike loop points, it isn't converted from 48
  // kHz.
  EXPECT_EQ(FrameNumber(Captured(), 0), 20000u);
}

TEST_F(BGMTest, AScriptFadeReachesItsTargetAfterItsTicksPlusOne) {
  TwoTracks();
  bgm().SetBGMVolumeLevel(9);
  bgm().StartBGMFade(50, 60);
  // The first tick still gives the starting level, so tick n stands at (n - 1) / 60 of the way to
  // 5000: 2500 at tick 31, 4916 at tick 60 and 5000 at tick 61.
  Ticks(31);
  EXPECT_EQ(bgm().attenuation_, 2500);
  Ticks(29);
  EXPECT_EQ(bgm().attenuation_, 4916);
  Ticks(1);
  EXPECT_EQ(bgm().attenuation_, 5000);
  EXPECT_EQ(GetSoundEngine().stream_attenuation, 5000);
  // The event script holds the level; then it drifts back by quarters.
  scene().BgmDuckState = 3;
  Ticks(10);
  EXPECT_EQ(bgm().attenuation_, 5000);
  scene().BgmDuckState = 0;
  // Each tick keeps three quarters and drops the fraction: 5000, 3750, 2812 (from 2812.5), 2109.
  const int32_t drift[] = {3750, 2812, 2109};
  for (const int32_t level : drift) {
    Ticks(1);
    EXPECT_EQ(bgm().attenuation_, level);
  }
  Ticks(30);
  EXPECT_EQ(bgm().attenuation_, 0) << "the last steps are of 1";

  // A fade of no ticks gets there at once; a new fade replaces the running one.
  bgm().StartBGMFade(0, 0);
  EXPECT_EQ(bgm().attenuation_, 10000);
  bgm().StartBGMFade(100, 10);
  Ticks(11);
  EXPECT_EQ(bgm().attenuation_, 0);
  // The fade's state is still set on the tick that reaches the target and clears one tick later.
  EXPECT_EQ(bgm().fadeStates_[0], 1);
  Ticks(1);
  EXPECT_EQ(bgm().fadeStates_[0], 0);
}

// Ducked, the music sinks toward a quarter of its option level's loudness
// by a sixteenth of the gap a tick.
TEST_F(BGMTest, DuckingSinksTheMusicBySixteenths) {
  TwoTracks();
  bgm().SetBGMVolumeLevel(9);
  scene().BgmDuckState = 1;
  // From 0 toward 7500 the first step is 7500 / 16 = 468.75, cut to 468; the next adds 7032 / 16 =
  // 439.5 and gives 907.
  const int32_t steps[] = {468, 907};
  for (const int32_t level : steps) {
    Ticks(1);
    EXPECT_EQ(bgm().attenuation_, level);
  }
  Ticks(200);
  EXPECT_EQ(bgm().attenuation_, 7500);
  bgm().SetBGMVolumeLevel(5);
  scene().BgmDuckState = 2;
  Ticks(300);
  // Level 5 has attenuation 4444, a loudness of 5556; a quarter of that is 1389, and 10000 - 1389
  // = 8611. Ducking leaves base_ at the option level, so the music has a level to return to.
  EXPECT_EQ(bgm().attenuation_, 8611);
  EXPECT_EQ(bgm().base_, 4444);
}

TEST_F(BGMTest, LevelsRoundTripAndReachTheStreamsAtOnce) {
  TwoTracks();
  // Each entry is (9 - level) x 10000 / 9 with the fraction dropped. Reading a level back has to
  // allow for that loss: 4444 x 9 / 10000 is 3.9996, not 4.
  const int32_t attenuations[] = {10000, 8888, 7777, 6666, 5555, 4444, 3333, 2222, 1111, 0};
  for (int32_t level = 0; level <= 9; ++level) {
    bgm().SetBGMVolumeLevel(level);
    EXPECT_EQ(bgm().base_, attenuations[level]);
    EXPECT_EQ(bgm().attenuation_, attenuations[level]);
    EXPECT_EQ(bgm().GetBGMVolumeLevel(), level);
  }
  EXPECT_EQ(GetSoundEngine().stream_attenuation, 0);
  bgm().SetBGMVolumeLevel(0);
  // No tick runs in this test, so the setter itself must pass the level to the engine.
  EXPECT_EQ(GetSoundEngine().stream_attenuation, 10000);
}

TEST_F(BGMTest, AControllerNotBuiltPlaysNothing) {
  BGMController fresh;
  fresh.StartBGM(3, 0, 1, 0);
  fresh.StopBGM(5);
  fresh.StartBGMFade(50, 0);
  EXPECT_EQ(fresh.UpdateBGM(), 0);
  EXPECT_EQ(fresh.IsBGMPlaying(), 0);
  // The tick is counted even though the update returns 0.
  EXPECT_EQ(fresh.tick_count_, 1);
}
