#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/sound_interface.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/sound_writer.h"

namespace {

class SoundEffectTest : public SoundTest {
protected:
  // A mono 16-bit file at a steady level under se/.
  std::string LevelEffect(const std::string& name, uint32_t frames = 44100, uint32_t rate = 44100,
                          int16_t level = 1000) {
    return Write("se/" + name + ".wav", MakeWav({.rate = rate, .data = Pcm16(std::vector<int16_t>(frames, level))}));
  }

  static int Flat(const std::string& path, int sound_id = 1, float volume = 1.0f, int loop = 0, int unique = 0) {
    return SndStartEffect(path.c_str(), 0, 0, 0, kPlacementFlat, loop, volume, unique, 1.0f, sound_id, 0.0f);
  }
  static int Placed(const std::string& path, float x, float y, float z, float volume, float scale, int sound_id = 1) {
    return SndStartEffect(path.c_str(), x, y, z, kPlacementPlaced, 0, volume, 0, scale, sound_id, 0.0f);
  }

  void SetListener(float px, float py, float pz, float fx, float fy, float fz) {
    SndQueueListener(0.2f, px, py, pz, fx, fy, fz, 0, 0, 1);
    Run(10);
  }

  static uint32_t RateOf(int channel) {
    platform::audio::WaveFormat format;
    EXPECT_TRUE(platform::audio::GetFormat(Effect(channel).Buffer(), &format));
    return format.samples_per_sec;
  }
};

}  // namespace

TEST_F(SoundEffectTest, AFlatEffectPlaysItsDataOnceAtItsVolumeAndFreesItsChannel) {
  const std::string path = LevelEffect("hit", 882);
  ASSERT_EQ(Flat(path, 9), 0);
  EXPECT_EQ(SndIsIdPlaying(9), 1);
  Captured();
  Run(30);
  const std::vector<int16_t> mix = Captured();
  ASSERT_EQ(mix.size(), 2u * 1323);
  for (size_t i = 0; i < mix.size(); ++i) ASSERT_EQ(mix[i], i < 2 * 882 ? 1000 : 0) << i;
  EXPECT_EQ(SndIsIdPlaying(9), 0);
  EXPECT_EQ(SndCountPlaying("hit"), 0);

  // The finished channel is free again; a looping start keeps playing.
  ASSERT_EQ(Flat(path, 9, 1.0f, 1), 0);
  Run(30);
  for (const int16_t sample : Captured()) ASSERT_EQ(sample, 1000);
  EXPECT_EQ(SndIsIdPlaying(9), 1);

  ASSERT_EQ(Flat(path, 10, 0.5f), 1);
  EXPECT_EQ(BufferVolume(Effect(1)), -1250);  // attenuation 5000
  EXPECT_EQ(BufferPan(Effect(1)), 0);
}

// The rate is the file's times the pitch factor (0.25 to 4, rounded), held
// to 100 .. 100,000 Hz; every start makes a new buffer in that format.
TEST_F(SoundEffectTest, ThePitchFactorSetsTheRate) {
  const struct {
    uint32_t file_rate;
    float pitch;
    uint32_t rate;
  } cases[] = {
      {22050, 8.0f, 88200}, {22050, 0.0f, 22050},  {44100, 4.0f, 100000}, {22050, 0.1f, 5513},
      {22050, 1.5f, 33075}, {11025, -2.0f, 2756}, {200, 0.25f, 100},     {22050, 1.0001f, 22052},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pitch);
    const std::string path = LevelEffect("r" + std::to_string(c.file_rate), 1000, c.file_rate);
    ASSERT_EQ(SndStartEffect(path.c_str(), 0, 0, 0, kPlacementFlat, 0, 1.0f, 0, 1.0f, 1, c.pitch), 0);
    EXPECT_EQ(RateOf(0), c.rate);
    SndStopAllEffects();
  }
}

TEST_F(SoundEffectTest, FilesThatCannotPlayLeaveTheirChannelFree) {
  const std::string missing = dir_ / "se/none.wav";
  const std::string adpcm = Write("se/adpcm.wav", MakeWav({.format_tag = 2, .bits = 4, .data = {1, 2, 3, 4}}));
  const std::string empty = Write("se/empty.wav", MakeWav({}));
  const std::string six = Write("se/six.wav", MakeWav({.channels = 6, .data = std::vector<uint8_t>(120, 1)}));
  for (const std::string& path : {missing, adpcm, empty, six}) {
    SCOPED_TRACE(path);
    // The chosen channel comes back although nothing plays on it.
    EXPECT_EQ(Flat(path, 4), 0);
    EXPECT_EQ(SndIsIdPlaying(4), 0);
  }
}

