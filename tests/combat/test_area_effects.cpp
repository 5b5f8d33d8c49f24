// Map areas and water on party characters: poison ground, floors, traps,
// updrafts, currents, pulls, lightning zones, breath and drowning, and a
// fall out of the world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actor/player.h"
#include "effect/effect_pools.h"
#include "effect/ripple.h"
#include "field/event_box.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_release.h"
#include "platform/crt.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/collision_map.h"
#include "tests/support/model_nodes.h"

namespace {

// Places two party characters with 1000 HP on a field without areas. A test adds boxes with Area,
// or a pool of water, and calls ApplyAreaEffects once for each pass. Tests that depend on whole
// ticks set the game's clock themselves.
class AreaEffectsTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    for (CPlayer* c : {&leader, &follower}) {
      c->kind = 1;
      // A maximum of 1000 keeps the shares easy to read: one percent is 10 HP.
      c->status.maxHp = 1000.0f;
      c->status.hp = 1000.0f;
      c->motion.mapCollisionSize = 0.5f;
      c->motion.drawColour.w = 1.0f;
      c->motion.grounded = 1;
      for (int32_t& a : c->cachedAnims) a = -1;
      for (int32_t& a : c->playerAnims) a = -1;
    }
    // The follower waits 40 away, outside the boxes, which reach 5 from their centre. It is only
    // touched by an area once a test moves it to the origin, or by an effect that hits the whole
    // party.
    follower.motion.position = Vec4::Vec4XYZ(40.0f, 0.0f, 0.0f);
    game.ControlledCharacter = &leader;
    game.partyChars.entries[0].character = &leader;
    game.partyChars.entries[1].character = &follower;
    main.ActiveParty[0] = 0;
    main.ActiveParty[1] = 1;
    main.ActiveParty[2] = -1;
    main.ActiveParty[3] = -1;
    game.time.WholeTickFlag = 1;
    // Count 1 and clock 1 are multiples of neither 10 nor 64, so by default no poison number and
    // no lightning is due.
    game.time.WholeTickCount = 1;
    game.time.GameTicks = 1.0f;
  }
  void TearDown() override {
    // The event boxes point into boxes_ and the party entries at the two characters. All of these
    // belong to the fixture, so the game must let go of them first.
    main.evBox = EvBox{};
    game.ControlledCharacter = nullptr;
    game.partyChars.entries[0].character = nullptr;
    game.partyChars.entries[1].character = nullptr;
    ActorTest::TearDown();
  }

  // A box area of the kind around the origin, 10 across and 4 high.
  EventBoxRecord& Area(int32_t kind, const char* label, float x = 0.0f, float y = 0.0f) {
    EventBoxRecord r{};
    r.kind = kind;
    r.enabled = 1;
    r.shape = kEvBoxShapeBox;
    r.centre[0] = x;
    r.centre[1] = y;
    // The sizes are half extents: 5 to each side of the centre makes the box 10 across.
    r.sizeX = r.sizeY = 5.0f;
    r.height = 4.0f;
    std::snprintf(r.label, sizeof r.label, "%s", label);
    boxes_.push_back(r);
    // Adding a record can move the vector's storage, so the pointer is set again after each one.
    // For the same reason a reference returned by an earlier call is no longer valid once Area is
    // called again.
    main.evBox.records = boxes_.data();
    main.evBox.count = static_cast<int32_t>(boxes_.size());
    return boxes_.back();
  }
  // The records and the game's pointer to them go together; clearing only the vector would leave
  // the old count in main.evBox.
  void ClearAreas() {
    boxes_.clear();
    main.evBox = EvBox{};
  }

  CPlayer leader;
  CPlayer follower;

private:
  // Backs main.evBox.records, which is a plain pointer, so the vector has to outlive each pass
  // that reads the areas.
  std::vector<EventBoxRecord> boxes_;
};

