// Map transitions: the exit path's states 1 to 3 with the party walking out
// and in, the warp path's steps, and the end of a transition whose record
// or map name cannot be used.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "effect/scene_fade.h"
#include "field/event_box.h"
#include "field/field_objects.h"
#include "field/warp_info.h"
#include "game/maps/engine_message.h"
#include "game/scene/tick_services.h"
#include "tests/support/collision_map.h"
#include "tests/support/game_scene_fixture.h"

namespace {

// A party character that records the animation indices asked for.
class WalkChar : public TickChar {
public:
  // Records the index and ignores the other two arguments. Nothing is played, so a test sees which
  // animations a step asked for, and how often.
  int RequestAnimation(int32_t index, int32_t, int32_t) override {
    requested.push_back(index);
    return 1;
  }
  // Kept in call order and not cleared here. Each case that reads it therefore makes a new walker
  // and expects exactly one entry after one step.
  std::vector<int32_t> requested;
};

// The tests set the state word, ExitEntry, ExitTime and the clock by hand and then run a single
// Step(), or let Frame() run whole ticks. The exit path measures its time as the clock minus
// ExitTime, while the warp path counts in the step field of the WarpInfo.
class MapTransitionTest : public GameSceneTest {
protected:
  // Entry 0 leads to entry 1 of the map "forest". Entry 1 carries the "#M" mark that shortens the
  // arrival and makes the party stand, and its target entry is -1.
  void SetUp() override {
    GameSceneTest::SetUp();
    std::memset(entries_, 0, sizeof entries_);
    std::strcpy(entries_[0].name, "exit_north");
    std::strcpy(entries_[0].targetMap, "forest");
    entries_[0].targetEntry = 1;
    std::strcpy(entries_[1].name, "in_south#M");
    entries_[1].targetEntry = -1;
    // The scene only borrows this array, which belongs to the fixture, so TearDown takes the
    // pointer back before the base class tears down.
    main.entryPoints.records = entries_;
    main.entryPoints.count = 2;
  }
  void TearDown() override {
    main.entryPoints.records = nullptr;
    main.entryPoints.count = 0;
    // A warp request still pending is freed here. The pointer is already null when the warp-in has
    // run to its end or the test freed the request itself.
    if (main.warpInfo != nullptr) MemFree(main.warpInfo);
    main.warpInfo = nullptr;
    GameSceneTest::TearDown();
  }

  // Registers a new, living walker as the given party member and, with a slot of 0 or more, also
  // puts it in that active slot. A slot of -1 leaves it in the party but outside the active slots.
  // The loops that call this clear both references before they delete the walker.
  WalkChar* AddWalker(int32_t member, int32_t slot) {
    auto* c = new WalkChar;
    c->kind = 1;
    c->motion.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    c->status.hp = c->status.maxHp = 100.0f;
    c->motion.speedFactor = 1.0f;
    // Each pair is a cache index and the animation stored there. The numbers all differ, so a
    // recorded 70 can only have come from cachedAnims[7].
    const int32_t anims[][2] = {{1, 10}, {4, 40}, {7, 70}, {8, 80}};
    for (const auto& a : anims) c->cachedAnims[a[0]] = a[1];
    // The swimming pair: the cases below expect 120 from a swimmer that stands still and 130 from
    // one that moves.
    c->playerAnims[12] = 120;
    c->playerAnims[13] = 130;
    game.partyChars.entries[member].character = c;
    if (slot >= 0) main.ActiveParty[slot] = member;
    return c;
  }

  // Returns a reference, so the tests both read the state and force it. The first test checks that
  // this word and GameStateWord are the same.
  uint32_t& State() { return game.flags.words[406]; }
  void SetClock(float ticks) { game.time.GameTicks = ticks; }
  // Runs one transition step directly, without the rest of a frame. The clock stays where SetClock
  // put it, so one step sees exactly the elapsed time a case asks for.
  int32_t Step() { return MapTransitionStep(game, main); }
  // The map loads queued in any slot of the deferred queue (they wait for
  // the frame's end).
  std::vector<uintptr_t> QueuedLoads() const {
    std::vector<uintptr_t> out;
    const CGLOBAL& g = *game.global;
    for (int32_t slot = 0; slot < kAtodeSlots; ++slot) {
      for (int32_t i = 0; i < kAtodeEntries; ++i) {
        // Kind 12 is the entry that asks for a map load; its value is the address of the path,
        // which is why the tests compare pointers.
        if (g.atode_kinds[slot][i] == 12) out.push_back(g.atode_values[slot][i]);
      }
    }
    return out;
  }

