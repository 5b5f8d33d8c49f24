#include <cstring>

#include "script/expr/lex.h"
#include "script/expr/script_base.h"

namespace {

// Bracket tokens remember at most this many nested expected closes; deeper
// opens still count but expect the innermost remembered close.
constexpr int32_t kMaxNesting = 32;

// Where delivered tokens go: an array of slot pointers, one buffer of
// stride-sized slots, or nowhere (counted only).
struct TokenSink {
  char* const* slots;
  char* buffer;
  uint32_t stride;
  uint32_t slotSize;
  int32_t maxTokens;

  char* Slot(int32_t k) const {
    if (slots != nullptr) return slots[k];
    if (buffer != nullptr) return buffer + static_cast<size_t>(k) * stride;
    return nullptr;
  }
};

// Copies a token into a slot, cut at slotSize - 1 bytes. With unescape, a
// backslash goes and the character after it stays, except before "n".
void CopyToken(char* slot, uint32_t slotSize, const char* s, const char* e, bool unescape) {
  if (slot == nullptr || slotSize == 0) return;
  const uint32_t room = slotSize - 1;
  uint32_t out = 0;
  while (s < e && out < room) {
    if (unescape && *s == '\\' && s + 1 < e && s[1] != 'n') ++s;
    const uint32_t n = lex::CharLength(s, e);
    for (uint32_t k = 0; k < n && out < room; ++k) slot[out++] = *s++;
  }
  slot[out] = '\0';
}

class Tokenizer {
public:
  Tokenizer(const PuncSet* set, uint32_t flags, const TokenSink& sink, const char** firstStart)
      : set_(set), flags_(flags), sink_(sink), firstStart_(firstStart),
        max_(sink.maxTokens < 1 ? 1 : sink.maxTokens) {}

  const char* Run(const char* text, uint32_t length) {
    const char* p = text;
    const char* const end = text + length;
    const char* cur = nullptr;  // start of the plain token being gathered
    // Delivers the plain token that ends at p; true when reading must stop.
    auto flush = [&]() {
      if (cur == nullptr) return false;
      const char* s = cur;
      cur = nullptr;
      return Deliver(s, p, false, false);
    };

    while (p < end && *p != '\0') {
      const uint8_t c = static_cast<uint8_t>(*p);
      const uint8_t lead = set_ != nullptr ? set_->leads[c] : 0;
      uint32_t n;
      uint32_t pair = 0;
      if (c == '/' && (n = lex::CommentLength(p, end)) != 0) {
        if (flush()) return p;
        p += n;
      } else if ((lead & kLeadOpen) && (n = MatchLongest(set_->bracketOpen, p, end, &pair)) != 0) {
        if (flush()) return p;
        if (Bracket(p, end, n, pair)) return p;
      } else if ((lead & kLeadWord) && (n = MatchLongest(set_->words, p, end, nullptr)) != 0) {
        if (flush()) return p;
        p += n;
        if (Deliver(p - n, p, false, false)) return p;
      } else if (((lead & kLeadIgnored) && (n = MatchLongest(set_->ignored, p, end, nullptr)) != 0) ||
                 ((lead & kLeadSeparator) && (n = MatchLongest(set_->separators, p, end, nullptr)) != 0)) {
        if (flush()) return p;
        p += n;
      } else if (c == '\r' && lex::IsLineEnd(p, end)) {
        if (flush()) return p;
        p += 2;
        if ((flags_ & kEmitLineEnds) && Deliver(p - 2, p, false, true)) return p;
      } else {
        if (cur == nullptr) cur = p;
        p += lex::CharLength(p, end);
      }
    }
    flush();
    if (count_ < max_) CopyToken(sink_.Slot(count_), sink_.slotSize, p, p, false);
    return nullptr;
  }

private:
  // Reads a bracket token whose open text (n bytes, pair `pair`) is at p and
  // advances p past it. True when reading must stop after delivering it; at
  // the end of the text the token so far is delivered.
  bool Bracket(const char*& p, const char* end, uint32_t n, uint32_t pair) {
    const bool strip = (flags_ & kStripPlain) && pair < set_->plainBracketCount;
    const char* start = strip ? p + n : p;
    p += n;
    uint32_t expected[kMaxNesting];
    expected[0] = pair;
    int32_t depth = 1;
    while (p < end && *p != '\0') {
      uint32_t m;
      if (*p == '/' && (m = lex::CommentLength(p, end)) != 0) {
        p += m;
        continue;
      }
      if (*p == '\\') {
        ++p;
        if (p < end && *p != '\0') p += lex::CharLength(p, end);
        continue;
      }
      const uint32_t close = expected[(depth < kMaxNesting ? depth : kMaxNesting) - 1];
      const uint32_t closeLength = set_->bracketClose.lengths[close];
      if (closeLength > 0 && closeLength <= static_cast<size_t>(end - p) &&
          std::memcmp(p, set_->bracketClose.texts[close], closeLength) == 0) {
        p += closeLength;
        if (--depth == 0) return Deliver(start, strip ? p - closeLength : p, true, false);
        continue;
      }
      uint32_t inner = 0;
      if ((flags_ & kNestBrackets) && (m = MatchLongest(set_->bracketOpen, p, end, &inner)) != 0) {
        if (depth < kMaxNesting) expected[depth] = inner;
        ++depth;
        p += m;
        continue;
      }
      p += lex::CharLength(p, end);
    }
    Deliver(start, p, true, false);
    return false;
  }

