// Fixed-width text fields: names in records are char arrays that may fill
// the whole field without a terminator.
#pragma once

#include <cstddef>
#include <cstring>

inline char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the field (at most its size, ending at its first NUL) equals the
// text, ASCII letters compared without case.
template <size_t N>
bool FieldEqualsNoCase(const char (&field)[N], const char* text) {
  for (size_t i = 0; i < N; ++i) {
    if (FoldAscii(field[i]) != FoldAscii(text[i])) return false;
    if (field[i] == '\0') return true;
  }
  return text[N] == '\0';
}

// Copies the source field (up to its first NUL or its size) into the
// destination, cut to leave room for the terminator, which it always writes.
template <size_t D, size_t S>
void CopyField(char (&dest)[D], const char (&src)[S]) {
  static_assert(D > 0);
  const size_t n = strnlen(src, S < D - 1 ? S : D - 1);
  std::memcpy(dest, src, n);
  dest[n] = '\0';
}

// The same for a terminated text of any length.
template <size_t D>
void CopyText(char (&dest)[D], const char* text) {
  static_assert(D > 0);
  const size_t n = text != nullptr ? strnlen(text, D - 1) : 0;
  if (n != 0) std::memcpy(dest, text, n);
  dest[n] = '\0';
}
