// The movie service on its FFmpeg backend: movies encoded here at run time
// play by the manual clock, their sound goes through the headless mixer,
// and damaged files fail to open or end cleanly.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime answers how many bytes a block was allocated with.
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/file.h"
#include "platform/movie/movie.h"
#include "platform/os.h"
#include "tests/support/env_var.h"
#include "tests/support/movie_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/platform/movie_stream.h"

namespace {

namespace movie = platform::movie;
namespace audio = platform::audio;

using StreamPtr = std::unique_ptr<movie::Stream, StreamCloser>;

// One pairing of container format and codecs, given by the names the encoder knows them by. The
// container's name also goes into file names and traces.
struct Container {
  const char* name;
  const char* video;
  const char* audio;
};
// The order matters: tests that need a single movie pick entry 0 for asf and entry 1 for mpeg by
// index.
const Container kContainers[] = {
    {"asf", "wmv2", "wmav2"},
    {"mpeg", "mpeg1video", "mp2"},
};

// Thirty frames at 30 a second make a movie of exactly one second, which the step counts and sound
// windows below rely on. The spec is returned by value, so a test can change its size or drop a
// codec without touching the others.
movie::EncodeSpec Spec(const Container& c) {
  movie::EncodeSpec spec;
  spec.container = c.name;
  spec.video_codec = c.video;
  spec.audio_codec = c.audio;
  spec.width = 320;
  spec.height = 240;
  spec.fps = 30;
  spec.frames = 30;
  spec.tone_hz = 441;
  return spec;
}

// Microseconds on the manual clock: each test begins at 5 s, not at zero, so a stream has to
// measure from the moment it is run.
constexpr uint64_t kStart = 5000000;

// Gives each test a manual clock, an open audio device and a running capture of the mix. Time then
// moves only when a test advances it or a step waits for its frame, so pictures and sound can be
// checked at exact moments.
class FfmpegMovieTest : public ::testing::Test {
protected:
  // The clock is switched first, so the device is opened on manual time already.
  void SetUp() override {
    platform::UseManualClock(true, kStart);
    device_ = audio::OpenDevice();
    ASSERT_NE(device_, nullptr);
    audio::HeadlessCapture(true);
  }
  // Streams are locals of the test bodies and are gone by now, so the device closes after the last
  // of them. Taking the capture once more throws away what was recorded, leaving none of it for
  // the next test.
  void TearDown() override {
    audio::HeadlessCapture(false);
    audio::HeadlessTakeCapture();
    audio::CloseDevice(device_);
    platform::UseManualClock(false);
  }

  StreamPtr Open(const std::string& path, bool with_sound = true) {
    return StreamPtr(movie::Open(path.c_str(), with_sound));
  }
  // Tells which frame is in the buffer by its shade of grey. At 320 by 240 it reads row 120, pixel
  // 160, which is 640 bytes into the row at 4 bytes a pixel. The middle keeps clear of the
  // picture's edges.
  static int Shown(movie::Stream& stream) {
    movie::FrameLock lock{};
    EXPECT_TRUE(stream.Lock(&lock));
    // The middle of the picture.
    const uint8_t* pixel = lock.data + size_t(stream.FrameHeight() / 2) * size_t(lock.pitch) +
                           size_t(stream.FrameWidth() / 2) * 4;
    const int frame = GreyFrameOf(pixel);
    stream.Unlock();
    return frame;
  }
  // The counter runs in half microseconds and sits at the middle of the current one, so the
  // division drops the odd half: 10000001 / 2 gives 5000000.
  static uint64_t Micro() {
    uint64_t count = 0;
    platform::QueryPerfCounter(&count);
    return count / 2;
  }

