// Script threads: ids, slots, the three kinds and how they step, stopping
// by id and name with the mover's speed given back; and the compiled flow,
// wait and thread commands as threads run them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actor/actor_pools.h"
#include "script/commands/command_installers.h"
#include "script/script_thread.h"
#include "tests/script/script_run_fixture.h"
#include "tests/support/fake_char.h"
#include "tests/support/test_game.h"

namespace {

std::vector<int32_t>& Log() {
  static std::vector<int32_t> log;
  return log;
}

// "PlayBGM" stands in as a logging command: its first argument is logged.
constexpr uint16_t kOpLog = kEvPlayBGM;
const uint8_t* LogCommand(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                          ScriptArg* args, CArrangeBase*) {
  Log().push_back(GetArgInt(args[0].value));
  *advance = 1;
  context->continueFlag = 1;
  return next;
}

class ScriptThreadTest : public ScriptRunTest {
protected:
  void SetUp() override {
    ScriptRunTest::SetUp();
    InstallFlowCommands(EventCommandTable);
    Handle(kOpLog, &LogCommand);
    Log().clear();
    threads.Init();
  }
  void TearDown() override {
    threads.StopAll();
    ScriptRunTest::TearDown();
  }
  // Steps every thread for the frames.
  void Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) threads.StepAll(0);
  }

  TestGame world;
  ScriptThreadSet& threads = world.game->scriptThreads;
};

// ---- ids and slots -----------------------------------------------------------------

TEST_F(ScriptThreadTest, AutomaticIdsCountFromTheFirstAndWrapBeforeTheTop) {
  ASSERT_GE(Load("ev", {{"w", "Wait(100)"}}), 0);
  struct Case {
    uint32_t nextId;
    std::vector<int32_t> ids;
  };
  for (const Case& c : {Case{0x10000000u, {0x10000000, 0x10000001}}, Case{0x7FFFFFFEu, {0x7FFFFFFE, 0x10000000}}}) {
    threads.StopAll();
    threads.nextId = c.nextId;
    for (const int32_t id : c.ids) {
      ASSERT_EQ(threads.Start("ev:w", -1, kThreadFunction, nullptr, 0, nullptr), 1);
      EXPECT_EQ(threads.IsRunning(id), 1) << std::hex << id;
    }
  }
  EXPECT_EQ(threads.Start("ev:w", 77, kThreadFunction, nullptr, 0, nullptr), 1);
  EXPECT_EQ(threads.nextId, 0x10000001u) << "a given id takes no automatic one";
}

TEST_F(ScriptThreadTest, ThirtyThreeStartsFillThirtyTwoSlots) {
  ASSERT_GE(Load("ev", {{"w", "Wait(100)"}}), 0);
  for (int32_t i = 0; i < 32; ++i) ASSERT_EQ(threads.Start("ev:w", i + 1, kThreadFunction, nullptr, 0, nullptr), 1);
  EXPECT_EQ(threads.Start("ev:w", 33, kThreadFunction, nullptr, 0, nullptr), 0);
  EXPECT_EQ(threads.IsRunning(33), 0);
  EXPECT_EQ(threads.IsRunning(32), 1);
}

TEST_F(ScriptThreadTest, StartsThatCannotRunTakeNoSlotAndHoldNoFile) {
  const int32_t file = Load("ev", {{"w", "Wait(100)"}});
  ASSERT_GE(file, 0);
  const std::string longFunc = "ev:" + std::string(32, 'f');
  const std::string longCommand = std::string(64, 'W') + "(1)";
  struct Case {
    const char* text;
    int32_t type;
    ScriptFile* file;
  };
  for (const Case& c : {Case{"ev", kThreadFunction, nullptr}, Case{"ev:missing", kThreadFunction, nullptr},
                        Case{"nofile:w", kThreadFunction, nullptr}, Case{longFunc.c_str(), kThreadFunction, nullptr},
                        Case{"Wait", kThreadCommand, FileOf(file)}, Case{longCommand.c_str(), kThreadCommand, FileOf(file)},
                        Case{"Wait(1)", kThreadCommand, nullptr}, Case{"ev:w", 3, nullptr}}) {
    EXPECT_EQ(threads.Start(c.text, 5, c.type, c.file, 0, nullptr), 0) << c.text;
    EXPECT_EQ(threads.slots[0].age, -1) << c.text;
  }
  EXPECT_EQ(FileOf(file)->refCount, 1) << "no reference left behind";
}

// ---- stepping ----------------------------------------------------------------------

TEST_F(ScriptThreadTest, AFunctionThatFinishesInItsFirstFrameIsFreedInThatStep) {
  ASSERT_GE(Load("ev", {{"f", "PlayBGM(1) PlayBGM(2)"}}), 0);
  ASSERT_EQ(threads.Start("ev:f", 9, kThreadFunction, nullptr, 0, nullptr), 1);
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(threads.slots[0].age, -1);
  EXPECT_EQ(threads.slots[0].id, kScriptThreadFinished);
}