// At the listener a placed sound is 8/11 of its flat level (10000 - 8/11 x
// (10000 - a)) with no pan.
TEST_F(SoundEffectTest, APlacedSoundAtTheListenerIsEightElevenths) {
  const std::string path = LevelEffect("voice");
  SetListener(10, 20, 5, 0, 1, 0);
  const struct {
    float volume;
    int attenuation;
  } cases[] = {{1.0f, 2727}, {0.5f, 6363}, {0.25f, 8181}, {0.0f, 10000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    ASSERT_EQ(Placed(path, 10, 20, 5, c.volume, 1.0f), 0);
    EXPECT_EQ(BufferVolume(Effect(0)), VolumeOf(c.attenuation));
    EXPECT_EQ(BufferPan(Effect(0)), 0);
    SndStopAllEffects();
  }
}

// Distance (times its scale) lowers the level until 800; the pan follows
// the sine of the angle from the listener's front, squared, up to 2400.
TEST_F(SoundEffectTest, ThePlacedModelSetsAttenuationAndPanFromTheListener) {
  const std::string path = LevelEffect("step");
  const struct {
    float dx, dy, volume, scale;
    int attenuation;
    int pan;
  } cases[] = {
      {-100, 0, 1.0f, 1.0f, 3636, -2400},  // straight left
      {100, 0, 1.0f, 1.0f, 3636, 2400},    // straight right
      {10, 40, 1.0f, 1.0f, 3102, 141},     // ahead, a little right
      {0, -50, 1.0f, 1.0f, 3181, 0},       // behind
      {0, 300, 0.5f, 2.0f, 9090, 0},       // 600 away after scaling
      {0, 900, 1.0f, 1.0f, 10000, 0},      // out of range
  };
  SetListener(10, 20, 5, 0, 1, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    ASSERT_EQ(Placed(path, 10 + c.dx, 20 + c.dy, 5, c.volume, c.scale), 0);
    EXPECT_EQ(BufferVolume(Effect(0)), VolumeOf(c.attenuation));
    EXPECT_EQ(BufferPan(Effect(0)), c.pan);
    SndStopAllEffects();
  }
  // A listener without a front faces -y: +x is then on its left.
  SetListener(0, 0, 0, 0, 0, 0);
  ASSERT_EQ(Placed(path, 100, 0, 0, 1.0f, 1.0f), 0);
  EXPECT_EQ(BufferPan(Effect(0)), -2400);
}

// Placed effects follow the listener and their own moves; flat ones keep
// still. A placed effect keeps a new volume for its next update, a flat one
// plays at volume^2.5 at once.
TEST_F(SoundEffectTest, PlacedEffectsFollowTheListenerTheirMovesAndTheirVolume) {
  const std::string path = LevelEffect("engine");
  SetListener(0, 0, 0, 0, 1, 0);
  ASSERT_EQ(Placed(path, 0, 100, 0, 1.0f, 1.0f, 5), 0);
  ASSERT_EQ(Flat(path, 5), 1);
  EXPECT_EQ(BufferVolume(Effect(0)), VolumeOf(3636));
  EXPECT_EQ(BufferPan(Effect(0)), 0);

  SetListener(100, 100, 0, 0, 1, 0);
  EXPECT_EQ(BufferVolume(Effect(0)), VolumeOf(3636));
  EXPECT_EQ(BufferPan(Effect(0)), -2400);

  const float x = 100;
  const float y = 150;
  EXPECT_EQ(SndSetEffectParams(5, &x, &y, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(BufferVolume(Effect(0)), VolumeOf(3181));
  EXPECT_EQ(BufferPan(Effect(0)), 0);
  EXPECT_EQ(BufferVolume(Effect(1)), 0);
  EXPECT_EQ(BufferPan(Effect(1)), 0);

  EXPECT_EQ(SndSetEffectVolume(5, 0.5f), 1);
  EXPECT_EQ(BufferVolume(Effect(0)), VolumeOf(3181));
  EXPECT_EQ(BufferVolume(Effect(1)), VolumeOf(8232));  // 0.5^2.5 = 0.1768
  SndSetEffectParams(5, &x, &y, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(BufferVolume(Effect(0)), VolumeOf(6590));

  // The interface hands over the fourth root: 0.0625 arrives as 0.5.
  SoundInterface sound;
  SndSetEffectVolume(5, 1.0f);
  EXPECT_EQ(sound.SetEffectVolume(5, 0.0625f), 1);
  EXPECT_EQ(BufferVolume(Effect(1)), VolumeOf(8232));
  // Volumes are held to 0 .. 1.
  SndSetEffectVolume(5, 3.0f);
  EXPECT_EQ(BufferVolume(Effect(1)), 0);
  SndSetEffectVolume(5, -1.0f);
  EXPECT_EQ(BufferVolume(Effect(1)), -10000);
}

TEST_F(SoundEffectTest, UniqueStartsAndTheLowestFreeChannel) {
  const std::string a = LevelEffect("a");
  const std::string b = LevelEffect("b");
  EXPECT_EQ(Flat(a, 1, 1.0f, 0, 1), 0);
  EXPECT_EQ(Flat(a, 1, 1.0f, 0, 1), -1);
  EXPECT_EQ(Flat(a, 1, 1.0f, 0, 0), 1);
  EXPECT_EQ(Flat(b, 2, 1.0f, 0, 1), 2);
  EXPECT_EQ(SndStopEffect(1), 1);
  EXPECT_EQ(SndIsIdPlaying(1), 0);
  EXPECT_EQ(SndIsIdPlaying(2), 1);
  EXPECT_EQ(Flat(b, 3), 0);

  // Channels 0 and 2 play b; a fills the rest, and a 25th finds none.
  for (int i = 0; i < 24; ++i) {
    if (i == 0 || i == 2) continue;
    EXPECT_EQ(Flat(a, 100 + i), i);
  }
  EXPECT_EQ(Flat(b, 99), -1);
  SndStopEffect(107);
  EXPECT_EQ(Flat(b, 99), 7);
}

TEST_F(SoundEffectTest, EffectsAreCountedAndStoppedByTheBaseNameOfTheirFile) {
  const std::string se = LevelEffect("hit");
  const std::string voice = Write("voice/hit.wav", MakeWav({.data = Pcm16(std::vector<int16_t>(44100, 1))}));
  const std::string other = LevelEffect("hitx");
  // Channels 0, 1 and 2 start at 1000, 1010 and 1020 ms.
  for (const std::string& path : {se, voice, other}) {
    Flat(path);
    platform::AdvanceManualClock(10000);
  }
  EXPECT_EQ(SndCountPlaying("hit"), 2);
  EXPECT_EQ(SndCountPlaying("hitx"), 1);
  EXPECT_EQ(SndCountPlaying(se.c_str()), 0);  // base names only

  EXPECT_EQ(SndStopEffectsByName("hit", 1, 0, 1), 1);  // the newest: 1
  EXPECT_EQ(Effect(1).IsPlaying(), 0);
  EXPECT_EQ(Effect(0).IsPlaying(), 1);
  ASSERT_EQ(Flat(se), 1);
  ASSERT_EQ(Flat(voice), 3);
  SndStopEffectsByName("hit", 1, 0, 0);  // the oldest: 0
  EXPECT_EQ(Effect(0).IsPlaying(), 0);
  SndStopEffectsByName("hit", 1, 0, 1);  // 1 and 3 started together: 1
  EXPECT_EQ(Effect(1).IsPlaying(), 0);
  EXPECT_EQ(Effect(3).IsPlaying(), 1);
  // Count 3 on the two that match stops both and nothing else.
  ASSERT_EQ(Flat(se), 0);
  EXPECT_EQ(SndStopEffectsByName("hit", 3, 0, 0), 1);
  EXPECT_EQ(SndCountPlaying("hit"), 0);
  EXPECT_EQ(SndCountPlaying("hitx"), 1);
}

TEST_F(SoundEffectTest, TheBaseNameOfAPath) {
  const struct {
    const char* path;
    const char* base;
  } cases[] = {
      {"a/b.c/d", "d"},   {"x\\y.wav", "y"},         {"name", "name"}, {"se/a.b.wav", "a.b"},
      {"dir/.wav", ".wav"}, {"a\\b/c\\d.ogg", "d"}, {"", ""},          {"dir/", ""},
  };
  for (const auto& c : cases) {
    char out[32] = "garbage";
    SndBaseName(out, sizeof out, c.path);
    EXPECT_STREQ(out, c.base) << c.path;
  }
  char small[4];
  SndBaseName(small, sizeof small, "se/abcdef.wav");
  EXPECT_STREQ(small, "abc");
}

TEST_F(SoundEffectTest, WhileEffectsAreOffOnlyStoppingThemAllWorks) {
  const std::string path = LevelEffect("a");
  ASSERT_EQ(Flat(path, 1, 1.0f, 1), 0);
  const float x = 1;
  GetSoundEngine().effects_disabled = 1;
  EXPECT_EQ(Flat(path, 2), -1);
  EXPECT_EQ(SndIsIdPlaying(1), 0);
  EXPECT_EQ(SndCountPlaying("a"), 0);
  EXPECT_EQ(SndStopEffect(1), 0);
  EXPECT_EQ(SndStopEffectsByName("a", 1, 0, 0), 0);
  EXPECT_EQ(SndSetEffectVolume(1, 0.5f), 0);
  EXPECT_EQ(SndSetEffectParams(1, &x, &x, &x, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(BufferVolume(Effect(0)), 0);
  EXPECT_EQ(Effect(0).IsPlaying(), 1);
  EXPECT_EQ(SndStopAllEffects(), 0);
  EXPECT_EQ(Effect(0).IsPlaying(), 0);
  GetSoundEngine().effects_disabled = 0;

  // A stopped engine refuses everything.
  SndShutdown();
  EXPECT_EQ(Flat(path), -1);
  EXPECT_EQ(SndStopEffect(1), 0);
  EXPECT_EQ(SndStopAllEffects(), 0);
}
