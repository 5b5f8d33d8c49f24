// The two executors: the handler contract (finished, stopped, waiting,
// ended), the restricted step, waiting in frame steps, argument records,
// branch-state ageing, the argument kinds of text statements, the commands
// the text executor carries out itself and the close of a text block. The
// tests that hold for both run a function of the same text once compiled
// and once as a text script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/commands/flow_commands.h"
#include "script/script_release.h"
#include "tests/script/script_run_fixture.h"
#include "tests/support/fake_char.h"
#include "tests/support/test_game.h"

namespace {

struct Call {
  uint16_t opcode;
  int32_t arg0;
  std::string text0;
  int32_t branchState;
  float elapsed;
  uint32_t scratch0;
};

std::vector<Call>& Calls() {
  static std::vector<Call> calls;
  return calls;
}
ScriptArg& LastArgs(int32_t k) {
  static ScriptArg args[kScriptArgs];
  return args[k];
}

void Note(ScriptFunc* function, StatementContext* context, ScriptArg* args) {
  Calls().push_back(Call{static_cast<uint16_t>(context->opcode), GetArgInt(args[0].value), args[0].text,
                         function->branchState, context->elapsed, static_cast<uint32_t>(context->scratch[0])});
  for (int32_t k = 0; k < kScriptArgs; ++k) LastArgs(k) = args[k];
  ++context->scratch[0];
}

// Finished; the caller may go on.
const uint8_t* Finish(const uint8_t* next, int32_t* advance, ScriptFunc* f, StatementContext* c, ScriptArg* a,
                      CArrangeBase*) {
  Note(f, c, a);
  *advance = 1;
  c->continueFlag = 1;
  return next;
}
// Finished; the caller stops for this frame.
const uint8_t* FinishStop(const uint8_t* next, int32_t* advance, ScriptFunc* f, StatementContext* c, ScriptArg* a,
                          CArrangeBase*) {
  Note(f, c, a);
  *advance = 1;
  return next;
}
// Waits twice, finishing at its third execution.
const uint8_t* HoldTwice(const uint8_t* next, int32_t* advance, ScriptFunc* f, StatementContext* c, ScriptArg* a,
                         CArrangeBase*) {
  Note(f, c, a);
  *advance = c->scratch[0] >= 3 ? 1 : 0;
  return next;
}
// Waits, naming another position.
const uint8_t* HoldElsewhere(const uint8_t*, int32_t* advance, ScriptFunc* f, StatementContext* c, ScriptArg* a,
                             CArrangeBase*) {
  Note(f, c, a);
  *advance = 0;
  return f->body;
}
// Ends the function.
const uint8_t* EndHere(const uint8_t*, int32_t* advance, ScriptFunc* f, StatementContext* c, ScriptArg* a,
                       CArrangeBase*) {
  Note(f, c, a);
  *advance = 1;
  c->continueFlag = 1;
  return nullptr;
}
// Waits until the argument's frames have passed, as "Wait" does.
const uint8_t* WaitFrames(const uint8_t* next, int32_t* advance, ScriptFunc* f, StatementContext* c, ScriptArg* a,
                          CArrangeBase*) {
  Note(f, c, a);
  if (static_cast<float>(GetArgInt(a[0].value)) - c->elapsed <= 0.0f) {
    *advance = 1;
    c->continueFlag = 1;
  }
  return next;
}
// A condition that fails.
const uint8_t* Fail(const uint8_t* next, int32_t* advance, ScriptFunc* f, StatementContext* c, ScriptArg* a,
                    CArrangeBase*) {
  Note(f, c, a);
  f->branchState = 1;
  *advance = 1;
  c->continueFlag = 1;
  return next;
}

class ExecutorTest : public ScriptRunTest {
protected:
  void SetUp() override {
    ScriptRunTest::SetUp();
    Calls().clear();
  }
  void TearDown() override {
    for (ScriptFunc* copy : copies_) FreeScriptFuncCopy(copy);
    ScriptRunTest::TearDown();
  }

