/*
 * Drives a boss through set-up, stun control, movement and a weighted choice of attacks, with work
 * variable 34 as the phase. The set-up must run first, since later code relies on the stun
 * threshold and step motions it stores. Planning picks a movement order by distance, then either
 * dodges and stops there or draws one action, held back by the rest timer and the countdowns. A
 * second-phase dodge spans two methods: planning stores its vector and starts the motion, and the
 * script runner adds it to the push.
 */
#include "enemy/boss1/mons_b901.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/arrange_base.h"
#include "actor/char_atari.h"
#include "chardef/object_set.h"
#include "core/math/math_constants.h"
#include "core/table/number.h"
#include "game/scene/game.h"
#include "platform/crt.h"

namespace {

constexpr int32_t kActions = 8;
constexpr int32_t kComboAction = 7;
constexpr int32_t kReviveAction = 6;
constexpr float kComboHeld = 900.0f;
constexpr int32_t kOrderKeepDistance = 11;
constexpr int32_t kOrderGoNearTarget = 52;
constexpr uint32_t kMonsterKind = 0x4;
constexpr float kSunkBelow = -100000.0f;
constexpr float kReviveHeight = 15.0f;
constexpr const char* kStepNames[4] = {"ANI_STEP_F", "ANI_STEP_B", "ANI_STEP_L", "ANI_STEP_R"};

bool Attacking(CCharMgr& c) { return std::strncmp(c.GetAnimationName(-1), "ANI_ATK", 7) == 0; }

void KeepDistance(MovementOrder& order, float p0, float p1, float p2, float p3) {
  order.defaultCode = kOrderKeepDistance;
  order.p[0] = p0;
  order.p[1] = p1;
  order.p[2] = p2;
  order.p[3] = p3;
}

}  // namespace

// The base script runs first, so a label it sets to 1 in this call is acted on at once. The label
// then goes to 2, which keeps the stored step vector from being added a second time.
int CMonsB901::RunActionScript(float rate, float rate2, int32_t layer) {
  const int result = CBossSAI::RunActionScript(rate, rate2, layer);
  const int32_t playing = GetAnimation(-1);
  // The test for 0 or more matters because missing step motions are stored as -1 and would
  // otherwise match when GetAnimation gives -1.
  const bool stepping =
      playing >= 0 && std::find(std::begin(stepMotions), std::end(stepMotions), playing) != std::end(stepMotions);
  if (layers[0].label == 1 && stepping) {
    layers[0].label = 2;
    const Vec4& push = motion.pushVector;
    SetPushVector(push.x + stepVector.x, push.y + stepVector.y, push.z + stepVector.z);
  }
  return result;
}

void CMonsB901::AISetup() {
  work.queueRestTimer = 90.0f;
  thinkState.order.defaultCode = 3;
  SetBossCamera(12.75f, 0.6981f, 0.1798f, 2.15f, 0.0f, 1, 1, 1.25f, 10, &motion.position, 1, 2.0f, 300.0f, 0.0f, 1,
                0, 0, 0, 0.0f, 0.0f, 30.0f, 1.5f);
  ailmentImmuneMask = 0xFFFF;
  // Kept before Think can overwrite the resistance; the first phase writes this value back on each
  // call.
  savedStunThreshold = motion.stunResistance;
  for (int32_t i = 0; i < 4; ++i)
    stepMotions[i] = objectSetTable != nullptr ? objectSetTable->FindAnimeSet(motion.objectSetIndex, kStepNames[i]) : -1;
  motion.modelScaleH = motion.modelScaleV = 1.0f;
  if (CGame* game = GetGame()) game->currentBoss = this;
}

int CMonsB901::Think() {
  if (thinkState.order.defaultCode == kOrderKeepDistance && motion.wallCounter > 2) {
    const auto ticks = static_cast<uint16_t>(crt::rand() % 60 + 30);
    const float degrees = RandFloat() * 200.0f - 100.0f;
    ExecActionNow(kOrderGoNearTarget, ticks, 5.0f, degrees, 0.0f, 0.0f, 0.0f);
  }
  if (WorkVariable(34) != 0) {
    motion.stunPoints = 0;
    motion.stunResistance = 9999999;
    motion.stunDecrease = 99999;
  } else {
    motion.stunResistance = savedStunThreshold;
    motion.stunDecrease = 0;
  }
  return 1;
}

