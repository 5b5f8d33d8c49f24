// The game object's event runner and the game scene's menu windows, small
// queries and script requests, on event scripts loaded as the reader would
// load them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/model_node.h"
#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "script/script_thread.h"
#include "shell/atode_revoke.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/scene_queries.h"
#include "shell/system_data.h"
#include "tests/support/actor_world.h"
#include "tests/support/core_fixture.h"
#include "tests/support/fake_char.h"
#include "tests/support/script_fake.h"
#include "tests/support/test_game.h"
#include "tests/support/window_params.h"
#include "tests/support/window_pool_scope.h"
#include "ui/menu_window.h"

namespace {

// Opcodes of commands that also run in the restricted step (character
// motion, "Wait"), so that a step without starts still runs them.
constexpr uint16_t kOpLog = 0x8006;   // logs its integer, goes on at once
constexpr uint16_t kOpWait = 0x8008;  // logs minus its integer, waits one frame, then goes on
constexpr uint16_t kOpRest = 0x800B;  // finishes and goes on in the next frame

// The log is a static inside a function because the command handlers are plain functions with no
// fixture to reach. It outlives each test, so SetUp has to empty it.
std::vector<int32_t>& Log() {
  static std::vector<int32_t> log;
  return log;
}

// Setting advance to 1 moves on past this statement, and continueFlag lets the next one run in the
// same step. That is how f logs and ends within one call.
const uint8_t* LogCommand(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context, ScriptArg* args,
                          CArrangeBase*) {
  Log().push_back(args[0].value.i);
  *advance = 1;
  context->continueFlag = 1;
  return next;
}

// The first call marks scratch[0] and leaves advance alone, so the same statement is run again in
// the next step. That second call finds the mark, moves on and lets the following statement run at
// once. It needs scratch[0] to be zero when the statement begins. In g, kOpWait with 9 logs -9
// once, and the 3 comes a step later.
const uint8_t* WaitCommand(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                           ScriptArg* args, CArrangeBase*) {
  if (context->scratch[0] == 0) {
    context->scratch[0] = 1;
    Log().push_back(-args[0].value.i);
    return next;
  }
  *advance = 1;
  context->continueFlag = 1;
  return next;
}

// Unlike LogCommand this leaves continueFlag alone, so the step ends here and the next statement
// waits for the next frame.
const uint8_t* RestCommand(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext*, ScriptArg*,
                           CArrangeBase*) {
  *advance = 1;
  return next;
}

class EventRunnerTest : public CoreTest {
protected:
  void SetUp() override {
    CoreTest::SetUp();
    Log().clear();
    scripts = std::make_unique<ScriptFiles>();
    ASSERT_TRUE(scripts->Made());
    scripts->Handle(kOpLog, &LogCommand);
    scripts->Handle(kOpWait, &WaitCommand);
    scripts->Handle(kOpRest, &RestCommand);
    game.scriptThreads.Init();
    // "ev": f logs 1 and ends; g logs 2, waits a frame, logs 3 and ends; t,
    // run as a thread, logs 7 once a frame for ten frames.
    StatementBytes thread;
    // Each log runs straight on into its rest, which makes one 7 a frame. Ten pairs keep the
    // thread alive well beyond the single frame that a case of the hold table runs.
    for (int i = 0; i < 10; ++i) thread.Op(kOpLog, {7}).Op(kOpRest);
    // The index that comes back is what the tests hand to ScriptFiles::Holders to count who still
    // holds "ev".
    file = scripts->Add("ev", {{"f", StatementBytes().Op(kOpLog, {1}).End()},
                               {"g", StatementBytes().Op(kOpLog, {2}).Op(kOpWait, {9}).Op(kOpLog, {3}).End()},
                               {"t", thread.End()}});
    ASSERT_GE(file, 0);
  }
  void TearDown() override {
    // Tests may end with an event, a thread or a request still under way. These let go of the
    // script file first, and only then is the set of files taken down.
    game.ReleaseScriptFunc();
    game.scriptThreads.StopAll();
    scene.scriptRequests.ClearEventQueue();
    scripts.reset();
    CoreTest::TearDown();
  }

