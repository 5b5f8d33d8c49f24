// Whether a printf-style format taken from data fits the arguments a caller
// passes, before it is handed to the formatter.
#pragma once

#include <cstring>

// True when the format's conversions, in order, are exactly the kinds: 's'
// for a text, 'd' for an integer (d, i, u, x, X, o or c). Flags, a width and
// a precision written as digits are accepted; a width or precision taken
// from an argument ('*'), a length modifier or any other conversion is not.
// "%%" is no conversion. A null format fits nothing.
inline bool FormatTakes(const char* format, const char* kinds) {
  if (format == nullptr || kinds == nullptr) return false;
  const char* want = kinds;
  for (const char* c = format; *c != '\0'; ++c) {
    if (*c != '%') continue;
    ++c;
    if (*c == '%') continue;
    while (*c != '\0' && std::strchr("-+ #0", *c) != nullptr) ++c;
    while (*c >= '0' && *c <= '9') ++c;
    if (*c == '.') {
      ++c;
      while (*c >= '0' && *c <= '9') ++c;
    }
    if (*c == '\0') return false;
    const char kind = *c == 's' ? 's' : std::strchr("diuxXoc", *c) != nullptr ? 'd' : '?';
    if (kind == '?' || *want != kind) return false;
    ++want;
  }
  return *want == '\0';
}
