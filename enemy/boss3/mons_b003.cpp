/*
 * Alternates between waiting and attacking, while reviving floating minions between attacks.
 * PlanActions sets attackState, starts the matching animation and zeroes attackTime and
 * attackPhase; Think then steers the yaw and arms from those values each tick and advances the
 * clock. Attacks 1 and 2 have their own steering, and the others only let the arms ease to their
 * goals. Think also keeps the target's distance and recent speeds, which the steering reads.
 */
#include "enemy/boss3/mons_b003.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actor/char_atari.h"
#include "chardef/object_set.h"
#include "core/math/math_constants.h"
#include "core/math/vector.h"
#include "core/table/number.h"
#include "effect/efx_library.h"
#include "enemy/enemies/boss_minions.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"

namespace {

constexpr float kDegree = 0.0174533f;
constexpr float kParkedAtX = -50000.0f;
constexpr uint32_t kFloaterCode = 0x100057;
constexpr uint32_t kMonsterKind = 4;
constexpr float kSpinArc = 9.424782f;  // 540 degrees
// The 103 ticks split into 15 easing in, 73 at constant speed and 15 easing out, which is why the
// last part begins at 88.
constexpr float kSpinTicks = 103.0f;
constexpr float kSpinEase = 15.0f;
constexpr float kSpinStart = 52.0f;
constexpr float kSnap = 0.001f;

// The position in this list is the attackState value, with 0 as the wait, because PlanActions
// indexes motions with the state directly.
const char* const kMotionNames[5] = {"ANI_WAIT", "ANI_ATK1", "ANI_ATK2", "ANI_ATK3", "ANI_ATK4"};
const int32_t kDeathEffects[] = {2003010, 2003030, 2003000, 2003050, 2003055, 2003060, 2003170, 2003180};

CCharMgr* TargetOrLeader(CCharMgr& c) { return c.motion.target != nullptr ? c.motion.target : GetLeaderChar(); }

float WrapTwoPi(float a) {
  // A value that is not finite becomes 0 here, so one bad step can't stay in an eased angle for
  // good.
  if (!std::isfinite(a)) return 0.0f;
  a = std::fmod(a, kTwoPi);
  return a < 0.0f ? a + kTwoPi : a;
}

// Eases the value toward the goal by the weight, landing on it when near.
float Ease(float value, float goal, float k) {
  const float v = goal * k + value * (1.0f - k);
  return WrapTwoPi(std::fabs(v - goal) < kSnap ? goal : v);
}

}  // namespace

const CMonsB003::Tuning& CMonsB003::TuningFor(int32_t difficulty) {
  static const Tuning kTable[4] = {{55.0f, 3, 3}, {45.0f, 3, 2}, {35.0f, 3, 2}, {20.0f, 4, 1}};
  // A difficulty outside 1 to 4 uses the nearest row instead of reading past the table.
  return kTable[std::clamp(difficulty, 1, 4) - 1];
}

void CMonsB003::AISetup() {
  attackState = attackPhase = 0;
  attackTime = waitTimer = 0.0f;
  minionFellFlag = 0;
  revivedCount = 0;
  // The first attack only uses up this count, so the earliest revival comes with the second.
  reviveCountdown = 1;
  bodyHook.Bind(*this, "Null_all");
  rightArmHook.Bind(*this, "Null_Rarm_root");
  leftArmHook.Bind(*this, "Null_Larm_root");
  lastChoice = comboCount = 0;
  distFactor = armRaiseGoal = armRaise = armSpreadGoal = armSpread = 0.0f;
  work.queueRestTimer = 90.0f;
  thinkState.order.defaultCode = 3;
  if (status.hp >= 1.0f)
    SetBossCamera(15.0f, 0.6981317f, 0.1047198f, 2.5f, 0.0f, 1, 1, 1.25f, 2, &motion.position, 1, 1.0f, 1600.0f,
                  0.0f, 1, 0, 0, 0, 0.0f, 0.0f, 10.0f, 1.5f);
  ailmentImmuneMask = 0xFFFF;
  CGame* game = GetGame();
  if (game != nullptr) game->currentBoss = this;
  for (int32_t i = 0; i < 5; ++i)
    motions[i] = objectSetTable != nullptr ? objectSetTable->FindAnimeSet(motion.objectSetIndex, kMotionNames[i]) : -1;
  for (int32_t i = 0; i < kFloaters; ++i) {
    // Seven characters and the terminator fill the buffer exactly, so the number must stay a
    // single digit.
    char kindName[8];
    std::snprintf(kindName, sizeof kindName, "e5321_%d", i + 1);
    e5321Minions[i] = game != nullptr ? AsCharMgr(game->FindObjectByKind(kindName)) : nullptr;
  }
  yawFrom = yawTo = historyClock = 0.0f;
  std::fill(std::begin(speedHistory), std::end(speedHistory), 0.0f);
}

