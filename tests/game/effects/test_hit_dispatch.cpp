/*
 * Runs effect attacks against characters built by hand and checks who is hit, how often and for
 * how much damage. Most tests create an effect slot, place it with a point and radius through
 * HitDispatch, and read the outcome from its result and from the target's hit count, interval
 * table and last damage. Later fixtures add a leader who can dodge, and a real effect definition
 * whose collision track finds the target during effect updates. The tests share the game and main
 * state, so what one step spends, such as an interval entry or the dodge window, has to be renewed
 * before the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "actor/player.h"
#include "actor/prompts.h"
#include "effect/bounce_text.h"
#include "effect/efx_update.h"
#include "enemy/core/monster.h"
#include "platform/crt.h"
#include "game/effects/hit_dispatch.h"
#include "tests/actor/contact_bodies.h"
#include "tests/game/effects/effect_scene_fixture.h"
#include "tests/support/action_call.h"
#include "tests/support/action_script_writer.h"
#include "tests/support/effect_pools.h"
#include "tests/support/hit_seed.h"
#include "tests/support/efx_writer.h"
#include "tests/support/collision_map.h"
#include "tests/support/object_set_builder.h"

namespace {

constexpr int32_t kDispatchFx = 800;

// Common ground for the hit tests: one definition with character hits on (hit flag 0x1) and an
// interval of 40 frames. Tests change def_ directly to alter flags or attributes, and every effect
// made from kDispatchFx shares that definition, so a change stays in force for the later attacks
// of the same test.
class HitDispatchTest : public EffectSceneTest {
protected:
  void SetUp() override {
    EffectSceneTest::SetUp();
    effects_ = std::make_unique<EffectPools>();
    Define({{}}, {kDispatchFx});
    def_ = EfxFindDef(&game.efx, kDispatchFx);
    ASSERT_NE(def_, nullptr);
    def_->hitFlags = 0x1;
    def_->hitInterval = 40;
    // The slow motion slots are global and outlive a fixture, so they are emptied on the way in
    // and again on the way out; otherwise a slot left by a Flash Move would still be taken in the
    // next test.
    ClearSlowMotion();
  }
  void TearDown() override {
    effects_.reset();
    ClearSlowMotion();
    // A test may have pointed the records at a vector of its own, which is already destroyed when
    // TearDown runs, so the pointer is dropped before the base class takes the scene down.
    game.items.records = nullptr;
    EffectSceneTest::TearDown();
  }
  // A character with one targetable sphere volume (radius 0.578) at `at`,
  // with HP enough for every hit of a test: each resolved hit that deals
  // damage counts in its damage record.
  template <class C = CCharMgr>
  C* Body(uint32_t kind, Vec4 at, Classes classes) {
    C* c = Make<C>(kind, at);
    ModelNode* v = GiveVolume(*c, kSphere, at, classes, 0x201);
    c->status.maxHp = c->status.hp = 1000.0f;
    v->m_attr |= 0x100;
    return c;
  }
  // Creates a new effect on each call, and so a new hit group: two attacks in a row can both hit
  // the same target, while a second Hit on the same slot is held back by the interval. The speed
  // is kept as a pointer, so the caller's float must live until the hit is dispatched. Null leaves
  // the effect without a time scale.
  EfxSlot& Attack(uint8_t side, CCharMgr* attacker = nullptr, float* speed = nullptr) {
    EffectHitInfo info{};
    info.side = side;
    info.attacker = attacker;
    EfxSlot& s = Create(kDispatchFx, info);
    s.object->timeScale = speed;
    return s;
  }
  std::unique_ptr<EffectPools> effects_;  // the status words' pool
  // Dispatches in character mode (first argument 0). The node is a local copy, as the dispatcher
  // takes it by pointer and may write a contact point into it.
  int32_t Hit(EfxSlot& s, Vec4 at = {0, 0, 0, 1}, float radius = 1.0f) {
    Vec4 node = at;
    return main.HitDispatch(0, at.x, at.y, at.z, radius, &s, &node);
  }
  // Finds the target's interval entry for the effect's group, or -1. An entry with no frames left
  // is free whatever group it still names, so the frame count is tested as well; callers that
  // index with the result check it first or have just landed a hit.
  static int32_t EntryOf(const CCharMgr& c, const EfxSlot& s) {
    for (int32_t i = 0; i < CCharMgr::kHitIntervals; ++i)
      if (c.hitIntervals[i].frames != 0 && c.hitIntervals[i].group == static_cast<uint32_t>(s.object->groupId))
        return i;
    return -1;
  }

  EfxDef* def_ = nullptr;
};

TEST_F(HitDispatchTest, AGroupHitsATargetOnceUntilItsEntryRunsOutOtherGroupsIndependently) {
  CCharMgr* monster = Body(4, {0, 0, 0, 1}, kMonsterClasses);
  EfxSlot& a = Attack(4);
  EfxSlot& b = Attack(4);
  EXPECT_EQ(Hit(a), 1);
  EXPECT_EQ(Hit(a), 0);
  EXPECT_EQ(monster->hitCount, 1);
  EXPECT_EQ(Hit(b), 1) << "another group";
  EXPECT_EQ(monster->hitCount, 2);
  // The entry was written by the first hit on this group. It starts at the definition's 40, so 39
  // updates leave 1, which still blocks, and the fortieth frees the group to hit again.
  const int32_t entry = EntryOf(*monster, a);
  ASSERT_GE(entry, 0);
  EXPECT_EQ(monster->hitIntervals[entry].frames, 40);
  // The target's own update counts the entry down, a frame a tick.
  for (int32_t tick = 0; tick < 39; ++tick) monster->Update(0, 1, 0);
  EXPECT_EQ(monster->hitIntervals[entry].frames, 1);
  EXPECT_EQ(Hit(a), 0) << "one frame left";
  monster->Update(0, 1, 0);
  EXPECT_EQ(monster->hitIntervals[entry].frames, 0);
  EXPECT_EQ(Hit(a), 1) << "run out";
  EXPECT_EQ(monster->hitCount, 3);

  // The result is the last resolution's (the game over refuses every hit);
  // no target, no live effect or a tiny radius give 0.
  main.gameOverState = 1;
  EXPECT_EQ(Hit(Attack(4)), 0);
  main.gameOverState = 0;
  EXPECT_EQ(monster->hitCount, 3);
  EXPECT_EQ(Hit(Attack(4), {5, 0, 0, 1}), 0);
  EfxSlot none{};
  EXPECT_EQ(Hit(none), 0);
  EXPECT_EQ(Hit(Attack(4), {0, 0, 0, 1}, 0.0009f), 0);
  EXPECT_EQ(monster->hitCount, 3);
}

TEST_F(HitDispatchTest, AFullIntervalTableGivesUpTheLowestOrThe255Entry) {
  CCharMgr* monster = Body(4, {0, 0, 0, 1}, kMonsterClasses);
  const struct {
    int32_t first[3];
    int32_t replaced;
  } rows[] = {{{10, 255, 20}, 1}, {{255, 10, 20}, 1}, {{30, 20, 10}, 2}};
  // With every entry in use a new group must push one out. In the first row 255 at index 1 goes
  // although 10 is lower; in the second 10 at index 1 goes although 255 stands before it. Both fit
  // a scan in index order where a 255 takes over the choice without changing the lowest count
  // found so far. The third row has no 255 and simply loses its 10.
  for (const auto& row : rows) {
    for (int32_t i = 0; i < CCharMgr::kHitIntervals; ++i)
      monster->hitIntervals[i] = {static_cast<uint32_t>(100000 + i), i < 3 ? row.first[i] : 40};
    EfxSlot& s = Attack(4);
    ASSERT_EQ(Hit(s), 1);
    EXPECT_EQ(EntryOf(*monster, s), row.replaced) << row.first[0];
  }
}

TEST_F(HitDispatchTest, TheIntervalRunsByTheEffectsSpeed) {
  CCharMgr* monster = Body(4, {0, 0, 0, 1}, kMonsterClasses);
  const struct {
    float speed;
    bool given;
    int32_t frames;
  } rows[] = {{0.5f, true, 80}, {1.0f, true, 40}, {3.0f, true, 13}, {100.0f, true, 1}, {0.0f, true, 400000},
              {0.0f, false, 40}};
  // The frames are the interval divided by the speed: 40 / 0.5 = 80, and 40 / 3 = 13.3 is cut to
  // 13. At speed 100 the quotient 0.4 still gives 1 frame, so the group is blocked for at least a
  // tick. A stopped effect gets 400000, which is 40 / 0.0001, instead of a division by zero, and
  // no speed pointer counts as 1.
  for (const auto& row : rows) {
    float speed = row.speed;
    EfxSlot& s = Attack(4, nullptr, row.given ? &speed : nullptr);
    ASSERT_EQ(Hit(s), 1);
    const int32_t entry = EntryOf(*monster, s);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(monster->hitIntervals[entry].frames, row.frames) << row.speed;
    // Frees the entry again, so the rows do not fill the table and push each other out.
    monster->hitIntervals[entry].frames = 0;
  }
  // Bound to a monster through its own time scale: the float after it counts.
  CCharMgr* thrower = Make(4, {50, 0, 0, 1});
  // The two scales differ on purpose: the bound timeScale of 1 would give 40 frames, so the 80
  // expected below can come only from timeScale2.
  thrower->timeScale = 1.0f;
  thrower->timeScale2 = 0.5f;
  EffectHitInfo info{};
  info.side = 4;
  EfxSlot& s = Create(kDispatchFx, info, {}, thrower);
  s.object->timeScale = &thrower->timeScale;
  ASSERT_EQ(Hit(s), 1);
  EXPECT_EQ(monster->hitIntervals[EntryOf(*monster, s)].frames, 80);
}

// Puts a controlled leader with an open dodge window (1.5, where at least 1 is needed) at the
// attack's point. The monster is made without a hit volume and stands as the attacker; a test that
// wants a monster to be struck adds its own body.
class FlashMoveTest : public HitDispatchTest {
protected:
  void SetUp() override {
    HitDispatchTest::SetUp();
    leader = Body<CPlayer>(1, {0, 0, 0, 1}, kPartyClasses);
    leader->typeCode = 1;
    leader->memberBlock = &block;
    leader->dodgeCooldown = 1.5f;
    leader->flashMove.position = {0, 0, -1, 1};
    leader->flashMove.size = 1.0f;
    leader->flashMove.height = 2.0f;
    game.ControlledCharacter = leader;
    monster = Make(4, {3, 0, 0, 1});
  }
  MemberBlock block{};
  CPlayer* leader = nullptr;
  CCharMgr* monster = nullptr;
};

TEST_F(FlashMoveTest, AnEnemyAttackInTheEvadeWindowBecomesAFlashMoveAndDealsNothing) {
  block.equipEffects[41] = 10;  // byte 221: ten percent more time
  EXPECT_EQ(Hit(Attack(1, monster)), 0);
  EXPECT_EQ(leader->hitCount, 0) << "invincible while it runs";
  // 77 is 70 frames plus the ten percent from the equipment effect. Starting the move also spends
  // the window, so dodgeCooldown falls to 0 and the next attack cannot start another.
  EXPECT_FLOAT_EQ(main.flashMoveTime, 77.0f);
  EXPECT_EQ(leader->dodgeCooldown, 0.0f);
  EXPECT_EQ(game.flashMoveCount, 1);
  ASSERT_EQ(GetBounceTextCount(), 1);
  EXPECT_STREQ(GetBounceText(0)->text, "Flash Move!");
  EXPECT_FLOAT_EQ(SlowMotionSlots[0].scale, 0.1f);
  EXPECT_FLOAT_EQ(SlowMotionSlots[0].framesLeft, 30.0f);
  EXPECT_EQ(main.camera.fovZoom.owner, leader);
  EXPECT_EQ(main.camera.fovZoom.frames, 30);

  // An override attack still lands; the window is spent.
  def_->hitAttributes = 0x800000;
  EXPECT_EQ(Hit(Attack(1, monster)), 1);
  ASSERT_EQ(GetBounceTextCount(), 2);
  EXPECT_STREQ(GetBounceText(1)->text, "DEFENSE UP!");
}

TEST_F(FlashMoveTest, TheSlowMotionTakesAFreeSlotElseTheOneNearestItsEnd) {
  const struct {
    float frames[5];
    int32_t chosen;  // -1 none
  } rows[] = {
      {{10, 0, 5, 5, 5}, 1},
      {{40, 20, 25, 10, 50}, 3},
      {{40, 31, 35, 30, 50}, -1},
  };
  // A new slow motion lasts 30 frames and replaces a running one only if that has less than 30
  // left. Row one has a free slot at index 1; in row two the smallest count is 10, at index 3; in
  // row three the smallest is exactly 30, so nothing is replaced. The slots start at scale 1,
  // which makes 0.1 the mark of the chosen one.
  for (const auto& row : rows) {
    for (int32_t i = 0; i < kSlowMotionSlots; ++i) SlowMotionSlots[i] = {1.0f, row.frames[i]};
    // The previous row's Flash Move used up the window and set the timer, so both are put back
    // before each attack.
    leader->dodgeCooldown = 1.0f;
    main.flashMoveTime = 0.0f;
    Hit(Attack(1, monster));
    for (int32_t i = 0; i < kSlowMotionSlots; ++i)
      EXPECT_EQ(SlowMotionSlots[i].scale == 0.1f, i == row.chosen) << row.chosen << " slot " << i;
  }
}

TEST_F(FlashMoveTest, NoFlashMoveWithoutItsConditionsAndTheFiftiethEarnsTheAchievementOnce) {
  const struct {
    float window;
    uint8_t side;
    bool byLeader;
    uint32_t attributes;
    float hp;
    Vec4 at;
    bool dodged;
  } rows[] = {
      {0.9f, 1, false, 0, 10, {0, 0, 0, 1}, false},       // window below one
      {1.0f, 4, false, 0, 10, {0, 0, 0, 1}, false},       // cannot hit the party
      {1.0f, 1, true, 0, 10, {0, 0, 0, 1}, false},        // the leader's own
      {1.0f, 1, false, 0x100, 10, {0, 0, 0, 1}, false},   // never dodged
      {1.0f, 1, false, 0, 0.5f, {0, 0, 0, 1}, false},     // fallen
      {1.0f, 1, false, 0, 10, {0, 0, 3.5f, 1}, false},    // above the volume
      {1.0f, 1, false, 0, 10, {0, 0, 0, 1}, true},
  };
  // Each row but the last breaks a single condition, and the last meets them all. That row must
  // stay last: the achievement part below sets only the window again and relies on its hp of 10
  // and cleared attributes still being in place.
  for (const auto& row : rows) {
    main.flashMoveTime = 0.0f;
    leader->dodgeCooldown = row.window;
    leader->status.hp = row.hp;
    def_->hitAttributes = row.attributes;
    Hit(Attack(row.side, row.byLeader ? leader : monster), row.at, 0.5f);
    EXPECT_EQ(main.flashMoveTime > 0.0f, row.dodged) << row.window << " " << int(row.side) << " " << row.at.z;
  }

  std::fill(std::begin(game.achievementQueue), std::end(game.achievementQueue), kAchievementQueueFree);
  // Three more moves take the count through 49, 50 and 51. The queue receives achievement 21 at 50
  // and nothing further at 51. The Flash Move timer is not reset between the attacks, so a move
  // still running does not keep a renewed window from counting again.
  game.flashMoveCount = 48;
  for (int i = 0; i < 3; ++i) {
    leader->dodgeCooldown = 1.0f;
    Hit(Attack(1, monster));
  }
  EXPECT_EQ(game.flashMoveCount, 51);
  EXPECT_EQ(QueuedAchievements(game), (std::vector<int>{21}));
}

TEST_F(FlashMoveTest, FlagFourHundredSevenStopsEveryHitButNotTheFlashMove) {
  game.flags.words[407] = 1;
  CCharMgr* target = Body(4, {0, 0, 0, 1}, kMonsterClasses);
  // Side 1 | 4 covers both the leader and the monster body at the same point, so one attack shows
  // that neither takes the hit while the leader's dodge still starts.
  EXPECT_EQ(Hit(Attack(1 | 4, monster)), 0);
  EXPECT_EQ(target->hitCount, 0);
  EXPECT_EQ(leader->hitCount, 0);
  EXPECT_GT(main.flashMoveTime, 0.0f);
  game.flags.words[407] = 0;
}

TEST_F(HitDispatchTest, FallenPartyMembersAndGuardsAreSparedUnlessTheAttackOverrides) {
  CPlayer* member = Body<CPlayer>(1, {0, 0, 0, 1}, kPartyClasses);
  CCharMgr* guard = Body(4, {10, 0, 0, 1}, kMonsterClasses);
  guard->guardWord = 0x400;
  member->status.hp = 0.5f;
  const struct {
    CCharMgr* target;
    Vec4 at;
    uint32_t attributes;
    bool hit;
  } rows[] = {
      {member, {0, 0, 0, 1}, 0, false}, {member, {0, 0, 0, 1}, 0x4, true},
      {guard, {10, 0, 0, 1}, 0, false}, {guard, {10, 0, 0, 1}, 0x10000, true},
  };
  // The two targets stand 10 apart, far beyond the reach of 1 + 0.578, so each row concerns its
  // own target. The override bits differ: 0x4 reaches a fallen member and 0x10000 a guarding
  // monster. Here they come with the effect's hit info, where the Flash Move tests set them on the
  // definition.
  for (const auto& row : rows) {
    EffectHitInfo info{};
    info.side = 1 | 4;
    info.attributes = row.attributes;
    EfxSlot& s = Create(kDispatchFx, info);
    EXPECT_EQ(Hit(s, row.at), row.hit ? 1 : 0) << std::hex << row.attributes;
  }
  // While the party is protected only an override reaches a member.
  member->status.hp = 10.0f;
  main.partyProtect = 1;
  EXPECT_EQ(Hit(Attack(1), {0, 0, 0, 1}), 0);
  main.partyProtect = 0;
  EXPECT_EQ(Hit(Attack(1), {0, 0, 0, 1}), 1);
}

TEST_F(HitDispatchTest, AMonsterThatHasVanishedIsNeitherHitNorFound) {
  CMonster* monster = Body<CMonster>(4, {0, 0, 0, 1}, kMonsterClasses);
  CCharMgr* searcher = Make(1, {0, 2, 0, 1});
  // Finding and hitting the monster first proves that range, side and volume are right, so the
  // later misses can be put down to its vanishing alone.
  EXPECT_EQ(main.FindNearChar(searcher, 10.0f, 4, 0, 1, 0), monster);
  EXPECT_EQ(Hit(Attack(4)), 1);

  // Outside its hours (none: they start and end at 0) a monster that leaves
  // without a disappearing motion goes at once; its presence then runs
  // down with its activity.
  monster->objFlags.vanishAtEnd = 1;
  for (int32_t tick = 0; tick < 10; ++tick) monster->Update(0, 1, 0);
  EXPECT_EQ(monster->present, 0);
  EXPECT_EQ(monster->motion.activityLevel, 0.0f);
  const int32_t calls = monster->hitCount;
  EXPECT_EQ(Hit(Attack(4)), 0);
  EXPECT_EQ(monster->hitCount, calls);
  EXPECT_EQ(main.FindNearChar(searcher, 10.0f, 4, 0, 1, 0), nullptr);
}

TEST_F(HitDispatchTest, APartyAttackerScalesByItsFactorAndItsWeaponsUpgrade) {
  std::vector<ItemRecord> items(kItemRecordCount);
  items[5].levels[0] = 3;
  game.items.records = items.data();
  MemberBlock block{};
  block.equipIds[0] = 5;
  CPlayer* attacker = Make<CPlayer>(1, {20, 0, 0, 1});
  attacker->typeCode = 2;
  attacker->memberBlock = &block;
  CCharMgr* monster = Body(4, {0, 0, 0, 1}, kMonsterClasses);
  CharAtari* entry = static_cast<CharAtari*>(CharAtariPool.items[0]);
  // The damage follows the scale: each hit draws the same numbers.
  const auto damage = [&](CCharMgr* by) {
    EfxSlot& s = Attack(4, by);
    s.object->hitInfo.valueB = 1.0f;
    // Seeded right before the hit, after the effect has been created, so numbers drawn during
    // creation cannot shift the damage roll. With equal rolls the ratio of two damages is the
    // ratio of their scales.
    crt::srand(SeedWithoutSpread());
    EXPECT_EQ(Hit(s), 1);
    return monster->lastDamage;
  };
  entry->params[2] = 1.0f;
  block.equipIds[0] = -1;
  const float plain = damage(attacker);
  entry->params[2] = 2.0f;
  // Item 5 has upgrade level 3, which multiplies the factor 2 by 1.08 to give 2.16. The other ids,
  // including -1 for no weapon and 3000, leave the factor at 2. The ratios are taken against the
  // hit made with factor 1 and no weapon.
  const struct {
    int16_t weapon;
    float scale;
  } rows[] = {{5, 2.16f}, {6, 2.0f}, {-1, 2.0f}, {3000, 2.0f}};
  for (const auto& row : rows) {
    block.equipIds[0] = row.weapon;
    EXPECT_NEAR(damage(attacker) / plain, row.scale, 1e-4f) << row.weapon;
  }
  // Monsters and attacks without an attacker deal the plain scale: a bare
  // hit of 5, times F in [0.98, 1.01) for a monster.
  EXPECT_FLOAT_EQ(damage(nullptr), 5.0f);
  EXPECT_NEAR(damage(Make(4, {30, 0, 0, 1})), 5.0f, 0.1f);
}

TEST_F(HitDispatchTest, TheVolumeTestNeedsStrictOverlapAndDistance) {
  const Vec4 base{0, 0, 0, 1};
  const struct {
    Vec4 centre;
    float ra;
    bool column;
    bool hit;
  } rows[] = {
      {{1.4f, 0, 0.3f, 1}, 0.5f, false, true},
      {{1.5f, 0, 0.3f, 1}, 0.5f, false, false},     // touching boxes do not overlap
      {{1.2f, 1.2f, 0.3f, 1}, 0.5f, false, false},  // the boxes overlap, the centres are too far
      {{1.4f, 0, 1.0f, 1}, 0.5f, false, false},     // a sphere measures the height too
      {{0, 0, -0.4f, 1}, 0.5f, false, true},
      {{0, 0, -0.5f, 1}, 0.5f, false, false},
      {{1.4f, 0, 2.5f, 1}, 0.5f, true, true},  // a column measures on the ground only
      {{1.2f, 0, 4.0f, 1}, 0.5f, true, false},  // its foot on the volume's top
  };
  EfxDef column{};
  column.hitFlags = 0x10;
  EfxSlot columnSlot{};
  columnSlot.def = &column;
  // The volume has its base at height 0, radius 1 and height 3. A null slot makes the attack a
  // sphere: at 1.4 across and 0.3 up the distance is 1.43, under 1 + 0.5, while at 1.0 up it is
  // 1.72 and misses. Hit flag 0x10 makes it a column 2 high whose foot lies 1 below the centre:
  // centre 2.5 spans 1.5 to 3.5 and overlaps, centre 4.0 starts at 3.0 and only touches.
  for (const auto& row : rows)
    EXPECT_EQ(HitTestVolume(&row.centre, row.ra, &base, 1.0f, 3.0f, row.column ? &columnSlot : nullptr, 2.0f, -1.0f),
              row.hit)
        << row.centre.x << " " << row.centre.z;
}

}  // namespace

namespace {

TEST_F(HitDispatchTest, TheMapModeAnswersMinusOneAndSlowsTheEffectsMapHitsWithTheWorld) {
  def_->hitFlags = 0x2;
  CollisionMap map(main.mapRecord);
  map.Add("@CA_floor", FloorFaces(-10, -10, 10, 10, -0.2f), 0);
  CCharMgr* monster = Make(4, {30, 0, 0, 1});
  EfxSlot& s = Attack(4, monster);
  Vec4 node{0, 0, 0, 1};
  // The floor at -0.2 lies within the sphere's radius of 0.5 and counts as contact; from a height
  // of 5 it is out of reach and the result is 0. Contact also ties the effect's hitBTimeScale to
  // the world's clock.
  EXPECT_EQ(main.HitDispatch(1, 0, 0, 0, 0.5f, &s, &node), -1);
  EXPECT_EQ(s.object->hitBTimeScale, &main.worldTimeScale);
  EXPECT_FLOAT_EQ(node.z, 0.0f) << "written back only when the definition asks";
  EXPECT_EQ(main.HitDispatch(1, 0, 0, 5, 0.5f, &s, &node), 0);

  // During a Flash Move a monster's effect keeps its own clock.
  main.flashMoveTime = 10.0f;
  // A new slot is needed, as the first one already holds the world's clock and could not show that
  // the link was left unset.
  EfxSlot& slowed = Attack(4, monster);
  EXPECT_EQ(main.HitDispatch(1, 0, 0, 0, 0.5f, &slowed, &node), -1);
  EXPECT_EQ(slowed.object->hitBTimeScale, nullptr);

  def_->behaviourFlags |= 0x200;
  EXPECT_EQ(main.HitDispatch(1, 0, 0, 0, 0.5f, &s, &node), -1);
  EXPECT_NEAR(node.z, -0.2f, 1e-4f) << "the contact point";
  def_->hitFlags = 0x1;
  EXPECT_EQ(main.HitDispatch(1, 0, 0, 0, 0.5f, &s, &node), 0) << "no map group asked";
}

}  // namespace

// A party attack's world: an effect whose hit sphere of radius 1 tests
// characters from its second update, and a leader with a model root whose
// attack is below the spread's reach (the attack value is 0 whatever the
// spread draws).
class PartyAttackTest : public HitDispatchTest {
protected:
  static constexpr int32_t kAttackFx = 801;
  void SetUp() override {
    HitDispatchTest::SetUp();
    EfxDefWriter writer(kAttackFx);
    writer.Base({.length = 100});
    writer.Track("COLL", {1, 0x1, 40}, {{.frame = 0, .value = {1, 0, 0, 0}}});
    uint8_t header[kEfxFileHeaderSize] = {};
    const float version = 1.0f;
    std::memcpy(header + 16, &version, sizeof(version));
    const ByteVector body = writer.Bytes();
    ASSERT_EQ(EfxParseDefChunk(&game.efx, body.data(), static_cast<uint32_t>(body.size()), header, "test"), 1);
    EfxRebuildDefTable(&game.efx);
    // The whole node is zeroed before InitModelNode, so no field depends on what the fixture's
    // memory held before.
    std::memset(static_cast<void*>(&root), 0, sizeof root);
    InitModelNode(&root);
    leader = Make<CPlayer>(1, {0, 0, 0, 1});
    leader->motion.model = &root;
    leader->status.strength = -10.0f;
    game.ControlledCharacter = leader;
  }
  // The model root belongs to this fixture and not to the leader, so both links are cut before the
  // base class takes the scene down.
  void TearDown() override {
    game.ControlledCharacter = nullptr;
    leader->motion.model = nullptr;
    HitDispatchTest::TearDown();
  }
  ModelNode root;
  CPlayer* leader = nullptr;
};

TEST_F(PartyAttackTest, APartyAttacksEffectLowersAMonstersHpByTheFormula) {
  CCharMgr* monster = Body(4, {0.5f, 0, 0, 1}, kMonsterClasses);

  // The script's "Effect": multiplier 1, no extra power, no attributes.
  ActionCall call;
  ASSERT_EQ(call(0xC046, *leader, 0, {kAttackFx, 0.f, 0.f, 0.f, 0.f, 3, 0, 0, 1.0f, 0.0f, 0}), 2);
  Mat44 view;
  view.SetIdentity();
  // Stops at the first hit, with three updates as the limit, so an effect that never strikes fails
  // the assertion below instead of looping.
  for (int32_t tick = 0; tick < 3 && monster->hitCount == 0; ++tick) EfxUpdateAll(&game.efx, 1.0f, &view, &view);
  ASSERT_EQ(monster->hitCount, 1);
  // D = F x (0 + 100) / 20, F in [0.98, 1.01).
  EXPECT_GE(monster->lastDamage, 4.9f);
  EXPECT_LT(monster->lastDamage, 5.05f);
  EXPECT_FLOAT_EQ(monster->status.hp, 1000.0f - monster->lastDamage);
  EXPECT_EQ(leader->hitLanded, 1);
}

TEST_F(PartyAttackTest, AnAttackScriptsHitValuesReachItsEffectWhichHitsInTheLiveLibrary) {
  CCharMgr* monster = Body(4, {0.5f, 0, 0, 1}, kMonsterClasses);

  // The attack animation's script: hit stop 6 and hit slow 4 on its own
  // layer, then "Effect" with multiplier 1.
  constexpr uint16_t kSetHitStopTime = 0xC032, kSetHitSlowTime = 0xC068, kEffect = 0xC046;
  ActionScriptWriter script;
  // The hit stop and hit slow words come before the effect word, because the effect takes over the
  // layer's values when it starts. The effect's arguments keep the order of the direct call in the
  // test above: id, four zero floats, 3, 0, 0, multiplier 1, then two zeros.
  script.Word(kSetHitStopTime).Int(-1).Int(6).Word(kSetHitSlowTime).Int(-1).Int(4).Word(kEffect).Int(kAttackFx);
  for (int32_t i = 0; i < 4; ++i) script.Float(0.0f);
  script.Int(3).Int(0).Int(0).Float(1.0f).Float(0.0f).Int(0);
  TestKind kind(game, "pc_attack", "pc");
  kind.Anim("ANI_WAIT");
  kind.Anim("ANI_ATTACK", 0, script.End());
  leader->objectSetTable = &game.objectSets;
  leader->motion.objectSetIndex = kind.kind;
  leader->CacheAnimIndices(kind.set);
  ASSERT_NE(leader->ChangeAnimationByName("ANI_ATTACK", -1, 1), 0);
  leader->RunActionScript(1.0f, 1.0f, -1);

  // The script returns no handle to its effect, so the slots are searched for the live one that
  // names the leader as attacker.
  const EfxObject* started = nullptr;
  for (const EfxSlot& slot : game.efx.slots)
    if (slot.def != nullptr && slot.object != nullptr && slot.object->hitInfo.attacker == leader) started = slot.object;
  ASSERT_NE(started, nullptr) << "the script's effect is live";
  EXPECT_EQ(started->hitInfo.valueE, 6) << "the layer's hit stop";
  EXPECT_EQ(started->hitInfo.valueF, 4) << "the layer's hit slow";
  Mat44 view;
  view.SetIdentity();
  for (int32_t tick = 0; tick < 3 && monster->hitCount == 0; ++tick) EfxUpdateAll(&game.efx, 1.0f, &view, &view);
  EXPECT_EQ(monster->hitCount, 1);
  EXPECT_EQ(leader->hitLanded, 1);
}