  bool Deliver(const char* s, const char* e, bool bracket, bool lineEnd) {
    if (count_ < max_)
      CopyToken(sink_.Slot(count_), sink_.slotSize, s, e, bracket && !(flags_ & kKeepEscapes));
    if (firstStart_ != nullptr && count_ == 0) *firstStart_ = s;
    ++count_;
    if (lineEnd && (flags_ & kStopAtLineEnd)) {
      // The slot after the line end is emptied, as when the limit is reached.
      if (count_ < max_) CopyToken(sink_.Slot(count_), sink_.slotSize, e, e, false);
      count_ = max_;
    }
    return count_ >= max_;
  }

  const PuncSet* set_;
  uint32_t flags_;
  TokenSink sink_;
  const char** firstStart_;
  int32_t max_;
  int32_t count_ = 0;
};

}  // namespace

const char* ScriptBase::Tokenize(int32_t set, const char* text, uint32_t length, uint32_t flags, char* const* slots,
                                 uint32_t slotSize, int32_t maxTokens, const char** firstStart) const {
  if (text == nullptr) return nullptr;
  const TokenSink sink{slots, nullptr, 0, slotSize, maxTokens};
  return Tokenizer(sets.Get(set), flags, sink, firstStart).Run(text, length);
}

const char* ScriptBase::TokenizeToBuffer(int32_t set, const char* text, uint32_t length, uint32_t flags, char* buffer,
                                         uint32_t stride, int32_t maxTokens, const char** firstStart) const {
  if (text == nullptr) return nullptr;
  if (maxTokens > 1024) maxTokens = 1024;
  const TokenSink sink{nullptr, buffer, stride, stride, maxTokens};
  return Tokenizer(sets.Get(set), flags, sink, firstStart).Run(text, length);
}

uint32_t ScriptBase::MatchPuncWord(int32_t set, const char* text, int32_t* pair) {
  const PuncSet* s = sets.Get(set);
  if (s == nullptr || text == nullptr) return 0;
  uint32_t best = 0;
  for (uint32_t k = 0; k < s->bracketClose.count; ++k) {
    const uint32_t length = s->bracketClose.lengths[k];
    if (length > best && std::strncmp(text, s->bracketClose.texts[k], length) == 0) {
      best = length;
      if (pair != nullptr) *pair = static_cast<int32_t>(k);
    }
  }
  return best;
}
