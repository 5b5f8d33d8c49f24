// The armed boss with a core: its choices with both arms broken, the
// regrow rule, the wait after a fresh break, the transformation and the
// refill of the core phase, and the core attacks' turn rates.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "enemy/boss3/mons_b0033.h"
#include "field/field_objects.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/seeded_draws.h"

namespace {

using Boss = Recorded<CMonsB0033>;

constexpr float kDeg = 0.0174533f;

// The order matters: Fresh adds the motions in this order, so a name's position is its animation
// index. The bare numbers in the tests rely on it: 11 is "ANI_ATK6", 17 is "ANI_UNI4" and 18 to 21
// are the four "ANI_C_" motions. A name inserted in the middle shifts them all.
const char* const kNames[] = {"ANI_WAIT",   "ANI_WALK",   "ANI_RUN",     "ANI_ATK1_R", "ANI_ATK1_L",  "ANI_ATK2_R",
                              "ANI_ATK2_L", "ANI_ATK2",   "ANI_ATK3",    "ANI_ATK4",   "ANI_ATK5",    "ANI_ATK6",
                              "ANI_DISTANCE", "ANI_DEAD", "ANI_UNI1",    "ANI_UNI2",   "ANI_UNI3",    "ANI_UNI4",
                              "ANI_C_ATK1", "ANI_C_ATK2", "ANI_C_ATK3",  "ANI_C_ATK3B"};

// Integer division maps a draw of 0..32767 to 0..100, and only 32767 itself gives 100. The seed
// searches depend on this scaling agreeing with the boss's own draw.
int32_t Percent() { return crt::rand() * 100 / 32767; }

class MonsB0033Test : public MonsterFixture {
protected:
  // The boss at the origin with four parts: body (index 0), the two arms
  // and the core (index 3); the leader stands 10 in front.
  Boss* Fresh() {
    // Tests call this in loops. The previous boss must let go of the part list before the parts it
    // points to are replaced below.
    Detach();
    Boss* b = SpawnRecorded<CMonsB0033>(0x86);
    TestKind& kind = GiveMotions(*b, {});
    for (const char* n : kNames) kind.Anim(n);
    // Body and core share type 1 and the arms type 0, so setup has to tell the two of a kind apart
    // by more than the type.
    const int32_t types[4] = {1, 0, 0, 1};
    for (int32_t i = 0; i < 4; ++i) {
      parts_[i] = std::make_unique<CSubAtari>();
      parts_[i]->hpAbsolute = types[i];
      parts_[i]->status.hp = parts_[i]->status.maxHp = 50.0f;
      list_[i] = parts_[i].get();
    }
    // The parts must hang on the boss before AISetup, which fills partRecords from them. Clearing
    // the recorded motions afterwards leaves each test only what its own calls play.
    b->motion.parts = list_;
    b->motion.partCount = 4;
    b->AISetup();
    b->motions.clear();
    boss_ = b;
    return b;
  }
  void TearDown() override {
    // Runs before the base teardown, so the fixture takes down a boss that no longer points to the
    // test's parts.
    Detach();
    MonsterFixture::TearDown();
  }
  // The parts belong to the test, not to the boss.
  void Detach() {
    // Null until the first Fresh. The boss's pointer and count are cleared before the parts are
    // freed, so it is not left with dangling entries. list_ itself keeps stale pointers until
    // Fresh fills it again.
    if (boss_ != nullptr) {
      boss_->motion.parts = nullptr;
      boss_->motion.partCount = 0;
    }
    for (auto& p : parts_) p.reset();
  }
  // The arm (0 right, 1 left) broken `ticks` ago.
  void Broken(Boss& b, int32_t arm, float ticks) {
    b.partRecords[arm].breakTimer = 21.0f;
    b.partRecords[arm].brokenTime = ticks;
    // Arm 0 is part 1 and arm 1 is part 2, because the body takes index 0. An HP of 1 is what
    // counts as broken here, not 0.
    list_[arm + 1]->status.hp = 1.0f;
  }
  // Clears the running attack and the wait so that this very call chooses. The qualified name
  // calls the boss's own PlanActions without virtual dispatch.
  static void Plan(Boss& b) {
    b.attackState = 0;
    b.waitTimer = 0.0f;
    b.CMonsB0033::PlanActions();
  }
  // The recorder has its own motions, a list of strings, which hides the boss's table of animation
  // indices; hence the qualification. State 11 gives "#11".
  static std::string Motion(Boss& b, int32_t state) { return "#" + std::to_string(b.CMonsB0033::motions[state]); }
  CCharMgr* list_[4] = {};
  std::unique_ptr<CSubAtari> parts_[4];
  Boss* boss_ = nullptr;
};

TEST_F(MonsB0033Test, SetUpFindsTheArmsBodyAndCoreByPartType) {
  Boss* b = Fresh();
  EXPECT_EQ(b->partRecords[CMonsB0033::kRightArm].part, 1);
  EXPECT_EQ(b->partRecords[CMonsB0033::kLeftArm].part, 2);
  EXPECT_EQ(b->partRecords[CMonsB0033::kCore].part, 3);
  EXPECT_EQ(b->partRecords[CMonsB0033::kBody].part, 0);
  // -1 marks an arm with no break under way.
  EXPECT_EQ(b->partRecords[0].breakTimer, -1.0f);
  EXPECT_EQ(b->CMonsB0033::motions[11], 11);
  EXPECT_EQ(game.currentBoss, b);
}

TEST_F(MonsB0033Test, BothArmsBrokenGiveTheSixthAttackFirstThenOneChoiceInThreeGoesFarther) {
  Boss* b = Fresh();
  Broken(*b, 0, 10.0f);
  Broken(*b, 1, 10.0f);
  // Whatever the draws, the first choice.
  for (uint32_t seed : {1u, 2u, 3u}) {
    crt::srand(seed);
    // With the flag back at 0 each seed meets the first choice again; the plan sets it to 1, after
    // which the draws decide.
    b->atk6Used = 0;
    b->lastAttack = 0;
    Plan(*b);
    EXPECT_EQ(b->attackState, 11) << seed;
    EXPECT_EQ(b->atk6Used, 1);
  }
  EXPECT_EQ(b->motions.back(), Motion(*b, 11));
  // Afterwards a draw of 66 or more runs the far tests: 13 in front lies in
  // the arena and the target is in band 1, so a second draw below 25 gives
  // "ANI_ATK5".
  b->lastAttack = 0;
  // The && keeps the order of the plan's draws: the second value is drawn only once the first has
  // passed.
  SeedWhere([] { return Percent() >= 66 && Percent() < 25; });
  Plan(*b);
  EXPECT_EQ(b->attackState, 10);
  b->lastAttack = 0;
  SeedWhere([] { return Percent() == 65; });
  Plan(*b);
  EXPECT_EQ(b->attackState, 11) << "65 still plays it";
}

TEST_F(MonsB0033Test, BothArmsRegrowTogetherOnlyWhenBothAreDueOrCloseInTime) {
  // Regrow after 320 ticks at difficulty 2.
  const struct {
    // An arm is due above 320 ticks, so 320 and 320 regrow nothing. With one arm due, the other
    // joins if it broke less than 75 ticks later: 321 and 247 differ by 74 and give 16, while 321
    // and 246 differ by 75 and regrow the right arm alone.
    float right, left;
    // 14 regrows the right arm, 15 the left, 16 both; -1 stands for no regrow.
    int32_t state;
  } rows[] = {
      {330, 330, 16}, {321, 250, 16}, {250, 321, 16}, {321, 247, 16}, {321, 246, 14},
      {400, 10, 14},  {10, 400, 15},  {320, 320, -1},
  };
  for (const auto& r : rows) {
    Boss* b = Fresh();
    Broken(*b, 0, r.right);
    Broken(*b, 1, r.left);
    // Starts at 1 so that the check below can see a chosen regrow clear it.
    b->regrowLatch = 1;
    Plan(*b);
    if (r.state < 0) {
      // Without a regrow the attack depends on the draws, so any state below the three regrow
      // states will do.
      EXPECT_LT(b->attackState, 14) << r.right << " " << r.left;
      continue;
    }
    EXPECT_EQ(b->attackState, r.state) << r.right << " " << r.left;
    EXPECT_EQ(b->regrowLatch, 0);
    EXPECT_EQ(b->motions.back(), Motion(*b, r.state));
  }
}

TEST_F(MonsB0033Test, AFreshBreakMakesThePlanWait) {
  Boss* b = Fresh();
  // The HP says broken while breakTimer is still -1. The plan must leave that break to run first,
  // so it idles for 30 ticks instead of attacking.
  list_[1]->status.hp = 1.0f;  // broken, the break not yet run
  Plan(*b);
  EXPECT_EQ(b->attackState, 0);
  EXPECT_EQ(b->waitTimer, 30.0f);
  EXPECT_EQ(b->motions, std::vector<std::string>{"ANI_WAIT"});
}

TEST_F(MonsB0033Test, TheTransformationRemovesTheArmsForGoodAndKillsThePartners) {
  Boss* b = Fresh();
  CMonster* partners[3] = {Spawn(0x51, Vec4{5.0f, 0.0f, 0.0f, 1.0f}), Spawn(0x51, Vec4{6.0f, 0.0f, 0.0f, 1.0f}),
                           Spawn(0x51, Vec4{7.0f, 0.0f, 0.0f, 1.0f})};
  partners[0]->SetTypeName("e5300_1");
  partners[1]->SetTypeName("e5300_2");
  partners[2]->SetTypeName("e5300_3");
  // Makes sure the partners can be found by kind name before their deaths are expected below.
  ASSERT_EQ(game.FindObjectByKind("e5300_2"), partners[1]);
  // With coreFlag still 0, an HP of 1 sets off the transformation in the next think.
  b->status.hp = 1.0f;
  b->CMonsB0033::Think();
  EXPECT_EQ(b->coreFlag, 1);
  EXPECT_EQ(b->attackState, 17);
  EXPECT_EQ(b->motions, std::vector<std::string>{"change ANI_UNI4"});
  // Parts 1 and 2 are the arms. Their maximum goes to 0 as well, while the body keeps 1 of 1.
  for (int32_t arm : {1, 2}) {
    EXPECT_EQ(list_[arm]->status.hp, 0.0f) << arm;
    EXPECT_EQ(list_[arm]->status.maxHp, 0.0f) << arm;
  }
  EXPECT_EQ(list_[0]->status.hp, 1.0f);
  EXPECT_EQ(list_[0]->status.maxHp, 1.0f);
  EXPECT_LT(partners[0]->status.hp, 1.0f);
  EXPECT_LT(partners[1]->status.hp, 1.0f);
  EXPECT_EQ(partners[2]->status.hp, 100.0f) << "only the two partners";
  // The arms stay gone: no break and no regrow follow.
  b->CMonsB0033::Think();
  // An arm at 0 HP would otherwise look freshly broken; the timer staying at -1 shows that no
  // break was started for it.
  EXPECT_EQ(b->partRecords[0].breakTimer, -1.0f);
}

TEST_F(MonsB0033Test, TheRefillGivesTwentyOnItsFirstTickThenTwentyTimesTheStep) {
  Boss* b = Fresh();
  b->coreFlag = 1;
  b->status.hp = 1.0f;
  // The core's maximum becomes the boss's new maximum, and so the total to refill.
  list_[3]->status.maxHp = 100.0f;
  b->layers[0].curAnim = 17;  // "ANI_UNI4"
  b->layers[0].label = 2;
  // At 60 frames a second a think is half a tick, which separates the fixed first gain from the
  // scaled ones: 0 + 20 = 20 with 80 left, then 20 + 20 x 0.5 = 30 with 70 left.
  FrameRate(60.0f);
  b->CMonsB0033::Think();
  EXPECT_EQ(b->refillStarted, 1);
  EXPECT_EQ(b->layers[0].label, -1);
  EXPECT_EQ(b->status.maxHp, 100.0f);
  EXPECT_FLOAT_EQ(b->status.hp, 20.0f) << "from 0, whatever the step";
  EXPECT_FLOAT_EQ(b->refill, 80.0f);
  b->CMonsB0033::Think();
  EXPECT_FLOAT_EQ(b->status.hp, 30.0f) << "20 x 0.5";
  EXPECT_FLOAT_EQ(list_[3]->status.hp, 30.0f) << "the core follows";
  EXPECT_FLOAT_EQ(b->refill, 70.0f);
}

TEST_F(MonsB0033Test, CorePlansHopByThePushVector) {
  struct Case {
    int32_t counter;
    float length;  // of the hop, 0 for none
  };
  for (const Case c : {Case{0, 16.0f}, Case{2, 21.0f}, Case{4, 21.0f}, Case{7, 10.0f}, Case{15, 10.0f},
                       Case{1, 0.0f}}) {
    Boss* b = Fresh();
    b->coreFlag = 1;
    b->coreCounter = c.counter;
    // Both vectors start at zero, so the length measured below comes from this one plan.
    b->motion.pushVector = b->motion.moveVector = Vec4{};
    b->CMonsB0033::PlanActions();
    const Vec4& v = b->motion.pushVector;
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), c.length, 1e-4f) << c.counter;
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(b->motion.moveVector.x, 0.0f) << "the move vector is not the hop's";
    EXPECT_EQ(b->motion.moveVector.y, 0.0f);
  }
}

