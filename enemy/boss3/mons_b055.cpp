/*
 * Drives three arena bosses on one shared base. Each tick measures the HP change, raises or drains
 * a calm value and eases the camera out by it; each plan queues an attack, a run or a walk.
 * SetupArena must run before the first tick, as it seeds the HP the ticks compare against. A plan
 * opens with BeginPlan, which hands back the previous currentAttack so that the class can decide
 * whether movement should follow. lastAttack changes only when an attack starts, so it survives
 * runs and walks.
 */
#include "enemy/boss3/mons_b055.h"

#include "enemy/boss2/boss_base.h"

#include <algorithm>
#include <cmath>

#include "core/math/math_constants.h"
#include "core/math/vector.h"
#include "game/scene/game.h"
#include "platform/crt.h"

namespace {

constexpr float kDegree = 0.0174533f;
constexpr float kFarDistSq = 106.09f;  // 10.3 units
constexpr float kNoRunDistSq = 36.0f;
constexpr float kCalmMost = 120.0f;
constexpr float kCalmBlendFrom = 45.0f;
constexpr float kBlendUp = 0.025f;
constexpr float kBlendDown = 0.03f;
constexpr float kArenaRadius = 10.0f;
constexpr float kWalkMinDistSq = 64.0f;
constexpr float kLeaderStillAfter = 90.0f;
constexpr int32_t kFirstPlanTicks = 90;
constexpr uint8_t kOpApproach = 43;
constexpr uint8_t kOpWalkToPoint = 53;
constexpr uint16_t kWalkTicks = 300;

// The facing yaw minus the yaw that faces the target, in -pi..pi.
float FacingGap(CCharMgr& c) { return CBossKUtils::AngleDiff(CBossKUtils::GetTargetYaw(c), c.motion.yaw); }

const char* const kMotions7[] = {"ANI_WAIT", "ANI_WALK", "ANI_RUN", "ANI_ATK1", "ANI_ATK2", "ANI_ATK3", "ANI_DEAD"};
const char* const kMotions8[] = {"ANI_WAIT", "ANI_WALK", "ANI_RUN",  "ANI_ATK1",
                                 "ANI_ATK2", "ANI_ATK3", "ANI_ATK4", "ANI_DEAD"};

}  // namespace

bool CBossKArena::Chance(float percent) {
  return static_cast<float>(crt::rand()) / 32767.0f * 100.0f < percent;
}

int32_t CBossKArena::RunTicks(float distSq) {
  // A target 10 units off (distSq 100) gives 30 + 10 x 4 = 70 ticks, and the cap is reached at 12
  // units. Callers ask only beyond 6 units; a nearer target would give fewer than 30.
  return 30 + static_cast<int32_t>(10.0f * std::min(6.0f, std::sqrt(distSq) - 6.0f));
}

int CBossKArena::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  const bool stunned = motion.stunTimers[0] != 0.0f;
  // stunnedFlag holds the last tick's state, so only the edges act and a lasting stun does not
  // call OnStunBegins again.
  if (stunned && stunnedFlag == 0) {
    SetAllAtariParams(this, 3.0f);
    OnStunBegins();
  } else if (!stunned && stunnedFlag == 1) {
    SetAllAtariParams(this, 1.0f);
  }
  stunnedFlag = stunned ? 1 : 0;
  return CMonster::Update(think, lastTick, alwaysActive);
}

void CBossKArena::SetupArena(const char* const* motionNames, int32_t motionCount) {
  currentAttack = attackStep = 0;
  work.queueRestTimer = kFirstPlanTicks;
  ailmentImmuneMask = 0xFFFF;
  if (CGame* game = GetGame()) game->currentBoss = this;
  // motions has room for 8 entries, so motionCount must not exceed that; without an object set
  // table each looked-up entry is -1.
  for (int32_t i = 0; i < motionCount; ++i)
    motions[i] = objectSetTable != nullptr ? objectSetTable->FindAnimeSet(motion.objectSetIndex, motionNames[i]) : -1;
  lookAt = motion.position;
  farFlag = 0;
  // Starting from the current HP keeps the first Think from seeing a false loss.
  lastHp = status.hp;
  damageTaken = calm = cameraBlend = 0.0f;
  stunnedFlag = 0;
  lastAttack = 0;
  RequestAnimationByName("ANI_WAIT", -1, 1);
  UpdateCamera(true);
}

