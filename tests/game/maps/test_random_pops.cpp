// Random pops: upkeep of the monsters in play, counted deaths, cool-downs
// and the spawn pass every 30 ticks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "enemy/core/monster.h"
#include "game/maps/random_pops.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "tests/game/scene/work_area_fixture.h"
#include "tests/support/collision_map.h"

namespace {

// Sizes the monster table and the three arrays of each group alike; the group's size field must
// agree with them.
constexpr int32_t kSlots = 3;

// Two groups of three parked monsters at 8:00 (phase 1), every phase alike:
// up to 10 alive in all, death limit 5, cool-down 50; each group up to 3
// alive with a chance of 1000 per mille and a respawn delay of 40. The
// leader stands at the origin of open ground.
class PopTest : public WorkAreaTest {
protected:
  void SetUp() override {
    WorkAreaTest::SetUp();
    floor_ = std::make_unique<CollisionMap>(main.mapRecord);
    floor_->Add("@CA_floor", FloorFaces(-40, -40, 40, 40, 0));
    leader_.SetPos(0, 0, 0);
    game.ControlledCharacter = &leader_;
    PopManager& pops = main.pops;
    pops.owner = &main;
    // One triple for each of four phases: alive limit, death limit, cool-down. They are equal, so
    // only a test that changes index 1 alters what happens at 8:00.
    const int32_t limits[12] = {10, 5, 50, 10, 5, 50, 10, 5, 50, 10, 5, 50};
    pops.SetPopPeriods(limits);
    pops.AllocRandomPops(2);
    ASSERT_EQ(pops.groupCount, 2);
    for (int32_t g = 0; g < 2; ++g) {
      PopGroup& group = pops.groups[g];
      // The three arrays are handed to the manager, and the fixture frees none of them itself. The
      // characters they point to are fixture members, not heap blocks.
      group.characters = static_cast<CCharMgr**>(MemAlloc(kSlots * sizeof(CCharMgr*), "RPlplpchr"));
      group.idleCounts = static_cast<int32_t*>(MemAlloc(kSlots * sizeof(int32_t), "RPlpclct"));
      group.respawnTimers = static_cast<int32_t*>(MemAlloc(kSlots * sizeof(int32_t), "RPlprstm"));
      group.size = kSlots;
      group.respawnDelay = 40;
      // The roll is a draw modulo 1000, at most 999, so a chance of 1000 passes every time.
      for (auto& p : group.periods) p = {kSlots, 1000};
      for (int32_t s = 0; s < kSlots; ++s) {
        CCharMgr& c = monsters_[g][s];
        c.motion.mapCollisionSize = 0.5f;
        c.SetPos(-999999.0f, 0, 0);
        c.present = 0;
        c.status.hp = 10.0f;
        group.characters[s] = &c;
        group.idleCounts[s] = 0;
        // A timer of 0 means free to pop, a positive one counts down after a death, and -1 marks a
        // monster that has been placed.
        group.respawnTimers[s] = 0;
      }
    }
  }
  // The groups and the leader pointer refer to fixture members, so both are let go here, and the
  // floor leaves the map record before the base class tears down.
  void TearDown() override {
    main.pops.FreeRandomPops();
    game.ControlledCharacter = nullptr;
    floor_.reset();
    WorkAreaTest::TearDown();
  }
  // Steps the pops alone; no monster's own update runs, so nothing sets a present flag unless the
  // test does.
  void Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) main.pops.StepRandomPops();
  }
  // Counts the slots whose timer is -1, whether or not the monster is in play yet.
  int32_t Placed(int32_t g) const {
    int32_t n = 0;
    for (int32_t s = 0; s < kSlots; ++s) n += main.pops.groups[g].respawnTimers[s] == -1 ? 1 : 0;
    return n;
  }
  // Seeds the generator so that the next draw modulo 1000 is the roll.
  static void SeedForRoll(int32_t roll) {
    for (uint32_t seed = 1;; ++seed) {
      crt::srand(seed);
      if (crt::rand() % 1000 == roll) {
        crt::srand(seed);
        return;
      }
    }
  }

  // Where the placement puts a monster: on the floor, 7 to 17 units from
  // the leader.
  static bool PlacedNearLeader(const CCharMgr& c) {
    const Vec4& p = c.motion.position;
    const float d = std::hypot(p.x, p.y);
    return d >= 7.0f - 1e-4f && d <= 17.0f + 1e-4f && std::fabs(p.z - 0.1f) < 1e-4f;
  }

  // Held by pointer so that a test can take the ground away and put it back.
  std::unique_ptr<CollisionMap> floor_;
  CCharMgr leader_;
  CCharMgr monsters_[2][kSlots];
};