  // The text as the one function of a compiled file, or of a text script.
  ScriptFunc* Function(const std::string& text, bool asText) {
    const std::string name = "f" + std::to_string(next_++);
    const int32_t id = asText ? LoadText(name, "main {" + text + "}") : Load(name, {{"main", text}});
    if (id < 0) return nullptr;
    ScriptFunc* copy = getfunc(id, 0);
    if (copy != nullptr) copies_.push_back(copy);
    return copy;
  }

  // Runs statements as a script thread does in one frame: while each lets
  // the caller go on.
  const uint8_t* Frame(ScriptFunc* function, const uint8_t* at, int32_t restricted = 0) {
    do at = ExecStatement(at, function, &context, owner, restricted);
    while (at != nullptr && context.continueFlag == 1);
    return at;
  }

  StatementContext context = FreshContext();
  CArrangeBase* owner = nullptr;

private:
  std::vector<ScriptFunc*> copies_;
  int next_ = 0;
};

class BothExecutors : public ExecutorTest, public ::testing::WithParamInterface<bool> {
protected:
  ScriptFunc* Function(const std::string& text) { return ExecutorTest::Function(text, GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Script, BothExecutors, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Text" : "Compiled"; });

TEST_P(BothExecutors, HandlersAnswerFinishedStoppedWaitingOrEnded) {
  Handle(kEvJoinParty, &Finish);
  Handle(kEvJoinGuest, &FinishStop);
  Handle(kEvSeparateParty, &HoldTwice);
  Handle(kEvCrossFade, &HoldElsewhere);
  Handle(kEvMiniGame, &EndHere);
  ScriptFunc* f = Function("JoinParty(1) JoinGuest(2) SeparateParty(3) CrossFade(4) MiniGame(5) JoinParty(6)");
  ASSERT_NE(f, nullptr);

  // Finished, go on: the next statement, with a context marked finished.
  const uint8_t* at = ExecStatement(f->body, f, &context, owner, 0);
  EXPECT_GT(at, f->body);
  EXPECT_EQ(context.continueFlag, 1u);
  EXPECT_EQ(context.opcode, -1);
  // Finished, stop: the next statement too, but no going on.
  const uint8_t* hold = ExecStatement(at, f, &context, owner, 0);
  EXPECT_GT(hold, at);
  EXPECT_EQ(context.continueFlag, 0u);
  // Waiting: the same statement, its context kept, a frame step older.
  for (int frame = 0; frame < 2; ++frame) {
    EXPECT_EQ(ExecStatement(hold, f, &context, owner, 0), hold);
    EXPECT_EQ(context.opcode, kEvSeparateParty);
    EXPECT_EQ(context.continueFlag, 0u);
  }
  EXPECT_EQ(context.elapsed, 2.0f);
  const uint8_t* elsewhere = ExecStatement(hold, f, &context, owner, 0);
  EXPECT_GT(elsewhere, hold);
  // A waiting handler's own position does not count: the statement stays.
  EXPECT_EQ(ExecStatement(elsewhere, f, &context, owner, 0), elsewhere);
  EXPECT_EQ(ExecStatement(elsewhere, f, &context, owner, 0), elsewhere);
  // Ended: no position, whatever follows.
  context.opcode = -1;  // as if CrossFade had finished
  const uint8_t* mini = elsewhere;
  Handle(kEvCrossFade, &Finish);
  mini = ExecStatement(mini, f, &context, owner, 0);
  EXPECT_EQ(ExecStatement(mini, f, &context, owner, 0), nullptr);
  EXPECT_EQ(ExecStatement(nullptr, f, &context, owner, 0), nullptr);

  std::vector<int32_t> args;
  std::vector<uint32_t> scratch;
  for (const Call& call : Calls()) {
    args.push_back(call.arg0);
    scratch.push_back(call.scratch0);
  }
  EXPECT_EQ(args, (std::vector<int32_t>{1, 2, 3, 3, 3, 4, 4, 4, 5}));
  EXPECT_EQ(scratch, (std::vector<uint32_t>{0, 0, 0, 1, 2, 0, 1, 0, 0})) << "scratch lives while a statement waits";
  EXPECT_EQ(Calls()[4].elapsed, 2.0f);
}

TEST_P(BothExecutors, TheSameCommandTwiceStartsFreshTheSecondTime) {
  Handle(kEvJoinParty, &FinishStop);
  ScriptFunc* f = Function("JoinParty(1) JoinParty(2)");
  ASSERT_NE(f, nullptr);
  const uint8_t* at = Frame(f, f->body);
  Frame(f, at);
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[1].arg0, 2);
  EXPECT_EQ(Calls()[1].scratch0, 0u) << "the first statement's scratch is gone";
}

TEST_P(BothExecutors, TheRestrictedStepRunsOnlyMotionWaitAndCamera) {
  Handle(kEvWait, &WaitFrames);
  Handle(kEvJoinParty, &Finish);
  ScriptFunc* f = Function("Wait(1) JoinParty(7)");
  ASSERT_NE(f, nullptr);
  // "Wait" runs restricted; the command after it holds there, unread by its
  // handler and not ageing.
  const uint8_t* at = Frame(f, f->body, 1);
  EXPECT_EQ(at, f->body);
  at = Frame(f, at, 1);
  ASSERT_NE(at, f->body) << "the wait is over";
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(ExecStatement(at, f, &context, owner, 1), at);
    EXPECT_EQ(context.continueFlag, 0u);
    EXPECT_EQ(context.elapsed, 0.0f);
    EXPECT_EQ(context.opcode, kEvJoinParty) << "held, but read";
  }
  EXPECT_EQ(Calls().size(), 2u);
  const uint8_t* end = ExecStatement(at, f, &context, owner, 0);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(Calls().back().arg0, 7);
  // The end of the function holds too, and ends in the next full step.
  EXPECT_EQ(ExecStatement(end, f, &context, owner, 1), end);
  EXPECT_EQ(ExecStatement(end, f, &context, owner, 0), nullptr);
}

TEST_P(BothExecutors, WaitingCountsFrameSteps) {
  Handle(kEvWait, &WaitFrames);
  struct Case {
    float rate;
    int executions;  // until "Wait" with 30 finishes
  };
  for (const Case c : {Case{30.0f, 31}, Case{20.0f, 31}, Case{60.0f, 61}, Case{120.0f, 121}}) {
    SCOPED_TRACE(c.rate);
    SetMeasuredFrameRate(c.rate);
    Calls().clear();
    context = FreshContext();
    ScriptFunc* f = Function("Wait(10*3) Wait(0)");
    ASSERT_NE(f, nullptr);
    const uint8_t* at = f->body;
    int executions = 0;
    while (at == f->body && executions < 1000) {
      at = ExecStatement(at, f, &context, owner, 0);
      ++executions;
    }
    EXPECT_EQ(executions, c.executions);
    EXPECT_EQ(Calls().back().arg0, 30) << "an expression argument";
    // "Wait" 0 finishes in its first execution.
    EXPECT_NE(ExecStatement(at, f, &context, owner, 0), at);
  }
}

TEST_P(BothExecutors, ArgumentsFillTheirRecordsInOrder) {
  Handle(kEvHP_Heal, &Finish);
  ScriptFunc* f = Function("HP_Heal(\"hero\", 2+3*4)");
  ASSERT_NE(f, nullptr);
  ExecStatement(f->body, f, &context, owner, 0);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_STREQ(LastArgs(0).text, "hero");
  EXPECT_EQ(LastArgs(0).value.i, 0);
  EXPECT_EQ(LastArgs(1).value.isFloat, 0u);
  EXPECT_EQ(LastArgs(1).value.i, 14);
  EXPECT_STREQ(LastArgs(1).text, "");
  for (int32_t k = 2; k < kScriptArgs; ++k) {
    EXPECT_EQ(LastArgs(k).value.i, 0) << k;
    EXPECT_EQ(LastArgs(k).value.isFloat, 0u) << k;
    EXPECT_STREQ(LastArgs(k).text, "") << k;
  }
}

TEST_P(BothExecutors, AFailedConditionIsSeenByTheNextStatementOnly) {
  Handle(kEvMiniGame, &Fail);
  for (uint16_t op : {kEvJoinParty, kEvJoinGuest, kEvSeparateParty}) Handle(op, &Finish);
  ScriptFunc* f = Function("JoinParty(0) MiniGame(1) JoinParty(2) JoinGuest(3) SeparateParty(4)");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Frame(f, f->body), nullptr);
  std::vector<int32_t> seen;
  for (const Call& call : Calls()) seen.push_back(call.branchState);
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 0, 2, 0, 0}));
  EXPECT_EQ(f->branchState, 0);
}