float CMonsB003::TargetSpeed() {
  CCharMgr* t = TargetOrLeader(*this);
  if (t == nullptr) return 0.0f;
  const Vec4& d = t->motion.lastMoveVector;
  float speed = t->motion.currentSpeed;
  if (t == GetLeaderChar()) {
    // The party moves faster or slower while the modifier's flag is set, and
    // a dashing leader counts as faster still.
    const GameMain* scene = GetGameMain();
    // The multiplier is applied before the dash bonus. A leader with speed 4, modifier 1.1, a dash
    // and a move vector of length 2 gives 4.4 + 1.5 = 5.9, and 1.5 + 2.065 = 3.565 in the end.
    if (scene != nullptr && scene->speedModifierFlag != 0) speed *= scene->speedModifierCount > 0 ? 1.1f : 0.75f;
    if (scene != nullptr && scene->dashPower > 0.0f) speed += 1.5f;
  }
  const float v = 0.75f * std::sqrt(d.x * d.x + d.y * d.y) + 0.35f * speed;
  return std::clamp(v, 0.0f, 5.0f);
}

void CMonsB003::ThinkAttack1(float& goal, bool& turning) {
  thinkState.facingMode = kFacingFree;
  thinkState.facingTimer = kHoldForever;
  armRaiseGoal = 0.0f;
  if (attackTime <= 12.0f) {
    // The goal is taken once, so a target that moves during these 12 ticks doesn't bend the turn.
    // The arm spread is likewise fixed from the distance at this moment.
    if (attackPhase == 0) {
      yawTo = goal;
      yawFrom = motion.yaw;
      attackPhase = 1;
      armSpreadGoal = 0.04363325f - distFactor * 0.4188792f;
    }
    motion.yaw = SmoothLerpAngle(yawFrom, yawTo, attackTime / 12.0f);
    return;
  }
  const int32_t process = layers[0].label;
  if (process == 0) {
    turning = true;
    return;
  }
  if (process != 1) return;
  // Runs once per spin: it freezes the starting yaw and draws the direction, since doing so every
  // tick would restart the arc and could reverse it.
  if (attackPhase == 1) {
    attackPhase = 2;
    yawFrom = motion.yaw;
    yawTo = yawFrom + kSpinArc * ((crt::rand() & 0x4000) != 0 ? -1.0f : 1.0f);
  }
  const float u = attackTime - kSpinStart;
  const float arc = yawTo - yawFrom;
  if (u <= kSpinEase) {
    // The factor is 15/103 and the later one is 88/103, so the eased parts meet the steady part
    // without a jump, at about 79 and 461 of the 540 degrees.
    const float to = yawFrom + arc * 0.14563107f;
    const float t = u / kSpinEase;
    motion.yaw = SmoothLerp(&yawFrom, &to, &t);
  } else if (u < 88.0f) {
    motion.yaw = yawFrom + arc * u / kSpinTicks;
    armSpreadGoal = (2.5f - distFactor * 23.0f) * kDegree;
  } else if (u <= kSpinTicks) {
    const float from = yawFrom + arc * 0.8543689f;
    const float t = (u - 88.0f) / kSpinEase;
    motion.yaw = SmoothLerp(&from, &yawTo, &t);
  }
}