TEST_F(PopTest, OnePassPlacesOneMonsterPerGroupEveryThirtyTicks) {
  Frames(29);
  EXPECT_EQ(Placed(0) + Placed(1), 0) << "no pass before the 30th tick";
  Frames(1);
  EXPECT_EQ(Placed(0), 1);
  EXPECT_EQ(Placed(1), 1);
  EXPECT_TRUE(PlacedNearLeader(monsters_[0][0])) << "the first free slot, placed";
  EXPECT_FLOAT_EQ(monsters_[0][1].GetPos()->x, -999999.0f);
  // The second pass adds one more monster, although two slots were free and every roll passes.
  Frames(30);
  EXPECT_EQ(Placed(0), 2);
}

TEST_F(PopTest, TheRollAgainstEachGroupsChance) {
  // Index 1 is the phase in force at 8:00. Against a roll of 500, a chance of 400 fails and one of
  // 600 passes.
  main.pops.groups[0].periods[1].chance = 400;
  main.pops.groups[1].periods[1].chance = 600;
  SeedForRoll(500);
  Frames(30);
  EXPECT_EQ(Placed(0), 0);
  EXPECT_EQ(Placed(1), 1);
  main.pops.groups[0].periods[1].chance = 500;
  // The first pass drew from the generator, so it is seeded again to get 500 once more, this time
  // against a chance of exactly 500.
  SeedForRoll(500);
  Frames(30);
  EXPECT_EQ(Placed(0), 0) << "the chance must be above the roll";
  EXPECT_EQ(Placed(1), 2);
}

TEST_F(PopTest, HoldsStopTheUpkeepOrThePass) {
  struct Case {
    const char* what;
    uint32_t stateBits;
    int32_t popHold;
    int32_t gameState;
    int32_t ticks;  // the tick counter after 30 frames
  } const cases[] = {
      {"an event", 0x1, 0, 0, 0},
      {"a framed scene", 0x400, 0, 0, 0},
      {"the pop hold", 0, 1, 0, 30},
      {"a game state", 0, 0, 2, 30},
  };
  for (const Case& c : cases) {
    // The last two cases leave the counter at 30, so each case starts it from 0 again.
    main.pops.tickCounter = 0;
    game.EventStateBits = c.stateBits;
    game.popHold = c.popHold;
    game.GameStateWord = c.gameState;
    Frames(30);
    EXPECT_EQ(main.pops.tickCounter, c.ticks) << c.what;
    EXPECT_EQ(Placed(0) + Placed(1), 0) << c.what;
  }
  game.EventStateBits = 0;
  game.popHold = 0;
  game.GameStateWord = 0;
}

TEST_F(PopTest, IdleMonstersAreParkedAfter150Frames) {
  // The 151 frames include five spawn passes; with nothing allowed alive, none of them can refill
  // the slot once the monster is parked.
  main.pops.aliveLimit[1] = 0;  // no spawning
  CCharMgr& c = monsters_[0][1];
  c.SetPos(1, 2, 3);
  c.present = 1;
  main.pops.groups[0].respawnTimers[1] = -1;
  // The limit is strict: a count of 150 leaves the monster in place, and the 151st frame parks it.
  Frames(150);
  EXPECT_FLOAT_EQ(c.GetPos()->x, 1.0f);
  Frames(1);
  EXPECT_FLOAT_EQ(c.GetPos()->x, -999999.0f);
  EXPECT_FLOAT_EQ(c.objFlags.revivePos.x, -999999.0f);
  EXPECT_EQ(c.present, 0);
  EXPECT_EQ(main.pops.groups[0].respawnTimers[1], 0) << "free to pop again at once";
  EXPECT_EQ(main.pops.groups[0].idleCounts[1], 151) << "not reset by parking";
}

