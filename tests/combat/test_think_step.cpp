// The generic think step: event balloons, sight and losing the target,
// idle wandering, water, the locomotion animation and the own routine.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math/math_constants.h"
#include "effect/emotion_balloon.h"
#include "script/script_file.h"
#include "script/statement.h"
#include "tests/combat/think_fixture.h"
#include "tests/support/model_nodes.h"

namespace {

// Drives AIStep on characters whose state is written by hand, then reads back what one step
// changed. The alert state picks the path: idle monsters look for the leader or wander, engaged
// ones can lose him, and kAlertOff leaves the locomotion, script and water parts to be tested
// alone. Watcher puts a monster on its sight-test update, so a case that wants no sight test must
// move updateCounter afterwards. Clock, flags, map number, boss and balloons belong to the shared
// game and main objects, so cases set them before the step that reads them.
TEST_F(ThinkStepTest, OneCueShowsItsBalloonEveryStepUntilItsBlockingFlagIsSet) {
  EmoBalloonResetAll(&main.balloons);
  auto* npc = new CCharMgr();
  // A cue holds the flag it needs, the flag that blocks it and the balloon to show; -1 in a flag's
  // place asks for no flag.
  npc->BalloonCues[0] = {100, 101, 0};
  game.flags.words[100] = 1;
  for (float clock : {0.0f, 7.0f, 13.0f}) {
    game.time.GameTicks = clock;
    // Clears the balloon of the last pass, so one found after the step must have been requested by
    // that step.
    EmoBalloonRemove(&main.balloons, npc);
    npc->AIStep(0);
    const EmoBalloon* b = BalloonOf(npc);
    ASSERT_NE(b, nullptr) << "at tick " << clock;
    EXPECT_EQ(b->firstFrame, 60);
    EXPECT_EQ(b->lastFrame, 61);
    EXPECT_EQ(b->loopsWanted, 0) << "a single cue loops until closed";
  }
  game.flags.words[101] = 1;
  EmoBalloonRemove(&main.balloons, npc);
  npc->AIStep(0);
  EXPECT_EQ(BalloonOf(npc), nullptr);
}

// Three of the four cues pass their flags, so a round takes 150 ticks: cue 0 at tick 0, cue 2 at
// 50, cue 3 at 100, and cue 0 again at 150. Between those ticks a step requests nothing.
TEST_F(ThinkStepTest, SeveralCuesTakeTurnsEveryFiftyTicksSkippingOneThatFails) {
  EmoBalloonResetAll(&main.balloons);
  auto* npc = new CCharMgr();
  npc->BalloonCues[0] = {-1, -1, 1};
  npc->BalloonCues[1] = {200, -1, 3};  // flag 200 clear: skipped
  npc->BalloonCues[2] = {-1, -1, 2};
  npc->BalloonCues[3] = {-1, -1, 0};
  struct Row {
    float clock;
    int32_t first;  // -1: nothing requested
  };
  const Row rows[] = {{0.0f, 62}, {25.0f, -1}, {50.0f, 52}, {100.0f, 60}, {150.0f, 62}, {199.0f, -1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.clock);
    game.time.GameTicks = r.clock;
    EmoBalloonRemove(&main.balloons, npc);
    npc->AIStep(0);
    const EmoBalloon* b = BalloonOf(npc);
    if (r.first < 0) {
      EXPECT_EQ(b, nullptr);
      continue;
    }
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->firstFrame, r.first);
    // With several cues a balloon gets a set number of loops, unlike the endless single cue.
    EXPECT_EQ(b->loopsWanted, 6);
  }
}

