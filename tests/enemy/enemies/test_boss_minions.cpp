// The bosses' minions: what their deaths cost their bosses, a guard's digit
// answered once and a bad digit answered never, the fighter's readiness and
// pace by difficulty, its registration, and minions without their boss.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "enemy/boss3/mons_b003.h"
#include "enemy/boss3/mons_b007.h"
#include "enemy/enemies/boss_minions.h"
#include "script/expr/script_value.h"
#include "tests/support/boss_rig_fixture.h"

namespace {

class BossMinionsTest : public BossRigFixture {
protected:
  // The cast is unchecked, so the number must be one for which Spawn builds a T. The kind name has
  // to be in place before AISetup, because set-up uses names to find the boss and to read a
  // minion's digit.
  template <class T>
  T* Make(uint32_t number, const char* kindName, Vec4 at = Vec4{0.0f, 0.0f, 0.0f, 1.0f}) {
    auto* m = static_cast<T*>(Spawn(number, at));
    m->SetTypeName(kindName);
    return m;
  }
  CMonsB003* B003() {
    auto* b = Make<CMonsB003>(0x84, "b003");
    // 360 divides evenly by both costs: a pillar's quarter is 90 and leaves 270, a guard's ninth
    // is 40 and leaves 320.
    b->status.hp = b->status.maxHp = 360.0f;
    b->AISetup();
    return b;
  }
  // A fresh boss; the one before it leaves the kind name to it.
  CMonsB007* B007() {
    // Tests build one boss per table row and the old ones stay spawned. Renaming the last one
    // keeps a new minion from attaching itself to it.
    if (last7_ != nullptr) last7_->SetTypeName("gone");
    auto* b = Make<CMonsB007>(0x8c, "b007");
    last7_ = b;
    b->status.hp = b->status.maxHp = 360.0f;
    b->AISetup();
    b->motion.stateBits &= ~0x40000u;  // its HP may change, to measure the cost
    return b;
  }
  // The minion felled: HP 0 and its death step run once.
  template <class T>
  static void Fell(T& m) {
    m.status.hp = 0.0f;
    // The qualified name bypasses virtual dispatch, so exactly T's own step runs, once and outside
    // the frame loop.
    m.T::ProcessDeath(0);
  }
  CMonsB007* last7_ = nullptr;
};

TEST_F(BossMinionsTest, APillarCostsAQuarterAndBringsAttackFourAGuardANinth) {
  CMonsB003* b3 = B003();
  auto* pillar = Make<CMonsE5320>(0x56, "e5320_2");
  pillar->AISetup();
  EXPECT_EQ(pillar->boss, b3);
  Fell(*pillar);
  EXPECT_FLOAT_EQ(b3->status.hp, 270.0f);
  EXPECT_EQ(b3->minionFellFlag, 1);
  Fell(*pillar);
  EXPECT_FLOAT_EQ(b3->status.hp, 270.0f) << "a death is answered once";
  b3->waitTimer = 0.0f;
  b3->CMonsB003::PlanActions();
  EXPECT_EQ(b3->attackState, 4);

  CMonsB007* b7 = B007();
  auto* guard = Make<CMonsE700X>(0x7d, "1_e700x");
  guard->AISetup();
  EXPECT_EQ(b7->e700xMinions[1], guard);
  Fell(*guard);
  EXPECT_FLOAT_EQ(b7->status.hp, 320.0f);
}

TEST_F(BossMinionsTest, AGuardsDigitIsAnsweredOnceAndABadDigitNever) {
  const struct {
    const char* first;
    const char* second;
    // The leading digit picks the mask bit: 1 gives 0x2, and a second guard with the same digit
    // adds nothing, while 0 and 2 give 0x1 + 0x4 = 0x5. Digits 0 to 2 count; 3 is just above them,
    // and '/' is the character just before '0', which would come out as -1.
    uint32_t mask;
    int32_t fallen;
  } rows[] = {{"1_e700x", "1_e700y", 0x2, 1}, {"0_a", "2_b", 0x5, 2}, {"3_e700x", "/_e700x", 0, 0},
              {"x", "", 0, 0}};
  for (const auto& r : rows) {
    CMonsB007* b = B007();
    for (const char* kindName : {r.first, r.second}) {
      auto* g = Make<CMonsE700X>(0x7e, kindName);
      g->AISetup();
      Fell(*g);
    }
    EXPECT_EQ(b->fallenMask, r.mask) << r.first;
    EXPECT_EQ(b->fallenCount, r.fallen) << r.first;
    EXPECT_EQ(b->WorkVariable(33), r.fallen) << r.first;
    for (CCharMgr* e : b->e700xMinions) EXPECT_TRUE(e == nullptr || static_cast<CMonster*>(e)->typeCode != 0);
    int32_t answers = 0;
    // More plans than there can be fallen guards, so the sum also shows that an answered fall is
    // not answered again.
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t before = b->fallenHandled;
      b->CMonsB007::PlanActions();
      answers += b->fallenHandled - before;
    }
    EXPECT_EQ(answers, r.fallen) << r.first;
  }
}