void CBossKArena::StepBlend(float step, bool allowed) {
  // At a step of 1 the blend takes 40 ticks to go fully out (1 / 0.025) and about 34 to return (1
  // / 0.03).
  if (calm > kCalmBlendFrom && allowed)
    cameraBlend = std::min(cameraBlend + kBlendUp * step, 1.0f);
  else
    cameraBlend = std::max(cameraBlend - kBlendDown * step, 0.0f);
}

int CBossKArena::Think() {
  const float s = TickStep(*this);
  const float lost = lastHp - status.hp;
  lastHp = status.hp;
  damageTaken += lost;
  // At a step of 1, four ticks of HP change empty a full calm of 120, while refilling it takes 120
  // quiet ticks.
  if (lost == 0.0f)
    calm = std::min(calm + s, kCalmMost);
  else
    calm = std::max(calm - 30.0f * s, 0.0f);
  ThinkExtra(s);
  StepBlend(s, BlendAllowed());
  farFlag = CBossKUtils::TargetDistSq(*this) > kFarDistSq ? 1 : 0;
  // The camera sees only the first blend step of this tick; the extra steps below show from the
  // next one.
  UpdateCamera(false);
  // The second boss's blend moves twice as fast.
  for (int32_t k = 1; k < BlendSteps(); ++k) StepBlend(s, BlendAllowed());
  return 1;
}

void CBossKArena::UpdateCamera(bool immediate) {
  if (status.hp < 1.0f) return;
  lookAt = motion.position;
  const float b = cameraBlend;
  float angle = 0.0f, distance = 0.0f;
  if (b != 0.0f) {
    angle = (farFlag == 0 ? nearAngle_ : farAngle_) * b;
    // Fully blended, both cameras stand at distance 13: near 11 + 2, far 12 + 1.
    distance = farFlag == 0 ? 2.0f * b : b;
  }
  const int32_t transition = immediate ? 2 : 10;
  if (farFlag == 0)
    SetBossCamera(11.0f + distance, 0.680679f, (angle - 1.5f) * kDegree, 2.5f, 0.0f, 1, 1, 1.25f, transition,
                  &lookAt, 1, 1.0f, 1600.0f, 0.0f, 1, 0, 0, 0, 0.0f, 0.0f, 30.0f, 1.5f);
  else
    SetBossCamera(12.0f + distance, 0.663225f, (angle + 8.0f) * kDegree, 2.5f, 0.0f, 1, 1, 1.25f, transition,
                  &lookAt, 1, 1.0f, 1600.0f, 0.0f, 1, 0, 0, 0, 0.0f, 0.0f, 30.0f, 1.5f);
}

void CBossKArena::StartAttack(int32_t kind, uint8_t opcode) {
  QueueSoleAction(opcode);
  attackStep = 1;
  currentAttack = lastAttack = kind;
}

void CBossKArena::StartRunAtTarget(int32_t kind, int32_t ticks) {
  ClearActions();
  PushAction(kOpApproach, static_cast<uint16_t>(ticks), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1);
  work.restAfterQueue = 0.0f;
  // Scaling the base speed, not the current one, keeps repeated runs from compounding.
  motion.maxSpeed = motion.baseMaxSpeed * 1.5f;
  currentAttack = kind;
}

