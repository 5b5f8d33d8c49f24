// The executor: results and waits, pacing of computer-driven characters,
// frozen time, the copied second layer, stored requests, event-change
// entries, the Synchro link and the guards against scripts that never
// stop.
#include <gtest/gtest.h>

#include <vector>

#include "actor/char_mgr.h"
#include "chardef/action_script.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "tests/support/action_char.h"
#include "tests/chardef/action_codes.h"
#include "tests/support/action_script_writer.h"

namespace {

using W = ActionScriptWriter;
// Opcodes the tests give stand-in handlers.
constexpr uint16_t kGoOn = 0xC010, kStay = 0xC001, kGate = 0xC002, kSwap = 0xC027;

int32_t goOnRuns = 0, stayRuns = 0;
bool gateOpen = false;
float lastWait = -1.0f;

int32_t GoOn(CCharMgr*, ActionContext*) {
  ++goOnRuns;
  return kActionGoOn;
}
int32_t Stay(CCharMgr* c, ActionContext* x) {
  ++stayRuns;
  // Read before the tick adds its time scale: in a second tick of 0.5 the statement sees 1.0, and
  // the layer ends at 1.5.
  lastWait = c->layers[x->layer].waitTime;
  return kActionWait;
}
int32_t Gate(CCharMgr*, ActionContext*) { return gateOpen ? kActionGoOn : kActionWait; }
int32_t SetPriority(CCharMgr* c, ActionContext* x) {
  c->layers[x->layer].priority = x->args[0].value.i;
  return kActionGoOn;
}
// Changes to the animation of its argument and goes on with its script.
int32_t Swap(CCharMgr* c, ActionContext* x) {
  ++goOnRuns;
  // The change has to come before scriptBase is read. Read earlier, it would send the executor
  // back to the start of the old script.
  c->ChangeAnimation(x->args[0].value.i, x->layer, 1);
  *x->next = c->layers[x->layer].scriptBase;
  return kActionGoOn;
}
int32_t JumpBack(CCharMgr* c, ActionContext* x) {
  ++goOnRuns;
  *x->next = c->layers[x->layer].scriptBase;
  return kActionGoOn;
}

class ExecutorTest : public ActionCharTest {
protected:
  void SetUp() override {
    ActionCharTest::SetUp();
    goOnRuns = stayRuns = 0;
    gateOpen = false;
    lastWait = -1.0f;
    Handle(kGoOn, &GoOn);
    Handle(kStay, &Stay);
    Handle(kGate, &Gate);
    Handle(kPriority, &SetPriority);
  }
  static constexpr uint32_t kParty = 1, kMonster = 4;
};

TEST_F(ExecutorTest, AGoOnAndAWaitRunInOneTickAndTheWaitGrowsByTheTimeScale) {
  const int32_t a = Anim("ANI_A", W().Word(kGoOn).Word(kStay).End());
  CCharMgr c;
  Bind(c);
  c.kind = kParty;
  ASSERT_EQ(c.ChangeAnimation(a, 0, 1), 1);
  EXPECT_EQ(c.RunActionScript(1.0f, 1.0f, 0), 1);
  EXPECT_EQ(goOnRuns, 1);
  EXPECT_EQ(stayRuns, 1);
  EXPECT_EQ(c.layers[0].waitTime, 1.0f);
  c.RunActionScript(0.5f, 0.5f, 0);
  EXPECT_EQ(goOnRuns, 1) << "the finished statement is not run again";
  EXPECT_EQ(stayRuns, 2);
  EXPECT_EQ(lastWait, 1.0f) << "the wait seen by the statement";
  EXPECT_EQ(c.layers[0].waitTime, 1.5f);
  EXPECT_EQ((c.layers[0].actFlags & 0x800u), 0u) << "the changed mark is cleared";
}

TEST_F(ExecutorTest, AMonsterAtSixtyFramesRunsEverySecondFrameAndAtOnceAfterAChange) {
  FrameRate(60);
  const int32_t a = Anim("ANI_A", W().Word(kStay).End());
  CCharMgr m;
  Bind(m);
  m.kind = kMonster;
  m.ChangeAnimation(a, 0, 1);
  std::vector<int32_t> runs;
  for (int i = 0; i < 5; ++i) {
    m.RunActionScript(1.0f, 1.0f, 0);
    runs.push_back(stayRuns);
  }
  EXPECT_EQ(runs, (std::vector<int32_t>{1, 1, 2, 2, 3}));
  EXPECT_EQ(m.tickLimited, 1);
  // The first, third and fifth calls ran, so the sixth would be left out. The change makes it run
  // all the same and brings the count to 4.
  m.ChangeAnimation(a, 0, 1);
  m.RunActionScript(1.0f, 1.0f, 0);
  EXPECT_EQ(stayRuns, 4) << "a change runs at once";

  // A party character runs every frame.
  CCharMgr p;
  Bind(p);
  p.kind = kParty;
  p.ChangeAnimation(a, 0, 1);
  stayRuns = 0;
  for (int i = 0; i < 4; ++i) p.RunActionScript(1.0f, 1.0f, 0);
  EXPECT_EQ(stayRuns, 4);
}

TEST_F(ExecutorTest, NextAndChangeRunOnAPacedOutCall) {
  FrameRate(60);
  const struct {
    uint16_t op;
    int32_t runs;  // after the change's call and one paced-out call
  } cases[] = {{0xC00B, 2}, {0xC00C, 2}, {0xC027, 2}, {0xC028, 2}, {kStay, 1}, {0xC026, 1}};
  // The second call falls on a paced-out frame. Of these six opcodes, 0xC00B, 0xC00C, 0xC027 and
  // 0xC028 still run there and reach 2; the other two stay at 1.
  for (const auto& r : cases) {
    Handle(r.op, &Stay);
    stayRuns = 0;
    const int32_t a = Anim("ANI_X", W().Word(r.op).Text("ANI_X").End());
    CCharMgr m;
    Bind(m);
    m.kind = kMonster;
    m.ChangeAnimation(a, 0, 1);
    m.RunActionScript(1.0f, 1.0f, 0);
    m.RunActionScript(1.0f, 1.0f, 0);
    EXPECT_EQ(stayRuns, r.runs) << std::hex << r.op;
  }
}

TEST_F(ExecutorTest, AFrozenCharacterRunsStatementsButItsTimeStands) {
  const int32_t a = Anim("ANI_A", W().Word(kGoOn).Word(kStay).End());
  kind->Motion("MOT", 0, 30);
  for (const int32_t timer : {4, 12}) {
    goOnRuns = 0;
    CCharMgr c;
    Bind(c);
    c.kind = kParty;
    c.ChangeAnimation(a, 0, 1);
    c.layers[0].motionIndex = 0;
    c.layers[0].motionSpeed = 1.0f;
    c.layers[0].motionFrame = 3.0f;
    // Either timer alone is enough to freeze. The wait stays at 0 and the frame at 3 although the
    // statements run; once the timer is cleared, one tick gives 1 and 4, so no frozen time is made
    // up for.
    c.motion.ailments.timers[timer] = 10.0f;
    c.RunActionScript(1.0f, 1.0f, 0);
    EXPECT_EQ(goOnRuns, 1) << timer;
    EXPECT_EQ(c.layers[0].waitTime, 0.0f) << timer;
    EXPECT_EQ(c.layers[0].motionFrame, 3.0f) << timer;
    c.motion.ailments.timers[timer] = 0.0f;
    c.RunActionScript(1.0f, 1.0f, 0);
    EXPECT_EQ(c.layers[0].waitTime, 1.0f) << timer;
    EXPECT_EQ(c.layers[0].motionFrame, 4.0f) << timer;
  }
}

TEST_F(ExecutorTest, MotionAdvancesToItsEndAndHolds) {
  const int32_t a = Anim("ANI_A", W().Word(kStay).End());
  kind->Motion("MOT", 10, 12);
  // The motion covers frames 10 to 12. From 0 at speed 1 the frame is first raised to 10, so the
  // tick gives 11 and not 1; from 20 at speed -1 it is lowered to 12, giving 11, then 10, where it
  // holds.
  const struct {
    float speed, from;
    std::vector<float> frames;
  } cases[] = {
      {1.0f, 0.0f, {11.0f, 12.0f, 12.0f}},    // raised to the first frame, held at the last
      {-1.0f, 20.0f, {11.0f, 10.0f, 10.0f}},  // backwards from the last
      {0.5f, 10.0f, {10.5f, 11.0f, 11.5f}},
  };
  for (const auto& r : cases) {
    CCharMgr c;
    Bind(c);
    c.kind = kParty;
    c.ChangeAnimation(a, 0, 1);
    c.layers[0].motionIndex = 0;
    c.layers[0].motionSpeed = r.speed;
    c.layers[0].motionFrame = r.from;
    std::vector<float> got;
    for (size_t i = 0; i < r.frames.size(); ++i) {
      c.RunActionScript(1.0f, 1.0f, 0);
      got.push_back(c.layers[0].motionFrame);
    }
    EXPECT_EQ(got, r.frames) << r.speed;
  }
}

TEST_F(ExecutorTest, WithoutItsNodeLayerOneIsACopyOfLayerZero) {
  const int32_t a = Anim("ANI_A", W().Word(kGoOn).Word(kStay).End());
  CCharMgr c;
  Bind(c);
  c.kind = kParty;
  c.ChangeAnimation(a, 0, 1);
  // A value layer 0 does not have, so that the copy shows: afterwards layer 1 holds layer 0's 1.0
  // and not 100.
  c.layers[1].waitTime = 99.0f;
  c.RunActionScript(1.0f, 1.0f, -1);
  EXPECT_EQ(c.layers[1].scriptPos, c.layers[0].scriptPos);
  EXPECT_EQ(c.layers[1].waitTime, 1.0f);
  EXPECT_EQ(c.layers[1].curAnim, a);
  EXPECT_EQ(goOnRuns, 1) << "layer 1 runs nothing of its own";
}

TEST_F(ExecutorTest, AStoredLowerRequestTakesEffectAfterThePriorityDrops) {
  const int32_t wait = Anim("ANI_WAIT", W().Word(kStay).End());
  const int32_t atk = Anim("ANI_ATK", W().Word(kGate).Word(kPriority).Int(0).Word(kStay).End(), 5);
  const int32_t low = Anim("ANI_LOW", W().Word(kStay).End(), 3);
  (void)wait;
  CCharMgr c;
  Bind(c);
  c.kind = kParty;
  c.ChangeAnimation(atk, 0, 1);
  // The 0 means no switch now, but the request is kept in requestAnim. It has priority 3 against
  // the attack's 5, and is taken in the tick in which the opened gate lets the script set its
  // priority to 0.
  EXPECT_EQ(c.RequestAnimation(low, 0, 1), 0) << "refused while the priority is higher";
  c.RunActionScript(1.0f, 1.0f, 0);
  EXPECT_EQ(c.layers[0].curAnim, atk) << "still refused after the waiting statement";
  EXPECT_EQ(c.layers[0].requestAnim, low);
  gateOpen = true;
  c.RunActionScript(1.0f, 1.0f, 0);
  EXPECT_EQ(c.layers[0].curAnim, low);
}

TEST_F(ExecutorTest, AnAttackEntrySwitchesTheLeaderAtOnceWithItsPrompt) {
  const int32_t a = Anim("ANI_A", W().Word(kStay).End());
  const int32_t b = Anim("ANI_B", W().Word(kGoOn).Word(kStay).End());
  CCharMgr c;
  Bind(c);
  c.kind = kParty;
  // The attack entry listens to the press because this character is the controlled one.
  game.ControlledCharacter = &c;
  c.ChangeAnimation(a, 0, 1);
  c.layers[0].eventKind[0] = 1;
  c.layers[0].eventAnim[0] = static_cast<int16_t>(b);
  c.RunActionScript(1.0f, 1.0f, 0);
  EXPECT_EQ(c.layers[0].curAnim, a) << "no press, no switch";
  Press("Attack");
  c.RunActionScript(1.0f, 1.0f, 0);
  EXPECT_EQ(c.layers[0].curAnim, b);
  EXPECT_EQ(c.layers[0].prevAnim, a) << "the animation before the switch is kept";
  // ANI_A has no go-on statement, so the count can only come from ANI_B, run in the same tick as
  // the switch.
  EXPECT_EQ(goOnRuns, 1) << "the new script ran at once";
  float shown = 0.0f;
  // Which prompt is used does not matter here, so the longest time of them all is taken.
  for (const float t : main.keyPrompts.time) shown = std::max(shown, t);
  EXPECT_EQ(shown, 10.0f) << "a prompt shows for 10";
}

// Kind 10 fires when the grounded byte differs from where the last tick
// left it and is now clear: a second run in the same tick sees the same
// change.
TEST_F(ExecutorTest, ALeftTheGroundEntryComparesWithTheLastTick) {
  const int32_t a = Anim("ANI_A", W().Word(kStay).End());
  const int32_t b = Anim("ANI_B", W().Word(kStay).End());
  CCharMgr c;
  Bind(c);
  c.kind = kParty;
  game.ControlledCharacter = &c;
  const auto arm = [&](int32_t next) {
    c.layers[0].eventKind[0] = 10;
    c.layers[0].eventAnim[0] = static_cast<int16_t>(next);
  };
  c.ChangeAnimation(a, 0, 1);
  c.motion.grounded = 1;
  // Set by hand, since this test only calls RunActionScript and that leaves the field as it was.
  c.groundedSeen = 1;  // the last tick ended on the ground
  arm(b);
  c.RunActionScript(1.0f, 1.0f, 0);
  EXPECT_EQ(c.layers[0].curAnim, a) << "still on the ground";
  c.motion.grounded = 0;
  c.RunActionScript(1.0f, 1.0f, 0);
  EXPECT_EQ(c.layers[0].curAnim, b) << "left the ground";
  arm(a);
  // The grounded byte is 0 while groundedSeen still holds 1, so the change is seen a second time
  // and the entry fires again.
  c.RunActionScript(1.0f, 1.0f, 0);
  EXPECT_EQ(c.layers[0].curAnim, a) << "a second run of the same tick";
  c.groundedSeen = 0;  // the tick ended in the air
  arm(b);
  c.RunActionScript(1.0f, 1.0f, 0);
  EXPECT_EQ(c.layers[0].curAnim, a) << "the next tick: no change";
}

TEST_F(ExecutorTest, AMonsterEntryFiresOnEveryFourthTickByItsRoll) {
  const int32_t a = Anim("ANI_A", W().Word(kStay).End());
  const int32_t b = Anim("ANI_B", W().Word(kStay).End());
  CCharMgr target;
  auto fires = [&](float clock, bool withTarget) {
    game.time.GameTicks = clock;
    // The fixed seed makes the count repeatable. Each of the 1000 passes uses a new monster, so no
    // pacing or earlier switch carries over, and about 650 hits stand for a chance of 65 in 100.
    crt::srand(99);
    int32_t n = 0;
    for (int i = 0; i < 1000; ++i) {
      CCharMgr m;
      Bind(m);
      m.kind = kMonster;
      m.motion.target = withTarget ? &target : nullptr;
      m.ChangeAnimation(a, 0, 1);
      m.layers[0].eventKind[0] = 1;
      m.layers[0].eventAnim[0] = static_cast<int16_t>(b);
      m.RunActionScript(1.0f, 1.0f, 0);
      n += m.layers[0].curAnim == b ? 1 : 0;
    }
    return n;
  };
  EXPECT_NEAR(fires(8.0f, true), 650, 40);
  // The fraction is dropped: 12.5 counts as tick 12, a multiple of four like 8, while 9 is not.
  EXPECT_NEAR(fires(12.5f, true), 650, 40);
  EXPECT_EQ(fires(9.0f, true), 0);
  EXPECT_EQ(fires(8.0f, false), 0) << "an attack entry needs a target";
}

TEST_F(ExecutorTest, ALinkedLayerBlendsToTheOtherFrameOverFiveFrames) {
  const int32_t a = Anim("ANI_A", W().Word(kStay).End());
  kind->Motion("MOT", 0, 100);
  CCharMgr c;
  // The second argument gives layer 1 a node of its own; without it the layer would be a mere copy
  // of layer 0, with nothing to blend.
  Bind(c, true);
  c.kind = kParty;
  c.ChangeAnimation(a, -1, 1);
  for (AnimLayer& l : c.layers) {
    l.motionIndex = 0;
    l.motionSpeed = 1.0f;
  }
  c.layers[0].motionFrame = 10.0f;
  c.layers[1].motionFrame = 0.0f;
  c.layers[1].syncAnim = a;
  // Layer 0 moves from 10 to 11 first, and layer 1 takes that 11 as its goal. The blend is 5
  // frames long and this tick uses one, leaving 4.
  c.RunActionScript(1.0f, 1.0f, -1);
  EXPECT_EQ(c.layers[1].blendFrame, 11.0f) << "toward the other layer's advanced frame";
  EXPECT_EQ(c.layers[1].blendFrames, 5);
  EXPECT_EQ(c.layers[1].blendLeft, 4.0f);
  EXPECT_EQ(c.layers[1].motionFrame, -1.0f);
}

TEST_F(ExecutorTest, CatchingUpSkipsWaitsExceptThoseOfTheWaitList) {
  const struct {
    const char* name;
    uint16_t op;
    int32_t seekLabel;
    ptrdiff_t seekPos;  // bytes from the start; -1 none
    int32_t runs;
    ptrdiff_t at;  // where the layer stands after the tick
  } cases[] = {
      {"a label search skips", 0xC010, 5, -1, 2, 4},
      {"a wait-list statement holds", 0xC001, 5, -1, 1, 0},
      {"a position search stops there", 0xC010, -1, 2, 2, 2},
      {"not catching up, the statement holds", 0xC010, -1, -1, 1, 0},
  };
  for (const auto& r : cases) {
    Handle(r.op, &Stay);
    stayRuns = 0;
    // The statements lie at 0 and 2, the end word at 4. A search for label 5 skips both waits and
    // ends at 4 after two runs; a search for position 2 skips only the first, and the second then
    // holds at 2.
    const int32_t a = Anim("ANI_C", W().Word(r.op).Word(r.op).End());
    CCharMgr c;
    Bind(c);
    c.kind = kParty;
    c.ChangeAnimation(a, 0, 1);
    AnimLayer& l = c.layers[0];
    l.seekLabel = r.seekLabel;
    // Worked out after the change, because the position is a pointer into the script that the
    // change has just put on the layer.
    l.seekPos = r.seekPos < 0 ? nullptr : l.scriptBase + r.seekPos;
    c.RunActionScript(1.0f, 1.0f, 0);
    EXPECT_EQ(stayRuns, r.runs) << r.name;
    EXPECT_EQ(l.scriptPos - l.scriptBase, r.at) << r.name;
    EXPECT_EQ(l.seekPos, nullptr) << r.name;
  }
}

TEST_F(ExecutorTest, ScriptsThatNeverStopAreCutOffWithinTheTick) {
  // A statement that jumps back to the start forever.
  Handle(kGoOn, &JumpBack);
  const int32_t loop = Anim("ANI_LOOP", W().Word(kGoOn).End());
  CCharMgr c;
  Bind(c);
  c.kind = kParty;
  c.ChangeAnimation(loop, 0, 1);
  c.RunActionScript(1.0f, 1.0f, 0);
  // The limit on statements in one tick. Every answer here is go on and next leads back to the
  // start, so without the limit the call would not return.
  EXPECT_EQ(goOnRuns, 10000);

  // Two animations changing to each other: the change guard stops them.
  Handle(kSwap, &Swap);
  goOnRuns = 0;
  // Each script names the other by index, and X is written before Y exists. The indices are
  // therefore worked out ahead from the count, which holds only if X and Y are the next two
  // registered, in that order.
  const int32_t x = kind->set->animCount, y = x + 1;
  Anim("ANI_X", W().Word(kSwap).Int(y).End());
  Anim("ANI_Y", W().Word(kSwap).Int(x).End());
  CCharMgr s;
  Bind(s);
  s.kind = kParty;
  s.ChangeAnimation(x, 0, 1);
  s.RunActionScript(1.0f, 1.0f, 0);
  EXPECT_EQ(goOnRuns, 3) << "X, Y, and X again at the position first seen";
}

TEST_F(ExecutorTest, ALayerAtTheEndOfItsScriptStaysThere) {
  std::vector<uint8_t> bare = W().Word(kGoOn).Word(kGoOn).Bytes();  // no end word
  const int32_t ended = Anim("ANI_E", W().Word(kGoOn).End());
  const int32_t open = Anim("ANI_O", bare);
  for (const int32_t anim : {ended, open}) {
    goOnRuns = 0;
    CCharMgr c;
    Bind(c);
    c.kind = kParty;
    c.ChangeAnimation(anim, 0, 1);
    const AnimLayer& l = c.layers[0];
    for (int i = 0; i < 3; ++i) c.RunActionScript(1.0f, 1.0f, 0);
    // With an end word the layer rests on it, at 2, after one statement. Without one it rests at
    // the script's size, 4, after two. The two further ticks must run nothing, or the counts would
    // be higher.
    EXPECT_EQ(goOnRuns, anim == ended ? 1 : 2);
    EXPECT_EQ(l.scriptPos, l.scriptBase + (anim == ended ? 2 : 4));
  }
}

}  // namespace
