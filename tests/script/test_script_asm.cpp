// The script assembler of the test kit: its flow layout runs where the
// compiled flow statements send it, embedded blocks carry their size, and
// text it cannot assemble is refused with a reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sys/byte_order.h"
#include "tests/script/script_run_fixture.h"

namespace {

// A handler that leaves advance unset is called again for the same statement. Setting it ends the
// statement, and continueFlag lets the caller run the next one at once, so no handler here ever
// waits.
const uint8_t* Done(const uint8_t* at, int32_t* advance, StatementContext* context) {
  *advance = 1;
  context->continueFlag = 1;
  return at;
}
// Distances count from the first byte after the statement's arguments, not from its opcode. 0
// therefore means straight on, and a negative distance goes back, as a loop needs.
const uint8_t* Jump(const uint8_t* next, const ScriptArg& distance) { return next + distance.value.i; }

// The compiled flow statements as they run: a failing condition sets the
// branch state to 1, which the next statement sees as 2.
const uint8_t* If(const uint8_t* next, int32_t* advance, ScriptFunc* f, StatementContext* c, ScriptArg* a,
                  CArrangeBase*) {
  // A condition that holds leaves branchState alone, so it has run down to 0 by the time an else
  // is reached.
  if (GetArgInt(a[0].value) != 0) return Done(next, advance, c);
  f->branchState = 1;
  return Done(Jump(next, a[1]), advance, c);
}
const uint8_t* ElseIf(const uint8_t* next, int32_t* advance, ScriptFunc* f, StatementContext* c, ScriptArg* a,
                      CArrangeBase* o) {
  // State 0 means an earlier branch was taken. The jump is the one a failing condition makes, but
  // the state stays 0, so the rest of the chain is skipped too and its conditions are not
  // evaluated.
  if (f->branchState == 0) return Done(Jump(next, a[1]), advance, c);
  return If(next, advance, f, c, a, o);
}
const uint8_t* Else(const uint8_t* next, int32_t* advance, ScriptFunc* f, StatementContext* c, ScriptArg* a,
                    CArrangeBase*) {
  // With no condition to carry, the distance is the first argument here, not the second as in If
  // and Case.
  return Done(f->branchState != 0 ? next : Jump(next, a[0]), advance, c);
}
const uint8_t* Switch(const uint8_t* next, int32_t* advance, ScriptFunc* f, StatementContext* c, ScriptArg* a,
                      CArrangeBase*) {
  f->switchValue = GetArgInt(a[0].value);
  // Entering the switch counts as a failed condition. Otherwise the first case would see 0 and run
  // its body without comparing.
  f->branchState = 1;
  return Done(next, advance, c);
}
const uint8_t* Case(const uint8_t* next, int32_t* advance, ScriptFunc* f, StatementContext* c, ScriptArg* a,
                    CArrangeBase*) {
  // State 0 means control fell in from the body of the case above, so the value no longer matters.
  // In switch(3) with cases 1, 3 and 5, case 1 fails and jumps to case 3, which matches; after its
  // JoinParty the state is 0 and case 5 runs as well, giving 3, 5.
  if (f->branchState == 0 || GetArgInt(a[0].value) == f->switchValue) return Done(next, advance, c);
  f->branchState = 1;
  return Done(Jump(next, a[1]), advance, c);
}
const uint8_t* Goto(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* c, ScriptArg* a,
                    CArrangeBase*) {
  return Done(Jump(next, a[0]), advance, c);
}
// It does no work but still takes up one statement, which lets the state of a condition that
// failed just before it run out ahead of an else.
const uint8_t* Nothing(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* c, ScriptArg*,
                       CArrangeBase*) {
  return Done(next, advance, c);
}
// The calling function goes on after the embedded block.
const uint8_t* SkipBlock(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* c, ScriptArg* a,
                         CArrangeBase*) {
  // Logged as a negative number, the block size can't be confused with the positive numbers the
  // tests pass to JoinParty.
  Log().push_back(-a[1].value.i);
  return Done(next + a[1].value.i, advance, c);
}
const uint8_t* Say(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* c, ScriptArg* a,
                   CArrangeBase*) {
  Log().push_back(GetArgInt(a[0].value));
  return Done(next, advance, c);
}
const uint8_t* SetFlagStatement(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* c, ScriptArg* a,
                       CArrangeBase*) {
  // Both arguments are evaluated before the write, so SetFlag(10, FLAG[10]+1) adds one to the old
  // value.
  GetGame()->flags.words[GetArgInt(a[0].value)] = static_cast<uint32_t>(GetArgInt(a[1].value));
  return Done(next, advance, c);
}

class ScriptAsmTest : public ScriptRunTest {
protected:
  void SetUp() override {
    ScriptRunTest::SetUp();
    Handle(kEvIf, &If);
    Handle(kEvElseIf, &ElseIf);
    Handle(kEvElse, &Else);
    // After a failed case, default sees a nonzero state and runs on. After a matched case the
    // state is 0 and it jumps by its first argument, so that distance must be 0 for the
    // fall-through from case 1 into default to give 1, 7.
    Handle(kEvDefault, &Else);
    Handle(kEvSwitch, &Switch);
    Handle(kEvCase, &Case);
    // while has no handler of its own; its loops run on the statements registered here.
    Handle(kEvRelativeJump, &Goto);
    Handle(kEvBreak, &Goto);
    Handle(kEvCloseBlock, &Nothing);
    Handle(kEvExecuteCmd, &SkipBlock);
    Handle(kEvJoinParty, &Say);
    Handle(kEvSetFlag, &SetFlagStatement);
  }

