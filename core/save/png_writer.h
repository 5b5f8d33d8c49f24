// Encodes 24-bit RGB pictures as PNG file images (stored deflate blocks) for
// the thumbnails of save slots.
#pragma once

#include <cstdint>

class PngWriter {
public:
  PngWriter();

  // Pixels are rows of width x 3 bytes (R, G, B), top row first, no gaps.
  // Returns the bytes written to out, or 0 on failure; never writes past
  // out_size.
  int32_t EncodeRgb(const uint8_t* pixels, int32_t width, int32_t height, uint8_t* out, int32_t out_size);

private:
  void BuildCrcTable();
  void CrcAdd(const uint8_t* bytes, uint32_t length);

  uint32_t crc_table_[256];
  bool crc_built_;
  uint32_t crc_;
};
