// The text a glyph-cache cell holds, as the bytes it was drawn from: ASCII
// for the half-width codes, Shift-JIS pairs for the full-width ones.
#pragma once

#include <string>

#include "render/font2.h"
#include "render/text_encoding.h"

inline std::string GlyphCellText(const Font2Cell& cell) {
  std::string text;
  for (int32_t i = 0; i < kFont2KeyCodes && cell.key[i] != kGlyphCodeEnd; ++i) {
    const int32_t code = cell.key[i];
    if (code < kGlyphCodeFullWidth) {
      text.push_back(static_cast<char>(code < 95 ? code + 0x20 : code + 66));
      continue;
    }
    const int32_t row = (code - kGlyphCodeFullWidth) / 188, column = (code - kGlyphCodeFullWidth) % 188;
    text.push_back(static_cast<char>(row < 31 ? 0x81 + row : 0xC1 + row));
    text.push_back(static_cast<char>(column < 0x3F ? 0x40 + column : 0x41 + column));
  }
  return text;
}
