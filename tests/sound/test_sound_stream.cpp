#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <string>
#include <vector>

#include "sound/sound_interface.h"
#include "sound/sound_source.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/env_var.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/sound_writer.h"

namespace {

using SoundStreamTest = SoundTest;

// A steady level, as 16-bit stereo at 44,100 Hz.
std::vector<uint8_t> LevelWav(uint32_t frames, int16_t level) {
  return MakeWav({.channels = 2, .rate = 44100, .data = Pcm16(std::vector<int16_t>(frames * 2, level))});
}

}  // namespace

TEST_F(SoundStreamTest, ALoopingStreamReturnsToItsLoopStartLapAfterLap) {
  const std::string path = Write("bgm/loop.wav", CountingWav(100000));
  ASSERT_EQ(SndStreamPlay(0, path.c_str(), 0, 44100, 88200, 1), 1);
  Run(5000);
  const std::vector<int16_t> mix = Captured();
  ASSERT_EQ(mix.size(), 2u * 220500);
  for (size_t f = 0; f < mix.size() / 2; ++f) {
    const uint32_t expected = f < 88200 ? f : 44100 + (f - 88200) % 44100;
    ASSERT_EQ(FrameNumber(mix, f), expected) << "frame " << f;
  }
}

TEST_F(SoundStreamTest, ThePositionCountsTheHeaderBytes) {
  const std::string path = Write("bgm/long.wav", CountingWav(200000));
  ASSERT_EQ(SndStreamPlay(0, path.c_str(), 0, 0, 200000, 0), 1);
  EXPECT_EQ(SndStreamIsPlaying(0), 11);  // 44 bytes are 11 frames of 4 bytes
  Run(500);
  EXPECT_EQ(SndStreamIsPlaying(0), 22050 + 11);
  Run(1000);
  EXPECT_EQ(SndStreamIsPlaying(0), 66150 + 11);
}

// Loop points of an Ogg stream count frames of its PCM, with no header
// bytes in the way.
TEST_F(SoundStreamTest, AnOggStreamLoopsOnItsOwnFrames) {
  const std::string path = Write("bgm/tone.ogg", MakeOggTone(8000, 44100, 2));
  SoundSource source;
  ASSERT_EQ(source.Open(path.c_str()), 1);
  std::vector<int16_t> pcm(8000 * 2);
  source.Seek(kSoundHeaderBytes);
  ASSERT_EQ(source.Read(pcm.data(), 32000), 32000);
  ASSERT_EQ(SndStreamPlay(1, path.c_str(), 0, 1000, 3000, 1), 1);
  Run(200);
  const std::vector<int16_t> mix = Captured();
  for (size_t f = 0; f < 8820; ++f) {
    const size_t from = f < 3000 ? f : 1000 + (f - 3000) % 2000;
    ASSERT_EQ(mix[f * 2], pcm[from * 2]) << "frame " << f;
    ASSERT_EQ(mix[f * 2 + 1], pcm[from * 2 + 1]) << "frame " << f;
  }
}

