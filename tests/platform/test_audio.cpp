/*
 * Checks the software mixer through the headless audio device, which moves only when a test tells
 * it to. Most cases fill a buffer with known samples, play it, advance the mix by a number of
 * frames and compare the captured output or the cursor exactly. The mix is 16-bit stereo at 44,100
 * Hz, so a captured frame is two samples, while cursors count bytes of the buffer's own format.
 * Others cover refused arguments, locking, lost buffers, the capture file and the clock. Only one
 * device can be open at a time, so tests that need a fresh one close the fixture's first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/sys/byte_order.h"
#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "tests/platform/audio_buffers.h"
#include "platform/os.h"
#include "tests/support/env_var.h"
#include "tests/support/temp_dir.h"

namespace audio = platform::audio;

namespace {

// Opens one device per case with capture on, and keeps in device_ whichever device is current,
// because some tests replace it and TearDown closes what it finds there.
class AudioTest : public ::testing::Test {
protected:
  void SetUp() override {
    device_ = audio::OpenDevice();
    ASSERT_NE(device_, nullptr);
    audio::HeadlessCapture(true);
  }
  void TearDown() override {
    // Capture and the active state outlive the device, so they are put back here. Samples left
    // over are taken and dropped, or the next test would find them in its first mix.
    audio::HeadlessCapture(false);
    audio::HeadlessTakeCapture();
    audio::SetAppActive(true);
    audio::CloseDevice(device_);
  }

  // A buffer holding the bytes, with volume and pan control.
  audio::Buffer* Make(const audio::WaveFormat& format, const std::vector<uint8_t>& bytes, uint32_t flags = 0) {
    return FilledBuffer(device_, format, bytes, flags);
  }

  // Returns just the frames of this advance, two samples each, because taking the capture empties
  // it.
  std::vector<int16_t> Mix(uint32_t frames) {
    audio::HeadlessAdvance(frames);
    return audio::HeadlessTakeCapture();
  }

  audio::Device* device_ = nullptr;
};

// Buffers take raw bytes, low byte first: -200 is 0xFF38 and becomes 0x38, 0xFF.
std::vector<uint8_t> Le16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  for (int16_t s : samples) {
    out.push_back(static_cast<uint8_t>(s));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
  }
  return out;
}

}  // namespace

// Each case plays one buffer once and compares the first frames of the mix.
TEST_F(AudioTest, MixesRatesDepthsChannelsVolumeAndPan) {
  // Volume and pan are in hundredths of a decibel, so -602 is -6.02 dB, a factor of one half. Pan
  // works by turning the other side down: a positive value lowers the left, a negative one the
  // right. An 8-bit sample s becomes (s - 128) * 256, so 255 gives 32512 and 0 gives -32768. At
  // half the rate the last sample has no successor and is held, which is why 3000 comes twice.
  const struct {
    const char* what;
    audio::WaveFormat format;
    std::vector<uint8_t> bytes;
    int32_t volume;
    int32_t pan;
    std::vector<int16_t> expected;  // left, right per frame
  } cases[] = {
      {"16-bit stereo at the mix rate passes through", Pcm(2, 44100, 16), Le16({100, -200, 32767, -32768}), 0, 0,
       {100, -200, 32767, -32768}},
      {"mono feeds both sides", Pcm(1, 44100, 16), Le16({1234, -4321}), 0, 0, {1234, 1234, -4321, -4321}},
      {"8-bit is unsigned around 128", Pcm(1, 44100, 8), {128, 255, 0, 192}, 0, 0,
       {0, 0, 32512, 32512, -32768, -32768, 16384, 16384}},
      {"half the rate interpolates halfway", Pcm(1, 22050, 16), Le16({0, 1000, 3000}), 0, 0,
       {0, 0, 500, 500, 1000, 1000, 2000, 2000, 3000, 3000, 3000, 3000}},
      {"twice the rate skips every other frame", Pcm(1, 88200, 16), Le16({0, 100, 200, 300, 400, 500}), 0, 0,
       {0, 0, 200, 200, 400, 400}},
      {"-6 dB halves", Pcm(1, 44100, 16), Le16({10000}), -602, 0, {5000, 5000}},
      {"-10000 is silence", Pcm(1, 44100, 16), Le16({10000}), -10000, 0, {0, 0}},
      {"a right pan takes its attenuation off the left", Pcm(1, 44100, 16), Le16({10000}), 0, 602, {5000, 10000}},
      {"a full left pan silences the right", Pcm(1, 44100, 16), Le16({10000}), 0, -10000, {10000, 0}},
      {"volume and pan multiply", Pcm(1, 44100, 16), Le16({10000}), -602, -602, {5000, 2500}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    audio::Buffer* b = Make(c.format, c.bytes);
    ASSERT_TRUE(audio::SetVolume(b, c.volume));
    ASSERT_TRUE(audio::SetPan(b, c.pan));
    ASSERT_TRUE(audio::Play(b, false));
    // Two expected samples make one frame, so the mix is exactly as long as the row it is compared
    // with.
    const std::vector<int16_t> mix = Mix(static_cast<uint32_t>(c.expected.size() / 2));
    EXPECT_EQ(mix, c.expected);
    audio::ReleaseBuffer(b);
  }
}

TEST_F(AudioTest, SumsSaturate) {
  audio::Buffer* a = Make(Pcm(2, 44100, 16), Le16({30000, -30000}));
  audio::Buffer* b = Make(Pcm(2, 44100, 16), Le16({30000, -30000}));
  audio::Play(a, false);
  audio::Play(b, false);
  // The sums would be 60000 and -60000. They must be held at the 16-bit limits, since wrapping
  // round would turn the loud peak into one of the opposite sign.
  EXPECT_EQ(Mix(1), (std::vector<int16_t>{32767, -32768}));
}

TEST_F(AudioTest, CursorsMoveExactlyByTheBufferRate) {
  // 32,000 Hz does not divide the mix rate: one second of mix still moves the
  // cursor by exactly 32,000 frames, however it is cut up.
  audio::Buffer* b = Make(Pcm(2, 32000, 16), std::vector<uint8_t>(4 * 50000));
  audio::Play(b, true);
  // A hundred times 441 frames is one second of mix, and each advance is worth 320 frames of this
  // buffer. The cursor is in bytes, hence the factor 4 below.
  for (int i = 0; i < 100; ++i) audio::HeadlessAdvance(441);
  uint32_t cursor = 0;
  ASSERT_TRUE(audio::GetPlayPosition(b, &cursor));
  EXPECT_EQ(cursor, 32000u * 4);
  // A looping buffer wraps: 50,000 frames on from 32,000 is 32,000 again.
  // 68,906 mix frames are 49,999.8 frames of 32 kHz: 31,999 after the wrap.
  audio::HeadlessAdvance(68906);
  audio::GetPlayPosition(b, &cursor);
  EXPECT_EQ(cursor, 31999u * 4);
  EXPECT_EQ(audio::GetStatus(b), audio::kStatusPlaying | audio::kStatusLooping);
  // Byte 43 lies inside frame 10, and the position is rounded down to its start at byte 40. A
  // position equal to the buffer's size is refused and not wrapped to 0.
  ASSERT_TRUE(audio::SetPlayPosition(b, 4 * 10 + 3));
  audio::GetPlayPosition(b, &cursor);
  EXPECT_EQ(cursor, 4u * 10);
  EXPECT_FALSE(audio::SetPlayPosition(b, 4 * 50000));
}

// A mix that nobody captures only moves the cursors: each case plays a
// buffer through a row of advances once captured and once not, and the
// cursors and states after each advance must agree.
TEST_F(AudioTest, AnUnheardMixMovesCursorsAsAHeardOne) {
  const struct {
    const char* what;
    audio::WaveFormat format;
    uint32_t frames;
    uint32_t start;  // frame
    bool loop;
  } cases[] = {
      {"a rate that does not divide the mix rate", Pcm(2, 32000, 16), 50000, 0, true},
      {"a one-shot that ends inside an advance", Pcm(1, 88200, 16), 9000, 100, false},
      {"a short loop that goes round many times", Pcm(1, 22050, 16), 3, 2, true},
      {"a one-shot started on its last frame", Pcm(1, 44100, 8), 40, 39, false},
      {"a loop faster than the mix", Pcm(2, 96000, 16), 777, 776, true},
  };
  // Advances from a single frame up to more than a second and a half, so a case can end or wrap in
  // the middle of one as well as between two.
  const uint32_t advances[] = {1, 441, 4095, 4097, 68906, 1};
  struct State {
    // The phase is compared along with the cursor, so two runs that stand on the same byte but
    // differ in phase still fail.
    uint32_t cursor, phase, status;
    bool operator==(const State&) const = default;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Indexed by the captured flag: runs[1] was heard, runs[0] was not.
    std::vector<State> runs[2];
    for (bool captured : {true, false}) {
      audio::HeadlessCapture(captured);
      audio::Buffer* b = Make(c.format, std::vector<uint8_t>(size_t{c.frames} * c.format.block_align, 0x40));
      ASSERT_TRUE(audio::SetPlayPosition(b, c.start * c.format.block_align));
      ASSERT_TRUE(audio::Play(b, c.loop));
      for (uint32_t frames : advances) {
        audio::HeadlessAdvance(frames);
        uint32_t cursor = 0;
        audio::GetPlayPosition(b, &cursor);
        runs[captured].push_back({cursor, b->phase, audio::GetStatus(b)});
      }
      audio::ReleaseBuffer(b);
    }
    // Taken once after both runs. Its size matches a single row of advances, two samples per
    // frame, which proves that the second run really went uncaptured.
    EXPECT_EQ(audio::HeadlessTakeCapture().size(), size_t{2} * (1 + 441 + 4095 + 4097 + 68906 + 1));
    EXPECT_TRUE(runs[0] == runs[1]);
    // The row reaches an end or a wrap in every case.
    EXPECT_NE(runs[1].back().cursor, c.start * c.format.block_align + 0u);
  }
}

TEST_F(AudioTest, AOneShotStopsAtItsEnd) {
  audio::Buffer* b = Make(Pcm(1, 44100, 16), Le16({1, 2, 3}));
  audio::Play(b, false);
  // After the three frames the rest of the mix is silence. The buffer stops by itself and its
  // cursor returns to 0, so the next Play starts from the beginning without being repositioned.
  EXPECT_EQ(Mix(5), (std::vector<int16_t>{1, 1, 2, 2, 3, 3, 0, 0, 0, 0}));
  EXPECT_EQ(audio::GetStatus(b), 0u);
  uint32_t cursor = 99;
  audio::GetPlayPosition(b, &cursor);
  EXPECT_EQ(cursor, 0u);
  // A looping one goes round.
  audio::Play(b, true);
  EXPECT_EQ(Mix(4), (std::vector<int16_t>{1, 1, 2, 2, 3, 3, 1, 1}));
}

TEST_F(AudioTest, OnlyGlobalFocusBuffersSoundWhileTheWindowIsInactive) {
  audio::Buffer* plain = Make(Pcm(1, 44100, 16), Le16({100, 200, 300}));
  audio::Buffer* global = Make(Pcm(1, 44100, 16), Le16({10, 20, 30}), audio::kGlobalFocus);
  audio::Play(plain, false);
  audio::Play(global, false);
  EXPECT_EQ(Mix(1), (std::vector<int16_t>{110, 110}));
  audio::SetAppActive(false);
  // Only the buffer made with kGlobalFocus is heard, on its second frame.
  EXPECT_EQ(Mix(1), (std::vector<int16_t>{20, 20}));
  // The silent buffer kept playing meanwhile.
  audio::SetAppActive(true);
  // 300 + 30: both buffers are on their third frame. Had the inactive one been paused, it would
  // give 200 here and the sum 230.
  EXPECT_EQ(Mix(1), (std::vector<int16_t>{330, 330}));
}

TEST_F(AudioTest, RefusesFormatsSizesAndValuesOutOfRange) {
  // One thing is wrong in each: no channels or three, 24 or 4 bits, a rate just outside 100 to
  // 100,000 Hz, a block align of 2 where 16-bit stereo needs 4, and a tag that is not PCM. The
  // edges below show that both rate limits are themselves accepted.
  const audio::WaveFormat refused[] = {
      Pcm(0, 44100, 16), Pcm(3, 44100, 16), Pcm(1, 44100, 24), Pcm(1, 44100, 4), Pcm(1, 99, 16),
      Pcm(1, 100001, 16), {audio::kFormatPcm, 2, 44100, 176400, 2, 16}, {audio::kFormatMsAdpcm, 2, 44100, 176400, 4, 16},
  };
  for (const audio::WaveFormat& f : refused) EXPECT_EQ(audio::CreateBuffer(device_, f, 1024, 0), nullptr);
  const audio::WaveFormat edges[] = {Pcm(1, 100, 8), Pcm(2, 100000, 16)};
  for (const audio::WaveFormat& f : edges) {
    audio::Buffer* b = audio::CreateBuffer(device_, f, 1024, 0);
    EXPECT_NE(b, nullptr);
    audio::ReleaseBuffer(b);
  }
  EXPECT_EQ(audio::CreateBuffer(device_, Pcm(1, 44100, 16), 0, 0), nullptr);

  // Created with volume control only, and p below with pan control only. A setting whose flag was
  // not asked for is refused even when its value is in range.
  audio::Buffer* b = audio::CreateBuffer(device_, Pcm(1, 44100, 16), 64, audio::kCtrlVolume);
  EXPECT_TRUE(audio::SetVolume(b, -10000));
  EXPECT_TRUE(audio::SetVolume(b, 0));
  EXPECT_FALSE(audio::SetVolume(b, 1));
  EXPECT_FALSE(audio::SetVolume(b, -10001));
  EXPECT_FALSE(audio::SetPan(b, 0));  // no pan control
  audio::Buffer* p = audio::CreateBuffer(device_, Pcm(1, 44100, 16), 64, audio::kCtrlPan);
  EXPECT_TRUE(audio::SetPan(p, 10000));
  EXPECT_FALSE(audio::SetPan(p, 10001));
  EXPECT_FALSE(audio::SetVolume(p, 0));  // no volume control
}

TEST_F(AudioTest, LocksWrapIntoTwoRegions) {
  audio::Buffer* b = audio::CreateBuffer(device_, Pcm(1, 44100, 16), 100, 0);
  audio::Region first, second;
  // 80 + 30 runs 10 bytes past the end of 100, so the first region holds the 20 bytes up to the
  // end and the second the 10 from the start. Without a wrap the second region has no data, and
  // its pointer must not be written through.
  ASSERT_TRUE(audio::Lock(b, 80, 30, &first, &second));
  EXPECT_EQ(first.bytes, 20u);
  EXPECT_EQ(second.bytes, 10u);
  ASSERT_TRUE(audio::Lock(b, 0, 100, &first, &second));
  EXPECT_EQ(first.bytes, 100u);
  EXPECT_EQ(second.data, nullptr);
  EXPECT_FALSE(audio::Lock(b, 100, 1, &first, &second));
  EXPECT_FALSE(audio::Lock(b, 0, 101, &first, &second));
}

TEST_F(AudioTest, LostBuffersStopUntilRestored) {
  audio::Buffer* b = Make(Pcm(1, 44100, 16), Le16({5, 6}));
  audio::Play(b, true);
  audio::HeadlessLoseBuffers();
  // Lost replaces the playing and looping bits instead of joining them.
  EXPECT_EQ(audio::GetStatus(b), audio::kStatusLost);
  audio::Region first, second;
  EXPECT_FALSE(audio::Lock(b, 0, 2, &first, &second));
  EXPECT_FALSE(audio::Play(b, true));
  // Until this call both Lock and Play are refused. The headless device keeps the samples, so the
  // mix below hears 5 and 6 without the buffer being filled again.
  ASSERT_TRUE(audio::Restore(b));
  EXPECT_TRUE(audio::Play(b, true));
  EXPECT_EQ(Mix(2), (std::vector<int16_t>{5, 5, 6, 6}));
}

TEST_F(AudioTest, ThePrimaryBufferTakesOnlyTheMixFormat) {
  audio::Buffer* primary = audio::CreatePrimaryBuffer(device_);
  ASSERT_NE(primary, nullptr);
  EXPECT_TRUE(audio::SetFormat(primary, Pcm(2, 44100, 16)));
  EXPECT_FALSE(audio::SetFormat(primary, Pcm(2, 22050, 16)));
  audio::Region first, second;
  // The primary buffer gives no access to its samples. It can be played, but adds only silence to
  // the mix.
  EXPECT_FALSE(audio::Lock(primary, 0, 4, &first, &second));
  EXPECT_TRUE(audio::Play(primary, true));
  EXPECT_EQ(Mix(1), (std::vector<int16_t>{0, 0}));
}

// With KESTROVA_AUDIO_CAPTURE set when it opens, the headless device writes
// all it mixes to that file, completed as a WAV file when it closes.
TEST_F(AudioTest, TheMixGoesToTheCaptureFileNamedByTheEnvironment) {
  TempDir dir;
  const std::string path = dir / "mix.wav";
  std::vector<int16_t> mixed;
  {
    // The variable is read when a device opens, so it is set before the reopening. Its scope ends
    // before the next device opens, which would otherwise write to the same file.
    EnvVar capture("KESTROVA_AUDIO_CAPTURE", path.c_str());
    audio::CloseDevice(device_);
    device_ = audio::OpenDevice();
    ASSERT_NE(device_, nullptr);
    audio::Buffer* b = Make(Pcm(2, 44100, 16), Le16({100, -200, 300, -400, 500, -600}));
    audio::Play(b, true);
    mixed = Mix(5000);
    const std::vector<int16_t> more = Mix(3);
    mixed.insert(mixed.end(), more.begin(), more.end());
    // The file hears the mix also when no test captures it.
    audio::HeadlessCapture(false);
    audio::HeadlessAdvance(7);
    audio::HeadlessCapture(true);
    const int16_t frames[3][2] = {{100, -200}, {300, -400}, {500, -600}};
    // These seven frames were not captured, so they are worked out from the three-frame loop. 5003
    // frames have gone by and 5003 % 3 is 2, so the first of them is {500, -600}.
    for (int i = 5003; i < 5010; ++i) mixed.insert(mixed.end(), frames[i % 3], frames[i % 3] + 2);
    audio::CloseDevice(device_);
  }
  device_ = audio::OpenDevice();
  // Mixed by a device opened without the variable. The file must not grow by these 100 frames, as
  // its size below shows.
  audio::HeadlessAdvance(100);

  const std::vector<uint8_t> file = dir.Read("mix.wav");
  ASSERT_EQ(file.size(), 44u + 4 * 5010);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  // The RIFF size leaves out the first 8 bytes of the file: 44 + 20040 - 8 is 20076.
  EXPECT_EQ(LoadLe32(&file[4]), 36u + 4 * 5010);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
  // Read as 32-bit words, so two words each hold a pair of 16-bit fields, the first in the low
  // half: PCM tag 1 with 2 channels, and block align 4 with 16 bits.
  const uint32_t format[] = {16, 1 | 2u << 16, 44100, 176400, 4 | 16u << 16};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(LoadLe32(&file[16 + 4 * i]), format[i]) << i;
  EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
  EXPECT_EQ(LoadLe32(&file[40]), 4u * 5010);
  ASSERT_EQ(mixed.size(), 2u * 5010);
  for (size_t i = 0; i < mixed.size(); ++i)
    ASSERT_EQ(static_cast<int16_t>(LoadLe16(&file[44 + 2 * i])), mixed[i]) << i;
}

// Headless runs mix what their clock has moved on, at most a second at once;
// the frames are counted from the device's opening, so that no rounding
// piles up: 76,667 microseconds in four steps are 3,381 frames.
TEST_F(AudioTest, TheMixFollowsTheClock) {
  // The manual clock has to run before the device opens, because frames are counted from that
  // moment. Following it at once therefore mixes nothing.
  platform::UseManualClock(true, 1000000);
  audio::CloseDevice(device_);
  device_ = audio::OpenDevice();
  audio::HeadlessFollowClock();
  EXPECT_TRUE(audio::HeadlessTakeCapture().empty());
  const struct {
    uint64_t micro;
    // New frames for this step alone. The five-second step is cut to 44,100, and the 10,000
    // microseconds after it give the usual 441, so the time cut off is not made up later.
    size_t frames;
  } steps[] = {{10000, 441}, {33333, 1470}, {33333, 1469}, {1, 1}, {5000000, 44100}, {10000, 441}};
  for (const auto& s : steps) {
    platform::AdvanceManualClock(s.micro);
    audio::HeadlessFollowClock();
    EXPECT_EQ(audio::HeadlessTakeCapture().size(), 2 * s.frames) << s.micro;
  }
  platform::UseManualClock(false);
}

TEST(Audio, NoneAndASecondDeviceOpenNothing) {
  audio::Device* first = audio::OpenDevice();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(audio::OpenDevice(), nullptr);
  // Closed before the setting is tried, so that the null below comes from "none" and not from a
  // device still open.
  audio::CloseDevice(first);
  setenv("KESTROVA_AUDIO", "none", 1);
  EXPECT_EQ(audio::OpenDevice(), nullptr);
  unsetenv("KESTROVA_AUDIO");
  audio::CloseDevice(audio::OpenDevice());
}
