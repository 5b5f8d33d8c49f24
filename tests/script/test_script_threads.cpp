// Script threads: ids, slots, the three kinds and how they step, stopping
// by id and name with the mover's speed given back; and the compiled flow,
// wait and thread commands as threads run them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "actor/actor_pools.h"
#include "field/system_dialog.h"
#include "shell/frame_step.h"
#include "game/scene/object_pool.h"
#include "script/commands/command_installers.h"
#include "script/script_thread.h"
#include "tests/script/script_run_fixture.h"
#include "tests/support/fake_char.h"
#include "tests/support/test_game.h"
#include "ui/ui_pools.h"
#include "ui/window_tick.h"

namespace {

// "PlayBGM" stands in as a logging command: its first argument is logged.
constexpr uint16_t kOpLog = kEvPlayBGM;
// Logs its argument and lets the run go on. The order of values in the log is what the tests below
// use to see which statements ran and in which frame.
const uint8_t* LogCommand(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                          ScriptArg* args, CArrangeBase*) {
  Log().push_back(GetArgInt(args[0].value));
  *advance = 1;
  // With this set, a function thread goes straight on to its next statement in the same frame.
  // Block and command threads still take one statement a frame.
  context->continueFlag = 1;
  return next;
}

// "SetFlag" sets the flag word and logs the value.
const uint8_t* SetFlagCommand(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                              ScriptArg* args, CArrangeBase*) {
  // Writes the real flag word, so that scripts can count with FLAG[10]+1 and test the result. The
  // index is used as given, so scripts here must name an existing word.
  GetGame()->flags.words[GetArgInt(args[0].value)] = static_cast<uint32_t>(GetArgInt(args[1].value));
  Log().push_back(GetArgInt(args[1].value));
  *advance = 1;
  context->continueFlag = 1;
  return next;
}

// Runs threads of a test game against the flow commands and the two logging handlers. A test loads
// a script, starts threads on it and calls Frames, then compares the log and the slots.
class ScriptThreadTest : public ScriptRunTest {
protected:
  void SetUp() override {
    ScriptRunTest::SetUp();
    InstallFlowCommands(EventCommandTable);
    Handle(kOpLog, &LogCommand);
    Handle(kEvSetFlag, &SetFlagCommand);
    // The log outlives a single test, so values left by an earlier one are dropped here.
    Log().clear();
    threads.Init();
  }
  void TearDown() override {
    // Threads hold references to script files, so they are stopped before the base class takes its
    // part down.
    threads.StopAll();
    ScriptRunTest::TearDown();
  }
  // Steps every thread for the frames.
  void Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) threads.StepAll(0);
  }

  TestGame world;
  // Bound to a member of world, which therefore has to be declared first: members are initialised
  // in the order of declaration.
  ScriptThreadSet& threads = world.game->scriptThreads;
};

// ---- ids and slots -----------------------------------------------------------------

TEST_F(ScriptThreadTest, AutomaticIdsCountFromTheFirstAndWrapBeforeTheTop) {
  // The long wait keeps a started thread in its slot, so ids can be checked without stepping any
  // frame.
  ASSERT_GE(Load("ev", {{"w", "Wait(100)"}}), 0);
  struct Case {
    uint32_t nextId;
    std::vector<int32_t> ids;
  };
  // The second case starts at the last id given out: 0x7FFFFFFE is used, 0x7FFFFFFF is skipped and
  // the count begins again at 0x10000000. Automatic ids thus stay positive as signed numbers.
  for (const Case& c : {Case{0x10000000u, {0x10000000, 0x10000001}}, Case{0x7FFFFFFEu, {0x7FFFFFFE, 0x10000000}}}) {
    threads.StopAll();
    // Setting the counter by hand reaches the wrap at once; counting up to it would take over a
    // billion starts.
    threads.nextId = c.nextId;
    for (const int32_t id : c.ids) {
      // An id of -1 asks for an automatic one. Start only answers 1 for success, so the id is
      // checked through IsRunning.
      ASSERT_EQ(threads.Start("ev:w", -1, kThreadFunction, nullptr, 0, nullptr), 1);
      EXPECT_EQ(threads.IsRunning(id), 1) << std::hex << id;
    }
  }
  EXPECT_EQ(threads.Start("ev:w", 77, kThreadFunction, nullptr, 0, nullptr), 1);
  // The second case above ended by giving out 0x10000000, which left the counter at 0x10000001.
  EXPECT_EQ(threads.nextId, 0x10000001u) << "a given id takes no automatic one";
}

TEST_F(ScriptThreadTest, ThirtyThreeStartsFillThirtyTwoSlots) {
  ASSERT_GE(Load("ev", {{"w", "Wait(100)"}}), 0);
  for (int32_t i = 0; i < 32; ++i) ASSERT_EQ(threads.Start("ev:w", i + 1, kThreadFunction, nullptr, 0, nullptr), 1);
  // With 32 threads waiting, the next start finds no slot and answers 0; it does not push out an
  // older thread.
  EXPECT_EQ(threads.Start("ev:w", 33, kThreadFunction, nullptr, 0, nullptr), 0);
  EXPECT_EQ(threads.IsRunning(33), 0);
  EXPECT_EQ(threads.IsRunning(32), 1);
}