TEST_F(ScriptThreadTest, BlockAndCommandThreadsRunOneStatementAFrame) {
  const int32_t text = LoadText("tx", "main { }");
  ASSERT_GE(text, 0);
  const std::vector<uint8_t> block = Statements("PlayBGM(1) PlayBGM(2) PlayBGM(3)");
  ASSERT_EQ(threads.Start(reinterpret_cast<const char*>(block.data()), 4, kThreadBlock, nullptr,
                          static_cast<uint32_t>(block.size()), nullptr),
            1);
  ASSERT_EQ(threads.Start("PlayBGM(8)", 5, kThreadCommand, FileOf(text), 0, nullptr), 1);
  EXPECT_STREQ(threads.slots[0].name, "") << "a block thread has no name";
  EXPECT_STREQ(threads.slots[1].name, "PlayBGM");
  EXPECT_EQ(FileOf(text)->refCount, 2);
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1, 8}));
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1, 8, 2}));
  EXPECT_EQ(threads.IsRunning(5), 0) << "the command text ended when the reader reached its end";
  EXPECT_EQ(FileOf(text)->refCount, 1);
  Frames(2);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1, 8, 2, 3}));
  EXPECT_EQ(threads.IsRunning(4), 0);
}

TEST_F(ScriptThreadTest, AThreadStartedByALowerSlotRunsInTheSamePass) {
  ASSERT_GE(Load("ev", {{"a", "ExecuteFunc(0, \"ev:b\") Wait(5)"}, {"b", "PlayBGM(2)"}}), 0);
  ASSERT_EQ(threads.Start("ev:a", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{2})) << "slot 1 came after slot 0 in the pass";
  EXPECT_EQ(threads.IsRunningByName("ev:b"), 0);
}

// ---- stopping ----------------------------------------------------------------------

TEST_F(ScriptThreadTest, StopsByIdAndByNameFreeEveryMatchingThread) {
  ASSERT_GE(Load("ev", {{"w", "Wait(100)"}, {"v", "Wait(100)"}}), 0);
  ASSERT_EQ(threads.Start("ev:w", 7, kThreadFunction, nullptr, 0, nullptr), 1);
  ASSERT_EQ(threads.Start("ev:v", 7, kThreadFunction, nullptr, 0, nullptr), 1);
  ASSERT_EQ(threads.Start("ev:w", 8, kThreadFunction, nullptr, 0, nullptr), 1);
  EXPECT_EQ(threads.IsRunningByName("ev:v"), 1);
  EXPECT_EQ(threads.IsRunningByName("ev:x"), 0);
  EXPECT_EQ(threads.IsRunningByName("ev:"), 0) << "names match whole";
  threads.Stop(7);
  EXPECT_EQ(threads.IsRunning(7), 0) << "both threads of id 7";
  EXPECT_EQ(threads.IsRunning(8), 1);
  threads.StopByName("ev:w");
  EXPECT_EQ(threads.IsRunning(8), 0);
}