  // Queues a warp by hand. The cleared block starts at step 0, and main.warpInfo takes it over
  // without freeing an earlier one, so a test that starts several warps must free each before the
  // next. The path must fit the fixed field, since it is copied unchecked.
  WarpInfo* StartWarp(uint32_t state, const char* path, Vec4 destination) {
    auto* warp = static_cast<WarpInfo*>(MemAlloc(sizeof(WarpInfo), "warpinfo"));
    std::memset(warp, 0, sizeof *warp);
    std::strcpy(warp->path, path);
    warp->arrivalPos = destination;
    main.warpInfo = warp;
    State() = state;
    return warp;
  }

  EntryPoint entries_[2];
};

// The wait is strict: with a start at 100, clocks 101 to 112 keep state 1, and 112.5, which is
// 12.5 ticks in, is the first to move on.
TEST_F(MapTransitionTest, TheExitQueuesTheMapOnlyAfterTwelveTicksAndThatTickEndsTheFrame) {
  AddLeader();
  // As the exit check starts it: the game state, the entry and the time.
  main.ExitEntry = 0;
  main.ExitTime = 100.0f;
  game.GameStateWord = 1;
  ASSERT_EQ(State(), 1u) << "the game state is flag 406";
  for (int tick = 1; tick <= 12; ++tick) {
    SetClock(100.0f + static_cast<float>(tick));
    EXPECT_EQ(Frame(), std::vector<int>{1}) << tick;
    EXPECT_EQ(State(), 1u) << tick;
  }
  EXPECT_TRUE(QueuedLoads().empty());
  SetClock(112.5f);
  EXPECT_EQ(Frame(2), std::vector<int>{0}) << "the tick that queues the change ends the frame";
  EXPECT_EQ(State(), 2u);
  EXPECT_STREQ(main.argPath, "map/forest/forest.arg");
  EXPECT_EQ(main.ExitEntry, 1) << "the destination's entry";
  // The start time is set anew when the load is queued, so the next state measures from 112.5 and
  // not from 100.
  EXPECT_FLOAT_EQ(main.ExitTime, 112.5f);
  // The queue holds the address of argPath itself and not a copy, so the path must stay unchanged
  // until the load runs.
  EXPECT_EQ(QueuedLoads(), std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(main.argPath)});
  // The default placement at once: 14 units at the entry's elevation.
  EXPECT_EQ(main.camera.transitionKind, 0);
  EXPECT_FLOAT_EQ(main.camera.current.elevation, 0.40492f);
  EXPECT_EQ(main.camera.current.distance, 14.0f);
}

TEST_F(MapTransitionTest, AnUnusableRecordOrMapNameEndsTheTransitionAndClearsTheFade) {
  struct Case {
    // Only indices 0 and 1 exist, so 5 lies past the end and -1 before the start. Both must be
    // refused before a record is read.
    int32_t entryIndex;
    const char* mapName;  // null: the 16 bytes all letters
    const char* why;
  };
  const Case cases[] = {
      {5, "forest", "a stale entry index"},
      {-1, "forest", "no entry"},
      {0, nullptr, "a name without its end"},
      {0, "../../etc", "a name that climbs out of the data folder"},
  };
  AddLeader();
  for (const Case& c : cases) {
    // A known path is put back for each case, so the later comparison shows that the refused
    // record wrote nothing into it.
    std::strcpy(main.argPath, "map/town/town.arg");
    if (c.mapName != nullptr) {
      std::strcpy(entries_[0].targetMap, c.mapName);
    } else {
      // Fills the whole field and leaves no terminator, so code that treats it as a plain string
      // would read on into the next field.
      std::memset(entries_[0].targetMap, 'a', sizeof entries_[0].targetMap);
    }
    main.ExitEntry = c.entryIndex;
    main.ExitTime = 0.0f;
    // Twenty ticks after the start is past the twelve-tick wait, so the step gets as far as using
    // the record.
    SetClock(20.0f);
    State() = 1;
    // A fade must be running first; otherwise finding it idle after the step would prove nothing.
    SceneFadeOut(&game.sceneFade, 0, 10);
    ASSERT_NE(SceneFadeBusy(&game.sceneFade), 0);
    EXPECT_EQ(Step(), 0) << c.why;
    EXPECT_EQ(State(), 0u) << c.why;
    EXPECT_EQ(SceneFadeBusy(&game.sceneFade), 0) << c.why;
    EXPECT_STREQ(main.argPath, "map/town/town.arg") << c.why;
    EXPECT_TRUE(QueuedLoads().empty()) << c.why;
  }
}

