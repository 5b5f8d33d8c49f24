// Bounded copies of Shift-JIS text that never keep half of a double-byte
// character.
#pragma once

#include <cstddef>

#include "render/text_encoding.h"

// Appends src to the terminated text in dest (capacity bytes, terminator
// included) as far as it fits, never keeping half of a double-byte
// character: a pair that does not fit, or a lead byte that ends src, is left
// out. Returns the new length.
inline size_t SjisAppendCut(char* dest, size_t capacity, const char* src) {
  if (dest == nullptr || capacity == 0) return 0;
  size_t n = 0;
  while (n < capacity && dest[n] != '\0') ++n;
  if (n == capacity) {
    n = capacity - 1;
    dest[n] = '\0';
  }
  for (size_t i = 0; src != nullptr && src[i] != '\0';) {
    const bool pair = IsSjisLead(static_cast<uint8_t>(src[i]));
    const size_t bytes = pair ? 2 : 1;
    if ((pair && src[i + 1] == '\0') || n + bytes > capacity - 1) break;
    for (size_t b = 0; b < bytes; ++b) dest[n++] = src[i + b];
    i += bytes;
  }
  dest[n] = '\0';
  return n;
}
// SjisAppendCut into an emptied dest.
inline size_t SjisCopyCut(char* dest, size_t capacity, const char* src) {
  if (dest == nullptr || capacity == 0) return 0;
  dest[0] = '\0';
  return SjisAppendCut(dest, capacity, src);
}
