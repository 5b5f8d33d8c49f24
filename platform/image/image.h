// The image service: PNG pictures decoded to 32-bit ARGB words. Files are
// found as every platform file is (any case, "\" or "/", memory mounts).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::image {

// Largest side the decoder takes at all; callers set their own, smaller limits.
constexpr uint32_t kMaxPngSide = 16384;

// A PNG picture whose header has been read. Decoding is a separate step so
// that a caller can refuse the size first.
class PngImage {
public:
  PngImage() = default;
  ~PngImage();
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  // Reads the header of the file at the path, or of bytes the caller keeps
  // alive until Close. False (and nothing open) when it is not a PNG file
  // or a side is 0 or above kMaxPngSide.
  bool Open(const char* path);
  bool OpenMemory(const void* data, size_t size);
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  // Decodes every pixel as 0xAARRGGBB into `out`, row by row, `pitch` words
  // a row (at least the width). Palettes, grey levels, 16-bit channels and
  // transparency chunks are all expanded; a picture without alpha is opaque.
  // False when the data is damaged; the picture is closed either way.
  bool DecodeArgb(uint32_t* out, uint32_t pitch);
  void Close();

  // libpng's state while a picture is open.
  struct Reader;

private:
  bool Start();

  Reader* reader_ = nullptr;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
};

}  // namespace platform::image
