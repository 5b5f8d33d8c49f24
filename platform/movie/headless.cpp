// Raw movie files: frames stored as they are shown, read one a step.
#include <cstring>
#include <vector>

#include "platform/file.h"
#include "platform/movie/backends.h"
#include "platform/movie/movie.h"

namespace platform::movie {
namespace {

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

class RawMovie final : public Stream {
public:
  RawMovie(File* file, uint32_t width, uint32_t height, uint32_t source_bits, uint32_t frames, uint32_t frame_us)
      : file_(file),
        width_(width),
        height_(height),
        source_bytes_(source_bits / 8),
        bits_(source_bits == 16 ? 16 : 32),
        frames_(frames),
        frame_us_(frame_us),
        row_(size_t(width) * source_bytes_),
        pitch_(size_t(width) * (bits_ / 8)),
        buffer_(pitch_ * height),
        source_(source_bits == 24 ? row_ : 0) {}

  ~RawMovie() override { FileClose(file_); }

  void SetState(State state) override { state_ = state; }
  State GetState() const override { return state_; }
  int32_t FrameWidth() const override { return static_cast<int32_t>(width_); }
  int32_t FrameHeight() const override { return static_cast<int32_t>(height_); }
  int32_t FrameBits() const override { return static_cast<int32_t>(bits_); }
  int64_t TimePerFrame() const override { return frame_us_; }

  StepResult Step() override {
    if (state_ != State::Running) return StepResult::Failed;
    if (next_ >= frames_) return StepResult::End;
    const int64_t at = kRawMovieHeaderBytes + int64_t(next_) * int64_t(row_) * height_;
    if (!FileSeek(file_, at, SeekOrigin::Begin)) return StepResult::End;
    for (uint32_t y = 0; y < height_; ++y) {
      uint8_t* out = buffer_.data() + size_t(y) * pitch_;
      // A file cut short ends after its last whole frame.
      if (source_.empty()) {
        if (FileRead(file_, out, row_) != row_) return StepResult::End;
        continue;
      }
      if (FileRead(file_, source_.data(), row_) != row_) return StepResult::End;
      for (uint32_t x = 0; x < width_; ++x) {
        std::memcpy(out + size_t(x) * 4, source_.data() + size_t(x) * 3, 3);
        out[size_t(x) * 4 + 3] = 0;
      }
    }
    ++next_;
    return StepResult::Frame;
  }

  bool Lock(FrameLock* lock) override {
    if (lock == nullptr) return false;
    lock->data = buffer_.data();
    lock->pitch = static_cast<int32_t>(pitch_);
    return true;
  }
  void Unlock() override {}

private:
  File* file_;
  uint32_t width_, height_;
  uint32_t source_bytes_;
  uint32_t bits_;
  uint32_t frames_;
  uint32_t frame_us_;
  size_t row_;    // bytes of a stored row
  size_t pitch_;  // bytes of a buffer row
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> source_;  // one stored row of a 24-bit movie
  State state_ = State::Stopped;
  uint32_t next_ = 0;  // the frame the next step reads
};

}  // namespace

Stream* OpenRawMovie(const char* path) {
  File* file = FileOpen(path, "rb");
  if (file == nullptr) return nullptr;
  uint8_t header[kRawMovieHeaderBytes];
  if (FileRead(file, header, sizeof header) != sizeof header || std::memcmp(header, kRawMovieMagic, 4) != 0) {
    FileClose(file);
    return nullptr;
  }
  const uint32_t width = Le32(header + 4), height = Le32(header + 8), bits = Le32(header + 12);
  // A movie whose first frame is larger than the file holds no frame: it is
  // refused before a buffer of the frame's size is made.
  const uint64_t frame_bytes = uint64_t{width} * height * (bits / 8);
  const bool sized = FileSeek(file, 0, SeekOrigin::End);
  const int64_t size = sized ? FileTell(file) : -1;
  if (width > kRawMovieMaxSide || height > kRawMovieMaxSide || (bits != 16 && bits != 24 && bits != 32) ||
      size < int64_t{kRawMovieHeaderBytes} || uint64_t(size) - kRawMovieHeaderBytes < frame_bytes) {
    FileClose(file);
    return nullptr;
  }
  return new RawMovie(file, width, height, bits, Le32(header + 16), Le32(header + 20));
}

}  // namespace platform::movie
