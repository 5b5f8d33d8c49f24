// The four-legged boss: jumps capped by tier, strikes and their rests, the
// decision by bearing and distance, feet breaking and putting it down, the
// form change, its lid and the near and far camera.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "enemy/boss2/mons_b002.h"
#include "game/scene/game.h"
#include "model/model_node.h"
#include "model/motion_clip.h"
#include "tests/support/defined_effects.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/model_writer.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/seeded_draws.h"

namespace {

// Tests of one monster, driven without a running game. A test spawns the boss in a known state,
// places the target by hand, fixes the random numbers through the seed of crt::rand, calls a
// single step such as RunState, UpdateFeet or Think, and reads the boss's fields. Loops spawn a
// fresh boss per case, so target_ and parts_ refer to the latest one, and a queue or timer left by
// one case does not reach the next.
class B002Test : public MonsterFixture {
protected:
  // The boss at the origin facing -y (yaw 0), nine parts when asked, tier as given.
  CMonsB002* Boss(int32_t tier, bool withParts = false) {
    auto* b = dynamic_cast<CMonsB002*>(Spawn(0x83));
    EXPECT_NE(b, nullptr);
    if (withParts) {
      for (int32_t i = 0; i < 9; ++i) {
        parts_[i] = AddChar(1);
        parts_[i]->status.maxHp = 200.0f;
        parts_[i]->status.hp = 200.0f;
      }
      // The boss reaches its parts through this array, in the order of parts_: index 4 is the lid
      // and 5 to 8 are the feet. The fixture hands the array over and does not free it itself.
      b->motion.parts = static_cast<CCharMgr**>(MemAlloc(9 * sizeof(CCharMgr*), "salist"));
      for (int32_t i = 0; i < 9; ++i) b->motion.parts[i] = parts_[i];
      b->motion.partCount = 9;
    }
    b->status.maxHp = 100.0f;
    b->status.hp = 100.0f;
    // Exposed feet are later expected to have this same defence of 40, although the parts are
    // given none here.
    b->status.defence = 40.0f;
    b->work.activated = 1;
    // Set-up runs once the parts, HP and defence are in place. The tier and yaw are written after
    // it, so the values asked for stand whatever set-up left there.
    b->AISetup();
    b->difficultyTier = tier;
    b->motion.yaw = 0.0f;
    target_ = AddChar(1);
    b->motion.target = target_;
    return b;
  }
  void TargetAt(CMonsB002* b, float x, float y) {
    target_->SetPos(x, y, 0.0f);
    // The rules read this cached squared distance while other steps read positions, so both are
    // kept in agreement. A target at (0, -4) gives 16.
    b->ruleTargetDistSqXY = x * x + y * y;
  }
  // Copies the opcodes in queue order, and only the first queueCount entries. Nothing here empties
  // the queue, so two calls on one boss show both their actions.
  static std::vector<int> Opcodes(const CMonsB002& b) {
    std::vector<int> out;
    for (uint32_t i = 0; i < b.work.queueCount; ++i) out.push_back(b.work.queue[i].rule.opcode);
    return out;
  }
  // Reads a work variable through the same GetInfo interface that takes script values; SetVar is
  // its counterpart for writing. Variable 34 tracks the down time and the form change, variable 33
  // the smoke.
  static int32_t Var(CMonsB002& b, int32_t n) {
    ScriptValue v{};
    b.GetInfo(&v, n);
    return GetArgInt(v);
  }
  static void SetVar(CMonsB002& b, int32_t n, int32_t value) {
    ScriptValue v{};
    v.SetInt(value);
    b.SetInfo(&v, n);
  }
  CCharMgr* parts_[9]{};
  CCharMgr* target_ = nullptr;
};

TEST_F(B002Test, JumpsAreCappedByTierAndTheBackwardJumpIsAlways3Point5) {
  struct Case {
    int32_t tier;
    float cap;
  };
  for (const Case c : {Case{-1, 1.0f}, Case{0, 5.5f}, Case{1, 10.0f}, Case{2, 23.5f}}) {
    CMonsB002* b = Boss(c.tier);
    // At 100 units the target is farther than the largest cap of 23.5, so the jump length comes
    // from the tier and not from the distance.
    TargetAt(b, 0.0f, -100.0f);
    b->JumpAttack(0, 20);
    EXPECT_NEAR(b->jumpVector.x, 0.0f, 1e-5f);
    EXPECT_NEAR(b->jumpVector.y, -c.cap, 1e-4f) << c.tier;
    b->JumpAttack(1, 20);
    // The boss faces -y, so a positive y is backward. The expected 3.5 does not change with the
    // tier.
    EXPECT_NEAR(b->jumpVector.y, 3.5f, 1e-4f) << c.tier;
    // The target lies beyond both landings: the leaping strike.
    EXPECT_EQ(Opcodes(*b), (std::vector<int>{3, 3})) << c.tier;
    EXPECT_EQ(b->work.restAfterQueue, 20.0f);
  }
  // A target short of the long jump's landing: the other strike.
  CMonsB002* b = Boss(2);
  TargetAt(b, 0.0f, -4.0f);
  b->JumpAttack(2, 20);
  // The landing at 4.9 lies past the target at 4.0, which is why opcode 14 is queued here instead
  // of 3.
  EXPECT_NEAR(b->jumpVector.y, -4.9f, 1e-4f);
  EXPECT_EQ(Opcodes(*b), std::vector<int>{14});
}

TEST_F(B002Test, TheDoubleStrikeRestsHalfAgainItsDrawnRest) {
  for (const int32_t tier : {0, 2}) {
    CMonsB002* b = Boss(tier);
    crt::srand(77);
    // Drawing with the same seed first tells the test which number ChooseStrike will take. The
    // range shifts with the tier: tier 0 gives 24 to 39, tier 2 gives 8 to 23.
    const int32_t r = (crt::rand() & 15) + (3 - tier) * 8;
    crt::srand(77);
    EXPECT_EQ(b->ChooseStrike(3, -1), 1);
    // Integer halving drops the fraction: a drawn rest of 25 becomes 25 + 12 = 37. One rest covers
    // both queued strikes.
    EXPECT_EQ(b->work.restAfterQueue, static_cast<float>(r + r / 2)) << tier;
    EXPECT_EQ(Opcodes(*b), (std::vector<int>{2, 2}));
  }
  CMonsB002* b = Boss(0);
  crt::srand(5);
  const int32_t r = crt::rand() & 15;
  crt::srand(5);
  b->ChooseStrike(3, -1);
  // The same rule written in floats: 1.5 x 25 = 37.5, and the floor gives 37 again.
  EXPECT_EQ(b->work.restAfterQueue, std::floor(1.5f * static_cast<float>(r + 24)));
}

TEST_F(B002Test, TheDecisionPicksTheStateByBearingDistanceAndDraws) {
  struct Case {
    float bearing, distSq;
    int32_t form;
    std::vector<bool> draws;  // each drawn per cent below its threshold or not
    std::vector<int32_t> thresholds;
    int32_t state;  // after the decision, before the state ran
  };
  const std::vector<Case> cases = {
      // behind and near: first form attacks to the side below 70
      {2.0f, 30.0f, 0, {true}, {70}, 6},
      {2.0f, 30.0f, 0, {false}, {70}, 8},
      // behind and near, second form
      {-2.0f, 30.0f, 1, {false, true}, {50, 50}, 11},
      // ahead and close, first form
      {0.2f, 10.0f, 0, {false, true}, {50, 50}, 7},
      {1.2f, 10.0f, 0, {false, true, false, false}, {50, 50, 25, 25}, 9},
      // ahead at middle distance
      {0.2f, 30.0f, 0, {true}, {40}, 11},
      {0.2f, 30.0f, 0, {false, false, true}, {40, 40, 40}, 5},
      // ahead and far: 5 first
      {0.2f, 100.0f, 0, {true}, {60}, 5},
      {0.2f, 100.0f, 0, {false, false, false, true}, {60, 50, 40, 25}, 8},
      // very far: jump, long jump, or walk up
      {0.2f, 500.0f, 0, {false, true}, {20, 20}, 10},
      {0.2f, 500.0f, 0, {false, false}, {20, 20}, 4},
  };
  for (const Case& c : cases) {
    CMonsB002* b = Boss(0);
    b->formStage = c.form;
    b->lastStandUsed = 1;
    b->ruleTargetBearing = c.bearing;
    TargetAt(b, 0.0f, -std::sqrt(c.distSq));
    // The predicate has to take its draws in the same order and number as the decision does, or
    // the seed found would steer another branch. For {false, true} against {50, 50} the first draw
    // is 50 or more and the second is below 50.
    SeedWhere([&] {
      for (size_t k = 0; k < c.draws.size(); ++k)
        if ((crt::rand() % 100 < c.thresholds[k]) != c.draws[k]) return false;
      return true;
    });
    // State 2 is the one that decides, so a single RunState call leaves the chosen state in
    // planState.
    b->planState = 2;
    b->RunState();
    EXPECT_EQ(b->planState, c.state) << c.bearing << " " << c.distSq;
  }
}

TEST_F(B002Test, FourBrokenFeetPutTheBossDownForItsTierTime) {
  struct Case {
    int32_t tier;
    float down;
  };
  // Both times fit 600 - 30 x tier: 630 at tier -1 and 540 at tier 2, so a higher tier gets up
  // sooner.
  for (const Case c : {Case{-1, 630.0f}, Case{2, 540.0f}}) {
    CMonsB002* b = Boss(c.tier, true);
    for (int32_t i = 5; i <= 8; ++i) parts_[i]->status.hp = 0.0f;
    // One update does it all: it marks the four feet broken, refills and protects their parts, and
    // starts the down time.
    b->UpdateFeet();
    for (const FootRecord& f : b->feet) {
      EXPECT_EQ(f.broken, 1);
      EXPECT_EQ(f.sparking, 1);
      // Rebuilt whole and protected.
      EXPECT_EQ(f.part->status.hp, 200.0f);
      EXPECT_NE(f.part->motion.stateBits & 0x2000u, 0u);
      EXPECT_EQ(f.part->status.defence, 9999.0f);
    }
    EXPECT_EQ(b->bossTimer[0], c.down) << c.tier;
    // Variable 34 holds 1 while the boss is down. With planState back at 2, the next decision can
    // play a down attack.
    EXPECT_EQ(Var(*b, 34), 1);
    EXPECT_EQ(b->planState, 2);
  }
}

TEST_F(B002Test, ABrokenFootCountsUntilItIsWholeAndExposedAgain) {
  struct Case {
    float hp;
    bool protectedPart;
    uint8_t broken;  // after
  };
  for (const Case c : {Case{50.0f, false, 0}, Case{50.0f, true, 1}}) {
    CMonsB002* b = Boss(0, true);
    FootRecord& f = b->feet[1];
    f.broken = 1;
    f.sparking = 1;
    // 50 of 200 HP is enough for the foot to count as whole; what keeps it broken in the second
    // case is bit 0x2000 alone.
    f.part->status.hp = c.hp;
    if (c.protectedPart) f.part->motion.stateBits |= 0x2000u;
    else f.part->motion.stateBits &= ~0x2000u;
    b->UpdateFeet();
    EXPECT_EQ(f.broken, c.broken) << c.protectedPart;
    EXPECT_EQ(f.sparking, c.broken) << c.protectedPart;
  }
}

TEST_F(B002Test, TheDownTimeEndsEarlyAndTheFormChangesAtTierPlus7TimesFivePerCent) {
  struct Case {
    int32_t tier;
    float hp;
    bool change;
  };
  // With 100 maximum HP the value is also the per cent. Tier 0 changes at (0 + 7) x 5 = 35 and
  // below, tier 2 at 45; tier -1 has its border at 30, so 31 is still too much.
  for (const Case c : {Case{0, 35.0f, true}, Case{0, 36.0f, false}, Case{2, 45.0f, true}, Case{-1, 31.0f, false}}) {
    CMonsB002* b = Boss(c.tier, true);
    b->status.hp = c.hp;
    SetVar(*b, 34, 1);
    b->bossTimer[0] = 100.0f;
    b->UpdateFeet();
    EXPECT_EQ(b->bossTimer[0], c.change ? 0.0f : 100.0f) << c.tier << " " << c.hp;
    EXPECT_EQ(b->formStage, c.change ? 1 : 0);
    // Variable 34 steps from 1 (down) to 2 when the change begins. Cutting the timer to 0 ends the
    // down time in the same update.
    EXPECT_EQ(Var(*b, 34), c.change ? 2 : 1);
    if (!c.change) continue;
    // Value 3 closes what value 2 began: the next update moves formStage on to 2 and clears the
    // variable. The feet stay protected after the change.
    SetVar(*b, 34, 3);
    b->UpdateFeet();
    EXPECT_EQ(b->formStage, 2);
    EXPECT_EQ(Var(*b, 34), 0);
    for (const FootRecord& f : b->feet) EXPECT_NE(f.part->motion.stateBits & 0x2000u, 0u);
  }
  // In the first form the feet come back exposed.
  CMonsB002* b = Boss(0, true);
  // The bits are set beforehand so that their clearing can be seen. formStage is still 0 here, and
  // that decides between exposed and protected feet when variable 34 reads 3.
  for (const FootRecord& f : b->feet) f.part->motion.stateBits |= 0x2000u;
  SetVar(*b, 34, 3);
  b->UpdateFeet();
  for (const FootRecord& f : b->feet) {
    EXPECT_EQ(f.part->motion.stateBits & 0x2000u, 0u);
    EXPECT_EQ(f.part->status.defence, 40.0f);
  }
}

TEST_F(B002Test, ALidPlayingNoClipCountsAsClosed) {
  CMonsB002* b = Boss(0, true);
  // Starting from open makes the closing visible. A closed lid protects part 4 the same way as a
  // broken foot, with bit 0x2000 and defence 9999.
  b->lidOpen = 1;
  b->UpdateLid(false);
  EXPECT_EQ(b->lidOpen, 0);
  EXPECT_NE(parts_[4]->motion.stateBits & 0x2000u, 0u);
  EXPECT_EQ(parts_[4]->status.defence, 9999.0f);
}

// The lid is open while the clip its node shows at the boss's frame is
// "open", whatever was queued last.
TEST_F(B002Test, TheLidFollowsTheClipAtTheBosssFrame) {
  MotionControllerSpec spec;
  spec.clips = {{"open", 0, 30, 0}, {"close", 40, 50, 0}};
  spec.queue = {0, 1};
  std::vector<uint8_t> controller = WriteMotionController(spec);
  ModelNode lid{};
  lid.m_plugtag[6] = kMotionControllerTag;
  // The node holds only a pointer into the vector, so the controller bytes must stay alive and
  // unmoved while UpdateLid reads them.
  lid.m_plugdata[6] = controller.data();
  const struct {
    float frame;
    uint8_t open;
  } cases[] = {{10.0f, 1}, {29.0f, 1}, {35.0f, 0}};
  for (const auto& c : cases) {
    CMonsB002* b = Boss(0, true);
    b->lidNode = &lid;
    // The lid starts in the opposite state, so each case passes only if the update really changes
    // it. Frame 35 lies past the 30 frames of "open".
    b->lidOpen = 1 - c.open;
    b->layers[0].motionFrame = c.frame;
    b->UpdateLid(false);
    EXPECT_EQ(b->lidOpen, c.open) << c.frame;
    EXPECT_EQ(parts_[4]->motion.stateBits & 0x2000u, c.open != 0 ? 0u : 0x2000u) << c.frame;
  }
}

TEST_F(B002Test, NearAndFarPresetsHaveADeadBandBetween55And70) {
  struct Case {
    int32_t from;
    float distSq;
    int32_t to;
  };
  // Preset 1 is the far camera and 2 the near one. Going near needs less than 55, going far more
  // than 70, and 70 itself still stays near. Coming from preset 3, 60 gives far and 50 near, as
  // from preset 1.
  for (const Case c : {Case{1, 56.0f, 1}, Case{1, 54.0f, 2}, Case{2, 60.0f, 2}, Case{2, 70.0f, 2},
                       Case{2, 71.0f, 1}, Case{3, 60.0f, 1}, Case{3, 50.0f, 2}}) {
    CMonsB002* b = Boss(0);
    b->cameraPreset = c.from;
    // The camera measures to the controlled character, not to the boss's target.
    game.ControlledCharacter = leader;
    leader->SetPos(0.0f, std::sqrt(c.distSq), 0.0f);
    b->UpdateCamera();
    EXPECT_EQ(b->cameraPreset, c.to) << c.from << " " << c.distSq;
  }
}

TEST_F(B002Test, TheFormChangeMotionHoldsTheGameStateBitOnlyWhilePlaying) {
  CMonsB002* b = Boss(0);
  GiveMotions(*b, {"ANI_WAIT", "ANI_ATK1", "ANI_MODECHANGE"});
  // Boss() ran set-up before these motions existed, so it has to run again to fill motionTable.
  // Index 2 is then "ANI_MODECHANGE", the third name given.
  b->AISetup();
  ASSERT_EQ(b->motionTable[15].index, 2);
  b->OnMotionChanged(1, 0);
  EXPECT_EQ(game.EventStateBits & 0x400u, 0u);
  b->OnMotionChanged(2, 1);
  EXPECT_NE(game.EventStateBits & 0x400u, 0u);
  // The arguments are the new motion and the one it replaces. Here neither is 2, so the bit is
  // left alone; only a call that names 2 as the motion being left clears it.
  b->OnMotionChanged(0, 1);
  EXPECT_NE(game.EventStateBits & 0x400u, 0u);
  b->OnMotionChanged(1, 2);
  EXPECT_EQ(game.EventStateBits & 0x400u, 0u);
}

TEST_F(B002Test, TheThinkPushesTheJumpAndTurnsTheUpperBodyByProcessValue) {
  struct Case {
    int32_t state, process, tier;
    float bearing;
    int32_t stateAfter, processAfter;
    float speed, target;  // upper body axis Y
  };
  // The turning speed fits tier + 2 degrees: 3 degrees (0.0523599) at tier 1 and 1 degree at tier
  // -1. A bearing of 3.5 is more than half a turn, so it becomes 3.5 - 6.2831853 = -2.78.
  for (const Case c : {Case{8, 1, 0, 0.0f, 2, 0, 0.0f, 0.0f}, Case{10, 1, 0, 0.0f, 2, 0, 0.0f, 0.0f},
                       Case{8, 2, 0, 0.0f, 8, 2, 0.0f, 0.0f}, Case{11, 1, 1, 1.0f, 11, 1, 0.0523599f, 1.0f},
                       Case{11, 1, -1, 3.5f, 11, 1, 0.0174533f, 3.5f - 6.2831853f},
                       Case{11, 2, 0, 0.5f, 2, 2, 0.0f, 0.0f}}) {
    CMonsB002* b = Boss(c.tier);
    b->planState = c.state;
    // The layer's label carries the process value. In states 8 and 10 the value 1 releases the
    // jump, after which the label is back at 0 and the boss decides again. In state 11 the value 2
    // ends the turning and the label is kept.
    b->layers[0].label = c.process;
    b->ruleTargetBearing = c.bearing;
    b->jumpVector = Vec4{0.0f, -5.5f, 0.0f, 0.0f};
    b->Think();
    EXPECT_EQ(b->planState, c.stateAfter) << c.state << " " << c.process;
    EXPECT_EQ(b->layers[0].label, c.processAfter);
    const bool pushed = c.state != 11 && c.process == 1;
    EXPECT_EQ(b->motion.pushVector.y, pushed ? -5.5f : 0.0f);
    EXPECT_EQ(b->bossWork[2], c.stateAfter == 2 ? 1 : 0);
    EXPECT_NEAR(b->upperBodyRotator.y.speed, c.speed, 1e-6f);
    EXPECT_NEAR(b->upperBodyRotator.y.target, c.target, 1e-5f);
    if (c.state == 11 && c.process == 1) {
      // The target may lie outside these quarter-turn limits, as -2.78 does; it is stored as it
      // is, and the limits are kept beside it.
      EXPECT_NEAR(b->upperBodyRotator.y.lower, -1.5707964f, 1e-6f);
      EXPECT_NEAR(b->upperBodyRotator.y.upper, 1.5707964f, 1e-6f);
    }
  }
}

TEST_F(B002Test, ADownedBossPlaysItsDownAttacksDirectly) {
  struct Case {
    int32_t tier;
    std::vector<int32_t> draws;  // rand() % 100 values
    const char* motion;
  };
  // Tier 2 draws against 20 per cent for "ANI_ATK9", then 50 for "ANI_ATK8".
  for (const Case& c : {Case{2, {10}, "ANI_ATK9"}, Case{2, {20, 49}, "ANI_ATK8"}, Case{2, {20, 50}, "ANI_ATK7"},
                        Case{-1, {4}, "ANI_ATK9"}, Case{-1, {5, 0}, "ANI_ATK8"}}) {
    CMonsB002* b = Boss(c.tier);
    GiveMotions(*b, {"ANI_WAIT", "ANI_ATK7", "ANI_ATK8", "ANI_ATK9"});
    b->AISetup();
    b->difficultyTier = c.tier;
    SetVar(*b, 34, 1);
    b->bossTimer[0] = 5.5f;
    SeedWhere([&] {
      for (const int32_t d : c.draws)
        if (crt::rand() % 100 != d) return false;
      return true;
    });
    // The listed draws are thrown away to read the number that follows them, which is the one the
    // rest uses. The second SeedWhere then rewinds to the same start for the boss.
    for (size_t k = 0; k < c.draws.size(); ++k) crt::rand();
    const int32_t r = crt::rand() & 15;
    SeedWhere([&] {
      for (const int32_t d : c.draws)
        if (crt::rand() % 100 != d) return false;
      return true;
    });
    b->planState = 2;
    b->RunState();
    EXPECT_STREQ(b->GetAnimationName(-1), c.motion) << c.tier;
    // Tier 2 rests 6 to 21 ticks and tier -1 rests 42 to 57. The rest goes straight to the timer,
    // since no action was queued.
    EXPECT_EQ(b->work.queueRestTimer, static_cast<float>(r - c.tier * 12 + 30));
    EXPECT_EQ(b->bossWork[2], 1);
  }
}

TEST_F(B002Test, VentsSmokeWhileTheScriptSaysAndSparkingFeetSparkEveryTenTicks) {
  struct Case {
    int32_t smoke;  // work variable 33
    float clock;
    uint8_t sparking;
    std::vector<int32_t> live;
  };
  for (const Case& c : {Case{1, 20.0f, 0, {2002015}}, Case{0, 20.0f, 0, {}}, Case{1, 19.0f, 0, {}},
                        Case{0, 10.0f, 1, {2002205}}, Case{0, 9.0f, 1, {}}}) {
    DefinedEffects effects(game.efx, {2002015, 2002205});
    CMonsB002* b = Boss(0, true);
    ModelNode* node = model_tree::Root("vent");
    b->vents[0].node = node;
    b->feet[0].vent = node;
    b->feet[0].sparking = c.sparking;
    // A foot that has HP and lacks bit 0x2000 is mended by the foot update and stops sparking, so
    // the broken flag and the bit on part 5 are both needed for Think to reach the sparks.
    b->feet[0].broken = c.sparking;
    parts_[5]->motion.stateBits |= 0x2000u;
    SetVar(*b, 33, c.smoke);
    b->motion.globalTimer = c.clock;
    b->Think();
    EXPECT_EQ(effects.Live(), c.live) << c.smoke << " " << c.clock;
    if (!c.live.empty()) { EXPECT_EQ(effects.OwnerOf(c.live[0]), static_cast<CCharMgr*>(b)); }
    // The boss outlives the node, so its pointers are taken back before the node is freed.
    b->vents[0].node = nullptr;
    b->feet[0].vent = nullptr;
    model_tree::Free(node);
  }
}

TEST_F(B002Test, ASparkingFootGlowsRedWhileTheBossIsDrawn) {
  struct Case {
    int32_t activated, drawn;
    uint32_t hidden;  // state bit 0x4
    uint8_t sparking;
    float red, after;  // the foot's additive red before and after the draw
  };
  // The red is raised to at least 0.6: 0.2 becomes 0.6 while 0.8 stays. The last three cases each
  // fail one gate: not activated, not drawn, or hidden.
  for (const Case c : {Case{1, 1, 0, 1, 0.2f, 0.6f}, Case{1, 1, 0, 1, 0.8f, 0.8f}, Case{1, 1, 0, 0, 0.2f, 0.2f},
                       Case{0, 1, 0, 1, 0.2f, 0.2f}, Case{1, 0, 0, 1, 0.2f, 0.2f}, Case{1, 1, 0x4, 1, 0.2f, 0.2f}}) {
    CMonsB002* b = Boss(0);
    ModelNode* foot = model_tree::Root("foot");
    foot->m_coladd.x = c.red;
    b->feet[2].node = foot;
    b->feet[2].sparking = c.sparking;
    b->work.activated = static_cast<uint8_t>(c.activated);
    b->motion.drawn = static_cast<uint8_t>(c.drawn);
    b->motion.stateBits = (b->motion.stateBits & ~0x4u) | c.hidden;
    b->Draw(nullptr, nullptr, 0);
    EXPECT_FLOAT_EQ(foot->m_coladd.x, c.after) << c.activated << c.drawn << c.hidden << int{c.sparking} << c.red;
    b->feet[2].node = nullptr;
    model_tree::Free(foot);
  }
}

TEST_F(B002Test, SetUpShowsTheBossGaugeAtCountOne) {
  // Starting at -3 shows that the count is brought to 1 and not merely raised by one, which would
  // give -2.
  game.bossBarCount = -3;
  Boss(0);
  EXPECT_EQ(game.bossBarCount, 1);
}

}  // namespace
