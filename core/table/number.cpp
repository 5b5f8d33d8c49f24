/*
 * Converts text to numbers, floats to integers, and draws random floats. The integer parse checks
 * the form of the text, then hands over to the hexadecimal or decimal reader. The float-to-integer
 * functions test the range before the cast, because C++ leaves the cast of an out-of-range float
 * undefined.
 */
#include "core/table/number.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <limits>

#include "platform/crt.h"

// Set by each StrToIntChecked call, so read it before the next one; StrToIntDecimal leaves it
// alone.
int32_t StrToIntError = 0;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The -1 for other characters includes the terminator, which ends the loop in HexDigitsToUInt.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int32_t StrToIntDecimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int64_t value = 0;
  while (IsDigit(*p)) {
    value = value * 10 + (*p++ - '0');
    // Holding the value here keeps value * 10 within 64 bits however many digits follow, and it
    // still lies outside the int32_t range for either sign.
    if (value > int64_t{1} << 32) value = int64_t{1} << 32;  // already out of range
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

uint32_t HexDigitsToUInt(const char* text, uint32_t* digits) {
  uint32_t value = 0;
  uint32_t n = 0;
  for (const char* p = text; HexDigit(*p) >= 0; ++p, ++n) value = value * 16 + static_cast<uint32_t>(HexDigit(*p));
  if (digits != nullptr) *digits = n;
  return value;
}

int32_t StrToIntChecked(const char* text) {
  const char* p = text;
  if (*p == '-') ++p;
  if (!IsDigit(*p)) {
    StrToIntError = -1;
    return 0;
  }
  if (std::strlen(text) > 2 && (text[1] == 'x' || text[1] == 'X')) {
    uint32_t digits = 0;
    const uint32_t value = HexDigitsToUInt(text + 2, &digits);
    // "0x1F" gives 31 and "0xFFFFFFFF" gives -1, both good; "0xZZ" has no digits and fails.
    StrToIntError = digits != 0 ? 0 : -1;
    return static_cast<int32_t>(value);
  }
  StrToIntError = 0;
  return StrToIntDecimal(text);
}

float StrToFloat(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const char* start = p;
  if (*p == '-' || *p == '+') ++p;
  bool digits = false;
  while (IsDigit(*p)) ++p, digits = true;
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) ++p, digits = true;
  }
  if (!digits) return 0.0f;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    if (*e == '-' || *e == '+') ++e;
    // An exponent counts only with a digit: "2e+" reads as 2.
    if (IsDigit(*e)) {
      while (IsDigit(*e)) ++e;
      p = e;
    }
  }
  // Only the number's own characters go to the conversion.
  char number[64];
  const size_t length = static_cast<size_t>(p - start);
  if (length < sizeof number) {
    std::memcpy(number, start, length);
    number[length] = '\0';
    return std::strtof(number, nullptr);
  }
  std::string copy(start, length);
  return std::strtof(copy.c_str(), nullptr);
}

// The lower bound is the next float below -2147483648, so that value itself still passes the
// strict comparison.
int32_t TruncToInt(float x) {
  // The range test also fails for NaN.
  if (!(x > -2147483904.0f && x < 2147483648.0f)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

int32_t TruncSaturated(float x) {
  if (x != x) return 0;
  if (x <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  if (x >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(x);
}

// 2.5 gives 3 and -2.5 gives -3.
int32_t RoundToInt(float x) { return TruncToInt(x >= 0.0f ? x + 0.5f : x - 0.5f); }

float RandFloat() {
  const uint32_t r0 = static_cast<uint32_t>(crt::rand());
  // Throws away a varying number of draws; the loop condition draws again on each pass.
  if ((crt::rand() & 7) != 0) {
    int i = 0;
    do {
      crt::rand();
      ++i;
    } while (i < (crt::rand() & 7));
  }
  const uint32_t r = static_cast<uint32_t>(crt::rand());
  // Sets the exponent for [1, 2), with 7 mantissa bits from r and 16 from r0. For r = 0x40 and r0
  // = 0 the bits are 0x3FC00000, which is 1.5, and the result 0.5.
  const uint32_t bits = (((r & 0x7Fu) | 0x3F80u) << 16) | (r0 & 0xFFFFu);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f - 1.0f;
}