// The passed flag overrides the hold of play bit 0x1 but not that of a framed scene, bit 0x400.
// The value 738 matters only as the map number: as the held item it changes nothing.
TEST_F(AreaEffectsTest, PoisonHurtsOncePerPassOnlyWhenFree) {
  struct Row {
    const char* what;
    uint32_t wholeTick;
    int32_t DamageHold;
    int32_t gameState;
    int32_t map;
    int16_t heldItem;
    uint32_t playBits;
    int32_t flag;
    float hpAfter;
  };
  // A cap of 1000 loses 1000 x 0.5 / 30 a tick.
  const Row rows[] = {
      {"two areas, one loss", 1, 0, 0, 1, -1, 0, 1, 1000.0f - 50.0f / 3.0f},
      {"no whole tick", 0, 0, 0, 1, -1, 0, 1, 1000.0f},
      {"damage held", 1, 2, 0, 1, -1, 0, 1, 1000.0f},
      {"map change under way", 1, 0, 1, 1, -1, 0, 1, 1000.0f},
      {"map 738", 1, 0, 0, 738, -1, 0, 1, 1000.0f},
      {"item 738 on another map", 1, 0, 0, 1, 738, 0, 1, 1000.0f - 50.0f / 3.0f},
      {"play held without override", 1, 0, 0, 1, -1, 0x1, 0, 1000.0f},
      {"play held with override", 1, 0, 0, 1, -1, 0x1, 1, 1000.0f - 50.0f / 3.0f},
      {"framed scene", 1, 0, 0, 1, -1, 0x400, 1, 1000.0f},
  };
  // Two areas lie on the same spot, so a loss of 16.667 and not 33.333 shows that a pass hurts
  // once however many areas overlap.
  Area(5, "");
  Area(5, "");
  for (const Row& r : rows) {
    leader.status.hp = 1000.0f;
    // HP and poison start afresh in each row, so a row without a loss can also demand that no
    // poison was given.
    leader.motion.ailments.timers[0] = 0.0f;
    game.time.WholeTickFlag = r.wholeTick;
    main.DamageHold = r.DamageHold;
    game.GameStateWord = r.gameState;
    main.mapNumber = r.map;
    main.ActiveFieldItem = r.heldItem;
    game.EventStateBits = r.playBits;
    leader.ApplyAreaEffects(r.flag);
    EXPECT_FLOAT_EQ(leader.status.hp, r.hpAfter) << r.what;
    const float poison = leader.motion.ailments.timers[0];
    // Poison ground hurts and poisons together. The timer it gives is at least 1800 ticks and
    // below 2700.
    if (r.hpAfter < 1000.0f) {
      EXPECT_GE(poison, 1800.0f) << r.what;
      EXPECT_LT(poison, 2700.0f) << r.what;
    } else {
      EXPECT_EQ(poison, 0.0f) << r.what;
    }
  }
  // These words were changed for the rows and are put back, as this fixture's TearDown does not
  // reset them.
  game.EventStateBits = 0;
  game.GameStateWord = 0;
  main.DamageHold = 0;
  main.mapNumber = 0;
  main.ActiveFieldItem = -1;
}

// The poison's duration comes from the game's own generator: one seed, one
// duration, whatever the host's generator holds.
TEST_F(AreaEffectsTest, PoisonGroundDrawsItsDurationFromTheGamesGenerator) {
  Area(5, "");
  float durations[2] = {};
  for (const unsigned hostSeed : {1u, 2u}) {
    // The host's generator gets another seed in each pass while the game's gets the same one, so a
    // duration that depended on std::rand could differ between the two.
    std::srand(hostSeed);
    crt::srand(9);
    leader.status.hp = 1000.0f;
    leader.motion.ailments.timers[0] = 0.0f;
    leader.ApplyAreaEffects(1);
    // The host seeds 1 and 2 also serve as places 0 and 1 of the array.
    durations[hostSeed - 1] = leader.motion.ailments.timers[0];
  }
  // Without this bound two durations of 0 would be equal too, and the test would pass with no
  // poison at all.
  EXPECT_GE(durations[0], 1800.0f);
  EXPECT_EQ(durations[1], durations[0]);
}

TEST_F(AreaEffectsTest, PoisonTakesAtLeastOneAndCutsHpToTheCap) {
  Area(5, "");
  leader.status.maxHp = 30.0f;
  leader.status.hp = 45.0f;
  // The order matters: HP is first cut from 45 to the maximum of 30, then the loss of 30 x 0.5 /
  // 30 = 0.5 is raised to 1, which leaves 29.
  leader.ApplyAreaEffects(1);
  EXPECT_FLOAT_EQ(leader.status.hp, 29.0f);  // cut to 30, then 0.5 becomes 1
  // Living on, the character keeps moving; brought down, its movement stops.
  leader.slideVelocity = Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f);
  leader.ApplyAreaEffects(1);
  EXPECT_EQ(leader.slideVelocity.x, 1.0f);
  leader.status.hp = 0.5f;
  leader.ApplyAreaEffects(1);
  EXPECT_LT(leader.GetParam(2), 1.0f);
  EXPECT_EQ(leader.slideVelocity.x, 0.0f);
}