  // Members are built in the order they are declared, so the world has to stand before the two
  // references into it, and before plainMenus_, which takes the game.
  TestGame world;
  CGame& game = *world.game;
  GameMain& scene = *world.main;
  std::unique_ptr<ScriptFiles> scripts;
  int32_t file = -1;

  // Menus opened by name are plain windows.
  ScopedPlainMenus plainMenus_{game};
};

// ---- the event runner ---------------------------------------------------------------

TEST_F(EventRunnerTest, AnEventThatEndsInItsFirstStepLetsTheNextStartInTheSameCall) {
  ASSERT_EQ(game.RequestEvent("ev:f", nullptr), 1);
  ASSERT_EQ(game.RequestEvent("ev:g", nullptr), 1);
  // The bits are set by hand so that the test can see when the runner clears them: not while g
  // still waits, but in the call in which g ends and the queue is empty.
  game.EventStateBits = 0xC0;
  // f starts, logs 1 and ends, so g may start within this call. It logs 2 and -9 and then stops at
  // its wait.
  EXPECT_EQ(game.RunEventQueue(0, 0), 1);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1, 2, -9})) << "g waits in its second statement";
  EXPECT_EQ(game.eventPending, 0u);
  EXPECT_EQ(ScriptFiles::Holders(file), 1) << "the running event holds its file";
  EXPECT_EQ(game.EventStateBits, 0xC0u) << "an event still runs";

  // The wait finishes and lets the next statement run at once, so the 3 and the end of g both fall
  // in this one call.
  game.RunEventQueue(0, 0);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1, 2, -9, 3}));
  EXPECT_EQ(game.scriptId, -1);
  EXPECT_EQ(ScriptFiles::Holders(file), 0) << "the ended event gave its file back";
  EXPECT_EQ(game.EventStateBits, 0u) << "nothing runs and nothing waits";
}

// A name that cannot be started still uses up the start of its call, unlike an event that starts
// and ends. So f, queued behind it, runs only in the second call.
TEST_F(EventRunnerTest, AMissingFunctionIsDroppedAndTheQueueGoesOn) {
  game.RequestEvent("ev:none", nullptr);
  game.RequestEvent("ev:f", nullptr);
  game.RunEventQueue(0, 0);
  EXPECT_TRUE(Log().empty()) << "one start a call";
  game.RunEventQueue(0, 0);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1}));
}

// What holds starts, event steps and thread steps.
TEST_F(EventRunnerTest, TheBigMapThePauseAndMenusHoldTheEvents) {
  // The column starts tells whether the event leaves the queue, and threads whether the running
  // thread logs its 7. Of these cases just the big map holds the threads as well.
  const struct {
    const char* what;
    uint32_t bigMap, stateBits;
    uint8_t menuByte;
    int32_t menuOpen, windowKind, noStart;
    bool starts, threads;
  } cases[] = {
      {"nothing", 0, 0, 0, 0, 0, 0, true, true},
      {"big map", 1, 0, 0, 0, 0, 0, false, false},
      {"pause", 0, 0x8, 0, 0, 0, 0, false, true},
      {"no start", 0, 0, 0, 0, 0, 1, false, true},
      // An event starts but does not step while windows hold it.
      {"window update off", 0, 0x200, 0, 0, 0, 0, true, true},
      {"menu bit 0x2", 0, 0, 0x2, 0, 0, 0, true, true},
      {"open menu", 0, 0, 0, 2, kWindowKindMenu, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Log().clear();
    game.flags.words[434] = c.bigMap;
    game.EventStateBits = c.stateBits;
    scene.menuByte = c.menuByte;
    scene.menuOpen = c.menuOpen;
    scene.windowKind = c.windowKind;
    // The thread is started afresh for each case, since the end of the loop stops it. The id -1
    // asks for an automatic one.
    ASSERT_EQ(game.scriptThreads.Start("ev:t", -1, 0, nullptr, 0, nullptr), 1);
    // g waits: an event that ends stops every thread.
    game.RequestEvent("ev:g", nullptr);
    game.RunEventQueue(0, c.noStart);
    // One event was queued, so a count of zero means that it was taken up.
    const bool started = game.eventPending == 0;
    EXPECT_EQ(started, c.starts);
    // Starting and stepping are separate: with state bit 0x200, menu bit 0x2 or an open menu the
    // event is taken from the queue but logs nothing yet.
    const bool stepped = started && c.stateBits == 0 && c.menuByte == 0 && c.menuOpen == 0;
    std::vector<int32_t> expected;
    // The order matters too. The event steps before the threads, so a case without any hold logs
    // 2, -9, 7.
    if (stepped) expected = {2, -9};
    if (c.threads) expected.push_back(7);
    EXPECT_EQ(Log(), expected);
    // Where g started it is still waiting, and without this release it would carry over into the
    // next case.
    game.ReleaseScriptFunc();
    game.scriptThreads.StopAll();
    char left[kEventNameBytes];
    // Where the start was held, g is still queued. It is taken out here so that the next case
    // again begins with one event; on an empty queue this changes nothing.
    game.TakeEvent(left, nullptr);
  }
  // The map screen does not hold an event.
  Log().clear();
  game.flags.words[434] = 0;
  game.EventStateBits = 0;
  // The same menuOpen value held the event in the last case of the table, so the window kind alone
  // makes the difference here.
  scene.menuOpen = 2;
  scene.windowKind = kWindowKindMapScreen;
  game.RequestEvent("ev:f", nullptr);
  game.RunEventQueue(0, 0);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1}));
}

