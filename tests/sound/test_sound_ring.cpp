/*
 * Queues effect, load, stream and listener requests and checks what the next timer pass makes of
 * them. The SndQueue functions put a request at the ring's tail; the pass takes requests from the
 * head and acts on the channels, the streams, the listener or the data cache. Nothing happens
 * between queueing and the pass, so a test queues first, then moves the manual clock and runs the
 * timer. The engine and its ring are global, and the index checks count on a ring that starts at
 * record 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sound/sound_cache.h"
#include "sound/sound_interface.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/sound_writer.h"

namespace {

class SoundRingTest : public SoundTest {
protected:
  // One second of sound, so an effect is still playing, and counted, after the short runs of these
  // tests.
  std::string EffectFile(const std::string& name) {
    return Write("se/" + name + ".wav", MakeWav({.rate = 44100, .data = Pcm16(std::vector<int16_t>(44100, 500))}));
  }
  std::string Music() {
    return Write("bgm/m.wav", MakeWav({.channels = 2, .rate = 44100, .data = Pcm16(std::vector<int16_t>(200000, 700))}));
  }

  // The return value cannot tell a queued effect from a refused one: it is -1 for both. Tests look
  // at Waiting() or at what plays after the pass instead.
  static int QueueFlat(const std::string& path, int loop = 0, int sound_id = 1) {
    return SndQueueEffect(path.c_str(), nullptr, nullptr, nullptr, kPlacementFlat, loop, 1.0f, 0, 1.0f, sound_id,
                          0.0f);
  }
  // The indices wrap at 256, and the cast keeps the difference right across the wrap: head 255 and
  // tail 1 give 2. It can tell at most 255 requests apart from an empty ring.
  static int Waiting() {
    const SoundEngine& e = GetSoundEngine();
    return static_cast<uint8_t>(e.tail.load() - e.head.load());
  }
  // Searches the slots by name instead of calling SndLoadFile, which would itself bring the file
  // in.
  static bool Cached(const std::string& path) {
    for (const SoundDataCache::Slot& s : GetSoundDataCache().slots)
      if (s.data && path == s.name) return true;
    return false;
  }
};

}  // namespace

TEST_F(SoundRingTest, OnePassStartsAnEffectOnceTwoPassesTwice) {
  const std::string a = EffectFile("a");
  const std::string b = EffectFile("b");
  QueueFlat(a);
  QueueFlat(b);
  QueueFlat(a);
  Run(10);
  EXPECT_EQ(SndCountPlaying("a"), 1);
  EXPECT_EQ(SndCountPlaying("b"), 1);
  // A repeat is dropped only within one pass; in the next one the same file starts again beside
  // the first, which still plays.
  QueueFlat(a);
  Run(10);
  EXPECT_EQ(SndCountPlaying("a"), 2);
  EXPECT_EQ(Waiting(), 0);
}

// Non-looping effects and listener moves older than 1000 ms are dropped;
// looping effects and streams never go stale. The age is the unsigned
// difference of the millisecond count, also in its first second and across
// its wrap at 2^32.
TEST_F(SoundRingTest, StaleRequestsAreDroppedUnlessTheyLoopOrStream) {
  const std::string once = EffectFile("once");
  const std::string loop = EffectFile("loop");
  const std::string music = Music();
  constexpr uint64_t kWrap = uint64_t{1} << 32;
  // Across the wrap, a request queued at 2^32 - 300 and handled 500 ms later sees a count of 200;
  // 200 - (2^32 - 300) is 500 in unsigned 32 bits, so it is still fresh. Exactly 1000 ms is fresh
  // too, 1001 is not.
  const struct {
    uint64_t queued_ms;
    uint64_t age_ms;
    bool fresh;
  } cases[] = {
      {5000, 1000, true},      {5000, 1001, false},     {100, 100, true},        {100, 1001, false},
      {kWrap - 300, 500, true}, {kWrap - 300, 1800, false}, {kWrap - 2000, 2100, false}, {kWrap + 50, 300, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.queued_ms << " + " << c.age_ms);
    // The engine starts anew on each row's clock, with no effects left over from the row before.
    SndShutdown();
    platform::UseManualClock(true, c.queued_ms * 1000);
    ASSERT_EQ(SndInit(nullptr), 1);
    // A known start value: 7 afterwards means the listener move was carried out, 0 that it was
    // dropped.
    GetSoundEngine().listener_position[0] = 0;
    QueueFlat(once);
    QueueFlat(loop, 1);
    SndQueueListener(0.2f, 7, 8, 9, 0, 1, 0, 0, 0, 1);
    SndQueueStream(0, music.c_str(), 0, 0, 200000, 1);
    // The whole age passes in one step, since a timer pass on the way would take the requests
    // while they are young.
    platform::AdvanceManualClock(c.age_ms * 1000);
    EXPECT_GT(platform::timer::RunDue(), 0);
    EXPECT_EQ(SndCountPlaying("once"), c.fresh ? 1 : 0);
    EXPECT_EQ(SndCountPlaying("loop"), 1);
    EXPECT_EQ(GetSoundEngine().listener_position[0], c.fresh ? 7.0f : 0.0f);
    EXPECT_TRUE(Stream(0).IsStreamActive());
  }
}

// A load never goes stale, whatever the record it reuses held before.
TEST_F(SoundRingTest, ALoadIsCarriedOutHoweverLongItWaits) {
  const std::string first = EffectFile("first");
  const std::string loaded = EffectFile("loaded");
  QueueFlat(first);  // slot 0, stamped
  Run(10);
  // The effect took record 0; these 255 moves take records 1 to 255 and bring the tail back to 0.
  for (int i = 0; i < 255; ++i) SndQueueListener(0.2f, 0, 0, 0, 0, 1, 0, 0, 0, 1);
  Run(10);
  SoundInterface sound;
  sound.QueueLoad(loaded.c_str(), -3);  // too low a priority: nothing
  EXPECT_EQ(Waiting(), 0);
  sound.QueueLoad(loaded.c_str(), -2);  // slot 0 again
  ASSERT_EQ(GetSoundEngine().tail.load(), 1);
  // Five seconds, well past the 1000 ms after which a one-shot effect is dropped.
  platform::AdvanceManualClock(5000000);
  platform::timer::RunDue();
  EXPECT_TRUE(Cached(loaded));
  // A load only fills the cache; it starts no sound.
  EXPECT_EQ(SndCountPlaying("loaded"), 0);
}

TEST_F(SoundRingTest, AFullRingDropsWhatComesAndTheIndicesWrap) {
  const std::string a = EffectFile("a");
  const std::string music = Music();
  // 255 requests fill the ring. One more would make the tail equal to the head, which means empty.
  for (int i = 0; i < 255; ++i) SndQueueListener(0.2f, 0, 0, 0, 0, 1, 0, 0, 0, 1);
  EXPECT_EQ(Waiting(), 255);
  // A refused stream returns 0, a queued one -1.
  EXPECT_EQ(SndQueueStream(0, music.c_str(), 0, 0, 200000, 1), 0);
  EXPECT_EQ(QueueFlat(a), -1);
  EXPECT_EQ(SndQueueLoad(a.c_str()), -1);
  EXPECT_EQ(Waiting(), 255);
  Run(10);
  EXPECT_EQ(Waiting(), 0);
  EXPECT_FALSE(Stream(0).IsStreamActive());
  EXPECT_EQ(SndCountPlaying("a"), 0);
  // The next requests sit in records 255 and 0.
  EXPECT_EQ(QueueFlat(a), -1);
  EXPECT_EQ(SndQueueStream(1, music.c_str(), 0, 0, 200000, 1), -1);
  // From 255, two requests bring the tail to 257, which wraps to 1.
  EXPECT_EQ(GetSoundEngine().tail.load(), 1);
  Run(10);
  EXPECT_EQ(SndCountPlaying("a"), 1);
  EXPECT_TRUE(Stream(1).IsStreamActive());
}

TEST_F(SoundRingTest, RequestsThatCannotBeQueued) {
  const std::string music = Music();
  const std::string a = EffectFile("a");
  // The filler is measured against the temporary folder's path, so the full name has exactly 255
  // characters wherever the test runs. That is the longest name a request takes; one more
  // character and it is refused.
  const std::string longest = Write("se/" + std::string(255 - (dir_ / "se/.wav").size(), 'n') + ".wav",
                                    MakeWav({.rate = 44100, .data = Pcm16(std::vector<int16_t>(44100, 500))}));
  ASSERT_EQ(longest.size(), 255u);
  const std::string too_long = longest + "x";
  // The streams are 0 and 1; numbers on either side are refused.
  EXPECT_EQ(SndQueueStream(2, music.c_str(), 0, 0, 200000, 1), 0);
  EXPECT_EQ(SndQueueStream(-1, music.c_str(), 0, 0, 200000, 1), 0);
  EXPECT_EQ(SndQueueStreamFadeIn(2, music.c_str(), 0, 0, 200000, 1), 0);
  EXPECT_EQ(SndQueueStream(0, too_long.c_str(), 0, 0, 200000, 1), 0);
  EXPECT_EQ(SndQueueStream(0, nullptr, 0, 0, 200000, 1), 0);
  QueueFlat(too_long);
  SndQueueLoad(too_long.c_str());
  EXPECT_EQ(Waiting(), 0);
  QueueFlat(longest);
  Run(10);
  EXPECT_EQ(Effect(0).IsPlaying(), 1);
  // The longest name comes through the ring uncut.
  EXPECT_STREQ(Effect(0).Name(), longest.c_str());

  // While effects are off, effect and load requests are not queued.
  GetSoundEngine().effects_disabled = 1;
  EXPECT_EQ(QueueFlat(a), -1);
  EXPECT_EQ(SndQueueLoad(a.c_str()), -1);
  EXPECT_EQ(Waiting(), 0);
  GetSoundEngine().effects_disabled = 0;

  SndShutdown();
  EXPECT_EQ(SndQueueStream(0, music.c_str(), 0, 0, 200000, 1), 0);
  QueueFlat(a);
  SndQueueListener(0.2f, 0, 0, 0, 0, 1, 0, 0, 0, 1);
  EXPECT_EQ(Waiting(), 0);
}

// The first stream start finds no ADPCM format: effects go off, and the
// effect and load requests already waiting come to nothing.
TEST_F(SoundRingTest, WithoutAnAdpcmFormatQueuedEffectsComeToNothing) {
  const std::string music = Music();
  const std::string a = EffectFile("a");
  platform::audio::HeadlessSetAdpcm(false);
  // The stream must be queued first: its start turns effects off before the same pass reaches the
  // load and the effect behind it.
  SndQueueStream(0, music.c_str(), 0, 0, 200000, 1);
  SndQueueLoad(a.c_str());
  QueueFlat(a);
  Run(10);
  EXPECT_EQ(GetSoundEngine().effects_disabled.load(), 1);
  EXPECT_TRUE(Stream(0).IsStreamActive());
  EXPECT_FALSE(Cached(a));
  EXPECT_EQ(Effect(0).IsPlaying(), 0);
  QueueFlat(a);
  EXPECT_EQ(Waiting(), 0);
}

// A queued fade-in starts silent and reaches the stream level after 1000
// ms whatever fade the caller asked for; a queued start plays at the level.
TEST_F(SoundRingTest, QueuedStreamsStartFadingInOrAtTheLevel) {
  const std::string music = Music();
  SndSetStreamVolume(2000);
  SoundInterface sound;
  // The 5000 asked for here has no effect on the steps below.
  EXPECT_EQ(sound.QueueStreamFadeIn(0, music.c_str(), 0, 0, 200000, 1, 5000, 0), -1);
  EXPECT_EQ(sound.QueueStream(1, music.c_str(), 0, 0, 200000, 1, 0), -1);
  Run(10);
  EXPECT_EQ(Stream(0).CurrentAttenuation(), 10000);
  EXPECT_EQ(Volume(1), VolumeOf(2000));
  Run(500);
  // Halfway through the 1000 ms, from 10000 to 2000: 10000 - 8000 x 500 / 1000 = 6000.
  EXPECT_EQ(Stream(0).CurrentAttenuation(), 6000);
  Run(500);
  EXPECT_EQ(Stream(0).CurrentAttenuation(), 2000);
  EXPECT_EQ(Volume(0), VolumeOf(2000));
}

// The interface copies positions for placed effects (none for a null x) and
// the listener in its order: rolloff, position, front, top.
TEST_F(SoundRingTest, TheInterfaceQueuesEffectsAndTheListener) {
  const std::string a = EffectFile("a");
  SoundInterface sound;
  // The listener stands at the origin facing +y, so x = -100 is straight to its left, which gives
  // the full pan of -2400.
  sound.QueueListener(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 1);
  const float x = -100;
  const float y = 0;
  EXPECT_EQ(sound.QueueEffect(a.c_str(), &x, &y, nullptr, kPlacementPlaced, 1, 1.0f, 0, 0, 1.0f, 3, 0.0f, 0), -1);
  EXPECT_EQ(sound.QueueEffect(a.c_str(), nullptr, nullptr, nullptr, kPlacementPlaced, 1, 1.0f, 0, 0, 1.0f, 4, 0.0f,
                              0),
            -1);
  Run(10);
  EXPECT_EQ(sound.IsIdPlaying(3), 1);
  EXPECT_EQ(BufferPan(Effect(0)), -2400);
  EXPECT_EQ(BufferVolume(Effect(0)), VolumeOf(3636));
  // The second start of the same file in the pass was dropped.
  EXPECT_EQ(sound.IsIdPlaying(4), 0);
  EXPECT_EQ(sound.CountPlaying("a"), 1);
  // Queued again in a pass of its own, the effect without a position now starts, on channel 1.
  sound.QueueEffect(a.c_str(), nullptr, nullptr, nullptr, kPlacementPlaced, 1, 1.0f, 0, 0, 1.0f, 4, 0.0f, 0);
  Run(10);
  EXPECT_EQ(BufferVolume(Effect(1)), VolumeOf(2727));  // at the listener
  // Takes the newest of the two, id 4, and leaves id 3 for the next stop.
  EXPECT_EQ(sound.StopEffectsByName("a", 1, 0, 1), 1);
  EXPECT_EQ(sound.IsIdPlaying(4), 0);
  EXPECT_EQ(sound.StopEffect(3), 1);
  EXPECT_EQ(sound.CountPlaying("a"), 0);
  EXPECT_EQ(sound.StopAllEffects(), 0);
}

TEST_F(SoundRingTest, TheEngineStartsItsTimerOnceAndStopsIt) {
  const int timer = GetSoundEngine().timer;
  ASSERT_GE(timer, 0);
  // A second start is refused and must not replace the running timer.
  EXPECT_EQ(SndInit(nullptr), 0);
  EXPECT_EQ(GetSoundEngine().timer, timer);
  platform::AdvanceManualClock(10000);
  // The count of timers run is 1, so the refused start added none.
  EXPECT_EQ(platform::timer::RunDue(), 1);
  EXPECT_EQ(SndShutdown(), 1);
  EXPECT_EQ(GetSoundEngine().timer, -1);
  EXPECT_EQ(SndShutdown(), 0);
  platform::AdvanceManualClock(10000);
  // After the shutdown no timer is left to run.
  EXPECT_EQ(platform::timer::RunDue(), 0);
}
