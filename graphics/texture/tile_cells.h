// Pictures built of 2 x 2 pixel cells, as the CCPI images and the MMV3
// movie frames are: a cell's four indices in the order top-left, top-right,
// bottom-left, bottom-right.
#pragma once

#include <cstddef>
#include <cstdint>

struct CellPicture {
  uint8_t* pixels;  // width x height bytes, row stride width
  int32_t width, height;

  // The cell whose top-left pixel is (x, y); a cell sticking out of the
  // right or bottom edge keeps only its pixels inside.
  void Put(int32_t x, int32_t y, const uint8_t* cell) const {
    if (x + 1 < width && y + 1 < height) {
      uint8_t* row = pixels + size_t(y) * size_t(width) + size_t(x);
      row[0] = cell[0];
      row[1] = cell[1];
      row[width] = cell[2];
      row[width + 1] = cell[3];
      return;
    }
    for (int32_t dy = 0; dy < 2; ++dy)
      for (int32_t dx = 0; dx < 2; ++dx)
        if (x + dx < width && y + dy < height)
          pixels[size_t(y + dy) * size_t(width) + size_t(x + dx)] = cell[dy * 2 + dx];
  }
};
