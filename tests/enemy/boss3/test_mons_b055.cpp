// The three arena bosses: runs, walks and attacks by distance, the stun's
// hardened contact entries and the answer to it, a plan that queues
// nothing, the decks, and the camera blend's pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "actor/char_atari.h"
#include "enemy/boss3/mons_b055.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/seeded_draws.h"

namespace {

// The float per-cent draw.
float Draw() { return static_cast<float>(crt::rand()) / 32767.0f * 100.0f; }

class ArenaBossTest : public MonsterFixture {
protected:
  // The boss `distance` below the leader (who stands at (0, 10)), set up.
  template <class T>
  T* Boss(uint32_t number, float distance) {
    // The cast is unchecked, so number and T must agree: 0x97 is CMonsB055, 0x98 CMonsB056 and
    // 0x99 CMonsB057, or T is their base CBossKArena.
    auto* b = static_cast<T*>(Spawn(number, Vec4{0.0f, 10.0f - distance, 0.0f, 1.0f}));
    b->motion.baseMaxSpeed = 0.2f;
    b->AISetup();
    b->work.activated = 1;  // as the first think does
    return b;
  }
  static const MonsterAIRule& Queued(const CMonster& b) { return b.work.queue[0].rule; }
};

TEST_F(ArenaBossTest, ASquaredDistanceOfExactly36LeavesNoRun) {
  // After "ANI_ATK1" the first boss runs at the target only beyond 6 units.
  const struct {
    // At 6 units the squared distance is 36 and not above it, so the boss walks (kind 2). Beyond
    // that it runs (kind 1), for 30 ticks just past 6, 60 at 9 and 90 at 12 and 20.
    float distance;
    int32_t kind;
    int8_t opcode;
    int16_t ticks;
  } rows[] = {{6.0f, 2, 53, 300}, {6.001f, 1, 43, 30}, {9.0f, 1, 43, 60}, {12.0f, 1, 43, 90}, {20.0f, 1, 43, 90}};
  for (const auto& r : rows) {
    auto* b = Boss<CMonsB055>(0x97, r.distance);
    SeedWhere([] { return Draw() < 66.0f; });
    b->currentAttack = 3;
    b->PlanActions();
    EXPECT_EQ(b->currentAttack, r.kind) << r.distance;
    EXPECT_EQ(Queued(*b).opcode, r.opcode) << r.distance;
    EXPECT_EQ(Queued(*b).parameter, r.ticks) << r.distance;
    EXPECT_EQ(b->attackStep, 0) << "a move is no attack";
    EXPECT_FLOAT_EQ(b->motion.maxSpeed, 0.3f);
  }
  // The third boss's card 5 plays "ANI_ATK3" from 6 units on, "ANI_ATK1"
  // nearer.
  for (const auto& [distance, kind, opcode] : {std::tuple{6.0f, 5, 3}, std::tuple{5.99f, 3, 1}}) {
    auto* b = Boss<CMonsB057>(0x99, distance);
    // Zeros stand for cards already dealt, so the one left in the last place is the card 5 that
    // this plan has to take.
    std::fill(b->deck, b->deck + 5, 0);
    b->deck[4] = 5;
    b->PlanActions();
    EXPECT_EQ(b->currentAttack, kind) << distance;
    EXPECT_EQ(b->lastAttack, kind);
    EXPECT_EQ(b->attackStep, 1);
    EXPECT_EQ(Queued(*b).opcode, opcode) << distance;
    EXPECT_EQ(b->deck[0], 3) << "the fifth card dealt, the deck is dealt anew";
  }
}

TEST_F(ArenaBossTest, AStunHardensTheContactEntriesAndItsEndIsAnsweredByAnAttack) {
  const struct {
    float distance;
    int32_t kind;
  } rows[] = {{13.5f, 3}, {13.6f, 4}};
  for (const auto& r : rows) {
    auto* b = Boss<CMonsB055>(0x97, r.distance);
    CharAtari entries[2]{};
    CharAtari* list[2] = {&entries[0], &entries[1]};
    ModelNode volume{};
    for (CharAtari& e : entries) {
      e.owner = b;
      e.node = &volume;
      std::fill(e.params, e.params + 8, 0.5f);
    }
    b->atariList = list;
    b->atariCount = 2;
    b->motion.stunTimers[0] = 40.0f;
    b->Update(0, 0, 1);
    for (const CharAtari& e : entries) {
      EXPECT_EQ(e.params[0], 0.5f) << "parameter 0 is left";
      for (int p = 1; p <= 7; ++p) EXPECT_EQ(e.params[p], 3.0f) << p;
    }
    EXPECT_EQ(b->stunnedFlag, 1);
    EXPECT_EQ(b->wasStunned, 1);
    b->motion.stunTimers[0] = 0.0f;
    b->Update(0, 0, 1);
    for (const CharAtari& e : entries)
      for (int p = 1; p <= 7; ++p) EXPECT_EQ(e.params[p], 1.0f) << p;
    EXPECT_EQ(b->stunnedFlag, 0);
    // The list and its entries are locals of this loop, so the boss must let go of them before
    // they end.
    b->atariList = nullptr;
    b->atariCount = 0;
    b->PlanActions();
    EXPECT_EQ(b->currentAttack, r.kind) << r.distance;
    EXPECT_EQ(b->wasStunned, 0);
  }
}

TEST_F(ArenaBossTest, AFirstPlanCanQueueNothingAndThePlanRunsAgain) {
  auto* b = SpawnRecorded<CMonsB055>(0x97, Vec4{0.0f, -10.0f, 0.0f, 1.0f});
  b->AISetup();
  // The recorder counts the plan and hands it to this function, which runs the boss's own plan by
  // its qualified name; a plain call would come back to the recorder and repeat without end.
  b->onPlan = [](Recorded<CMonsB055>& m) { m.CMonsB055::PlanActions(); };
  b->motion.yaw = 0.5f;  // not facing the leader exactly
  b->work.queueRestTimer = 0.0f;
  // Steps 4 and 5 miss, step 6 draws, with no attack before it.
  SeedWhere([] { return Draw() >= 45.0f && Draw() >= 45.0f && Draw() < 35.0f; });
  b->RunActionQueue();
  EXPECT_EQ(b->plans, 1);
  EXPECT_EQ(b->work.queueCount, 0u);
  EXPECT_EQ(b->currentAttack, 0);
  b->RunActionQueue();
  EXPECT_EQ(b->plans, 2) << "the next free tick plans again";
}

TEST_F(ArenaBossTest, DecksDealEveryCardOnceBeforeTheyAreDealtAnew) {
  auto* b56 = Boss<CMonsB056>(0x98, 8.0f);
  auto* b57 = Boss<CMonsB057>(0x99, 8.0f);
  for (int32_t round = 0; round < 4; ++round) {
    std::vector<int32_t> kinds56, kinds57;
    for (int32_t k = 0; k < 3; ++k) {
      // Zero stands for no action before, which keeps the follow-ups to an earlier attack or move
      // out of the way, so that each plan deals one card.
      b56->currentAttack = 0;
      b56->PlanActions();
      kinds56.push_back(b56->currentAttack);
    }
    for (int32_t k = 0; k < 5; ++k) {
      b57->currentAttack = 0;
      b57->PlanActions();
      kinds57.push_back(b57->currentAttack);
    }
    std::sort(kinds56.begin(), kinds56.end());
    std::sort(kinds57.begin(), kinds57.end());
    EXPECT_EQ(kinds56, (std::vector<int32_t>{4, 5, 7})) << round;
    // At 8 units card 5 gives kind 5, being 6 units or farther; nearer than that it would turn
    // into a fourth 3.
    EXPECT_EQ(kinds57, (std::vector<int32_t>{3, 3, 3, 4, 5})) << round;
    EXPECT_EQ(b57->deck[0], 3) << "the third boss always begins with ANI_ATK1";
  }
}

TEST_F(ArenaBossTest, TheCameraBlendRisesAndFallsAtItsPace) {
  const struct {
    uint32_t number;
    int32_t attack;
    int32_t rise, fall;  // ticks, 0: does not rise
  } rows[] = {{0x97, 0, 40, 34}, {0x98, 0, 20, 17}, {0x99, 4, 40, 34}, {0x99, 3, 0, 0}};
  for (const auto& r : rows) {
    auto* b = Boss<CBossKArena>(r.number, 8.0f);
    b->currentAttack = r.attack;
    b->calm = 120.0f;
    const int32_t up = r.rise != 0 ? r.rise : 40;
    for (int32_t t = 0; t < up; ++t) {
      // Before the last tick a rise of 40 stands at 39/40 = 0.975 and one of 20 at 19/20 = 0.95,
      // so a blend of 0.98 or more here has risen too fast.
      if (t == up - 1) { EXPECT_LT(b->cameraBlend, 0.98f) << r.number << " one tick short"; }
      b->Think();
    }
    if (r.rise == 0) {
      EXPECT_EQ(b->cameraBlend, 0.0f) << "only while ANI_ATK2 plays";
      continue;
    }
    EXPECT_NEAR(b->cameraBlend, 1.0f, 1e-5f) << r.number;
    b->calm = 0.0f;
    // One tick short of the fall something must be left. The tick after it has to end at exactly
    // 0, so a step past zero is cut off.
    for (int32_t t = 0; t < r.fall - 1; ++t) b->Think();
    EXPECT_GT(b->cameraBlend, 0.0f) << r.number;
    b->Think();
    EXPECT_EQ(b->cameraBlend, 0.0f) << r.number;
  }
}

TEST_F(ArenaBossTest, TheCameraSwingsOutNearOrFarByTheBlend) {
  constexpr float kDegree = 0.0174533f;
  const struct {
    uint32_t number;
    // For the first boss blend 0 gives distance 11 and -1.5 degrees, and blend 1 gives 13 and
    // 19.5. Being far changes the view and the elevation but not the distance: at blend 1 it stays
    // 13 while 19.5 becomes 23.
    float distance, blend;
    bool immediate;
    float camDistance, fov, elevationDegrees;
    int32_t transition;
  } rows[] = {
      {0x97, 8.0f, 0.0f, true, 11.0f, 0.680679f, -1.5f, 2},
      {0x97, 8.0f, 1.0f, false, 13.0f, 0.680679f, 19.5f, 10},
      {0x97, 11.0f, 1.0f, false, 13.0f, 0.663225f, 23.0f, 10},
      {0x98, 8.0f, 0.5f, false, 12.0f, 0.680679f, 10.0f, 10},
      {0x99, 11.0f, 0.5f, false, 12.5f, 0.663225f, 16.5f, 10},
  };
  for (const auto& r : rows) {
    auto* b = Boss<CBossKArena>(r.number, r.distance);
    b->cameraBlend = r.blend;
    // 106.09 is 10.3 squared: 11 units give 121 and count as far, 8 units give 64 and do not.
    b->farFlag = r.distance * r.distance > 106.09f ? 1 : 0;
    b->motion.position.x = 0.25f;
    b->UpdateCamera(r.immediate);
    const SpecialCameraBlock& c = CameraBlock();
    EXPECT_FLOAT_EQ(c.p[0].f, r.camDistance) << r.number << " " << r.distance;
    EXPECT_FLOAT_EQ(c.p[1].f, r.fov) << r.number;
    EXPECT_NEAR(c.p[2].f, r.elevationDegrees * kDegree, 1e-5f) << r.number << " " << r.distance;
    EXPECT_EQ(c.p[3].f, 2.5f);
    EXPECT_EQ(c.p[8].i, r.transition);
    EXPECT_EQ(c.p[26].f, 30.0f);
    EXPECT_EQ(c.p31, &b->lookAt);
    EXPECT_EQ(b->lookAt.x, 0.25f) << "a copy of the boss position";
  }
}

// After a run, a target far enough off the facing is answered with kind 4. A turn of 2.3 radians
// away from the leader, about 132 degrees, does not yet count as behind, while one of 2.4, about
// 138 degrees, does.
TEST_F(ArenaBossTest, TheThirdBossStrikesATargetBehindItAfterAMove) {
  const struct {
    float yaw;  // the leader stands in front at yaw pi
    int32_t kind;
  } rows[] = {{3.14159265f, 3}, {0.0f, 4}, {3.14159265f - 2.3f, 3}, {3.14159265f - 2.4f, 4}};
  for (const auto& r : rows) {
    auto* b = Boss<CMonsB057>(0x99, 5.0f);
    b->motion.yaw = r.yaw;
    b->currentAttack = 1;  // after a run
    SeedWhere([] { return Draw() < 50.0f; });
    b->PlanActions();
    // Not behind: the run is followed by the deck's first card, "ANI_ATK1".
    EXPECT_EQ(b->currentAttack, r.kind) << r.yaw;
  }
}

// A boss whose position is not a number finds no ring point far from it:
// the walk's search ends after its tries and a walk is queued.
TEST_F(ArenaBossTest, AWalkFromAPositionThatIsNoNumberEndsItsSearch) {
  auto* b = Boss<CMonsB055>(0x97, 4.0f);
  // Ordered comparisons with this value are false, so no candidate point can pass as far enough
  // and only the limit on tries ends the search.
  const float nan = std::nanf("");
  b->SetPos(nan, nan, 0.0f);
  b->StartWalkToPoint(nullptr);
  EXPECT_EQ(b->work.queueCount, 1u);
  EXPECT_EQ(b->currentAttack, 2);
}

}  // namespace
