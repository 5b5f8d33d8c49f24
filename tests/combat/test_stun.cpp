// A monster's stun: amounts by kind, the walk from sub-hit areas, the
// bounds, the swoon start; and the full HP restore of party characters.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "actor/char_mgr.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "combat/gauge_gain.h"
#include "tests/support/action_char.h"
#include "tests/support/defined_effects.h"
#include "tests/support/fake_char.h"

namespace {

// Checks what AddStun does to a character's stun points, swoon timer, animation and recorded gain,
// and what RestoreFullHP does to its hit points. The fixture prepares a kind 4 monster with 50 HP
// and a stun maximum of 100; the cases write points, timer and flags by hand before calling
// AddStun. While stunTimers[0] is above 0 an ordinary gain is ignored, so a case that expects one
// must clear the timer first. The flags and the recent gain live in game and main, outside the
// monster.
class StunTest : public ActionCharTest {
protected:
  void SetUp() override {
    ActionCharTest::SetUp();
    // The names must be registered before Monster runs, since it caches indices from the kind's
    // set and starts ANI_WAIT by name.
    for (const char* name : {"ANI_WAIT", "ANI_SWOON_S", "ANI_SWOON", "ANI_SWOON_E"}) Anim(name, {});
    effects = std::make_unique<DefinedEffects>(game.efx, std::initializer_list<int32_t>{110440});
    Monster(monster);
    // A recorded gain stores its tick as a whole number, so 77.25 is expected back as 77.
    game.time.GameTicks = 77.25f;
  }
  void TearDown() override {
    // The effects were built on game.efx, so they go before the base class takes its own state
    // down.
    effects.reset();
    ActionCharTest::TearDown();
  }
  void Monster(CCharMgr& c) {
    Bind(c);
    c.CacheAnimIndices(kind->set);
    c.kind = 4;
    c.status.maxHp = c.status.hp = 50.0f;
    // This is the top of the gauge: points are clamped to it, and reaching it can start a swoon.
    c.motion.stunResistance = 100;
    c.ChangeAnimationByName("ANI_WAIT", -1, 1);
  }
  const char* Playing(CCharMgr& c) { return c.GetAnimationName(-1); }

