// Byte-level helpers shared by the tokenizer and the text compaction.
#pragma once

#include <cstdint>

#include "render/text_encoding.h"

namespace lex {

// Bytes of the character at p: two for a Shift-JIS lead byte followed by a
// byte before end (and not a terminator), else one.
inline uint32_t CharLength(const char* p, const char* end) {
  return IsSjisLead(static_cast<uint8_t>(*p)) && p + 1 < end && p[1] != '\0' ? 2 : 1;
}

// Length of a comment starting at p: "//" up to the next CR or LF, "/*"
// through the next "*/" or to the end; 0 when none starts here.
inline uint32_t CommentLength(const char* p, const char* end) {
  if (end - p < 2 || p[0] != '/') return 0;
  const char* q = p + 2;
  if (p[1] == '/') {
    while (q < end && *q != '\0' && *q != '\r' && *q != '\n') ++q;
  } else if (p[1] == '*') {
    while (q < end && *q != '\0' && !(q[0] == '*' && q + 1 < end && q[1] == '/')) ++q;
    if (q < end && *q == '*') q += 2;
  } else {
    return 0;
  }
  return static_cast<uint32_t>(q - p);
}

inline bool IsLineEnd(const char* p, const char* end) { return end - p >= 2 && p[0] == '\r' && p[1] == '\n'; }

}  // namespace lex