TEST_F(ScriptThreadTest, StartsThatCannotRunTakeNoSlotAndHoldNoFile) {
  const int32_t file = Load("ev", {{"w", "Wait(100)"}});
  ASSERT_GE(file, 0);
  // Names too long to be started: 32 characters for the function part here, and 64 for the command
  // name below.
  const std::string longFunc = "ev:" + std::string(32, 'f');
  const std::string longCommand = std::string(64, 'W') + "(1)";
  struct Case {
    const char* text;
    int32_t type;
    ScriptFile* file;
  };
  // In order: no function part, an unknown function, an unknown file, a function name too long, a
  // command without parentheses, a command name too long, a command with no file to run in, and a
  // type that is none of the three kinds.
  for (const Case& c : {Case{"ev", kThreadFunction, nullptr}, Case{"ev:missing", kThreadFunction, nullptr},
                        Case{"nofile:w", kThreadFunction, nullptr}, Case{longFunc.c_str(), kThreadFunction, nullptr},
                        Case{"Wait", kThreadCommand, FileOf(file)}, Case{longCommand.c_str(), kThreadCommand, FileOf(file)},
                        Case{"Wait(1)", kThreadCommand, nullptr}, Case{"ev:w", 3, nullptr}}) {
    EXPECT_EQ(threads.Start(c.text, 5, c.type, c.file, 0, nullptr), 0) << c.text;
    // An age of -1 marks a free slot. Slot 0 would be the first one taken, so checking it is
    // enough.
    EXPECT_EQ(threads.slots[0].age, -1) << c.text;
  }
  // The 1 is the reference taken by Load above. A start that got as far as the file, like
  // "ev:missing", must give its own back.
  EXPECT_EQ(FileOf(file)->refCount, 1) << "no reference left behind";
}

// ---- stepping ----------------------------------------------------------------------

TEST_F(ScriptThreadTest, AFunctionThatFinishesInItsFirstFrameIsFreedInThatStep) {
  ASSERT_GE(Load("ev", {{"f", "PlayBGM(1) PlayBGM(2)"}}), 0);
  ASSERT_EQ(threads.Start("ev:f", 9, kThreadFunction, nullptr, 0, nullptr), 1);
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(threads.slots[0].age, -1);
  // The id is replaced as well, so a search for 9 no longer finds this slot.
  EXPECT_EQ(threads.slots[0].id, kScriptThreadFinished);
}

TEST_F(ScriptThreadTest, BlockAndCommandThreadsRunOneStatementAFrame) {
  // A command thread needs a file to run in, as the refused start with a null file shows. An empty
  // main is enough, since the statement comes from the command text.
  const int32_t text = LoadText("tx", "main { }");
  ASSERT_GE(text, 0);
  const std::vector<uint8_t> block = Statements("PlayBGM(1) PlayBGM(2) PlayBGM(3)");
  // For a block thread the first argument points at statement bytes and not at a name, so their
  // length has to be passed too.
  ASSERT_EQ(threads.Start(reinterpret_cast<const char*>(block.data()), 4, kThreadBlock, nullptr,
                          static_cast<uint32_t>(block.size()), nullptr),
            1);
  ASSERT_EQ(threads.Start("PlayBGM(8)", 5, kThreadCommand, FileOf(text), 0, nullptr), 1);
  EXPECT_STREQ(threads.slots[0].name, "") << "a block thread has no name";
  EXPECT_STREQ(threads.slots[1].name, "PlayBGM");
  // One reference from the load and one held by the command thread, which keeps the file in memory
  // while it runs.
  EXPECT_EQ(FileOf(text)->refCount, 2);
  Frames(1);
  // Both threads run one statement each, in slot order: the block in slot 0 logs 1, the command in
  // slot 1 logs 8.
  EXPECT_EQ(Log(), (std::vector<int32_t>{1, 8}));
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1, 8, 2}));
  EXPECT_EQ(threads.IsRunning(5), 0) << "the command text ended when the reader reached its end";
  // The finished thread has given its reference back; the one from the load remains.
  EXPECT_EQ(FileOf(text)->refCount, 1);
  // The first of these frames logs 3 and the second meets the end of the block, so three
  // statements take four frames.
  Frames(2);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1, 8, 2, 3}));
  EXPECT_EQ(threads.IsRunning(4), 0);
}

TEST_F(ScriptThreadTest, AThreadStartedByALowerSlotRunsInTheSamePass) {
  ASSERT_GE(Load("ev", {{"a", "ExecuteFunc(0, \"ev:b\") Wait(5)"}, {"b", "PlayBGM(2)"}}), 0);
  ASSERT_EQ(threads.Start("ev:a", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  // Slot 0 starts "ev:b" in slot 1 and then waits. The pass reaches slot 1 afterwards, where
  // "ev:b" runs and finishes within this one frame.
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{2})) << "slot 1 came after slot 0 in the pass";
  EXPECT_EQ(threads.IsRunningByName("ev:b"), 0);
}

// ---- stopping ----------------------------------------------------------------------