void CBossKArena::StartWalkToPoint(int32_t kind, const Vec4* point) {
  Vec4 p{};
  if (point != nullptr) {
    p = *point;
  } else {
    p = FarRingPoint([](float a) { return Vec4::Vec4XYZ(kArenaRadius * std::sin(a), kArenaRadius * std::cos(a), 0.0f); },
                     motion.position, kWalkMinDistSq);
  }
  ClearActions();
  PushAction(kOpWalkToPoint, kWalkTicks, p.x, p.y, 1.0f, 2.5f, 0.8f, 1);
  work.restAfterQueue = 0.0f;
  motion.maxSpeed = motion.baseMaxSpeed * 1.5f;
  thinkState.facingMode = kFacingTarget;
  thinkState.facingTimer = 90;
  currentAttack = kind;
}

int32_t CBossKArena::BeginPlan() {
  const int32_t prev = currentAttack;
  currentAttack = attackStep = 0;
  ClearPlanInfo();
  // One plan span without damage adds 60, enough by itself to pass the 45 above which the camera
  // may swing out.
  if (damageTaken == 0.0f) calm = std::min(calm + 60.0f, kCalmMost);
  damageTaken = 0.0f;
  return prev;
}

// ---- CMonsB055 ----

void CMonsB055::AISetup() {
  nearAngle_ = 21.0f;
  farAngle_ = 15.0f;
  wasStunned = 0;
  leaderStillTime = 0.0f;
  if (CCharMgr* leader = GetLeaderChar()) leaderPosition = *leader->GetPos();
  SetupArena(kMotions7, 7);
}

void CMonsB055::ThinkExtra(float step) {
  CCharMgr* leader = GetLeaderChar();
  if (leader == nullptr) return;
  const Vec4& now = *leader->GetPos();
  // The comparison is with the previous tick, not a fixed start, so a leader creeping less than
  // 0.1 per axis each tick still counts as standing.
  if (std::fabs(now.x - leaderPosition.x) < 0.1f && std::fabs(now.y - leaderPosition.y) < 0.1f)
    leaderStillTime += step;
  else
    leaderStillTime = 0.0f;
  leaderPosition = now;
}

void CMonsB055::PlanActions() {
  const int32_t prev = BeginPlan();
  const float d = CBossKUtils::TargetDistSq(*this);
  const bool leaderStill = leaderStillTime > kLeaderStillAfter;
  // A stun noted by OnStunBegins is answered once, ahead of every other choice: attack 3 within
  // 13.5 units (182.25 squared), attack 4 beyond.
  if (wasStunned != 0) {
    wasStunned = 0;
    if (d <= 182.25f)
      StartAttack1();
    else
      StartAttack2();
    return;
  }
  if (prev == 3) {
    if (d > kNoRunDistSq && Chance(66.0f))
      StartRunAtTarget(RunTicks(d));
    else
      StartWalkToPoint(nullptr);
    return;
  }
  if (d < 56.25f && Chance(45.0f)) {
    StartAttack1();
    return;
  }
  // Each facing term stops its step only when the boss faces the target
  // exactly; no window of angles is given to them.
  const float g = std::fabs(FacingGap(*this));
  if (g * kPi / 8.0f != 0.0f && Chance(leaderStill ? 10.0f : 45.0f)) {
    StartAttack2();
    return;
  }
  if (d >= 56.25f && g * kPi / 12.0f != 0.0f && Chance(45.0f)) {
    StartAttack3();
    return;
  }
  if (d >= 182.25f && g * kPi / 3.0f != 0.0f && Chance(35.0f)) {
    // The coin picks one of the two attacks other than the last: after 4, a set bit gives 3 and a
    // clear one 5.
    const bool b = (crt::rand() & 0x4000) != 0;
    int32_t next = 0;
    if (lastAttack == 3) next = b ? 4 : 5;
    if (lastAttack == 4) next = b ? 3 : 5;
    if (lastAttack == 5) next = b ? 3 : 4;
    if (next == 3) StartAttack1();
    if (next == 4) StartAttack2();
    if (next == 5) StartAttack3();
    return;
  }
  if (d > kNoRunDistSq && Chance(leaderStill ? 88.0f : 66.0f))
    StartRunAtTarget(RunTicks(d));
  else
    StartWalkToPoint(nullptr);
}