TEST_F(ScriptThreadTest, StoppingAMoveGivesBackTheSpeedOfACharacterStillPlaced) {
  ASSERT_TRUE(CreateActorPools(1));
  ASSERT_GE(Load("ev", {{"w", "Wait(100)"}}), 0);
  auto* mover = new FakeChar("mover");
  ASSERT_EQ(ObjectArray.count, 1u);
  mover->motion.baseMaxSpeed = 2.0f;
  struct Case {
    uint16_t opcode;
    size_t word;
    float after;
  };
  for (const Case& c : {Case{kEvMove, 8, 2.0f}, Case{kEvMoveToChrEx, 8, 2.0f}, Case{kEvMoveRotate, 11, 2.0f},
                        Case{kEvFreeMove, 8, 2.0f}, Case{kEvMoveToEx3, 8, 2.0f}, Case{kEvMoveRotate, 8, 5.0f},
                        Case{kEvWait, 8, 5.0f}}) {
    ASSERT_EQ(threads.Start("ev:w", 1, kThreadFunction, nullptr, 0, nullptr), 1);
    mover->motion.maxSpeed = 5.0f;
    threads.slots[0].context.opcode = c.opcode;
    threads.slots[0].context.scratch[c.word] = reinterpret_cast<uintptr_t>(mover);
    threads.Stop(1);
    EXPECT_EQ(mover->motion.maxSpeed, c.after) << std::hex << c.opcode;
  }
  // Deleted during the statement: the stale word is never followed.
  ASSERT_EQ(threads.Start("ev:w", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  threads.slots[0].context.opcode = kEvMove;
  threads.slots[0].context.scratch[8] = reinterpret_cast<uintptr_t>(mover);
  delete mover;
  threads.StopAll();
  EXPECT_EQ(threads.IsRunning(1), 0);
  FreeActorPools();
}

// ---- compiled flow -----------------------------------------------------------------

struct FlowCase {
  const char* name;
  std::string text;
  std::vector<int32_t> log;
};

TEST_F(ScriptThreadTest, CompiledFlowTakesTheRightBranches) {
  const std::vector<FlowCase> cases = {
      {"if 0 enters else", "if (0) { PlayBGM(1) } else { PlayBGM(2) } PlayBGM(9)", {2, 9}},
      {"if 1 skips else", "if (1) { PlayBGM(1) } else { PlayBGM(2) } PlayBGM(9)", {1, 9}},
      {"else if chain", "if (0) { PlayBGM(1) } else if (1) { PlayBGM(2) } else { PlayBGM(3) }", {2}},
      {"else if after a taken branch", "if (1) { PlayBGM(1) } else if (1) { PlayBGM(2) }", {1}},
      {"switch falls through", "switch (3) { case 1: PlayBGM(1) case 3: PlayBGM(3) case 5: PlayBGM(5) } PlayBGM(9)",
       {3, 5, 9}},
      {"switch with break", "switch (3) { case 1: PlayBGM(1) break case 3: PlayBGM(3) break case 5: PlayBGM(5) }",
       {3}},
      {"switch to default", "switch (4) { case 1: PlayBGM(1) break default: PlayBGM(7) } PlayBGM(9)", {7, 9}},
      {"switch with no label", "switch (4) { case 1: PlayBGM(1) case 3: PlayBGM(3) } PlayBGM(9)", {9}},
      {"break leaves a loop", "while (1) { PlayBGM(1) break PlayBGM(2) } PlayBGM(9)", {1, 9}},
  };
  for (const FlowCase& c : cases) {
    Log().clear();
    ASSERT_GE(Load(std::string("fl") + std::to_string(&c - cases.data()), {{"f", c.text}}), 0) << c.name;
    const std::string start = "fl" + std::to_string(&c - cases.data()) + ":f";
    ASSERT_EQ(threads.Start(start.c_str(), 1, kThreadFunction, nullptr, 0, nullptr), 1);
    Frames(1);
    EXPECT_EQ(Log(), c.log) << c.name;
    EXPECT_EQ(threads.IsRunning(1), 0) << c.name;
  }
}

TEST_F(ScriptThreadTest, AJumpOutOfTheBodyEndsTheFunction) {
  for (const int32_t distance : {1000, -1000}) {
    ASSERT_GE(Load("j" + std::to_string(distance > 0), {{"f", "PlayBGM(1) @0x8085(" + std::to_string(distance) + ") PlayBGM(2)"}}), 0);
    ASSERT_EQ(threads.Start(("j" + std::to_string(distance > 0) + ":f").c_str(), 1, kThreadFunction, nullptr, 0, nullptr), 1);
    Log().clear();
    Frames(1);
    EXPECT_EQ(Log(), (std::vector<int32_t>{1})) << distance;
    EXPECT_EQ(threads.IsRunning(1), 0) << distance;
  }
}

// ---- waits and thread commands -----------------------------------------------------

TEST_F(ScriptThreadTest, WaitCountsFrameSteps) {
  ASSERT_GE(Load("ev", {{"zero", "Wait(0) PlayBGM(1)"}, {"thirty", "Wait(30) PlayBGM(2)"}}), 0);
  ASSERT_EQ(threads.Start("ev:zero", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  ASSERT_EQ(threads.Start("ev:thirty", 2, kThreadFunction, nullptr, 0, nullptr), 1);
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1})) << "Wait(0) finishes in the same execution";
  Frames(29);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1}));
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1, 2})) << "the 31st execution sees 30 frames waited";
}

TEST_F(ScriptThreadTest, ExecuteCmdRunsItsBlockAsAThreadAndTheCallerGoesOnAfterIt) {
  ASSERT_GE(Load("ev", {{"f", "ExecuteCmd(6) { PlayBGM(1) PlayBGM(2) PlayBGM(3) } PlayBGM(9) WaitThread(6) PlayBGM(10)"}}), 0);
  ASSERT_EQ(threads.Start("ev:f", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  Frames(1);
  EXPECT_EQ(threads.IsRunning(6), 1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{9, 1})) << "the caller went on past the block; the block thread's first statement";
  Frames(3);
  EXPECT_EQ(Log(), (std::vector<int32_t>{9, 1, 2, 3})) << "the block's end is one more statement";
  Frames(1);
  EXPECT_EQ(threads.IsRunning(6), 0);
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{9, 1, 2, 3, 10}));
}

TEST_F(ScriptThreadTest, StopAndWaitByName) {
  ASSERT_GE(Load("ev", {{"w", "Wait(100)"},
                        {"f", "ExecuteFunc(0, \"ev:w\") WaitThread2(\"ev:w\") PlayBGM(1)"},
                        {"s", "StopThread2(\"ev:w\") PlayBGM(2)"}}),
            0);
  ASSERT_EQ(threads.Start("ev:f", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  Frames(3);
  EXPECT_EQ(Log(), (std::vector<int32_t>{}));
  ASSERT_EQ(threads.Start("ev:s", 2, kThreadFunction, nullptr, 0, nullptr), 1);
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{2}));
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{2, 1}));
}

}  // namespace