  // Set when the fixture is constructed, before SetUp and any open, so the streams come from
  // FFmpeg unless a test overrides it.
  EnvVar backend_{"KESTROVA_MOVIE", "ffmpeg"};
  TempDir dir_;
  audio::Device* device_ = nullptr;
};

TEST_F(FfmpegMovieTest, FramesFollowTheClockInEachContainer) {
  for (const Container& c : kContainers) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ / (std::string("movie/") + c.name + ".bin");
    // Writing an empty file first brings the movie folder into being before the encoder is given a
    // path inside it.
    dir_.Write(std::string("movie/") + c.name + ".bin", std::string());
    ASSERT_TRUE(WriteGreyMovie(path, Spec(c)));
    // Found as every platform file is, in any case.
    std::string upper = path;
    // Only the three letters of the extension change, from bin to BIN. The file on disk keeps its
    // lower-case name.
    upper.replace(upper.size() - 3, 3, "BIN");
    StreamPtr stream = Open(upper);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->FrameWidth(), 320);
    EXPECT_EQ(stream->FrameHeight(), 240);
    EXPECT_EQ(stream->FrameBits(), 32);
    // A thirtieth of a second is 33333.3 microseconds, cut to whole ones.
    EXPECT_EQ(stream->TimePerFrame(), 33333);
    EXPECT_EQ(stream->Step(), movie::StepResult::Failed) << "stopped";

    stream->SetState(movie::State::Running);
    // Taken right after the stream is set running: frame n is due at t0 plus n thirtieths of a
    // second.
    const uint64_t t0 = Micro();
    ASSERT_EQ(stream->Step(), movie::StepResult::Frame);
    EXPECT_EQ(Shown(*stream), 0);
    EXPECT_EQ(Micro(), t0) << "the first frame is due at once";

    // Early: the step waits for frame 1's moment.
    ASSERT_EQ(stream->Step(), movie::StepResult::Frame);
    EXPECT_EQ(Shown(*stream), 1);
    // The step itself moved the manual clock. The margin allows for rounded timestamps: a
    // container that keeps whole milliseconds puts frame 1 at 33000, which is 333 early.
    EXPECT_NEAR(double(Micro() - t0), 33333, 400);

    // Late: at 0.2 s frames 2 to 5 have passed and frame 6 is due.
    platform::AdvanceManualClock(t0 + 200000 - Micro());
    // 0.2 s times 30 frames is 6. One step passes over the late frames and reports a single Frame,
    // so callers cannot count steps to know their place in the movie.
    ASSERT_EQ(stream->Step(), movie::StepResult::Frame);
    EXPECT_EQ(Shown(*stream), 6);
    // A frame that is already due is given without waiting, so the clock has not moved.
    EXPECT_EQ(Micro(), t0 + 200000);

    // Stopped: nothing steps and the last frame stays while time passes.
    stream->SetState(movie::State::Stopped);
    // Three seconds is longer than the whole movie. Were stopped time counted, the next running
    // step would find the end instead of frame 7.
    platform::AdvanceManualClock(3000000);
    EXPECT_EQ(stream->Step(), movie::StepResult::Failed);
    EXPECT_EQ(Shown(*stream), 6);
    stream->SetState(movie::State::Running);
    ASSERT_EQ(stream->Step(), movie::StepResult::Frame);
    EXPECT_EQ(Shown(*stream), 7) << "the clock stood still while stopped";

    // From here nothing is late, so no frame is skipped: frames 8 to 29 take 22 steps. The cap of
    // 100 keeps a stream that never ends from hanging the test.
    int last = 7, steps = 0;
    movie::StepResult result;
    while ((result = stream->Step()) == movie::StepResult::Frame && steps < 100) {
      last = Shown(*stream);
      ++steps;
    }
    EXPECT_EQ(result, movie::StepResult::End);
    EXPECT_EQ(last, 29);
    EXPECT_EQ(steps, 22);
    EXPECT_EQ(stream->GetState(), movie::State::Stopped) << "the end stops the stream";
    EXPECT_EQ(stream->Step(), movie::StepResult::Failed);
  }
}