void CMonsB003::ThinkAttack2(float& goal, float& rate, bool& turning) {
  // The spread itself is zeroed along with its goal, so the arms close at once instead of easing.
  armSpreadGoal = armSpread = 0.0f;
  armRaiseGoal = distFactor * 0.174533f + 0.0698132f;
  const int32_t process = layers[0].label;
  if (process != 21 && process != 22) return;
  // Label 21 turns at up to 8.8 degrees per unit of step, label 22 at a slow 0.55. Other labels
  // leave the yaw alone.
  rate = process == 21 ? 8.8f : 0.55f;
  turning = true;
  CCharMgr* t = TargetOrLeader(*this);
  if (t == nullptr) return;
  float mean = 0.0f;
  for (float v : speedHistory) mean += v;
  mean /= static_cast<float>(kHistory);
  const Vec4& at = *t->GetPos();
  // Aims ahead of the target along its facing by twice its mean recent speed: a mean of 1.5 puts
  // the aim 3 units in front. The history starts as zeros, so the lead is small at first.
  const float ax = at.x + 2.0f * mean * std::sin(t->motion.yaw);
  const float ay = at.y + 2.0f * mean * std::cos(t->motion.yaw);
  goal = CalcAngle2D(motion.position.x - ax, motion.position.y - ay) - 0.0698132f;
}

void CMonsB003::StepArms(float step) {
  armSpread = Ease(armSpread, armSpreadGoal, step * 0.05f);
  armRaise = Ease(armRaise, armRaiseGoal, step * 0.075f);
  Mat44 ry, rx;
  MatRotationX(rx, armRaise);
  // Both arms share the same raise, while the spread is negated for the left one to mirror it. rx
  // must be built first, as both products use it.
  MatRotationY(ry, armSpread).Mul(rightArmHook.matrix, rx);
  MatRotationY(ry, -armSpread).Mul(leftArmHook.matrix, rx);
}

int CMonsB003::Think() {
  const float step = TickStep(*this);
  waitTimer = std::max(waitTimer - step, 0.0f);
  float goal = GetTargetYaw(*this);
  float rate = 2.2f;
  bool turning = false;
  if (CCharMgr* t = TargetOrLeader(*this)) {
    const Vec4& a = *t->GetPos();
    const float dx = a.x - motion.position.x, dy = a.y - motion.position.y, dz = a.z - motion.position.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    // Gives 0 at 7.1 units and 1 at 13.2, and isn't clamped, so it is negative up close. At zero
    // distance the previous value stays.
    if (d2 != 0.0f) distFactor = (std::sqrt(d2) - 7.1f) / 6.1f;
  }
  const float before = std::floor(historyClock);
  historyClock += step;
  // One speed is sampled when the clock passes a whole number, however many calls that takes. The
  // copy runs backward because the ranges overlap, and slot 0 holds the newest.
  if (std::floor(historyClock) != before) {
    std::copy_backward(speedHistory, speedHistory + kHistory - 1, speedHistory + kHistory);
    speedHistory[0] = TargetSpeed();
  }
  if (attackState == 1)
    ThinkAttack1(goal, turning);
  else if (attackState == 2)
    ThinkAttack2(goal, rate, turning);
  if (turning) {
    const float most = rate * kDegree;
    motion.yaw += step * std::clamp(AngleDiff(motion.yaw, goal), -most, most);
  }
  StepArms(step);
  // Advanced last, so the first Think after a plan sees time 0.
  attackTime += step;
  return 1;
}

