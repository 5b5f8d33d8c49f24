// Fighting members: the attack band, targets without a body volume, the
// skill roll and its ceilings, the turn before a skill, learning skills in
// battle and live effects ahead.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math/math_constants.h"
#include "tests/combat/party_ai_fixture.h"

namespace {

constexpr int32_t kCheap = 5;    // costs 1 %
constexpr int32_t kDear = 6;     // costs 2 %
constexpr int32_t kChain = 7;    // costs 25 %
constexpr int32_t kTooDear = 8;  // costs 26 %
constexpr float kBodyRadius = 0.578f;

class PartyFightTest : public party_ai::PlayerAITest {
protected:
  void SetUp() override {
    PlayerAITest::SetUp();
    for (int32_t id = 0; id < kSkillCount; ++id) {
      SkillRecord& s = game.skills.records[id];
      s = SkillRecord{};
      s.id = id;
      s.levelIds[0] = s.levelIds[1] = -1;
      s.nextExp[0] = 3;
      s.nextExp[1] = 6;
      s.nextExp[2] = 9;
    }
    const int32_t costs[][2] = {{kCheap, 1}, {kDear, 2}, {kChain, 25}, {kTooDear, 26}};
    for (const auto& c : costs) {
      game.skills.records[c[0]].spCost = c[1];
      list_.push_back({static_cast<uint16_t>(c[0]), static_cast<uint16_t>(c[1])});
    }
    savedList_ = main.attackList;
    savedCount_ = main.attackCount;
    main.attackList = list_.data();
    main.attackCount = static_cast<int32_t>(list_.size());
    member.nearSq = 16.0f;
    member.farSq = 49.0f;
    member.aiSkillCooldown = 5.0f;  // no skill unless a test asks
  }
  void TearDown() override {
    main.attackList = savedList_;
    main.attackCount = savedCount_;
    PlayerAITest::TearDown();
  }
  void Learn(CPlayer& c, std::initializer_list<int32_t> ids) {
    int32_t i = 0;
    for (SkillSlot& s : c.memberBlock->skills) s = SkillSlot{-1, 0, 0, -1};
    for (int32_t id : ids) c.memberBlock->skills[i++] = SkillSlot{static_cast<int16_t>(id), 0, 1, 0};
  }
  // A monster whose body sphere's near side is at squared distance d from
  // a member at the origin, to the south.
  CMonster* FoeAt(float d) {
    const float centre = std::sqrt(d + kBodyRadius * kBodyRadius);
    return Monster(Vec4::Vec4XYZ(0.0f, -centre, 0.0f));
  }

private:
  std::vector<AttackListEntry> list_;
  AttackListEntry* savedList_ = nullptr;
  int32_t savedCount_ = 0;
};

// The band of nearSq 16 and farSq 49 less the body radius squared: attack
// inside it, back off when closer, close in from beyond.
TEST_F(PartyFightTest, AttacksWithinTheBandAndBacksOffInside) {
  // Facing 1.0 off, the member turns by half the turn limit (0.75) from
  // the middle of the band on, by a tenth closer; an attack faces the foe.
  struct Row {
    float d;
    bool attacks;
    float moveY;  // the sign of the move vector's y: the foe is to the south
    float yaw;
  } const rows[] = {{15.9f, false, 1.0f, 0.925f},
                    {16.1f, true, -1.0f, 0.0f},
                    {48.9f, true, -1.0f, 0.0f},
                    {49.1f, false, -1.0f, 0.625f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.d);
    CMonster* foe = FoeAt(r.d);
    Place(member, 0.0f, 0.0f);
    member.motion.yaw = 1.0f;
    member.motion.target = foe;
    member.aiState = AI_FIGHT;
    member.engageCount = 1;
    member.layers[0].attackFlag = 0;
    member.attackFlagAny = 0;
    member.attacks = 0;
    Tick(1.0f);
    EXPECT_EQ(member.AIFight(), 1);
    EXPECT_EQ(member.attacks, r.attacks ? 1 : 0);
    EXPECT_EQ(member.aiState, AI_FIGHT);
    if (!r.attacks) { EXPECT_GT(member.motion.moveVector.y * r.moveY, 0.5f); }
    EXPECT_NEAR(member.motion.yaw, r.yaw, 1e-5f);
    foe->SetPos(-100000.0f, 0.0f, 0.0f);
  }
}

// A target whose first body entry is neither sphere nor box is left unless
// the leader fights it; when the leader has a target the member takes it.
TEST_F(PartyFightTest, ATargetWithoutABodyVolume) {
  auto* shapeless = new CMonster();
  shapeless->kind = 4;
  ModelNode* v = GiveVolume(*shapeless, kSphere, Vec4::Vec4XYZ(0.0f, -20.0f, 0.0f), kMonsterClasses, 0x11);
  v->m_attr &= ~0x100u;  // no entry marks a body
  shapeless->status.maxHp = 10.0f;
  CMonster* other = Monster(Vec4::Vec4XYZ(0.0f, 20.0f, 0.0f));
  struct Row {
    const char* what;
    CCharMgr* leaderTarget;
    CCharMgr* after;
    uint8_t state;
  } const rows[] = {
      {"the leader fights it: kept", shapeless, shapeless, AI_FIGHT},
      {"the leader fights another: taken over", other, other, AI_FIGHT},
      {"the leader fights none: given up", nullptr, nullptr, AI_FOLLOW},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Place(member, 0.0f, 0.0f);
    leader.motion.target = r.leaderTarget;
    member.motion.target = shapeless;
    member.aiState = AI_FIGHT;
    member.engageCount = 1;
    Tick(1.0f);
    member.AIFight();
    EXPECT_EQ(member.motion.target, r.after);
    EXPECT_EQ(member.aiState, r.state);
  }
  leader.motion.target = nullptr;
}

// Outside a leader lock-on a skill starts with a 0.5 % chance a tick (a
// draw of 9950 or more), and only one costing at most 1 %.
TEST_F(PartyFightTest, TheSkillRollAndItsOnePercentCeiling) {
  Learn(member, {kCheap, kDear});
  CMonster* foe = FoeAt(30.0f);
  int32_t started = 0;
  for (uint32_t s = 1; s <= 3000; ++s) {
    const uint32_t seed = s * 104729u;  // the first draws of near seeds are near
    crt::srand(seed);
    const bool roll = crt::rand() % 10000 >= 9950;
    crt::srand(seed);
    member.motion.target = foe;
    member.aiState = AI_FIGHT;
    member.pendingAISkill = 0;
    ASSERT_EQ(member.TryAISkill(1, 100), roll ? 1 : 0) << seed;
    if (roll) {
      ++started;
      EXPECT_EQ(member.pendingAISkill, kCheap);
      EXPECT_EQ(member.aiState, AI_SKILL);
      EXPECT_EQ(member.aiSkillWaitLimit, 100);
      EXPECT_EQ(member.aiSkillRangeSq, 49.0f) << "at least farSq";
    }
  }
  EXPECT_GT(started, 0);

  // While the leader is locked on a monster there is no roll.
  leader.motion.target = foe;
  leader.layers[0].actFlags = 0x80000;
  member.aiState = AI_FIGHT;
  EXPECT_EQ(member.TryAISkill(1, 100), 1);
  leader.layers[0].actFlags = 0;
  leader.motion.target = nullptr;

  // A member with only dearer skills has none to pick.
  Learn(member, {kDear});
  member.aiState = AI_FIGHT;
  EXPECT_EQ(member.TryAISkill(3, 100), 0);
  EXPECT_EQ(member.aiState, AI_FIGHT);
}

// After another member's 20 % skill on a monster the follow-up ceiling is
// 2500: a 25 % skill may chain, a 26 % one may not.
TEST_F(PartyFightTest, AFollowUpChainsUpToTwentyFivePercent) {
  Learn(member, {kChain, kTooDear});
  CMonster* foe = GaugeMonster(Vec4::Vec4XYZ(0.0f, -5.0f, 0.0f));
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    crt::srand(seed);
    Place(member, 0.0f, 0.0f);
    PushFollowTrail(&member.followTrail, *member.GetPos(), 1);
    member.aiState = AI_FOLLOW;
    member.motion.target = nullptr;
    member.engageCount = 0;
    member.followUpCeiling = 2500;
    member.AIMove(0);
    EXPECT_EQ(member.followUpCeiling, 0);
    EXPECT_EQ(member.aiState, AI_SKILL);
    EXPECT_EQ(member.pendingAISkill, kChain);
    EXPECT_EQ(member.motion.target, foe);
    EXPECT_GE(member.engageCount, 3);
  }
  PushFollowTrail(&member.followTrail, Vec4{}, 1);
}