TEST_F(MapTransitionTest, ArrivalEndsAfterTenTicksFiveOnAMarkedEntryAndAtOnceForAnEvent) {
  struct Case {
    int32_t entry;
    uint32_t stateBits;
    int ticksInThree;  // ticks after the first that stay in state 3
  };
  // Entry 0 stays in state 3 for clocks 51 to 60 and ends at 61; the marked entry 1 stays for 51
  // to 55 and ends at 56. With event bit 0x1 set, the first step already ends the transition,
  // marked or not.
  const Case cases[] = {{0, 0, 10}, {1, 0, 5}, {0, 0x1, -1}, {1, 0x1, -1}};
  AddLeader();
  for (const Case& c : cases) {
    main.ExitEntry = c.entry;
    main.ExitTime = 50.0f;
    game.EventStateBits = c.stateBits;
    SetClock(50.0f);
    // State 2 is where the new map has just come in, so this step is the arrival itself, with no
    // time elapsed yet.
    State() = 2;
    Step();
    if (c.ticksInThree < 0) {
      EXPECT_EQ(State(), 0u) << c.entry;
      EXPECT_EQ(main.ExitEntry, -1);
      continue;
    }
    EXPECT_EQ(State(), 3u) << "the fade-in starts with state 3";
    EXPECT_NE(SceneFadeBusy(&game.sceneFade), 0);
    for (int e = 1; e <= c.ticksInThree; ++e) {
      SetClock(50.0f + static_cast<float>(e));
      Step();
      EXPECT_EQ(State(), 3u) << c.entry << " tick " << e;
    }
    // One tick past the last that stays: 51 + 10 = 61 for the plain entry, 51 + 5 = 56 for the
    // marked one.
    SetClock(51.0f + static_cast<float>(c.ticksInThree));
    Step();
    EXPECT_EQ(State(), 0u) << c.entry;
    EXPECT_EQ(main.ExitEntry, -1);
  }
  // The last case leaves the event bit set, so it is cleared before the fixture is taken down.
  game.EventStateBits = 0;
}

TEST_F(MapTransitionTest, FallenMembersAreParkedOrHealedWhenTheNewMapIsIn) {
  struct Case {
    uint32_t flag409;
    int32_t slot;  // -1: a party character outside the active slots
    Vec4 position;
    int heals;
  };
  // With flag 409 clear, a fallen member is sent far away: down to z -10000 from an active slot,
  // out to x -100000 from elsewhere. With the flag set, it is healed once where it lies and its
  // weapon is put away.
  const Case cases[] = {
      {0, 1, Vec4{0.0f, 0.0f, -10000.0f, 1.0f}, 0},
      {0, -1, Vec4{-100000.0f, 0.0f, 0.0f, 1.0f}, 0},
      {1, 1, Vec4{5.0f, 6.0f, 7.0f, 1.0f}, 1},
      {1, -1, Vec4{5.0f, 6.0f, 7.0f, 1.0f}, 1},
  };
  TickChar* leader = AddLeader();
  // A value other than 0, so that the first case shows the arrival clearing the leader's wait.
  leader->actionWait = 9.0f;
  for (const Case& c : cases) {
    // Member 5 stands for a character without an active slot, member 1 for the one in slot 1.
    WalkChar* fallen = AddWalker(c.slot < 0 ? 5 : 1, c.slot);
    fallen->status.hp = 0.0f;
    fallen->motion.position = Vec4{5.0f, 6.0f, 7.0f, 1.0f};
    fallen->motion.weaponDrawn = 1;
    game.flags.words[409] = c.flag409;
    main.ExitEntry = 1;
    main.ExitTime = 0.0f;
    SetClock(0.0f);
    State() = 2;
    Step();
    EXPECT_EQ(fallen->motion.position.x, c.position.x) << c.flag409 << c.slot;
    EXPECT_EQ(fallen->motion.position.y, c.position.y);
    EXPECT_EQ(fallen->motion.position.z, c.position.z);
    EXPECT_EQ(fallen->heals, c.heals);
    EXPECT_EQ(fallen->motion.weaponDrawn, c.flag409 != 0 ? 0 : 1);
    EXPECT_EQ(leader->actionWait, 0.0f);
    // The party record and the active slot must let go of the walker before it is deleted, or the
    // next step would follow a dead pointer.
    game.partyChars.entries[c.slot < 0 ? 5 : 1].character = nullptr;
    main.ActiveParty[1] = -1;
    delete fallen;
  }
}