void CMonsB003::PlanActions() {
  const Tuning& row = TuningFor(Difficulty());
  // A plan that finds an attack set ends it and starts the wait; the next attack begins once the
  // wait is over. The comparison with exactly 0 works because Think clamps the timer there.
  if (attackState != 0) {
    attackState = 0;
    waitTimer = row.waitAfterAttack;
    RequestAnimation(motions[0], -1, 1);
    armSpreadGoal = armRaiseGoal = 0.0f;
  } else if (waitTimer == 0.0f) {
    armRaiseGoal = 0.0f;
    if (minionFellFlag != 0) {
      minionFellFlag = 0;
      attackState = 4;
      comboCount = 0;
    } else if (comboCount < 3) {
      int32_t choice = 0;
      // Up to three draws try to avoid repeating the last attack, so a repeat still happens one
      // time in eight. After three such attacks, attack 3 follows and the combo restarts.
      for (int32_t draw = 0; draw < 3; ++draw) {
        choice = (crt::rand() & 0x4000) != 0 ? 1 : 2;
        if (choice != lastChoice) break;
      }
      lastChoice = attackState = choice;
      ++comboCount;
    } else {
      attackState = 3;
      comboCount = 0;
    }
    RequestAnimation(motions[attackState], -1, 1);
    if (reviveCountdown != 0) {
      --reviveCountdown;
    } else {
      // An interval of 3 means three attacks count down and the fourth may revive. At half HP or
      // less the interval shortens by one and the limit rises by one.
      reviveCountdown = row.reviveInterval;
      int32_t limit = row.reviveLimit;
      const float maxHp = status.maxHp;
      const int32_t percent = maxHp > 0.0f ? static_cast<int32_t>(status.hp * 100.0f / maxHp) : 0;
      if (percent <= 50) {
        ++limit;
        reviveCountdown = std::max(row.reviveInterval - 1, 0);
      }
      if (revivedCount < limit && revivedCount < kFloaters) ReviveE5321();
    }
  }
  attackTime = 0.0f;
  attackPhase = 0;
}

void CMonsB003::ReviveE5321() {
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    auto* m = dynamic_cast<CMonsE5321*>(GetArrangeObject(i));
    if (m == nullptr || (m->kind & kMonsterKind) == 0 || static_cast<uint32_t>(m->typeCode) != kFloaterCode) continue;
    // Either sign makes a floater available: its parameter 2 below 1, or a place in the parked
    // area. Only the first match is revived, and with none the count stays unchanged.
    if (m->GetParam(2) >= 1.0f && m->GetPos()->x > kParkedAtX) continue;
    ClearReviveState(*m);
    InitCharStatus(m, RoundToInt(GetParam(0)));
    m->status.hp = m->status.maxHp;
    Vec4 at = *m->GetPos();
    // Brings it out of the parked area while keeping its y and z. Home point and position get the
    // same place, so neither still refers to the old one.
    at.x = 0.0f;
    m->SetPosV(&at);
    m->homePoint = at;
    m->position = at;
    m->ClearAilments();
    m->motion.deathTimer = 0.0f;
    m->motion.deathFade = 1.0f;
    SetCharAtariFlags(m, 1);
    m->thinkState.alertState = kAlertNoticed;
    m->glow = m->glowPhase = 0.0f;
    m->deadFlag = 0;
    m->ChangeAnimationByName("ANI_WAIT", -1, 1);
    m->motion.tintColor = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    m->motion.tintOffset = Vec4{};
    m->boss = this;
    ++revivedCount;
    return;
  }
}

int CMonsB003::ProcessDeath(int32_t think) {
  if (motion.deathTimer >= 0.0f) {
    if (CGame* game = GetGame())
      for (int32_t id : kDeathEffects) EfxStopById(&game->efx, id, 0, 10);
    for (CCharMgr* m : e5321Minions) {
      // Entries for which no minion was placed stay empty.
      if (m == nullptr || m->GetParam(2) < 1.0f) continue;
      const Vec4 at = *m->GetPos();
      m->ApplyDamage(at, at, m->GetParam(2), 0x100, 0);
    }
  }
  return CBossKUtils::ProcessDeath(*this, think);
}
