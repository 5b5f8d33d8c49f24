// The spinning boss: its choice of attacks, the alternation's give-up, the
// revival limits by difficulty and HP, the turn toward the leader without a
// target, the spin's eased ends, the speed history and a revival's reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemy/boss3/mons_b003.h"
#include "enemy/enemies/boss_minions.h"
#include "tests/support/boss_rig_fixture.h"
#include "tests/support/seeded_draws.h"

namespace {

using Boss = Recorded<CMonsB003>;

// The draw of the alternation: 1 when bit 0x4000 is set, else 2.
int32_t Pick() { return (crt::rand() & 0x4000) != 0 ? 1 : 2; }

class MonsB003Test : public BossRigFixture {
protected:
  // The boss at the origin with its five motions (indices 0..4), set up.
  Boss* Fresh() {
    Boss* b = SpawnRecorded<CMonsB003>(0x84);
    b->SetTypeName("b003");
    TestKind& kind = GiveMotions(*b, {});
    for (const char* n : {"ANI_WAIT", "ANI_ATK1", "ANI_ATK2", "ANI_ATK3", "ANI_ATK4"}) kind.Anim(n);
    b->AISetup();
    b->motions.clear();
    return b;
  }
  // One plan that chooses: the last attack over and the wait run out.
  static int32_t Choose(Boss& b) {
    b.attackState = 0;
    b.waitTimer = 0.0f;
    b.CMonsB003::PlanActions();
    return b.attackState;
  }
  // A floating minion of the kind name, fallen (HP 0).
  CMonsE5321* FallenFloater(const char* kindName) {
    auto* m = static_cast<CMonsE5321*>(Spawn(0x57, Vec4{4.0f, 5.0f, 6.0f, 1.0f}));
    m->SetTypeName(kindName);
    GiveMotions(*m, {"ANI_WAIT"});
    m->status.hp = 0.0f;
    m->deadFlag = 1;
    m->glow = 3.0f;
    return m;
  }
};

TEST_F(MonsB003Test, NeverFourOfTheFirstTwoInARowAndAFallenPillarComesFirst) {
  Boss* b = Fresh();
  std::vector<int32_t> states;
  for (int32_t i = 0; i < 8; ++i) states.push_back(Choose(*b));
  for (size_t i = 0; i < states.size(); ++i) {
    const bool third = i % 4 == 3;
    EXPECT_EQ(states[i] == 3, third) << i;
    if (!third) {
      EXPECT_TRUE(states[i] == 1 || states[i] == 2) << i;
    }
  }
  // A fallen pillar makes the next choice attack 4 and starts a new run.
  b->comboCount = 2;
  b->minionFellFlag = 1;
  EXPECT_EQ(Choose(*b), 4);
  EXPECT_EQ(b->minionFellFlag, 0);
  EXPECT_EQ(b->comboCount, 0);
  EXPECT_EQ(b->motions.back(), "#4");
}

TEST_F(MonsB003Test, TheAlternationGivesUpAfterThreeEqualDraws) {
  const struct {
    int32_t last;
    std::vector<int32_t> draws;
    int32_t chosen;
  } rows[] = {{1, {1, 1, 1}, 1}, {2, {2, 2, 2}, 2}, {1, {1, 1, 2}, 2}, {2, {1}, 1}};
  for (const auto& r : rows) {
    Boss* b = Fresh();
    b->lastChoice = r.last;
    SeedWhere([&] {
      for (int32_t d : r.draws)
        if (Pick() != d) return false;
      return true;
    });
    EXPECT_EQ(Choose(*b), r.chosen) << r.last << " " << r.draws.size();
    EXPECT_EQ(b->lastChoice, r.chosen);
  }
}

TEST_F(MonsB003Test, HalfHpRaisesTheReviveLimitAndShortensTheInterval) {
  const struct {
    int32_t difficulty;
    float hp;
    int32_t revived;  // living revived floaters before the check
    bool revives;
    int32_t countdown;
  } rows[] = {{1, 51.0f, 2, true, 3},  {1, 51.0f, 3, false, 3}, {1, 50.0f, 3, true, 2}, {2, 100.0f, 2, true, 2},
              {2, 50.0f, 3, true, 1},  {3, 40.0f, 4, false, 1}, {4, 100.0f, 4, false, 1}, {4, 50.0f, 4, true, 0},
              {4, 10.0f, 5, false, 0}};
  for (const auto& r : rows) {
    Difficulty(r.difficulty);
    Boss* b = Fresh();
    CMonsE5321* m = FallenFloater("e5321_1");
    b->status.hp = r.hp;
    b->revivedCount = r.revived;
    b->reviveCountdown = 0;
    Choose(*b);
    EXPECT_EQ(m->status.hp >= 1.0f, r.revives) << r.difficulty << " " << r.hp << " " << r.revived;
    EXPECT_EQ(b->revivedCount, r.revived + (r.revives ? 1 : 0));
    EXPECT_EQ(b->reviveCountdown, r.countdown) << r.difficulty << " " << r.hp;
    m->status.hp = 100.0f;  // out of the next row's way
    m->SetPos(0.0f, 0.0f, 0.0f);
  }
  // Difficulty 4 under half HP checks on every plan.
  Difficulty(4);
  Boss* b = Fresh();
  b->status.hp = 30.0f;
  b->reviveCountdown = 0;
  CMonsE5321* first = FallenFloater("e5321_2");
  Choose(*b);
  CMonsE5321* second = FallenFloater("e5321_3");
  Choose(*b);
  EXPECT_GE(first->status.hp, 1.0f);
  EXPECT_GE(second->status.hp, 1.0f);
}

TEST_F(MonsB003Test, ARevivalRestoresTheFloater) {
  Boss* b = Fresh();
  CMonsE5321* m = FallenFloater("e5321_4");
  m->SetPos(-100000.0f, 2.0f, 3.0f);
  m->status.hp = 100.0f;  // parked, not dead: revived too
  m->boss = nullptr;
  m->motion.tintColor = Vec4{0.5f, 0.5f, 0.5f, 0.5f};
  m->motion.tintOffset = Vec4{0.3f, 0.3f, 0.3f, 0.0f};
  m->motion.deathTimer = 40.0f;
  m->motion.deathFade = 0.0f;
  b->reviveCountdown = 0;
  Choose(*b);
  EXPECT_EQ(m->status.hp, m->status.maxHp);
  EXPECT_EQ(m->GetPos()->x, 0.0f);
  EXPECT_EQ(m->GetPos()->y, 2.0f);
  EXPECT_EQ(m->homePoint.x, 0.0f);
  EXPECT_EQ(m->position.y, 2.0f);
  EXPECT_EQ(m->motion.deathTimer, 0.0f);
  EXPECT_EQ(m->motion.deathFade, 1.0f);
  EXPECT_EQ(m->thinkState.alertState, kAlertNoticed);
  EXPECT_EQ(m->deadFlag, 0);
  EXPECT_EQ(m->glow, 0.0f);
  EXPECT_STREQ(m->GetAnimationName(0), "ANI_WAIT");
  EXPECT_EQ(m->motion.tintColor.w, 1.0f);
  EXPECT_EQ(m->motion.tintOffset.x, 0.0f);
  EXPECT_EQ(m->boss, b);
  EXPECT_EQ(b->revivedCount, 1);
}

TEST_F(MonsB003Test, WithoutATargetItTurnsTowardTheLeader) {
  Boss* b = Fresh();
  leader->SetPos(10.0f, 0.0f, 0.0f);
  b->motion.target = nullptr;
  b->motion.yaw = 0.0f;
  b->attackState = 1;
  b->attackTime = 20.0f;
  b->attackPhase = 1;
  b->layers[0].label = 0;
  FrameRate(30.0f);
  b->CMonsB003::Think();
  // 2.2 degrees a tick toward -90 degrees.
  EXPECT_NEAR(b->motion.yaw, -0.0383972f, 1e-6f);
}

TEST_F(MonsB003Test, TheSpinRuns103TicksWithEasedEnds) {
  const struct {
    float u;
    float yaw;  // the share of the 540-degree arc
  } rows[] = {{0.0f, 0.0f}, {15.0f, 0.14563107f}, {50.0f, 50.0f / 103.0f}, {87.0f, 87.0f / 103.0f},
              {88.0f, 0.8543689f}, {103.0f, 1.0f}};
  for (const auto& r : rows) {
    Boss* b = Fresh();
    b->motion.yaw = 0.5f;
    b->attackState = 1;
    b->attackPhase = 1;
    b->layers[0].label = 1;
    b->attackTime = 52.0f + r.u;
    FrameRate(30.0f);
    SeedWhere([] { return (crt::rand() & 0x4000) == 0; });
    b->CMonsB003::Think();
    EXPECT_NEAR(b->motion.yaw, 0.5f + 9.424782f * r.yaw, 1e-4f) << r.u;
    EXPECT_EQ(b->attackPhase, 2);
  }
}

// A dashing leader (any dash power left) counts 1.5 faster.
TEST_F(MonsB003Test, TheHistoryKeepsTheTargetsSpeedOncePerWholeTick) {
  const struct {
    Vec4 move;
    float speed;
    float dashPower;
    float entry;
  } rows[] = {{{3.0f, 4.0f, 9.0f, 0.0f}, 0.0f, 0.0f, 3.75f}, {{0.0f, 0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.7f},
              {{6.0f, 8.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 5.0f},   {{0.0f, 0.0f, 0.0f, 0.0f}, 2.0f, 47.0f, 1.225f},
              {{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 150.0f, 0.525f}};
  for (const auto& r : rows) {
    Boss* b = Fresh();
    b->speedHistory[0] = 1.5f;
    b->speedHistory[44] = 9.0f;
    leader->motion.lastMoveVector = r.move;
    leader->motion.currentSpeed = r.speed;
    main.dashPower = r.dashPower;
    FrameRate(60.0f);
    b->CMonsB003::Think();
    EXPECT_EQ(b->speedHistory[0], 1.5f) << "half a tick moves nothing";
    b->CMonsB003::Think();
    EXPECT_NEAR(b->speedHistory[0], r.entry, 1e-5f);
    EXPECT_EQ(b->speedHistory[1], 1.5f);
    EXPECT_EQ(b->speedHistory[44], 0.0f) << "the oldest is dropped";
  }
}

TEST_F(MonsB003Test, ItsDeathKillsTheLivingFloatersAndSkipsEmptyEntries) {
  Boss* b = Fresh();
  auto* m = static_cast<CMonsE5321*>(Spawn(0x57));
  b->e5321Minions[0] = nullptr;
  b->e5321Minions[2] = m;
  b->status.hp = 0.0f;
  b->motion.deathTimer = 0.0f;
  b->CMonsB003::ProcessDeath(0);
  EXPECT_LT(m->status.hp, 1.0f);
}

}  // namespace