TEST_F(EventRunnerTest, ThreadsRunUntilTheyRestAndAreFreedAtTheirEnd) {
  ASSERT_EQ(game.scriptThreads.Start("ev:f", 5, 0, nullptr, 0, nullptr), 1);
  // With -1 the thread gets an id of its own, here 0x10000000, while the thread before it keeps
  // the 5 it was given.
  ASSERT_EQ(game.scriptThreads.Start("ev:g", -1, 0, nullptr, 0, nullptr), 1);
  EXPECT_EQ(game.scriptThreads.slots[1].id, 0x10000000);
  // Each running thread counts as one holder, even though both run functions of the same file.
  EXPECT_EQ(ScriptFiles::Holders(file), 2);
  game.scriptThreads.StepAll(0);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1, 2, -9}));
  EXPECT_EQ(game.scriptThreads.IsRunning(5), 0) << "f ran to its end in its first frame";
  // An age of -1 marks the slot as free again.
  EXPECT_EQ(game.scriptThreads.slots[0].age, -1);
  game.scriptThreads.StepAll(0);
  EXPECT_EQ(Log(), (std::vector<int32_t>{1, 2, -9, 3}));
  EXPECT_EQ(ScriptFiles::Holders(file), 0);

  EXPECT_EQ(game.scriptThreads.Start("ev", -1, 0, nullptr, 0, nullptr), 0) << "no colon";
  EXPECT_EQ(game.scriptThreads.Start("ev:none", -1, 0, nullptr, 0, nullptr), 0);
  EXPECT_EQ(ScriptFiles::Holders(file), 0) << "a failed start gives its file back";
}

// ---- menu windows ---------------------------------------------------------------------

// A plain window that counts its refreshes.
class CountingWindow : public CKrQuiWindowBase {
public:
  void Refresh() override { ++refreshes; }
  static CKrQuiWindowBase* Make(const char* name, float x, float y) {
    return MakeWindow<CountingWindow>(WindowBlock(name).At(x, y));
  }
  int32_t refreshes = 0;
};