TEST_F(ScriptThreadTest, StopsByIdAndByNameFreeEveryMatchingThread) {
  ASSERT_GE(Load("ev", {{"w", "Wait(100)"}, {"v", "Wait(100)"}}), 0);
  ASSERT_EQ(threads.Start("ev:w", 7, kThreadFunction, nullptr, 0, nullptr), 1);
  // The same id is given a second time on purpose: ids passed in by the caller need not be unique,
  // and a stop has to reach both.
  ASSERT_EQ(threads.Start("ev:v", 7, kThreadFunction, nullptr, 0, nullptr), 1);
  ASSERT_EQ(threads.Start("ev:w", 8, kThreadFunction, nullptr, 0, nullptr), 1);
  EXPECT_EQ(threads.IsRunningByName("ev:v"), 1);
  EXPECT_EQ(threads.IsRunningByName("ev:x"), 0);
  EXPECT_EQ(threads.IsRunningByName("ev:"), 0) << "names match whole";
  threads.Stop(7);
  EXPECT_EQ(threads.IsRunning(7), 0) << "both threads of id 7";
  EXPECT_EQ(threads.IsRunning(8), 1);
  // The other "ev:w" went with id 7, so the thread of id 8 is the one this name still matches.
  threads.StopByName("ev:w");
  EXPECT_EQ(threads.IsRunning(8), 0);
}