// ---- compiled statements -------------------------------------------------------

using CompiledExecutorTest = ExecutorTest;

TEST_F(CompiledExecutorTest, EveryArgumentTagIsDecoded) {
  Handle(kEvJoinParty, &Finish);
  std::string error;
  const std::vector<uint8_t> body =
      AssembleStatements(ctx, "JoinParty(int:-5, float:2.5, text:\"a b\", expr:7/2, expr:1.5*3, 0x10)", &error);
  ASSERT_EQ(error, "");
  ScriptFunc f{};
  f.body = body.data();
  f.length = static_cast<uint32_t>(body.size());
  ExecStatement(f.body, &f, &context, owner, 0);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(LastArgs(0).value.i, -5);
  EXPECT_EQ(LastArgs(1).value.isFloat, 1u);
  EXPECT_EQ(LastArgs(1).value.f, 2.5f);
  EXPECT_STREQ(LastArgs(2).text, "a b");
  EXPECT_EQ(LastArgs(3).value.isFloat, 0u);
  EXPECT_EQ(LastArgs(3).value.i, 3);
  EXPECT_EQ(LastArgs(4).value.isFloat, 1u);
  EXPECT_EQ(LastArgs(4).value.f, 4.5f);
  EXPECT_EQ(LastArgs(5).value.i, 16);
}

