// The boss of the arena line: rests by tier, the special's HP thresholds,
// the combos open by HP and stance, the combo step left out away from the
// target, the camera's look-at band and far flag, and effects bound to
// its parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "effect/efx_library.h"
#include "effect/efx_update.h"
#include "enemy/boss2/mons_b006.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/defined_effects.h"
#include "tests/support/monster_fixture.h"
#include "tests/support/seeded_draws.h"

namespace {

class B006Test : public MonsterFixture {
protected:
  // With `parts`, nine parts (the body and the eight effect parts) and their
  // sub-hit definitions of HP 50.
  CMonsB006* Boss(int32_t tier, float hpPercent = 100.0f, bool parts = false) {
    auto* b = dynamic_cast<CMonsB006*>(Spawn(0x8b, Vec4{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_NE(b, nullptr);
    TestKind& kind =
        GiveMotions(*b, {"ANI_WAIT", "ANI_ATK1", "ANI_ATK2", "ANI_ATK3", "ANI_ATK4", "ANI_ATK5", "ANI_ATK6", "ANI_ATK7",
                         "ANI_ATK8", "ANI_STEP_F", "ANI_STEP_B", "ANI_STEP_R", "ANI_STEP_L"});
    if (parts) {
      constexpr int32_t kParts = 9;
      b->motion.parts = static_cast<CCharMgr**>(MemAlloc(kParts * sizeof(CCharMgr*), "salist"));
      for (int32_t i = 0; i < kParts; ++i) {
        SASet& sub = kind.SubHit(2);
        sub.hpMode = 1;
        sub.hpValue = 50;
        b->motion.parts[i] = AddChar(1);
      }
      b->motion.partCount = kParts;
    }
    b->status.maxHp = 1000.0f;
    b->status.hp = 10.0f * hpPercent;
    b->work.activated = 1;
    b->AISetup();
    b->difficultyTier = tier;
    game.ControlledCharacter = leader;
    b->motion.target = leader;
    return b;
  }
  static std::vector<int> Opcodes(const CMonsB006& b) {
    std::vector<int> out;
    for (uint32_t i = 0; i < b.work.queueCount; ++i) out.push_back(b.work.queue[i].rule.opcode);
    return out;
  }
};

TEST_F(B006Test, RestsFollowTheTierForAttacksStepsAndTheSpecial) {
  struct Case {
    int32_t state, opcode;
    int32_t lowest[4];  // tiers -1, 0, 1, 2
    int32_t span;       // the rest spans lowest .. lowest + span
  };
  for (const Case& c : {Case{5, 1, {27, 20, 13, 6}, 3}, Case{6, 2, {33, 25, 17, 9}, 3}, Case{7, 3, {40, 30, 20, 10}, 7},
                        Case{8, 4, {40, 30, 20, 10}, 7}, Case{9, 5, {40, 30, 20, 10}, 7},
                        Case{10, 6, {40, 30, 20, 10}, 7}, Case{12, 39, {16, 11, 6, 1}, 7},
                        Case{11, -1, {16, 11, 6, 1}, 3}}) {
    for (int32_t tier = -1; tier <= 2; ++tier) {
      for (int32_t draw = 0; draw <= c.span; draw += c.span) {
        CMonsB006* r = Boss(tier);
        r->planState = c.state;
        r->bossWork[1] = c.state == 11 ? 0 : 1;  // the turn is done
        r->stepDirection = 0;
        SeedWhere([&] { return (crt::rand() & c.span) == draw; });
        r->PlanActions();
        const float rest = c.state == 11 ? static_cast<float>(r->specialRest) : r->work.restAfterQueue;
        EXPECT_EQ(rest, static_cast<float>(c.lowest[tier + 1] + draw)) << c.state << " " << tier;
        if (c.opcode >= 0) { EXPECT_EQ(Opcodes(*r), std::vector<int>{c.opcode}) << c.state; }
      }
    }
  }
}

TEST_F(B006Test, TheSpecialComesBelowFiftyThenBelowFifteen) {
  struct Case {
    float hp;
    int32_t done;
    bool special;
  };
  for (const Case c : {Case{40.0f, 0, true}, Case{50.0f, 0, false}, Case{40.0f, 1, false}, Case{14.0f, 1, true},
                       Case{15.0f, 1, false}, Case{10.0f, 2, false}}) {
    CMonsB006* b = Boss(0, c.hp);
    b->specialCount = c.done;
    b->planState = 2;
    b->PlanActions();
    EXPECT_EQ(b->planState == 11, c.special) << c.hp << " " << c.done;
    EXPECT_EQ(b->specialCount, c.done + (c.special ? 1 : 0));
  }
  // Below 15 % at the first one, the second follows at the next decision.
  CMonsB006* b = Boss(0, 10.0f);
  for (int32_t n = 1; n <= 2; ++n) {
    b->planState = 2;
    b->PlanActions();
    EXPECT_EQ(b->planState, 11);
    EXPECT_EQ(b->specialCount, n);
  }
}

TEST_F(B006Test, NearFullHpWithStateBit0x100TheRandomComboIsAlways18) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    CMonsB006* b = Boss(0, 90.0f);
    leader->motion.stateBits |= 0x100;
    b->ruleTargetDistSqXY = 50.0f;
    SeedWhere([&] { return crt::rand() % 100 < 50 && crt::rand() % 2 == static_cast<int>(seed % 2); });
    b->planState = 2;
    b->PlanActions();
    EXPECT_EQ(b->afterActionState, 18) << seed;
  }
  // Without the bit both 17 and 18 come.
  std::vector<int32_t> seen;
  for (int32_t pick = 0; pick < 2; ++pick) {
    CMonsB006* b = Boss(0, 90.0f);
    leader->motion.stateBits &= ~0x100u;
    b->ruleTargetDistSqXY = 50.0f;
    SeedWhere([&] { return crt::rand() % 100 < 50 && crt::rand() % 2 == pick; });
    b->planState = 2;
    b->PlanActions();
    seen.push_back(b->afterActionState);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{17, 18}));
}

TEST_F(B006Test, TheComboStepAtTwoIsLeftOutAwayFromTheTarget) {
  struct Case {
    float distSq;
    std::vector<int> opcodes;  // s = 2, then the next call
  };
  // Combo 19's last strike is "ANI_ATK6" (opcode 6); a step is one of opcodes 38 to 41.
  for (const Case& c : {Case{4.9f, {-1}}, Case{5.0f, {6}}, Case{40.0f, {6}}}) {
    CMonsB006* b = Boss(0);
    b->ruleTargetDistSqXY = c.distSq;
    b->planState = 19;
    b->bossWork[0] = 2;
    b->PlanActions();
    const std::vector<int> ops = Opcodes(*b);
    ASSERT_EQ(ops.size(), 1u) << c.distSq;
    if (c.opcodes[0] < 0) {
      EXPECT_GE(ops[0], 38) << c.distSq;
      EXPECT_EQ(b->bossWork[0], 3);
    } else {
      EXPECT_EQ(ops[0], c.opcodes[0]) << c.distSq;
      EXPECT_EQ(b->bossWork[0], 4);
    }
    EXPECT_EQ(b->planState, 19);
  }
}

TEST_F(B006Test, JustAfterSetUpTheLookAtPointSitsOnTheLineXZero) {
  CMonsB006* b = Boss(0);
  b->motion.position = Vec4{8.0f, 0.0f, 0.0f, 1.0f};
  leader->SetPos(6.0f, 2.0f, 0.0f);
  EXPECT_EQ(b->lookAtLimitValue, 0.0f);
  EXPECT_EQ(b->lookAtLimitGoal, 10.0f);
  b->UpdateCamera();
  EXPECT_EQ(b->lookAtRing[0].x, 0.0f);
  EXPECT_EQ(b->lookAt.x, 0.0f);
  EXPECT_GT(b->lookAtLimitValue, 0.0f);
}

TEST_F(B006Test, TheFarFlagTurnsOnBelowMinusFiveAndOffAboveMinusOne) {
  struct Case {
    int32_t from;
    float q;
    int32_t to;
  };
  for (const Case c : {Case{0, -5.0f, 0}, Case{0, -5.5f, 1}, Case{1, -1.0f, 1}, Case{1, -0.5f, 0},
                       Case{1, -3.0f, 1}, Case{0, -3.0f, 0}, Case{7, -3.0f, 0}}) {
    CMonsB006* b = Boss(0);
    main.camera.publishedEye = Vec4{0.0f, -10.0f, 0.0f, 1.0f};
    main.camera.lookAt = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    leader->SetPos(0.0f, 20.0f, 0.0f);
    const Vec4 look = *leader->GetLookAtPoint();
    b->motion.position = Vec4{look.x, look.y + c.q, 0.0f, 1.0f};
    b->cameraFar = c.from;
    b->UpdateCamera();
    EXPECT_EQ(b->cameraFar, c.to) << c.from << " " << c.q;
  }
}

TEST_F(B006Test, EightLiveEffectsAreBoundAndANinthWaitsForAFreeSlot) {
  DefinedEffects effects(game.efx, {2006100});
  CMonsB006* b = Boss(0);
  std::vector<int32_t> serials;
  for (int32_t i = 0; i < 9; ++i) {
    const Vec4 at{static_cast<float>(i), 0.0f, 0.0f, 1.0f};
    const int32_t slot =
        main.RequestEffect(2006100, &at, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, b);
    ASSERT_GE(slot, 0);
    EfxObject* o = game.efx.slots[slot].object;
    o->updated = 1;  // as a tick of the effects leaves it
    o->time = 0.0f;
    o->hitSphere[0] = 1.0f;
    serials.push_back(o->serial);
  }
  b->UpdateEffectParts();
  const std::vector<int32_t> bound(std::begin(b->effectPartSerials), std::end(b->effectPartSerials));
  int32_t unbound = 0;
  for (int32_t s : serials) unbound += std::count(bound.begin(), bound.end(), s) == 0 ? 1 : 0;
  EXPECT_EQ(unbound, 1);
  // A released slot takes the waiting effect at the next update.
  const int32_t waiting = *std::find_if(serials.begin(), serials.end(), [&](int32_t s) {
    return std::count(bound.begin(), bound.end(), s) == 0;
  });
  // A bound effect that ends frees its slot for the waiting one.
  const int32_t ended = b->effectPartSerials[3];
  EfxSlot* slot = EfxFindBySerial(&game.efx, ended);
  ASSERT_NE(slot, nullptr);
  // The effect is ending: no longer found by its serial nor listed live.
  slot->object->endCountdown = 1.0f;
  slot->object->updated = 0;
  b->UpdateEffectParts();
  EXPECT_EQ(b->effectPartSerials[3], waiting);
  b->ReleaseEffectPart(3);
  EXPECT_EQ(b->effectPartSerials[3], -1);
  b->ReleaseEffectPart(8);  // out of range: nothing
  b->ReleaseEffectPart(-1);
}

TEST_F(B006Test, AStruckEffectPartEndsItsEffectOnceAndStaysFree) {
  DefinedEffects effects(game.efx, {2006100});
  CMonsB006* b = Boss(0, 100.0f, true);
  const Vec4 at{3.0f, 0.0f, 0.0f, 1.0f};
  const int32_t slot =
      main.RequestEffect(2006100, &at, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, b);
  ASSERT_GE(slot, 0);
  EfxObject* o = game.efx.slots[slot].object;
  o->updated = 1;
  o->time = 0.0f;
  o->hitSphere[0] = 1.0f;
  const int32_t serial = o->serial;
  b->UpdateEffectParts();
  CCharMgr* part = b->GetPart(1);
  ASSERT_EQ(b->effectPartSerials[0], serial);
  EXPECT_EQ(part->status.hp, part->status.maxHp);
  EXPECT_GT(part->status.maxHp, 0.0f);
  EXPECT_EQ(part->status.defence, 0.0f);
  EXPECT_EQ(part->motion.deathEffect, 2006110);
  EXPECT_EQ(part->motion.weakPointEffect, 2006110);
  EXPECT_FLOAT_EQ(part->GetPos()->x, 3.0f);
  sounds.Tick();

  // A strike on the bound part: the next update ends the effect, sounds once
  // and frees the slot.
  part->status.hp -= 1.0f;
  b->UpdateEffectParts();
  EXPECT_EQ(b->effectPartSerials[0], -1);
  EXPECT_EQ(part->status.hp, 0.0f);
  const std::vector<int32_t> played = sounds.Ids();
  EXPECT_EQ(std::count(played.begin(), played.end(), 322), 1);
  EXPECT_EQ(o->time, EfxEndFrame(game.efx.slots[slot].def)) << "the effect is stopped";
  sounds.Clear();
  // The effects' tick ends it, still updated with its hit sphere: the slot
  // stays free, the part down, and nothing sounds again.
  o->endCountdown = 1.0f;
  for (int i = 0; i < 2; ++i) {
    b->UpdateEffectParts();
    EXPECT_EQ(b->effectPartSerials[0], -1);
    EXPECT_EQ(part->status.hp, 0.0f);
  }
  EXPECT_TRUE(sounds.Ids().empty());
}

TEST_F(B006Test, TheWalkBackPushesThePartyAwayUntilTheSpecialStrikes) {
  struct Case {
    int32_t step;
    float y;       // the member's place; the boss stands at (0, 40)
    float pushed;  // pending y after one think
  };
  for (const Case c : {Case{2, 45.0f, -0.15f}, Case{2, 28.5f, -0.15f}, Case{2, 27.5f, 0.0f}, Case{12, 45.0f, -0.15f},
                       Case{20, 45.0f, 0.0f}}) {
    CMonsB006* b = Boss(0);
    main.MemberState[0] = kMemberLeader;
    b->planState = 11;
    b->bossWork[1] = c.step;
    b->motion.position = Vec4{0.0f, 40.0f, 0.0f, 1.0f};
    leader->SetPos(0.0f, c.y, 0.0f);
    leader->motion.pendingDisplacement = Vec4{};
    b->Think();
    EXPECT_FLOAT_EQ(leader->motion.pendingDisplacement.y, c.pushed) << c.step << " " << c.y;
    EXPECT_EQ(leader->motion.pendingDisplacement.x, 0.0f);
    EXPECT_EQ(leader->motion.displacementLock, 0u);
  }
}

TEST_F(B006Test, AStunAbortsTheSpecialAtAnyStepAndItsEndRestoresTheGuard) {
  for (const int32_t step : {2, 9, 12, 31}) {
    CMonsB006* b = Boss(0);
    b->planState = 11;
    b->afterActionState = 2;
    b->bossWork[1] = step;
    b->motion.position = Vec4{0.0f, 27.0f, 0.0f, 1.0f};
    b->stunGuard = 0;
    b->motion.stunTimers[0] = 30.0f;
    b->Think();
    EXPECT_EQ(b->bossWork[1], 100) << step;
    EXPECT_EQ(b->planState, 11);
    EXPECT_EQ(b->swoonFlag, 1);
    b->motion.stunTimers[0] = 0.0f;
    b->Think();
    EXPECT_EQ(b->planState, 2) << step;
    EXPECT_EQ(b->stunGuard, 1);
  }
  // Near its point the walk back ends and the one-tick steps follow.
  CMonsB006* b = Boss(0);
  b->planState = 11;
  b->bossWork[1] = 2;
  b->motion.position = Vec4{0.0f, 23.0f, 0.0f, 1.0f};
  b->Think();
  EXPECT_EQ(b->bossWork[1], 5);
  for (int32_t step = 5; step < 9; ++step) b->Think();
  EXPECT_EQ(b->bossWork[1], 9);
  EXPECT_EQ(b->work.queueRestTimer, 3.0f);
}

// The walk back starts with the step that faces the boss toward (0, 27)
// from where it stands, whatever its yaw: whole turns away change nothing,
// and a huge, infinite or undefined yaw (as a damaged map may place) picks
// a step and lets the think end.
TEST_F(B006Test, TheWalkBacksFirstStepTakesAnyYaw) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float yaw;
    const char* step;
  };
  for (const Case c : {Case{0.0f, "ANI_STEP_F"}, Case{-1.5707964f, "ANI_STEP_R"}, Case{17.278759f, "ANI_STEP_R"},
                       Case{3.0f, "ANI_STEP_B"}, Case{1e30f, "ANI_STEP_F"}, Case{-1e30f, "ANI_STEP_F"},
                       Case{inf, "ANI_STEP_F"}, Case{-inf, "ANI_STEP_F"}, Case{std::nanf(""), "ANI_STEP_F"}}) {
    CMonsB006* b = Boss(0);
    b->planState = 11;
    b->bossWork[1] = 1;
    b->motion.position = Vec4{0.0f, 40.0f, 0.0f, 1.0f};
    b->motion.yaw = c.yaw;
    b->Think();
    EXPECT_EQ(b->bossWork[1], 2) << c.yaw;
    EXPECT_EQ(b->GetAnimation(-1), FindMotion(b, c.step)) << c.yaw;
  }
}

}  // namespace
