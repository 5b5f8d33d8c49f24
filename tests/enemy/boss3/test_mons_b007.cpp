// The two-phase arena boss: the first phase's choice by the fallen guards,
// the second phase's deck and its seventh attack's front rule, the summon's
// conditions, the ring its fighters are placed on, the eased turn and the
// lean's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "enemy/boss3/mons_b007.h"
#include "enemy/enemies/boss_minions.h"
#include "tests/support/boss_rig_fixture.h"
#include "tests/support/seeded_draws.h"

namespace {

using Boss = Recorded<CMonsB007>;

constexpr float kDeg = 0.0174533f;

// The first phase's draw over three.
int32_t OfThree() { return 3 + crt::rand() * 3 / 32768; }

class MonsB007Test : public BossRigFixture {
protected:
  // The boss at the origin facing the leader, who stands at (0, 10).
  Boss* Fresh() {
    Boss* b = SpawnRecorded<CMonsB007>(0x8c);
    b->SetTypeName("b007");
    TestKind& kind = GiveMotions(*b, {});
    // "ANI_ATK1" to "ANI_ATK7" sit at 1 to 7, right after "ANI_WAIT" at 0.
    for (const char* n : {"ANI_WAIT", "ANI_ATK1", "ANI_ATK2", "ANI_ATK3", "ANI_ATK4", "ANI_ATK5", "ANI_ATK6",
                          "ANI_ATK7", "ANI_DEAD", "ANI_UNI", "ANI_UNI2"})
      kind.Anim(n);
    // Turned to the leader before setup, so that angles off the front start from zero.
    b->motion.yaw = CBossKUtils::GetTargetYaw(*b);
    b->AISetup();
    return b;
  }
  // The leader `degrees` off the boss's front, 10 away.
  void LeaderOff(Boss& b, float degrees) {
    // Yaw 0 faces (0, -1), hence the added half circle: at yaw 0 and 0 degrees the angle is pi and
    // the leader lands at (0, -10), straight ahead.
    const float a = b.motion.yaw + kPiF + degrees * kDeg;
    leader->SetPos(10.0f * std::sin(a), 10.0f * std::cos(a), 0.0f);
  }
  static constexpr float kPiF = 3.14159265f;
};

TEST_F(MonsB007Test, TheFirstPhaseChoiceIsUniformOverThreeWithoutRepeating) {
  Boss* b = Fresh();
  int32_t counts[3] = {};
  for (int32_t i = 0; i < 3000; ++i) {
    // ChooseAttack moves the current attack into the previous one. Zeroing both each round means
    // no draw counts as a repeat, which leaves the plain distribution.
    b->currentAttack = b->previousAttack = 0;
    b->ChooseAttack();
    ASSERT_GE(b->nextAttack, 3);
    ASSERT_LE(b->nextAttack, 5);
    ++counts[b->nextAttack - 3];
  }
  // Each count has a standard deviation of about 26, so 100 is nearly four of them.
  for (int32_t c : counts) EXPECT_NEAR(c, 1000, 100);
  // Draws that equal the current attack, or on the first draw the one
  // before it, are drawn again while draws remain.
  const struct {
    // The attack before the current one bars only the first draw: with current 3 and previous 4,
    // the draws 4, 4 give 4. The current one bars the second as well, so 4, 3, 5 gives 5. The
    // third draw stands whatever it is: 5, 5, 5 gives 5.
    int32_t current, previous;
    std::vector<int32_t> draws;
    int32_t chosen;
  } rows[] = {{3, 0, {3, 4}, 4}, {3, 4, {4, 4}, 4}, {3, 4, {4, 3, 5}, 5}, {5, 0, {5, 5, 5}, 5}, {4, 5, {5, 5}, 5}};
  for (const auto& r : rows) {
    b->currentAttack = r.current;
    b->previousAttack = r.previous;
    SeedWhere([&] {
      for (int32_t d : r.draws)
        if (OfThree() != d) return false;
      return true;
    });
    b->ChooseAttack();
    EXPECT_EQ(b->nextAttack, r.chosen) << r.current << " " << r.previous << " " << r.draws.size();
    EXPECT_EQ(b->previousAttack, r.current);
  }
}

TEST_F(MonsB007Test, FallenGuardsNarrowTheChoiceAndAllThreeGiveTwoWhichStartsNothing) {
  const struct {
    // Bits 0, 1 and 2 take attacks 3, 4 and 5 out of the choice. Mask 5 has bits 0 and 2 set and
    // leaves 4; mask 7 leaves none, and the choice becomes 2.
    uint32_t mask;
    std::vector<int32_t> allowed;
  } rows[] = {{1, {4, 5}}, {2, {3, 5}}, {3, {5}}, {4, {3, 4}}, {5, {4}}, {6, {3}}, {7, {2}}};
  for (const auto& r : rows) {
    Boss* b = Fresh();
    b->fallenMask = r.mask;
    // The choice is random, so each mask is tried repeatedly to give a barred attack the chance to
    // show up.
    for (int32_t i = 0; i < 20; ++i) {
      b->currentAttack = 0;
      b->ChooseAttack();
      EXPECT_NE(std::find(r.allowed.begin(), r.allowed.end(), b->nextAttack), r.allowed.end()) << r.mask;
    }
  }
  Boss* b = Fresh();
  b->fallenMask = 7;
  b->ChooseAttack();
  EXPECT_EQ(b->planDelay, 15.0f);
  // Cuts the 15-tick delay short so that the next plan takes up the choice. A 2 is then dropped:
  // nothing is queued or running, and nextAttack returns to 0.
  b->planDelay = 1.0f;
  b->CMonsB007::PlanActions();
  EXPECT_EQ(b->work.queueCount, 0u);
  EXPECT_EQ(b->attackRunning, 0);
  EXPECT_EQ(b->nextAttack, 0);
}

TEST_F(MonsB007Test, TheSecondPhasesSeventhAttackBecomesTheFirstBeyondFiftyDegrees) {
  const struct {
    // The side does not matter, only the angle: 49 degrees either way keeps attack 9, while 51
    // turns it into 6.
    float off;
    int32_t attack;
    uint8_t opcode;
  } rows[] = {{0.0f, 9, 7}, {49.0f, 9, 7}, {-49.0f, 9, 7}, {51.0f, 6, 4}, {-120.0f, 6, 4}};
  for (const auto& r : rows) {
    Difficulty(2);
    Boss* b = Fresh();
    LeaderOff(*b, r.off);
    // Bit 3 on top of the three guards' bits selects the second phase, where ChooseAttack plays
    // the deck's next card and queues its rule itself.
    b->fallenMask = 15;
    const int32_t deck[4] = {9, 7, 8, 6};
    std::copy(deck, deck + 4, b->deck);
    b->ChooseAttack();
    EXPECT_EQ(b->currentAttack, r.attack) << r.off;
    EXPECT_EQ(b->work.queue[0].rule.opcode, r.opcode) << r.off;
    EXPECT_EQ(b->planDelay, 15.0f);
    // The card is spent even when another attack replaced it.
    EXPECT_EQ(b->deck[0], 0);
  }
  // The last card deals a fresh deck that does not start with it.
  Boss* b = Fresh();
  b->fallenMask = 15;
  // A spent card is 0, so only the 8 is left to play.
  const int32_t deck[4] = {0, 0, 0, 8};
  std::copy(deck, deck + 4, b->deck);
  b->ChooseAttack();
  int32_t sum = 0;
  for (int32_t c : b->deck) sum += c;
  // A full deck holds 6, 7, 8 and 9, which add up to 30; a spent card would lower the sum.
  EXPECT_EQ(sum, 30);
}

TEST_F(MonsB007Test, ASummonNeedsAChoiceAFreeSlotNoCooldownAndNoJointMove) {
  const struct {
    // The first row meets every condition, and each later row breaks exactly one of them.
    int32_t plans;
    int32_t living;
    float cooldown;
    uint8_t joint;
    bool summons;
  } rows[] = {{1, 0, 0.0f, 0, true}, {0, 0, 0.0f, 0, false}, {1, 1, 0.0f, 0, false},
              {1, 0, 0.5f, 0, false}, {1, 0, 0.0f, 1, false}};
  for (const auto& r : rows) {
    Boss* b = Fresh();
    // Parked far out, the fighter is free to be summoned; the x test below tells whether it was
    // fetched.
    auto* m = static_cast<CMonsE7009*>(Spawn(0xa2, Vec4{-100000.0f, 0.0f, 0.0f, 1.0f}));
    LeaderOff(*b, 90.0f);
    b->planCount = r.plans;
    b->e7009Count = r.living;
    b->summonCooldown = r.cooldown;
    // High enough for this single think to summon when the other conditions hold; a summon puts it
    // back to 0.
    b->summonMeter = 29.5f;
    b->jointMove = r.joint;  // as the last think saw it
    b->CMonsB007::Think();
    EXPECT_EQ(b->e7009Count, r.living + (r.summons ? 1 : 0)) << r.plans << r.living << r.cooldown << r.joint;
    EXPECT_EQ(m->GetPos()->x > -50000.0f, r.summons);
    if (r.summons) {
      EXPECT_EQ(b->summonMeter, 0.0f);
      EXPECT_EQ(b->summonCooldown, 150.0f);
      EXPECT_EQ(m->attackTimer, 15.0f);
      EXPECT_EQ(m->deck[0], 2);
    }
    m->SetPos(0.0f, 0.0f, 0.0f);  // out of the next row's way
  }
}

TEST_F(MonsB007Test, PlacementKeepsToTheRing) {
  Boss* b = Fresh();
  auto* m = static_cast<CMonsE7009*>(Spawn(0xa2));
  const struct {
    // The leaders cover the cases of the ring from 10 to 14.6: in the hole, down to the origin,
    // which has no bearing; just short of the inner edge at 9.9; inside the band; on the outer
    // edge; and far outside, where (-20, 30) is about 36 away.
    float x, y, yaw;
  } rows[] = {{0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 1.0f}, {12.0f, 0.0f, 0.0f}, {3.0f, 11.0f, 3.0f},
              {-20.0f, 30.0f, -2.0f}, {0.0f, -14.6f, 3.14159f}, {9.9f, 0.0f, 1.5708f}, {0.0f, 0.0f, 2.0f}};
  for (const auto& r : rows) {
    for (int32_t flag : {0, 1}) {
      leader->SetPos(r.x, r.y, 0.0f);
      leader->motion.yaw = r.yaw;
      CMonsB007::PlaceNearLeader(*m, flag);
      const Vec4& p = *m->GetPos();
      const float d = std::sqrt(p.x * p.x + p.y * p.y);
      EXPECT_GE(d, 10.0f - 1e-4f) << r.x << " " << r.y << " " << flag;
      EXPECT_LE(d, 14.6f + 1e-4f) << r.x << " " << r.y << " " << flag;
      // The home point must move along with the position.
      EXPECT_EQ(m->homePoint.x, p.x);
    }
  }
  // A leader within the ring's band keeps its own distance, on its bearing.
  leader->SetPos(0.0f, 12.0f, 0.0f);
  CMonsB007::PlaceNearLeader(*m, 0);
  EXPECT_NEAR(m->GetPos()->x, 0.0f, 1e-5f);
  EXPECT_NEAR(m->GetPos()->y, 12.0f, 1e-5f);
  (void)b;
}

TEST_F(MonsB007Test, TheTurnEasesAndTheLeanKeepsItsLimits) {
  Boss* b = Fresh();
  FrameRate(30.0f);
  b->turnProgress = 0.0f;
  b->turnFrom = 0.0f;
  b->turnTo = 1.0f;
  b->CMonsB007::Think();
  // The progress gains 0.04 a tick, and the yaw follows 3t^2 - 2t^3 between the two ends: 0.0048 -
  // 0.000128 = 0.004672 of the 1 radian.
  EXPECT_NEAR(b->turnProgress, 0.04f, 1e-6f);
  EXPECT_NEAR(b->motion.yaw, 0.004672f, 1e-6f);
  // The lean follows a target far off at 1.5 degrees a tick up to 26.
  const struct {
    // A target 10 degrees off gives no lean, and neither does the waiting motion. At 20 degrees
    // the lean stops at the target's own angle, and at 80 it stops at the limit of 26.
    float off;
    const char* motion;
    float afterOne, afterMany;
  } rows[] = {{80.0f, "ANI_ATK1", 0.02617995f, 0.4537858f},  {-80.0f, "ANI_ATK2", -0.02617995f, -0.4537858f},
              {10.0f, "ANI_ATK1", 0.0f, 0.0f},                {80.0f, "ANI_WAIT", 0.0f, 0.0f},
              {20.0f, "ANI_ATK3", 0.02617995f, 20.0f * kDeg}};
  for (const auto& r : rows) {
    Boss* c = Fresh();
    LeaderOff(*c, r.off);
    // The eighth character of "ANI_ATK3" is the digit 3, which picks entry 3 of the boss's table.
    // "ANI_WAIT" has no digit there and needs its own case.
    c->layers[0].curAnim = c->CMonsB007::motions[std::string(r.motion) == "ANI_WAIT" ? 0 : r.motion[7] - '0'];
    c->CMonsB007::Think();
    EXPECT_NEAR(std::fabs(c->lean), std::fabs(r.afterOne), 1e-6f) << r.off << r.motion;
    // With the first think that makes 41 steps of 1.5 degrees, 61.5 in all and well past the
    // limit, so the lean has settled.
    for (int32_t i = 0; i < 40; ++i) c->CMonsB007::Think();
    EXPECT_NEAR(std::fabs(c->lean), std::fabs(r.afterMany), 1e-4f) << r.off << r.motion;
  }
}

TEST_F(MonsB007Test, SetUpShowsTheBossGaugeAtCountTwo) {
  // From -3 only an assignment gives 2, not a count upward by two.
  game.bossBarCount = -3;
  Fresh();
  EXPECT_EQ(game.bossBarCount, 2);
}

}  // namespace
