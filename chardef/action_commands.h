// The action-script command table: one entry per statement word
// 0xC000..0xC075, with the word that names it, how the compiler writes its
// arguments and how many argument tokens the text reader splits. The
// compiler, the text reader and the executor all index this one table.
#pragma once

#include <cstdint>

constexpr uint16_t kActionOpcodeFirst = 0xC000;
constexpr int32_t kActionCommandCount = 118;  // 0xC000..0xC075
constexpr int32_t kMaxActionArgs = 12;

// Statement words and markers of the compiled form.
enum ActionWord : uint16_t {
  kActIf = 0xC036,
  kActElseIf = 0xC037,
  kActElse = 0xC038,
  kActSwitch = 0xC039,
  kActBreak = 0xC055,
  kActBlockClose = 0xC056,
  kActCase = 0xC057,
  kActDefault = 0xC058,
  kActBlockOpen = 0xC059,
  kActConditionOpen = 0xFFFA,
  kActConditionClose = 0xFFFB,
  kActArgExpr = 0xFFFC,
  kActArgFloat = 0xFFFD,
  kActArgInt = 0xFFFE,
  kActArgText = 0xFFFF,
  kActEnd = 0xFFF9,
};

enum class ActionForm : uint8_t {
  kCommand,   // a word the compiler writes with its arguments
  kBlock,     // written by the compiler's block rules (conditions, labels, closings)
  kTextOnly,  // a word only the text reader knows
  kUnused,    // never written
};

// The text reader's token count of a statement whose token is a condition.
constexpr int8_t kConditionTokens = -2;

struct ActionCommand {
  uint16_t opcode;
  const char* word;  // null where no word maps to the opcode
  ActionForm form;
  // The compiled arguments in order: 'T' text, 'I' int, 'F' float.
  const char* args;
  // The most argument tokens the text reader splits off; kConditionTokens
  // for a condition, -1 for none.
  int8_t tokens;
};

extern const ActionCommand kActionCommands[kActionCommandCount];

// The entry of the opcode, or null outside 0xC000..0xC075.
const ActionCommand* GetActionCommand(uint16_t opcode);
// The command the compiler writes for the statement word (compared whole,
// with case), or null.
const ActionCommand* FindCompiledCommand(const char* word);