TEST_F(ScriptThreadTest, StoppingAMoveGivesBackTheSpeedOfACharacterStillPlaced) {
  ASSERT_TRUE(CreateActorPools(1));
  ASSERT_GE(Load("ev", {{"w", "Wait(100)"}}), 0);
  // A new FakeChar enters the object list by itself, which the count confirms. The stop relies on
  // that list to tell whether the character still exists.
  auto* mover = new FakeChar("mover");
  ASSERT_EQ(ObjectArray.count, 1u);
  mover->motion.baseMaxSpeed = 2.0f;
  // word is the place in the statement's scratch memory where the character is put, and after is
  // the maximum speed expected once the thread is stopped.
  struct Case {
    uint16_t opcode;
    size_t word;
    float after;
  };
  // The moves find the character in word 8, kEvMoveRotate in word 11. The last two cases must
  // leave the speed at 5: one has the character in the wrong word, the other is no move. The sixth
  // also shows that the scratch words are cleared between threads, as the third case had put the
  // character in word 11 of the same slot.
  for (const Case& c : {Case{kEvMove, 8, 2.0f}, Case{kEvMoveToChrEx, 8, 2.0f}, Case{kEvMoveRotate, 11, 2.0f},
                        Case{kEvFreeMove, 8, 2.0f}, Case{kEvMoveToEx3, 8, 2.0f}, Case{kEvMoveRotate, 8, 5.0f},
                        Case{kEvWait, 8, 5.0f}}) {
    ASSERT_EQ(threads.Start("ev:w", 1, kThreadFunction, nullptr, 0, nullptr), 1);
    // Set again for each case, because a case that gives the speed back leaves it at the base
    // value of 2.
    mover->motion.maxSpeed = 5.0f;
    // The state of a move in progress is written by hand, so no move command has to run. Stop
    // looks only at the opcode and the scratch words of the slot.
    threads.slots[0].context.opcode = c.opcode;
    threads.slots[0].context.scratch[c.word] = reinterpret_cast<uintptr_t>(mover);
    threads.Stop(1);
    EXPECT_EQ(mover->motion.maxSpeed, c.after) << std::hex << c.opcode;
  }
  // Deleted during the statement: the stale word is never followed.
  ASSERT_EQ(threads.Start("ev:w", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  threads.slots[0].context.opcode = kEvMove;
  threads.slots[0].context.scratch[8] = reinterpret_cast<uintptr_t>(mover);
  // Deleting the character before the stop leaves its old address in word 8. Whether it is still
  // placed has to be decided by comparing addresses, since reading through the pointer would touch
  // freed memory.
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
  char startAt = '\0';  // the text function starts at this character, with no block open
};

TEST_F(ScriptThreadTest, CompiledFlowTakesTheRightBranches) {
  // The PlayBGM(9) behind a block shows that the run also goes on at the right place, not just
  // that the right branch was taken. In the first switch, value 3 passes over case 1, enters at
  // case 3, falls into case 5 and then leaves the block, which logs 3, 5, 9.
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
    // c refers to the element itself, so the difference of addresses is its index. Each case needs
    // its own file name, because a loaded name would be shared and the earlier text would run
    // again.
    ASSERT_GE(Load(std::string("fl") + std::to_string(&c - cases.data()), {{"f", c.text}}), 0) << c.name;
    const std::string start = "fl" + std::to_string(&c - cases.data()) + ":f";
    ASSERT_EQ(threads.Start(start.c_str(), 1, kThreadFunction, nullptr, 0, nullptr), 1);
    // One frame is enough: none of these scripts waits, and the logging command lets the run
    // continue.
    Frames(1);
    EXPECT_EQ(Log(), c.log) << c.name;
    EXPECT_EQ(threads.IsRunning(1), 0) << c.name;
  }
}

TEST_F(ScriptThreadTest, AJumpOutOfTheBodyEndsTheFunction) {
  // Both distances lead far outside the short body, one past its end and one before its start.
  for (const int32_t distance : {1000, -1000}) {
    // The form @0x8085(...) names the statement by its number and passes the distance as a plain
    // argument. The comparison turns into 1 or 0, which gives the files the names j1 and j0.
    ASSERT_GE(Load("j" + std::to_string(distance > 0), {{"f", "PlayBGM(1) @0x8085(" + std::to_string(distance) + ") PlayBGM(2)"}}), 0);
    ASSERT_EQ(threads.Start(("j" + std::to_string(distance > 0) + ":f").c_str(), 1, kThreadFunction, nullptr, 0, nullptr), 1);
    Log().clear();
    Frames(1);
    // Only the statement before the jump ran. The missing 2 shows that the jump did not simply
    // fall through to the next statement.
    EXPECT_EQ(Log(), (std::vector<int32_t>{1})) << distance;
    EXPECT_EQ(threads.IsRunning(1), 0) << distance;
  }
}

// A loop that never waits runs its budget of statements in a frame and goes
// on in the next: the step returns, the threads after it run in the same
// frame, and so does the main event's step.
TEST_F(ScriptThreadTest, ALoopThatNeverWaitsGoesOnInTheNextFrame) {
  ASSERT_GE(Load("spin", {{"empty", "while (1) { }"},
                          {"count", "while (1) { SetFlag(10, FLAG[10]+1) }"},
                          {"after", "PlayBGM(5)"}}),
            0);
  CGame& game = *world.game;
  // Started in this order, the two endless loops take slots 0 and 1 and "after" takes slot 2, so
  // it is stepped only if both loops return.
  for (const char* name : {"spin:empty", "spin:count", "spin:after"})
    ASSERT_EQ(threads.Start(name, -1, kThreadFunction, nullptr, 0, nullptr), 1) << name;
  Frames(1);
  // Word 10 holds the number of rounds the counting loop made in the first frame; the second frame
  // is compared with it.
  const uint32_t first = game.flags.words[10];
  EXPECT_GT(first, 0u);
  // A round also spends statements on the loop itself, so there are fewer rounds than statements
  // in the budget.
  EXPECT_LT(first, static_cast<uint32_t>(kStatementsPerFrame));
  EXPECT_NE(std::find(Log().begin(), Log().end(), 5), Log().end()) << "the thread after the loops ran";
  EXPECT_TRUE(threads.IsRunningByName("spin:empty"));
  EXPECT_TRUE(threads.IsRunningByName("spin:count"));
  Frames(1);
  EXPECT_GT(game.flags.words[10], first) << "the loop went on where it stopped";
  threads.StopAll();

  // The same empty loop now runs as the game's main event, which is stepped by RunEventQueue and
  // not by the thread set.
  ASSERT_EQ(game.RequestEvent("spin:empty", nullptr), 1);
  EXPECT_EQ(game.RunEventQueue(0, 0), 1);
  EXPECT_GE(game.scriptId, 0) << "the event still runs";
  // The event would not end by itself, so it is released by hand.
  game.ReleaseScriptFunc();
}

// An event that queues itself again and ends lets the frame go on: one
// call starts at most as many events as the queue holds, and the next call
// goes on with the one left queued.
TEST_F(ScriptThreadTest, AnEventThatQueuesItselfAgainLetsTheFrameReturn) {
  // The function counts its own starts in word 10 and queues itself while the count is below 1000.
  // Without a limit for each call, the first call would run on to 1000.
  ASSERT_GE(Load("loop", {{"again", "SetFlag(10, FLAG[10]+1) if (FLAG[10] < 1000) { EventCue(\"loop:again\") }"}}), 0);
  CGame& game = *world.game;
  game.flags.words[10] = 0;
  ASSERT_EQ(game.RequestEvent("loop:again", nullptr), 1);
  EXPECT_EQ(game.RunEventQueue(0, 0), 1);
  // 64 starts were made in this one call, each adding 1 to the word.
  EXPECT_EQ(game.flags.words[10], 64u);
  EXPECT_EQ(game.eventPending, 1u) << "the last start queued the next";
  // A negative scriptId means that no event is running: the last one ended, and its successor is
  // only queued.
  EXPECT_LT(game.scriptId, 0);
  // The queued event starts the next 64 rounds, which takes the count from 64 to 128.
  game.RunEventQueue(0, 0);
  EXPECT_EQ(game.flags.words[10], 128u);
  char left[kEventNameBytes];
  // Takes out the event that is still queued, so that none is left behind when the test ends.
  while (game.TakeEvent(left, nullptr)) {
  }
}

// ---- waits and thread commands -----------------------------------------------------

TEST_F(ScriptThreadTest, WaitCountsFrameSteps) {
  ASSERT_GE(Load("ev", {{"zero", "Wait(0) PlayBGM(1)"}, {"thirty", "Wait(30) PlayBGM(2)"}}), 0);
  ASSERT_EQ(threads.Start("ev:zero", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  ASSERT_EQ(threads.Start("ev:thirty", 2, kThreadFunction, nullptr, 0, nullptr), 1);
  // The first execution of a wait sees 0 frames waited. That satisfies Wait(0), while Wait(30) has
  // only begun to count.
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1})) << "Wait(0) finishes in the same execution";
  // This makes 30 executions in all, and the 30th sees 29 frames waited, one too few.
  Frames(29);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1}));
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1, 2})) << "the 31st execution sees 30 frames waited";
}