// ---- CMonsB056 ----

void CMonsB056::AISetup() {
  SetupArena(kMotions8, 8);
  ShuffleDeck();
}

void CMonsB056::ShuffleDeck() {
  deck[0] = 4;
  deck[1] = 5;
  deck[2] = 7;
  for (int32_t round = 0; round < 4; ++round) {
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t r = crt::rand();
      std::swap(deck[((r >> 1) & 63) % 3], deck[((r >> 7) & 63) % 3]);
    }
    if (deck[0] != lastAttack) break;
  }
}

void CMonsB056::PlanActions() {
  const int32_t prev = BeginPlan();
  const float d = CBossKUtils::TargetDistSq(*this);
  // Runs and walks carry the kinds 2 and 3, which fail this test, so the plan after a move deals a
  // card.
  if (prev == 4 || prev == 5 || prev == 7) {
    if (d > kNoRunDistSq && Chance(33.0f))
      StartRunAtTarget(2, RunTicks(d));
    else
      StartWalkToPoint(3, nullptr);
    return;
  }
  bool last = false;
  const int32_t card = DealCard(deck, 3, &last);
  if (card == 4) StartAttack(4, 1);
  if (card == 5) StartAttack(5, 2);
  if (card == 7) StartAttack(7, 4);
  // Shuffling waits until the attack has started, so lastAttack already holds the card just dealt
  // and the new deck can avoid opening with it.
  if (last) ShuffleDeck();
}

// ---- CMonsB057 ----

void CMonsB057::AISetup() {
  SetupArena(kMotions7, 7);
  ShuffleDeck();
}

void CMonsB057::ShuffleDeck() {
  const int32_t fresh[5] = {3, 4, 5, 3, 3};
  std::copy(fresh, fresh + 5, deck);
  for (int32_t k = 0; k < 16; ++k) {
    const int32_t r = crt::rand();
    // Adding 1 to an index of 0..3 leaves slot 0 alone, so every fresh deck opens with attack 3.
    std::swap(deck[1 + ((r >> 1) & 3)], deck[1 + ((r >> 7) & 3)]);
  }
}

void CMonsB057::PlanActions() {
  const int32_t prev = BeginPlan();
  const float d = CBossKUtils::TargetDistSq(*this);
  if ((prev == 1 || prev == 2 || prev == 4 || prev == 5) && d < 64.0f) {
    const float gap = CBossKUtils::AngleDiff(motion.yaw, CBossKUtils::GetTargetYaw(*this));
    // The target is within 8 units but more than 135 degrees off the facing, so behind the boss;
    // half the time attack 4 answers it.
    if (std::fabs(gap) > 2.3561945f && Chance(50.0f)) {
      StartAttack2();
      return;
    }
  }
  enum { kDeal, kRun, kWalk } next = kDeal;
  if (d > kFarDistSq) {
    // Beyond 10.3 units no card is spent: 33 % give attack 5, about 44 % a run (67 % x the 66 %
    // roll below) and the rest a walk.
    if (Chance(33.0f)) {
      StartAttack3();
      return;
    }
    next = kRun;
  } else if (prev == 3 || prev == 4 || prev == 5) {
    next = d <= kNoRunDistSq ? kWalk : kRun;
  }
  if (next == kDeal) {
    bool last = false;
    const int32_t card = DealCard(deck, 5, &last);
    if (card == 3) StartAttack1();
    if (card == 4) StartAttack2();
    if (card == 5) {
      // Nearer than 6 units attack 3 stands in for 5; the card is spent either way.
      if (d >= kNoRunDistSq)
        StartAttack3();
      else
        StartAttack1();
    }
    if (last) ShuffleDeck();
    return;
  }
  if (next == kRun && Chance(66.0f)) {
    StartRunAtTarget(RunTicks(d));
    return;
  }
  StartWalkToPoint(nullptr);
}