TEST_F(EventRunnerTest, WindowsStackUpToSixteenPrevious) {
  WindowPoolScope windows(&game);
  std::vector<CountingWindow*> opened;
  // From here on windows opened by name are CountingWindows, which is what makes the static_cast
  // in the loop valid.
  ScopedMenuBlocks counting(game, &CountingWindow::Make);
  // Eighteen opens leave seventeen previous windows, opened[0] to opened[16]. The first sixteen
  // fill the stack, opened[16] finds it full, and opened[17] is the current window.
  for (int32_t i = 0; i < 18; ++i) {
    auto* w = static_cast<CountingWindow*>(scene.OpenMenuWindow("CAMPMENU", 1.0f, 2.0f, 0, nullptr, 0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(scene.window, w);
    EXPECT_EQ(w->params.x, 1.0f);
    EXPECT_EQ(w->params.y, 2.0f);
    EXPECT_EQ(w->active, 1);
    EXPECT_EQ(w->activeFade, 5.0f) << "active at once";
    EXPECT_EQ(w->visible, 1);
    EXPECT_EQ(w->enabled, 1);
    EXPECT_EQ(w->readyFade, 0.0f) << "shown and enabled fading in";
    EXPECT_EQ(w->refreshes, 1);
    opened.push_back(w);
  }
  EXPECT_EQ(scene.windowStackCount, 16);
  EXPECT_EQ(scene.windowStack[15], opened[15]);
  // The seventeenth previous window is left out, inactive and hidden.
  EXPECT_EQ(opened[16]->active, 0);
  EXPECT_EQ(opened[16]->visible, 0);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(scene.windowStack[i], opened[i]);
  scene.CloseMenuWindow();
}

TEST_F(EventRunnerTest, AReplacedWindowIsMarkedAndAKeptOneStaysShown) {
  WindowPoolScope windows(&game);
  CKrQuiWindowBase* first = scene.OpenMenuWindow("A", 0, 0, 0, nullptr, 0);
  // The last argument, 1, keeps the window before it on screen: it turns inactive and is stacked,
  // but stays visible.
  CKrQuiWindowBase* second = scene.OpenMenuWindow("B", 0, 0, 0, nullptr, 1);
  EXPECT_EQ(first->active, 0);
  EXPECT_EQ(first->visible, 1) << "kept shown";
  EXPECT_EQ(first->deleteMark, 0);
  // The fourth argument, 1, replaces the current window: it is marked for deletion and hidden, and
  // the stack still holds only the first.
  CKrQuiWindowBase* third = scene.OpenMenuWindow("C", 0, 0, 1, nullptr, 0);
  EXPECT_EQ(second->deleteMark, 1);
  EXPECT_EQ(second->visible, 0);
  EXPECT_EQ(scene.windowStackCount, 1) << "a replaced window is not stacked";
  EXPECT_STREQ(third->params.name, "C");

  // No window, by no name or a block the (empty) layout table lacks:
  // nothing changes.
  game.menuBlocks = &game.menuLayout;
  // Both calls ask for a replacement, so the current window would be marked if it were touched
  // before the new one is known to exist.
  for (const char* name : {static_cast<const char*>(nullptr), "NOSUCHMENU"}) {
    EXPECT_EQ(scene.OpenMenuWindow(name, 0, 0, 1, nullptr, 0), nullptr);
    EXPECT_EQ(scene.window, third);
    EXPECT_EQ(scene.windowKind, kWindowKindMenu);
    EXPECT_EQ(third->deleteMark, 0);
    EXPECT_EQ(third->active, 1);
    EXPECT_EQ(scene.windowStackCount, 1);
    EXPECT_EQ(scene.windowStack[0], first);
  }
  scene.CloseMenuWindow();
  scene.windowStackCount = 0;
}

TEST_F(EventRunnerTest, AWindowOfAnotherKindIsClosedNotStacked) {
  WindowPoolScope windows(&game);
  const uint64_t before = GetMemHeap().FreeBytes();
  // A bare block of 64 bytes takes the place of a window of kind 0. If it were stacked or dropped
  // without being freed, the free bytes at the end would fall short of the count taken before.
  scene.window = MemAlloc(64, "other");
  scene.windowKind = 0;
  CKrQuiWindowBase* w = scene.OpenMenuWindow("A", 0, 0, 0, nullptr, 0);
  EXPECT_EQ(scene.window, w);
  EXPECT_EQ(scene.windowStackCount, 0);
  scene.CloseMenuWindow();
  WindowDestroyAll();
  EXPECT_EQ(GetMemHeap().FreeBytes(), before);
}

// ---- deferred entries -------------------------------------------------------------------

TEST_F(EventRunnerTest, RevokingAPairQueuedTwiceMarksBoth) {
  CGLOBAL& global = *GetGlobalObject();
  // The second entry shares just the kind with the revoked pair and the third just the value, so
  // both parts have to match.
  global.AtodePush(10, 0x1234, kAtodeNow);
  global.AtodePush(10, 0x5678, kAtodeNow);
  global.AtodePush(31, 0x1234, kAtodeNow);
  global.AtodePush(10, 0x1234, kAtodeNow);
  AtodeRevoke(10, 0x1234);
  const uint32_t* kinds = global.atode_kinds[kAtodeImmediateSlot];
  // A revoked entry is overwritten with kAtodeRun and keeps its place. A zero kind ends the list,
  // so zeroing entry 0 would cut off the three behind it.
  EXPECT_EQ(kinds[0], kAtodeRun);
  EXPECT_EQ(kinds[1], 10u);
  EXPECT_EQ(kinds[2], 31u);
  EXPECT_EQ(kinds[3], kAtodeRun);
  EXPECT_EQ(kinds[4], 0u) << "the list still ends where it did";
}

// ---- queries ------------------------------------------------------------------------------

TEST_F(EventRunnerTest, WorkBitsLieInTwoFlags) {
  game.flags.words[401] = 0x40000001;  // bits 0 and 30
  game.flags.words[402] = 0x40000001;  // work bits 31 and 61
  // Ids 0 to 30 read word 401 and ids 31 to 61 read word 402 at id minus 31, so id 61 is its bit
  // 30. Ids outside 0 to 61 read as 0.
  const struct {
    int32_t id, set;
  } cases[] = {{0, 1}, {1, 0}, {30, 1}, {31, 1}, {32, 0}, {61, 1}, {62, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(scene.TestWorkBit(c.id), c.set) << c.id;
  game.flags.words[402] = 0x80000000;  // bit 31 of the word is no work bit
  EXPECT_EQ(scene.TestWorkBit(62), 0);
}

// The hour is 8 plus the clock divided by 900: -7200 gives 8 - 8 = 0, 450 gives 8.5, and 14399
// gives just under 24.
TEST_F(EventRunnerTest, TheDayHourIsKeptForItsClock) {
  game.flags.words[514] = 0;
  EXPECT_FLOAT_EQ(scene.GetDayHour(), 8.0f);
  // The flag word is unsigned but the clock may be negative, so it has to be read back as a signed
  // number.
  game.flags.words[514] = static_cast<uint32_t>(-7200);
  EXPECT_FLOAT_EQ(scene.GetDayHour(), 0.0f);
  game.flags.words[514] = 450;
  EXPECT_FLOAT_EQ(scene.GetDayHour(), 8.5f);
  scene.hourCache = 3.0f;  // what a clock of 450 was worked out to before
  EXPECT_FLOAT_EQ(scene.GetDayHour(), 3.0f) << "the same clock is not worked out again";
  game.flags.words[514] = 14399;
  EXPECT_NEAR(scene.GetDayHour(), 23.99889f, 1e-4);
}

TEST_F(EventRunnerTest, TheCameraModeByteFocusAndFlagsDecideTheMode) {
  CCharMgr boss;
  ModelNode focus{};
  // Bytes 0 to 2 name the mode outright. Byte 3 goes by the focus: 0x8 or 0x100 gives mode 2,
  // 0x800000 with a boss gives 1 even beside 0x8, and no focus gives 0. With byte 7, either flag
  // word forces 0; otherwise the setting is read as a signed byte, so 0xFF becomes -1.
  const struct {
    uint8_t byte;
    uint32_t focusFlags;  // 0xFFFFFFFF: no focus
    bool boss;
    uint32_t flag409, flag411;
    uint8_t setting;
    int32_t mode;
  } cases[] = {
      {0, 0x2, false, 0, 0, 1, 0},          {1, 0x2, false, 0, 0, 2, 1},
      {2, 0x8, false, 0, 0, 0, 2},          {3, 0x2 | 0x8, false, 0, 0, 0, 2},
      {3, 0x8 | 0x800000, true, 0, 0, 2, 1}, {3, 0x800000, false, 0, 0, 2, 0},
      {3, 0x100, false, 0, 0, 2, 2},        {3, 0xFFFFFFFF, true, 0, 0, 2, 0},
      {7, 0xFFFFFFFF, false, 1, 0, 2, 0},   {7, 0xFFFFFFFF, false, 0, 1, 1, 0},
      {7, 0xFFFFFFFF, false, 0, 0, 1, 1},   {7, 0xFFFFFFFF, false, 0, 0, 0xFF, -1},  // the free camera
  };
  for (const auto& c : cases) {
    scene.camera.forcedType = static_cast<int8_t>(c.byte);
    focus.m_camflags2 = c.focusFlags;
    scene.camera.current.nodeA = c.focusFlags == 0xFFFFFFFF ? nullptr : &focus;
    game.currentBoss = c.boss ? &boss : nullptr;
    game.flags.words[409] = c.flag409;
    game.flags.words[411] = c.flag411;
    GetSystemData().bytes[kSysCameraMode] = c.setting;
    EXPECT_EQ(GetCameraMode(), c.mode) << int{c.byte} << " " << c.focusFlags;
  }
  // The system data outlives this test, and the boss is a local object that is gone when the test
  // returns, so neither may be left set.
  GetSystemData().bytes[kSysCameraMode] = 0;
  game.currentBoss = nullptr;
}

// ---- script requests ------------------------------------------------------------------------

TEST_F(EventRunnerTest, RequestsThatNeverWaitAllFinishInOneCall) {
  ScriptRequestQueue& q = scene.scriptRequests;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(q.Append("ev:f", nullptr));
  // Append takes a text without a colon; it is found out only when the request is run.
  ASSERT_TRUE(q.Append("no colon", nullptr));
  ASSERT_TRUE(q.Append("ev:f", nullptr));
  q.RunScriptRequests(0);
  // The parentheses matter: this is four ones, where braces would make a list of 4 and 1.
  EXPECT_EQ(Log(), (std::vector<int32_t>(4, 1))) << "the text without a colon is dropped";
  EXPECT_EQ(q.Waiting(), 0);
  EXPECT_EQ(q.scriptId, -1);
  EXPECT_EQ(ScriptFiles::Holders(file), 0);
}

TEST_F(EventRunnerTest, AWaitingRequestResumesAndNoneStartsWhilePaused) {
  ScriptRequestQueue& q = scene.scriptRequests;
  q.Append("ev:g", nullptr);
  q.Append("ev:f", nullptr);
  // g stops at its wait and keeps the queue to itself, so f stays unread behind it.
  q.RunScriptRequests(0);
  EXPECT_EQ(Log(), (std::vector<int32_t>{2, -9}));
  // Paused: the running request goes on, the next does not start.
  q.RunScriptRequests(0x8);
  EXPECT_EQ(Log(), (std::vector<int32_t>{2, -9, 3}));
  EXPECT_EQ(q.Waiting(), 1);
  q.RunScriptRequests(0);
  EXPECT_EQ(Log(), (std::vector<int32_t>{2, -9, 3, 1}));
}

TEST_F(EventRunnerTest, AFullQueueAndLongTextsAreRefused) {
  ScriptRequestQueue& q = scene.scriptRequests;
  for (int i = 0; i < 127; ++i) ASSERT_TRUE(q.Append("ev:f", nullptr)) << i;
  // Read and write positions that meet mean an empty queue, so a ring of 128 texts can hold only
  // 127 unread ones.
  EXPECT_FALSE(q.Append("ev:g", nullptr)) << "the 128th would make the queue look empty";
  EXPECT_EQ(std::string(q.texts[q.readIndex]), "ev:f") << "nothing unread was overwritten";
  // This also empties the queue, so the refusals below come from the texts alone and not from a
  // lack of room.
  q.RunScriptRequests(0);
  EXPECT_EQ(Log().size(), 127u);
  // 31 characters and the closing zero fill 32 bytes, so the text with one more letter is refused.
  const std::string text31(31, 'a');
  EXPECT_TRUE(q.Append(text31.c_str(), nullptr));
  EXPECT_FALSE(q.Append((text31 + "b").c_str(), nullptr));
  EXPECT_FALSE(q.Append(nullptr, nullptr));
}

}  // namespace