// In range but more than 30 degrees off, the member turns half-way a tick
// before it uses the skill.
TEST_F(PartyFightTest, TurningBeforeASkillMoreThanThirtyDegreesOff) {
  Learn(member, {kCheap});
  CMonster* foe = FoeAt(9.0f);
  struct Row {
    float yaw;
    int32_t ticksToUse;
  } const rows[] = {{0.4f, 1}, {0.6f, 2}, {kPi / 2.0f, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.yaw);
    Place(member, 0.0f, 0.0f);
    member.motion.yaw = member.motion.targetYaw = r.yaw;
    member.motion.turnSpeed = 0.0f;  // only the half-way turns count
    member.motion.target = foe;
    member.aiState = AI_SKILL;
    member.pendingAISkill = kCheap;
    member.aiSkillRangeSq = 49.0f;
    member.aiSkillWait = 0.0f;
    member.aiSkillWaitLimit = 100;
    int32_t ticks = 0;
    while (member.pendingAISkill != 0 && ticks < 10) {
      member.AISkillUse();
      ++ticks;
    }
    EXPECT_EQ(ticks, r.ticksToUse);
    EXPECT_NEAR(member.motion.yaw, 0.0f, 1e-6f) << "faces the target as it uses the skill";
    EXPECT_EQ(member.motion.moveVector.x, 0.0f);
    EXPECT_EQ(member.motion.moveVector.y, 0.0f);
  }
}

