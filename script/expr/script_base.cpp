/*
 * Keeps a fixed number of script texts in memory and answers questions about their lines and
 * tokens. A loaded file is stripped of comments and blank lines, stored under an id and counted,
 * so loading the same path again shares it; leading #include lines attach definition files. Later
 * calls find the text by id, walk to a line by tokenizing with the set stored beside it, and copy
 * out the line or its tokens. The punctuation sets live in the same store and can be read from
 * files loaded as scripts. InitScriptBase has to run first, as it builds the NORMAL set.
 */
#include "script/expr/script_base.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "core/file/bad_data.h"
#include "core/file/paths.h"
#include "core/memory/mem_alloc.h"
#include "core/table/whole_file.h"
#include "script/expr/definitions.h"
#include "script/expr/lex.h"

namespace {

// Tokens of the leading "#include" lines: the word and the file name.
constexpr uint32_t kIncludeTokenSize = 512;
constexpr uint32_t kPuncEntrySize = 64;  // punctuation entries are read with at most 63 characters

void AddRef(int32_t& count, int32_t delta) { std::atomic_ref<int32_t>(count).fetch_add(delta); }

// Ids only grow, wrapping to 1.
int32_t NextId(int32_t id) { return id >= 1 && id < INT32_MAX ? id + 1 : 1; }

// Writes the kept bytes of the text to dst (which may be the text itself:
// nothing is ever written ahead of what has been read) and returns their
// number. Without a set only comments and blank lines go.
uint32_t CompactScriptText(const PuncSet* set, const char* text, uint32_t length, char* dst) {
  const char* p = text;
  const char* const end = text + length;
  uint32_t out = 0;
  bool lineStart = true;     // nothing kept yet on this line
  bool afterIgnored = false;  // the last kept bytes were an ignored text
  auto keep = [&](const char* from, uint32_t n) {
    std::memmove(dst + out, from, n);
    out += n;
  };
  while (p < end && *p != '\0') {
    const uint8_t lead = set != nullptr ? set->leads[static_cast<uint8_t>(*p)] : 0;
    uint32_t n;
    uint32_t pair = 0;
    // Tested before the lists, so a comment wins over a word such as a slash. lineStart stays as
    // it was, so a line holding just a comment still counts as blank and loses its line end.
    if (*p == '/' && (n = lex::CommentLength(p, end)) != 0) {
      p += n;
      continue;
    }
    if ((lead & kLeadOpen) && (n = MatchLongest(set->bracketOpen, p, end, &pair)) != 0) {
      // Copied through the matching close text; a backslash escapes the
      // character after it.
      const char* q = p + n;
      const char* close = set->bracketClose.texts[pair];
      const uint32_t closeLength = set->bracketClose.lengths[pair];
      while (q < end && *q != '\0') {
        // The backslash is kept in the copy; it only stops a close text behind it from ending the
        // bracket, as in "a\"b".
        if (*q == '\\') {
          ++q;
          if (q < end && *q != '\0') q += lex::CharLength(q, end);
          continue;
        }
        if (closeLength > 0 && closeLength <= static_cast<size_t>(end - q) && std::memcmp(q, close, closeLength) == 0) {
          q += closeLength;
          break;
        }
        // Steps by whole characters, because the second byte of a Shift-JIS pair can have the
        // value of a backslash.
        q += lex::CharLength(q, end);
      }
      keep(p, static_cast<uint32_t>(q - p));
      p = q;
      lineStart = afterIgnored = false;
    } else if ((lead & kLeadWord) && (n = MatchLongest(set->words, p, end, nullptr)) != 0) {
      keep(p, n);
      p += n;
      lineStart = afterIgnored = false;
    } else if ((lead & kLeadIgnored) && (n = MatchLongest(set->ignored, p, end, nullptr)) != 0) {
      // A run of ignored texts shrinks to its first one, and one at the start of a line goes: with
      // the space ignored, "  a   b" becomes "a b".
      if (!lineStart && !afterIgnored) keep(p, n);
      afterIgnored = !lineStart;
      p += n;
    } else if (lex::IsLineEnd(p, end)) {
      // Line numbers used later count the lines left here. Just CR LF pairs are seen as line ends;
      // a lone LF falls through to the plain copy below.
      if (!lineStart) keep(p, 2);
      p += 2;
      lineStart = true;
      afterIgnored = false;
    } else {
      n = lex::CharLength(p, end);
      keep(p, n);
      p += n;
      lineStart = afterIgnored = false;
    }
  }
  return out;
}

bool IsLineEndToken(const char* token) { return token[0] == '\r' && token[1] == '\n' && token[2] == '\0'; }

// A scratch block of `count` punctuation entries; null when memory is short
// or the size passes 32 bits (a file of tens of millions of lines).
char* AllocEntries(uint64_t count) {
  const uint64_t bytes = count * kPuncEntrySize;
  return bytes <= UINT32_MAX ? static_cast<char*>(MemAllocBack(static_cast<uint32_t>(bytes), "tmpPunc")) : nullptr;
}

// Copies a punctuation entry: the text without its first and last
// character (entries are written between delimiters).
void CopyEntry(char* dst, const char* text) {
  // An entry shorter than two characters becomes empty. dst has to hold the inner text and a
  // terminator.
  const size_t length = std::strlen(text);
  const size_t inner = length >= 2 ? length - 2 : 0;
  std::memcpy(dst, length >= 2 ? text + 1 : text, inner);
  dst[inner] = '\0';
}

}  // namespace

