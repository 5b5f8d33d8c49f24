/*
 * Checks how a character's two animation layers accept, refuse, store and reset animation changes,
 * along with the flags, timers and clip names that go with them. The fixture fills one kind with
 * eight animations in the game's own table, and Bind ties a character to it, so that an index
 * leads through the kind's entry to a layer's script, priority and current animation.
 * RequestAnimation can refuse and leave the request stored in the layer, while a change that goes
 * through resets the layer and drops the stored request. A layer 1 without a node of its own
 * mirrors layer 0. Tests that alter party data, the controlled character or the frame rate put
 * them back before they end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "chardef/object_set.h"
#include "core/memory/mem_alloc.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/motion_clip.h"
#include "shell/frame_step.h"
#include "shell/system_data.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/model_writer.h"

namespace {

// The kind's animations: name and priority.
struct AnimRow {
  const char* name;
  int32_t priority;
};
constexpr AnimRow kAnims[] = {
    {"ANI_WAIT", 0}, {"ANI_ATK", 5},  {"ANI_LOW", 3},     {"ANI_BOM1", 0},
    {"ANI_BOM2", 0}, {"ANI_BOM3", 0}, {"ANI_STAGGER", 9}, {"ANI_RUN", 5},
};
// These are positions in kAnims, so the two must be kept in the same order. ANI_BOM2 has no
// constant, but the guard test counts on it lying between the other two.
constexpr int32_t kWaitAnim = 0, kAtkAnim = 1, kLowAnim = 2, kBom1Anim = 3, kBom3Anim = 5, kStaggerAnim = 6,
                  kRunAnim = 7;
// SetUp reads this many rows of kAnims, so it must match the number of rows there.
constexpr int32_t kAnimCount = 8;

// A kind with those animations, each with a script of its own, and
// characters bound to it whose layer 0 has its node (layer 1 none unless a
// test gives it one).
class AnimLayerTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    ASSERT_EQ(table.Init(&game), 1);
    kind = table.OpenObjectSet("chr", "hero");
    ASSERT_GE(kind, 0);
    ASSERT_EQ(table.InitAnimeSet(kind, kAnimCount), 1);
    ObjectSet& set = *table.GetObjectSet(kind);
    for (int32_t i = 0; i < kAnimCount; ++i) {
      AnimeSet& e = set.anims[i];
      std::strcpy(e.name, kAnims[i].name);
      // The sum is computed from the copied name, so the copy has to come first.
      e.sum = NameByteSum(e.name);
      e.priority = kAnims[i].priority;
      // Each animation gets a block of its own, which lets a test tell from scriptBase which
      // animation's script a layer is on. The entry keeps the block; the fixture does not free it
      // itself.
      auto* script = static_cast<uint8_t*>(MemAlloc(2, "animscr"));
      script[0] = 0xF9;
      script[1] = 0xFF;
      e.script = script;
      e.scriptSize = 2;
    }
    for (ModelNode* n : {&node0, &node1, &hidden, &shown}) {
      // The nodes are wiped and set up again for each test, so attributes and parents always start
      // from the same state.
      std::memset(static_cast<void*>(n), 0, sizeof(ModelNode));
      InitModelNode(n);
    }
  }
  void TearDown() override {
    // The table is part of the game object, so it is emptied before the base class tears down.
    table.FreeAll();
    ActorTest::TearDown();
  }
  void Bind(CCharMgr& c) {
    c.motion.objectSetIndex = kind;
    c.motion.layerNode[0] = &node0;
  }

  // A reference to the game's table and not a separate one, so that the character code finds this
  // kind through its index.
  ObjectSetTable& table = game.objectSets;
  int32_t kind = -1;
  ModelNode node0{}, node1{}, hidden{}, shown{};
};

TEST_F(AnimLayerTest, AForcedRequestGivesWayOnlyToAHigherPriorityOrTheTimedAnimation) {
  struct Row {
    int32_t running;   // changed to first, replace 1
    int32_t asked;
    int32_t force;
    int32_t result;
    int32_t current;   // GetAnimation(0) after
    int32_t stored;    // requestAnim after
  };
  const Row rows[] = {
      {kAtkAnim, kLowAnim, 1, 0, kAtkAnim, kLowAnim},   // lower priority: stored, nothing changes
      {kAtkAnim, kRunAnim, 1, 1, kRunAnim, -1},     // equal priority replaces
      {kLowAnim, kAtkAnim, 1, 1, kAtkAnim, -1},     // higher priority replaces
      {kAtkAnim, kAtkAnim, 1, 0, kAtkAnim, kAtkAnim},   // already the timed animation
      {kAtkAnim, kAtkAnim, 0, 0, kAtkAnim, kAtkAnim},   // the same without force
      {kAtkAnim, 99, 1, 0, kAtkAnim, -1},       // no such entry: nothing stored
  };
  for (const Row& row : rows) {
    // A new character for each row, because the stored request and the priority would otherwise
    // carry over.
    CCharMgr c;
    Bind(c);
    // A replacing change gives the layer the priority of its animation: 5 for ANI_ATK, against
    // which ANI_LOW with 3 is refused and ANI_RUN with 5 is accepted.
    ASSERT_EQ(c.ChangeAnimation(row.running, 0, 1), 1);
    EXPECT_EQ(c.RequestAnimation(row.asked, 0, row.force), row.result) << row.running << "->" << row.asked;
    EXPECT_EQ(c.GetAnimation(0), row.current) << row.running << "->" << row.asked;
    EXPECT_EQ(c.layers[0].requestAnim, row.stored) << row.running << "->" << row.asked;
  }

  // Without force the priority does not count: the lower one changes the
  // script and the last animation, and the running one stays reported.
  CCharMgr c;
  Bind(c);
  c.ChangeAnimation(kAtkAnim, 0, 1);
  EXPECT_EQ(c.RequestAnimation(kLowAnim, 0, 0), 1);
  EXPECT_EQ(c.GetLastAnimation(0), kLowAnim);
  // The layer takes the priority of the new script, 3, although ANI_ATK is still the animation
  // reported as running.
  EXPECT_EQ(c.layers[0].priority, 3);

  // Both layers: one refusing layer refuses, and both keep the request.
  CCharMgr both;
  Bind(both);
  both.motion.layerNode[1] = &node1;
  both.ChangeAnimation(kWaitAnim, 0, 1);
  both.ChangeAnimation(kAtkAnim, 1, 1);
  // Layer 0 runs priority 0 and would accept 3, but layer 1 runs priority 5 and refuses, so
  // neither layer changes. The request with priority 5 further down passes on both.
  EXPECT_EQ(both.RequestAnimation(kLowAnim, -1, 1), 0);
  EXPECT_EQ(both.layers[0].requestAnim, kLowAnim);
  EXPECT_EQ(both.layers[1].requestAnim, kLowAnim);
  EXPECT_EQ(both.GetAnimation(0), kWaitAnim);
  EXPECT_EQ(both.RequestAnimation(kRunAnim, -1, 1), 1);
  EXPECT_EQ(both.layers[0].curAnim, kRunAnim);
  EXPECT_EQ(both.layers[1].curAnim, kRunAnim);
}

TEST_F(AnimLayerTest, ABlockedLayerKeepsTheRequestUntilTheBlockIsLifted) {
  CCharMgr c;
  Bind(c);
  c.ChangeAnimation(kWaitAnim, 0, 1);
  c.layers[0].changeBlocked = c.layers[1].changeBlocked = 1;
  // Neither force nor a higher priority gets past the block; what remains is the stored request.
  EXPECT_EQ(c.RequestAnimation(kAtkAnim, 0, 1), 0);
  EXPECT_EQ(c.RequestAnimation(kAtkAnim, 0, 0), 0);
  // Asking for both layers also stores the request in layer 1, which the calls for layer 0 did not
  // do.
  EXPECT_EQ(c.RequestAnimation(kAtkAnim, -1, 0), 0);
  EXPECT_EQ(c.layers[0].requestAnim, kAtkAnim);
  EXPECT_EQ(c.layers[1].requestAnim, kAtkAnim);
  EXPECT_EQ(c.GetAnimation(0), kWaitAnim);
  c.layers[0].changeBlocked = 0;
  // The stored request is asked for again by the test itself, with the index read back from the
  // layer.
  EXPECT_EQ(c.RequestAnimation(c.layers[0].requestAnim, 0, 1), 1);
  EXPECT_EQ(c.GetAnimation(0), kAtkAnim);
  EXPECT_EQ(c.layers[0].requestAnim, -1) << "a change drops the stored request";
}

TEST_F(AnimLayerTest, GuardedAnimationsAreRefusedFor120TicksAfterTheHold) {
  CPlayer p;
  p.kind = 1;
  Bind(p);
  // The guarded indices are looked up by name in the kind, so they must be cached before the hold
  // can refuse anything.
  p.CacheAnimIndices(table.GetObjectSet(kind));
  EXPECT_EQ(p.guardedAnims[0], kBom1Anim);
  EXPECT_EQ(p.guardedAnims[2], kBom3Anim);
  p.ChangeAnimation(kWaitAnim, 0, 1);
  p.HoldMoveAnims();
  EXPECT_EQ(p.guardHold, 120.0f);
  // Relies on the three guarded animations having neighbouring indices, 3 to 5.
  for (int32_t bom = kBom1Anim; bom <= kBom3Anim; ++bom) {
    EXPECT_EQ(p.RequestAnimation(bom, 0, 1), 0) << bom;
    EXPECT_EQ(p.ChangeAnimation(bom, -1, 1), 0) << bom;
    // Unlike a refusal by priority or by a block, this one leaves nothing behind that could be
    // asked for again later.
    EXPECT_EQ(p.layers[0].requestAnim, -1) << "a guarded request is not stored";
  }
  EXPECT_EQ(p.ChangeAnimationByName("ANI_BOM2", 0, 1), 0);
  EXPECT_EQ(p.RequestAnimation(kLowAnim, 0, 1), 1) << "others are free";
  // Clearing the hold by hand stands in for the 120 ticks.
  p.guardHold = 0.0f;
  EXPECT_EQ(p.ChangeAnimation(kBom1Anim, 0, 1), 1);

  // Characters that are not party characters guard nothing.
  CCharMgr monster;
  Bind(monster);
  monster.CacheAnimIndices(table.GetObjectSet(kind));
  // The same calls are made on a character that is no party character, and the guarded animation
  // still starts.
  monster.HoldMoveAnims();
  EXPECT_EQ(monster.ChangeAnimation(kBom1Anim, 0, 1), 1);
}

TEST_F(AnimLayerTest, ReplaceZeroSwitchesTheScriptButKeepsTheCurrentAnimation) {
  CCharMgr c;
  Bind(c);
  c.ChangeAnimation(kWaitAnim, 0, 1);
  // A time other than 0 shows whether the running animation is timed on or started afresh.
  c.layers[0].animTime = 7.0f;
  // With replace 0 the script and the last animation move to ANI_ATK, while the current animation,
  // the timed one and its time stay with ANI_WAIT.
  ASSERT_EQ(c.ChangeAnimation(kAtkAnim, 0, 0), 1);
  EXPECT_EQ(c.GetAnimation(0), kWaitAnim);
  EXPECT_EQ(c.GetLastAnimation(0), kAtkAnim);
  EXPECT_EQ(c.layers[0].timedAnim, kWaitAnim);
  EXPECT_EQ(c.layers[0].animTime, 7.0f);
  EXPECT_EQ(c.layers[0].prevAnim, -1);
  EXPECT_EQ(c.layers[0].scriptBase, table.GetAnimeSetEntry(kind, kAtkAnim)->script);
  ASSERT_EQ(c.ChangeAnimationByName("ANI_RUN", 0, 1), 1);
  EXPECT_EQ(c.GetAnimation(0), kRunAnim);
  // The previous animation is ANI_WAIT and not ANI_ATK, because ANI_ATK never became the current
  // one.
  EXPECT_EQ(c.layers[0].prevAnim, kWaitAnim);
  EXPECT_EQ(c.layers[0].animTime, 0.0f);
  EXPECT_STREQ(c.GetAnimationName(-1), "ANI_RUN");
}

TEST_F(AnimLayerTest, AChangeResetsTheLayerAndLayerOneFollowsAsACopy) {
  CCharMgr c;
  Bind(c);
  AnimLayer& l0 = c.layers[0];
  // With every bit set beforehand, what is left after the change is exactly what the change keeps:
  // 0x80000801 here, and bits 4 to 10, which make 0x7F0, in the second word.
  l0.actFlags = 0xFFFFFFFF;
  l0.actFlags2 = 0xFFFFFFFF;
  l0.priority = -5;
  l0.waitTime = 3.0f;
  l0.label = 4;
  l0.blockDepth = 2;
  l0.rSpd = 3.0f;
  l0.spdGain = 1.0f;
  l0.hitSlowTime = 6;
  l0.attackFlag = 1;
  l0.turnEnabled = 1;
  // Saved state bits are put back into the motion by the change, and the layer's copy then goes to
  // -1, which stands for nothing saved.
  l0.savedStateBits = 0x44;
  l0.pushRecord.duration = 30;
  // This marks the push to be ended by a change, so its duration of 30 must drop to 0.
  l0.pushRecord.endOnChange = 1;
  l0.eventKind[2] = 9;
  l0.eventAnim[2] = 3;
  // This word belongs to the motion and not to the layer, yet the change clears it as well.
  c.motion.propWord3 = 12;
  ASSERT_EQ(c.ChangeAnimation(kAtkAnim, 0, 1), 1);

  EXPECT_EQ(l0.actFlags, 0x80000801u) << "0x1, 0x800 and the top bit survive; 0x800 is set";
  EXPECT_EQ(l0.actFlags2, 0x7F0u);
  EXPECT_EQ(c.motion.actFlagsAll, 0x80000801u);
  EXPECT_EQ(c.motion.actFlags2All, 0x7F0u);
  EXPECT_EQ(l0.priority, 5);
  EXPECT_EQ(l0.waitTime, 0.0f);
  EXPECT_EQ(l0.label, -1);
  EXPECT_EQ(l0.blockDepth, 0);
  EXPECT_EQ(l0.rSpd, 1.0f);
  EXPECT_EQ(l0.spdGain, 99999.0f);
  EXPECT_EQ(l0.hitStopTime, 2);
  EXPECT_EQ(l0.hitSlowTime, 0);
  EXPECT_EQ(l0.hitFloatPow, 1.0f);
  EXPECT_EQ(c.attackFlagAny, 0);
  EXPECT_EQ(c.motion.stateBits, 0x44u);
  EXPECT_EQ(l0.savedStateBits, -1);
  EXPECT_EQ(l0.pushRecord.duration, 0);
  EXPECT_EQ(l0.eventKind[2], 0);
  EXPECT_EQ(l0.eventAnim[2], -1);
  EXPECT_EQ(c.motion.propWord3, 0);
  EXPECT_EQ(c.animChanged, 1);

  // Without a second node layer 1 is layer 0 again.
  const AnimLayer& l1 = c.layers[1];
  EXPECT_EQ(l1.curAnim, kAtkAnim);
  EXPECT_EQ(l1.lastAnim, kAtkAnim);
  EXPECT_EQ(l1.timedAnim, kAtkAnim);
  EXPECT_EQ(l1.actFlags, l0.actFlags);
  EXPECT_EQ(l1.priority, l0.priority);
  // The script position is copied too, so both layers stand at the same place in the same script.
  EXPECT_EQ(l1.scriptPos, l0.scriptPos);
  EXPECT_EQ(l1.eventAnim[2], -1);
  EXPECT_EQ(c.GetAnimation(1), kAtkAnim) << "layer 1 inactive reads layer 0";

  // With one it keeps its own state.
  CCharMgr two;
  Bind(two);
  // The node is what makes layer 1 a layer of its own; without it the change of layer 0 below
  // would overwrite it.
  two.motion.layerNode[1] = &node1;
  two.ChangeAnimation(kWaitAnim, 1, 1);
  two.ChangeAnimation(kAtkAnim, 0, 1);
  EXPECT_EQ(two.GetAnimation(1), kWaitAnim);
  // Asked with -1, the getter answers for layer 1 when that layer has a node; in the single-layer
  // tests the same call gives layer 0's animation.
  EXPECT_EQ(two.GetAnimation(-1), kWaitAnim);
  EXPECT_EQ(two.GetAnimation(0), kAtkAnim);
}

TEST_F(AnimLayerTest, AChangeOfLayerZeroUndoesTheNodeVisibilitySlots) {
  CCharMgr c;
  Bind(c);
  hidden.m_attr = 0;
  shown.m_attr = kAttrHidden;
  // The number in a slot is the hidden state to put back: 1 hides the node again and 0 shows it.
  // Both nodes start in the opposite state, so the undo can be seen on each.
  c.nodeVisibility[0] = {&hidden, 1};
  // Slot 7 is used with empty slots before it, so the undo must not stop at the first empty one.
  c.nodeVisibility[7] = {&shown, 0};
  c.ChangeAnimation(kWaitAnim, 1, 1);
  EXPECT_EQ(c.nodeVisibility[0].node, &hidden) << "a change of layer 1 alone leaves them";
  c.ChangeAnimation(kWaitAnim, 0, 1);
  EXPECT_EQ(hidden.m_attr & kAttrHidden, kAttrHidden);
  EXPECT_EQ(shown.m_attr & kAttrHidden, 0u);
  for (const auto& slot : c.nodeVisibility) EXPECT_EQ(slot.node, nullptr);
}

TEST_F(AnimLayerTest, ActFlagsNeedTheLayerNodeToSetButNotToReset) {
  CCharMgr c;
  Bind(c);
  // SetActFlag and ResetActFlag return the flags as they were before the call when a single layer
  // is named.
  EXPECT_EQ(c.SetActFlag(1, 0x40), 0u) << "layer 1 has no node";
  EXPECT_EQ(c.layers[1].actFlags, 0u);
  // The flags are written directly because SetActFlag refuses this layer; the reset works on it
  // all the same.
  c.layers[1].actFlags = 0x30;
  EXPECT_EQ(c.ResetActFlag(1, 0x10), 0x30u);
  EXPECT_EQ(c.layers[1].actFlags, 0x20u);
  EXPECT_EQ(c.motion.actFlagsAll, 0x20u);
  EXPECT_EQ(c.SetActFlag(0, 0x4), 0u);
  EXPECT_EQ(c.SetActFlag(-1, 0x8), 0x4u) << "only layer 0 has its node";
  // Layer 0 has 0x4 and 0x8, and layer 1 still has 0x20 although it has no node, so together they
  // make 0x2C.
  EXPECT_EQ(c.motion.actFlagsAll, 0x2Cu);
  EXPECT_EQ(c.ResetActFlag(-1, 0xFF), 0u) << "both layers give 0";
  EXPECT_EQ(c.motion.actFlagsAll, 0u);
  EXPECT_EQ(c.SetActFlag2(0, 0x100), 0u);
  EXPECT_EQ(c.SetActFlag2(0, 0x1), 0x100u);
  EXPECT_EQ(c.motion.actFlags2All, 0x101u);
  EXPECT_EQ(c.ResetActFlag2(0, 0x100), 0x101u);
  EXPECT_EQ(c.motion.actFlags2All, 0x1u);
}

TEST_F(AnimLayerTest, OtherLayersAndCharactersWithoutAKindGiveNothing) {
  CCharMgr c;
  Bind(c);
  c.ChangeAnimation(kAtkAnim, 0, 1);
  // Changes and flags are refused for layers other than -1, 0 and 1, but the getters answer with
  // layer 0's animation instead of an error value.
  for (int32_t layer : {2, -2, 7}) {
    EXPECT_EQ(c.RequestAnimation(kRunAnim, layer, 1), 0) << layer;
    EXPECT_EQ(c.ChangeAnimation(kRunAnim, layer, 1), 0) << layer;
    EXPECT_EQ(c.SetActFlag(layer, 0x4), 0u) << layer;
    EXPECT_EQ(c.GetAnimation(layer), kAtkAnim) << layer;
    EXPECT_EQ(c.GetLastAnimation(layer), kAtkAnim) << layer;
  }
  EXPECT_EQ(c.layers[0].requestAnim, -1);
  EXPECT_EQ(c.layers[0].actFlags & 0x4, 0u);

  CCharMgr none;
  none.motion.objectSetIndex = -1;
  // The node is given, so the refusals below come from the missing kind alone.
  none.motion.layerNode[0] = &node0;
  EXPECT_EQ(none.RequestAnimation(0, 0, 1), 0);
  EXPECT_EQ(none.ChangeAnimation(0, -1, 1), 0);
  EXPECT_EQ(none.ChangeAnimationByName("ANI_WAIT", -1, 1), 0);
  EXPECT_EQ(none.HasAnimation("ANI_WAIT"), 0);
  EXPECT_EQ(none.GetAnimation(-1), -1);
  // The result is an empty string and not a null pointer; EXPECT_STREQ would tell the two apart.
  EXPECT_STREQ(none.GetAnimationName(-1), "");

  CCharMgr idle;
  Bind(idle);
  EXPECT_STREQ(idle.GetAnimationName(-1), "") << "no current animation";
  EXPECT_EQ(idle.HasAnimation("ANI_STAGGER"), 1);
  EXPECT_EQ(idle.HasAnimation("ANI_NONE"), 0);
  EXPECT_EQ(idle.ChangeAnimation(kAnimCount, 0, 1), 0) << "beyond the table";
}

TEST_F(AnimLayerTest, APartyCharacterStaggersAndSettlesItsFlashMarks) {
  CPlayer p;
  p.kind = 1;
  Bind(p);
  p.CacheAnimIndices(table.GetObjectSet(kind));
  game.ControlledCharacter = &p;
  // While this timer runs, a change plays ANI_STAGGER instead of the animation asked for. The call
  // still returns 1, so the result does not say which of the two started.
  p.motion.ailments.timers[13] = 5.0f;
  // The change turns a bonus above 0 into a latch of 1; the second change, with a bonus of 0, sets
  // the latch back to 0.
  p.flashGuardBonus = 3.0f;
  p.attrOverride = 2;
  // The change ends a flash move with 1.5 left, but further down one with 2.0 left is kept.
  main.flashMoveTime = 1.5f;
  p.layers[0].stunMul = 4.0f;
  EXPECT_EQ(p.ChangeAnimation(kAtkAnim, 0, 1), 1);
  EXPECT_EQ(p.GetAnimation(0), kStaggerAnim);
  EXPECT_EQ(p.flashGuardLatch, 1);
  EXPECT_EQ(p.attrOverride, 0);
  EXPECT_EQ(main.flashMoveTime, 0.0f);
  EXPECT_EQ(p.layers[0].stunMul, 1.0f);

  // Held by a monster it plays what was asked; a longer flash move stays.
  p.captureWord = 1;
  p.flashGuardBonus = 0.0f;
  main.flashMoveTime = 2.0f;
  EXPECT_EQ(p.ChangeAnimation(kAtkAnim, 0, 1), 1);
  EXPECT_EQ(p.GetAnimation(0), kAtkAnim);
  EXPECT_EQ(p.flashGuardLatch, 0);
  EXPECT_EQ(main.flashMoveTime, 2.0f);
  // p is local to this test, so the game must not keep pointing at it.
  game.ControlledCharacter = nullptr;
}

TEST_F(AnimLayerTest, AChangeInsideTheUpdateDoesNotWaitOnItsOwnLock) {
  CCharMgr c;
  Bind(c);
  c.SpinLock();  // as the character's update holds it
  // Written by one thread and read by the other, so it has to be atomic.
  std::atomic<bool> otherDone{false};
  std::thread other([&] {
    c.ChangeAnimation(kRunAnim, 0, 1);
    otherDone = true;
  });
  // Gives the other thread time to reach the lock. If it is slower than that, the checks still
  // hold, since it cannot finish before the unlock.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(c.ChangeAnimation(kAtkAnim, 0, 1), 1) << "the holder goes on at once";
  // The change made by the holder must not release the lock on its way out, or the other thread
  // would get in during the update.
  EXPECT_EQ(c.lockHeld, 1);
  EXPECT_FALSE(otherDone) << "another thread waits";
  c.SpinUnlock();
  // The other thread must have ended before its result is read. Its change runs after the unlock,
  // so ANI_RUN replaces ANI_ATK.
  other.join();
  EXPECT_TRUE(otherDone);
  EXPECT_EQ(c.GetAnimation(0), kRunAnim);
  EXPECT_EQ(c.lockHeld, 0);
}

TEST_F(AnimLayerTest, TimersFallOncePerWholeTickOfMeasuredTime) {
  SystemData& data = GetSystemData();
  data.SetByte(kSysFrameRate, 1);  // 60 frames a second
  DecodeFrameRate();
  CCharMgr c;
  // Words 0, 2 and 4 count down, while word 1 keeps its value.
  c.timerWords[0] = 2;
  c.timerWords[2] = 1;
  c.timerWords[4] = 0;
  c.timerWords[1] = 5;  // a plain value
  struct Step {
    uint64_t frameMicro;
    int32_t word0;
  };
  // Half a tick a frame: every second frame counts; a frame of two ticks
  // still takes one.
  const Step steps[] = {{16667, 2}, {16667, 1}, {66667, 0}, {16667, 0}};
  for (const Step& s : steps) {
    // A tick is about 33333 microseconds, so 16667 is half of one. Word 0 goes from 2 to 1 on the
    // second frame, when the halves add up, and to 0 on the third, where two ticks at once still
    // take just 1.
    SetMeasuredFrameTime(s.frameMicro);
    c.StepTimers();
    EXPECT_EQ(c.timerWords[0], s.word0);
  }
  EXPECT_EQ(c.timerWords[2], 0);
  EXPECT_EQ(c.timerWords[4], 0) << "never below 0";
  EXPECT_EQ(c.timerWords[1], 5);

  // Within one frame of the game a second call does nothing.
  GraphicSystem kernel{};
  game.kernel = &kernel;
  // The frame counter tells the calls apart: two calls at 40 take word 0 from 3 to 2, and the next
  // call at 41 takes it to 1.
  kernel.frame_counter = 40;
  c.timerWords[0] = 3;
  SetMeasuredFrameTime(66667);
  c.StepTimers();
  c.StepTimers();
  EXPECT_EQ(c.timerWords[0], 2);
  kernel.frame_counter = 41;
  c.StepTimers();
  EXPECT_EQ(c.timerWords[0], 1);
  // The kernel is a local object, so the pointer is cleared first. The frame rate is then decoded
  // again and the measured step reset, so later tests do not run at this rate.
  game.kernel = nullptr;
  data.SetByte(kSysFrameRate, 0);
  DecodeFrameRate();
  ResetFrameStepValues();
}

TEST_F(AnimLayerTest, SmallGettersCombineTheLayers) {
  CCharMgr c;
  struct Pow {
    float p0, p1, result;
  };
  // In each row the result is the larger of the two layers' values, whichever layer has it.
  for (const Pow& row : {Pow{1.0f, 2.5f, 2.5f}, Pow{1.5f, 2.5f, 2.5f}, Pow{1.5f, 1.0f, 1.5f}, Pow{3.0f, 2.0f, 3.0f}}) {
    c.layers[0].hitFloatPow = row.p0;
    c.layers[1].hitFloatPow = row.p1;
    EXPECT_EQ(c.GetHitFloatPow(), row.result) << row.p0 << " " << row.p1;
  }
  c.layers[0].motionFrame = 12.0f;
  c.layers[0].blendFrame = 4.0f;
  EXPECT_EQ(c.GetMotionFrame(0), 12.0f);
  // As soon as some of the blend is left, the frame comes from blendFrame, 4, instead of
  // motionFrame, 12.
  c.layers[0].blendLeft = 0.5f;
  EXPECT_EQ(c.GetMotionFrame(0), 4.0f);
  c.layers[1].motionFrame = 8.0f;
  EXPECT_EQ(c.GetMotionFrame(1), 8.0f) << "the layer as given, active or not";

  c.layers[0].mutekiTime = 3.0f;
  c.layers[1].mutekiTime = 6.0f;
  // The larger of the two layers' times, 3 and 6, is returned.
  EXPECT_EQ(c.GetMutekiTime(), 6.0f);
  CPlayer p;
  p.kind = 1;
  p.layers[0].mutekiTime = 4.0f;
  EXPECT_EQ(p.GetMutekiTime(), 4.0f);
  // The flash move time belongs to the party and not to a character: it replaces the player's 4
  // with 20, but does not touch the answer for c.
  main.flashMoveTime = 20.0f;
  EXPECT_EQ(p.GetMutekiTime(), 20.0f) << "a flash move answers instead";
  EXPECT_EQ(c.GetMutekiTime(), 6.0f);
  main.flashMoveTime = 0.0f;
}

TEST_F(AnimLayerTest, ClipNamesComeFromTheModelsMotionControllers) {
  MotionControllerSpec spec;
  // The numbers after each name are the first and last frame: "open" covers 0 to 30, "open_keep"
  // 30 to 40 and "close" 40 to 50. The queue holds positions in this list, so {1, 2} ends with
  // "open_keep".
  spec.clips = {{"close", 40, 50, 0}, {"open", 0, 30, 0}, {"open_keep", 30, 40, 0}};
  spec.queue = {1, 2};
  std::vector<uint8_t> playing = WriteMotionController(spec);
  spec.queue = {};
  std::vector<uint8_t> empty = WriteMotionController(spec);
  spec.queue = {0};
  std::vector<uint8_t> closing = WriteMotionController(spec);
  const char* name = nullptr;

  // The last queued clip of the first controller with a queue.
  hidden.m_plugtag[6] = kMotionControllerTag;
  // The controller in slot 6 has an empty queue, so the search goes on to slot 7. Once slot 6 gets
  // a queue of its own, it answers first.
  hidden.m_plugdata[6] = empty.data();
  hidden.m_plugtag[7] = kMotionControllerTag;
  hidden.m_plugdata[7] = closing.data();
  EXPECT_EQ(GetPlayingClipName(&hidden, &name), 1);
  EXPECT_STREQ(name, "close");
  hidden.m_plugdata[6] = playing.data();
  EXPECT_EQ(GetPlayingClipName(&hidden, &name), 1);
  EXPECT_STREQ(name, "open_keep");
  EXPECT_EQ(GetPlayingClipName(&shown, &name), 0) << "no controller";

  // The clip at the character's frame: layer 0's, or the parent node's.
  CCharMgr c;
  Bind(c);
  // Frame 10 lies within 0 to 30, which is "open".
  c.layers[0].motionFrame = 10.0f;
  name = nullptr;
  EXPECT_EQ(c.GetModelClipName(&hidden, &name), 1);
  EXPECT_STREQ(name, "open");
  hidden.m_parent = &node1;
  // With a parent, its time of 35 is used instead of the layer's frame 10, and 35 lies in
  // "open_keep".
  node1.m_time = 35.0f;
  EXPECT_EQ(c.GetModelClipName(&hidden, &name), 1);
  EXPECT_STREQ(name, "open_keep");
  hidden.m_parent = nullptr;
  // A timer node of the kind shows the clip at its own time, before its
  // parent's; other nodes of the list leave the frame alone.
  ASSERT_EQ(table.InitGTSet(kind, 2), 1);
  table.GetObjectSet(kind)->timerNodes[0].node = &shown;
  table.GetObjectSet(kind)->timerNodes[1].node = &hidden;
  // The node's own time and its parent's time fall into different clips, so the name shows which
  // of them was used.
  hidden.m_time = 35.0f;
  hidden.m_parent = &node1;
  node1.m_time = 5.0f;
  EXPECT_EQ(c.GetModelClipName(&hidden, &name), 1);
  EXPECT_STREQ(name, "open_keep");
  // The node is no longer in the timer list, so the parent's time of 5 counts again and gives
  // "open".
  table.GetObjectSet(kind)->timerNodes[1].node = &node0;
  EXPECT_EQ(c.GetModelClipName(&hidden, &name), 1);
  EXPECT_STREQ(name, "open");
  hidden.m_parent = nullptr;
  // One controller is left and its queue is empty, so no clip name can be found.
  hidden.m_plugdata[6] = empty.data();
  hidden.m_plugtag[7] = 0;
  EXPECT_EQ(c.GetModelClipName(&hidden, &name), 0);
  hidden.m_plugtag[6] = 0;
  // The node belongs to the fixture and outlives the local buffers, so its pointers into them are
  // cleared before the buffers go.
  hidden.m_plugdata[6] = hidden.m_plugdata[7] = nullptr;
}

}  // namespace