// Learning in battle: with the forced flag and game flag 551 the first
// qualifying slot is learned whatever the roll; the gauge stays in range.
TEST_F(PartyFightTest, ForcedLearningWithFlag551) {
  game.skills.records[kDear].word26 = 5;  // needs a foe of level 5
  struct Row {
    const char* what;
    bool controlled;
    int32_t gauge;
  } const rows[] = {{"a member, full gauge", false, 10000},
                    {"a member", false, 5000},
                    {"the controlled one", true, 9000}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CPlayer& who = r.controlled ? static_cast<CPlayer&>(leader) : static_cast<CPlayer&>(member);
    for (SkillSlot& s : who.memberBlock->skills) s = SkillSlot{-1, 0, 0, -1};
    who.memberBlock->skills[0] = SkillSlot{kTooDear, 0, 1, 0};  // learned already
    who.memberBlock->skills[1] = SkillSlot{kDear, 0, 0, -1};
    who.memberBlock->skills[2] = SkillSlot{kCheap, 0, 0, -1};
    game.flags.words[551] = 1;
    main.spGauge = r.gauge;
    main.skillAction = 0;
    who.motion.actFlagsAll = who.layers[0].actFlags = 0;
    who.learnTime = 0.0f;
    crt::srand(1);
    who.GainSkillExp(5, 1);
    EXPECT_EQ(who.memberBlock->skills[1].level, 1);
    EXPECT_EQ(main.skillAction, 1);
    EXPECT_NE(who.motion.actFlagsAll & 0x20, 0u);
    EXPECT_NE(who.layers[0].actFlags & 0x20, 0u);
    EXPECT_EQ(who.memberBlock->skills[1].gathered, 4) << "the count to rise from level 0, then the free use";
    EXPECT_EQ(who.memberBlock->skills[2].level, 0) << "only the first";
    EXPECT_EQ(game.flags.words[551], 0u);
    EXPECT_GE(main.spGauge, 0);
    EXPECT_LE(main.spGauge, 10000);
    if (!r.controlled) { EXPECT_EQ(main.spGauge, r.gauge) << "another member's learning leaves the gauge"; }
  }

  // Without the flag a foe below the skill's level teaches nothing, and
  // the roll waits 30 ticks between tries unless forced.
  for (SkillSlot& s : member.memberBlock->skills) s = SkillSlot{-1, 0, 0, -1};
  member.memberBlock->skills[0] = SkillSlot{kDear, 0, 0, -1};
  member.learnTime = 0.0f;
  main.skillAction = 0;
  member.GainSkillExp(4, 1);
  EXPECT_EQ(member.memberBlock->skills[0].level, 0);
  EXPECT_EQ(main.skillAction, 0) << "nothing learned";
  EXPECT_EQ(member.learnTime, 0.0f) << "a forced try restarts the wait";
  member.GainSkillExp(50, 0);
  EXPECT_EQ(member.memberBlock->skills[0].level, 0) << "within 30 ticks of the last try";
  EXPECT_EQ(member.learnTime, 1.0f);
}