// The number is ten times the loss of a tick: 16.667 x 10 = 166.67, rounded to 167. The leader's
// is drawn at scale 1.143, the follower's at 0.65 of that, 0.74295.
TEST_F(AreaEffectsTest, PoisonShowsTenfoldNumbersEveryTenWholeTicks) {
  struct Row {
    CPlayer* who;
    uint32_t count;
    int32_t value;  // 1000 x 0.5 / 30 x 10, rounded; 0 for no marker
    float scale;
  };
  const Row rows[] = {{&leader, 20, 167, 1.143f}, {&follower, 30, 167, 0.74295f}, {&leader, 21, 0, 0.0f}};
  Area(5, "");
  for (const Row& r : rows) {
    main.timedMarkers = TimedMarkerTable{};
    // Brings the follower from its place at 40 into the area; for the leader it changes nothing.
    r.who->motion.position = Vec4{};
    r.who->status.hp = 1000.0f;
    game.time.WholeTickCount = r.count;
    r.who->ApplyAreaEffects(1);
    // The first used entry is searched for, so the test does not depend on which place in the
    // table the number takes.
    const TimedMarker* shown = nullptr;
    for (const TimedMarker& m : main.timedMarkers.entries)
      if (m.kind != 0 && shown == nullptr) shown = &m;
    if (r.value == 0) {
      EXPECT_EQ(shown, nullptr) << r.count;
      continue;
    }
    ASSERT_NE(shown, nullptr) << r.count;
    EXPECT_EQ(shown->kind, 10);
    EXPECT_EQ(shown->value, r.value);
    EXPECT_FLOAT_EQ(shown->scale, r.scale);
  }
}

TEST_F(AreaEffectsTest, TrapHurtsByItsIntervalAndOnlyTheLeader) {
  struct Row {
    const char* label;
    int ticks;
    int hits;
  };
  const Row rows[] = {
      {"D20I60", 60, 1}, {"D20I60", 61, 2}, {"D20", 3, 3}, {"I60", 3, 0}, {"D20M1I60", 1, 1},
  };
  for (const Row& r : rows) {
    ClearAreas();
    Area(7, r.label);
    leader.status.hp = 1000.0f;
    // A cooldown left by the row before would swallow the first hit of this one.
    leader.trapCooldown = 0.0f;
    for (int t = 0; t < r.ticks; ++t) {
      leader.ApplyAreaEffects(1);
      main.GameFieldStep(1);
    }
    // 20 % of a cap of 1000 a hit, at the normal difficulty.
    EXPECT_FLOAT_EQ(leader.status.hp, 1000.0f - 200.0f * static_cast<float>(r.hits)) << r.label << " " << r.ticks;
  }
  // A trap that brings the leader down stops its movement.
  leader.status.hp = 100.0f;
  leader.trapCooldown = 0.0f;
  leader.slideVelocity = Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f);
  leader.ApplyAreaEffects(1);
  EXPECT_EQ(leader.status.hp, 0.0f);
  EXPECT_EQ(leader.slideVelocity.x, 0.0f);
  follower.motion.position = Vec4{};
  // With its cooldown at 0 and its place inside the trap, the follower is spared only because it
  // is not the leader.
  follower.trapCooldown = 0.0f;
  follower.ApplyAreaEffects(1);
  EXPECT_EQ(follower.status.hp, 1000.0f);
}

TEST_F(AreaEffectsTest, FloorHoldsWhileItsAreaIsMet) {
  EventBoxRecord& floor = Area(6, "");
  // The floor is the top of the box, its centre plus its height: 2 + 4 = 6. Changing the record
  // through the reference works because the game reads the same storage and no further area is
  // added.
  floor.centre[2] = 2.0f;
  leader.motion.position = Vec4::Vec4XYZ(0.0f, 0.0f, 2.0f);
  leader.ApplyAreaEffects(1);
  EXPECT_FLOAT_EQ(leader.areaFloorHeight, 6.0f);
  EXPECT_NE(leader.motion.stateBits & 0x08000000u, 0u);
  EXPECT_EQ(leader.motion.grounded, 1);
  // At x = 20 the leader is outside the box. The floor bit goes and the character is no longer
  // grounded, so it can fall from where it stood.
  leader.motion.position = Vec4::Vec4XYZ(20.0f, 0.0f, 0.0f);
  leader.ApplyAreaEffects(1);
  EXPECT_EQ(leader.motion.stateBits & 0x08000000u, 0u);
  EXPECT_EQ(leader.motion.grounded, 0);
}