// ---- the store --------------------------------------------------------------

int32_t ScriptBase::InitScriptBase() {
  // Zeroing frees nothing, so a store that still holds texts or sets has to go through
  // ClearScriptBase first.
  std::memset(slots, 0, sizeof slots);
  std::memset(static_cast<void*>(&sets), 0, sizeof sets);
  std::memset(recent, 0, sizeof recent);
  nextRecent = 0;
  nextId = 1;
  includeDepth = 0;

  int32_t normal = -1;
  OpenPuncSet("NORMAL", &normal);
  static const char kSeparators[][4] = {","};
  static const char kIgnored[][4] = {" ", "\t", "\x81\x40"};
  static const char kQuote[][4] = {"\""};
  static const char kWords[][4] = {"=", ",", "{", "}"};
  sets.SetSeparators(normal, kSeparators[0], 4, 1);
  sets.SetIgnored(normal, kIgnored[0], 4, 3);
  sets.SetBrackets(normal, kQuote[0], kQuote[0], 4, 1, 0);
  sets.SetWords(normal, kWords[0], 4, 4);
  return 1;
}

ScriptText* ScriptBase::FindSlot(int32_t id) {
  // The ring of recent lookups is a shortcut: an entry counts only while its slot still holds the
  // id, as slots are reused.
  for (const RecentId& r : recent) {
    if (r.id == id && r.slot >= 0 && r.slot < kScriptTextSlots && slots[r.slot].text != nullptr &&
        slots[r.slot].id == id)
      return &slots[r.slot];
  }
  for (int32_t k = 0; k < kScriptTextSlots; ++k) {
    if (slots[k].text != nullptr && slots[k].id == id) {
      recent[nextRecent] = RecentId{id, k};
      nextRecent = nextRecent + 1 < kRecentIdCount ? nextRecent + 1 : 0;
      return &slots[k];
    }
  }
  return nullptr;
}