TEST_F(ScriptThreadTest, ExecuteCmdRunsItsBlockAsAThreadAndTheCallerGoesOnAfterIt) {
  ASSERT_GE(Load("ev", {{"f", "ExecuteCmd(6) { PlayBGM(1) PlayBGM(2) PlayBGM(3) } PlayBGM(9) WaitThread(6) PlayBGM(10)"}}), 0);
  ASSERT_EQ(threads.Start("ev:f", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  // The caller in slot 0 logs 9 and stops at WaitThread. Only then does the pass reach the new
  // thread in slot 1, so 9 stands before 1 in the log.
  Frames(1);
  EXPECT_EQ(threads.IsRunning(6), 1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{9, 1})) << "the caller went on past the block; the block thread's first statement";
  Frames(3);
  EXPECT_EQ(Log(), (std::vector<int32_t>{9, 1, 2, 3})) << "the block's end is one more statement";
  Frames(1);
  EXPECT_EQ(threads.IsRunning(6), 0);
  // Slot 0 is stepped ahead of slot 1, so the waiting caller can find thread 6 gone only in a pass
  // after the one that ended it.
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{9, 1, 2, 3, 10}));
}

TEST_F(ScriptThreadTest, StopAndWaitByName) {
  ASSERT_GE(Load("ev", {{"w", "Wait(100)"},
                        {"f", "ExecuteFunc(0, \"ev:w\") WaitThread2(\"ev:w\") PlayBGM(1)"},
                        {"s", "StopThread2(\"ev:w\") PlayBGM(2)"}}),
            0);
  ASSERT_EQ(threads.Start("ev:f", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  // "ev:f" has started "ev:w" and checks its name in each frame. Nothing is logged while that
  // thread still waits.
  Frames(3);
  EXPECT_EQ(Log(), (std::vector<int32_t>{}));
  ASSERT_EQ(threads.Start("ev:s", 2, kThreadFunction, nullptr, 0, nullptr), 1);
  // "ev:f" is in slot 0 and "ev:s" in slot 2. In this pass the waiting thread is stepped before
  // the stop happens, so it logs its 1 only in the following frame.
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{2}));
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{2, 1}));
}

// ---- text flow -----------------------------------------------------------------------

TEST_F(ScriptThreadTest, TextFlowOpensSkipsAndLeavesBlocks) {
  std::string nested;
  // Builds nine blocks, each inside the one before and each logging its depth as it is entered.
  for (int32_t depth = 1; depth <= 9; ++depth) nested += "if (1) { PlayBGM(" + std::to_string(depth) + ") ";
  nested += std::string(9, '}') + " PlayBGM(0)";
  // Text is searched for braces and labels while it runs, so these cases also cover what can go
  // wrong in a search: label 13 must not match value 1, and a case 4 behind the block must not be
  // jumped to. Up to eight blocks can be open; the ninth is passed over together with its closing
  // brace, so 9 is missing and the final 0 is still reached.
  const std::vector<FlowCase> cases = {
      {"if 0 enters else", "if (0) { PlayBGM(1) } else { PlayBGM(2) } PlayBGM(9)", {2, 9}},
      {"if 1 skips else", "if (1) { PlayBGM(1) } else { PlayBGM(2) } PlayBGM(9)", {1, 9}},
      {"else if chain", "if (0) { PlayBGM(1) } else if (1) { PlayBGM(2) } else { PlayBGM(3) } PlayBGM(9)", {2, 9}},
      {"else if after a taken branch", "if (1) { PlayBGM(1) } else if (1) { PlayBGM(2) } else { PlayBGM(3) } PlayBGM(9)",
       {1, 9}},
      {"while runs three rounds", "while (FLAG[10] < 3) { SetFlag(10, FLAG[10]+1) } PlayBGM(9)", {1, 2, 3, 9}},
      {"while 0 skips its block", "while (0) { PlayBGM(1) } PlayBGM(9)", {9}},
      {"break leaves a loop", "while (1) { PlayBGM(1) break PlayBGM(2) } PlayBGM(9)", {1, 9}},
      {"switch falls through", "switch (3) { case 1: PlayBGM(1) case 3: PlayBGM(3) case 5: PlayBGM(5) } PlayBGM(9)",
       {3, 5, 9}},
      {"switch labels match whole", "switch (1) { case 13: PlayBGM(13) break case 1: PlayBGM(1) } PlayBGM(9)", {1, 9}},
      {"switch to default", "switch (4) { case 1: PlayBGM(1) break default: PlayBGM(7) } PlayBGM(9)", {7, 9}},
      {"switch 4 with no label and no default", "switch (4) { case 1: PlayBGM(1) case 3: PlayBGM(3) } PlayBGM(9)",
       {9}},
      {"a label beyond the block is not taken", "switch (4) { case 1: PlayBGM(1) } PlayBGM(9) case 4: PlayBGM(4)",
       {9, 4}},
      {"a closing brace with no open block goes on", "if (1) { PlayBGM(1) } PlayBGM(2)", {2}, '}'},
      {"a ninth nested block is skipped whole", nested, {1, 2, 3, 4, 5, 6, 7, 8, 0}},
  };
  for (const FlowCase& c : cases) {
    Log().clear();
    // The loop case counts from 0 to 3 in this word, so it has to begin at 0.
    world.game->flags.words[10] = 0;
    const int32_t id = LoadText("tf" + std::to_string(&c - cases.data()), "main {" + c.text + "}");
    ASSERT_GE(id, 0) << c.name;
    ScriptFunc* f = getfunc(id, 0);
    ASSERT_NE(f, nullptr) << c.name;
    // The statements are run directly and not through a thread, so the test can choose the
    // starting position and look at the block depth afterwards.
    StatementContext context = FreshContext();
    const uint8_t* start = f->body;
    // Starting at the first closing brace skips the if that would have opened the block. The brace
    // then has nothing to close, and the run goes on to log 2.
    if (c.startAt != '\0')
      start += std::string(reinterpret_cast<const char*>(f->body), f->length).find(c.startAt);
    int32_t steps = 0;
    // The limit of 1000 steps makes a loop that does not end fail the test instead of hanging it.
    for (const uint8_t* at = start; at != nullptr && steps < 1000; ++steps)
      at = ExecStatement(at, f, &context, nullptr, 0);
    EXPECT_LT(steps, 1000) << c.name;
    EXPECT_EQ(Log(), c.log) << c.name;
    // Every block that was opened has been closed again, also where break left it early or a
    // branch was skipped.
    EXPECT_EQ(f->blockDepth, 0) << c.name;
    FreeScriptFuncCopy(f);
  }
}