// On the ground the label adds 0.0049 for each unit, 0.098 for 20 and 0.049 for 10, but only 20
// lifts the character, by 0.15. Rising speed is capped, as 4.9 under a strength of 300 ends at
// 5.0, and an empty label still adds 0.0245 to a fall.
TEST_F(AreaEffectsTest, UpdraftLiftsHoldsAndSlowsFalls) {
  struct Row {
    const char* label;
    uint8_t grounded;
    float speed;
    uint8_t groundedAfter;
    float heightAfter;
    float speedAfter;
  };
  const Row rows[] = {
      // 20 lifts off the ground and then adds exactly what gravity takes.
      {"20", 1, 0.0f, 0, 0.15f, 0.098f},
      {"20", 0, -1.0f, 0, 0.0f, -0.902f},
      // 10 leaves a grounded character down and only slows a fall.
      {"10", 1, 0.0f, 1, 0.0f, 0.049f},
      {"10", 0, -1.0f, 0, 0.0f, -0.93875f},
      {"300", 0, 4.9f, 0, 0.0f, 5.0f},
      {"", 0, -1.0f, 0, 0.0f, -0.9755f},
  };
  for (const Row& r : rows) {
    ClearAreas();
    Area(8, r.label);
    leader.motion.position = Vec4{};
    leader.motion.grounded = r.grounded;
    leader.motion.verticalSpeed = r.speed;
    leader.ApplyAreaEffects(1);
    EXPECT_EQ(leader.motion.grounded, r.groundedAfter) << r.label << " " << r.speed;
    EXPECT_FLOAT_EQ(leader.motion.position.z, r.heightAfter) << r.label << " " << r.speed;
    EXPECT_NEAR(leader.motion.verticalSpeed, r.speedAfter, 1e-5f) << r.label << " " << r.speed;
  }
}

// Heading 0 points along -y, R90 along +x and R180 along +y. The defaults are 0.1 a pass and a
// limit of 1.0. M and A are read in 200ths: M100 limits the push to 0.5 and A40 adds 0.2, so five
// passes would reach 1.0 and stop at 0.5.
TEST_F(AreaEffectsTest, CurrentPushesTowardItsHeadingWithinItsLimit) {
  struct Row {
    const char* label;
    int passes;
    float x, y;
  };
  const Row rows[] = {
      {"R90", 1, 0.1f, 0.0f},   {"R90", 30, 1.0f, 0.0f},       {"R90M200", 30, 1.0f, 0.0f},
      {"R90M100A40", 1, 0.2f, 0.0f}, {"R90M100A40", 5, 0.5f, 0.0f}, {"", 1, 0.0f, -0.1f},
      {"R180", 1, 0.0f, 0.1f},
  };
  for (const Row& r : rows) {
    ClearAreas();
    Area(9, r.label);
    // The push adds up over the passes, so each row has to start from zero.
    leader.motion.fieldPushVector = Vec4{};
    for (int i = 0; i < r.passes; ++i) leader.ApplyAreaEffects(1);
    EXPECT_NEAR(leader.motion.fieldPushVector.x, r.x, 1e-5f) << r.label << " " << r.passes;
    EXPECT_NEAR(leader.motion.fieldPushVector.y, r.y, 1e-5f) << r.label << " " << r.passes;
  }
}