// A path already loaded gives its old id and one more reference, and the set argument is then
// ignored. Returns -1 when no slot, file or memory is to be had.
int32_t ScriptBase::LoadScriptBase(const char* path, int32_t set) {
  if (path == nullptr) return -1;
  char key[kScriptKeySize];
  MakeFileKey(key, path);
  ScriptText* slot = nullptr;
  for (ScriptText& s : slots) {
    if (s.text == nullptr) {
      if (slot == nullptr) slot = &s;
    } else if (key[0] != '\0' && std::strcmp(s.key, key) == 0) {
      AddRef(s.refCount, 1);
      return s.id;
    }
  }
  if (slot == nullptr) return -1;

  uint32_t size = 0;
  auto* raw = reinterpret_cast<char*>(ReadWholeFile(path, 1, "tmpCSOB", kMemBack, &size));
  if (raw == nullptr) return -1;
  if (size == 0) ReportBadData(path, "is empty");
  const int32_t rsz = sets.Find("RSZ_PUNC");
  // Find gives -1 for a missing RSZ_PUNC and Get turns that into null, which CompactScriptText
  // takes as no set. The result overwrites raw and never outgrows it.
  const uint32_t length = CompactScriptText(sets.Get(rsz), raw, size, raw);
  char tag[6] = {};
  std::memcpy(tag, key, 5);
  char* text = static_cast<char*>(MemAlloc(length + 1, tag));
  if (text != nullptr) {
    std::memcpy(text, raw, length);
    text[length] = '\0';
  }
  MemFree(raw);
  if (text == nullptr) return -1;

  // The slot is filled after the last step that can fail the load, so a failed one leaves it free.
  std::memset(slot, 0, sizeof *slot);
  slot->text = text;
  slot->size = length + 1;
  slot->id = nextId;
  slot->set = set;
  slot->refCount = 1;
  slot->owned = true;
  std::memcpy(slot->key, key, sizeof key);
  nextId = NextId(nextId);
  const int32_t id = slot->id;

  // Leading includes: pairs of tokens while the first is "#include".
  char tokens[2][kIncludeTokenSize];
  const char* p = text;
  while (p != nullptr) {
    // Emptied each round so that the "#include" of the round before cannot be matched again at the
    // end of the text.
    tokens[0][0] = tokens[1][0] = '\0';
    p = TokenizeToBuffer(set, p, static_cast<uint32_t>(text + length - p), kStripPlain | kNestBrackets, tokens[0],
                         kIncludeTokenSize, 2, nullptr);
    if (std::strcmp(tokens[0], "#include") != 0) break;
    if (slot->definitions == nullptr) {
      slot->definitions = static_cast<DefinitionList*>(DefListPool.Add(sizeof(DefinitionList), "CSOC_Def"));
      if (slot->definitions == nullptr) break;
      std::memset(slot->definitions, 0, sizeof(DefinitionList));
    }
    AddDefinitionFile(*this, slot->definitions, tokens[1]);
  }
  return id;
}

// The memory stays the caller's and must outlive the slot, as owned is left false. Returns 0 on
// failure, where LoadScriptBase returns -1. The key stays empty, so no path can match this text.
int32_t ScriptBase::AddScriptBaseText(const char* text, uint32_t size, int32_t set) {
  if (text == nullptr) return 0;
  for (ScriptText& s : slots) {
    if (s.text != nullptr) continue;
    std::memset(&s, 0, sizeof s);
    s.text = const_cast<char*>(text);
    s.size = size;
    s.id = nextId;
    s.set = set;
    s.refCount = 1;
    nextId = NextId(nextId);
    return s.id;
  }
  return 0;
}

// Returns 0 for an unknown id, 1 when a reference was dropped, 2 when an owned text was freed and
// 3 when a borrowed one was let go. A non-zero force ignores the other references.
int32_t ScriptBase::ReleaseScriptBase(int32_t id, int32_t force) {
  for (int32_t k = 0; k < kScriptTextSlots; ++k) {
    ScriptText& s = slots[k];
    if (s.text == nullptr || s.id != id) continue;
    if (s.refCount >= 2 && force == 0) {
      AddRef(s.refCount, -1);
      return 1;
    }
    const int32_t result = s.owned ? 2 : 3;
    if (s.owned) MemFree(s.text);
    for (RecentId& r : recent)
      if (r.slot == k) r = RecentId{};
    ReleaseDefinitionList(s.definitions);
    std::memset(&s, 0, sizeof s);
    return result;
  }
  return 0;
}

int32_t ScriptBase::ClearScriptBase() {
  for (ScriptText& s : slots)
    if (s.text != nullptr) ReleaseScriptBase(s.id, 1);
  for (PuncSet& set : sets.sets) set.Clear();
  std::memset(slots, 0, sizeof slots);
  // Carries on instead of going back to 1, so that ids from before the clearing are not handed out
  // again at once.
  nextId = NextId(nextId);
  return 0;
}

// ---- lines ------------------------------------------------------------------

