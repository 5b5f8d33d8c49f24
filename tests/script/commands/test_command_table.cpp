// The command table as the game object's resource load fills it: every
// opcode has a handler but "while", the common no-op handler finishes and
// lets the caller go on, and EndOfBlock ends the function.
#include <gtest/gtest.h>

#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "script/script_file.h"
#include "script/statement.h"

namespace {

// The table is global and shared with the other tests of the program, so each test here copies it
// first and puts it back afterwards.
class CommandTableTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (int32_t n = 0; n < kEventCommandCount; ++n) saved_[n] = EventCommandTable[n];
  }
  void TearDown() override {
    for (int32_t n = 0; n < kEventCommandCount; ++n) EventCommandTable[n] = saved_[n];
  }

private:
  ScriptCommandHandler saved_[kEventCommandCount] = {};
};

TEST_F(CommandTableTest, EveryFamilyFillsItsEntries) {
  // Emptied first, so that an entry found later can only come from the installation.
  for (ScriptCommandHandler& entry : EventCommandTable) entry = nullptr;
  InstallEventCommands();
  // The table is indexed by the opcode minus the first one, so EndOfBlock has entry 0.
  for (uint32_t op = kOpEndOfBlock; op <= kOpLast; ++op) {
    if (op == kEvWhile)
      EXPECT_EQ(EventCommandTable[op - kOpEndOfBlock], nullptr) << "compiled scripts hold no while";
    else
      EXPECT_NE(EventCommandTable[op - kOpEndOfBlock], nullptr) << std::hex << op;
  }
}

TEST_F(CommandTableTest, TheNoOpFinishesAndTheEndEnds) {
  InstallEventCommands();
  const uint8_t bytes[4] = {};
  ScriptFunc function{};
  StatementContext context{};
  int32_t advance = 0;
  for (uint16_t op : {kEvPortrait3D_Set, kEvSPMax_Recover, kEvAutoSave, kEvCloseBlock}) {
    // Both outputs are reset before each call, so the handler itself must have written the 1.
    advance = 0;
    context.continueFlag = 0;
    // The returned pointer is the one passed in: the no-op reads no operands.
    EXPECT_EQ(EventCommandTable[op - kOpEndOfBlock](bytes + 2, &advance, &function, &context, nullptr, nullptr),
              bytes + 2);
    EXPECT_EQ(advance, 1);
    EXPECT_EQ(context.continueFlag, 1u);
  }
  advance = 0;
  context.continueFlag = 0;
  // Null instead of a position ends the function, although advance is set as for a finished
  // command.
  EXPECT_EQ(EventCommandTable[0](bytes + 2, &advance, &function, &context, nullptr, nullptr), nullptr);
  EXPECT_EQ(advance, 1);
  EXPECT_EQ(context.continueFlag, 0u) << "the end lets nothing run after it";
}

}  // namespace