// The pull is a unit vector times 0.1, or times the value of A, and M limits it. M10 gives 10 /
// 200 = 0.05, so from (3, 4) the result is (-0.03, -0.04). A quoted name that no node of the map
// has falls back to the centre of the area.
TEST_F(AreaEffectsTest, PullDrawsTowardItsNodeOrCentre) {
  ModelNode* map = NewArenaModel("MAP", "map");
  ModelNode* hook = AddNamedChild(map, "hook01");
  // The world matrix is written directly. The node's height of 9 would shorten the pull across the
  // ground if it counted toward the distance.
  MatTranslation(hook->m_world, 3.0f, 0.0f, 9.0f);
  main.mapRecord.models[0] = map;
  struct Row {
    const char* label;
    Vec4 at;
    Vec4 push;
    float x, y;
  };
  const Row rows[] = {
      // Toward the centre (0, 0) from (3, 4): the unit (-0.6, -0.8) by 0.1.
      {"", {3, 4, 0, 0}, {}, -0.06f, -0.08f},
      // Against a push pointing away the pull is half as strong again.
      {"", {3, 4, 0, 0}, {0.5f, 0, 0, 0}, 0.41f, -0.12f},
      // Toward the node (3, 0, 9): height is left out.
      {"N\"hook01\"", {0, 4, 0, 0}, {}, 0.06f, -0.08f},
      // "M" and "A" inside the quoted name do not count.
      {"N\"MA9\"A40", {3, 4, 0, 0}, {}, -0.12f, -0.16f},
      {"N\"none\"M10", {3, 4, 0, 0}, {}, -0.03f, -0.04f},
      // In line with the target on one axis: no pull.
      {"", {0, 4, 0, 0}, {}, 0.0f, 0.0f},
  };
  for (const Row& r : rows) {
    ClearAreas();
    Area(10, r.label);
    leader.motion.position = r.at;
    leader.motion.fieldPushVector = r.push;
    leader.ApplyAreaEffects(1);
    EXPECT_NEAR(leader.motion.fieldPushVector.x, r.x, 1e-5f) << r.label;
    EXPECT_NEAR(leader.motion.fieldPushVector.y, r.y, 1e-5f) << r.label;
  }
  // The map record lets go of the model before it is released, so it never points at freed nodes.
  main.mapRecord.models[0] = nullptr;
  ReleaseModel(map, 0);
  MemFree(map);
}

// The strike follows the whole part of GameTicks: 128.5 counts as 128, twice 64, and strikes,
// while 65 does not. An area of kind 14 beside the one of kind 13 keeps the strike away.
TEST_F(AreaEffectsTest, LightningStrikesThePartyEvery64TicksUnlessShown) {
  struct Row {
    const char* what;
    bool shown;
    float clock;
    bool struck;
  };
  const Row rows[] = {
      {"zone alone on tick 64", false, 64.0f, true},
      {"zone alone on tick 65", false, 65.0f, false},
      {"zone alone on tick 128.5", false, 128.5f, true},
      {"with a shown zone", true, 64.0f, false},
  };
  for (const Row& r : rows) {
    ClearAreas();
    Area(13, "");
    if (r.shown) Area(14, "");
    // The follower stands outside the zone, so its loss shows that the leader's pass strikes the
    // whole active party.
    leader.status.hp = follower.status.hp = 1000.0f;
    game.time.GameTicks = r.clock;
    leader.ApplyAreaEffects(1);
    // 99999 to every active member, wherever it stands.
    const float hpAfter = r.struck ? 0.0f : 1000.0f;
    EXPECT_EQ(leader.status.hp, hpAfter) << r.what;
    EXPECT_EQ(follower.status.hp, hpAfter) << r.what;
  }
  // A member other than the leader in the zone calls no strike.
  game.time.GameTicks = 64.0f;
  follower.motion.position = Vec4{};
  follower.ApplyAreaEffects(1);
  EXPECT_EQ(leader.status.hp, 1000.0f);
  EXPECT_EQ(follower.status.hp, 1000.0f);
}

TEST_F(AreaEffectsTest, WaterDepthSetsTheStateBits) {
  struct Row {
    float surface;
    uint32_t bits;
  };
  // Feet at 0, the head (no head node: the test point) at 0.5, swimming
  // from 0.9.
  const Row rows[] = {
      {-1.0f, 0u},
      {0.25f, 0x02000000u},
      {0.75f, 0x02000000u | 0x04000000u},
      {2.0f, 0x02000000u | 0x04000000u | 0x00080000u},
  };
  for (const Row& r : rows) {
    CollisionMap map(main.mapRecord);
    map.Add("@WL_pool", FloorFaces(-20, -20, 20, 20, r.surface));
    // The bits start set for the surface below the feet and clear for the others. So the first row
    // proves that old water bits are removed, and the rest that they are newly set.
    leader.motion.stateBits = 0x02000000u | 0x04000000u | 0x00080000u;
    leader.motion.stateBits &= r.surface < 0.0f ? ~0u : 0u;
    leader.ApplyAreaEffects(1);
    EXPECT_EQ(leader.motion.stateBits & 0x0E080000u, r.bits) << r.surface;
    // The surface is stored even when it lies below the feet and sets no bit.
    EXPECT_FLOAT_EQ(leader.waterSurface, r.surface) << r.surface;
  }
}