TEST_F(PopTest, ADeathWaitsTheRespawnDelayAndFadingBodiesCountAlive) {
  main.pops.aliveLimit[1] = 0;
  CCharMgr& c = monsters_[0][0];
  c.SetPos(0, 0, 0);
  c.present = 1;
  c.status.hp = 0.0f;
  // Dead but only half faded: the death is counted and the delay starts, yet the body still takes
  // up a place among the living.
  c.motion.deathTimer = 1.0f;
  c.motion.deathFade = 0.5f;
  main.pops.groups[0].respawnTimers[0] = -1;
  Frames(1);
  EXPECT_EQ(main.pops.deathCount, 1);
  EXPECT_EQ(main.pops.groups[0].respawnTimers[0], 39) << "the delay of 40, one frame down";
  Frames(1);
  EXPECT_EQ(main.pops.deathCount, 1) << "counted once";

  main.pops.aliveLimit[1] = 10;
  // Makes the next frame the 30th, so a spawn pass runs at once and recounts the living.
  main.pops.tickCounter = 29;
  Frames(1);
  EXPECT_EQ(main.pops.groups[0].liveCount, 1) << "still fading";
  EXPECT_NE(main.pops.groups[0].candidate, &c);
}

TEST_F(PopTest, ADeathLimitOfZeroStartsCoolDowns) {
  // No deaths are needed to reach a limit of 0, so the first pass already starts a cool-down in
  // place of a spawn.
  main.pops.deathLimit[1] = 0;
  Frames(30);
  EXPECT_EQ(main.pops.coolDown, 50);
  EXPECT_EQ(Placed(0) + Placed(1), 0);
  Frames(29);
  EXPECT_EQ(main.pops.coolDown, 21) << "counting down";
  // The count would drop to 20 here, but this is the 60th frame and its pass sets it back to 50.
  // As 50 is longer than the 30 frames between passes, it cannot run out.
  Frames(1);
  EXPECT_EQ(main.pops.coolDown, 50) << "every pass starts another";
  EXPECT_EQ(Placed(0) + Placed(1), 0);
}

TEST_F(PopTest, AFailedPlacementOrAnEmptySlotPlacesNothing) {
  // Both groups find no ground on the first pass. A failed placement must leave the slot free,
  // with its timer not set to -1, so that it can be tried again.
  floor_.reset();  // no ground to stand on
  main.pops.groups[1].characters[0] = nullptr;
  Frames(30);
  EXPECT_EQ(Placed(0), 0);
  EXPECT_FLOAT_EQ(monsters_[0][0].GetPos()->x, -999999.0f) << "left parked";
  floor_ = std::make_unique<CollisionMap>(main.mapRecord);
  floor_->Add("@CA_floor", FloorFaces(-40, -40, 40, 40, 0));
  Frames(30);
  EXPECT_EQ(Placed(1), 1);
  EXPECT_EQ(main.pops.groups[1].candidateIndex, 1) << "the empty slot passed over";
}

TEST_F(PopTest, APlacedMonsterComesIntoPlayThroughItsOwnUpdate) {
  // A pop parked for idling lost its active flag; the placement leaves the
  // flag alone and the monster's update sets it within its hours.
  CMonster pop;
  CMonster* monster = &pop;
  monster->kind = 4;
  monster->motion.mapCollisionSize = 0.5f;
  monster->SetPos(-999999.0f, 0, 0);
  monster->present = 0;
  monster->status.hp = 10.0f;
  // The fixture's 8:00 lies within 6 to 18, so the update below may bring the monster into play.
  monster->objFlags.activeStartHour = 6.0f;
  monster->objFlags.activeEndHour = 18.0f;
  main.pops.groups[0].characters[0] = monster;
  Frames(30);
  ASSERT_TRUE(PlacedNearLeader(*monster));
  EXPECT_EQ(monster->present, 0);
  // Placed but not present, so these frames must not count as idling; otherwise it could be parked
  // again before it was ever seen.
  Frames(5);
  EXPECT_EQ(main.pops.groups[0].idleCounts[0], 0) << "not in play yet";
  monster->Update(0, 1, 0);
  EXPECT_EQ(monster->present, 1);
  Frames(5);
  EXPECT_EQ(main.pops.groups[0].idleCounts[0], 5) << "in play, idling";

  // Outside its hours a vanished monster is not present.
  monster->objFlags.activeStartHour = 20.0f;
  monster->objFlags.activeEndHour = 4.0f;
  monster->motion.activityLevel = 0.0f;
  monster->Update(0, 1, 0);
  EXPECT_EQ(monster->present, 0);
  // The monster is a local of this test, so the group must forget it before TearDown frees the
  // pops.
  main.pops.groups[0].characters[0] = nullptr;
}

}  // namespace