// The sound's share of the mix: how loud, and how often it crosses zero.
struct Heard {
  // Root mean square in units of 16-bit samples.
  double rms = 0;
  int crossings = 0;
};
// Measures a window of the mix, with from and frames counted in stereo pairs. The samples are
// interleaved, so i * 2 picks one channel. A window that runs past the end of the mix stops early,
// but the sum is still divided by the full length, so the absent part counts as silence.
Heard Hear(const std::vector<int16_t>& mix, size_t from, size_t frames) {
  Heard heard;
  double sum = 0;
  for (size_t i = from; i < from + frames && i * 2 + 1 < mix.size(); ++i) {
    sum += double(mix[i * 2]) * mix[i * 2];
    // A crossing is a change of sign from the sample before, with zero counted as positive. The
    // window's first sample is left out because its neighbour lies outside.
    if (i > from && (mix[i * 2] >= 0) != (mix[i * 2 - 2] >= 0)) ++heard.crossings;
  }
  heard.rms = std::sqrt(sum / double(frames));
  return heard;
}

TEST_F(FfmpegMovieTest, TheToneIsMixedForTheMoviesLengthAndFallsSilentWhileStopped) {
  for (const Container& c : kContainers) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ / (std::string(c.name) + ".mov");
    ASSERT_TRUE(WriteGreyMovie(path, Spec(c)));
    StreamPtr stream = Open(path);
    ASSERT_NE(stream, nullptr);
    // Brings the mixer up to the present moment; the take that follows then discards what was
    // mixed so far. Sample 0 of the later mix is therefore the moment the stream starts running.
    audio::HeadlessFollowClock();
    audio::HeadlessTakeCapture();

    stream->SetState(movie::State::Running);
    // Half a second of movie, a quarter stopped, then the rest.
    for (int k = 0; k < 15; ++k) {
      // Fifteen steps give frames 0 to 14. Each may move the clock, and the mixer follows after
      // each one, so sound is mixed in small pieces while the stream is still running.
      ASSERT_EQ(stream->Step(), movie::StepResult::Frame);
      audio::HeadlessFollowClock();
    }
    stream->SetState(movie::State::Stopped);
    platform::AdvanceManualClock(250000);
    // The mixer has to follow before the stream runs again, so that this quarter second is mixed
    // in the stopped state.
    audio::HeadlessFollowClock();
    stream->SetState(movie::State::Running);
    while (stream->Step() == movie::StepResult::Frame) audio::HeadlessFollowClock();
    // The second of movie and the quarter second stopped put the end of the sound near 1.25 s. The
    // extra half second carries the mix past 1.5 s, where the last window ends.
    platform::AdvanceManualClock(500000);
    audio::HeadlessFollowClock();
    const std::vector<int16_t> mix = audio::HeadlessTakeCapture();

    // 441 Hz crosses zero 882 times a second: 44 times in 0.05 s.
    const size_t rate = 44100;
    // The windows start at 0.1, 0.3, 0.85 and 1.1 s and last 0.05 s, or 2205 sample pairs. Two lie
    // before the stop and two after the restart, all clear of the points where the tone begins or
    // breaks off.
    for (size_t at : {size_t(rate / 10), size_t(rate * 3 / 10), size_t(rate * 85 / 100), size_t(rate * 11 / 10)}) {
      const Heard heard = Hear(mix, at, rate / 20);
      EXPECT_GT(heard.rms, 5000) << at;
      EXPECT_NEAR(heard.crossings, 44, 3) << at;
    }
    // While stopped (0.467 s to 0.717 s of the mix, the last step having
    // waited for frame 14) and after the end, nothing is heard.
    EXPECT_LT(Hear(mix, rate / 2, rate / 5).rms, 1) << "stopped";
    // This window runs from 1.3 to 1.5 s, just after the tone's end near 1.25 s.
    EXPECT_LT(Hear(mix, rate * 13 / 10, rate / 5).rms, 1) << "ended";
  }
}

