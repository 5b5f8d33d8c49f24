/*
 * Both readers return the position after what they read, which a caller can pass back as p to walk
 * a text statement by statement. All tokenizing goes through the store's TokenizeToBuffer with the
 * same flags, and nothing is kept between calls.
 */
#include "chardef/definition_text.h"

#include <cstring>

bool ReadMtdTokenPair(const ScriptBase& store, int32_t set, const char* p, const char* end, MtdTokenPair* out) {
  if (p == nullptr || p >= end) return false;
  char buffer[2 * kMtdTokenBytes];
  buffer[0] = buffer[kMtdTokenBytes] = '\0';
  const char* first = nullptr;
  const char* next = store.TokenizeToBuffer(set, p, static_cast<uint32_t>(end - p), kMtdTokenFlags, buffer,
                                            kMtdTokenBytes, 2, &first);
  if (first == nullptr) return false;
  std::memcpy(out->word, buffer, kMtdTokenBytes);
  std::memcpy(out->arg, buffer + kMtdTokenBytes, kMtdTokenBytes);
  out->wordStart = first;
  // A null next means the text ran out; giving end makes a following call with it return false.
  out->next = next != nullptr ? next : end;
  return true;
}

const char* SkipMtdToken(const ScriptBase& store, int32_t set, const char* p, const char* end) {
  if (p == nullptr || p >= end) return end;
  char token[kMtdTokenBytes];
  const char* next =
      store.TokenizeToBuffer(set, p, static_cast<uint32_t>(end - p), kMtdTokenFlags, token, sizeof token, 1, nullptr);
  return next != nullptr ? next : end;
}

void SplitMtdValues(const ScriptBase& store, int32_t set, const char* group, char (*values)[kMtdValueBytes],
                    int32_t count) {
  // The cap bounds the clearing as well: a count of 20 touches values[0] to values[11] and leaves
  // the rest as they were.
  if (count > 12) count = 12;
  for (int32_t i = 0; i < count; ++i) values[i][0] = '\0';
  if (count <= 0 || group == nullptr) return;
  store.TokenizeToBuffer(set, group, static_cast<uint32_t>(std::strlen(group)), kMtdTokenFlags, values[0],
                         kMtdValueBytes, count, nullptr);
}