const char* ScriptBase::FindLine(ScriptText& s, int32_t line) {
  if (line < 0) return nullptr;
  int32_t at = 0;
  const char* p = s.text;
  for (int32_t k = 0; k < kLineCacheSize; ++k) {
    if (s.cachedLines[k] > at && s.cachedLines[k] <= line) {
      at = s.cachedLines[k];
      p = s.cachedPos[k];
    }
  }
  const char* const end = s.text + s.size;
  char token[4];
  char* const slot[1] = {token};
  while (at < line) {
    // Every token is read, not just line ends, so the cost grows with the distance from the cached
    // line. Reaching the end of the text first gives null.
    const char* next = Tokenize(s.set, p, static_cast<uint32_t>(end - p), kEmitLineEnds, slot, sizeof token, 1, nullptr);
    if (next != nullptr && IsLineEndToken(token)) ++at;
    else if (next == nullptr) return nullptr;
    p = next;
  }
  if (line > 0) {
    bool cached = false;
    for (int32_t k = 0; k < kLineCacheSize; ++k) cached |= s.cachedLines[k] == line;
    if (!cached) {
      s.cachedLines[s.nextCache] = line;
      s.cachedPos[s.nextCache] = p;
      s.nextCache = (s.nextCache + 1) % kLineCacheSize;
    }
  }
  return p;
}

// Returns 0 when the line or the start of the one after it cannot be found, and 1 when no tokens
// are asked for. Otherwise it is the index of the line end, which is the number of tokens before
// it, or -1 when none turned up within tokenCount.
int32_t ScriptBase::GetScriptBaseLine(int32_t id, char* lineOut, int32_t line, uint32_t lineSize, int32_t stripPlain,
                                      uint32_t tokenSize, char* const* tokens, int32_t tokenCount) {
  ScriptText* s = FindSlot(id);
  if (s == nullptr) return 0;
  const char* start = FindLine(*s, line);
  if (start == nullptr) return 0;
  const char* next = FindLine(*s, line + 1);
  if (next == nullptr) return 0;
  if (lineOut != nullptr && lineSize > 0) {
    uint32_t length = static_cast<uint32_t>(next - start) - 2;
    if (length > lineSize - 1) length = lineSize - 1;
    std::memcpy(lineOut, start, length);
    lineOut[length] = '\0';
  }
  if (tokens == nullptr || tokenCount <= 0) return 1;
  const uint32_t flags = (stripPlain ? kStripPlain : 0u) | kEmitLineEnds | kStopAtLineEnd | kNestBrackets;
  // Emptied so that a line end left from an earlier call cannot be found by the search below.
  for (int32_t k = 0; k < tokenCount; ++k)
    if (tokenSize > 0) tokens[k][0] = '\0';
  Tokenize(s->set, start, static_cast<uint32_t>(s->text + s->size - start), flags, tokens, tokenSize, tokenCount,
           nullptr);
  // The line end token takes two characters and a terminator, so a smaller buffer cannot show it.
  if (tokenSize < 3) return -1;
  for (int32_t k = 0; k < tokenCount; ++k)
    if (IsLineEndToken(tokens[k])) return k;
  return -1;
}

const char* ScriptBase::GetScriptBaseLinePos(int32_t id, int32_t line) {
  ScriptText* s = FindSlot(id);
  return s != nullptr ? FindLine(*s, line) : nullptr;
}

uint32_t ScriptBase::GetScriptBaseRemaining(int32_t id, const char* pos) {
  const ScriptText* s = FindSlot(id);
  if (s == nullptr) return 0;
  if (pos == nullptr) return s->size;
  if (pos < s->text || pos > s->text + s->size) return 0;
  return static_cast<uint32_t>(s->text + s->size - pos);
}

// ---- token search -------------------------------------------------------------

const char* ScriptBase::FindTokenInText(int32_t set, const char* text, const char* word, uint32_t length,
                                        uint32_t prefix) {
  if (text == nullptr || word == nullptr) return nullptr;
  char token[512];
  char* const slot[1] = {token};
  const char* const end = text + length;
  for (const char* p = text; p != nullptr && p < end;) {
    const char* start = nullptr;
    const char* next = Tokenize(set, p, static_cast<uint32_t>(end - p), kEmitLineEnds | kNestBrackets, slot,
                                sizeof token, 1, &start);
    if (start == nullptr) break;
    // A non-zero prefix is the number of characters compared: with 3, "abcdef" finds "abcxyz". The
    // result points into the text, not at the copied token.
    if (prefix != 0 ? std::strncmp(token, word, prefix) == 0 : std::strcmp(token, word) == 0) return start;
    p = next;
  }
  return nullptr;
}