  // Runs the text compiled, to its end or 1,000 statements; what JoinParty
  // said, in order.
  std::vector<int32_t> RunText(const std::string& text) {
    Log().clear();
    // Flags outlive a run, and the while texts count up from 0 in this word.
    world.game->flags.words[10] = 0;
    // The function only points into these bytes, so they must live until the loop below is done.
    const std::vector<uint8_t> body = Statements(text);
    ScriptFunc f{};
    f.body = body.data();
    f.length = static_cast<uint32_t>(body.size());
    StatementContext context = FreshContext();
    int steps = 0;
    for (const uint8_t* at = f.body; at != nullptr && steps < 1000; ++steps)
      at = ExecStatement(at, &f, &context, nullptr, 0);
    // A loop that never ends then fails its comparison through the extra -1000 instead of hanging
    // the test. The count includes the call that returns null.
    if (steps == 1000) Log().push_back(-1000);
    return Log();
  }
};

TEST_F(ScriptAsmTest, FlowRunsWhereTheCompiledStatementsSendIt) {
  struct Case {
    const char* text;
    std::vector<int32_t> said;
  };
  // Each text isolates one path. In the first while, the flag is raised before it is said, so the
  // passes give 1, 2, 3 and the test 3 < 3 ends the loop. A break leaves only the innermost loop
  // or switch: in the last while it ends the switch, so JoinParty(2) still runs.
  const Case cases[] = {
      {"if(0){JoinParty(1)} else {JoinParty(2)} JoinParty(9)", {2, 9}},
      {"if(1){JoinParty(1)} else {JoinParty(2)} JoinParty(9)", {1, 9}},
      {"if(0){JoinParty(1)} JoinParty(9)", {9}},
      {"if(0){JoinParty(1)} else if(1){JoinParty(2)} else {JoinParty(3)}", {2}},
      {"if(0){JoinParty(1)} else if(0){JoinParty(2)} else {JoinParty(3)}", {3}},
      {"if(1){JoinParty(1)} else if(1){JoinParty(2)} else {JoinParty(3)}", {1}},
      // A condition failing at the end of a block does not reach the else after it.
      {"if(1){ if(0){JoinParty(1)} } else {JoinParty(2)} JoinParty(9)", {9}},
      {"switch(3){case 1: JoinParty(1) case 3: JoinParty(3) case 5: JoinParty(5)} JoinParty(9)", {3, 5, 9}},
      {"switch(3){case 1: JoinParty(1) break case 3: JoinParty(3) break case 5: JoinParty(5)} JoinParty(9)", {3, 9}},
      {"switch(4){case 1: JoinParty(1)} JoinParty(9)", {9}},
      {"switch(4){case 1: JoinParty(1) default: JoinParty(7)} JoinParty(9)", {7, 9}},
      {"switch(1){case 1: JoinParty(1) default: JoinParty(7)}", {1, 7}},
      {"switch(2){case 1: if(0){JoinParty(1)} case 2: JoinParty(2)}", {2}},
      {"while(FLAG[10] < 3){SetFlag(10, FLAG[10]+1) JoinParty(FLAG[10])} JoinParty(9)", {1, 2, 3, 9}},
      {"while(0){JoinParty(1)} JoinParty(9)", {9}},
      {"while(1){JoinParty(1) break} JoinParty(9)", {1, 9}},
      {"while(1){ while(1){ JoinParty(1) break } JoinParty(2) break } JoinParty(9)", {1, 2, 9}},
      {"while(FLAG[10] < 5){SetFlag(10, FLAG[10]+1) if(FLAG[10]==2){break}} JoinParty(FLAG[10])", {2}},
      {"while(1){switch(1){case 1: JoinParty(1) break} JoinParty(2) break}", {1, 2}},
      // Compiled code as it stands: FLAG[10] (push 10, flag, end).
      {"if(code:1a000a0000001f001d00){JoinParty(1)} else {JoinParty(2)}", {2}},
      {"SetFlag(10, 1) if(code:1A000A0000001F001D00){JoinParty(1)} else {JoinParty(2)}", {1}},
  };
  for (const Case& c : cases) EXPECT_EQ(RunText(c.text), c.said) << c.text;
}

TEST_F(ScriptAsmTest, AnEmbeddedBlockFollowsItsStatementWithItsSize) {
  // Each JoinParty takes 8 bytes, 2 for the opcode and 6 for a tagged integer. Two of them and the
  // 2-byte EndOfBlock make 18.
  EXPECT_EQ(RunText("ExecuteCmd(5){JoinParty(1) JoinParty(2)} JoinParty(3)"), (std::vector<int32_t>{-18, 3}));
  // The break is accepted because its loop lies inside the block; alone in a block it is refused,
  // as the next test shows.
  const std::vector<uint8_t> body = Statements("ExecuteCmd(-1){ while(1){ break } }");
  // The header is an opcode of 2 bytes and two tagged integers of 6 each, so the block starts at
  // 14. The values sit behind their 2-byte tags, at 4 and 10.
  ASSERT_GE(body.size(), 14u);
  EXPECT_EQ(LoadLe16(body.data()), kEvExecuteCmd);
  EXPECT_EQ(static_cast<int32_t>(LoadLe32(body.data() + 4)), -1);
  const uint32_t n = LoadLe32(body.data() + 10);
  // The size n covers the block's own EndOfBlock but not the function's, which is the 2 added
  // here. The reads below rely on this sum.
  ASSERT_EQ(body.size(), 14u + n + 2);
  EXPECT_EQ(LoadLe16(body.data() + 14 + n - 2), kEvEndOfBlock) << "the block ends with EndOfBlock";
  EXPECT_EQ(LoadLe16(body.data() + 14 + n), kEvEndOfBlock) << "and so does the function";
}

TEST_F(ScriptAsmTest, TextThatDoesNotAssembleIsRefused) {
  // Each text breaks one rule, among them a statement before the first case, a case after default,
  // an opcode too big for 16 bits, and code with an odd number of hex digits or a letter that is
  // not one.
  for (const char* text : {"else {}", "break", "case 1: JoinParty(1)", "switch(1){JoinParty(1)}",
                           "switch(1){default: JoinParty(1) case 1: JoinParty(2)}", "switch(1){case x: }", "Nope()",
                           "wait(1)", "JoinParty(1", "if(1){JoinParty(1)", "}", "if(1) JoinParty(1)",
                           "ExecuteCmd(1){ break }", "JoinParty(expr:())", "JoinParty(int:1.5)", "@0x10000()",
                           "JoinParty(code:)", "JoinParty(code:1a0)", "JoinParty(code:1g00)"}) {
    // Declared per text, so a reason left by one refusal can't stand in for the next.
    std::string error;
    EXPECT_TRUE(AssembleStatements(ctx, text, &error).empty()) << text;
    EXPECT_NE(error, "") << text;
  }
  // A raw opcode needs no word; comments are skipped.
  std::string error;
  const std::vector<uint8_t> raw = AssembleStatements(ctx, "// note\n@0x8123(1) /* x */", &error);
  EXPECT_EQ(error, "");
  // Low byte first throughout: opcode 0x8123, the integer tag, the value 1 in four bytes, then the
  // EndOfBlock added after the last statement.
  EXPECT_EQ(raw, (std::vector<uint8_t>{0x23, 0x81, 0xDD, 0x82, 1, 0, 0, 0, 0x00, 0x80}));
}

}  // namespace
