/*
 * Pulls numbers and a quoted name out of a label of up to 32 bytes. The constructor makes a
 * terminated copy, and the queries scan that copy from its start without changing it, so they can
 * run in any order and be repeated. Letter queries go through Find, which settles whether a letter
 * inside the quotes counts.
 */
#include "combat/area_params.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// atoi's reading, with numbers beyond the 32-bit range held at its ends.
int32_t ReadInt(const char* text) {
  // strtoll holds longer numbers at the ends of its own range, so the clamp below works for any
  // digit count; text without digits gives 0.
  const long long v = std::strtoll(text, nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

AreaParams::AreaParams(const char (&label)[32]) {
  const size_t n = strnlen(label, sizeof label);
  std::memcpy(text_, label, n);
  text_[n] = '\0';
}

const char* AreaParams::Find(char letter, bool skipQuoted) const {
  const char* at = std::strchr(text_, letter);
  if (at == nullptr || !skipQuoted) return at;
  const char* open = std::strchr(text_, '"');
  if (open == nullptr || at < open) return at;
  const char* close = std::strchr(open + 1, '"');
  // For "R1"R5 in the text, R is first met inside the quotes, and the search restarts behind the
  // closing quote and finds the R before 5.
  if (close != nullptr && at > close) return at;
  // Inside the name: an unclosed name runs to the end.
  return close != nullptr ? std::strchr(close + 1, letter) : nullptr;
}

bool AreaParams::Int(char letter, int32_t* out) const {
  const char* at = Find(letter, false);
  if (at == nullptr) return false;
  *out = ReadInt(at + 1);
  return true;
}

bool AreaParams::Float(char letter, float* out) const {
  const char* at = Find(letter, true);
  if (at == nullptr) return false;
  const auto value = static_cast<float>(std::atof(at + 1));
  // atof accepts "inf" and "nan" as well.
  if (!std::isfinite(value)) return false;
  *out = value;
  return true;
}

int32_t AreaParams::WholeInt() const { return ReadInt(text_); }

bool AreaParams::QuotedName(char* out, size_t size) const {
  if (size == 0) return false;
  out[0] = '\0';
  const char* open = std::strchr(text_, '"');
  const char* close = open != nullptr ? std::strchr(open + 1, '"') : nullptr;
  if (close == nullptr) return false;
  const size_t n = std::min(static_cast<size_t>(close - open - 1), size - 1);
  std::memcpy(out, open + 1, n);
  out[n] = '\0';
  return true;
}