const char* ScriptBase::FindTokenInStore(int32_t id, const char* word, const char* pos, uint32_t prefix) {
  const ScriptText* s = FindSlot(id);
  if (s == nullptr) return nullptr;
  if (pos == nullptr) pos = s->text;
  if (pos < s->text || pos >= s->text + s->size) return nullptr;
  return FindTokenInText(s->set, pos, word, static_cast<uint32_t>(s->text + s->size - pos), prefix);
}

const char* ScriptBase::FindTokenFromLine(int32_t id, const char* word, int32_t line, uint32_t prefix) {
  const char* pos = GetScriptBaseLinePos(id, line);
  // FindTokenInStore takes a null position as the start of the text, so a line that was not found
  // has to be stopped here.
  return pos != nullptr ? FindTokenInStore(id, word, pos, prefix) : nullptr;
}

// ---- punctuation sets -----------------------------------------------------------

int32_t ScriptBase::OpenPuncSet(const char* name, int32_t* index) {
  if (index != nullptr) *index = -1;
  if (name == nullptr || std::strlen(name) >= kPuncSetNameSize) return 0;
  const int32_t found = sets.Find(name);
  if (found >= 0) {
    AddRef(sets.sets[found].refCount, 1);
    if (index != nullptr) *index = found;
    return 2;
  }
  for (int32_t k = 0; k < kPuncSetCount; ++k) {
    PuncSet& set = sets.sets[k];
    if (set.IsUsed()) continue;
    std::memset(&set, 0, sizeof set);
    std::strcpy(set.name, name);
    set.refCount = 1;
    if (index != nullptr) *index = k;
    // 1 means a new set whose lists are empty and which the caller has to fill; 2 above means one
    // that already existed.
    return 1;
  }
  return 0;
}

int32_t ScriptBase::ReleasePuncSet(int32_t index) {
  if (index < 0 || index >= kPuncSetCount) return 0;
  PuncSet& set = sets.sets[index];
  if (!set.IsUsed() || set.refCount < 1) return 0;
  AddRef(set.refCount, -1);
  if (set.refCount == 0) set.Clear();
  return 0;
}