TEST_F(CompiledExecutorTest, SixteenArgumentsAtMost) {
  Handle(kEvJoinParty, &Finish);
  Handle(kEvJoinGuest, &Finish);
  // The 17th tag is read as the next opcode: an integer tag is no opcode.
  std::string args;
  for (int k = 0; k < 17; ++k) args += (k ? "," : "") + std::to_string(k + 1);
  std::string error;
  const std::vector<uint8_t> body = AssembleStatements(ctx, "JoinParty(" + args + ")", &error);
  ASSERT_EQ(error, "");
  ScriptFunc f{};
  f.body = body.data();
  f.length = static_cast<uint32_t>(body.size());
  const uint8_t* next = ExecStatement(f.body, &f, &context, owner, 0);
  EXPECT_EQ(next, f.body + 2 + 16 * 6);
  EXPECT_EQ(LastArgs(15).value.i, 16);
  EXPECT_EQ(ExecStatement(next, &f, &context, owner, 0), nullptr) << "0x82DD is out of range";
}

TEST_F(CompiledExecutorTest, DamagedBodiesEndTheFunctionWithoutReadingPastThem) {
  Handle(kEvJoinParty, &Finish);
  auto bytes = [](std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list) out.push_back(static_cast<uint8_t>(b));
    return out;
  };
  std::vector<uint8_t> longText = bytes({0x2F, 0x80, 0xDF, 0x82, 0x00, 0x01, 0, 0});  // 256 bytes of text
  longText.resize(longText.size() + 256, 'a');
  longText.insert(longText.end(), {0x00, 0x80});
  std::vector<uint8_t> maxText = bytes({0x2F, 0x80, 0xDF, 0x82, 0xFF, 0, 0, 0});  // 255 bytes: the most
  maxText.resize(maxText.size() + 255, 'a');
  maxText.insert(maxText.end(), {0x00, 0x80});
  struct Case {
    std::vector<uint8_t> body;
    int calls;  // statements that reached the handler
  };
  const Case cases[] = {
      {bytes({}), 0},
      {bytes({0x2F}), 0},                                                 // half an opcode
      {bytes({0x00, 0x70}), 0},                                           // below the range
      {bytes({0x20, 0x81}), 0},                                           // above it
      {bytes({0x2F, 0x80, 0xDD}), 1},                                     // a statement, then half a tag
      {bytes({0x2F, 0x80, 0xDD, 0x82, 1, 0, 0}), 0},                      // an integer cut short
      {bytes({0x2F, 0x80, 0xDE, 0x82}), 0},                               // a float without its value
      {bytes({0x2F, 0x80, 0xDF, 0x82, 5, 0, 0, 0, 'a'}), 0},              // a text past the body
      {bytes({0x2F, 0x80, 0xDF, 0x82, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}), 0},  // a huge text
      {bytes({0x2F, 0x80, 0xE0, 0x82, 9, 0, 0, 0, 0x1A, 0}), 0},          // code past the body
      {longText, 0},                                                      // a text over 255 bytes
      {bytes({0x2F, 0x80, 0x01, 0x80}), 1},                               // no end: the next opcode has no room
      {maxText, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Calls().clear();
    // The bytes live in a block of their own size, so the sanitizer sees a
    // read past them.
    std::vector<uint8_t> exact(cases[i].body);
    std::unique_ptr<uint8_t[]> block(new uint8_t[exact.size() + 1]);
    std::copy(exact.begin(), exact.end(), block.get());
    ScriptFunc f{};
    f.body = block.get();
    f.length = static_cast<uint32_t>(exact.size());
    context = FreshContext();
    const uint8_t* at = f.body;
    int steps = 0;
    while (at != nullptr && steps++ < 10) at = ExecStatement(at, &f, &context, owner, 0);
    EXPECT_EQ(at, nullptr) << "body " << i;
    EXPECT_EQ(static_cast<int>(Calls().size()), cases[i].calls) << "body " << i;
  }
  EXPECT_EQ(LastArgs(0).text, std::string(255, 'a'));

  // Positions outside the body (a jump gone wrong) end the function, even
  // where the bytes around it hold statements.
  const std::vector<uint8_t> around = {0x2F, 0x80, 0x2F, 0x80, 0x00, 0x80, 0x00, 0x2F, 0x80, 0x00, 0x80};
  ScriptFunc f{};
  f.body = around.data() + 2;
  f.length = 4;
  Calls().clear();
  for (const uint8_t* outside : {around.data(), f.body + f.length + 1}) {
    EXPECT_EQ(ExecStatement(outside, &f, &context, owner, 0), nullptr);
  }
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(ExecStatement(f.body, nullptr, &context, owner, 0), nullptr) << "a function is needed";
}

