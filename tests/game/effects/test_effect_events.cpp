/*
 * Runs the timed events of live effects one call at a time: a pull on nearby characters, a sound
 * bound to the leader's distance, a companion that follows and attacks, and a thrown shot that
 * returns. Effect makes a slot, and the tests then call EfxHookEvent on it directly. The effects
 * are not advanced between calls, so age, previous age and positions are set by hand. What an
 * event remembers from call to call, such as the companion's state, lives with the effect, while
 * shot requests pass through the owner character.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actor/player.h"
#include "combat/playable.h"
#include "tests/game/effects/effect_scene_fixture.h"
#include "tests/support/played_sounds.h"

namespace {

constexpr int32_t kEventFx = 700;
constexpr int32_t kEndless = 701;
constexpr int32_t kCompanionShot = 115219;
constexpr int32_t kEndlessLength = 0x3FFFFFFF;

class EffectEventTest : public EffectSceneTest {
protected:
  void SetUp() override {
    EffectSceneTest::SetUp();
    EfxBaseSpec normal;
    normal.length = 100;
    // The length matters too: the catch test recognises a caught shot by its age having jumped to
    // 100.
    normal.events[0] = {8, 3, 100, 0};  // homing: rate 1.0 from age 0
    EfxBaseSpec endless;
    endless.length = kEndlessLength;
    Define({normal, endless, EfxBaseSpec{}}, {kEventFx, kEndless, kCompanionShot});
  }
  EfxSlot& Effect(int32_t id, uint8_t side, Vec4 at = {}, void* owner = nullptr) {
    EffectHitInfo info{};
    info.side = side;
    return Create(id, info, at, owner);
  }
  int32_t Live(int32_t id) {
    int32_t n = 0;
    for (const EfxSlot& s : game.efx.slots)
      if (s.def != nullptr && s.def->Id() == id) ++n;
    return n;
  }
};

// The rows sit on both sides of the limits: weight 498 is pulled and 499 is not, and (9, 9) is
// within 10 on each axis but 12.7 away. The push is 0.05 long whether the character stands 3 or 4
// away.
TEST_F(EffectEventTest, APullMovesOnlyTheLivingLightCharactersOfItsSideWithinReach) {
  const struct {
    uint32_t kind;
    Vec4 at;
    float hp, weight;
    int32_t busy;  // a party character's action state
    bool pulled;
  } rows[] = {
      {1, {3, 0, 0, 1}, 10, 0, 0, true},
      {4, {0, -4, 0, 1}, 10, 498, 0, true},
      {2, {3, 0, 0, 1}, 10, 0, 0, false},    // side 1 | 4 leaves kind 2 out
      {4, {3, 0, 0, 1}, 10, 499, 0, false},  // too heavy
      {4, {3, 0, 0, 1}, 0.5f, 0, 0, false},  // below 1 HP
      {1, {3, 0, 0, 1}, 10, 0, 1, false},    // busy
      {4, {9, 9, 0, 1}, 10, 0, 0, false},    // in the box, beyond the radius
      {4, {0, 0, 0, 1}, 10, 0, 0, false},    // on the centre: no way to go
  };
  std::vector<CCharMgr*> chars;
  for (const auto& row : rows) {
    CCharMgr* c = row.kind == 1 ? Make<CPlayer>(row.kind, row.at, row.hp) : Make(row.kind, row.at, row.hp);
    c->motion.weight = row.weight;
    if (row.kind == 1) AsPlayer(c)->actionPhase = row.busy;
    chars.push_back(c);
  }
  EfxSlot& s = Effect(kEventFx, 1 | 4);
  // Has to come before the real pull, because the check expects push vectors that are still zero.
  EXPECT_EQ(main.EffectEventProc(&s, 1, 0, 100), 0);
  for (CCharMgr* c : chars) EXPECT_EQ(c->motion.pushVector.LengthSq3(), 0.0f) << "b = 0 reaches nobody";

  EfxHookEvent(&s, 1, 10, 100);
  for (size_t i = 0; i < chars.size(); ++i) {
    const Vec4& push = chars[i]->motion.pushVector;
    EXPECT_TRUE(std::isfinite(push.x) && std::isfinite(push.y) && std::isfinite(push.z)) << i;
    EXPECT_NEAR(push.Length3(), rows[i].pulled ? 0.05f : 0.0f, 1e-6f) << i;
    // The effect is at the origin, so a negative dot product of push and position means the push
    // points inward.
    if (rows[i].pulled) { EXPECT_LT(push.x * rows[i].at.x + push.y * rows[i].at.y, 0.0f) << "toward the effect"; }
    EXPECT_EQ(chars[i]->lockHeld, 0) << "the push lock is given back";
  }
}

TEST_F(EffectEventTest, AProximitySoundDecidesOnceWhereTheLeaderStands) {
  PlayedSounds sounds(game.soundTable);
  CCharMgr* leader = Make(1, {20, 0, 0, 1});
  game.ControlledCharacter = leader;
  EfxSlot& far = Effect(kEventFx, 1);
  EfxHookEvent(&far, 8, 5, 12);
  sounds.Tick();
  leader->SetPos(1, 0, 0);
  // The leader is now 1 away and within the reach of 5, but the first call has already settled the
  // outcome for this effect.
  EfxHookEvent(&far, 8, 5, 12);
  sounds.Tick();
  EXPECT_TRUE(sounds.Ids().empty()) << "started outside: never plays";

  EfxSlot& near = Effect(kEventFx, 1);
  EfxHookEvent(&near, 8, 5, 12);
  sounds.Tick();
  EfxHookEvent(&near, 8, 5, 12);
  EXPECT_EQ(sounds.Ids(), (std::vector<int32_t>{12}));
}

// Home is (1, 0, 2) turned by minus 90 degrees, which is (0, -1, 2), plus the owner's (0, 0, 3):
// (0, -1, 5). The attack point has the height 3 + 1 = 4 in each row. The enemy at (2, 12) is about
// 12.2 from the owner, so the companion falls back to the offset point as if there were no lock.
TEST_F(EffectEventTest, TheCompanionTakesItsPlaceThenAttacksTheNearEnemyOrTheOffsetPoint) {
  const float halfPi = 3.14159265f / 2;
  CLudmerra* owner = Make<CLudmerra>(1, {0, 0, 3, 1});
  owner->typeCode = 5;
  owner->motion.yaw = halfPi;
  CCharMgr* enemy = Make(4, {0, 0, 0, 1});
  const struct {
    Vec4 enemyAt;
    bool locked;
    Vec4 point;
  } rows[] = {
      {{2, 4, 0, 1}, true, {2, 4, 4, 0}},       // the enemy at the owner's height + 1
      {{2, 12, 0, 1}, true, {-10, 0, 4, 0}},    // beyond 10 horizontally: the offset point
      {{2, 4, 0, 1}, false, {-10, 0, 4, 0}},    // not locked on
  };
  for (const auto& row : rows) {
    enemy->SetPosV(&row.enemyAt);
    owner->motion.target = row.locked ? enemy : nullptr;
    // The owner is shared by the rows, so the previous row's shot has to be wiped.
    owner->shotDone = 0;
    owner->shotWindow = 0;
    EfxSlot& s = Effect(kEndless, 4, {}, owner);
    EffectHitInfo& info = s.object->hitInfo;
    s.object->time = 1.0f;
    EfxHookEvent(&s, 5, 0, 0);
    ASSERT_EQ(info.state, 1) << "an endless companion follows once placed";
    // Home: (1, 0, 2) turned by minus the facing.
    EXPECT_NEAR(s.object->world.m[12], 0.0f, 1e-5f);
    EXPECT_NEAR(s.object->world.m[13], -1.0f, 1e-5f);
    EXPECT_NEAR(s.object->world.m[14], 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(info.yaw, halfPi);

    EfxHookEvent(&s, 5, 0, 0);
    EXPECT_EQ(info.state, 1) << "nobody asked";
    // The owner asks for an attack through shotWindow. The request waits while the companion is
    // too young, with 15 refused and 16 accepted, and is used up on acceptance, so that one
    // request starts one attack.
    owner->shotWindow = 2;
    s.object->time = 15.0f;
    EfxHookEvent(&s, 5, 0, 0);
    EXPECT_EQ(info.state, 1) << "too young";
    s.object->time = 16.0f;
    EfxHookEvent(&s, 5, 0, 0);
    ASSERT_EQ(info.state, 2);
    EXPECT_EQ(owner->shotWindow, 0);
    EXPECT_EQ(owner->shotDone, 2);
    EXPECT_NEAR(info.attackPoint[0], row.point.x, 1e-4f);
    EXPECT_NEAR(info.attackPoint[1], row.point.y, 1e-4f);
    EXPECT_NEAR(info.attackPoint[2], row.point.z, 1e-4f);
  }
}

TEST_F(EffectEventTest, AnAttackingCompanionShootsEveryFiveTicksAndNeverGoesNaN) {
  CLudmerra* owner = Make<CLudmerra>(1, {0, 0, 0, 1});
  owner->typeCode = 5;
  EfxSlot& s = Effect(kEndless, 4, {}, owner);
  EffectHitInfo& info = s.object->hitInfo;
  EfxHookEvent(&s, 5, 0, 0);
  info.state = 2;
  // Far enough away that the companion does not arrive during the five calls below, which would
  // end state 2.
  info.attackPoint[0] = 30.0f;
  const struct {
    float prev, now;
    int32_t shots;
  } ages[] = {{8, 9, 0}, {9, 10, 0}, {10, 11, 0}, {14.5f, 15.5f, 0}, {-1, 0.5f, 0}};
  int32_t expected = 0;
  for (const auto& a : ages) {
    s.object->prevTime = a.prev;
    s.object->time = a.now;
    EfxHookEvent(&s, 5, 0, 0);
    // A shot is due when the step from prev to now reaches or crosses a multiple of 5. The steps 8
    // to 9 and 10 to 11 cross none; the others meet 10, 15 and 0, so the total ends at 3.
    expected += a.prev == 8 || a.prev == 10 ? 0 : 1;
    EXPECT_EQ(Live(kCompanionShot), expected) << a.now;
  }
  EXPECT_EQ(info.state, 2);

  // Standing on the attack point: it turns back without a NaN.
  info.attackPoint[0] = s.object->world.m[12];
  info.attackPoint[1] = s.object->world.m[13];
  info.attackPoint[2] = s.object->world.m[14];
  EfxHookEvent(&s, 5, 0, 0);
  EXPECT_EQ(info.state, 3);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(s.object->world.m[i])) << i;
  EXPECT_TRUE(std::isfinite(info.yaw));

  // Not bound to character number 5: nothing happens.
  owner->typeCode = 4;
  info.state = 1;
  EfxHookEvent(&s, 5, 0, 0);
  EXPECT_EQ(info.state, 1);
}

// A fast shot can jump from x = -2 to x = 2 in one tick without being near the thrower at either
// end, so the path between the two positions counts, not just the new one. Height counts as well:
// the same path at z = 5 is not caught. A path of length zero has no direction and is settled by
// the radius.
TEST_F(EffectEventTest, AThrownShotIsCaughtWhenItPassesOverItsThrowerBetweenTwoTicks) {
  CCharMgr* thrower = Make(1, {0, 0, 0, 1});
  const struct {
    Vec4 prev, now;
    bool caught;
  } rows[] = {
      {{-2, 0, 0.5f, 1}, {2, 0, 0.5f, 1}, true},     // passed over
      {{3, 0, 0.5f, 1}, {2, 0, 0.5f, 1}, false},     // still coming
      {{-2, 0, 5, 1}, {2, 0, 5, 1}, false},          // passed high above
      {{3, 0, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, true},  // within the catch radius
      {{0, 0, 0.5f, 1}, {0, 0, 0.5f, 1}, true},      // right over it: the radius, no NaN
  };
  for (const auto& row : rows) {
    EfxSlot& s = Effect(kEventFx, 4, row.now, thrower);
    s.object->prevPosition = row.prev;
    s.object->velocity = {-1, 0, 0, 0};
    s.object->time = 5.0f;
    EfxHookEvent(&s, 9, 10, 50);
    EXPECT_EQ(s.object->time == 100.0f, row.caught) << row.now.x << " " << row.prev.x;
    EXPECT_TRUE(std::isfinite(s.object->velocity.x) && std::isfinite(s.object->velocity.y));
  }

  // Steering toward the thrower lifts the shot by the share of the height.
  EfxSlot& s = Effect(kEventFx, 4, {10, 0, 2, 1}, thrower);
  s.object->velocity = {0, 1, 0, 0};
  s.object->time = 5.0f;
  // Create sets position but not motionPosition, so the change is measured instead of a fixed
  // height.
  const float before = s.object->motionPosition.z;
  EfxHookEvent(&s, 9, 10, 50);
  EXPECT_NEAR(s.object->motionPosition.z - before, -1.0f, 1e-5f) << "(0 - 2) x 50 %";
  EXPECT_LT(s.object->velocity.x, 0.0f) << "turned toward the thrower";
  EXPECT_EQ(s.object->velocity.z, 0.0f);
}

}  // namespace
