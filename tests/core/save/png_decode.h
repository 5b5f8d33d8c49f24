// Reads PNG files back with libpng, which checks every chunk CRC and the
// zlib checksum: an independent check of what the engine wrote.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline ::testing::AssertionResult PngDecodesTo(const std::vector<uint8_t>& file, uint32_t width, uint32_t height,
                                               const std::vector<uint8_t>& rgb) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
    return ::testing::AssertionFailure() << "libpng: " << image.message;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr))
    return ::testing::AssertionFailure() << "libpng: " << image.message;
  if (image.width != width || image.height != height)
    return ::testing::AssertionFailure() << "size " << image.width << " x " << image.height;
  if (decoded != rgb) return ::testing::AssertionFailure() << "other pixels";
  return ::testing::AssertionSuccess();
}
