// Combat and state commands: the layer's hit values, act flags on both
// layers, hit nodes, state bits kept for the next change, properties by
// index, the stun multiplier, the aura and the roar.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "platform/crt.h"
#include "tests/support/action_call.h"
#include "tests/support/action_char.h"
#include "tests/support/action_script_writer.h"
#include "tests/support/model_nodes.h"
#include "tests/chardef/action_codes.h"

namespace {

class StateCommandTest : public ActionCharTest {
protected:
  ActionCall call;
};

TEST_F(StateCommandTest, HitValuesGoToTheRunningLayer) {
  struct Case {
    const char* name;
    uint16_t op;
    // layer is the layer whose script runs the command, and layerArg is the command's own
    // argument: -1 fits either layer, while a number that is not the running layer makes the
    // command write nothing and still return 2.
    int32_t layer, layerArg;
    ActionCall::Arg value;
    // These are the values expected afterwards. The row that asks for a slow time of -5 expects 0,
    // since a negative time is stored as 0.
    int32_t stop, slow;
    float power;
  };
  const Case cases[] = {
      {"hit stop", kSetHitStopTime, 1, -1, 9, 9, 0, 1.0f},
      {"hit stop, other layer", kSetHitStopTime, 1, 0, 9, 2, 0, 1.0f},
      {"hit slow", kSetHitSlowTime, 0, 0, 6, 2, 6, 1.0f},
      {"hit slow below 0", kSetHitSlowTime, 0, -1, -5, 2, 0, 1.0f},
      {"float power", kSetHitFloatPow, 1, 1, 2.5f, 2, 0, 2.5f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CCharMgr c;
    // The stop time and power start at values that the commands in the table do not write, so a
    // layer that was passed over can be told from one that was set.
    for (AnimLayer& l : c.layers) l.hitStopTime = 2, l.hitFloatPow = 1.0f;
    ASSERT_EQ(call(k.op, c, k.layer, {k.layerArg, k.value}), 2);
    const AnimLayer& l = c.layers[k.layer];
    EXPECT_EQ(l.hitStopTime, k.stop);
    EXPECT_EQ(l.hitSlowTime, k.slow);
    EXPECT_EQ(l.hitFloatPow, k.power);
    EXPECT_EQ(c.layers[1 - k.layer].hitStopTime, 2);
  }
}

TEST_F(StateCommandTest, InvulnerabilityAndTheAttackFlagOfTheRunningLayer) {
  CCharMgr c;
  // This command has no layer argument; it writes to the layer that runs it.
  call(kSetMutekiTime, c, 1, {12});
  EXPECT_EQ(c.layers[1].mutekiTime, 12.0f);
  EXPECT_EQ(c.layers[0].mutekiTime, 0.0f);
  c.layers[0].attackFlag = 3;
  call(kAttackFlag, c, 1, {1});
  EXPECT_EQ(c.layers[1].attackFlag, 1);
  // Layer 1 now has 1 and layer 0 still has 3. The combined value covers both layers, where a copy
  // of the last flag written would read 1.
  EXPECT_EQ(c.attackFlagAny, 3);
}

TEST_F(StateCommandTest, ActFlagsOfEitherLayerFromTheOther) {
  CCharMgr c;
  // Both layers are bound, so that a command given -1 has two layers to write to.
  Bind(c, true);
  call(kSetActFlag, c, 1, {-1, 0x30});
  EXPECT_EQ(c.layers[0].actFlags & 0x30, 0x30u);
  EXPECT_EQ(c.layers[1].actFlags & 0x30, 0x30u);
  EXPECT_EQ(c.motion.actFlagsAll & 0x30, 0x30u);
  call(kSetActFlag, c, 1, {0, 0x40});
  EXPECT_EQ(c.layers[0].actFlags & 0x40, 0u) << "layer 0's flags from layer 1's script: no";
  // Both layers start at 0x5; taking away 0x1 leaves 0x4, which shows that the other bits are
  // kept.
  c.layers[0].actFlags2 = c.layers[1].actFlags2 = 0x5;
  call(kResetActFlag2, c, 0, {-1, 0x1});
  EXPECT_EQ(c.layers[0].actFlags2, 0x4u);
  EXPECT_EQ(c.layers[1].actFlags2, 0x4u);
}

TEST_F(StateCommandTest, AHitNodeHasOneKind) {
  ModelNode* root = NewArenaModel("body", "body");
  ModelNode* fists[] = {AddNamedChild(root, "fist"), AddNamedChild(root, "fist")};
  ModelNode* foot = AddNamedChild(root, "foot");
  CCharMgr c;
  c.motion.model = root;
  // 0x200 is the bit of kind 1, and 0x20 lies outside the kind bits 0xE00. Setting kind 2 must
  // swap 0x200 for 0x800 and leave 0x20 alone, which gives 0x820. Both nodes named "fist" are
  // changed.
  for (ModelNode* f : fists) f->m_attr |= 0x200 | 0x20;
  call(kSetAtariFlag, c, 0, {"fist", 2});
  for (ModelNode* f : fists) EXPECT_EQ(f->m_attr & 0xE20, 0x820u);
  EXPECT_EQ(foot->m_attr & 0xE00, 0u);
  // A kind of 7 ends up as the bit 0x400.
  call(kSetAtariFlag, c, 0, {"foot", 7});
  EXPECT_EQ(foot->m_attr & 0xE00, 0x400u);
  // A reset clears the bit of the kind it names and no other, so kind 1 leaves the 0x800 of kind 2
  // in place.
  call(kResetAtariFlag, c, 0, {"fist", 1});
  EXPECT_EQ(fists[0]->m_attr & 0xE00, 0x800u) << "kind 1's bit was not set";
  call(kResetAtariFlag, c, 0, {"fist", 2});
  for (ModelNode* f : fists) EXPECT_EQ(f->m_attr & 0xE00, 0u);
  // The character lets go of the model first, so it does not hold a pointer to freed nodes when it
  // is destroyed. The root's own memory is freed last, after ReleaseModel has worked on it.
  c.motion.model = nullptr;
  ReleaseModel(root, 0);
  MemFree(root);
}

TEST_F(StateCommandTest, SetInfoFlagKeepsTheBitsOfBeforeTheFirstCall) {
  const int32_t anim = Anim("ANI_A", ActionScriptWriter().End());
  CCharMgr c;
  Bind(c);
  // The first call adds 0x100 to 0x11, giving 0x111, and the second removes 0x1, giving 0x110. The
  // saved bits must stay 0x11: if the second call saved again, they would read 0x111.
  c.motion.stateBits = 0x11;
  call(kSetInfoFlag, c, 0, {-1, 1, 0x100});
  call(kSetInfoFlag, c, 1, {-1, 0, 0x1});
  EXPECT_EQ(c.motion.stateBits, 0x110u);
  EXPECT_EQ(c.layers[0].savedStateBits, 0x11);
  EXPECT_EQ(c.layers[1].savedStateBits, 0x11);
  call(kSetInfoFlag, c, 0, {1, 1, 0x2});
  EXPECT_EQ(c.motion.stateBits, 0x110u) << "other layer";
  // The change puts the saved bits back, which drops the added 0x100 and returns the removed 0x1.
  ASSERT_EQ(c.ChangeAnimation(anim, 0, 1), 1);
  EXPECT_EQ(c.motion.stateBits, 0x11u);
}

TEST_F(StateCommandTest, SetChrWorkWritesKnownIndicesOnly) {
  CCharMgr c;
  c.kind = 4;
  // Index 25 is the first propWordA entry and 26 the second; index 30 is the second propFloat
  // entry and takes a float.
  call(kSetChrWork, c, 0, {-1, 25, 7});
  EXPECT_EQ(c.motion.propWordA[0], 7);
  call(kSetChrWork, c, 0, {0, 30, 1.75f});
  EXPECT_EQ(c.motion.propFloat[1], 1.75f);
  call(kSetChrWork, c, 0, {1, 26, 9});
  EXPECT_EQ(c.motion.propWordA[1], 0) << "other layer";
  CharMotion before;
  // A byte copy also carries the padding, which a plain assignment need not do, so the memcmp
  // below can compare the whole structure.
  std::memcpy(static_cast<void*>(&before), &c.motion, sizeof before);
  for (int32_t index : {-3, 40, 57, 69, 100000}) call(kSetChrWork, c, 0, {-1, index, 5});
  EXPECT_EQ(std::memcmp(&before, &c.motion, sizeof before), 0);
  // moveSpeed belongs to the layer and not to the motion, so the memcmp above does not cover it.
  EXPECT_EQ(c.layers[0].moveSpeed, 0.0f);
}

TEST_F(StateCommandTest, OnlyAPartyCharacterTakesAStunMultiplier) {
  struct Case {
    const char* name;
    uint32_t kind;
    int32_t layer, layerArg;
    // l0 and l1 are the multipliers expected on the two layers; 1.0 is the untouched value, and a
    // negative request is stored as 0.
    float value, l0, l1;
  };
  const Case cases[] = {
      {"both layers", 1, 1, -1, 2.5f, 2.5f, 2.5f},
      {"the running layer", 1, 1, 1, 2.5f, 1.0f, 2.5f},
      {"another layer", 1, 1, 0, 2.5f, 1.0f, 1.0f},
      {"below 0", 1, 0, 0, -4.0f, 0.0f, 1.0f},
      {"a monster", 4, 0, -1, 2.5f, 1.0f, 1.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CPlayer p;
    // The object is a CPlayer even in the monster row, so the refusal depends on kind and not on
    // the class.
    p.kind = k.kind;
    call(kSetStunMul, p, k.layer, {k.layerArg, k.value});
    EXPECT_EQ(p.layers[0].stunMul, k.l0);
    EXPECT_EQ(p.layers[1].stunMul, k.l1);
  }
}

TEST_F(StateCommandTest, TheAuraLastsByTheSkillLevelAndNotForAnEmptySlot) {
  SkillSlot& slot = main.members[1].skills[3];
  // The slot belongs to the shared party data, so its contents are kept and put back at the end.
  const SkillSlot kept = slot;
  CPlayer p;
  p.kind = 1;
  slot.gathered = 0;
  slot.level = 2;
  call(kChaoticAura, p, 0, {-1});
  EXPECT_EQ(p.motion.ailments.timers[kAilmentAura], 600.0f);
  // The timer still holds 600 from the call before, so the 0 below shows that an empty slot clears
  // a running aura and does not just fail to start one.
  slot.gathered = -1;
  call(kChaoticAura, p, 0, {-1});
  EXPECT_EQ(p.motion.ailments.timers[kAilmentAura], 0.0f) << "an empty slot";
  slot = kept;
}

// Sets up a level 20 monster and a living party member 3 units away from it. The tests vary the
// levels, the range and the member's state, then run kRoar and look at the member's fear timer or
// animation.
class RoarTest : public StateCommandTest {
protected:
  void SetUp() override {
    StateCommandTest::SetUp();
    fearS = Anim("ANI_FEAR_S", ActionScriptWriter().End());
    stagger = Anim("ANI_STAGGER", ActionScriptWriter().End());
    stepF = Anim("ANI_STEP_F", ActionScriptWriter().End());
    wait = Anim("ANI_WAIT", ActionScriptWriter().End());
    roarer = new CCharMgr();
    roarer->kind = 4;
    roarer->status.level = 20;
    member = new CPlayer();
    member->kind = 1;
    Bind(*member);
    // The member's step animation is entered by hand; the mode 2 test relies on it to have the
    // member count as stepping.
    member->playerAnims[kPlayerAnimStepF] = stepF;
    member->SetPos(3.0f, 0.0f, 0.0f);
    member->motion.activityLevel = 1.0f;
    member->status.hp = 10.0f;
  }
  void TearDown() override {
    delete roarer;
    delete member;
    StateCommandTest::TearDown();
  }
  // Whether the member was frightened (fear timer set) by the roar.
  bool Frightened(int32_t mode, float range = 5.0f) {
    // The timer and the animation are reset before each roar, so the result does not depend on an
    // earlier one.
    member->motion.ailments.timers[kAilmentFear] = 0.0f;
    member->ChangeAnimation(wait, -1, 1);
    call(kRoar, *roarer, 0, {-1, mode, range});
    return member->motion.ailments.timers[kAilmentFear] == 150.0f;
  }
  int32_t fearS = -1, stagger = -1, stepF = -1, wait = -1;
  CCharMgr* roarer = nullptr;
  CPlayer* member = nullptr;
};

TEST_F(RoarTest, LevelsFarAboveTheRoarerShrugItOff) {
  // The member is 5 levels above the roarer, where mode 1 never frightens. At 4 levels above, a
  // roll decides, and at the same level the roar works.
  member->status.level = 25;
  for (uint32_t seed = 1; seed <= 40; ++seed) EXPECT_FALSE(Frightened(1)) << seed;
  member->status.level = 30;
  for (uint32_t seed = 1; seed <= 5; ++seed) EXPECT_TRUE(Frightened(0)) << "mode 0 ignores levels";
  EXPECT_EQ(member->layers[0].curAnim, fearS);

  member->status.level = 24;
  int32_t counted[2] = {};
  for (uint32_t n = 1; n <= 60; ++n) {
    const uint32_t seed = n * 2654435761u;  // first draws spread over the range
    // The generator is seeded twice with the same value: once to predict the roll, and once so
    // that the roar draws that same number. This holds only while the roar makes the first draw
    // inside Frightened.
    crt::srand(seed);
    // The roar works on remainders 800 to 999, which is about one time in five.
    const bool rollPasses = crt::rand() % 1000 >= 800;
    crt::srand(seed);
    EXPECT_EQ(Frightened(1), rollPasses) << seed;
    ++counted[rollPasses ? 1 : 0];
  }
  // Both outcomes must have come up, otherwise the loop would have tested just one side of the
  // roll.
  EXPECT_GT(counted[0], 0);
  EXPECT_GT(counted[1], 0);
  member->status.level = 20;
  EXPECT_TRUE(Frightened(1)) << "level with the roarer";
}

TEST_F(RoarTest, WhoIsInReachAndWhoRoars) {
  // The distance must be less than the range: 3.0 does not reach a member at 3.0, but 3.01 does.
  EXPECT_FALSE(Frightened(0, 3.0f)) << "at exactly the range";
  EXPECT_TRUE(Frightened(0, 3.01f));
  member->motion.activityLevel = 0.0f;
  EXPECT_FALSE(Frightened(0)) << "not present";
  member->motion.activityLevel = 1.0f;
  // An hp of 0.5 is above 0 and still counts as fallen.
  member->status.hp = 0.5f;
  EXPECT_FALSE(Frightened(0)) << "fallen";
  member->status.hp = 10.0f;
  roarer->kind = 1;
  EXPECT_FALSE(Frightened(0)) << "a party character does not roar";
  roarer->kind = 4;
  // Frightened runs its roar on layer 0 with -1, so this case clears the timer and calls the
  // command itself, from layer 1 with an argument of 0.
  member->motion.ailments.timers[kAilmentFear] = 0.0f;
  call(kRoar, *roarer, 1, {0, 0, 5.0f});
  EXPECT_EQ(member->motion.ailments.timers[kAilmentFear], 0.0f) << "another layer";
}

TEST_F(RoarTest, ModeTwoStaggersUnlessTheMemberSteps) {
  member->ChangeAnimation(stepF, -1, 1);
  call(kRoar, *roarer, 0, {-1, 2, 5.0f});
  EXPECT_EQ(member->layers[0].curAnim, stepF);
  member->ChangeAnimation(wait, -1, 1);
  call(kRoar, *roarer, 0, {-1, 2, 5.0f});
  EXPECT_EQ(member->layers[0].curAnim, stagger);
  EXPECT_EQ(member->motion.ailments.timers[kAilmentFear], 0.0f);

  // Mode 3 staggers too, but compares levels first.
  member->ChangeAnimation(wait, -1, 1);
  // The member is 10 levels above the roarer and keeps waiting; at the roarer's own level the same
  // call staggers it.
  member->status.level = 30;
  call(kRoar, *roarer, 0, {-1, 3, 5.0f});
  EXPECT_EQ(member->layers[0].curAnim, wait);
  member->status.level = 20;
  call(kRoar, *roarer, 0, {-1, 3, 5.0f});
  EXPECT_EQ(member->layers[0].curAnim, stagger);
}

}  // namespace