TEST_F(AreaEffectsTest, WadingSplashesOnWholeTicksByItsPace) {
  ASSERT_TRUE(RipplePool.Create(kRippleCapacity, "CRipple", kPoolBack));
  CollisionMap map(main.mapRecord);
  map.Add("@WL_pool", FloorFaces(-20, -20, 20, 20, 0.25f));
  struct Row {
    const char* what;
    uint32_t playBits;
    int32_t wholeTicks;
    float wholeTickFlag;
    bool splash;
  };
  // Any motion but waiting splashes every 4 whole ticks; dashing while
  // play is held every 27.
  const Row rows[] = {
      {"every 4", 0, 8, 1.0f, true},        {"not on 9", 0, 9, 1.0f, false},
      {"not between ticks", 0, 8, 0.0f, false}, {"held dash on 27", 0x21, 27, 1.0f, true},
      {"held dash not on 8", 0x21, 8, 1.0f, false},
  };
  for (const Row& r : rows) {
    // The pool is emptied and created again for each row, so its count tells exactly what this one
    // pass added.
    RipplePool.Clear();
    ASSERT_TRUE(RipplePool.Create(kRippleCapacity, "CRipple", kPoolBack));
    game.EventStateBits = r.playBits;
    // The pace follows the character's own tick count and flag, not those of the game clock.
    leader.wholeTicks = r.wholeTicks;
    leader.wholeTickFlag = r.wholeTickFlag;
    leader.motion.position = Vec4::Vec4XYZ(1.0f, 2.0f, 0.0f);
    leader.ApplyAreaEffects(1);
    // Has to stop the test on a mismatch, since the first item is read below and exists only after
    // a splash.
    ASSERT_EQ(RipplePool.count, r.splash ? 1u : 0u) << r.what;
    if (!r.splash) continue;
    const Ripple& ring = *static_cast<Ripple*>(RipplePool.items[0]);
    EXPECT_EQ(ring.kind, 0) << r.what;
    EXPECT_EQ(ring.position.x, 1.0f) << r.what;
    // The ring lies on the water at 0.25, not at the character's feet at 0.
    EXPECT_EQ(ring.position.z, 0.25f) << r.what;
  }
  game.EventStateBits = 0;
  RipplePool.Clear();
}

// Play bit 0x1 passes over a character whose alpha is below 0.5; exactly 0.5 is still handled. The
// passed flag lifts this, and without the play bit alpha does not matter.
TEST_F(AreaEffectsTest, HeldPlayPassesOverAFadedCharacter) {
  CollisionMap map(main.mapRecord);
  map.Add("@WL_pool", FloorFaces(-20, -20, 20, 20, 2.0f));
  struct Row {
    uint32_t playBits;
    int32_t flag;
    float alpha;
    bool touched;
  };
  const Row rows[] = {{0x1, 0, 0.4f, false}, {0x1, 0, 0.5f, true}, {0x1, 1, 0.4f, true}, {0, 0, 0.4f, true}};
  for (const Row& r : rows) {
    game.EventStateBits = r.playBits;
    leader.motion.drawColour.w = r.alpha;
    leader.motion.stateBits = 0;
    // No pool has this height, so finding it unchanged shows that the pass never looked for water.
    leader.waterSurface = -100000.0f;
    leader.ApplyAreaEffects(r.flag);
    EXPECT_EQ(leader.waterSurface, r.touched ? 2.0f : -100000.0f) << r.playBits << " " << r.flag << " " << r.alpha;
    EXPECT_EQ(leader.motion.stateBits & 0x02000000u, r.touched ? 0x02000000u : 0u) << r.flag << " " << r.alpha;
  }
  game.EventStateBits = 0;
}