TEST_F(BossMinionsTest, TheFighterWaitsUntilItStoodAndPacesByDifficulty) {
  const struct {
    int32_t difficulty;
    // The plans counted after the first attack up to the next: 30 divided by the difficulty for 1
    // to 3, and a single plan at 4.
    int32_t plansToNext;
  } rows[] = {{1, 30}, {2, 15}, {3, 10}, {4, 1}};
  for (const auto& r : rows) {
    Difficulty(r.difficulty);
    B007();
    auto* f = Make<CMonsE7009>(0xa2, "e2009");
    GiveMotions(*f, {"ANI_WAIT", "ANI_ATK1"});
    f->AISetup();
    f->attackTimer = 0.0f;
    f->ready = 0;
    // curAnim indexes the motions given above. Think raises ready when it sees ANI_WAIT, and until
    // then PlanActions queues nothing even with the attack timer at 0.
    f->layers[0].curAnim = 1;  // "ANI_ATK1": not standing
    f->CMonsE7009::Think();
    f->CMonsE7009::PlanActions();
    EXPECT_EQ(f->work.queueCount, 0u) << "not ready";
    f->layers[0].curAnim = 0;
    f->CMonsE7009::Think();
    EXPECT_EQ(f->ready, 1);
    f->CMonsE7009::PlanActions();
    ASSERT_EQ(f->work.queueCount, 1u);
    const uint8_t first = f->work.queue[0].rule.opcode;
    EXPECT_TRUE(first >= 1 && first <= 3);
    // The queue must be empty again, as the loop below takes a filled queue as the sign of the
    // next attack. Its limit of 100 keeps a fighter that stops attacking from hanging the test.
    f->ClearActions();
    int32_t plans = 0;
    while (f->work.queueCount == 0 && plans < 100) {
      f->CMonsE7009::PlanActions();
      ++plans;
    }
    EXPECT_EQ(plans, r.plansToNext) << r.difficulty;
    EXPECT_NE(f->work.queue[0].rule.opcode, first) << "the deck deals each attack once";
  }
}

TEST_F(BossMinionsTest, AJointMoveTakesReadyFightersAndPlacesThemBackOnTheRingWhenOver) {
  CMonsB007* b = B007();
  auto* f = Make<CMonsE7009>(0xa2, "e1009", Vec4{50.0f, 0.0f, 0.0f, 1.0f});
  GiveMotions(*f, {"ANI_WAIT", "ANI_UNI2", "ANI_UNI1"});
  f->AISetup();
  auto* idle = Make<CMonsE7009>(0xa2, "e2009");
  idle->AISetup();  // phase 0 and not ready: left alone
  f->ready = 1;
  ScriptValue v{};
  v.SetFloat(1.0f);
  // SetInfo only hands the request over; the boss's next Think starts the joint move and queues
  // the order for the fighters that are ready.
  b->SetInfo(&v, 29);
  b->CMonsB007::Think();
  EXPECT_EQ(b->jointMove, 1);
  EXPECT_EQ(f->phase, CMonsE7009::kJointOrdered);
  EXPECT_EQ(f->work.queue[0].rule.opcode, 26);
  EXPECT_EQ(idle->phase, CMonsE7009::kFree);
  EXPECT_EQ(idle->work.queueCount, 0u);
  f->layers[0].curAnim = 1;  // "ANI_UNI2" plays
  f->CMonsE7009::Think();
  EXPECT_EQ(f->phase, CMonsE7009::kJointPlayed);
  f->layers[0].curAnim = 0;  // over, while the boss's move runs on
  f->CMonsE7009::Think();
  EXPECT_NE(f->motion.stateBits & 0x4u, 0u);
  EXPECT_EQ(f->phase, CMonsE7009::kJointPlayed);
  // Two things must be over before the fighter is freed: its own motion and the boss's move. Until
  // then it waits with state bit 0x4 set. Once freed it is not ready, so it has to stand again
  // before it can attack.
  b->jointMove = 0;
  f->CMonsE7009::Think();
  EXPECT_EQ(f->motion.stateBits & 0x4u, 0u);
  EXPECT_EQ(f->phase, CMonsE7009::kFree);
  EXPECT_EQ(f->ready, 0);
  EXPECT_EQ(f->attackTimer, 5.0f);
  EXPECT_STREQ(f->GetAnimationName(0), "ANI_UNI1");
  const Vec4& p = *f->GetPos();
  EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 10.0f, 1e-4f) << "the leader stands 10 from the centre";
}