// ---- the other waits and the timing commands -------------------------------------------

TEST_F(ScriptThreadTest, ExecuteCmdHandsItsByteCountToTheThreadAndSkipsIt) {
  // Two bytes in front keep the block away from the start of the body, so a position counted from
  // the wrong place would show. The other 40 are the space for the block.
  std::vector<uint8_t> body(2 + 40, 0);
  const std::vector<uint8_t> block = Statements("PlayBGM(1) PlayBGM(2) PlayBGM(3) PlayBGM(4)");
  ASSERT_EQ(block.size(), 34u);
  // The block fills 34 of the 40 bytes; the remaining 6 stay zero and still belong to the count
  // handed over.
  std::memcpy(body.data() + 2, block.data(), block.size());
  ScriptFunc f{};
  f.body = body.data();
  f.length = static_cast<uint32_t>(body.size());
  // From position 2, 40 bytes end exactly at the body's end of 42 and are accepted. 41 bytes go
  // one past it.
  for (const uint32_t n : {40u, 41u}) {
    ScriptArg args[kScriptArgs] = {};
    // The handler is called directly, so its arguments are set by hand: the thread id first, then
    // the number of bytes in the block.
    args[0].value.SetInt(6);
    args[1].value.SetInt(static_cast<int32_t>(n));
    StatementContext context = FreshContext();
    int32_t advance = 0;
    // The table begins at kOpEndOfBlock, so that value is subtracted from an opcode to get its
    // index.
    const uint8_t* result = EventCommandTable[kEvExecuteCmd - kOpEndOfBlock](body.data() + 2, &advance, &f, &context,
                                                                             args, nullptr);
    EXPECT_EQ(advance, 1) << n;
    if (n == 40) {
      EXPECT_EQ(result, body.data() + 42) << "40 bytes after the next position";
      ASSERT_EQ(threads.IsRunning(6), 1);
      EXPECT_EQ(threads.slots[0].block.length, 40u);
      EXPECT_NE(threads.slots[0].block.body, body.data() + 2) << "the thread runs its own copy";
    } else {
      EXPECT_EQ(result, nullptr) << "a block past the body ends the function";
      // Slot 0 still holds the thread of the first case, so a second one would have gone to slot
      // 1.
      EXPECT_EQ(threads.slots[1].age, -1) << "and starts no thread";
    }
  }
  // Overwrites the bytes the block came from. A thread that read them in place would no longer
  // find its four statements.
  body.assign(body.size(), 0xEE);  // the caller's bytes may go away
  Frames(5);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(ScriptThreadTest, WaitFollowsAGrowingExpression) {
  // The argument is an expression, so the test can move the limit while the thread is already
  // waiting.
  ASSERT_GE(Load("ev", {{"f", "Wait(FLAG[10]) PlayBGM(1)"}}), 0);
  ASSERT_EQ(threads.Start("ev:f", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  int32_t frame = 0;
  for (; frame < 20 && Log().empty(); ++frame) {
    // The limit starts at 5 and rises by one a frame until it stays at 9. The first execution has
    // waited 0 frames, so the waited count stays five behind until the limit stops, and catches up
    // at 9.
    world.game->flags.words[10] = static_cast<uint32_t>(std::min(5 + frame, 9));
    Frames(1);
  }
  // The execution that sees 9 frames waited is the tenth. Had the first value of 5 been kept, the
  // loop would have ended with frame at 6.
  EXPECT_EQ(frame, 10) << "finished when 9 frame steps had been waited, not 5";
}

// A thread's yes/no question stepped again while the dialog it opened runs
// (the dialog's frames run the scene's post-frame step, which steps every
// thread) waits without answering; the question itself ends with the
// dialog's answer, here the one of a dialog abandoned as the program quits.
TEST_F(ScriptThreadTest, AYesNoQuestionSteppedBeneathARunningDialogWaitsForIt) {
  // The fixture installs only the flow commands, and YesNoMenu comes with this set.
  InstallChoiceCommands(EventCommandTable);
  ASSERT_GE(Load("ev", {{"ask", "YesNoMenu(30, \"Sure?\", 0) PlayBGM(1)"}}), 0);
  CGame& game = *world.game;
  // A value that the answer checked below would replace, so an answer stored too early would be
  // noticed.
  game.flags.words[30] = 7;
  ASSERT_EQ(threads.Start("ev:ask", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  // Raising the bit by hand imitates a dialog that is already running, so the question is stepped
  // as if from beneath it.
  game.EventStateBits |= kStateSystemDialog;
  Frames(3);
  EXPECT_EQ(Log(), std::vector<int32_t>{});
  EXPECT_EQ(game.flags.words[30], 7u) << "no answer stored from beneath the dialog";
  game.EventStateBits &= ~kStateSystemDialog;
  // With the quit request set, the dialog the question now opens is abandoned, so the test needs
  // no input to get an answer.
  SetQuitRequest(1);
  Frames(1);
  // Taken back at once, so that nothing after this step runs as if the program were quitting.
  SetQuitRequest(0);
  EXPECT_EQ(game.flags.words[30], 1u) << "abandoned with default no 0: the first choice";
  EXPECT_EQ(Log(), std::vector<int32_t>{1});
}

TEST_F(ScriptThreadTest, WaitMenuWaitsForTheMenusOrItsTimeOut) {
  ASSERT_GE(Load("ev", {{"ever", "WaitMenu(0) PlayBGM(1)"}, {"sixty", "WaitMenu(60) PlayBGM(2)"}}), 0);
  CGame& game = *world.game;
  GameMain& scene = *world.main;
  // Only the address is used: it serves as a non-null window pointer.
  int32_t window = 0;
  // Busy: the script menu, or a menu window in window mode 1.
  struct Busy {
    int32_t menuOpen;
    void* window;
    int32_t kind;
    bool waits;
  };
  // Two cases wait: the script menu open, or a window of kind 1. A window of kind 2 does not hold
  // the script, and neither does kind 1 without a window.
  for (const Busy& b : {Busy{1, nullptr, 0, true}, Busy{0, &window, 1, true}, Busy{0, &window, 2, false},
                        Busy{0, nullptr, 1, false}}) {
    // A thread from a case that waited is still in its slot, and would otherwise go on beside the
    // new one.
    threads.StopAll();
    Log().clear();
    game.scriptMenu.open = b.menuOpen;
    scene.window = b.window;
    scene.windowKind = b.kind;
    ASSERT_EQ(threads.Start("ev:ever", 1, kThreadFunction, nullptr, 0, nullptr), 1);
    Frames(1);
    EXPECT_EQ(Log().empty(), b.waits) << b.menuOpen << " " << b.kind;
    // Bit 0x2000 is up while a script waits for a menu, so it must agree with whether the thread
    // was held.
    EXPECT_EQ((game.EventStateBits & 0x2000u) != 0, b.waits);
  }
  // Time-out 0 waits however long; 60 gives up after 60 frame steps.
  threads.StopAll();
  Log().clear();
  game.scriptMenu.open = 1;
  scene.window = nullptr;
  ASSERT_EQ(threads.Start("ev:ever", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  ASSERT_EQ(threads.Start("ev:sixty", 2, kThreadFunction, nullptr, 0, nullptr), 1);
  // The 60th execution sees 59 frames waited, so neither thread has finished yet. The next frame
  // brings the count to 60.
  Frames(60);
  EXPECT_EQ(Log(), (std::vector<int32_t>{}));
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{2}));
  Frames(200);
  EXPECT_EQ(Log(), (std::vector<int32_t>{2}));
  // The thread with the time-out is done, but "ev:ever" still waits and so the bit stays up.
  EXPECT_NE(game.EventStateBits & 0x2000u, 0u);
  game.scriptMenu.open = 0;
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(game.EventStateBits & 0x2000u, 0u) << "cleared when the wait finished";
}

TEST_F(ScriptThreadTest, WaitAnimationWaitsForTheIndexOfItsKindToChange) {
  ASSERT_TRUE(CreateActorPools(1));
  auto* hero = new FakeChar("hero");
  hero->kind = 1;
  // The last argument chooses the index that is watched: 0 for curAnim, 1 for lastAnim.
  ASSERT_GE(Load("ev", {{"now", "WaitAnimation(\"hero\", 0, 0) PlayBGM(1)"},
                        {"last", "WaitAnimation(\"hero\", 0, 1) PlayBGM(2)"},
                        {"none", "WaitAnimation(\"nobody\", 0, 0) PlayBGM(3)"}}),
            0);
  struct Case {
    const char* start;
    bool changePlaying;  // else the last switched to
    int32_t logged;
  };
  for (const Case& c : {Case{"ev:now", true, 1}, Case{"ev:last", false, 2}}) {
    Log().clear();
    // Both indexes are set again before each start, because the previous case changed them and the
    // wait compares with what it found at its start.
    hero->layers[0].curAnim = 3;
    hero->layers[0].lastAnim = 7;
    ASSERT_EQ(threads.Start(c.start, 1, kThreadFunction, nullptr, 0, nullptr), 1);
    // Nothing changes during these frames, so the wait has to hold.
    Frames(3);
    // The other index changing does not end the wait.
    (c.changePlaying ? hero->layers[0].lastAnim : hero->layers[0].curAnim) = 8;
    Frames(2);
    EXPECT_EQ(Log(), (std::vector<int32_t>{})) << c.start;
    (c.changePlaying ? hero->layers[0].curAnim : hero->layers[0].lastAnim) = 4;
    Frames(1);
    EXPECT_EQ(Log(), (std::vector<int32_t>{c.logged})) << c.start;
  }
  Log().clear();
  ASSERT_EQ(threads.Start("ev:none", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{3})) << "no such character: finished at once";
  threads.StopAll();
  delete hero;
  FreeActorPools();
}

TEST_F(ScriptThreadTest, WaitMovieHoldsTheThreadWhileAMoviePlays) {
  ASSERT_GE(Load("ev", {{"f", "WaitMovie() PlayBGM(1)"}}), 0);
  ASSERT_EQ(threads.Start("ev:f", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  CGLOBAL* global = world.game->global;
  // The address of this number serves as the movie pointer. There is no player behind it, so it
  // may be tested for null but not used as one.
  int32_t player = 0;
  global->movie = reinterpret_cast<SAviMgr*>(&player);
  Frames(3);
  // Taken away before the checks, so the false pointer does not stay in the game if one of them
  // fails.
  global->movie = nullptr;
  EXPECT_EQ(Log(), (std::vector<int32_t>{}));
  Frames(1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1}));
}

TEST_F(ScriptThreadTest, TimerTimeStopAndHourZones) {
  ASSERT_TRUE(HourZonePool.Create(8, "EvTimeShift", kPoolBack));
  struct Zone {
    int32_t id;
    uint32_t enabled;
  };
  // Two zones share the id 3 and one has the id 4, which shows that a shift reaches every zone of
  // its id and leaves the others alone.
  for (const Zone z : {Zone{3, 1}, Zone{4, 1}, Zone{3, 1}}) {
    auto* zone = static_cast<HourZone*>(HourZonePool.Add(sizeof(HourZone), "EvTimeShift"));
    ASSERT_NE(zone, nullptr);
    zone->zoneId = z.id;
    zone->enabled = z.enabled;
  }
  // 70 letters are more than the scene's field for the event name can hold, so the stored name has
  // to be cut.
  const std::string label(70, 'L');
  ASSERT_GE(Load("ev", {{"start", "Timer(90, \"" + label + "\") TimeStop(12) EvTimeShift(3, 0)"},
                        {"clear", "Timer(0, \"x\")"}}),
            0);
  GameMain& scene = *world.main;
  // A remainder that differs from zero, so that the reset by Timer(0, ...) can be seen at the end.
  scene.timerAccum = 0.5f;
  ASSERT_EQ(threads.Start("ev:start", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  Frames(1);
  // Timer(90, ...) stores 90 times 30, which is 2700, in flag word 447.
  EXPECT_EQ(world.game->flags.words[447], 2700u);
  EXPECT_EQ(scene.timerMode, 2);
  EXPECT_EQ(std::string(scene.timerEvent), label.substr(0, sizeof scene.timerEvent - 1)) << "cut to its field";
  EXPECT_EQ(scene.hitStopCount, 12);
  std::vector<uint32_t> enabled;
  for (uint32_t i = 0; i < HourZonePool.count; ++i) enabled.push_back(static_cast<HourZone*>(HourZonePool.items[i])->enabled);
  // Both zones of id 3 are switched off by EvTimeShift(3, 0), and the zone of id 4 between them
  // keeps its 1.
  EXPECT_EQ(enabled, (std::vector<uint32_t>{0, 1, 0}));
  // The first thread finished within its frame, so id 1 is free to be used again.
  ASSERT_EQ(threads.Start("ev:clear", 1, kThreadFunction, nullptr, 0, nullptr), 1);
  Frames(1);
  EXPECT_EQ(world.game->flags.words[447], 0u);
  EXPECT_EQ(scene.timerMode, 0);
  EXPECT_STREQ(scene.timerEvent, "");
  EXPECT_EQ(scene.timerAccum, 0.0f);
  // The pool is not part of the test's game object, so its zones are removed by hand.
  HourZonePool.Clear();
}

}  // namespace