TEST_F(CompiledExecutorTest, ExpressionsReadNoMoreThanTheirOwnCode) {
  Handle(kEvJoinParty, &Finish);
  // Code of 6 bytes pushing 5 and not ended, followed by bytes that would
  // add 9 to it if read as code (and are no statement).
  const std::vector<uint8_t> body = {0x2F, 0x80, 0xE0, 0x82, 6, 0, 0, 0, 26, 0,  5, 0, 0,
                                     0,    26,   0,    9,    0, 0, 0, 6, 0,  29, 0, 0, 0x80};
  ScriptFunc f{};
  f.body = body.data();
  f.length = static_cast<uint32_t>(body.size());
  const uint8_t* next = ExecStatement(f.body, &f, &context, owner, 0);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(LastArgs(0).value.i, 5);
  EXPECT_EQ(ExecStatement(next, &f, &context, owner, 0), nullptr);
}

TEST_F(CompiledExecutorTest, EmptyEntriesFinishAtOnceButEndAtTheEndAndAtWhile) {
  Handle(kEvJoinParty, nullptr);
  const std::vector<uint8_t> body = {0x2F, 0x80, 0x84, 0x80, 0x2F, 0x80, 0x00, 0x80};
  ScriptFunc f{};
  f.body = body.data();
  f.length = static_cast<uint32_t>(body.size());
  const uint8_t* at = ExecStatement(f.body, &f, &context, owner, 0);
  EXPECT_EQ(at, f.body + 2);
  EXPECT_EQ(context.continueFlag, 1u);
  Handle(kEvWhile, nullptr);
  EXPECT_EQ(ExecStatement(at, &f, &context, owner, 0), nullptr) << "a compiled while ends the function";
  Handle(kEvEndOfBlock, nullptr);
  EXPECT_EQ(ExecStatement(f.body + 6, &f, &context, owner, 0), nullptr);
}

