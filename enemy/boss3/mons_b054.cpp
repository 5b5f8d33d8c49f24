/*
 * Runs an arena boss that attacks, sidesteps, pounces, grabs a party member and calls minions.
 * PlanActions picks the next action through a starter, which fills the queue and writes bossState
 * (which action) and attackStep (how far it has come). Think then runs each tick: it books damage,
 * drives the camera, may break off a run or an idle for a quicker answer, and moves actions 8 to
 * 12 on by the label of the playing motion. The work.countdowns slots keep an action from being
 * chosen again too soon. AISetup has to come first, since it looks up the motion ids that Playing
 * compares and the minion entries that the call draws on.
 */
#include "enemy/boss3/mons_b054.h"

#include "enemy/boss2/boss_base.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "actor/char_atari.h"
#include "actor/voices.h"
#include "chardef/object_set.h"
#include "core/math/math_constants.h"
#include "core/math/vector.h"
#include "core/table/number.h"
#include "effect/efx_library.h"
#include "game/effects/char_effect.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "platform/crt.h"
#include "shell/frame_step.h"

namespace {

constexpr float kDegree = 0.0174533f;
constexpr float kArenaX = 0.0f;
constexpr float kArenaY = 192.0f;
// 10.3 units squared; Think compares it with a squared distance to set farFlag, which selects the
// wider camera.
constexpr float kFarDistSq = 106.09f;
constexpr float kMostHeight = 48.035f;
constexpr uint32_t kPartyAttacking = 0x80000;
constexpr int32_t kHandEffect = 2054070;
constexpr int32_t kHandFlameEffect = 2054075;
constexpr int32_t kLowHpEffect = 2053230;
constexpr int32_t kLowHpSound = 230;
constexpr int32_t kCachedJump = 14;  // "ANI_JUMP" among the cached animations

// The queue's countdown timers the boss uses.
enum Timer : int32_t {
  kTimerAtk1 = 0, kTimerAtk2 = 1, kTimerAtk3 = 2, kTimerAtk4 = 3, kTimerPounce = 4,
  kTimerMinions = 5, kTimerGrab = 6, kTimerLowHp = 7, kTimerStep = 10,
};
// The action opcodes queued.
enum Op : uint8_t { kOpStepB = 38, kOpApproach = 43, kOpStand = 44, kOpFace = 45, kOpWalkToPoint = 53 };

const char* const kMotionNames[CMonsB054::kMotionCount] = {
    "ANI_WAIT", "ANI_RUN",  "ANI_ATK1",    "ANI_ATK2", "ANI_ATK3",     "ANI_ATK4", "ANI_ATK5",
    "ANI_ATK6", "ANI_ATK7", "ANI_ATK7_1",  "ANI_UNI1", "ANI_ATK8",     "ANI_SWOON_S", "ANI_SWOON",
    "ANI_SWOON_E", "ANI_DEAD", "ANI_STEP_B", "ANI_STEP_F", "ANI_STEP_R", "ANI_STEP_L"};
const int32_t kDeathEffects[] = {2054010, 2054020, 2054030, 2054040, 2054050, 2054053,
                                 2054060, 2054070, 2054075, 2054090, 2054110};

// rand() / 32767 x 100.
float FloatDraw() { return static_cast<float>(crt::rand()) / 32767.0f * 100.0f; }
// rand() x 100 / 32767 in whole per cent.
int32_t IntDraw() { return crt::rand() * 100 / 32767; }
// rand() x count / 32767 reaches count at 32767: the last entry stands in.
int32_t DrawIndex(int32_t count) { return std::min(crt::rand() * count / 32767, count - 1); }

bool Runs(float timer) { return timer > 0.0f; }

void StopEffect(int32_t id, int32_t immediate, int32_t steps) {
  if (CGame* game = GetGame()) EfxStopById(&game->efx, id, immediate, steps);
}

CCharMgr* ControlledChar() {
  CGame* game = GetGame();
  return game != nullptr ? game->ControlledCharacter : nullptr;
}

}  // namespace

// A difficulty outside 1..4 takes the nearest end, so 0 gives 2 and 7 gives 4. The result must
// stay at 2 or more, because CallMinions divides by the count less one.
int32_t CMonsB054::MinionsFor(int32_t difficulty) {
  static const int32_t kCounts[4] = {2, 2, 3, 4};
  return kCounts[std::clamp(difficulty, 1, 4) - 1];
}

// Scales the offset from the arena centre (0, 192) down to the radius and leaves a point already
// inside as it is. With radius 12.5 the point (15, 212) has the offset (15, 20) and r = 25, so it
// becomes (7.5, 202). It reads and writes two floats in a row, so callers may pass the x of a Vec4
// and z is kept.
void CMonsB054::ClampToArena(float* point, float radius) {
  const float dx = point[0] - kArenaX, dy = point[1] - kArenaY;
  const float r = std::sqrt(dx * dx + dy * dy);
  if (r <= radius) return;
  point[0] = kArenaX + dx * radius / r;
  point[1] = kArenaY + dy * radius / r;
}

