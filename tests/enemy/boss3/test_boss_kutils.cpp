// The third boss family's toolkit: easing, angle differences and turn
// steps, the facing toward the target, the stun lock, the node matrix hook
// and the deck.
#include <gtest/gtest.h>

#include <cmath>

#include "enemy/boss3/boss_kutils.h"
#include "enemy/boss3/mons_b055.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/monster_fixture.h"

namespace {

constexpr float kPiF = 3.14159265f;
// Rounded to six digits. At 350 degrees the error is about 2.6e-6, still within the 1e-5 that the
// angle tests allow.
constexpr float kDeg = 0.0174533f;

TEST(BossKUtilsAngles, StepAngleStepsByTheLimitAndLandsWithinIt) {
  const struct {
    float limit, current, goal, expected;
    const char* what;
  } rows[] = {
      {0.0f, 1.0f, 2.0f, 1.0f, "limit 0: no turn"},
      {kPiF, 1.0f, 2.0f, 1.0f, "limit pi: no turn"},
      {4.0f, 1.0f, 2.0f, 1.0f, "limit above pi: no turn"},
      {0.0f, -1.0f, 2.0f, 2.0f * kPiF - 1.0f, "no turn, wrapped"},
      {0.2f, 1.0f, 1.3f, 1.3f, "goal 1.5 L ahead: lands"},
      {0.2f, 1.0f, 1.5f, 1.2f, "goal 2.5 L ahead: one step"},
      {0.2f, 1.0f, 0.5f, 0.8f, "goal behind: steps down"},
      {0.2f, 6.2f, 0.1f, 0.1f, "across the wrap"},
      {0.2f, 0.1f, 5.9f, 2.0f * kPiF - 0.1f, "down across the wrap"},
      {-0.2f, 1.0f, 1.5f, 0.8f, "negative: away from the goal"},
      {-0.2f, 1.0f, 1.1f, 0.8f, "negative: never lands"},
      {-4.0f, 1.0f, 1.5f, 1.5f + kPiF, "below -pi: the opposite at once"},
      {0.2f, 7.0f, 7.0f, 7.0f - 2.0f * kPiF, "on the goal, wrapped"},
  };
  for (const auto& r : rows) {
    const float got = CBossKUtils::StepAngle(r.limit, r.current, r.goal);
    EXPECT_NEAR(got, r.expected, 1e-5f) << r.what;
    // The result is wrapped in each row, including those where a limit of 0 or of pi and more
    // means no turn.
    EXPECT_GE(got, 0.0f) << r.what;
    EXPECT_LE(got, 2.0f * kPiF) << r.what;
  }
}

// The curve is 3t^2 - 2t^3 with t held to 0 to 1. At t = 0.25 it gives 0.1875 - 0.03125 = 0.15625,
// so 10 to 20 yields 11.5625.
TEST(BossKUtilsAngles, SmoothLerpHoldsItsEndsExactly) {
  const float from = 10.0f, to = 20.0f;
  const struct {
    float t, expected;
  } rows[] = {{-1.0f, 10.0f}, {0.0f, 10.0f},        {1.19e-7f, 10.0f}, {0.25f, 11.5625f},
              {0.5f, 15.0f},  {0.9999999f, 20.0f}, {1.0f, 20.0f},     {2.0f, 20.0f}};
  for (const auto& r : rows) EXPECT_NEAR(CBossKUtils::SmoothLerp(&from, &to, &r.t), r.expected, 1e-5f) << r.t;
  const float tiny = 1.19e-7f, one = 1.0f;
  // Exact equality is asked here, not a tolerance: a t this close to 0 must return the start value
  // itself, so that a finished movement leaves no rounding error.
  EXPECT_EQ(CBossKUtils::SmoothLerp(&from, &to, &tiny), from);
  EXPECT_EQ(CBossKUtils::SmoothLerp(&from, &to, &one), to);
}

// The start is moved by a whole turn to lie next to the goal, so 350 degrees becomes -10 and the
// angle rises by 20 degrees through 0 instead of falling by 340.
TEST(BossKUtilsAngles, SmoothLerpAngleTakesTheShorterArcAndEndsOnTo) {
  const float from = 350.0f * kDeg, to = 10.0f * kDeg;
  float previous = CBossKUtils::SmoothLerpAngle(from, to, 0.0f);
  EXPECT_NEAR(previous, -10.0f * kDeg, 1e-5f);
  EXPECT_NEAR(CBossKUtils::SmoothLerpAngle(from, to, 0.5f), 0.0f, 1e-5f) << "through 0 degrees";
  for (float t = 0.05f; t < 1.0f; t += 0.05f) {
    const float now = CBossKUtils::SmoothLerpAngle(from, to, t);
    // A strict rise at each step shows that the path never turns back or jumps a whole turn on the
    // way.
    EXPECT_GT(now, previous) << t;
    EXPECT_LE(now, to) << t;
    previous = now;
  }
  EXPECT_EQ(CBossKUtils::SmoothLerpAngle(from, to, 1.0f), to);
  // The end value is returned as it was given: 370 degrees stays 370 and does not become 10.
  const float far = 370.0f * kDeg;
  EXPECT_EQ(CBossKUtils::SmoothLerpAngle(from, far, 1.0f), far) << "not a wrapped copy";
}

// The result is b - a, folded to the shorter way round, and positive when b lies ahead of a. From
// 200 to 10 degrees the difference is -190, which folds to 170.
TEST(BossKUtilsAngles, AngleDiffFoldsAcrossTheWrap) {
  const struct {
    float a, b, expected;
  } rows[] = {{350.0f * kDeg, 10.0f * kDeg, 20.0f * kDeg},
              {10.0f * kDeg, 350.0f * kDeg, -20.0f * kDeg},
              {-10.0f * kDeg, 10.0f * kDeg, 20.0f * kDeg},
              {0.0f, 90.0f * kDeg, 90.0f * kDeg},
              {200.0f * kDeg, 10.0f * kDeg, 170.0f * kDeg},
              {7.0f, 7.0f - 2.0f * kPiF, 0.0f}};
  for (const auto& r : rows) EXPECT_NEAR(CBossKUtils::AngleDiff(r.a, r.b), r.expected, 1e-5f) << r.a << " " << r.b;
}

class BossKUtilsTest : public MonsterFixture {};

// A facing of yaw points along (-sin yaw, -cos yaw). With no target the leader is used: the offset
// (-2, 8) from the boss at (2, 2) has the length sqrt(68).
TEST_F(BossKUtilsTest, TargetYawLooksAtTheTargetOrTheLeader) {
  auto* boss = static_cast<CBossKUtils*>(Spawn(0x97, Vec4{2.0f, 2.0f, 0.0f, 1.0f}));
  TickChar* other = AddMember(1, -1);
  other->SetPos(12.0f, 2.0f, 0.0f);
  const struct {
    CCharMgr* target;
    float dx, dy;  // the facing that looks at it
  } rows[] = {{nullptr, -2.0f / std::sqrt(68.0f), 8.0f / std::sqrt(68.0f)}, {other, 1.0f, 0.0f}};
  for (const auto& r : rows) {
    boss->motion.target = r.target;
    const float yaw = CBossKUtils::GetTargetYaw(*boss);
    EXPECT_NEAR(-std::sin(yaw), r.dx, 1e-4f) << (r.target == nullptr ? "leader" : "target");
    EXPECT_NEAR(-std::cos(yaw), r.dy, 1e-4f) << (r.target == nullptr ? "leader" : "target");
  }
}

TEST_F(BossKUtilsTest, StunLockHoldsTheThresholdAndUnlockGivesItBack) {
  auto* boss = static_cast<CBossKUtils*>(Spawn(0x97));
  EXPECT_EQ(boss->stunLockOn, 0) << "the factory zeroes the lock";
  EXPECT_EQ(boss->savedStunThreshold, 0u);
  ModelNode layer{};  // setting act flags needs a layer node
  boss->motion.layerNode[0] = &layer;
  boss->motion.stunResistance = 250;
  boss->motion.stunPoints = 40;
  boss->LockStun();
  EXPECT_EQ(boss->motion.stunResistance, 999999);
  EXPECT_EQ(boss->motion.stunPoints, 0);
  EXPECT_EQ(boss->motion.actFlags2All & 0x1u, 0x1u);
  // A second lock must not save the raised 999999 as the threshold, or the unlock would leave the
  // boss with it for good.
  boss->LockStun();
  EXPECT_EQ(boss->savedStunThreshold, 250u) << "a second lock keeps the real threshold";
  // Points gathered during the lock are dropped at the unlock, so they cannot stun the boss
  // straight away.
  boss->motion.stunPoints = 7;
  boss->UnlockStun();
  EXPECT_EQ(boss->stunLockOn, 0);
  EXPECT_EQ(boss->motion.stunResistance, 250);
  EXPECT_EQ(boss->motion.stunPoints, 0);
  EXPECT_EQ(boss->motion.actFlags2All & 0x1u, 0u);
  // A new threshold set after the unlock must survive another unlock; without the check of
  // stunLockOn the old 250 would come back.
  boss->motion.stunResistance = 90;
  boss->UnlockStun();
  EXPECT_EQ(boss->motion.stunResistance, 90) << "unlocking an unlocked boss changes nothing";
  // The layer node is a local object, so the boss must not keep its address beyond the test.
  boss->motion.layerNode[0] = nullptr;
}

TEST_F(BossKUtilsTest, HookBindsToItsNodeAndAMissingNodeLeavesItOff) {
  auto* boss = static_cast<CBossKUtils*>(Spawn(0x97));
  boss->motion.model = model_tree::Root();
  // The arm hangs two levels below the root, so Bind has to search the whole tree and not just the
  // root's children.
  ModelNode* arm = model_tree::Child(model_tree::Child(boss->motion.model, "body"), "Null_Rarm02");
  NodeMatrixHook hook, missing;
  EXPECT_EQ(hook.Bind(*boss, "Null_Rarm02"), 1);
  EXPECT_EQ(hook.node, arm);
  // The node points at the matrix inside the hook and holds no copy. The hook must therefore stay
  // in place for as long as the node uses it, and later changes to the matrix take effect
  // directly.
  EXPECT_EQ(arm->m_override, &hook.matrix);
  Mat44 identity;
  identity.SetIdentity();
  // The matrix starts as the identity, so binding alone does not distort the node.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(hook.matrix.m[k], identity.m[k]) << k;
  EXPECT_EQ(missing.Bind(*boss, "Null_Larm02"), 0);
  EXPECT_EQ(missing.node, nullptr);
  // The child nodes are released before the root's own memory, and the pointer is then cleared so
  // the boss no longer refers to a freed model.
  ReleaseModel(boss->motion.model, 0);
  MemFree(boss->motion.model);
  boss->motion.model = nullptr;
}

// The fade is at its full count in both rows, so the death timer alone makes the difference: 25
// lets the boss go and frees the camera, 19 leaves both as they were.
TEST_F(BossKUtilsTest, TheFamilysDeathLetsTheCurrentBossGoUnderACoveringFade) {
  const struct {
    float deathTimer;
    bool released;
  } rows[] = {{25.0f, true}, {19.0f, false}};
  for (const auto& r : rows) {
    auto* boss = static_cast<CMonsB056*>(Spawn(0x98));
    boss->status.hp = 0.0f;
    boss->motion.deathTimer = r.deathTimer;
    game.currentBoss = boss;
    game.EventStateBits = 0x1;
    game.sceneFade.mode = 2;
    game.sceneFade.count = game.sceneFade.total = 10;
    main.camera.specialMode = 2;
    EXPECT_EQ(boss->ProcessDeath(0), 0);
    EXPECT_EQ(game.currentBoss, r.released ? nullptr : boss) << r.deathTimer;
    EXPECT_EQ(main.camera.specialMode, r.released ? 0 : 2) << r.deathTimer;
  }
  // The second row leaves its boss registered, so the pointer is cleared before the fixture is
  // torn down.
  game.currentBoss = nullptr;
}

// The character at digitAt is read as a table index. "e1009" at 1 gives slot 1, "e3009" gives 3,
// which a table of three does not have, and "xe" has a letter there. The last two are refused and
// the table stays empty.
TEST_F(BossKUtilsTest, AMinionTakesTheTableSlotOfItsKindDigit) {
  CMonster* boss = Spawn(0x8c);
  boss->SetTypeName("b007");
  EXPECT_EQ(CBossKUtils::FindBoss("b007"), boss);
  EXPECT_EQ(CBossKUtils::FindBoss("b003"), nullptr);
  const struct {
    const char* kind;
    int32_t digitAt;
    int32_t slot;  // -1 refused
  } rows[] = {{"2e700x", 0, 2}, {"e1009", 1, 1}, {"e3009", 1, -1}, {"xe", 1, -1}};
  for (const auto& r : rows) {
    CCharMgr* table[3] = {};
    CMonster* minion = Spawn(0x7d);
    minion->SetTypeName(r.kind);
    EXPECT_EQ(CBossKUtils::RegisterMinion(table, 3, *minion, r.digitAt), r.slot >= 0 ? 1 : 0) << r.kind;
    // Each slot is compared, so a minion written to a wrong place shows up as well.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(table[i], i == r.slot ? minion : nullptr) << r.kind << " " << i;
  }
}

// Cards come in deck order, and a dealt one does not come again. The flag is true only with the
// final card; an empty deck gives 0 and sets it to false. Starting the flag at true shows that the
// first deal writes it.
TEST(BossKUtilsDeck, DealsEveryCardOnceAndMarksTheLast) {
  int32_t deck[3] = {4, 5, 7};
  bool last = true;
  const struct {
    int32_t card;
    bool last;
  } rows[] = {{4, false}, {5, false}, {7, true}, {0, false}};
  for (const auto& r : rows) {
    EXPECT_EQ(CBossKUtils::DealCard(deck, 3, &last), r.card);
    EXPECT_EQ(last, r.last) << r.card;
  }
}

}  // namespace