TEST_F(FfmpegMovieTest, WithoutSoundOrDeviceThePicturesStillPlay) {
  const std::string path = dir_ / "logo.wmv";
  ASSERT_TRUE(WriteGreyMovie(path, Spec(kContainers[0])));
  // The order counts: the first pass declines sound while the device is open, the second asks for
  // it with the device closed. The first pass's stream is destroyed before the device goes.
  for (bool with_sound : {false, true}) {
    if (with_sound) {
      audio::CloseDevice(device_);
      // Cleared so that TearDown cannot close the same device a second time if an assertion leaves
      // the test early.
      device_ = nullptr;
    }
    StreamPtr stream = Open(path, with_sound);
    ASSERT_NE(stream, nullptr);
    stream->SetState(movie::State::Running);
    int steps = 0;
    while (stream->Step() == movie::StepResult::Frame) ++steps;
    // Nothing but the steps moves the clock, so no frame is late and all 30 are given, with no
    // sound to keep time by.
    EXPECT_EQ(steps, 30);
  }
  // TearDown closes device_, so the fixture gets an open one back.
  device_ = audio::OpenDevice();
}

// The converter writes rows in whole groups of 16 pixels: a picture 40
// pixels wide still shows right, and its last row's spill stays inside the
// frame buffer (the sanitizer knows how much was allocated; the converter's
// own writes it cannot see).
TEST_F(FfmpegMovieTest, APictureWhoseWidthIsNoMultipleOf16StaysInsideItsBuffer) {
  for (const Container& c : kContainers) {
    SCOPED_TRACE(c.name);
    movie::EncodeSpec spec = Spec(c);
    // 40 is two groups of 16 and 8 pixels over, so the last group of each row reaches past the
    // picture's edge.
    spec.width = 40;
    spec.height = 24;
    spec.audio_codec = nullptr;
    const std::string path = dir_ / (std::string("narrow.") + c.name);
    ASSERT_TRUE(WriteGreyMovie(path, spec));
    StreamPtr stream = Open(path, false);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->FrameWidth(), 40);
    stream->SetState(movie::State::Running);
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_EQ(stream->Step(), movie::StepResult::Frame);
      EXPECT_EQ(Shown(*stream), frame);
    }
#if defined(__SANITIZE_ADDRESS__)
    movie::FrameLock lock{};
    ASSERT_TRUE(stream->Lock(&lock));
    // A row is 40 * 4 = 160 bytes and there are 24 of them. The added 60 bytes are the largest
    // possible spill, 15 pixels, for a total of 3900. The query takes the start of an allocated
    // block, so the locked pointer has to be one.
    EXPECT_GE(__sanitizer_get_allocated_size(lock.data), size_t(160 * 24 + 15 * 4));
    stream->Unlock();
#endif
  }
}