TEST_F(MapTransitionTest, TheWalkingAnimationsFollowStateItemsAndWater) {
  struct Case {
    uint32_t state;
    int32_t entry;  // 1 is marked "#M"
    uint32_t flag409;
    int32_t slot;
    bool swimming;
    float hp;
    int32_t animation;
    bool walks;   // moving at the walk's share of its speed
  };
  const Case cases[] = {
      {3, 0, 0, 1, false, 100.0f, 40, false},  // runs
      {3, 0, 0, 1, true, 100.0f, 130, false},  // swims
      {3, 0, 0, 3, false, 100.0f, 70, true},   // the guest walks
      {3, 0, 1, 1, false, 100.0f, 70, true},   // a party refresh walks
      {3, 0, 1, 1, true, 100.0f, 130, true},
      {3, 1, 0, 1, false, 100.0f, 80, false},  // a marked entry: standing
      {3, 1, 0, 1, true, 100.0f, 120, false},
      {3, 0, 0, 1, false, 0.0f, 10, false},    // fallen
      {1, 0, 1, 1, false, 100.0f, 80, false},  // leaving under a refresh: only the leader walks
  };
  TickChar* leader = AddLeader();
  // Differs from the walker's own factor of 1, so the check below can tell whether the member took
  // over the leader's value.
  leader->motion.speedFactor = 2.0f;
  for (const Case& c : cases) {
    WalkChar* member = AddWalker(2, c.slot);
    member->status.hp = c.hp;
    member->motion.stateBits = c.swimming ? 0x80000u : 0u;
    game.flags.words[409] = c.flag409;
    main.ExitEntry = c.entry;
    main.ExitTime = 0.0f;
    // One tick in is inside every wait, the five ticks of a marked arrival included, so the state
    // does not change under the case.
    SetClock(1.0f);
    State() = c.state;
    Step();
    ASSERT_EQ(member->requested.size(), 1u) << c.slot << c.swimming;
    EXPECT_EQ(member->requested[0], c.animation) << "state " << c.state << " slot " << c.slot << " swim "
                                                 << c.swimming << " hp " << c.hp;
    // Standing (80), standing in water (120) and fallen (10) are the animations that leave the
    // member where it is, and its speed factor stays its own.
    const bool moves = c.animation != 80 && c.animation != 120 && c.animation != 10;
    EXPECT_FLOAT_EQ(member->motion.speedFactor, moves ? 2.0f : 1.0f) << "the leader's word when moving";
    const float full = member->GetSpeedScale();
    EXPECT_FLOAT_EQ(member->motion.speedScale, c.walks ? 0.4f * full : (moves ? full : member->motion.speedScale));
    EXPECT_FLOAT_EQ(leader->motion.speedFactor, 2.0f) << "the leader's own word never shrinks";
    game.partyChars.entries[2].character = nullptr;
    // No case in this table uses slot -1, so the index is valid here.
    main.ActiveParty[c.slot] = -1;
    delete member;
  }
}

TEST_F(MapTransitionTest, AtSixtyFramesTheWarpStepsComeOncePerWholeTick) {
  SetMeasuredFrameRate(60.0f);
  TickChar* leader = AddLeader();
  leader->motion.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
  // The camera follows the leader from the start, so the null follow target after the run shows
  // that the warp let go of it.
  main.camera.SetFollowPoint(leader->GetPos(), leader);
  StartWarp(101, "map/cave/cave.arg", Vec4{});
  int liftedAt = 0;
  int fadedAt = 0;
  int loadedAt = 0;
  // Each variable keeps the first frame on which its event shows. The loop stops at the load, and
  // its bound of 170 keeps a warp that never loads from hanging the test.
  for (int tick = 1; tick <= 170 && loadedAt == 0; ++tick) {
    EXPECT_EQ(Frame(), std::vector<int>{1}) << "warp ticks go on, tick " << tick;
    if (liftedAt == 0 && leader->motion.position.z > 3.0f) liftedAt = tick;
    if (fadedAt == 0 && SceneFadeBusy(&game.sceneFade) == 3) fadedAt = tick;
    if (State() == 102) loadedAt = tick;
  }
  EXPECT_EQ(liftedAt, 100);
  EXPECT_EQ(fadedAt, 140);
  EXPECT_EQ(loadedAt, 162);
  // Started at 3 and lifted by 10000. A lift repeated on later ticks would give 20003 or more.
  EXPECT_FLOAT_EQ(leader->motion.position.z, 10003.0f) << "lifted once";
  EXPECT_EQ(main.camera.followChar, nullptr);
  EXPECT_STREQ(main.argPath, "map/cave/cave.arg");
  EXPECT_EQ(main.ExitEntry, 100);
  EXPECT_EQ(QueuedLoads(), std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(main.argPath)});
  // The same request goes on into state 102, which counts its own steps from 0.
  EXPECT_EQ(main.warpInfo->step, 0);
}