// The last part of a one-shot stream is heard whole: the channel stops once
// the part holding the end of the data has played.
TEST_F(SoundStreamTest, AOneShotStreamEndsOnceItsLastPartHasPlayed) {
  const struct {
    uint32_t frames;
    int stops_at_ms;
  } cases[] = {{66150, 2000}, {132300, 3000}, {154350, 4000}, {300, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    const std::string path = Write("bgm/once.wav", LevelWav(c.frames, 1000));
    ASSERT_EQ(SndStreamPlay(0, path.c_str(), 0, 0, 10000000, 0), 1);
    Run(c.stops_at_ms - 10);
    EXPECT_TRUE(Stream(0).IsStreamActive());
    EXPECT_NE(SndStreamIsPlaying(0), 0);
    Run(10);
    EXPECT_FALSE(Stream(0).IsStreamActive());
    EXPECT_EQ(SndStreamIsPlaying(0), 0);
    const std::vector<int16_t> mix = Captured();
    for (size_t f = 0; f < mix.size() / 2; ++f)
      ASSERT_EQ(mix[f * 2], f < c.frames ? 1000 : 0) << "frame " << f;
  }
}

TEST_F(SoundStreamTest, TheQueuedFadeInRisesLinearlyOverOneSecond) {
  const std::string path = Write("bgm/level.wav", LevelWav(100000, 1000));
  SndSetStreamVolume(2000);
  {
    SoundLock lock(GetSoundEngine().stream_lock);
    ASSERT_EQ(Stream(0).StartStreamFadeIn(path.c_str(), 1, 0, 0, 100000), 1);
  }
  // The buffer starts silent, not at its own last level.
  EXPECT_EQ(Volume(0), -10000);
  Run(250);
  EXPECT_EQ(Stream(0).CurrentAttenuation(), 8000);
  EXPECT_EQ(Volume(0), VolumeOf(8000));
  Run(740);
  EXPECT_EQ(Stream(0).CurrentAttenuation(), 2080);
  Run(10);
  EXPECT_EQ(Stream(0).CurrentAttenuation(), 2000);
  EXPECT_EQ(Volume(0), VolumeOf(2000));
  // A start with a fade of 0 ms plays at the stream level at once.
  ASSERT_EQ(SndStreamPlayFadeIn(1, path.c_str(), 0, 0, 100000, 1, 0), 1);
  EXPECT_EQ(Volume(1), VolumeOf(2000));
}

TEST_F(SoundStreamTest, FadeOutsLastFromOneMillisecondToOneMinute) {
  const std::string path = Write("bgm/level.wav", LevelWav(100000, 1000));
  ASSERT_EQ(SndStreamPlay(0, path.c_str(), 0, 0, 100000, 1), 1);
  ASSERT_EQ(SndStreamFadeOut(0, 0), 1);
  platform::AdvanceManualClock(1000);
  SndProcessQueue();
  EXPECT_FALSE(Stream(0).IsStreamActive());

  ASSERT_EQ(SndStreamPlay(0, path.c_str(), 0, 0, 100000, 1), 1);
  ASSERT_EQ(SndStreamFadeOut(0, 100000), 1);
  platform::AdvanceManualClock(30000000);
  SndProcessQueue();
  EXPECT_EQ(Stream(0).CurrentAttenuation(), 5000);
  platform::AdvanceManualClock(29999000);
  SndProcessQueue();
  EXPECT_TRUE(Stream(0).IsStreamActive());
  platform::AdvanceManualClock(1000);
  SndProcessQueue();
  EXPECT_FALSE(Stream(0).IsStreamActive());
}

TEST_F(SoundStreamTest, AFadeOutCutShortDoesNotStopTheNextStream) {
  const std::string path = Write("bgm/level.wav", LevelWav(100000, 1000));
  ASSERT_EQ(SndStreamPlay(0, path.c_str(), 0, 0, 100000, 1), 1);
  SndStreamFadeOut(0, 500);
  EXPECT_EQ(SndStreamStop(0), 1);
  EXPECT_EQ(SndStreamStop(0), 0);
  ASSERT_EQ(SndStreamPlay(0, path.c_str(), 0, 0, 100000, 1), 1);
  Run(1000);
  EXPECT_TRUE(Stream(0).IsStreamActive());
  EXPECT_EQ(Volume(0), 0);
}

TEST_F(SoundStreamTest, TheStreamVolumeBendsTowardTheMiddle) {
  const std::string path = Write("bgm/level.wav", LevelWav(100000, 1000));
  ASSERT_EQ(SndStreamPlay(0, path.c_str(), 0, 0, 100000, 1), 1);
  SoundInterface sound;
  const struct {
    int given;
    int used;
  } cases[] = {{0, 0}, {10000, 10000}, {5000, 5000}, {2500, 4218}, {7500, 5781}, {1, 1876}, {9999, 8123}};
  for (const auto& c : cases) {
    EXPECT_EQ(sound.SetStreamVolume(c.given), 1);
    EXPECT_EQ(GetSoundEngine().stream_attenuation, c.used) << c.given;
    EXPECT_EQ(Volume(0), VolumeOf(c.used)) << c.given;
  }
}

// A stream of another rate, depth or channel count gets a buffer of its own
// format instead of playing through the last one's.
TEST_F(SoundStreamTest, AStreamOfAnotherFormatGetsItsOwnBuffer) {
  std::vector<int16_t> mono;
  for (int i = 0; i < 30000; ++i) mono.push_back(static_cast<int16_t>(i % 1000 * 10));
  const std::string first = Write("bgm/mono.wav", MakeWav({.rate = 22050, .data = Pcm16(mono)}));
  const std::string second = Write("bgm/count.wav", CountingWav(60000));
  ASSERT_EQ(SndStreamPlay(0, first.c_str(), 0, 0, 30000, 1), 1);
  Run(100);
  Captured();
  ASSERT_EQ(SndStreamPlay(0, second.c_str(), 0, 0, 60000, 1), 1);
  platform::audio::WaveFormat format;
  ASSERT_TRUE(platform::audio::GetFormat(Stream(0).Buffer(), &format));
  EXPECT_EQ(format.samples_per_sec, 44100u);
  EXPECT_EQ(format.channels, 2);
  Run(1500);
  const std::vector<int16_t> mix = Captured();
  for (size_t f = 0; f < mix.size() / 2; ++f) ASSERT_EQ(FrameNumber(mix, f), f % 60000) << "frame " << f;
}

TEST_F(SoundStreamTest, StreamsRefuseBadChannelsFilesAndFormats) {
  const std::string good = Write("bgm/level.wav", LevelWav(1000, 1000));
  const std::string not_first = Write("bgm/junk.wav", MakeWav({.data = {1, 2, 3, 4}, .junk_before_fmt = 8}));
  const std::string adpcm = Write("bgm/adpcm.wav", MakeWav({.format_tag = 2, .data = {1, 2, 3, 4}}));
  EXPECT_EQ(SndStreamPlay(2, good.c_str(), 0, 0, 1000, 0), 0);
  EXPECT_EQ(SndStreamPlay(-1, good.c_str(), 0, 0, 1000, 0), 0);
  EXPECT_EQ(SndStreamStop(2), 0);
  EXPECT_EQ(SndStreamFadeOut(2, 10), 0);
  EXPECT_EQ(SndStreamIsPlaying(2), 0);
  EXPECT_EQ(SndStreamPlay(0, good.c_str(), 0, 0, 0, 0), 0);     // end sample 0
  EXPECT_EQ(SndStreamPlay(0, (dir_ / "bgm/none.wav").c_str(), 0, 0, 1000, 0), 0);
  EXPECT_EQ(SndStreamPlay(0, not_first.c_str(), 0, 0, 1000, 0), 0);
  EXPECT_EQ(SndStreamPlay(0, adpcm.c_str(), 0, 0, 1000, 0), 0);
  EXPECT_FALSE(Stream(0).IsStreamActive());
  EXPECT_EQ(SndStreamPlay(0, good.c_str(), 0, 0, 1000, 0), 1);

  SndShutdown();
  EXPECT_EQ(SndStreamPlay(0, good.c_str(), 0, 0, 1000, 0), 0);
  EXPECT_EQ(SndSetStreamVolume(0), 0);
}

TEST_F(SoundStreamTest, MusicIsHeardInTheBackgroundOnlyWhenTheSettingSaysSo) {
  const std::string path = Write("bgm/level.wav", LevelWav(100000, 1000));
  for (const bool background : {true, false}) {
    SndShutdown();
    GetSystemData().SetByte(35, background ? 1 : 0);
    ASSERT_EQ(SndInit(nullptr), 1);
    ASSERT_EQ(SndStreamPlay(0, path.c_str(), 0, 0, 100000, 1), 1);
    platform::audio::SetAppActive(false);
    Captured();
    Run(10);
    EXPECT_EQ(Captured()[0], background ? 1000 : 0) << background;
    platform::audio::SetAppActive(true);
  }
}

TEST_F(SoundStreamTest, TheEngineStartsOnceAndStopsOnce) {
  EXPECT_EQ(SndInit(nullptr), 0);
  EXPECT_EQ(SndShutdown(), 1);
  EXPECT_EQ(SndShutdown(), 0);
  // A stored window refuses a start; the interface forgets it first.
  int window = 0;
  GetSoundEngine().window = &window;
  EXPECT_EQ(SndInit(&window), 0);
  SoundInterface sound;
  EXPECT_EQ(sound.Init(&window, 0), 0);
  EXPECT_EQ(GetSoundEngine().initialised, 1);
  EXPECT_EQ(sound.Shutdown(), 1);
  EXPECT_EQ(GetSoundEngine().window, nullptr);
  // Without an output device the engine does not start.
  setenv("KESTROVA_AUDIO", "none", 1);
  EXPECT_EQ(SndInit(nullptr), 0);
  {
    // Nor when the desktop output cannot be opened; the game goes on, and
    // what it asks of the engine is refused.
    EnvVar backend("KESTROVA_AUDIO", "sdl2"), driver("SDL_AUDIODRIVER", "no-such-driver");
    EXPECT_EQ(SndInit(nullptr), 0);
    EXPECT_EQ(SndStreamPlay(0, "bgm/level.wav", 0, 0, 1000, 0), 0);
  }
  unsetenv("KESTROVA_AUDIO");
  GetSoundEngine().window = nullptr;
  EXPECT_EQ(SndInit(nullptr), 1);
}

TEST_F(SoundStreamTest, WithoutAnAdpcmFormatTheFirstStreamStartTurnsEffectsOff) {
  const std::string path = Write("bgm/level.wav", LevelWav(1000, 1000));
  platform::audio::HeadlessSetAdpcm(false);
  EXPECT_EQ(GetSoundEngine().effects_disabled, 0);
  ASSERT_EQ(SndStreamPlay(0, path.c_str(), 0, 0, 1000, 0), 1);
  EXPECT_EQ(GetSoundEngine().effects_disabled, 1);
}

// A stream spliced from two encodings: the identification header of a
// stereo stream at 44,100 Hz, the codebooks and first audio page of a
// three-channel one at 11,025 Hz, then the stereo stream's last page. It
// decodes to nonsense, and a seek back to its loop start lands past the end
// of its data: the stream plays what it has and ends instead of seeking for
// ever.
TEST_F(SoundStreamTest, ALoopThatCannotGoBackEndsTheStream) {
  const auto stereo = OggPages(MakeOggTone(3000, 44100, 2));
  const auto other = OggPages(MakeOggTone(1500, 11025, 3));
  ASSERT_EQ(stereo.size(), 3u);
  ASSERT_EQ(other.size(), 3u);
  std::vector<uint8_t> spliced;
  for (const auto* page : {&stereo[0], &other[1], &other[2], &stereo[2]})
    spliced.insert(spliced.end(), page->begin(), page->end());
  const std::string path = Write("bgm/spliced.ogg", spliced);
  ASSERT_EQ(SndStreamPlay(0, path.c_str(), 512, 1024, 99999999, 1), 1);
  Run(3000);
  EXPECT_EQ(SndStreamIsPlaying(0), 0);
}

// Music that nobody hears is passed over, not decoded: its positions, laps
// and end come out as when it is heard, and a capture turned on later hears
// it from the next part refilled. A damaged stream (the spliced one, whose
// decoding does not deliver what its pages state) may stand elsewhere while
// it plays, but it ends at the same pass.
TEST_F(SoundStreamTest, MusicNobodyHearsKeepsItsPlaceWithoutBeingDecoded) {
  const auto stereo = OggPages(MakeOggTone(3000, 44100, 2));
  const auto other = OggPages(MakeOggTone(1500, 11025, 3));
  std::vector<uint8_t> spliced;
  for (const auto* page : {&stereo[0], &other[1], &other[2], &stereo[2]})
    spliced.insert(spliced.end(), page->begin(), page->end());
  const struct {
    std::string path;
    int start, loop_start, end, loop;
    bool damaged = false;
  } cases[] = {
      {Write("bgm/loop.wav", CountingWav(100000)), 0, 44100, 88200, 1},
      {Write("bgm/tone.ogg", MakeOggTone(60000, 44100, 2)), 500, 7000, 51000, 1},
      {Write("bgm/once.ogg", MakeOggTone(70000, 22050, 1)), 100, 0, 99999999, 0},
      {Write("bgm/spliced.ogg", spliced), 512, 1024, 99999999, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<int> positions[2];
    for (const bool heard : {true, false}) {
      platform::audio::HeadlessCapture(heard);
      ASSERT_EQ(SndStreamPlay(0, c.path.c_str(), c.start, c.loop_start, c.end, c.loop), 1);
      for (int pass = 0; pass < 700; ++pass) {
        Run(10);
        positions[heard].push_back(SndStreamIsPlaying(0));
      }
      SndStreamStop(0);
      Captured();
    }
    if (!c.damaged) {
      EXPECT_EQ(positions[0], positions[1]);
      continue;
    }
    // The pass after the last one that found it playing.
    const auto end = [](const std::vector<int>& p) {
      return p.rend() - std::find_if(p.rbegin(), p.rend(), [](int at) { return at != 0; });
    };
    EXPECT_LT(end(positions[1]), 300);
    EXPECT_EQ(end(positions[0]), end(positions[1]));
  }

  // Heard from the third second on: the three parts filled before (the
  // last as the cursor came to the third second) are silent; the next one
  // holds the music where it has come to.
  const std::string path = Write("bgm/count.wav", CountingWav(400000));
  platform::audio::HeadlessCapture(false);
  ASSERT_EQ(SndStreamPlay(0, path.c_str(), 0, 0, 400000, 0), 1);
  Run(2000);
  platform::audio::HeadlessCapture(true);
  Run(5000);
  const std::vector<int16_t> mix = Captured();
  ASSERT_EQ(mix.size(), 2u * 220500);
  for (size_t f = 0; f < mix.size() / 2; ++f) {
    const uint32_t frame = 88200 + static_cast<uint32_t>(f);
    ASSERT_EQ(FrameNumber(mix, f), frame < 5 * 44100 ? 0 : frame) << "frame " << frame;
  }
}