int32_t ScriptBase::LoadPuncSet(const char* path, const char* name) {
  int32_t index = -1;
  const int32_t opened = OpenPuncSet(name, &index);
  // A set already open under this name is used as it is, without reading path; the caller holds
  // one more reference.
  if (opened == 2) return index;
  if (opened == 0) return -1;
  int32_t normal = -1;
  OpenPuncSet("NORMAL", &normal);
  const int32_t id = LoadScriptBase(path, normal);
  if (id < 0) {
    // Not kept under its name, or a later load would take the empty set as loaded.
    ReleasePuncSet(index);
    return -1;
  }

  // Section lines: the lines strictly between a marker and its end marker.
  enum Section { kSeparator, kIgnore, kBracket, kBracketN, kWord, kSectionCount };
  static const char* const kMarkers[kSectionCount] = {"[SEPARATOR]", "[IGNORE]", "[BRACKET]", "[BRACKET_N]", "[WORD]"};
  static const char* const kEndMarkers[kSectionCount] = {"[SEPARATOR_END]", "[IGNORE_END]", "[BRACKET_END]",
                                                         "[BRACKET_N_END]", "[WORD_END]"};
  // first is the line after the marker, so it is at least 1 when the marker was found, and 0 means
  // it was not.
  int32_t first[kSectionCount] = {0, 0, 0, 0, 0};
  int32_t last[kSectionCount] = {0, 0, 0, 0, 0};  // one past the last entry line
  char line[kPuncEntrySize];
  for (int32_t n = 0; GetScriptBaseLine(id, line, n, sizeof line, 0, 0, nullptr, 0) != 0; ++n) {
    if (line[0] != '[') continue;
    for (int32_t k = 0; k < kSectionCount; ++k) {
      // The closing bracket is part of the comparison, so "[BRACKET]" does not match "[BRACKET_N]"
      // or "[BRACKET_END]".
      if (std::strncmp(line, kMarkers[k], std::strlen(kMarkers[k])) == 0) first[k] = n + 1;
      if (std::strncmp(line, kEndMarkers[k], std::strlen(kEndMarkers[k])) == 0) last[k] = n;
    }
  }
  auto lineCount = [&](int32_t k) { return first[k] > 0 && last[k] > first[k] ? last[k] - first[k] : 0; };
  // A section cut off or without its marker is read as none.
  bool any = false;
  for (int32_t k = 0; k < kSectionCount; ++k) {
    any = any || first[k] > 0 || last[k] > 0;
    if ((first[k] > 0) != (last[k] > 0) || (first[k] > 0 && last[k] < first[k])) {
      ReportBadData(path, "%s has no matching %s", first[k] > 0 ? kMarkers[k] : kEndMarkers[k],
                    first[k] > 0 ? kEndMarkers[k] : kMarkers[k]);
      break;
    }
  }
  if (!any) ReportBadData(path, "holds no section of a punctuation set");

  // Entries of a list section, each the line without its delimiters.
  auto install = [&](int32_t k, int32_t (PuncSetTable::*setter)(int32_t, const char*, uint32_t, uint32_t)) {
    const int32_t count = lineCount(k);
    if (count == 0) return;
    char* texts = AllocEntries(static_cast<uint64_t>(count));
    if (texts == nullptr) return;
    for (int32_t e = 0; e < count; ++e) {
      char* entry = texts + static_cast<size_t>(e) * kPuncEntrySize;
      entry[0] = '\0';
      if (GetScriptBaseLine(id, line, first[k] + e, sizeof line, 0, 0, nullptr, 0) != 0) CopyEntry(entry, line);
    }
    (sets.*setter)(index, texts, kPuncEntrySize, static_cast<uint32_t>(count));
    MemFree(texts);
  };
  install(kSeparator, &PuncSetTable::SetSeparators);
  install(kIgnore, &PuncSetTable::SetIgnored);
  install(kWord, &PuncSetTable::SetWords);

  // Pairs: two tokens a line, [BRACKET] first, [BRACKET_N] last; none at all
  // without [BRACKET] lines.
  const int32_t plain = lineCount(kBracket);
  const int32_t nested = lineCount(kBracketN);
  if (plain > 0) {
    const uint32_t count = static_cast<uint32_t>(plain + nested);
    // One block serves both halves: with 3 pairs the closes begin after 3 * 64 = 192 bytes.
    char* opens = AllocEntries(uint64_t{count} * 2);
    if (opens != nullptr) {
      char* closes = opens + static_cast<size_t>(count) * kPuncEntrySize;
      char tokenBuffers[3][kPuncEntrySize];
      char* const tokens[3] = {tokenBuffers[0], tokenBuffers[1], tokenBuffers[2]};
      for (uint32_t e = 0; e < count; ++e) {
        // With 2 plain and 1 nested line, entry 2 is the first [BRACKET_N] line. SetBrackets
        // counts the non-plain pairs from the end, so this order matters.
        const int32_t n = e < static_cast<uint32_t>(plain) ? first[kBracket] + static_cast<int32_t>(e)
                                                           : first[kBracketN] + static_cast<int32_t>(e) - plain;
        // The three buffers are for open, close and line end. A result of 1 means no close was
        // given; -1 means further tokens followed, and the first two are still used.
        const int32_t got = GetScriptBaseLine(id, nullptr, n, 0, 0, kPuncEntrySize, tokens, 3);
        char* open = opens + static_cast<size_t>(e) * kPuncEntrySize;
        char* close = closes + static_cast<size_t>(e) * kPuncEntrySize;
        open[0] = close[0] = '\0';
        if (got >= 1 || got == -1) CopyEntry(open, tokens[0]);
        if (got >= 2 || got == -1) CopyEntry(close, tokens[1]);
      }
      sets.SetBrackets(index, opens, closes, kPuncEntrySize, count, static_cast<uint32_t>(nested));
      MemFree(opens);
    }
  }
  ReleaseScriptBase(id, 0);
  return index;
}