// Builds broken variants of two good movies and opens each in turn. What has no usable picture
// must be refused. What is damaged further in may be refused or may play, but then it has to stop
// by itself.
TEST_F(FfmpegMovieTest, DamagedMoviesFailToOpenOrEndCleanly) {
  const std::string good = dir_ / "good.wmv";
  ASSERT_TRUE(WriteGreyMovie(good, Spec(kContainers[0])));
  const std::vector<uint8_t> bytes = dir_.Read("good.wmv");
  const std::string mpeg = dir_ / "good.mpg";
  ASSERT_TRUE(WriteGreyMovie(mpeg, Spec(kContainers[1])));
  const std::vector<uint8_t> mpeg_bytes = dir_.Read("good.mpg");

  movie::EncodeSpec sound_only = Spec(kContainers[0]);
  sound_only.video_codec = nullptr;
  ASSERT_TRUE(WriteGreyMovie(dir_ / "sound.wmv", sound_only));
  movie::EncodeSpec wide = Spec(kContainers[0]);
  wide.container = "avi";
  wide.video_codec = "rawvideo";
  wide.audio_codec = nullptr;
  // Two pixels over the limit of 4096. The same spec is written again at exactly 4096, so the pair
  // pins the limit from both sides.
  wide.width = 4098;
  wide.height = 8;
  wide.frames = 2;
  ASSERT_TRUE(WriteGreyMovie(dir_ / "wide.avi", wide));
  wide.width = 4096;
  ASSERT_TRUE(WriteGreyMovie(dir_ / "widest.avi", wide));

  std::vector<uint8_t> garbage(bytes.size());
  uint32_t seed = 7;
  // A fixed seed gives the same garbage on every run. The bytes are taken from bit 16 up because
  // the low bits of such a generator repeat after short cycles.
  for (uint8_t& b : garbage) b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
  std::vector<uint8_t> scribbled = bytes;
  // The first third stays whole, so the damage falls behind the header. Exclusive-or with a value
  // other than zero changes every byte it touches.
  for (size_t i = bytes.size() / 3; i < bytes.size(); i += 97) scribbled[i] ^= 0x5a;
  std::vector<uint8_t> mpeg_scribbled = mpeg_bytes;
  for (size_t i = 2048; i < mpeg_bytes.size(); i += 61) mpeg_scribbled[i] ^= 0xa5;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool opens;  // false: must fail; true: may open, then ends cleanly
  };
  // Copies the first n bytes; n must not exceed the size of v.
  auto cut = [](const std::vector<uint8_t>& v, size_t n) { return std::vector<uint8_t>(v.begin(), v.begin() + n); };
  const Case cases[] = {
      {"empty", {}, false},
      {"cut in the header", cut(bytes, 40), false},
      {"cut at a tenth", cut(bytes, bytes.size() / 10), true},
      {"cut at a half", cut(bytes, bytes.size() / 2), true},
      {"cut one short", cut(bytes, bytes.size() - 1), true},
      {"mpeg cut at a third", cut(mpeg_bytes, mpeg_bytes.size() / 3), true},
      {"garbage", garbage, false},
      {"scribbled", scribbled, true},
      {"mpeg scribbled", mpeg_scribbled, true},
      {"no video", dir_.Read("sound.wmv"), false},
      // A video sequence header and nothing after it: no picture format.
      {"no picture format", {0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0xb3, 2, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, false},
      {"wider than 4096", dir_.Read("wide.avi"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file, which is possible because the stream of the round before
    // is already destroyed. The MPEG cases get the .wmv name too, so the format has to be found
    // from the content.
    dir_.Write("bad.wmv", c.bytes);
    StreamPtr stream = Open(dir_ / "bad.wmv");
    if (!c.opens) {
      EXPECT_EQ(stream, nullptr);
      continue;
    }
    if (stream == nullptr) continue;
    stream->SetState(movie::State::Running);
    int steps = 0;
    while (stream->Step() == movie::StepResult::Frame && steps < 100) ++steps;
    // The good movies have 30 frames, so 100 steps would mean a stream that does not end.
    EXPECT_LT(steps, 100);
    EXPECT_EQ(stream->GetState(), movie::State::Stopped);
  }
  // The largest side allowed still opens.
  StreamPtr widest = Open(dir_ / "widest.avi");
  ASSERT_NE(widest, nullptr);
  EXPECT_EQ(widest->FrameWidth(), 4096);
}

TEST_F(FfmpegMovieTest, TheHeadlessBackendLeavesEncodedMoviesToFfmpeg) {
  const std::string path = dir_ / "logo.wmv";
  ASSERT_TRUE(WriteGreyMovie(path, Spec(kContainers[0])));
  {
    // Hides the fixture's choice of backend for this block only. The open after the block succeeds
    // again, which shows that the file was fine and the backend made the difference.
    EnvVar headless("KESTROVA_MOVIE", "headless");
    EXPECT_EQ(Open(path), nullptr);
  }
  EXPECT_NE(Open(path), nullptr);
}

}  // namespace