TEST_F(BossMinionsTest, FightersRegisterByDigitsOneToThreeApartFromTheCount) {
  const struct {
    const char* kindName;
    int32_t entry;  // -1 refused
  } rows[] = {{"e1009", 0}, {"e3009", 2}, {"e0009", -1}, {"e4009", -1}, {"e", -1}};
  for (const auto& r : rows) {
    CMonsB007* b = B007();
    // Set by hand to show that registration leaves the count alone. A fighter's slot is its digit
    // minus one, so "e3009" goes to 2, and a refused one is still engaged.
    b->e7009Count = 1;
    auto* f = Make<CMonsE7009>(0xa2, r.kindName);
    f->AISetup();
    EXPECT_EQ(b->e7009Count, 1) << r.kindName;
    EXPECT_EQ(f->thinkState.alertState, kAlertEngaged);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(b->e7009Minions[i], i == r.entry ? f : nullptr) << r.kindName << i;
  }
}

TEST_F(BossMinionsTest, CountsNeverFallBelowZeroAndMinionsWithoutABossKeepToThemselves) {
  CMonsB003* b3 = B003();
  auto* floater = Make<CMonsE5321>(0x57, "e5321_1");
  floater->AISetup();
  floater->status.hp = 0.0f;
  // Timer and fade are set as at the end of a death, so a single step finishes it. The boss's
  // count is already 0 and would become -1 without a floor.
  floater->motion.deathTimer = 5.0f;
  floater->motion.deathFade = 0.0f;
  floater->CMonsE5321::ProcessDeath(0);
  EXPECT_EQ(b3->revivedCount, 0);
  EXPECT_EQ(floater->GetPos()->x, -100000.0f);

  CMonsB007* b7 = B007();
  auto* fighter = Make<CMonsE7009>(0xa2, "e1009");
  fighter->AISetup();
  fighter->status.hp = 0.0f;
  fighter->motion.deathTimer = 5.0f;
  fighter->motion.deathFade = 0.0f;
  fighter->CMonsE7009::ProcessDeath(0);
  EXPECT_EQ(b7->e7009Count, 0);
  EXPECT_EQ(b7->summonCooldown, 360.0f);

  // No boss on the map: set-ups, thinks and deaths touch nothing.
  b3->SetTypeName("gone");
  b7->SetTypeName("gone");
  auto* pillar = Make<CMonsE5320>(0x56, "e5320_1");
  auto* guard = Make<CMonsE700X>(0x7f, "2_e700x");
  auto* lone = Make<CMonsE7009>(0xa2, "e2009");
  pillar->AISetup();
  guard->AISetup();
  lone->AISetup();
  EXPECT_EQ(pillar->boss, nullptr);
  EXPECT_EQ(guard->boss, nullptr);
  EXPECT_EQ(lone->boss, nullptr);
  // In this phase Think waits on the boss's joint move, so it is the phase where a null boss
  // matters.
  lone->phase = CMonsE7009::kJointPlayed;
  lone->CMonsE7009::Think();
  Fell(*pillar);
  Fell(*guard);
  EXPECT_EQ(b7->fallenMask, 0u);
  EXPECT_FLOAT_EQ(b3->status.hp, 360.0f);
}

TEST_F(BossMinionsTest, TheFloaterRisesToItsHeightAndGlowsWhileCharging) {
  auto* f = Make<CMonsE5321>(0x57, "e5321_1", Vec4{2.0f, 3.0f, 103.49f, 1.0f});
  GiveMotions(*f, {"ANI_WAIT", "ANI_ATK1"});
  f->AISetup();
  // Moved off its place so that Think has something to correct: x returns to the 2 it had at
  // set-up, and z climbs from 103.49 to 103.5.
  f->SetPos(5.0f, 5.0f, 103.49f);
  f->CMonsE5321::Think();
  EXPECT_EQ(f->GetPos()->x, 2.0f);
  EXPECT_FLOAT_EQ(f->GetPos()->z, 103.5f);
  f->layers[0].curAnim = 1;
  f->layers[0].label = 1;
  // Monsters frozen: the glow keeps the time scale from before the freeze.
  f->timeScale = 0.0f;
  f->timeScale2 = 1.0f;
  // Eight steps take the phase to 8, but the glow stops at 6. The sine of 10 is about -0.544, and
  // the tint takes the negative half with its sign turned, so about 0.544 is expected.
  for (int32_t i = 0; i < 8; ++i) f->CMonsE5321::Think();
  EXPECT_EQ(f->glow, 6.0f);
  EXPECT_EQ(f->glowPhase, 8.0f);
  const float s = std::sin(10.0f);
  EXPECT_NEAR(f->motion.tintOffset.z, s < 0.0f ? -s : 0.0f, 1e-6f);
  f->layers[0].label = 0;
  // The glow loses one per step once the label is 0, even though the attack motion is still set.
  // Six steps bring it from 6 to 0, and the phase is then back at 0 as well.
  for (int32_t i = 0; i < 6; ++i) f->CMonsE5321::Think();
  EXPECT_EQ(f->glow, 0.0f);
  EXPECT_EQ(f->glowPhase, 0.0f);
}

}  // namespace