// A target, waypoint or follow point at the member's own position gives no
// direction: the member neither turns nor gets a NaN.
TEST_F(PartyFightTest, NoTurnTowardItsOwnPosition) {
  Learn(member, {kCheap});
  CMonster* foe = Monster(Vec4::Vec4XYZ(0.0f, 0.0f, 0.0f));
  foe->motion.model->m_attr = 0;  // no body: aimed at its position
  for (uint8_t state : {AI_FIGHT, AI_SKILL, AI_FOLLOW}) {
    SCOPED_TRACE(int{state});
    Place(member, 0.0f, 0.0f);
    PushFollowTrail(&member.followTrail, *member.GetPos(), 1);
    leader.SetPos(0.0f, 0.0f, 0.0f);
    leader.motion.target = foe;
    member.motion.yaw = member.motion.targetYaw = 1.0f;
    member.motion.target = state == AI_FOLLOW ? nullptr : foe;
    member.aiState = state;
    member.engageCount = 1;
    member.pendingAISkill = kCheap;
    member.aiSkillRangeSq = 0.0f;
    Tick(1.0f);
    member.AIMove(0);
    EXPECT_EQ(member.motion.yaw, 1.0f);
    EXPECT_FALSE(std::isnan(member.motion.moveVector.x) || std::isnan(member.motion.moveVector.y));
  }
  leader.motion.target = nullptr;
  PushFollowTrail(&member.followTrail, Vec4{}, 1);
}

// An effect counts within 30 degrees of the steering direction, nearer
// than the range or than its hit radius plus the margin.
TEST(EffectAhead, WithinThirtyDegreesOnly) {
  const Vec4 at = Vec4::Vec4XYZ(0.0f, 0.0f, 0.0f);
  struct Row {
    const char* what;
    float x, y, radius;
    bool ahead;
  } const rows[] = {
      {"straight ahead", 0.0f, -5.0f, 0.0f, true},
      {"29 degrees off", 5.0f * std::sin(0.506f), -5.0f * std::cos(0.506f), 0.0f, true},
      {"31 degrees off", 5.0f * std::sin(0.541f), -5.0f * std::cos(0.541f), 0.0f, false},
      {"behind", 0.0f, 5.0f, 0.0f, false},
      {"beyond the range", 0.0f, -10.5f, 0.0f, false},
      {"beyond the range but within radius and margin", 0.0f, -12.0f, 10.5f, true},
      {"on the member", 0.0f, 0.0f, 5.0f, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const Vec4 ahead = Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f);  // facing yaw 0
    EXPECT_EQ(EffectLiesAhead(at, ahead, Vec4::Vec4XYZ(r.x, r.y, 3.0f), r.radius, 10.0f, 2.0f), r.ahead);
  }
}

}  // namespace