TEST_F(AreaEffectsTest, BreathRunsOutBeforeDrowningAndComesBackBy3) {
  {
    CollisionMap map(main.mapRecord);
    map.Add("@WL_pool", FloorFaces(-20, -20, 20, 20, 2.0f));
    // Each pass under water adds 1 to the breath count. At 240 it stops growing, and the next pass
    // takes HP instead.
    for (int i = 0; i < 240; ++i) leader.ApplyAreaEffects(1);
    EXPECT_FLOAT_EQ(leader.breathTicks, 240.0f);
    EXPECT_EQ(leader.status.hp, 1000.0f);
    leader.ApplyAreaEffects(1);
    // A cap of 1000 loses 1000 x 0.1 / 30 a tick.
    EXPECT_FLOAT_EQ(leader.status.hp, 1000.0f - 10.0f / 3.0f);
    EXPECT_FLOAT_EQ(leader.breathTicks, 240.0f);
    // Followers hold their breath but never drown.
    follower.breathTicks = 300.0f;
    follower.motion.position = Vec4{};
    follower.ApplyAreaEffects(1);
    EXPECT_EQ(follower.status.hp, 1000.0f);
    // Map 738 gives the breath back even while submerged.
    main.mapNumber = 738;
    leader.ApplyAreaEffects(1);
    EXPECT_FLOAT_EQ(leader.breathTicks, 237.0f);
    EXPECT_FLOAT_EQ(leader.status.hp, 1000.0f - 10.0f / 3.0f);
    main.mapNumber = 0;
  }
  // The pool ended with its block, so the leader is out of the water here and breath falls by 3 a
  // pass, from 237 to 234. The last step, from 2, stops at 0.
  leader.ApplyAreaEffects(1);
  EXPECT_FLOAT_EQ(leader.breathTicks, 234.0f);
  leader.breathTicks = 2.0f;
  leader.ApplyAreaEffects(1);
  EXPECT_EQ(leader.breathTicks, 0.0f);
}

// Entering carries over 0.7 of the last velocity. A boost other than 0 multiplies this by the
// factor, 0.7 x 2 = 1.4, for the leader only; the follower keeps 0.7 with the same boost.
TEST_F(AreaEffectsTest, EnteringDeepWaterCarriesTheVelocityBoostedForTheLeader) {
  CollisionMap map(main.mapRecord);
  map.Add("@WL_pool", FloorFaces(-20, -20, 20, 20, 2.0f));
  struct Row {
    CPlayer* who;
    float boost;
    float impulse;
  };
  const Row rows[] = {{&leader, 0.0f, 0.7f}, {&leader, 1.0f, 1.4f}, {&follower, 1.0f, 0.7f}};
  for (const Row& r : rows) {
    main.LeaderLiftBoost = r.boost;
    main.LeaderLiftBoostFactor = 2.0f;
    r.who->motion.position = Vec4{};
    // Without the swimming bit the first pass counts as entering. That pass sets it, so the second
    // one must leave the impulse as it is.
    r.who->motion.stateBits = 0;
    r.who->motion.extraVelocity = Vec4{};
    r.who->motion.driveVector = Vec4{};
    r.who->motion.lastVelocity = Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f);
    r.who->ApplyAreaEffects(1);
    EXPECT_FLOAT_EQ(r.who->motion.extraVelocity.x, r.impulse) << r.boost;
    // Once swimming the velocity goes into the drift instead, 0.02 under water.
    r.who->ApplyAreaEffects(1);
    EXPECT_FLOAT_EQ(r.who->motion.extraVelocity.x, r.impulse) << r.boost;
    EXPECT_FLOAT_EQ(r.who->motion.driveVector.x, 0.02f) << r.boost;
  }
  main.LeaderLiftBoost = 0.0f;
}

// The heights lie half a unit to each side of -200, and a framed scene, bit 0x400, spares even a
// character below it.
TEST_F(AreaEffectsTest, FallingBelowMinus200Kills) {
  struct Row {
    float z;
    uint32_t playBits;
    float hpAfter;
  };
  const Row rows[] = {{-200.5f, 0, 0.0f}, {-199.5f, 0, 1000.0f}, {-200.5f, 0x400, 1000.0f}};
  for (const Row& r : rows) {
    leader.status.hp = 1000.0f;
    leader.motion.position = Vec4::Vec4XYZ(0.0f, 0.0f, r.z);
    game.EventStateBits = r.playBits;
    leader.ApplyAreaEffects(1);
    EXPECT_EQ(leader.status.hp, r.hpAfter) << r.z << " " << r.playBits;
  }
  game.EventStateBits = 0;
}

}  // namespace
