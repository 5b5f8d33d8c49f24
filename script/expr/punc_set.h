// Punctuation sets: the named rule sets that steer the tokenizer (which texts
// separate tokens, which are skipped, which pairs enclose a bracket token and
// which texts are tokens of their own).
#pragma once

#include <cstdint>

constexpr int32_t kPuncSetCount = 8;
constexpr uint32_t kPuncSetNameSize = 16;

// A list of texts: the pointer array and, in the same block, their lengths;
// texts[0] also owns the block holding all the texts back to back.
struct PuncList {
  const char** texts;
  const uint32_t* lengths;
  uint32_t count;
};

// Bits of PuncSet::leads: which lists hold a text starting with a byte.
enum PuncLead : uint8_t {
  kLeadOpen = 1,
  kLeadWord = 2,
  kLeadIgnored = 4,
  kLeadSeparator = 8,
};

struct PuncSet {
  char name[kPuncSetNameSize];  // empty: a free record
  int32_t refCount;
  PuncList separators;
  PuncList ignored;
  PuncList bracketOpen;
  PuncList bracketClose;  // the close text of each pair, same index
  uint32_t plainBracketCount;  // the first pairs are plain ([BRACKET])
  PuncList words;
  uint8_t leads[256];

  bool IsUsed() const { return name[0] != '\0'; }
  // Frees the lists and zeroes the record.
  void Clear();
  void UpdateLeads();
};

// Length of the longest text of the list that p begins with, reading no
// further than end; 0 when none. The first of equal lengths wins.
uint32_t MatchLongest(const PuncList& list, const char* p, const char* end, uint32_t* index);

struct PuncSetTable {
  PuncSet sets[kPuncSetCount];

  // Each replaces a list of set `index` with copies of count texts, text k at
  // texts + k * stride. 1, or 0 for a free record, a null array, a count of
  // 0 or exhausted memory (the list is then left empty).
  int32_t SetSeparators(int32_t index, const char* texts, uint32_t stride, uint32_t count);
  int32_t SetIgnored(int32_t index, const char* texts, uint32_t stride, uint32_t count);
  int32_t SetWords(int32_t index, const char* texts, uint32_t stride, uint32_t count);
  // The last nCount of the count pairs are non-plain ([BRACKET_N]) pairs.
  int32_t SetBrackets(int32_t index, const char* opens, const char* closes, uint32_t stride, uint32_t count,
                      uint32_t nCount);

  const PuncSet* Get(int32_t index) const {
    return index >= 0 && index < kPuncSetCount ? &sets[index] : nullptr;
  }
  // Index of the set with that name, or -1.
  int32_t Find(const char* name) const;
};