const char* CMonsB901::StepMotionName(float pendingYaw, const Vec4& t) {
  // Adding pi and an eighth of a turn centres each quarter on its direction. A difference of 0
  // gives 1.25 pi and so the B motion; a difference of pi gives 2.25 pi, which fmod brings to 0.25
  // pi, the F motion.
  float a = std::fmod(pendingYaw - CalcAngle2D(t.x, t.y) + kPi + kPi / 4.0f, 2.0f * kPi);
  // fmod keeps the sign of its first argument, so -0.25 pi is lifted to 1.75 pi before the
  // quarters are compared.
  if (a < 0.0f) a += 2.0f * kPi;
  if (a < kPi / 2.0f) return "ANI_STEP_F";
  if (a < kPi) return "ANI_STEP_L";
  if (a < 1.5f * kPi) return "ANI_STEP_B";
  return "ANI_STEP_R";
}

void CMonsB901::Step(float d, int32_t phase) {
  MovementOrder& order = thinkState.order;
  work.queueRestTimer = 10.0f;
  Vec4 t{};
  if (d > 49.0f) {
    t = Vec4::Vec4XYZ(0.0f, -3.0f, 0.0f);
    order.defaultCode = 1;
    motion.maxSpeed = motion.baseMaxSpeed * 5.0f;
  } else {
    t = Vec4::Vec4XYZ(0.0f, 5.0f, 0.0f);
    KeepDistance(order, 30.0f, 5.0f, 5.0f, 0.1f);
  }
  t.RotateZ(RandFloat() * 0.5f - 0.25f - motion.savedYaw);
  if (phase == 0) {
    const Vec4& push = motion.pushVector;
    SetPushVector(push.x + t.x, push.y + t.y, push.z + t.z);
  } else {
    stepVector = t;
  }
  ChangeAnimationByName(StepMotionName(motion.savedYaw, t), -1, 1);
  thinkState.facingMode = kFacingTarget;
  thinkState.facingTimer = std::max<uint32_t>(order.timer, 10);
}