TEST_F(ThinkStepTest, SightNoticesOnlyWhereItsRulesAllow) {
  struct Row {
    const char* what;
    int32_t map;
    float homeX;  // the monster stands at the origin
    bool boss;
    bool wall;
    // Added to the counter that Watcher matched to thinkPhase: 1 misses the sight test, 10 falls
    // on it again.
    int32_t counterShift;
    bool noticed;
  };
  const Row rows[] = {
      {"in view and range", 1, 0.0f, false, false, 0, true},
      {"the blind map", 735, 0.0f, false, false, 0, false},
      {"the blind map in a boss fight", 735, 0.0f, true, false, 0, false},
      {"beyond its action range", 1, 10.0f, false, false, 0, false},
      {"beyond its action range in a boss fight", 1, 10.0f, true, false, 0, true},
      {"a wall between", 1, 0.0f, false, true, 0, false},
      {"not its update", 1, 0.0f, false, false, 1, false},
      {"its update ten later", 1, 0.0f, false, false, 10, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CollisionMap map(main.mapRecord);
    // The wall crosses the line of sight at y = 5, halfway between the monster at the origin and
    // the leader at y = 10.
    if (r.wall) map.Add("@CA_front", Wall(-10.0f, 5.0f, 10.0f, 5.0f));
    main.mapNumber = r.map;
    game.currentBoss = nullptr;
    auto* m = Watcher();
    // The monster is its own boss here, which lifts the action range limit but not the blind map.
    if (r.boss) game.currentBoss = m;
    // A home 10 away exceeds the action range of 5. With home at the origin the leader is also 10
    // from it and is still noticed, so the leader's distance from home is not what counts.
    m->homePoint = Vec4{r.homeX, 0.0f, 0.0f, 1.0f};
    m->thinkState.updateCounter += static_cast<uint32_t>(r.counterShift);
    m->AIStep(0);
    EXPECT_EQ(m->thinkState.alertState, r.noticed ? kAlertNoticed : kAlertIdle);
    main.mapNumber = 0;
  }
}

// A new monster takes its position as home and starts with no items
// dropped; a new plain character has no drops to count.
TEST_F(ThinkStepTest, ANewMonsterClearsItsCountOfDroppedItems) {
  auto* m = Watcher(Vec4{3.0f, 4.0f, 0.0f, 1.0f});
  // Watcher already set home to the spawn point; clearing it proves that the step itself writes 3
  // and 4.
  m->homePoint = Vec4{};
  m->thinkState.alertState = kAlertNew;
  m->DroppedItemCount() = 3;
  m->AIStep(0);
  EXPECT_EQ(m->DroppedItemCount(), 0);
  EXPECT_EQ(m->homePoint.x, 3.0f);
  EXPECT_EQ(m->homePoint.y, 4.0f);
  EXPECT_NE(m->thinkState.alertState, kAlertNew);

  auto* npc = new CCharMgr();
  npc->kind = 2;
  npc->thinkState.alertState = kAlertNew;
  npc->DroppedItemCount() = 3;
  npc->AIStep(0);
  EXPECT_EQ(npc->DroppedItemCount(), 3);
  EXPECT_EQ(npc->thinkState.alertState, kAlertIdle);
}

TEST_F(ThinkStepTest, ATargetLostForLongerThanTheLoseTimeSendsTheMonsterBackToWanderNearHome) {
  auto* m = Watcher(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  // Watcher makes the monster hold its position; 0 lets it wander once it has given up.
  m->motion.propByte = 0;
  m->thinkState.alertState = kAlertEngaged;
  leader->SetPos(0.0f, 20.0f, 0.0f);  // beyond 15
  // loseSightTime is 3, so steps 1 to 3 stay engaged, the fourth gives up and the fifth returns to
  // idle with a long rest.
  for (int32_t step = 1; step <= 3; ++step) {
    m->AIStep(0);
    EXPECT_EQ(m->thinkState.alertState, kAlertEngaged) << step;
  }
  m->AIStep(0);
  EXPECT_EQ(m->thinkState.alertState, kAlertGiveUp) << "after more than 3 steps out of range";
  m->AIStep(0);
  EXPECT_EQ(m->thinkState.alertState, kAlertIdle);
  const uint32_t rest = m->thinkState.order.timer;
  EXPECT_GE(rest, 1015u);
  EXPECT_LE(rest, 1074u);
  for (int32_t pick = 0; pick < 20; ++pick) {
    // Makes the next step pick a new point at once instead of waiting out the rest.
    m->thinkState.order.timer = 0xFFFFFFFFu;
    m->AIStep(0);
    // The picks vary, so twenty are checked against a ring of 2 to 6 around home, with a little
    // slack for rounding.
    const float d = std::sqrt(m->targetPoint.DistSq2(m->homePoint));
    EXPECT_GE(d, 2.0f - 1e-4f);
    EXPECT_LE(d, 6.0f + 1e-4f);
    EXPECT_GE(m->thinkState.order.timer, 60u);
    EXPECT_LE(m->thinkState.order.timer, 209u);
  }
}

TEST_F(ThinkStepTest, AWanderingMonsterThatMakesNoHeadwayGivesUpItsPoint) {
  struct Row {
    const char* what;
    float movedX;  // the last movement's displacement
    bool stuck;
  };
  const Row rows[] = {{"pushing against a wall", 0.0f, true}, {"walking", 0.1f, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto* m = Watcher();
    GiveLocomotion(*m);
    m->motion.propByte = 0;
    m->thinkState.updateCounter = m->thinkPhase + 1;  // no sight test
    m->targetPoint = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
    m->thinkState.order.timer = 100;
    m->motion.currentSpeed = 0.2f;
    m->motion.lastVelocity = Vec4{0.2f, 0.0f, 0.0f, 0.0f};
    // Headway is the position minus this one: 0 with a speed of 0.2 counts as stuck, while 0.1,
    // half the speed, still counts as walking.
    m->motion.previousPosition = Vec4{-r.movedX, 0.0f, 0.0f, 1.0f};
    m->AIStep(0);
    if (r.stuck) {
      EXPECT_EQ(m->targetPoint.x, 0.0f) << "the point becomes where it stands";
      EXPECT_GE(m->thinkState.order.timer, 1015u);
      EXPECT_LE(m->thinkState.order.timer, 1074u);
      EXPECT_EQ(m->motion.locomotion & (kLocoMove | kLocoTurn), 0u);
      EXPECT_NEAR(m->motion.moveVector.Length2(), 0.0002f, 1e-7f) << "a touch back from the velocity";
    } else {
      // An untouched timer shows that the monster kept its point.
      EXPECT_EQ(m->thinkState.order.timer, 100u);
      EXPECT_EQ(m->motion.locomotion & (kLocoRun | kLocoMove | kLocoTurn), kLocoMove) << "wandering walks";
    }
  }
}

// Run wins over walk when both bits are set. A turn goes right for a positive yaw difference and
// left for a negative one; with no difference it falls to the run slot.
TEST_F(ThinkStepTest, TheLocomotionBitsChooseTheAnimation) {
  struct Row {
    const char* what;
    uint32_t bits;
    float targetYaw;  // the yaw is 0
    const char* expected;
  };
  const Row rows[] = {
      {"run", kLocoRun | kLocoMove, 0.0f, "#4"},   {"walk", kLocoMove, 0.0f, "#7"},
      {"turn right", kLocoTurn, 0.5f, "#5"},       {"turn left", kLocoTurn, -0.5f, "#6"},
      {"turn nowhere", kLocoTurn, 0.0f, "#4"},     {"nothing", 0, 0.0f, "#8"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto* m = SpawnRecorded<CMonster>();
    // Each slot holds its own number, so a recorded "#7" names cached slot 7, the walk.
    for (int32_t i = 0; i < kCachedAnimCount; ++i) m->cachedAnims[i] = i;
    m->thinkState.alertState = kAlertOff;
    m->motion.locomotion = r.bits;
    m->motion.targetYaw = r.targetYaw;
    m->AIStep(0);
    EXPECT_EQ(m->motions, std::vector<std::string>{r.expected});
  }
}

// Attack and walk keep the vector even when CanMoveInAction returns 0; for the damage animation
// that call decides.
TEST_F(ThinkStepTest, OnlyAttacksAndLocomotionKeepTheMoveVector) {
  struct Row {
    const char* playing;
    int32_t keepsMoving;
    bool keeps;
  };
  const Row rows[] = {{"ANI_ATK1", 0, true}, {"ANI_WALK", 0, true}, {"ANI_DAMAGE", 0, false}, {"ANI_DAMAGE", 1, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.playing);
    struct Mover : Recorded<CMonster> {
      int CanMoveInAction() override { return keeps; }
      int32_t keeps = 0;
    };
    auto* m = new Mover();
    m->Init();
    m->kind = 4;
    m->status.hp = 100.0f;
    TestKind& kind = GiveMotions(*m, {"ANI_ATK1", "ANI_WALK", "ANI_DAMAGE"});
    m->CacheAnimIndices(game.objectSets.GetObjectSet(kind.kind));
    m->keeps = r.keepsMoving;
    m->layers[0].curAnim = game.objectSets.GetObjectSet(kind.kind)->FindAnimeSet(r.playing);
    m->thinkState.alertState = kAlertOff;
    // The two yaws differ so that the reset shows: when the vector is dropped, targetYaw falls
    // back from 2 to the current 1.
    m->motion.yaw = 1.0f;
    m->motion.targetYaw = 2.0f;
    m->motion.moveVector = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
    m->AIStep(0);
    EXPECT_EQ(m->motion.moveVector.y, r.keeps ? -1.0f : 0.0f);
    EXPECT_EQ(m->motion.targetYaw, r.keeps ? 2.0f : 1.0f);
  }
}

// A statement that never yields: it asks to go on and stays where it is.
int32_t g_spins = 0;
const uint8_t* Spin(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context, ScriptArg*,
                    CArrangeBase*) {
  ++g_spins;
  *advance = 1;
  context->continueFlag = 1;
  // The opcode takes two bytes, so this points back at the statement itself and the script never
  // advances.
  return next - 2;
}

TEST_F(ThinkStepTest, AnOwnRoutineTakesOverTheAnimationAndCannotHoldTheTick) {
  constexpr uint16_t kSpinOp = 0x811F;
  // The command table is global and indexed from kOpEndOfBlock; the old handler is kept so it can
  // be put back at the end.
  const ScriptCommandHandler saved = EventCommandTable[kSpinOp - kOpEndOfBlock];
  EventCommandTable[kSpinOp - kOpEndOfBlock] = &Spin;
  // The opcode is stored low byte first: 0x1F, then 0x81.
  uint8_t body[2] = {static_cast<uint8_t>(kSpinOp & 0xFF), static_cast<uint8_t>(kSpinOp >> 8)};
  ScriptFunc routine{};
  routine.body = body;
  routine.length = sizeof body;
  auto* m = SpawnRecorded<CMonster>();
  m->thinkState.alertState = kAlertOff;
  m->script.func = &routine;
  m->script.entryId = 0;
  m->script.body = body;
  g_spins = 0;
  m->AIStep(0);
  EXPECT_TRUE(m->motions.empty()) << "no locomotion animation";
  // The step cuts the routine off after 10000 statements; without a limit AIStep would never
  // return.
  EXPECT_EQ(g_spins, 10000);
  EXPECT_EQ(m->script.body, body);
  // The handle points at the local routine and body, so it is cleared before they go out of scope.
  m->script = ScriptHandle{};
  EventCommandTable[kSpinOp - kOpEndOfBlock] = saved;
}

// The surface lies at 2. Floating moves the feet a twentieth of the way toward 1.9, so 0 becomes
// 0.095, while feet at 1.95 are already above that and stay. Feet below the surface set kWaterIn,
// and a head below it adds kWaterSubmerged; a submerged monster does not float up.
TEST_F(ThinkStepTest, WaterBehaviourOneFloatsAtTheSurface) {
  CollisionMap map(main.mapRecord);
  map.Add("@WL_pool", FloorFaces(-20, -20, 20, 20, 2.0f));
  ModelNode* head = NewArenaModel("Bone_head", "test");
  struct Row {
    const char* what;
    uint8_t behaviour;
    float feet, head;
    uint8_t state;
    float zAfter;
  };
  const Row rows[] = {
      // 0.05 x (2 - 0.1) + 0.95 x 0
      {"floats up toward the surface", 1, 0.0f, 3.0f, kWaterIn, 0.095f},
      {"just under the surface stays", 1, 1.95f, 4.0f, kWaterIn, 1.95f},
      {"wading without floating", 0, 0.0f, 3.0f, kWaterIn, 0.0f},
      {"a swimmer", 2, 0.0f, 3.0f, kWaterIn | kWaterSwimming, 0.0f},
      {"under water", 1, -5.0f, -2.0f, kWaterIn | kWaterSubmerged, -5.0f},
      {"dry above", 1, 3.0f, 5.0f, 0, 3.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto* m = SpawnRecorded<CMonster>(1, Vec4{1.0f, 1.0f, r.feet, 1.0f});
    m->thinkState.alertState = kAlertOff;
    m->ai.settings.waterBehaviour = r.behaviour;
    m->motion.grounded = 1;
    // One node serves every row, so the last row's transform is wiped before the new head height
    // is set.
    head->m_world.SetIdentity();
    head->m_world.SetTranslation(Vec4{1.0f, 1.0f, r.head, 1.0f});
    m->xform.headNode = head;
    m->AIStep(0);
    // Detached after the step, so no monster still points at the node when it is freed.
    m->xform.headNode = nullptr;
    EXPECT_EQ(m->surfaceHeight, 2.0f);
    EXPECT_EQ(m->waterState, r.state);
    EXPECT_FLOAT_EQ(m->motion.position.z, r.zAfter);
    // The last dry or submerged position is checked only in the rows whose state should record it.
    if (r.state == 0) { EXPECT_EQ(m->lastDryPos.z, r.feet); }
    if ((r.state & kWaterSubmerged) != 0) { EXPECT_EQ(m->lastSubmergedPos.z, r.feet); }
  }
  MemFree(head);
}

}  // namespace