// ---- expressions -----------------------------------------------------------------

class ExpressionTest : public ExecutorTest {
protected:
  // A text script including definitions of 2.5 and 3.
  ScriptFile* TextFile() {
    Write("defs.h", "#define HALF 2.5\r\n#define THREE 3\r\n#define BIG 0x10\r\n");
    const int32_t id = LoadText("withdefs", "#include \"defs.h\"\r\nmain { Wait(1) }\r\n");
    return id >= 0 ? FileOf(id) : nullptr;
  }
};

TEST_F(ExpressionTest, NamesReadAsTheIntegerWhenWholeElseAsTheFloat) {
  ScriptFile* text = TextFile();
  ASSERT_NE(text, nullptr);
  const int32_t compiledId = Load("plain", {{"main", "Wait(1)"}});
  ScriptFile* compiled = FileOf(compiledId);
  ASSERT_NE(compiled, nullptr);
  struct Case {
    ScriptFile* file;
    const char* name;
    uint32_t isFloat;
    float f;
    int32_t i;
  };
  const Case cases[] = {
      {text, "HALF", 1, 2.5f, 0},        {text, "THREE", 0, 0.0f, 3},       {text, "BIG", 0, 0.0f, 16},
      {text, "none", 0, 0.0f, 0},        {text, "2.5", 1, 2.5f, 0},         {compiled, "THREE", 0, 0.0f, 0},
      {compiled, "2.5", 1, 2.5f, 0},     {compiled, "3", 0, 0.0f, 3},       {compiled, "-7", 0, 0.0f, -7},
      {compiled, "1.00001", 0, 0.0f, 1}, {compiled, "1.001", 1, 1.001f, 0}, {nullptr, "4.75", 1, 4.75f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptValue value{};
    value.SetInt(-1);
    EXPECT_EQ(EventExprVar(c.name, &value, c.file, static_cast<uint32_t>(std::strlen(c.name))), 1);
    EXPECT_EQ(value.isFloat, c.isFloat);
    if (c.isFloat)
      EXPECT_EQ(value.f, c.f);
    else
      EXPECT_EQ(value.i, c.i);
  }
  // The name's bytes count, not a terminator; a long name is cut at 255.
  ScriptValue value{};
  EventExprVar("THREEX", &value, text, 5);
  EXPECT_EQ(value.i, 3);
  const std::string longName = "3" + std::string(300, ' ');
  EventExprVar(longName.c_str(), &value, compiled, 301);
  EXPECT_EQ(value.i, 3);
}

TEST_F(ExpressionTest, EventExpressionsUseTheFilesDefinitionsAndTheOwner) {
  ScriptFile* text = TextFile();
  ASSERT_NE(text, nullptr);
  ScriptValue value{};
  EXPECT_EQ(EvalEventExpr(text, &value, "HALF*2+THREE", nullptr).f, 8.0f);
  EXPECT_EQ(EvalEventExpr(text, &value, "THREE*THREE", nullptr).i, 9);
  EXPECT_EQ(value.isFloat, 0u);
  FakeChar hero("hero");
  hero.info[2] = ScriptValue{}.SetInt(41);
  EXPECT_EQ(EvalEventExpr(text, &value, "CHRWORK[2]+1", &hero).i, 42);
  EXPECT_EQ(EvalEventExpr(nullptr, &value, "()", nullptr).i, 0) << "a text that does not compile";
  EXPECT_EQ(value.isFloat, 0u);
  // Code is compiled into 256 bytes: 30 terms fit (240 bytes), 40 do not.
  auto sum = [](int terms) {
    std::string text = "1";
    for (int k = 1; k < terms; ++k) text += "+1";
    return text;
  };
  EXPECT_EQ(EvalEventExpr(nullptr, &value, sum(30).c_str(), nullptr).i, 30);
  EXPECT_EQ(EvalEventExpr(nullptr, &value, sum(40).c_str(), nullptr).i, 0);
}

// ---- text statements ---------------------------------------------------------------

using TextExecutorTest = ExpressionTest;

TEST_F(TextExecutorTest, TokensAreEvaluatedByTheKindsTheCommandExpects) {
  Write("defs.h", "#define HALF 2.5\r\n#define THREE 3\r\n");
  const int32_t id = LoadText("kinds",
                              "#include \"defs.h\"\r\n"
                              "main { SetChrWork(\"the hero\", THREE, HALF*3) SetChrWork(x, CHRWORK[2], 4) "
                              "PlayVoice3D(HALF*3, THREE, HALF, 1.5, 2.4) StartZapping(HALF, HALF) "
                              "Jump(" +
                                  std::string(300, 'j') + ", -1.25) SetWork() }\r\n");
  ASSERT_GE(id, 0);
  ScriptFunc* f = getfunc(id, 0);
  ASSERT_NE(f, nullptr);
  for (uint16_t op : {kEvSetChrWork, kEvPlayVoice3D, kEvStartZapping, kEvJump, kEvSetWork}) Handle(op, &FinishStop);
  FakeChar hero("hero");
  hero.info[2] = ScriptValue{}.SetInt(41);
  owner = &hero;
  std::vector<std::vector<ScriptValue>> values;
  std::vector<std::string> texts;
  for (const uint8_t* at = f->body; at != nullptr;) {
    at = ExecStatement(at, f, &context, owner, 0);
    if (at == nullptr) break;
    values.push_back({});
    for (int32_t k = 0; k < 5; ++k) values.back().push_back(LastArgs(k).value);
    texts.emplace_back(LastArgs(0).text);
  }
  FreeScriptFuncCopy(f);
  ASSERT_EQ(values.size(), 6u);
  auto isInt = [](const ScriptValue& v, int32_t i) { return v.isFloat == 0 && v.i == i; };
  auto isFloat = [](const ScriptValue& v, float f) { return v.isFloat == 1 && v.f == f; };
  // s i xv
  EXPECT_EQ(texts[0], "the hero");
  EXPECT_TRUE(isInt(values[0][1], 3));
  EXPECT_TRUE(isFloat(values[0][2], 7.5f));
  EXPECT_TRUE(isInt(values[1][1], 41)) << "a work value of the owner";
  EXPECT_TRUE(isInt(values[1][2], 4));
  // xi xf xf xf xi
  EXPECT_TRUE(isInt(values[2][0], 8)) << "7.5 rounded";
  EXPECT_TRUE(isFloat(values[2][1], 3.0f));
  EXPECT_TRUE(isFloat(values[2][2], 2.5f));
  EXPECT_TRUE(isFloat(values[2][3], 1.5f));
  EXPECT_TRUE(isInt(values[2][4], 2));
  // i f: a definition read as an integer is cut, as a float it is whole.
  EXPECT_TRUE(isInt(values[3][0], 2));
  EXPECT_TRUE(isFloat(values[3][1], 2.5f));
  // s f: a text is cut at 255 characters.
  EXPECT_EQ(texts[4], std::string(255, 'j'));
  EXPECT_TRUE(isFloat(values[4][1], -1.25f));
  // i xv with no tokens: both empty, evaluated as any token is.
  EXPECT_TRUE(isInt(values[5][0], 0));
  EXPECT_TRUE(isInt(values[5][1], 0));
}

// Answers "wait" whatever it is asked.
const uint8_t* AlwaysWait(const uint8_t* next, int32_t* advance, ScriptFunc* f, StatementContext* c, ScriptArg* a,
                          CArrangeBase*) {
  Note(f, c, a);
  *advance = 0;
  return next;
}

TEST_F(TextExecutorTest, CommandsTheExecutorCarriesOutItself) {
  Handle(kEvSP_Recover, &AlwaysWait);
  Handle(kEvSPMax_Recover, &AlwaysWait);
  Handle(kEvGetItemMessage, &FinishStop);
  Handle(kEvExecuteCmd, &AlwaysWait);
  Handle(kEvExecuteFunc, &AlwaysWait);
  Handle(kEvHPMax_Recover, &FinishStop);
  TestGame world;
  world.game->scriptThreads.Init();
  ScriptFunc* f = ExecutorTest::Function(
      "SP_Recover(5) SPMax_Recover() GetItemMessage(12, 3+4, 99) ExecuteCmd(2, Wait, 30) ExecuteFunc(3, \"ev:f\") "
      "HPMax_Recover(6)",
      true);
  ASSERT_NE(f, nullptr);
  // SP_Recover finishes and goes on whatever its handler says; SPMax_Recover
  // does nothing; GetItemMessage gets 37 as its third argument.
  const uint8_t* at = ExecStatement(f->body, f, &context, owner, 0);
  EXPECT_EQ(context.continueFlag, 1u);
  at = ExecStatement(at, f, &context, owner, 0);
  EXPECT_EQ(context.continueFlag, 1u);
  EXPECT_EQ(Calls().size(), 1u) << "SPMax_Recover calls no handler";
  at = ExecStatement(at, f, &context, owner, 0);
  EXPECT_EQ(LastArgs(0).value.i, 12);
  EXPECT_EQ(LastArgs(1).value.i, 7);
  EXPECT_EQ(LastArgs(2).value.i, 37);
  EXPECT_EQ(context.continueFlag, 0u) << "the handler's own answer";
  // The thread starts do not go through the table.
  at = ExecStatement(at, f, &context, owner, 0);
  EXPECT_EQ(context.continueFlag, 1u);
  at = ExecStatement(at, f, &context, owner, 0);
  EXPECT_EQ(context.continueFlag, 1u);
  EXPECT_EQ(world.game->scriptThreads.IsRunning(2), 1) << "ExecuteCmd started its command thread";
  EXPECT_EQ(world.game->scriptThreads.IsRunningByName("Wait"), 1);
  world.game->scriptThreads.StopAll();
  at = ExecStatement(at, f, &context, owner, 0);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(LastArgs(0).value.i, 6) << "HPMax_Recover goes to its handler";
  EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(TextExecutorTest, TheEndOfABlocksTextClosesTheInnermostBlock) {
  Handle(kEvJoinParty, &Finish);
  ScriptFunc* f = ExecutorTest::Function("JoinParty(1) Wiat() JoinParty(2) JoinParty(3)", true);
  ASSERT_NE(f, nullptr);
  const std::string body(reinterpret_cast<const char*>(f->body), f->length);
  const uint8_t* second = f->body + body.find("Wiat");
  const uint8_t* third = f->body + body.find("JoinParty(2)");
  // Two open blocks: a loop's outside, an if's inside.
  f->blockDepth = 2;
  f->blockEnd[0] = f->body + 1;
  f->blockRestart[0] = f->body;
  f->blockEnd[1] = third;
  f->blockRestart[1] = nullptr;
  // A misspelt word ends the if's block: on after it, no going on.
  context = FreshContext();
  EXPECT_EQ(ExecStatement(second, f, &context, owner, 0), third);
  EXPECT_EQ(context.continueFlag, 0u);
  EXPECT_EQ(f->blockDepth, 1);
  // The end of the text closes the loop's block: back to its condition at once.
  const uint8_t* end = f->body + f->length;
  EXPECT_EQ(ExecStatement(end, f, &context, owner, 0), f->body);
  EXPECT_EQ(context.continueFlag, 1u);
  EXPECT_EQ(f->blockDepth, 0);
  EXPECT_EQ(ExecStatement(end, f, &context, owner, 0), nullptr) << "no block open: the function ends";
}

}  // namespace