TEST_F(MonsB0033Test, CoreAttacksTurnAtTheRateOfTheirTenthCharacter) {
  const struct {
    // The tenth character of "ANI_C_ATK2" is '2'. "ANI_C_ATK3" and "ANI_C_ATK3B" share '3' and so
    // the same 15 degrees, while "ANI_UNI4" has only eight characters and does not turn.
    int32_t anim;
    float degrees;
  } rows[] = {{18, 2.0f}, {19, 3.5f}, {20, 15.0f}, {21, 15.0f}, {17, 0.0f}};
  for (const auto& r : rows) {
    Boss* b = Fresh();
    b->coreFlag = b->coreActive = 1;
    b->motion.yaw = 0.0f;  // faces (0, -1); the leader stands at (0, 10)
    b->layers[0].curAnim = r.anim;
    b->layers[0].label = 1;
    b->CMonsB0033::Think();
    // The leader stands exactly behind, so either direction is a shortest turn. Taking the smaller
    // of the yaw and its complement to a full circle gives the amount turned both ways.
    const float turned = std::min(b->motion.yaw, 2.0f * 3.14159265f - b->motion.yaw);
    EXPECT_NEAR(turned, r.degrees * kDeg, 1e-5f) << kNames[r.anim];
  }
}

TEST_F(MonsB0033Test, ATintReachesTheNodeAndAllItsDescendantsOnly) {
  ModelNode* root = model_tree::Root();
  ModelNode* arm = model_tree::Child(root, "R_arm02:");
  // Two levels below the arm, so a tint that stopped at direct children would miss it.
  ModelNode* hand = model_tree::Child(model_tree::Child(arm, "elbow"), "R_hand:");
  ModelNode* other = model_tree::Child(root, "L_arm02:");
  const Vec4 tint{0.4f, 0.4f, 0.2f, 0.0f};
  CMonsB0033::SetNodeTint(arm, tint);
  for (ModelNode* n : {arm, arm->m_child[0], hand}) {
    EXPECT_EQ(n->m_coladd.x, 0.4f) << n->m_name;
    EXPECT_EQ(n->m_coladd.z, 0.2f) << n->m_name;
  }
  EXPECT_EQ(other->m_coladd.x, 0.0f);
  EXPECT_EQ(root->m_coladd.x, 0.0f);
  // The release still reads the root, so the root's own memory is freed last.
  ReleaseModel(root, 0);
  MemFree(root);
}

TEST_F(MonsB0033Test, SetUpShowsTheBossGaugeAtCountOne) {
  // A start of -3 shows that setup assigns the count: adding to it would not give 1.
  game.bossBarCount = -3;
  Fresh();
  EXPECT_EQ(game.bossBarCount, 1);
}

}  // namespace