bool CMonsB054::Playing(int32_t m) const { return layers[0].curAnim == motions[m]; }

void CMonsB054::AISetup() {
  // The cast keeps the low 16 bits, 0xff7f, which is every bit set but bit 7.
  ailmentImmuneMask = static_cast<uint16_t>(0xffffff7fu);
  bossState = attackStep = 0;
  cameraClock = 0.0f;
  work.queueRestTimer = 90.0f;
  thinkState.order.defaultCode = 3;
  CGame* game = GetGame();
  if (game != nullptr) {
    game->currentBoss = this;
    game->bossBarCount = 1;
  }
  // Entry i of kMotionNames fills motions[i], so the names must keep the order of the indices
  // passed to Playing. Without an object set table the ids are all -1.
  for (int32_t i = 0; i < kMotionCount; ++i)
    motions[i] = objectSetTable != nullptr ? objectSetTable->FindAnimeSet(motion.objectSetIndex, kMotionNames[i]) : -1;
  UpdateCamera(true);
  // Starting from the current hp keeps the first Think from counting a loss that never happened.
  lastHp = status.hp;
  damageTaken = 0.0f;
  headHook.Bind(*this, "Bone_head");
  LockStun();
  lowHpFlag = 0;
  cameraTimerA = cameraTimerB = cameraTimerC = 0.0f;
  // The digit replaces the star, so entry 0 looks for e7001_1. An object that is absent or not a
  // CMonster leaves a null minion, and the code that walks the entries has to skip it. State 0
  // means free to be called.
  for (int32_t i = 0; i < kMinionEntries; ++i) {
    char kindName[] = "e7001_*";
    kindName[6] = static_cast<char>('1' + i);
    minions[i].state = 0;
    minions[i].minion = game != nullptr ? dynamic_cast<CMonster*>(AsCharMgr(game->FindObjectByKind(kindName))) : nullptr;
  }
  held = nullptr;
  handPoint = nullptr;
  // Points into the hand node's world matrix, at its translation, instead of copying it. The
  // pointer is good only as long as that model node lives, and it stays null when there is no such
  // bone.
  if (motion.model != nullptr)
    if (ModelNode* hand = FindModelNode(motion.model, "Bone_hand", 0))
      handPoint = reinterpret_cast<const Vec4*>(&hand->m_world.m[12]);
  handEffectFlag = 0;
  onHitHook = &CMonsB054::OnHitVictim;
  pounceStart[0] = pounceStart[1] = pounceEnd[0] = pounceEnd[1] = 0.0f;
  pounceClock = voiceTimer = 0.0f;
  std::fill(std::begin(voiceDeck), std::end(voiceDeck), 0);
  // An index of 4 marks the deck as used up, so the first cry deals a new one.
  voiceIndex = 4;
}

// Adds up the offsets of whichever camera timers are running. Near, with a frame step of 1 and
// timers B and C running, the angle gets -11 - 11 = -22, the height 0.5 + 0.5 = 1 and the distance
// -3 + 1 = -2, so the camera gets distance 8, angle -13.5 degrees and height 3.5. A has to be
// handled first because it assigns where the later ones add. Below 1 hp the last camera stays.
void CMonsB054::UpdateCamera(bool immediate) {
  if (status.hp < 1.0f) return;
  lookAt = motion.position;
  const float s = static_cast<float>(GetFrameStep());
  const bool near = farFlag == 0;
  float angle = 0.0f, height = 0.0f, distance = 0.0f;
  int32_t transition = immediate ? 1 : 10;
  if (Runs(cameraTimerA)) {
    // The boss's front lies along yaw + pi in this sin/cos layout, so this moves the look-at point
    // ahead of it. PlanActions finds its grab spot in the same way.
    lookAt.x += 7.0f * s * std::sin(motion.yaw + kPi);
    lookAt.y += 7.0f * s * std::cos(motion.yaw + kPi);
    angle = near ? -8.0f * s : -12.0f * s;
    distance = 2.0f * s;
  }
  if (Runs(cameraTimerB)) {
    transition = 15;
    angle -= near ? 11.0f * s : 19.0f * s;
    height = near ? 0.5f * s : 0.0f;
    distance -= 3.0f * s;
  }
  if (Runs(cameraTimerC)) {
    angle -= near ? 11.0f * s : 13.0f * s;
    height += 0.5f * s;
    distance += s;
  }
  if (near)
    SetBossCamera(10.0f + distance, 0.680679f, (8.5f + angle) * kDegree, 2.5f + height, 0.0f, 1, 1, 1.25f, transition,
                  &lookAt, 1, 1.0f, 1600.0f, 0.0f, 1, 0, 0, 0, 0.0f, 0.0f, 30.0f, 1.5f);
  else
    SetBossCamera(12.0f + distance, 0.663225f, (18.0f + angle) * kDegree, 2.5f + height, 0.0f, 1, 1, 1.25f,
                  transition, &lookAt, 1, 1.0f, 1600.0f, 0.0f, 1, 0, 0, 0, 0.0f, 0.0f, 30.0f, 1.5f);
}

