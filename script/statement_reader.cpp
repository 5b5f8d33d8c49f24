/*
 * Cuts one statement out of script text and gives back its opcode, its argument slots and where to
 * read next. The store's tokenizer splits off a word and a group; the kind of word then decides
 * how the group fills the slots and whether reading goes on after the group or is counted from the
 * word. The context is compared with the opcode last, on every path, so a read that fails also
 * resets a context that held another opcode.
 */
#include "script/statement_reader.h"

#include <cstring>

#include "script/event_words.h"
#include "script/expr/script_base.h"
#include "script/script_file.h"
#include "script/statement.h"

namespace {

// The group is tokenized a second time for its arguments, so only this first pass keeps the
// escapes.
constexpr uint32_t kStatementFlags = kStripPlain | kNestBrackets | kKeepEscapes;
constexpr uint32_t kArgumentFlags = kStripPlain | kNestBrackets;
constexpr char kCaseWord[] = "case";
constexpr char kDefaultWord[] = "default";

// slotSize must be at least 1, since slotSize - 1 would wrap at 0; the caller's usable test
// ensures it.
void CopyCut(char* slot, uint32_t slotSize, const char* text) {
  const size_t n = strnlen(text, slotSize - 1);
  std::memcpy(slot, text, n);
  slot[n] = '\0';
}

bool IsConditionWord(uint16_t opcode) {
  return opcode == kEvIf || opcode == kEvElseIf || opcode == kEvSwitch || opcode == kEvWhile;
}

}  // namespace

uint16_t ReadEventStatement(int32_t set, const char* position, const ScriptFunc* function, const char** next,
                            char* slots, uint32_t slotSize, StatementContext* context) {
  // The slots lie end to end: with 256-byte slots, slot 2 starts at byte 512.
  for (int32_t k = 0; slots != nullptr && slotSize > 0 && k < kScriptArgs; ++k) slots[k * slotSize] = '\0';
  ScriptBase* store = GetScriptSystem().store;
  const char* body = function != nullptr ? reinterpret_cast<const char*>(function->body) : nullptr;
  // Stays the answer for a null or out-of-range position and for an unknown word.
  uint16_t opcode = kEvEndOfBlock;
  const char* after = nullptr;
  if (store != nullptr && body != nullptr && position != nullptr && position >= body &&
      position <= body + function->length) {
    // The word and the argument group.
    char tokens[2][kStatementTokenBytes];
    const char* start = nullptr;
    after = store->TokenizeToBuffer(set, position, static_cast<uint32_t>(body + function->length - position),
                                    kStatementFlags, tokens[0], kStatementTokenBytes, 2, &start);
    const char* word = tokens[0];
    const char* group = tokens[1];
    const uint16_t found = after != nullptr && word[0] != '\0' ? FindEventCommand(word) : 0;
    const bool usable = slots != nullptr && slotSize > 0;
    if (after == nullptr || word[0] == '\0') {
      opcode = kEvEndOfBlock;
    } else if (std::strncmp(word, kCaseWord, sizeof kCaseWord - 1) == 0 || found == kEvDefault) {
      // Only the first four letters are compared, so a label written without a space, such as
      // "case3", also counts.
      opcode = found == kEvDefault ? kEvDefault : kEvCase;
      if (usable)
        store->TokenizeToBuffer(set, group, static_cast<uint32_t>(std::strlen(group)), kArgumentFlags, slots, slotSize,
                                1, nullptr);
      // "default" carries no value: the group read is the next statement's
      // word, which must still run when a case falls into this label.
      if (opcode == kEvDefault) after = start + (sizeof kDefaultWord - 1);
    } else if (found != 0 && EventArgKinds(found) != nullptr) {
      opcode = found;
      // An empty kinds string is a command without arguments: count is 0 and the slots stay empty.
      const auto count = static_cast<int32_t>(std::strlen(EventArgKinds(found)));
      if (count > 0 && usable)
        store->TokenizeToBuffer(set, group, static_cast<uint32_t>(std::strlen(group)), kArgumentFlags, slots, slotSize,
                                count < kScriptArgs ? count : kScriptArgs, nullptr);
    } else if (IsConditionWord(found)) {
      opcode = found;
      if (usable) CopyCut(slots, slotSize, group);
    } else if (found == kEvElse) {
      opcode = kEvElse;
      after = start;  // the block is looked for from the word itself
    } else if (found == kEvBreak) {
      opcode = kEvBreak;
      // The group read after "break" belongs to what follows, so reading resumes five characters
      // past the word's start.
      after = start + std::strlen(word);
    } else if (store->MatchPuncWord(set, word, nullptr) > 0) {
      opcode = kEvCloseBlock;
      after = start + std::strlen(word);
    }
  }
  // A fresh context holds -1, which no widened 16-bit opcode equals, so its first statement is
  // always reset here.
  if (context != nullptr && static_cast<int32_t>(opcode) != context->opcode) {
    context->opcode = opcode;
    std::memset(context->scratch, 0, sizeof context->scratch);
    context->elapsed = 0.0f;
  }
  *next = after;
  return opcode;
}
