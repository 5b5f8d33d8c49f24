// The engine on its real sound thread, with the real clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sound/sound_interface.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/sound_writer.h"
#include "tests/support/wait_for.h"

namespace {

class SoundThreadTest : public SoundTest {
protected:
  void SetUp() override {
    platform::timer::SetMode(platform::timer::Mode::Thread);
    platform::UseManualClock(false);
    ASSERT_EQ(SndInit(nullptr), 1);
    platform::audio::HeadlessCapture(true);
  }
  void TearDown() override {
    SoundTest::TearDown();
    platform::timer::SetMode(platform::timer::Mode::Backend);
  }

  std::string LevelEffect(const std::string& name) {
    return Write("se/" + name + ".wav", MakeWav({.rate = 44100, .data = Pcm16(std::vector<int16_t>(44100, 1000))}));
  }
  // 10,000 frames of 16-bit stereo at 44,100 Hz.
  std::string Music() {
    return Write("bgm/m.wav", MakeWav({.channels = 2, .rate = 44100, .data = Pcm16(std::vector<int16_t>(20000, 300))}));
  }
};

}  // namespace

TEST_F(SoundThreadTest, QueuedEffectsSoundInTheCapture) {
  const std::string path = LevelEffect("hit");
  SoundInterface sound;
  sound.QueueLoad(path.c_str(), 0);
  sound.QueueEffect(path.c_str(), nullptr, nullptr, nullptr, kPlacementFlat, 0, 1.0f, 0, 0, 1.0f, 7, 0.0f, 0);
  ASSERT_TRUE(WaitFor([&] { return sound.IsIdPlaying(7) == 1; }));
  Captured();
  platform::audio::HeadlessAdvance(441);
  const std::vector<int16_t> mix = Captured();
  ASSERT_EQ(mix.size(), 882u);
  EXPECT_EQ(mix[0], 1000);
  EXPECT_EQ(mix[881], 1000);
}

// A pass held up (here by the effect lock, as by a long archive read) keeps
// the shut-down waiting until it is over, however long that takes.
TEST_F(SoundThreadTest, ShutdownWaitsForAPassThatIsRunning) {
  const std::string path = LevelEffect("slow");
  SoundEngine& e = GetSoundEngine();
  std::atomic<bool> holding{false};
  std::atomic<bool> pass_waiting{false};
  std::atomic<bool> released{false};
  // The lock is held until the pass is seen waiting for it, however long a
  // loaded machine takes to get there, and a while beyond.
  std::thread holder([&] {
    SoundLock lock(e.effect_lock);
    holding = true;
    WaitFor([&] { return pass_waiting.load(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    released = true;
  });
  ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
  SndQueueEffect(path.c_str(), nullptr, nullptr, nullptr, kPlacementFlat, 0, 1.0f, 0, 1.0f, 1, 0.0f);
  const bool busy = WaitFor([&] { return e.busy.load() == 1; });
  pass_waiting = true;
  EXPECT_TRUE(busy);
  EXPECT_EQ(SndShutdown(), 1);
  EXPECT_TRUE(released.load());
  EXPECT_EQ(e.busy.load(), 0);
  holder.join();
}

// Every request kind and every immediate operation meet the sound thread;
// every eighth run finds no ADPCM format, so the thread turns effects off
// while the game thread asks for them.
TEST_F(SoundThreadTest, HundredsOfStartsAndStopsStayClean) {
  const std::string path = LevelEffect("cycle");
  const std::string music = Music();
  const float x = 30;
  const float y = 40;
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(SndShutdown(), 1);
    platform::audio::HeadlessSetAdpcm(i % 8 != 0);
    ASSERT_EQ(SndInit(nullptr), 1);
    if (i % 4 == 0) SndQueueStream(i % 8 == 0 ? 0 : 1, music.c_str(), 0, 0, 10000, 1);
    SndQueueLoad(path.c_str());
    SndQueueEffect(path.c_str(), &x, &y, &x, i % 2 ? kPlacementPlaced : kPlacementFlat, i % 3 == 0, 1.0f, 0, 1.0f,
                   i, 0.0f);
    SndQueueListener(0.2f, 0, 0, 0, 0, 1, 0, 0, 0, 1);
    if (i % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500 + 40 * (i % 50)));
    SndSetEffectParams(i, &y, &x, &y, nullptr, nullptr, nullptr);
    SndIsIdPlaying(i);
    SndStreamIsPlaying(0);
  }
}

// The game thread moves listener and effect, restarts and queries a stream
// and reads the effects-off flag, all while the sound thread serves it.
TEST_F(SoundThreadTest, TheGameThreadKeepsWorkingWhileTheSoundThreadServesIt) {
  const std::string path = LevelEffect("engine");
  const std::string music = Music();
  const float x = 0;
  const float y = 100;
  SndQueueEffect(path.c_str(), &x, &y, &x, kPlacementPlaced, 1, 1.0f, 0, 1.0f, 3, 0.0f);
  ASSERT_TRUE(WaitFor([] { return SndIsIdPlaying(3) == 1; }));
  // Bursts of requests, each served by a pass while the game thread goes
  // on moving the effect and asking for the stream.
  for (int burst = 0; burst < 10; ++burst) {
    for (int i = 0; i < 20; ++i) SndQueueListener(0.2f, static_cast<float>(i % 7), 0, 0, 0, 1, 0, 0, 0, 1);
    if (burst % 3 == 0) SndQueueStream(0, music.c_str(), 0, 0, 10000, 1);
    SndQueueLoad(path.c_str());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(15);
    while (std::chrono::steady_clock::now() < until) {
      SndSetEffectParams(3, &x, &y, &x, nullptr, nullptr, nullptr);
      SndStreamIsPlaying(0);
    }
  }
  // A listener at (100, 100) facing +y has the effect straight to its left.
  SndQueueListener(0.2f, 100, 100, 0, 0, 1, 0, 0, 0, 1);
  EXPECT_TRUE(WaitFor([] { return BufferPan(Effect(0)) == -2400; }));
  EXPECT_TRUE(WaitFor([] { return SndStreamIsPlaying(0) != 0; }));
}

// The sound thread turns effects off (no ADPCM format at the first stream
// start) while the game thread goes on queueing them.
TEST_F(SoundThreadTest, EffectsTurnOffWhileTheGameThreadQueuesThem) {
  const std::string path = LevelEffect("late");
  const std::string music = Music();
  SndShutdown();
  platform::audio::HeadlessSetAdpcm(false);
  ASSERT_EQ(SndInit(nullptr), 1);
  SndQueueStream(1, music.c_str(), 0, 0, 10000, 1);
  EXPECT_TRUE(WaitFor([&] {
    SndQueueLoad(path.c_str());
    return GetSoundEngine().effects_disabled.load() == 1;
  }));
  SndQueueEffect(path.c_str(), nullptr, nullptr, nullptr, kPlacementFlat, 0, 1.0f, 0, 1.0f, 1, 0.0f);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(GetSoundEngine().effects[0].IsPlaying(), 0);
}
