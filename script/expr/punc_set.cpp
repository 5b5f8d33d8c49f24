/*
 * Builds and searches the text lists that steer the tokenizing of scripts. Each list is a copy
 * held in two blocks, one for pointers and lengths and one for the characters, so callers may free
 * their input at once. The setters go on to rebuild the table of first bytes, which lets a reader
 * skip lists that cannot match at a character. Opening and closing brackets are two lists joined
 * by index and have to be set together.
 */
#include "script/expr/punc_set.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"

namespace {

// A text of a stride-separated array ends at its terminator or at the stride.
size_t TextLength(const char* text, uint32_t stride) { return stride > 0 ? strnlen(text, stride) : std::strlen(text); }

// texts[0] is the start of the character block, so it must be freed before the pointer array that
// holds it. Zeroing the list makes a second call harmless.
void FreeList(PuncList& list) {
  if (list.texts != nullptr) {
    MemFree(const_cast<char*>(list.texts[0]));
    MemFree(list.texts);
  }
  list = PuncList{};
}

// Copies count texts into one text block and one pointer block tagged after
// the set index. False when the memory cannot be had (the list stays empty).
bool FillList(PuncList& list, int32_t index, const char* parentSuffix, const char* childSuffix, const char* texts,
              uint32_t stride, uint32_t count) {
  FreeList(list);
  uint64_t bytes = 0;
  // Summed in 64 bits so that the test below can see a total too large for the allocator. The
  // texts "=" and "," need 2 + 2 bytes with their terminators.
  for (uint32_t k = 0; k < count; ++k) bytes += TextLength(texts + static_cast<size_t>(k) * stride, stride) + 1;
  const uint64_t arrayBytes = static_cast<uint64_t>(count) * (sizeof(char*) + sizeof(uint32_t));
  if (bytes > UINT32_MAX || arrayBytes > UINT32_MAX) return false;

  char parentTag[16], childTag[16];
  StrFormat(parentTag, "%02d%s", index, parentSuffix);
  StrFormat(childTag, "%02d%s", index, childSuffix);
  auto* array = static_cast<const char**>(MemAlloc(static_cast<uint32_t>(arrayBytes), parentTag));
  char* block = static_cast<char*>(MemAlloc(static_cast<uint32_t>(bytes), childTag));
  if (array == nullptr || block == nullptr) {
    MemFree(array);
    MemFree(block);
    return false;
  }
  // The lengths follow the pointers in the same block: with 8-byte pointers and 3 texts they begin
  // at byte 24.
  auto* lengths = reinterpret_cast<uint32_t*>(array + count);
  char* at = block;
  for (uint32_t k = 0; k < count; ++k) {
    const char* text = texts + static_cast<size_t>(k) * stride;
    const size_t length = TextLength(text, stride);
    std::memcpy(at, text, length);
    at[length] = '\0';
    array[k] = at;
    lengths[k] = static_cast<uint32_t>(length);
    at += length + 1;
  }
  list.texts = array;
  list.lengths = lengths;
  list.count = count;
  return true;
}

void MarkLeads(uint8_t* leads, const PuncList& list, uint8_t bit) {
  for (uint32_t k = 0; k < list.count; ++k)
    if (list.lengths[k] > 0) leads[static_cast<uint8_t>(list.texts[k][0])] |= bit;
}

}  // namespace

uint32_t MatchLongest(const PuncList& list, const char* p, const char* end, uint32_t* index) {
  const size_t left = static_cast<size_t>(end - p);
  uint32_t best = 0;
  for (uint32_t k = 0; k < list.count; ++k) {
    const uint32_t length = list.lengths[k];
    // The length is checked first, so *p is not read when p is at end. Only a longer text replaces
    // the best: with "=" and "==" in the list, "==1" gives 2.
    if (length > best && length <= left && list.texts[k][0] == *p && std::memcmp(p, list.texts[k], length) == 0) {
      best = length;
      if (index != nullptr) *index = k;
    }
  }
  return best;
}

void PuncSet::Clear() {
  FreeList(separators);
  FreeList(ignored);
  FreeList(bracketOpen);
  FreeList(bracketClose);
  FreeList(words);
  // The frees come first, as this wipes the list pointers.
  std::memset(this, 0, sizeof *this);
}

void PuncSet::UpdateLeads() {
  // Starts from zero because a replaced list may no longer hold a byte. One byte can carry several
  // bits, as when a comma is both word and separator.
  std::memset(leads, 0, sizeof leads);
  MarkLeads(leads, bracketOpen, kLeadOpen);
  MarkLeads(leads, words, kLeadWord);
  MarkLeads(leads, ignored, kLeadIgnored);
  MarkLeads(leads, separators, kLeadSeparator);
}

namespace {

int32_t SetList(PuncSetTable& table, int32_t index, PuncList PuncSet::*member, const char* parentSuffix,
                const char* childSuffix, const char* texts, uint32_t stride, uint32_t count) {
  if (index < 0 || index >= kPuncSetCount) return 0;
  PuncSet& set = table.sets[index];
  if (!set.IsUsed() || texts == nullptr || count == 0) return 0;
  const bool ok = FillList(set.*member, index, parentSuffix, childSuffix, texts, stride, count);
  // Needed after a failure too, since FillList has by then emptied the old list.
  set.UpdateLeads();
  return ok ? 1 : 0;
}

}  // namespace

int32_t PuncSetTable::SetSeparators(int32_t index, const char* texts, uint32_t stride, uint32_t count) {
  return SetList(*this, index, &PuncSet::separators, "Sp_oya", "Sp_ko", texts, stride, count);
}

int32_t PuncSetTable::SetIgnored(int32_t index, const char* texts, uint32_t stride, uint32_t count) {
  return SetList(*this, index, &PuncSet::ignored, "Ig_oya", "Ig_ko", texts, stride, count);
}

int32_t PuncSetTable::SetWords(int32_t index, const char* texts, uint32_t stride, uint32_t count) {
  return SetList(*this, index, &PuncSet::words, "Ow_oya", "Ow_ko", texts, stride, count);
}

int32_t PuncSetTable::SetBrackets(int32_t index, const char* opens, const char* closes, uint32_t stride,
                                  uint32_t count, uint32_t nCount) {
  if (index < 0 || index >= kPuncSetCount) return 0;
  PuncSet& set = sets[index];
  if (!set.IsUsed() || opens == nullptr || closes == nullptr || count == 0) return 0;
  const bool ok = FillList(set.bracketOpen, index, "Brsoya", "Brsko1", opens, stride, count) &&
                  FillList(set.bracketClose, index, "Breoya", "Breko1", closes, stride, count);
  if (!ok) {
    // A list of openings without its closings would break the pairing by index, so both go.
    FreeList(set.bracketOpen);
    FreeList(set.bracketClose);
  }
  // With 5 pairs and nCount 2 the first 3 are plain; an nCount above count gives 0.
  set.plainBracketCount = ok ? count - (nCount < count ? nCount : count) : 0;
  set.UpdateLeads();
  return ok ? 1 : 0;
}

int32_t PuncSetTable::Find(const char* name) const {
  for (int32_t k = 0; k < kPuncSetCount; ++k)
    if (sets[k].IsUsed() && std::strncmp(sets[k].name, name, kPuncSetNameSize) == 0) return k;
  return -1;
}
