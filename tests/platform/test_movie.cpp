// The movie service on its headless backend: raw movies step one frame at a
// time into a buffer of 16 or 32 bits, end with their frames, and nothing
// else opens.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/movie/movie.h"
#include "tests/support/env_var.h"
#include "tests/support/movie_writer.h"
#include "tests/platform/movie_stream.h"

namespace {

namespace movie = platform::movie;

using StreamPtr = std::unique_ptr<movie::Stream, StreamCloser>;

// Keeps the bytes mounted as a memory file for the test.
class MountedMovie {
public:
  // The moves run before the mount, so the pointer handed over is into bytes_ and not into the
  // emptied argument. The members keep that storage in place until the destructor takes the mount
  // away.
  MountedMovie(std::string path, std::vector<uint8_t> bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {
    platform::MountMemoryFile(path_.c_str(), bytes_.data(), bytes_.size());
  }
  ~MountedMovie() { platform::UnmountMemoryFile(path_.c_str()); }
  // Copying is ruled out because each copy's destructor would unmount the same path, leaving the
  // other object with a path that no longer opens.
  MountedMovie(const MountedMovie&) = delete;
  MountedMovie& operator=(const MountedMovie&) = delete;
  // Every call opens a new stream on the same mounted bytes. A refusal is an empty pointer, which
  // the tests compare with nullptr.
  StreamPtr Open() const { return StreamPtr(movie::Open(path_.c_str(), true)); }

private:
  std::string path_;
  std::vector<uint8_t> bytes_;
};

// Copies whole rows, pitch times height bytes, before the unlock, so the result does not depend on
// the locked buffer. Padding at the end of a row would be copied too: comparing with a packed
// frame also checks that the pitch is just the row's bytes.
std::vector<uint8_t> Frame(movie::Stream& stream) {
  movie::FrameLock lock{};
  EXPECT_TRUE(stream.Lock(&lock));
  std::vector<uint8_t> bytes(lock.data, lock.data + size_t(lock.pitch) * stream.FrameHeight());
  stream.Unlock();
  return bytes;
}

TEST(PlatformMovie, RawMoviesStepOneFrameAtATimeWhileRunning) {
  const std::vector<uint8_t> f0 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::vector<uint8_t> f1 = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
  // Three pixels of 2 bytes make a row of 6 bytes, and two rows the 12 bytes that f0 and f1 each
  // hold.
  const MountedMovie file("/movies/a.wmv", WriteRawMovie(3, 2, 16, {f0, f1}, 41708));
  StreamPtr s = file.Open();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->FrameWidth(), 3);
  EXPECT_EQ(s->FrameHeight(), 2);
  EXPECT_EQ(s->FrameBits(), 16);
  EXPECT_EQ(s->TimePerFrame(), 41708);
  EXPECT_EQ(s->GetState(), movie::State::Stopped);
  EXPECT_EQ(s->Step(), movie::StepResult::Failed) << "a stopped stream does not step";
  // A lock is allowed before the first step and must show zeroes, not leftover memory.
  EXPECT_EQ(Frame(*s), std::vector<uint8_t>(12, 0)) << "no frame yet";

  s->SetState(movie::State::Running);
  ASSERT_EQ(s->Step(), movie::StepResult::Frame);
  EXPECT_EQ(Frame(*s), f0);
  ASSERT_EQ(s->Step(), movie::StepResult::Frame);
  EXPECT_EQ(Frame(*s), f1);
  // Both frames have been given, so this step ends the movie and leaves the buffer alone.
  EXPECT_EQ(s->Step(), movie::StepResult::End);
  EXPECT_EQ(Frame(*s), f1) << "the last frame stays";
}

// 24-bit sources come as 32 bits: blue, green, red and a fourth byte.
TEST(PlatformMovie, TwentyFourBitFramesAreGivenAsThirtyTwo) {
  // A source row is 2 pixels of 3 bytes, so the 12 bytes are the whole picture of two rows.
  const MountedMovie file("/movies/b.mpg", WriteRawMovie(2, 2, 24, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}));
  StreamPtr s = file.Open();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->FrameBits(), 32);
  s->SetState(movie::State::Running);
  ASSERT_EQ(s->Step(), movie::StepResult::Frame);
  movie::FrameLock lock{};
  ASSERT_TRUE(s->Lock(&lock));
  // Two pixels of 4 bytes give a pitch of 8, and two rows the 16 bytes compared below. The added
  // byte of each pixel is 0.
  EXPECT_EQ(lock.pitch, 8);
  EXPECT_EQ(std::vector<uint8_t>(lock.data, lock.data + 16),
            (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}));
  s->Unlock();
}

TEST(PlatformMovie, AFileCutShortEndsAfterItsLastWholeFrame) {
  const std::vector<uint8_t> frame(2 * 2 * 4, 7);
  std::vector<uint8_t> bytes = WriteRawMovie(2, 2, 32, {frame, frame}, 33333, 3);
  // A frame is 2 * 2 * 4 = 16 bytes. With one byte gone the second has only 15, so the first step
  // gives a frame and the next must report the end instead of a partly filled picture.
  bytes.resize(bytes.size() - 1);
  const MountedMovie file("/movies/c.wmv", bytes);
  StreamPtr s = file.Open();
  ASSERT_NE(s, nullptr);
  s->SetState(movie::State::Running);
  EXPECT_EQ(s->Step(), movie::StepResult::Frame);
  EXPECT_EQ(s->Step(), movie::StepResult::End);
}

TEST(PlatformMovie, OnlyRawMoviesOpen) {
  const std::vector<uint8_t> raw = WriteRawMovie(1, 1, 16, {{0, 0}});
  std::vector<uint8_t> other = raw;
  // One changed byte at the very start is enough to make the file something other than a raw
  // movie.
  other[0] = 'R';
  std::vector<uint8_t> bits8 = WriteRawMovie(1, 1, 8, {{0}});
  std::vector<uint8_t> wide = WriteRawMovie(8193, 1, 16, {});
  std::vector<uint8_t> no_frame = WriteRawMovie(8192, 8192, 32, {});
  const MountedMovie files[] = {{"/m/other.wmv", other},
                                {"/m/short.wmv", std::vector<uint8_t>(raw.begin(), raw.begin() + 23)},
                                {"/m/bits8.wmv", bits8},
                                {"/m/wide.wmv", wide},
                                {"/m/no_frame.wmv", no_frame}};
  for (const MountedMovie& file : files) EXPECT_EQ(file.Open(), nullptr);
  EXPECT_EQ(movie::Open("/m/missing.wmv", true), nullptr);

  // The same raw bytes that the refused files were made from do open, so the refusals come from
  // what was changed in them.
  const MountedMovie good("/m/good.wmv", raw);
  EXPECT_NE(good.Open(), nullptr);
  // The variable changes after a successful open and the next open obeys it: the backend is looked
  // up per open, not once per process.
  EnvVar backend("KESTROVA_MOVIE", "none");
  EXPECT_EQ(good.Open(), nullptr) << "a backend without a decoder opens nothing";
}

}  // namespace
