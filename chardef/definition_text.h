// Reading definition and action-script texts with the "MTD_PUNC" set:
// a statement word and the token after it, and an argument group split
// into its values. Plain bracket pairs are delivered without their open
// and close texts, and brackets nest.
#pragma once

#include <cstdint>

#include "script/expr/script_base.h"

constexpr uint32_t kMtdTokenFlags = kStripPlain | kNestBrackets;
constexpr uint32_t kMtdTokenBytes = 512;  // a word or group of up to 511 characters
constexpr uint32_t kMtdValueBytes = 64;   // a value of up to 63 characters

struct MtdTokenPair {
  char word[kMtdTokenBytes];
  char arg[kMtdTokenBytes];  // empty when the text ended after the word
  const char* wordStart;     // where the word begins in the text
  const char* next;          // after the two tokens (the end of the text when it ended)
};

// Reads the next two tokens of the text [p, end); false when no token is
// left.
bool ReadMtdTokenPair(const ScriptBase& store, int32_t set, const char* p, const char* end, MtdTokenPair* out);
// The position after the one token that begins at or after p (end when
// the text ends with it).
const char* SkipMtdToken(const ScriptBase& store, int32_t set, const char* p, const char* end);
// Splits the group into its first `count` values (at most 12), each cut to
// 63 characters; missing values are empty.
void SplitMtdValues(const ScriptBase& store, int32_t set, const char* group, char (*values)[kMtdValueBytes],
                    int32_t count);
