// The combo boss: rests by tier, set-up by the party and the leader's
// level, distance lines of the rush, approach and guard, the combo builder
// with its finisher, blocked steps, the look-at ring, the suction's
// follow-up, the damage voice and the hazard test.
#include <gtest/gtest.h>

#include <vector>

#include "core/memory/mem_alloc.h"
#include "effect/efx_library.h"
#include "model/model_node.h"
#include "enemy/boss2/mons_b008.h"
#include "script/expr/script_value.h"
#include "game/scene/game.h"
#include "tests/support/collision_map.h"
#include "tests/support/defined_effects.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/object_set_builder.h"
#include "tests/support/seeded_draws.h"

namespace {

// A box of walls round (0, 0) at 3 units, both windings.
std::vector<CollisionFace> BoxAround() {
  std::vector<CollisionFace> faces;
  const float r = 3.0f;
  const Vec4 corners[4] = {{-r, -r, 0, 1}, {r, -r, 0, 1}, {r, r, 0, 1}, {-r, r, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    // The remainder joins the last corner back to the first, which closes the box.
    const Vec4 a = corners[i], b = corners[(i + 1) % 4];
    const Vec4 a2{a.x, a.y, 10.0f, 1.0f}, b2{b.x, b.y, 10.0f, 1.0f};
    const Vec4 lo{a.x, a.y, -10.0f, 1.0f}, blo{b.x, b.y, -10.0f, 1.0f};
    // The first two triangles make up one side from z -10 to 10. The next two are the same
    // triangles with two corners swapped, so a step is stopped from either side. That makes 16
    // faces in all.
    faces.push_back({{lo, blo, b2}});
    faces.push_back({{lo, b2, a2}});
    faces.push_back({{lo, b2, blo}});
    faces.push_back({{lo, a2, b2}});
  }
  return faces;
}

class B008Test : public MonsterFixture {
protected:
  CMonsB008* Boss(int32_t tier) {
    auto* b = dynamic_cast<CMonsB008*>(Spawn(0x8d, Vec4{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_NE(b, nullptr);
    GiveMotions(*b, {"ANI_WAIT", "ANI_ATK1", "ANI_ATK2", "ANI_ATK3", "ANI_ATK4", "ANI_STEP_F", "ANI_STEP_B",
                     "ANI_STEP_R", "ANI_STEP_L", "ANI_GUARD", "ANI_GUARDFIN", "ANI_GUARD_END", "ANI_ATK10",
                     "ANI_ATK11"});
    // HP has to be set before AISetup, which scales it by the party and stores it as lastHp. The
    // tier and yaw follow afterwards, so the test's values are the last ones written.
    b->status.maxHp = b->status.hp = 1000.0f;
    b->work.activated = 1;
    b->AISetup();
    b->difficultyTier = tier;
    b->motion.yaw = 0.0f;
    return b;
  }
  static std::vector<int> Opcodes(const CMonsB008& b) {
    std::vector<int> out;
    for (uint32_t i = 0; i < b.work.queueCount; ++i) out.push_back(b.work.queue[i].rule.opcode);
    return out;
  }
  // Plays the boss's own motion of the name.
  static void Play(CMonsB008& b, int32_t entry) { b.layers[0].curAnim = b.motionTable[entry].index; }
};

// The lowest rest falls by a fixed amount per tier: 7 ticks for the attacks, the guard and the
// suction, 5 for the step. At tier 0 an attack with a draw of 2 rests 15 + 2 = 17 ticks.
TEST_F(B008Test, RestsFollowTheTierForAttacksGuardSuctionAndSteps) {
  struct Case {
    int32_t state, opcode;
    int32_t lowest[4];  // tiers -1, 0, 1, 2; the rest spans lowest .. lowest + 3
  };
  for (const Case& c : {Case{5, 1, {22, 15, 8, 1}}, Case{8, 4, {22, 15, 8, 1}}, Case{9, 10, {27, 20, 13, 6}},
                        Case{12, 39, {16, 11, 6, 1}}, Case{10, -1, {22, 15, 8, 1}}}) {
    for (int32_t tier = -1; tier <= 2; ++tier) {
      CMonsB008* b = Boss(tier);
      b->planState = c.state;
      b->bossWork[1] = 1;  // the turn is done
      b->ruleTargetDistSqXY = 20.0f;
      // The draw is read once and the seed set again, so that PlanActions meets the same number.
      // This holds only while the rest is the first thing it draws.
      crt::srand(77);
      const int32_t r = crt::rand() & 3;
      crt::srand(77);
      b->PlanActions();
      // State 10 is the guard, which queues no opcode. Its rest is kept in guardRest for later,
      // and its hold time of 7 goes into a timer.
      if (c.opcode < 0) {
        EXPECT_EQ(b->guardState, 1);
        EXPECT_EQ(b->guardRest, c.lowest[tier + 1] + r) << tier;
        EXPECT_EQ(b->bossTimer[1], 7.0f);
      } else {
        EXPECT_EQ(Opcodes(*b), std::vector<int>{c.opcode});
        EXPECT_EQ(b->work.restAfterQueue, static_cast<float>(c.lowest[tier + 1] + r)) << c.state << " " << tier;
      }
      EXPECT_EQ(b->lastPlanState, c.state);
      EXPECT_EQ(b->planState, 2);
    }
  }
}

TEST_F(B008Test, AHitOnTheBodyBarsTheGuardForTicksByTier) {
  // The bar lasts 10 ticks less 3 per tier, so tier -1 gives 13 and tier 2 gives 4.
  for (const auto& [tier, ticks] : {std::pair{-1, 13.0f}, {0, 10.0f}, {1, 7.0f}, {2, 4.0f}}) {
    CMonsB008* b = Boss(tier);
    CCharMgr* body = AddChar(4);
    b->motion.parts = static_cast<CCharMgr**>(MemAlloc(sizeof(CCharMgr*), "salist"));
    b->motion.parts[0] = body;
    b->motion.partCount = 1;
    // The hit is noticed by comparing the body's count with the one last seen, so 1 against 0
    // reads as a new hit.
    body->hitCount = 1;
    b->lastHitCount = 0;
    b->Update(1, 1, 1);
    EXPECT_GT(b->bossTimer[4], 0.0f);
    // Update may already have taken part of a tick off the timer, so up to one tick less is
    // accepted.
    EXPECT_LE(b->bossTimer[4], ticks) << tier;
    EXPECT_GE(b->bossTimer[4], ticks - 1.0f) << tier;
    EXPECT_FALSE(b->CanGuard());
  }
}

TEST_F(B008Test, SetUpScalesHpByOccupiedSlotsAndMatchesALowerLeader) {
  struct Case {
    int32_t members;
    float hp;
  };
  // One occupied slot leaves 1000 HP and four give 4000. Boss and leader are both at level 1 here,
  // so the level match cannot change the HP as well.
  for (const Case c : {Case{1, 1000.0f}, Case{4, 4000.0f}}) {
    main.MemberState[0] = kMemberLeader;
    for (int32_t m = 1; m < c.members; ++m) AddMember(m, m);
    // Spawned directly and not through Boss, which would run AISetup before the test has set the
    // level.
    auto* b = dynamic_cast<CMonsB008*>(Spawn(0x8d));
    b->status.level = 1;
    leader->status.level = 1;
    b->status.maxHp = b->status.hp = 1000.0f;
    b->AISetup();
    EXPECT_EQ(b->status.maxHp, c.hp);
    EXPECT_EQ(b->status.hp, c.hp);
    EXPECT_EQ(b->lastHp, c.hp);
  }
  // A leader of level 3 rebuilds a level-9 boss at 3; one of level 9 or
  // above leaves it.
  for (const auto& [leaderLevel, bossLevel] : {std::pair{3, 3}, {9, 9}, {12, 9}}) {
    auto* b = dynamic_cast<CMonsB008*>(Spawn(0x8d));
    b->status.level = 9;
    leader->status.level = leaderLevel;
    b->AISetup();
    EXPECT_EQ(b->status.level, bossLevel) << leaderLevel;
  }
}

TEST_F(B008Test, DistanceLinesOfTheRushTheApproachAndTheGuards) {
  // The rush starts at sq 500.
  for (const auto& [sq, boost] : {std::pair{500.0f, 3.0f}, {499.9f, 1.0f}}) {
    CMonsB008* b = Boss(0);
    b->ruleTargetDistSqXY = sq;
    b->Think();
    EXPECT_EQ(b->speedBoost, boost) << sq;
    ScriptValue v{};
    b->GetInfo(&v, 29);
    EXPECT_NEAR(v.f, boost == 3.0f ? 1.7320508f : 1.0f, 1e-5f);
    EXPECT_EQ(b->life, boost == 3.0f ? 10 : 0);
  }
  // The guard lines: 77 without "SP_C3", and the aggressive guard at 27.
  for (const auto& [sq, can] : {std::pair{77.0f, true}, {77.5f, false}}) {
    CMonsB008* b = Boss(0);
    b->ruleTargetDistSqXY = sq;
    EXPECT_EQ(b->CanGuard(), can) << sq;
  }
  // Both guard lines include their own value. The single PlanActions call goes from deciding to
  // the guard state and runs it, which is why guardState is already 1 at 27.
  for (const auto& [sq, state] : {std::pair{27.0f, 10}, {27.5f, 0}}) {
    CMonsB008* b = Boss(0);
    b->aggression = 500;
    b->ruleTargetDistSqXY = sq;
    SeedWhere([] { return crt::rand() % 100 < 50; });
    b->planState = 2;
    b->PlanActions();
    EXPECT_EQ(b->guardState, state == 10 ? 1 : 0) << sq;
  }
}

TEST_F(B008Test, TheApproachTurnsInPlaceAtTen) {
  // At a squared distance of 10, about 3.16 units, the order is code 9, the turn in place. Just
  // beyond, at 10.5, it is code 1.
  for (const auto& [sq, code] : {std::pair{10.0f, 9}, {10.5f, 1}}) {
    CMonsB008* b = Boss(0);
    b->motion.target = leader;
    b->ruleTargetDistSqXY = sq;
    // Windows no distance reaches: no combo can start.
    for (ComboRangeEntry& e : b->rangeTable) e = {e.state, 1000.0f, -1.0f, -1.0f, -1.0f};
    b->bossTimer[5] = 100.0f;  // no finisher
    b->planState = 2;
    crt::srand(1);
    b->PlanActions();
    EXPECT_EQ(b->planState, 2) << sq;  // the approach state hands back to deciding
    EXPECT_EQ(b->thinkState.order.code, code) << sq;
  }
}

TEST_F(B008Test, AHitOnTheGuardCountersWithFiftyTicksOfSureHits) {
  struct Case {
    bool hit;
    float holdLeft;
    int32_t guardState;
    bool counter;
    int32_t turnBlock;  // the motion script's turn block; blocked: no facing order
  };
  for (const Case c : {Case{true, 5.0f, 0, true, 0}, Case{false, 5.0f, 1, false, 0}, Case{false, 0.0f, 2, false, 0},
                       Case{false, 5.0f, 1, false, 1}}) {
    CMonsB008* b = Boss(0);
    // The node is a local of this pass, so the boss's pointer to it is cleared at the end of the
    // pass, before the node goes away.
    ModelNode layer{};  // setting act flags needs a layer node
    b->motion.layerNode[0] = &layer;
    b->ruleTargetDistSqXY = 20.0f;
    b->planState = 10;
    // The guard is entered through the plan so that its own set-up runs. The hold time it stored
    // is then replaced by the value of the case.
    b->PlanActions();
    ASSERT_EQ(b->guardState, 1);
    Play(*b, 9);
    b->bossTimer[1] = c.holdLeft;
    // This flag is how the hit on the guard reaches UpdateGuard, which then ends the guard and
    // starts both counter timers, 50 ticks and 20.
    if (c.hit) b->SetActFlag(-1, 0x1);
    // The field reads the other way round from its name: a nonzero value blocks the turn. In the
    // last case the order code therefore stays at the 0 written below.
    b->layers[0].turnEnabled = c.turnBlock;
    b->thinkState.order.code = 0;
    b->UpdateGuard();
    EXPECT_EQ(b->thinkState.order.code, c.turnBlock != 0 ? 0 : 3);
    EXPECT_EQ(b->guardState, c.guardState) << c.hit << " " << c.holdLeft;
    EXPECT_EQ(b->bossTimer[3], c.counter ? 50.0f : 0.0f);
    EXPECT_EQ(b->bossTimer[2], c.counter ? 20.0f : 0.0f);
    // All bits of the mask are set while the guard holds, and all are gone once it ends, whether
    // by a counter or by its time running out.
    EXPECT_EQ(b->GetActFlags() & 0x40000380u, c.guardState == 1 ? 0x40000380u : 0u);
    // The counter's 50 ticks make the boss's hits on the leader certain,
    // and on no one else.
    TickChar* other = AddChar(1);
    EXPECT_EQ(b->RollHitChance(b, leader), c.counter ? 1 : 0);
    EXPECT_EQ(b->RollHitChance(b, other), 0);
    b->motion.layerNode[0] = nullptr;
  }
}

TEST_F(B008Test, TheCounterWindowEndsOnlyWhileTheLeaderRunsAnAction) {
  // "No action" is -1; any other action state is an action running.
  for (const auto& [actionState, left] : {std::pair{-1, 20.0f}, {0, 0.0f}, {3, 0.0f}}) {
    CMonsB008* b = Boss(0);
    game.ControlledCharacter = leader;
    b->guardState = 0;
    b->bossTimer[2] = 20.0f;
    leader->actionState = actionState;
    b->UpdateGuard();
    EXPECT_EQ(b->bossTimer[2], left) << actionState;
  }
  leader->actionState = -1;
}

TEST_F(B008Test, AComboRunsItsEntriesWithoutRestUntilTheLast) {
  CMonsB008* b = Boss(0);
  b->ruleTargetDistSqXY = 10.0f;
  // The list holds plan states. State 16 hands over to one entry at a time and gets control back
  // after each, so an entry takes two calls: one to enter its state and one to queue its attack.
  b->comboList[0] = 5;
  b->comboList[1] = 8;
  b->planState = 16;
  b->bossWork[0] = 0;
  b->ruleTargetBearing = 0.0f;
  b->PlanActions();  // the turn check of ATK1
  EXPECT_EQ(b->planState, 5);
  EXPECT_EQ(b->restOverride, 0);
  b->PlanActions();
  // The first attack rests 0 ticks so that the next one follows at once. Only the last entry draws
  // a rest, at least 15 at tier 0.
  EXPECT_EQ(b->work.restAfterQueue, 0.0f);
  EXPECT_EQ(b->planState, 16);
  b->PlanActions();  // ATK4, the last: its variant 2 and a drawn rest
  EXPECT_EQ(b->planState, 8);
  EXPECT_EQ(b->atk4Variant, 2);
  b->PlanActions();
  EXPECT_EQ(Opcodes(*b), (std::vector<int>{1, 4}));
  EXPECT_EQ(b->WorkVariable(33), 2);
  EXPECT_GE(b->work.restAfterQueue, 15.0f);
  b->PlanActions();  // the end of the list
  EXPECT_EQ(b->planState, 2);
}

TEST_F(B008Test, TheEndOfASuctionStartsTheFinisherCoolDown) {
  struct Case {
    float hp;
    int32_t tier;
    int32_t lowest;  // ticks; the draw adds 0..4 x 30
  };
  // The draw adds whole steps of 30 ticks: at tier 0 with full HP a draw of 3 gives 750 + 90 =
  // 840. The seed is set again so that the boss draws the number read here.
  for (const Case c : {Case{1000.0f, 0, 750}, Case{1000.0f, 2, 570}, Case{500.0f, -1, 780}}) {
    CMonsB008* b = Boss(c.tier);
    b->status.hp = c.hp;
    crt::srand(5);
    const int32_t r = crt::rand() % 5;
    crt::srand(5);
    // The new motion comes first and the one just left second. Leaving entry 12 for the waiting
    // motion starts the cool-down, while leaving it for entry 13 below must keep the timer at 0.
    b->OnMotionChanged(b->motionTable[0].index, b->motionTable[12].index);
    EXPECT_EQ(b->bossTimer[5], static_cast<float>(c.lowest + 30 * r)) << c.hp << " " << c.tier;
    b->bossTimer[5] = 0.0f;
    b->OnMotionChanged(b->motionTable[13].index, b->motionTable[12].index);
    EXPECT_EQ(b->bossTimer[5], 0.0f);
  }
}

TEST_F(B008Test, TheAggressionMeterFollowsTheLeadersMotionAndMove) {
  TestKind kind(game, "p_test", "player");
  // The order of these names matters, since the cases refer to the motions by their index here.
  for (const char* name : {"ANI_WAIT", "ANI_ATK1", "ANI_RUN", "ANI_GUARD", "ANI_STEP_F", "ANI_DAMAGE_F"}) kind.Anim(name);
  leader->motion.objectSetIndex = kind.kind;
  leader->objectSetTable = &game.objectSets;
  struct Case {
    int32_t anim;   // in the list above
    float moveY;    // the boss lies at -y from the leader
    float guardHit;  // the leader's flash-guard timer
    int32_t from, to;
  };
  // An attack adds 10. Running toward the boss adds 2, running away takes 3, and standing still in
  // the run changes nothing. A guard that has just been hit raises the meter, and one without a
  // hit lowers it by 3. The cases from 1 and from 990 show that it stays within 0 and 1000.
  for (const Case c : {Case{1, 0.0f, 0.0f, 0, 10}, Case{2, -1.0f, 0.0f, 50, 52}, Case{2, 1.0f, 0.0f, 50, 47},
                       Case{2, 0.0f, 0.0f, 50, 50}, Case{0, 0.0f, 0.0f, 1, 0}, Case{3, 0.0f, 5.0f, 990, 1000},
                       Case{3, 0.0f, 0.0f, 50, 47}, Case{5, 0.0f, 0.0f, 50, 50}}) {
    CMonsB008* b = Boss(0);
    leader->layers[0].curAnim = c.anim;
    leader->motion.moveVector = Vec4{0.0f, c.moveY, 0.0f, 0.0f};
    leader->guardHitTimer = c.guardHit;
    b->aggression = c.from;
    b->UpdateAggression();
    EXPECT_EQ(b->aggression, c.to) << c.anim << " " << c.moveY << " " << c.from;
  }
  leader->objectSetTable = nullptr;
}

TEST_F(B008Test, TheFinisherFollowsAFinisherListPickElseReplacesTheCombo) {
  // Two rows without windows: always reachable, never in range.
  static constexpr int32_t kUnranged[] = {10, 6, 0, 11, 6, 0, 0};
  struct Case {
    float sq;
    bool atk4;
    const int32_t* table;
    int32_t picks, pick;  // the first pick: index `pick` of `picks` candidates
    int32_t replace;      // the replacement's draw of two; -1 none drawn
    std::vector<int32_t> combo;
  };
  // At sq 20 the candidates in range are 12, 5, 7, 6 (8 only with ATK4 and
  // within 15); the replacements are the reachable 12 and 5.
  for (const Case& c : {Case{20.0f, false, ComboTableMain, 4, 0, -1, {12, 9}},
                        Case{20.0f, false, ComboTableMain, 4, 1, -1, {5, 9}},
                        Case{10.0f, true, ComboTableMain, 4, 0, -1, {8, 9}},
                        Case{20.0f, false, ComboTableMain, 4, 2, 0, {12, 9}},
                        Case{20.0f, false, ComboTableMain, 4, 3, 1, {5, 9}},
                        Case{200.0f, false, kUnranged, 2, 0, -1, {9}}}) {
    CMonsB008* b = Boss(0);
    b->ruleTargetDistSqXY = c.sq;
    // The draws come in a fixed order: the first pick, the second entry, then the replacement. The
    // second is consumed even where the finisher takes its place, so it must not be left out here.
    SeedWhere([&] {
      if (crt::rand() % c.picks != c.pick) return false;
      crt::rand();  // the second entry
      return c.replace < 0 || crt::rand() % 2 == c.replace;
    });
    int32_t out[3] = {};
    const int32_t n = b->BuildCombo(out, 2, c.table, true, c.atk4);
    EXPECT_EQ(std::vector<int32_t>(out, out + n), c.combo) << c.sq << " " << c.pick;
  }
  // Without the finisher the second entry follows the row.
  CMonsB008* b = Boss(0);
  b->ruleTargetDistSqXY = 20.0f;
  SeedWhere([] { return crt::rand() % 4 == 0 && crt::rand() % 2 == 1; });
  int32_t out[3] = {};
  ASSERT_EQ(b->BuildCombo(out, 2, nullptr, false, false), 2);
  EXPECT_EQ(out[0], 12);
  EXPECT_EQ(out[1], 5);
}

TEST_F(B008Test, AllFourStepsBlockedTakesOneAtRandom) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_wall", BoxAround());
  for (const int32_t draw : {0, 1, 2, 3}) {
    // The draw does not follow the order of the opcodes: 0 takes 39 and 1 takes 38.
    static constexpr int kOpcodes[4] = {39, 38, 40, 41};
    CMonsB008* b = Boss(0);
    SeedWhere([&] { return (crt::rand() & 3) == draw; });
    // The walls are 3 units away on each side, closer than the step's reach of 5, so no direction
    // is open. The 10 is the rest that follows the step.
    b->PushStep(5, 10);
    EXPECT_EQ(Opcodes(*b), std::vector<int>{kOpcodes[draw]});
    EXPECT_EQ(b->work.restAfterQueue, 10.0f);
  }
}

TEST_F(B008Test, TheLookAtMeanUsesOnlyTheFilledSlots) {
  CMonsB008* b = Boss(0);
  // The leader walks away along y; the fourth point is pulled to within 3
  // units of it (y 5).
  const float ys[4] = {2.0f, 4.0f, 6.0f, 8.0f};
  // Each point lies halfway between the boss at 0 and the leader: 1, 2 and 3, then 4 pulled to 5.
  // The means are 1, 3 / 2, 6 / 3 and 11 / 4 = 2.75. Dividing by the full ring from the start
  // would give smaller values.
  const float means[4] = {1.0f, 1.5f, 2.0f, 2.75f};
  for (int i = 0; i < 4; ++i) {
    leader->SetPos(0.0f, ys[i], 0.0f);
    b->UpdateCamera();
    EXPECT_FLOAT_EQ(b->lookAt.y, means[i]) << i;
    EXPECT_EQ(b->lookAtCount, i + 1);
  }
}

TEST_F(B008Test, ASuctionHitOnAGuardFinishingTargetGivesNoFollowUp) {
  for (const bool guardFin : {true, false}) {
    CMonsB008* b = Boss(0);
    CMonster* victim = Spawn(1, Vec4{0.0f, 2.0f, 0.0f, 1.0f});
    GiveMotions(*victim, {"ANI_WAIT", "ANI_GUARDFIN"});
    // Index 1 is "ANI_GUARDFIN" in the victim's own list. It is set as the last motion, which is
    // the one the hook goes by.
    victim->layers[0].lastAnim = guardFin ? 1 : 0;
    Play(*b, 12);
    b->layers[0].label = 10;
    // Step 10 installs the hook and moves on to 11. The hook only records the hit, and the next
    // update goes on to step 12 if one was recorded, otherwise it stays at 11.
    b->UpdateSuction();
    EXPECT_EQ(b->layers[0].label, 11);
    ASSERT_NE(b->onHitHook, nullptr);
    b->onHitHook(b, victim);
    EXPECT_EQ(b->hitLanded, guardFin ? 0 : 1);
    b->UpdateSuction();
    EXPECT_EQ(b->layers[0].label, guardFin ? 11 : 12);
  }
}

TEST_F(B008Test, BelowOneHpTheDamageVoiceWaitsAndLastHpIsKept) {
  struct Case {
    float hp;
    float lastHpAfter;
  };
  // Keeping the old 900 at 0.5 HP means the loss is not taken as seen, while 800 is stored as
  // usual.
  for (const Case c : {Case{0.5f, 900.0f}, Case{800.0f, 800.0f}}) {
    CMonsB008* b = Boss(0);
    b->lastHp = 900.0f;
    b->status.hp = c.hp;
    b->Update(1, 1, 1);
    EXPECT_EQ(b->lastHp, c.lastHpAfter) << c.hp;
  }
}

TEST_F(B008Test, HazardTestIgnoresTheBossesOwnEffects) {
  struct Case {
    int32_t id;
    float x;
    bool near;
  };
  // Both ends of the boss's own range, 2008000 and 2008999, are ignored at 1 unit. The limit of 9
  // is a squared distance: 3.0 units still counts and 3.1, with 9.61, does not, so the hit
  // sphere's 1.0 does not widen it.
  for (const Case c : {Case{2008000, 1.0f, false}, Case{2008999, 1.0f, false}, Case{2009000, 1.0f, true},
                       Case{2009000, 3.0f, true}, Case{2009000, 3.1f, false}}) {
    DefinedEffects effects(game.efx, {2008000, 2008999, 2009000});
    CMonsB008* b = Boss(0);
    const Vec4 at{c.x, 0.0f, 0.0f, 1.0f};
    const int32_t slot =
        main.RequestEffect(c.id, &at, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, b);
    ASSERT_GE(slot, 0);
    EfxObject* o = game.efx.slots[slot].object;
    o->updated = 1;
    o->hitSphere[0] = 1.0f;
    o->position = at;
    EXPECT_EQ(b->IsHazardEffectNear(9.0f), c.near) << c.id << " " << c.x;
  }
}

TEST_F(B008Test, TheSuctionDrawsTheLeaderATenthOfAUnitFromBetween1Point4And10) {
  struct Case {
    float x, y, timer;
    float px, py;  // the leader's pending displacement after one tick
  };
  // The pull keeps its length in each direction: from (6, 8), 10 units away, a tenth of a unit
  // splits into 0.06 and 0.08 toward the boss. At 10.1 units, at 1.39 units or with the timer at 0
  // there is none.
  for (const Case c : {Case{0.0f, 10.0f, 5.0f, 0.0f, -0.1f}, Case{6.0f, 8.0f, 5.0f, -0.06f, -0.08f},
                       Case{0.0f, 1.41f, 5.0f, 0.0f, -0.1f}, Case{0.0f, 1.39f, 5.0f, 0.0f, 0.0f},
                       Case{0.0f, 10.1f, 5.0f, 0.0f, 0.0f}, Case{0.0f, 5.0f, 0.0f, 0.0f, 0.0f}}) {
    CMonsB008* b = Boss(0);
    game.ControlledCharacter = leader;
    Play(*b, 12);
    b->layers[0].label = 0;
    b->bossTimer[6] = c.timer;
    leader->SetPos(c.x, c.y, 0.0f);
    leader->motion.pendingDisplacement = Vec4{};
    b->Think();
    EXPECT_NEAR(leader->motion.pendingDisplacement.x, c.px, 1e-6f) << c.x << " " << c.y << " " << c.timer;
    EXPECT_NEAR(leader->motion.pendingDisplacement.y, c.py, 1e-6f) << c.x << " " << c.y << " " << c.timer;
    EXPECT_EQ(leader->motion.displacementLock, 0u);
  }
}

TEST_F(B008Test, SetUpShowsTheBossGaugeAtCountOne) {
  // A count no boss would leave, so the check shows that set-up writes 1 and does not add to the
  // old value.
  game.bossBarCount = -3;
  Boss(0);
  EXPECT_EQ(game.bossBarCount, 1);
}

}  // namespace