// The distance bounds are squares: 100, 49, 16 and 9 mean 10, 7, 4 and 3 units. Speeds are taken
// from baseMaxSpeed, so repeated calls do not compound, and the bands that choose order 3 leave
// maxSpeed as it was.
void CMonsB901::PlanActions() {
  const float d = ruleTargetDistSqXY;
  const int32_t phase = WorkVariable(34);
  const bool attacking = Attacking(*this);
  MovementOrder& order = thinkState.order;

  if (d > 100.0f) {
    order.defaultCode = 1;
    motion.maxSpeed = motion.baseMaxSpeed * (phase == 0 ? 1.0f : 2.0f);
  } else if (d > 49.0f) {
    order.defaultCode = 3;
  } else if (d > 16.0f) {
    if (phase != 0) {
      order.defaultCode = 3;
    } else {
      KeepDistance(order, 10.0f, 2.0f, 0.1f, 0.1f);
      motion.maxSpeed = motion.baseMaxSpeed * 0.1f;
    }
  } else {
    KeepDistance(order, 10.0f, 2.0f, 0.1f, 0.1f);
    motion.maxSpeed = motion.baseMaxSpeed * 10.0f;
  }

  if (motion.grounded != 0 && !attacking && crt::rand() % 1000 < 80) {
    Step(d, phase);
    return;
  }
  thinkState.facingMode = kFacingTarget;
  thinkState.facingTimer = std::max<uint32_t>(order.timer, 1);

  int32_t w[kActions] = {};
  if (phase == 0) {
    if (d > 100.0f) {
      w[6] = 1000;
    } else if (d > 49.0f) {
      w[3] = 1000;
      w[6] = 500;
    } else {
      w[4] = 1500;
      w[5] = 750;
      w[6] = 500;
    }
    // Written again on each first-phase call that gets past the dodge, so the combination's wait
    // starts to run down only once the phase changes.
    work.countdowns[kComboAction] = kComboHeld;
  } else {
    if (d > 49.0f && d <= 100.0f) {
      w[0] = 1000;
      w[1] = 1000;
    } else if (d > 9.0f && d <= 49.0f) {
      w[0] = 500;
      w[2] = 1000;
    }
    if (work.countdowns[kComboAction] <= 0.0f) w[kComboAction] = 10000;
  }
  int32_t sum = 0;
  for (int32_t weight : w) sum += weight;

  int32_t chosen = -1;
  if (sum > 0 && work.queueRestTimer <= 0.0f) {
    // With weights 1500, 750 and 500 for actions 4, 5 and 6 the sum is 2750; r = 1600 passes 1500
    // but not 2250, so 5 is chosen. A weight of 0 never raises the running sum and cannot be
    // drawn.
    const int32_t r = crt::rand() % sum;
    for (int32_t i = 0, running = 0; i < kActions; ++i) {
      running += w[i];
      if (running > r) {
        chosen = i;
        break;
      }
    }
    // An action still cooling down is dropped, not drawn again, so this call starts nothing.
    if (chosen >= 0 && work.countdowns[chosen] > 0.0f) chosen = -1;
  }
  if (chosen < 0) {
    if (attacking) {
      order.defaultCode = 3;
      thinkState.facingMode = kFacingFree;
    }
    return;
  }

  // The motion number of each action and its cool-down: rand() % span + least.
  static constexpr struct {
    uint8_t opcode;
    int32_t span, least;
  } kTable[kActions] = {{1, 60, 45}, {2, 30, 15}, {6, 15, 5}, {2, 60, 30},
                        {3, 30, 10}, {4, 90, 60}, {5, 90, 150}, {0, 0, 0}};
  float cooldown = 0.0f;
  // Action 7 must stay out of the table branch: its span is 0, and rand() % 0 is undefined.
  if (chosen == kComboAction) {
    ClearActions();
    PushAction(16, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2);
    PushAction(4, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2);
    work.restAfterQueue = static_cast<float>(crt::rand() % 30 + 30);
  } else {
    ExecActionNow(kTable[chosen].opcode, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    cooldown = static_cast<float>(crt::rand() % kTable[chosen].span + kTable[chosen].least);
    // Revive checks the animation playing at that moment, so it has to follow the call that starts
    // the action.
    if (chosen == kReviveAction) Revive();
  }
  motion.yaw = motion.targetYaw = motion.savedYaw;
  SetMoveVector(-std::sin(motion.yaw) * 0.1f, -std::cos(motion.yaw) * 0.1f, 0.0f);
  work.countdowns[chosen] = cooldown;
  work.queueRestTimer = 10.0f;
  order.defaultCode = 3;
  thinkState.facingMode = kFacingFree;
}

void CMonsB901::Revive() {
  if (std::strcmp(GetAnimationName(-1), "ANI_ATK5") != 0) return;
  int32_t revived = 0;
  for (uint32_t i = 0; i < GetArrangeObjectCount() && revived < kMostRevivals; ++i) {
    auto* m = dynamic_cast<CMonster*>(GetArrangeObject(i));
    if (m == nullptr || (m->kind & kMonsterKind) == 0 || m->typeCode != kHelperTypeCode) continue;
    // A helper counts as fallen when its HP is below 1 or it has sunk under -100000; one that is
    // alive and in place is passed over and uses up neither of the two revivals.
    if (m->GetParam(2) >= 1.0f && m->GetPos()->z >= kSunkBelow) continue;
    m->ClearCombatMemory();
    m->status.hp = m->status.maxHp;
    const Vec4 above = Vec4::Vec4XYZW(motion.position.x, motion.position.y, motion.position.z + kReviveHeight, 1.0f);
    m->SetPosV(&above);
    m->ClearAilments();
    m->ChangeAnimationByName("ANI_RESURRECT", -1, 1);
    m->motion.deathTimer = 0.0f;
    SetCharAtariFlags(m, 0x1);
    // Kept on the boss: while it is the current boss its return home and
    // leash are off, and state 4 only holds its queue back one step.
    homePoint = Vec4::Vec4XYZW(-999999.0f, 0.0f, 0.0f, 0.0f);
    thinkState.alertState = kAlertNoticed;
    ++revived;
  }
}