  CCharMgr monster;
  std::unique_ptr<DefinedEffects> effects;
};

// Ordinary gains are scaled by difficulty and rounded, so 10 x 0.85 = 8.5 gives 9. Direct gains
// are taken as given and leave no recent entry. A direct gain during a swoon also sets the timer
// to the new points: 50 + 10 = 60.
TEST_F(StunTest, AmountsByKindWithinTheBounds) {
  struct Row {
    const char* what;
    int32_t points;
    float swoon;
    int32_t amount;
    int32_t direct;
    uint32_t difficulty;
    int32_t pointsAfter;
    float swoonAfter;
    int32_t recent;
  };
  const Row rows[] = {
      {"a plain amount", 0, 0, 10, 0, 0, 10, 0, 10},
      {"difficulty 3 scales by 0.85", 0, 0, 10, 0, 0x1, 9, 0, 9},
      {"difficulty 1 by 1.2", 0, 0, 10, 0, 0x4, 12, 0, 12},
      {"a small amount rounds up to 1", 0, 0, 1, 0, 0x2, 1, 0, 1},
      {"during a swoon nothing is added", 50, 30, 10, 0, 0, 50, 30, 0},
      {"a direct amount is not scaled", 0, 0, 10, 1, 0x2, 10, 0, 0},
      {"a direct amount during a swoon sets its time", 50, 30, 10, 1, 0, 60, 60, 0},
      {"a loss", 50, 0, -20, 0, 0, 30, 0, 0},
      {"a loss stops at 0", 5, 30, -20, 0, 0, 0, 30, 0},
      {"a direct loss stops at 0 too", 5, 0, -20, 1, 0, 0, 0, 0},
      {"a swooning monster still loses", 50, 30, -10, 0, 0, 40, 30, 0},
      {"a huge direct amount stops at the maximum", 99, 30, 2147483647, 1, 0, 100, 100, 0},
  };
  for (const Row& r : rows) {
    monster.motion.stunPoints = r.points;
    monster.motion.stunTimers[0] = r.swoon;
    game.flags.words[kDifficultyFlag] = r.difficulty;
    // Two numbers side by side: the amount gained and its tick. They outlast the row, so both are
    // zeroed to show that losses and direct amounts leave them alone.
    int32_t* recent = main.chainTally.recentGains[kRecentStunGain];
    recent[0] = recent[1] = 0;
    // Only the huge direct amount fills the gauge: it ends the swoon and
    // starts a new one.
    EXPECT_EQ(monster.AddStun(r.amount, r.direct), r.pointsAfter == 100 ? 1 : 0) << r.what;
    // The last row's plain sum, 99 + 2147483647, does not fit in 32 bits, yet the points must land
    // on 100.
    EXPECT_EQ(monster.motion.stunPoints, r.pointsAfter) << r.what;
    EXPECT_EQ(monster.motion.stunTimers[0], r.swoonAfter) << r.what;
    EXPECT_EQ(recent[0], r.recent) << r.what;
    EXPECT_EQ(recent[1], r.recent != 0 ? 77 : 0) << r.what;
  }
}

TEST_F(StunTest, FillingTheGaugeStartsASwoon) {
  // 95 + 10 passes the maximum, so the points are clamped and the timer takes the clamped 100, not
  // 105.
  monster.motion.stunPoints = 95;
  monster.motion.moveVector = Vec4::Vec4XYZ(1.0f, 2.0f, 0.0f);
  monster.motion.yaw = 0.5f;
  EXPECT_EQ(monster.AddStun(10, 0), 1);
  EXPECT_EQ(monster.motion.stunPoints, 100);
  EXPECT_EQ(monster.motion.stunTimers[0], 100.0f) << "the swoon lasts the stun points";
  EXPECT_EQ(monster.motion.stunTimers[1], -1.0f);
  EXPECT_EQ(monster.motion.moveVector.x, 0.0f);
  EXPECT_EQ(monster.motion.moveVector.y, 0.0f);
  EXPECT_STREQ(Playing(monster), "ANI_SWOON_S");
  EXPECT_EQ(effects->Live(), std::vector<int32_t>{110440});
  EXPECT_EQ(effects->OwnerOf(110440), &monster);

  EXPECT_EQ(monster.AddStun(10, 0), 0) << "swooning: a full gauge starts nothing";
  EXPECT_EQ(effects->Live().size(), 1u);

  // A swoon already playing is not started over.
  monster.ChangeAnimationByName("ANI_SWOON", -1, 1);
  // Ends the swoon by hand while the points stay at 100, so the next gain finds a full gauge and
  // starts a swoon again.
  monster.motion.stunTimers[0] = 0.0f;
  EXPECT_EQ(monster.AddStun(10, 0), 1);
  EXPECT_STREQ(Playing(monster), "ANI_SWOON");
}

// Each row adds 10 to 95 points. Kind 4 takes the gain up to its maximum, so a maximum of 0 wipes
// the 95 and starts nothing. At 0 HP the gauge fills, but the swoon needs bit 0x200.
TEST_F(StunTest, OnlyMonstersWithHpOrBit0x200Swoon) {
  struct Row {
    const char* what;
    uint32_t kind;
    float hp;
    uint32_t stateBits;
    int32_t maximum;
    int32_t result;
    int32_t points;
  };
  const Row rows[] = {
      {"a living monster", 4, 50, 0, 100, 1, 100},
      {"a monster at 0 HP", 4, 0, 0, 100, 0, 100},
      {"a monster at 0 HP with bit 0x200", 4, 0, 0x200, 100, 1, 100},
      {"a monster with no stun maximum", 4, 50, 0, 0, 0, 0},
      {"a party character", 1, 50, 0, 100, 0, 95},
      {"a field object", 2, 50, 0, 100, 0, 95},
  };
  for (const Row& r : rows) {
    monster.kind = r.kind;
    monster.status.hp = r.hp;
    monster.motion.stateBits = r.stateBits;
    monster.motion.stunResistance = r.maximum;
    monster.motion.stunPoints = 95;
    // A swoon left by the previous row would block this row's gain.
    monster.motion.stunTimers[0] = 0.0f;
    EXPECT_EQ(monster.AddStun(10, 0), r.result) << r.what;
    EXPECT_EQ(monster.motion.stunPoints, r.points) << r.what;
    EXPECT_EQ(monster.motion.stunTimers[0] > 0.0f, r.result == 1) << r.what;
  }
}

TEST_F(StunTest, SubHitAreasPassPositiveAmountsToTheirMonster) {
  CSubAtari part;
  // The part has the monster kind and a maximum of its own, so its points staying at 0 show that
  // the gain went to the parent.
  part.kind = 4;
  part.motion.stunResistance = 100;
  part.motion.parent = &monster;
  EXPECT_EQ(part.AddStun(10, 0), 0);
  EXPECT_EQ(monster.motion.stunPoints, 10);
  EXPECT_EQ(part.motion.stunPoints, 0);
  EXPECT_EQ(part.AddStun(-5, 0), 0);
  EXPECT_EQ(monster.motion.stunPoints, 10) << "a loss on a part is dropped";
  monster.motion.stunPoints = 95;
  EXPECT_EQ(part.AddStun(10, 1), 1) << "the monster swoons";
  EXPECT_EQ(effects->OwnerOf(110440), &monster);
  part.motion.parent = nullptr;
  EXPECT_EQ(part.AddStun(10, 0), 0);
  EXPECT_EQ(part.motion.stunPoints, 0) << "an orphaned part takes nothing";
  part.motion.parent = &part;
  EXPECT_EQ(part.AddStun(10, 0), 0) << "a part that is its own parent ends the walk";
}

TEST_F(StunTest, TheEventAttackRunsOnASwoonUnderFlag539) {
  EventAttacker door;
  Monster(door);
  // The order matters: attacks is not reset between passes, so it reads 0 after the first swoon
  // and 1 after the second.
  for (uint32_t flag : {0u, 1u}) {
    game.flags.words[539] = flag;
    door.motion.stunPoints = 0;
    door.motion.stunTimers[0] = 0.0f;
    EXPECT_EQ(door.AddStun(100, 1), 1);
    EXPECT_EQ(door.attacks, static_cast<int>(flag)) << "flag 539 " << flag;
  }
  game.flags.words[539] = 0;
}

// Kinds 1 and 3 share the lowest bit and are restored; 4 lacks it. An HP of 0.5 counts as fallen,
// while exactly 1 is refilled, and a maximum of 20000 is cut to 9999.
TEST(RestoreFullHpTest, OnlyLivingPartyCharacters) {
  struct Row {
    const char* what;
    uint32_t kind;
    float maxHp;
    float hp;
    float after;
  };
  const Row rows[] = {
      {"a wounded member", 1, 200, 10, 200},
      {"a fallen member", 1, 200, 0.5f, 0.5f},
      {"a member at exactly 1", 1, 200, 1, 200},
      {"the cap", 1, 20000, 10, 9999},
      {"a monster", 4, 200, 10, 10},
      {"a party bit other than kind 1", 3, 200, 10, 200},
  };
  for (const Row& r : rows) {
    CCharMgr c;
    c.kind = r.kind;
    c.status.maxHp = r.maxHp;
    c.status.hp = r.hp;
    c.RestoreFullHP();
    EXPECT_EQ(c.status.hp, r.after) << r.what;
  }
}

}  // namespace