// ---- starters ----

void CMonsB054::StartAttack(int32_t attack, uint8_t opcode, int32_t timer, float ticks) {
  // The countdown starts with the attack, whether or not it later hits. Attacks 10 and 11 are
  // moved on in steps and begin at step 1; 4 to 6 have no steps and leave attackStep alone.
  QueueSoleAction(opcode);
  bossState = attack;
  work.countdowns[timer] = ticks;
  if (attack >= 8) attackStep = 1;
}

// Throws away what was queued before and writes bossState 1, so a caller that wants another state
// must set it afterwards, as StartAttack12 does.
void CMonsB054::QueueIdle(int32_t face, int32_t ticks) {
  ClearActions();
  PushAction(face != 0 ? kOpFace : kOpStand, static_cast<uint16_t>(ticks), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  work.restAfterQueue = 0.0f;
  bossState = 1;
}

// State 2 is the one in which Think may break off the run for a front attack or a sidestep. The
// speed is taken from the base value, so repeated runs do not add up.
void CMonsB054::RunAtTarget() {
  ClearActions();
  PushAction(kOpApproach, 120, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1);
  work.restAfterQueue = 0.0f;
  motion.maxSpeed = motion.baseMaxSpeed * 1.5f;
  bossState = 2;
}

void CMonsB054::WalkToArenaPoint() {
  const Vec4 p = FarRingPoint(
      [](float a) { return Vec4::Vec4XYZ(11.2f * std::cos(a), kArenaY + 11.2f * std::sin(a), 0.0f); },
      motion.position, 64.0f);
  ClearActions();
  PushAction(kOpWalkToPoint, 300, p.x, p.y, 1.0f, 2.5f, 0.8f, 1);
  work.restAfterQueue = 0.0f;
  motion.maxSpeed = motion.baseMaxSpeed * 1.5f;
  bossState = 3;
}

// Sets no countdown itself: TickAttack8 writes 750 when the attack runs through and 562 when a
// stun cuts it short.
void CMonsB054::StartAttack8() {
  ClearActions();
  PushAction(8, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  PushAction(kOpFace, 999, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  work.restAfterQueue = 0.0f;
  attackStep = 1;
  bossState = 8;
}

// Queues a turn toward the target and then the pounce. bossState and attackStep are written after
// QueueIdle, which would otherwise leave the state at 1 and TickAttack12 would not be called.
void CMonsB054::StartAttack12() {
  attackStep = 0;
  QueueIdle(1, 30);
  PushAction(5, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  work.restAfterQueue = 0.0f;
  bossState = 12;
  attackStep = 1;
  work.countdowns[kTimerPounce] = 390.0f;
  pounceClock = 0.0f;
}

// Up to 18 degrees off the target all three attacks may come, up to 36 degrees attack 6 drops out,
// and beyond that none starts. Attack 6 also needs 7 units of distance. The tries run in order
// with a fresh draw each: closer than 7 units with no countdown running, attack 5 starts in about
// 25 % of calls and attack 4 in 37 % of the other 75 %, about 28 %. It returns 1 if one started.
int32_t CMonsB054::TryFrontAttack(float targetYaw) {
  const float d = std::fabs(AngleDiff(motion.yaw, targetYaw));
  if (d < 0.3141594f) {
    if (FloatDraw() > 63.0f && !Runs(work.countdowns[kTimerAtk3]) && TargetDistSq(*this) >= 49.0f) {
      thinkState.order.code = 0;
      StartAttack(6, 3, kTimerAtk3, 150.0f);
      return 1;
    }
  } else if (d >= 0.6283188f) {
    return 0;
  }
  if (FloatDraw() > 75.0f && !Runs(work.countdowns[kTimerAtk2])) {
    thinkState.order.code = 0;
    StartAttack(5, 2, kTimerAtk2, 120.0f);
    return 1;
  }
  if (FloatDraw() > 63.0f && !Runs(work.countdowns[kTimerAtk1])) {
    thinkState.order.code = 0;
    StartAttack(4, 1, kTimerAtk1, 120.0f);
    return 1;
  }
  return 0;
}

// Collects the directions whose test point, 4 units off, lies within 13 units of the arena centre,
// and draws from those at least 36 degrees away from the target's yaw; if there are none, from all
// that passed. It returns 0 and leaves the queue alone when no direction passes.
int32_t CMonsB054::TrySidestep() {
  static const float kOffsets[4] = {kPi, 0.0f, -kPi / 2.0f, kPi / 2.0f};
  const float targetYaw = GetTargetYaw(*this);
  int32_t possible[4], preferred[4];
  int32_t possibleCount = 0, preferredCount = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const float a = motion.yaw + kOffsets[i];
    // The test point lies on the side opposite to the one the yaw faces.
    const float dx = motion.position.x + 4.0f * std::sin(a) - kArenaX;
    const float dy = motion.position.y + 4.0f * std::cos(a) - kArenaY;
    if (dx * dx + dy * dy >= 169.0f) continue;
    possible[possibleCount++] = i;
    if (std::fabs(AngleDiff(a, targetYaw)) >= 0.6283188f) preferred[preferredCount++] = i;
  }
  const int32_t* pool = preferredCount > 0 ? preferred : possible;
  const int32_t count = preferredCount > 0 ? preferredCount : possibleCount;
  if (count == 0) return 0;
  const int32_t step = pool[DrawIndex(count)];
  ClearActions();
  // The index is added to opcode 38, so kOffsets must keep the order of the four step opcodes;
  // index 2 queues opcode 40.
  PushAction(static_cast<uint8_t>(kOpStepB + step), 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3);
  PushAction(kOpStand, 30, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  work.restAfterQueue = 0.0f;
  bossState = 7;
  // This hold has no time limit of its own; PlanActions ends it when it finds bossState still at
  // 7.
  thinkState.facingMode = kFacingTarget;
  thinkState.facingTimer = kHoldForever;
  work.countdowns[kTimerStep] = 60.0f;
  return 1;
}

// ---- think ----

int CMonsB054::Think() {
  const float lost = lastHp - status.hp;
  lastHp = status.hp;
  // Healing makes the loss negative and so lowers the sum. TickAttack11 checks the sum against 450
  // to break a grab, which is why it is zeroed when a grab starts and again when the carrying
  // begins.
  damageTaken += lost;
  const float y = GetTargetYaw(*this);
  if (lost >= 1.0f && voiceTimer == 0.0f) {
    // The four cries 672 to 675 are shuffled by random swaps and played through before a new deal,
    // so none repeats within a round.
    if (voiceIndex >= 4) {
      for (int32_t i = 0; i < 4; ++i) voiceDeck[i] = 672 + i;
      voiceIndex = 0;
      for (int32_t k = 0; k < 4; ++k) {
        const int32_t a = DrawIndex(4);
        const int32_t b = DrawIndex(4);
        std::swap(voiceDeck[a], voiceDeck[b]);
      }
    }
    PlayCharVoice(this, voiceDeck[voiceIndex], -1, -1, 100);
    ++voiceIndex;
    voiceTimer = 25.0f;
  }
  const float s = TickStep(*this);
  voiceTimer = std::max(voiceTimer - s, 0.0f);
  const float distSq = TargetDistSq(*this);
  farFlag = distSq > kFarDistSq ? 1 : 0;
  cameraClock += static_cast<float>(GetFrameStep());
  UpdateCamera(cameraClock <= 15.0f);

  // When set, the continuation switch and the quick answer to an attacking player are skipped for
  // this tick, since the run has just been replaced.
  bool toMinions = false;
  if (bossState == 2 && (Playing(kRun) || Playing(kWait))) {
    // Within 7 units a front attack is tried every tick, then a sidestep. From 7 to 12 units it is
    // tried only on a 6 % draw with the target within 15 degrees, so the run is not cut short at
    // once.
    if (distSq < 49.0f) {
      if (TryFrontAttack(y) == 0) {
        if (!Runs(work.countdowns[kTimerStep])) {
          TrySidestep();
          toMinions = true;
        } else {
          thinkState.order.code = 0;
        }
      }
    } else if (FloatDraw() < 6.0f && distSq < 144.0f && std::fabs(AngleDiff(motion.yaw, y)) < 0.2617995f &&
               TryFrontAttack(y) != 0) {
      toMinions = true;
    }
  }
  if (!toMinions) {
    int32_t done = 0;
    // A continuation returns 1 when its action is over, and the order code is then cleared below.
    switch (bossState) {
      case 8: done = TickAttack8(); break;
      case 9: done = TickAttack9(); break;
      case 10:
        cameraTimerA = 25.0f;
        // The first tick only moves the step on; whether the motion has ended is tested from the
        // next tick.
        if (attackStep == 1) {
          attackStep = 10;
          cameraTimerB = cameraTimerC = 0.0f;
        } else if (attackStep == 10 && !Playing(kAtk4)) {
          thinkState.order.code = 0;
        }
        break;
      case 11: done = TickAttack11(); break;
      case 12:
        done = TickAttack12();
        // The clock advances after the move, so the first flight tick is placed at t = 0. It
        // stands still outside label 1, which ties the path to the airborne part of the motion.
        if (done == 0 && layers[0].label == 1) pounceClock += s;
        break;
      default: break;
    }
    if (done != 0) thinkState.order.code = 0;
  }
  // The height limit holds on every tick outside the pounce's flight.
  if (!(bossState == 12 && layers[0].label < 2) && motion.position.z > kMostHeight) {
    Vec4 at = motion.position;
    at.z = kMostHeight;
    SetPosV(&at);
  }
  // The percentage is cut to a whole number, so 50.9 % counts as 50 and fails; this answer needs
  // at least 51 %.
  if (!toMinions && (bossState == 0 || bossState == 1 || bossState == 2) &&
      (Playing(kWait) || Playing(kRun)) && distSq < 64.0f && status.maxHp > 0.0f &&
      static_cast<int32_t>(status.hp * 100.0f / status.maxHp) > 50) {
    CCharMgr* controlled = ControlledChar();
    if (controlled != nullptr && (controlled->GetActFlags() & kPartyAttacking) != 0 &&
        std::fabs(AngleDiff(motion.yaw, y)) < 1.0471979f) {
      // The countdown starts at 390, so this answer may pounce again once 98 has run off, while
      // PlanActions waits for it to run out.
      if (work.countdowns[kTimerPounce] < 292.0f && IntDraw() < 66) {
        StartAttack12();
      } else if (!Runs(work.countdowns[kTimerStep])) {
        // Set before the try so that the wait of 60 also holds when no direction fits.
        work.countdowns[kTimerStep] = 60.0f;
        TrySidestep();
      }
    }
  }
  TickMinions();
  // The timers run down after the camera has used them. An action that wants to keep its view has
  // to renew its timer each tick, as the tick methods do.
  cameraTimerA = std::max(cameraTimerA - s, 0.0f);
  cameraTimerB = std::max(cameraTimerB - s, 0.0f);
  cameraTimerC = std::max(cameraTimerC - s, 0.0f);
  return 1;
}

void CMonsB054::TickMinions() {
  for (MinionEntry& e : minions) {
    // An entry whose kind is not on the map holds no minion.
    if (e.state == 0 || e.minion == nullptr) continue;
    CMonster& m = *e.minion;
    // Minions do not outlive the boss: damage equal to their full hp is dealt to those still
    // alive.
    if (status.hp < 1.0f && m.status.hp >= 1.0f) {
      const Vec4 at = *m.GetPos();
      m.ApplyDamage(at, at, m.status.maxHp, 1, 0);
    }
    // An entry becomes free only when the dead minion has faded almost fully in its death motion,
    // so CallMinions cannot reuse a body that is still in view.
    if (m.status.hp < 1.0f && m.motion.deathFade < 0.1f && m.motion.deathTimer > 0.0f &&
        m.layers[0].curAnim == m.cachedAnims[kAnimDead2])
      e.state = 0;
  }
}

// ---- plan ----

void CMonsB054::PlanActions() {
  // Finishes the previous action before choosing a new one. After a sidestep the yaw goes back to
  // the saved one and the facing hold ends; actions 8 and 12 return early until their tick reports
  // the end, so nothing is queued over them.
  if (bossState == 7) {
    motion.yaw = motion.targetYaw = motion.savedYaw;
    thinkState.facingMode = kFacingFree;
    thinkState.facingTimer = kHoldForever;
  } else if (bossState == 8) {
    if (TickAttack8() == 0) return;
  } else if (bossState == 12) {
    if (TickAttack12() == 0) return;
  }
  bossState = attackStep = 0;
  ClearPlanInfo();

  const int32_t hp = status.maxHp > 0.0f ? static_cast<int32_t>(status.hp * 100.0f / status.maxHp) : 0;
  // The first time below 55 % the attack is certain. Later the chance is 50 less the hp
  // percentage: 30 % at 20 % hp, and none from 50 % up.
  if (hp < 55 && !Runs(work.countdowns[kTimerLowHp])) {
    if (lowHpFlag == 0) {
      lowHpFlag = 1;
      StartAttack8();
      return;
    }
    if (FloatDraw() < static_cast<float>(50 - hp)) {
      StartAttack8();
      return;
    }
  }
  if (IntDraw() < 33) {
    const int32_t n = MinionsFor(Difficulty());
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i)
      if (minions[i].state == 0 && minions[i].minion != nullptr) ++k;
    // The chance grows with the share of free entries in whole per cent: two free of three give 35
    // * 2 / 3 = 23, and all free give 35.
    if (k > 0 && !Runs(work.countdowns[kTimerMinions]) && FloatDraw() < static_cast<float>(35 * k / n)) {
      if (!Runs(work.countdowns[kTimerStep])) TrySidestep();
      PushAction(6, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
      work.restAfterQueue = 0.0f;
      attackStep = 1;
      bossState = 9;
      work.countdowns[kTimerMinions] = 540.0f;
      return;
    }
    if (!Runs(work.countdowns[kTimerPounce]) && FloatDraw() < 33.0f) {
      StartAttack12();
      return;
    }
    if (!Runs(work.countdowns[kTimerAtk4]) && FloatDraw() < 33.0f) {
      StartAttack(10, 4, kTimerAtk4, 420.0f);
      return;
    }
  }
  if (IntDraw() < 8) {
    const int32_t r = IntDraw();
    // The idle order clears the walk again; its faster speed stays.
    if (r < 30) WalkToArenaPoint();
    QueueIdle(r >= 60 ? 1 : 0, 45);
    return;
  }
  const float distSq = TargetDistSq(*this);
  // 5.5 units squared. From there outward the choice ends in this block, so the grab and the run
  // below are reached only with a nearer target.
  if (distSq >= 30.25f) {
    if (!Runs(work.countdowns[kTimerPounce]) && FloatDraw() < 15.0f) {
      StartAttack12();
    } else if (TryFrontAttack(GetTargetYaw(*this)) == 0) {
      // The idle order clears the step again; its facing hold and cool-down
      // stay.
      if (!Runs(work.countdowns[kTimerStep])) TrySidestep();
      QueueIdle(1, 30);
    }
    return;
  }
  if (IntDraw() < 33) {
    // The grab looks at a spot 4.5 units in front of the boss and needs an engaged party member
    // within 2.55 units of it. If one is there but the grab is cooling down, the search stops and
    // the boss runs instead.
    const float fx = motion.position.x + 4.5f * std::sin(motion.yaw + kPi);
    const float fy = motion.position.y + 4.5f * std::cos(motion.yaw + kPi);
    CCharMgr* party[4];
    const int32_t count = GetEngagedParty(party);
    for (int32_t i = 0; i < count; ++i) {
      CCharMgr* c = party[i];
      const float dx = c->GetPos()->x - fx, dy = c->GetPos()->y - fy;
      if (dx * dx + dy * dy >= 6.5025f) continue;
      if (!Runs(work.countdowns[kTimerGrab])) {
        damageTaken = 0.0f;
        StartAttack(11, 7, kTimerGrab, 240.0f);
        return;
      }
      break;
    }
  }
  RunAtTarget();
}

// ---- continuations ----

int32_t CMonsB054::TickAttack8() {
  // A stun in any step below 100 stops the effect and its sound and jumps to step 100, which waits
  // for the stun to pass. The step check keeps this from repeating on each stunned tick.
  if (motion.stunTimers[0] > 0.0f && attackStep < 100) {
    StopEffect(kLowHpEffect, 0, 0);
    if (CGame* game = GetGame()) game->soundTable.StopSEOrVoice(kLowHpSound, 1, 0);
    attackStep = 100;
    motion.yaw = motion.targetYaw = motion.savedYaw;
  }
  const int32_t process = layers[0].label;
  if (attackStep == 1) {
    // Only the opening can be stunned.
    if (process > 0) UnlockStun();
    if (process > 9) {
      LockStun();
      attackStep = 2;
      motion.yaw = motion.targetYaw = motion.savedYaw;
      thinkState.facingMode = kFacingFree;
      thinkState.facingTimer = kHoldForever;
    }
    return 0;
  }
  if (attackStep == 2) {
    work.queueRestTimer = 60.0f;
    work.countdowns[kTimerLowHp] = 750.0f;
    LockStun();
    return 1;
  }
  if (attackStep == 100 && motion.stunTimers[0] <= 0.0f) {
    work.countdowns[kTimerLowHp] = 562.0f;
    LockStun();
    return 1;
  }
  return 0;
}

// Revives up to one minion per round, taking the first free entry; state 1 claims it so that the
// next round passes it over. It stops as soon as none is free.
void CMonsB054::CallMinions() {
  const int32_t n = MinionsFor(Difficulty());
  for (int32_t i = 0; i < n; ++i) {
    MinionEntry* e = nullptr;
    for (int32_t j = 0; j < n && e == nullptr; ++j)
      if (minions[j].state == 0 && minions[j].minion != nullptr) e = &minions[j];
    if (e == nullptr) return;
    e->state = 1;
    CMonster& m = *e->minion;
    ClearReviveState(m);
    InitCharStatus(&m, RoundToInt(GetParam(0)));
    m.status.hp = m.status.maxHp;
    m.thinkState.order.destination = e->point;
    // Spreads the places over 240 degrees, centred on the boss's front at 180: three minions stand
    // at 60, 180 and 300. The angle follows the round and not the entry, so two free ones of four
    // take 60 and 140.
    const float b = motion.yaw + static_cast<float>(i * 240 / (n - 1) + 60) * kDegree;
    e->point = Vec4::Vec4XYZ(motion.position.x + 3.5f * std::sin(b), motion.position.y + 3.5f * std::cos(b),
                             motion.position.z + 5.0f);
    ClampToArena(&e->point.x, 12.5f);
    m.motion.modelScaleH = m.motion.modelScaleV = 1.0f;
    m.homePoint = e->point;
    m.SetPosV(&e->point);
    m.motion.yaw = m.motion.savedYaw = m.motion.targetYaw = motion.yaw;
    m.ClearAilments();
    // TickMinions frees an entry by low hp, a faded body and a running death timer, so these must
    // be reset or the revived minion could still look dead.
    m.motion.deathTimer = 0.0f;
    m.motion.deathFade = 1.0f;
    SetCharAtariFlags(&m, 1);
    m.thinkState.alertState = kAlertChantDone;
    m.RequestAnimationByName("ANI_UNI2", -1, 1);
    m.motion.moveVector = Vec4{};
    e->state = 2;
  }
}

// Works in two beats of the boss's motion: past label 0 the minions are placed (state 2), past
// label 1 those are sent to attack (state 3). Minions from an earlier call are already at 3 and
// are not ordered again.
int32_t CMonsB054::TickAttack9() {
  const int32_t process = layers[0].label;
  if (attackStep == 1) attackStep = 10;
  if (attackStep == 10 && process > 0) {
    CallMinions();
    attackStep = 11;
    return 0;
  }
  if (attackStep == 11 && process > 1) {
    for (MinionEntry& e : minions) {
      if (e.state != 2 || e.minion == nullptr) continue;
      e.state = 3;
      e.minion->thinkState.alertState = kAlertChantDone;
      e.minion->RequestAnimationByName("ANI_ATK3", -1, 1);
      e.minion->motion.targetYaw = motion.yaw;
    }
    return 1;
  }
  return 0;
}

void CMonsB054::StartHandEffect() {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  CharEffectRequest r{};
  r.owner = this;
  r.effectId = kHandEffect;
  r.side = static_cast<uint8_t>((kind & 0x3) != 0 ? 12 : 3);
  r.classBits = 0x40000;
  r.position = handPoint;
  r.hitOwner2 = this;
  r.valueB = 1.0f;
  r.attributes = 0x8000300;
  r.attachMode = 2;
  r.valueE = static_cast<int16_t>(layers[0].hitStopTime);
  r.valueF = static_cast<int16_t>(layers[0].hitSlowTime);
  r.valueG = GetHitFloatPow();
  scene->PlayCharEffect(&r, nullptr);
}

// Step 10 waits to light the hand, 20 waits for OnHitVictim to catch someone, 30 carries the
// victim, 40 follows the throw and 50 the broken grab. Step 1 first drops a victim left over from
// an earlier grab.
int32_t CMonsB054::TickAttack11() {
  const int32_t process = layers[0].label;
  switch (attackStep) {
    case 1:
      attackStep = 10;
      cameraTimerA = cameraTimerB = 0.0f;
      if (held != nullptr) {
        held->motion.parent = nullptr;
        held = nullptr;
      }
      return 0;
    case 10:
      if (process > 0) {
        handEffectFlag = 1;
        StartHandEffect();
        attackStep = 20;
      }
      return 0;
    case 20:
      if (Playing(kAtk7)) {
        // With nobody caught, or at any label but 71, the step waits; once the grab motion is over
        // the code below releases and idles. At 71 the victim must still be riding the effect to
        // be carried on.
        if (held == nullptr || process != 71) return 0;
        if (held->motion.ridingIndex >= 0) {
          if (held->motion.parent == nullptr) {
            held->motion.parent = this;
            held->motion.grounded = 0;
            held->RequestAnimationByName("ANI_JUMP_1", -1, 1);
          }
          held->motion.ailments.timers[kAilmentHalt2] = 3.0f;
          attackStep = 30;
          damageTaken = 0.0f;
          cameraTimerC = 10.0f;
          return 0;
        }
      }
      // The effect's carriage ended, or the grab's motion is over.
      ReleaseHeld(0);
      RequestAnimationByName("ANI_WAIT", -1, 1);
      QueueIdle(1, 0);
      return 1;
    case 30:
      cameraTimerC = 10.0f;
      if (held != nullptr) {
        // Renewed each tick with a short value, so the halt runs out soon if the carrying stops
        // without a release.
        held->motion.ailments.timers[kAilmentHalt2] = 3.0f;
        const int32_t jump = held->cachedAnims[kCachedJump];
        if (held->layers[0].curAnim != jump) {
          held->motion.grounded = 0;
          if (held->motion.verticalSpeed > 0.0f) held->motion.verticalSpeed = 0.0f;
          held->ChangeAnimation(jump, -1, 1);
        }
        held->motion.yaw = motion.yaw + kPi;
      }
      if (process > 72) {
        attackStep = 40;
        ReleaseHeld(1);
        return 1;
      }
      // More than 450 damage since the carrying began frees the victim without the knockdown.
      if (damageTaken > 450.0f) {
        damageTaken = 0.0f;
        ReleaseHeld(0);
        ChangeAnimationByName("ANI_UNI1", -1, 1);
        attackStep = 50;
      }
      cameraTimerC = 5.0f;
      return Playing(kAtk7) ? 0 : 1;
    case 40:
      cameraTimerC = 5.0f;
      return Playing(kAtk7) ? 0 : 1;
    case 50:
      return Playing(kUni1) ? 0 : 1;
    default:
      return 0;
  }
}

// The steps fall through, so take-off and the first move happen in one call. The landing point is
// fixed at take-off, where the controlled character stands then, pulled to within 11 units of the
// centre; moving away later does not bend the path. Without a controlled character the boss comes
// down where it started.
int32_t CMonsB054::TickAttack12() {
  const int32_t process = layers[0].label;
  if (attackStep == 1) {
    attackStep = 10;
    cameraTimerA = cameraTimerC = 0.0f;
    pounceClock = 0.0f;
  }
  if (attackStep == 10) {
    cameraTimerB = 10.0f;
    if (process <= 0) return 0;
    pounceStart[0] = motion.position.x;
    pounceStart[1] = motion.position.y;
    const CCharMgr* controlled = ControlledChar();
    const Vec4 at = controlled != nullptr ? *const_cast<CCharMgr*>(controlled)->GetPos() : motion.position;
    pounceEnd[0] = at.x;
    pounceEnd[1] = at.y;
    ClampToArena(pounceEnd, 11.0f);
    attackStep = 20;
  }
  if (attackStep == 20) {
    if (process < 2) {
      // The flight takes 25 on the clock: at 10, t is 0.4. If label 2 comes sooner, the boss stays
      // at the point reached. Only x and y are written here.
      const float t = std::clamp(pounceClock / 25.0f, 0.0f, 1.0f);
      Vec4 at = motion.position;
      at.x = SmoothLerp(&pounceStart[0], &pounceEnd[0], &t);
      at.y = SmoothLerp(&pounceStart[1], &pounceEnd[1], &t);
      SetPosV(&at);
      return 0;
    }
    attackStep = 30;
    cameraTimerB = 0.0f;
  }
  if (attackStep == 30) return Playing(kAtk5) ? 0 : 1;
  return 0;
}

// The effect is stopped before the check for a victim, since a grab that caught nobody has lit the
// hand too. Both the flag and held are cleared, so a second call does nothing.
void CMonsB054::ReleaseHeld(int32_t knockDown) {
  if (handEffectFlag != 0) {
    if (knockDown == 0) {
      StopEffect(kHandFlameEffect, 0, 0);
      StopEffect(kHandEffect, 0, 0);
    } else {
      StopEffect(kHandEffect, 0, 10);
    }
    handEffectFlag = 0;
  }
  if (held == nullptr) return;
  CCharMgr& c = *held;
  Vec4 at = *c.GetPos();
  // The boss may have carried the victim past the edge, so it is brought back to within 14 units
  // of the centre before it moves freely again.
  ClampToArena(&at.x, 14.0f);
  c.SetPosV(&at);
  c.motion.pushVector = Vec4{};
  c.motion.fieldPushVector = Vec4{};
  c.motion.ailments.timers[kAilmentFlame] = 60.0f;
  c.ResetMoveState(0);
  c.motion.ailments.timers[kAilmentHalt2] = 0.0f;
  c.motion.parent = nullptr;
  if (knockDown != 0) c.ChangeAnimationByName("ANI_KNOCKDOWN", -1, 1);
  held = nullptr;
}

// Acts only while the grab motion plays and on victims with one of the two low kind bits set. The
// first becomes held and is halted for 999, which step 30 of TickAttack11 then replaces with its
// short renewals.
void CMonsB054::OnHitVictim(CCharMgr* boss, CCharMgr* victim) {
  auto* self = dynamic_cast<CMonsB054*>(boss);
  if (self == nullptr || victim == nullptr || !self->Playing(kAtk7) || (victim->kind & 0x3) == 0) return;
  if (self->held == nullptr) {
    self->held = victim;
    if (victim->motion.parent == nullptr) {
      victim->motion.grounded = 0;
      victim->motion.parent = self;
      victim->RequestAnimationByName("ANI_JUMP_1", -1, 1);
      victim->motion.ailments.timers[kAilmentHalt2] = 999.0f;
    }
  } else if (victim != self->held && victim->motion.ridingIndex >= 0) {
    // A second victim drops out of the carrying effect where it stood.
    victim->motion.ridingIndex = -1;
    const Vec4 back = victim->motion.previousPosition;
    victim->SetPosV(&back);
  }
}

int CMonsB054::ProcessDeath(int32_t think) {
  // Runs while the death timer still stands at 0, before the shared death handling below. The
  // victim is released first so that it is not left attached to a dying boss.
  if (motion.deathTimer == 0.0f) {
    ReleaseHeld(0);
    for (MinionEntry& e : minions) {
      if (e.state == 0 || e.minion == nullptr || e.minion->status.hp < 1.0f) continue;
      const Vec4 at = *e.minion->GetPos();
      e.minion->ApplyDamage(at, at, e.minion->status.hp, 0x100, 0);
    }
    for (int32_t id : kDeathEffects) StopEffect(id, 0, 10);
  }
  return CBossKUtils::ProcessDeath(*this, think);
}