TEST_F(MapTransitionTest, TheLandingTakesTheGroundWithinReachElseKeepsItsHeight) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_floor", FloorFaces(-50.0f, -50.0f, 50.0f, 50.0f, 2.0f));
  // The floor lies at 2. From 3 it is 1 unit below and the leader lands on it; from 5 it is 3
  // units below, out of reach, and the height of 5 stays.
  const float destinations[][2] = {{3.0f, 2.0f}, {5.0f, 5.0f}};  // height, landed height
  TickChar* leader = AddLeader();
  for (const auto& d : destinations) {
    // Turned away from 0 for every case, so that each landing has to reset both yaws.
    leader->motion.yaw = leader->motion.savedYaw = 1.0f;
    StartWarp(102, "x", Vec4{4.0f, 5.0f, d[0], 1.0f});
    Step();
    // The camera's settling after the landing runs the leader's vertical
    // motion twice, which moves it by less than 0.1.
    EXPECT_NEAR(leader->motion.position.z, d[1], 0.1f) << d[0];
    EXPECT_EQ(leader->motion.position.x, 4.0f);
    EXPECT_EQ(leader->motion.yaw, 0.0f);
    EXPECT_EQ(leader->motion.savedYaw, 0.0f);
    EXPECT_EQ(main.camera.followChar, leader);
    MemFree(main.warpInfo);
    main.warpInfo = nullptr;
  }
}

TEST_F(MapTransitionTest, LandingInAnEventBoxShrinksThePartyAndAWarpPointWithinTenIsActivated) {
  struct Case {
    float boxX;        // the event box's centre x; the member stands at 0
    float pointX;      // the warp point's x; the leader stands at 0
    int16_t heldItem;
    uint32_t flag437;
  };
  // The reach includes its limit: points at 9.9 and 10.0 are activated and set flag 437, the one
  // at 10.1 is not. The box with sides of 2 holds the member when centred at 0 but not at 30.
  const Case cases[] = {{0.0f, 9.9f, 736, 1}, {0.0f, 10.0f, 736, 1}, {30.0f, 10.1f, -1, 0}};
  TickChar* leader = AddLeader();
  AddMember(1, 1);
  for (const Case& c : cases) {
    EventBoxRecord box{};
    box.enabled = 1;
    box.shape = 0;
    box.centre[0] = c.boxX;
    box.centre[2] = -1.0f;
    box.sizeX = box.sizeY = 2.0f;
    box.height = 4.0f;
    main.evBox.records = &box;
    main.evBox.count = 1;
    // The test never hands the point to the scene; the step has to find it by itself. Deleting it
    // each round leaves the next case with one point only.
    auto* point = new CWarpPt;
    point->motion.position = Vec4{c.pointX, 0.0f, 0.0f, 1.0f};
    main.ActiveFieldItem = -1;
    game.flags.words[437] = 0;
    StartWarp(102, "x", Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    Step();
    EXPECT_EQ(main.ActiveFieldItem, c.heldItem) << c.boxX;
    EXPECT_EQ(game.flags.words[437], c.flag437) << c.pointX;
    // The record is a local of the loop body, so the scene must drop it before the body ends.
    main.evBox.records = nullptr;
    main.evBox.count = 0;
    MemFree(main.warpInfo);
    main.warpInfo = nullptr;
    delete point;
  }
  (void)leader;
}

TEST_F(MapTransitionTest, TheWarpInFadesAtFiveFreesTheRequestAtFifteenAndEndsNextTick) {
  AddLeader();
  WarpInfo* warp = StartWarp(102, "x", Vec4{});
  // The step is counted up first, so 4 becomes 5 within this call and starts the fade-in; 14
  // becomes 15 further down in the same way.
  warp->step = 4;
  SceneFadeOut(&game.sceneFade, 0, 1);
  Step();
  EXPECT_EQ(SceneFadeBusy(&game.sceneFade), 1) << "fading in at step 5";
  warp->step = 14;
  main.ExitEntry = 100;
  Step();
  // The request is freed inside the step, so the local warp pointer must not be used from here on.
  EXPECT_EQ(main.warpInfo, nullptr);
  EXPECT_EQ(main.ExitEntry, -1);
  EXPECT_EQ(State(), 102u);
  // The state outlives the request by one step: it is still 102 with no WarpInfo, and this call
  // has to cope with the null pointer and set the state to 0.
  Step();
  EXPECT_EQ(State(), 0u);
}

}  // namespace
