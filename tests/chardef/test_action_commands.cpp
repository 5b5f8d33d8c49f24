// The command table shared by the compiler, the text reader and the
// executor.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "chardef/action_commands.h"

namespace {

// Checks the command table through both of its lookups, by opcode and by word. Sample rows pin
// down the word, form, argument letters and token count, then a walk over the whole table looks up
// every compilable word again and counts the distinct ones. Both lookups must give null for what
// they do not know.
TEST(ActionCommands, RowsOfTheTable) {
  const struct {
    uint16_t opcode;
    const char* word;
    ActionForm form;
    const char* args;
    // Not the number of argument letters: ResetAtariFlag has two letters but 1 token, and
    // StopAnimation has none but also 1. Some rows hold -1, so the type is signed.
    int8_t tokens;
  } rows[] = {
      {0xC000, "Animation", ActionForm::kCommand, "TTFI", 4},
      {0xC00D, "StopAnimation", ActionForm::kCommand, "", 1},
      {0xC022, "Specular", ActionForm::kCommand, "FFFFFFFFF", 9},
      {0xC026, "CheckChange", ActionForm::kCommand, "", 1},
      {0xC036, "if", ActionForm::kBlock, "", kConditionTokens},
      {0xC038, "else", ActionForm::kBlock, "", 0},
      {0xC041, "ResetActFlag2", ActionForm::kTextOnly, "", 2},
      {0xC043, "ResetAtariFlag", ActionForm::kCommand, "TI", 1},
      {0xC044, "ChrEffect", ActionForm::kCommand, "TIFFFFIIIFFI", 12},
      {0xC04E, nullptr, ActionForm::kUnused, "", -1},
      {0xC055, "break", ActionForm::kBlock, "", 1},
      {0xC056, nullptr, ActionForm::kBlock, "", -1},
      {0xC05A, nullptr, ActionForm::kUnused, "", -1},
      {0xC05D, "PlaySEContinueEX", ActionForm::kCommand, "IIFFFIIIIIII", 12},
      {0xC073, "PushContinue", ActionForm::kCommand, "IFFIIII", 7},
      {0xC075, "StopEffectId", ActionForm::kCommand, "II", 2},
  };
  for (const auto& r : rows) {
    const ActionCommand* c = GetActionCommand(r.opcode);
    ASSERT_NE(c, nullptr) << std::hex << r.opcode;
    EXPECT_EQ(c->opcode, r.opcode);
    EXPECT_EQ(c->word == nullptr, r.word == nullptr) << std::hex << r.opcode;
    if (r.word != nullptr && c->word != nullptr) { EXPECT_STREQ(c->word, r.word); }
    EXPECT_EQ(c->form, r.form) << std::hex << r.opcode;
    EXPECT_STREQ(c->args, r.args) << std::hex << r.opcode;
    EXPECT_EQ(c->tokens, r.tokens) << std::hex << r.opcode;
  }
  // One below the lowest sampled opcode, one above the highest, and the scripts' end word: none
  // may yield a neighbouring row.
  EXPECT_EQ(GetActionCommand(0xBFFF), nullptr);
  EXPECT_EQ(GetActionCommand(0xC076), nullptr);
  EXPECT_EQ(GetActionCommand(0xFFF9), nullptr);
}

TEST(ActionCommands, TheCompilerKnows106WordsEachUnderItsLetterGroup) {
  std::set<std::string> words;
  for (const ActionCommand& c : kActionCommands) {
    if (c.form != ActionForm::kCommand) continue;
    words.insert(c.word);
    EXPECT_NE(std::strchr("ABCDEFIJLNPRSWZ", c.word[0]), nullptr) << c.word;
    // Comparing addresses also catches a repeated word, since the lookup can return only one of
    // the two rows.
    EXPECT_EQ(FindCompiledCommand(c.word), &c) << c.word;
  }
  EXPECT_EQ(words.size(), 106u) << "distinct words";
  // Words of block and text-only rows are refused, and so are near misses in case, trailing space
  // or length.
  for (const char* word : {"ResetActFlag2", "if", "else if", "break", "case", "wait", "Wait ", "", "W"})
    EXPECT_EQ(FindCompiledCommand(word), nullptr) << word;
  EXPECT_EQ(FindCompiledCommand(nullptr), nullptr);
}

}  // namespace
