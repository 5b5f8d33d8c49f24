/*
 * Runs a boss fight in two phases: at first the attacks depend on which guards still stand, and
 * once all three have fallen they are dealt from a shuffled deck. GuardFell queues each fall,
 * PlanActions handles one per plan, and Think opens the second phase when the queue is done and
 * the boss is waiting. PlanActions also begins turns that Think carries out, and starts attacks
 * chosen earlier. Think further fills a meter that brings minions back and leans a model layer
 * toward the target. AISetup must run first to reset this shared state.
 */
#include "enemy/boss3/mons_b007.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/char_atari.h"
#include "actor/voices.h"
#include "chardef/object_set.h"
#include "core/math/math_constants.h"
#include "core/math/vector.h"
#include "core/table/number.h"
#include "enemy/enemies/boss_minions.h"
#include "game/scene/game.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"

namespace {

constexpr uint32_t kStateNoHpChange = 0x40000;
constexpr uint32_t kStateHidden = 0x4;
constexpr uint32_t kFirstPhaseFallen = 7;
// The three guard bits, 7, plus 8. The changed mask keeps the phase change from running twice, and
// with the guard bits still set GuardFell ignores later reports.
constexpr uint32_t kSecondPhase = 15;
constexpr float kFrontLimit = 0.872665f;       // 50 degrees
constexpr float kNarrowFront = 0.5817766f;     // 33.33 degrees
constexpr float kTurnSlack = 0.0349066f;       // 2 degrees
constexpr float kLeanTurn = 0.4537856f;        // 26 degrees
constexpr float kLeanMost = 0.4537858f;
constexpr float kLeanFrom = 0.2617995f;        // 15 degrees
constexpr float kLeanRate = 0.02617995f;       // 1.5 degrees
constexpr float kSummonAt = 30.0f;
constexpr float kParkedAtX = -50000.0f;
constexpr uint32_t kFighterCode = 0x1000a2;
constexpr uint32_t kMonsterKind = 4;

const char* const kMotionNames[11] = {"ANI_WAIT", "ANI_ATK1", "ANI_ATK2", "ANI_ATK3", "ANI_ATK4", "ANI_ATK5",
                                      "ANI_ATK6", "ANI_ATK7", "ANI_DEAD", "ANI_UNI",  "ANI_UNI2"};

bool Is(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

// rand() in per cent, at or above 50: the second of two choices.
bool SecondOfTwo() { return crt::rand() * 100 / 32767 >= 50; }

CCharMgr* FirstPart(CCharMgr& c) {
  return c.motion.parts != nullptr && c.motion.partCount > 0 ? c.motion.parts[0] : nullptr;
}

}  // namespace

const CMonsB007::Tuning& CMonsB007::TuningFor(int32_t difficulty) {
  static const Tuning kTable[4] = {{20.0f, 1}, {15.0f, 1}, {10.0f, 1}, {5.0f, 2}};
  return kTable[std::clamp(difficulty, 1, 4) - 1];
}

void CMonsB007::AISetup() {
  currentAttack = attackRunning = previousAttack = nextAttack = 0;
  work.queueRestTimer = 90.0f;
  ailmentImmuneMask = 0xFFFF;
  if (CGame* game = GetGame()) {
    game->currentBoss = this;
    game->bossBarCount = 2;
  }
  for (int32_t i = 0; i < 11; ++i)
    motions[i] = objectSetTable != nullptr ? objectSetTable->FindAnimeSet(motion.objectSetIndex, kMotionNames[i]) : -1;
  lookAt = motion.position;
  UpdateCamera(1);
  motion.stateBits |= kStateNoHpChange;
  lastHp = status.hp;
  damageTaken = 0.0f;
  for (int32_t i = 33; i <= 36; ++i) SetWorkVariable(i, 0);
  fallenMask = 0;
  planDelay = 0.0f;
  turnProgress = 1.0f;
  turnFrom = turnTo = motion.yaw;
  turnCount = 0;
  e7009Count = 0;
  ShuffleDeck();
  graspFlag[0] = graspFlag[1] = 0;
  if (CCharMgr* part = FirstPart(*this)) part->ClearAtariFlags(1);
  leanHook.Bind(*this, "b007:Layer3");
  lean = 0.0f;
  planCount = 0;
  summonCooldown = summonMeter = 0.0f;
  fallenCount = fallenHandled = 0;
  std::fill(std::begin(fallenOrder), std::end(fallenOrder), 0);
  finaleFlag = 0;
  std::fill(std::begin(e7009Minions), std::end(e7009Minions), nullptr);
}

void CMonsB007::UpdateCamera(int32_t first) {
  if (status.hp < 1.0f) return;
  lookAt = motion.position;
  const int32_t count = first != 0 ? 2 : 10;
  if (Is(GetAnimationName(0), "ANI_UNI") && layers[0].label == 13) finaleFlag = 0;
  float a1 = 12.0f, a2 = 0.7767f, a3 = -0.0349066f, a4 = 2.5f;
  int32_t a9 = count;
  if (finaleFlag != 0) {
    lookAt.z += 12.0f;
    a1 = 10.0f, a3 = -0.3054326f, a4 = 4.25f, a9 = 10;
  } else if (InPhase2()) {
    a1 = 11.5f, a2 = 0.6981317f;
  }
  SetBossCamera(a1, a2, a3, a4, 0.0f, 1, 1, 1.25f, a9, &lookAt, 1, 1.0f, 1600.0f, 0.0f, 1, 0, 0, 0, 0.0f, 0.0f, 30.0f,
                1.5f);
}

// Each round starts from the same order and makes four swaps, with both indices cut from one draw:
// 386 gives 1 and 3 and turns 7, 8, 9, 6 into 7, 6, 9, 8. Rounds repeat until the first card
// differs from the last attack, but the fourth stands regardless.
void CMonsB007::ShuffleDeck() {
  for (int32_t round = 0; round < 4; ++round) {
    const int32_t fresh[4] = {7, 8, 9, 6};
    std::copy(fresh, fresh + 4, deck);
    for (int32_t swap = 0; swap < 4; ++swap) {
      const int32_t r = crt::rand();
      std::swap(deck[(r >> 1) & 3], deck[(r >> 7) & 3]);
    }
    if (deck[0] != lastAttack) break;
  }
}

// Attack n queues action n - 2, so 9 queues 7. Numbers outside 3 to 9 are ignored, which makes the
// 2 that ChooseAttack sets by default a plan without an attack.
void CMonsB007::StartAttack(int32_t n) {
  if (n < 3 || n > 9) return;
  QueueSoleAction(static_cast<uint8_t>(n - 2));
  attackRunning = 1;
  currentAttack = lastAttack = n;
  if (n == 6) work.countdowns[3] = 360.0f;
  if (n == 9) SetWorkVariable(35, 0);
}

// Each guard counts once, by its bit, and the order of falling is kept for PlanActions. If guard 2
// falls and then guard 0, the mask goes 4, 5 and the queue holds 2, 0.
void CMonsB007::GuardFell(int32_t digit) {
  if (digit < 0 || digit > 2 || status.hp < 1.0f) return;
  const uint32_t bit = 1u << digit;
  if ((fallenMask & bit) != 0 || fallenCount >= 3) return;
  fallenMask |= bit;
  SetWorkVariable(33, WorkVariable(33) + 1);
  fallenOrder[fallenCount++] = digit;
}

int CMonsB007::Think() {
  const float step = TickStep(*this);
  motion.stunPoints = 0;
  damageTaken += lastHp - status.hp;
  lastHp = status.hp;
  const float maxHp = status.maxHp;
  if (hpVoice1 == 0 && status.hp < maxHp / 3.0f) {
    hpVoice1 = 1;
    PlayCharVoice(this, 843, -1, -1, 100);
  }
  if (hpVoice2 == 0 && status.hp < 0.2f * maxHp) {
    hpVoice2 = 1;
    PlayCharVoice(this, 843, -1, -1, 100);
  }
  const char* name = GetAnimationName(0);
  // Waiting for fallenHandled to catch up lets PlanActions answer the third fall before the phase
  // changes. HP is lifted to at least 1, since UpdateCamera and GuardFell do nothing below that.
  if (Is(name, "ANI_WAIT") && fallenMask == kFirstPhaseFallen && fallenHandled == fallenCount) {
    motion.stateBits &= ~kStateNoHpChange;
    fallenMask = kSecondPhase;
    if (status.hp < 1.0f) status.hp = 1.0f;
    ChangeAnimationByName("ANI_UNI", -1, 1);
    summonCooldown = std::min(summonCooldown, 60.0f);
  }
  if (turnProgress < 1.0f) {
    // At a step of 1 a turn takes 25 ticks in the first phase and 34 in the second, whatever its
    // angle.
    turnProgress = std::min(turnProgress + step * (InPhase2() ? 0.03f : 0.04f), 1.0f);
    motion.yaw = motion.targetYaw = SmoothLerpAngle(turnFrom, turnTo, turnProgress);
  }
  UpdateCamera(0);
  const float diff = AngleDiff(motion.yaw, GetTargetYaw(*this));
  StepSummon(step, diff);
  if (Is(GetAnimationName(0), "ANI_ATK7")) {
    CCharMgr* part = FirstPart(*this);
    if (layers[0].label == 1) {
      if (std::fabs(diff) > kFrontLimit) SetWorkVariable(35, 1);
      if (graspFlag[0] == 0) {
        graspFlag[0] = 1;
        if (part != nullptr) part->SetAtariFlags(1);
      }
    } else if (graspFlag[0] != 0) {
      graspFlag[0] = 0;
      if (part != nullptr) part->ClearAtariFlags(1);
    }
  }
  StepLean(step);
  ScriptValue v{};
  GetInfo(&v, 29);
  jointMove = v.AsFloat() != 0.0f ? 1 : 0;
  OrderJointMove();
  return 1;
}

void CMonsB007::StepSummon(float step, float diff) {
  const int32_t percent = status.maxHp > 0.0f ? static_cast<int32_t>(status.hp * 100.0f / status.maxHp) : 0;
  // At 34 per cent HP or less one more minion is allowed: difficulty 4 in the second phase then
  // gives 2 + 1 = 3.
  const int32_t limit = (InPhase2() ? TuningFor(Difficulty()).phase2Limit : 1) + (percent <= 34 ? 1 : 0);
  const bool wide = std::fabs(diff) > kFrontLimit;
  if (Is(GetAnimationName(0), "ANI_ATK7") && wide) summonCooldown = 0.0f;
  if (e7009Count >= limit || planCount < 1) return;
  if (summonCooldown != 0.0f) {
    summonCooldown = std::max(summonCooldown - step, 0.0f);
    return;
  }
  // The meter fills faster the farther the target is from the front. At a step of 1, reaching 30
  // takes 150, 105 or 30 ticks in the first phase and 75 or 15 in the second. A joint move holds
  // the summon back while the meter stays full.
  if (!wide) {
    if (InPhase2())
      summonMeter += step * 0.4f;
    else
      summonMeter += step * (std::fabs(diff) <= kNarrowFront ? 0.2f : 0.2857143f);
  } else {
    summonMeter += InPhase2() ? 2.0f * step : step;
  }
  if (summonMeter >= kSummonAt && jointMove == 0) {
    summonMeter = 0.0f;
    ReviveE7009();
    summonCooldown += InPhase2() ? 60.0f : 150.0f;
  }
}

void CMonsB007::StepLean(float step) {
  const char* name = GetAnimationName(0);
  if (!Is(name, "ANI_WAIT") && !Is(name, "ANI_UNI") && !Is(name, "ANI_DEAD")) {
    // g is the angle to the target, held to 26 degrees. Leaning starts beyond 15 degrees and moves
    // 1.5 a tick; once both the lean and g are within 15, the goal returns to 0. A target 40
    // degrees off thus gives a goal of 26 and a first step of 1.5.
    const float g = AngleDiff(motion.yaw, StepAngle(kLeanTurn, motion.yaw, GetTargetYaw(*this)));
    const float goal = std::fabs(lean) > kLeanFrom || std::fabs(g) > kLeanFrom ? g : 0.0f;
    const float most = kLeanRate * step;
    lean = std::clamp(lean + std::clamp(goal - lean, -most, most), -kLeanMost, kLeanMost);
  }
  MatRotationZ(leanHook.matrix, lean);
}

void CMonsB007::OrderJointMove() {
  if (jointMove == 0) return;
  for (CCharMgr* c : e7009Minions) {
    auto* m = dynamic_cast<CMonsE7009*>(c);
    if (m == nullptr || m->GetParam(2) < 1.0f || m->GetPos()->x <= kParkedAtX) continue;
    const bool free = m->phase == CMonsE7009::kFree && m->ready != 0;
    if (!free && (m->phase < 1 || m->phase > 2)) continue;
    m->QueueSoleAction(26);
    m->phase = CMonsE7009::kJointOrdered;
    m->ready = 1;
  }
}

void CMonsB007::PlanActions() {
  if (CGame* game = GetGame()) game->currentBoss = this;
  planDelay = std::max(planDelay - 1.0f, 0.0f);
  if (fallenHandled < fallenCount) {
    SetWorkVariable(34, fallenOrder[fallenHandled]);
    ++fallenHandled;
    ChangeAnimationByName("ANI_UNI2", -1, 1);
    if (fallenHandled >= 3) finaleFlag = 1;
    return;
  }
  bool started = false;
  if (planDelay == 0.0f && nextAttack != 0) {
    StartAttack(nextAttack);
    nextAttack = 0;
    started = true;
  }
  if (turnProgress < 1.0f) return;
  const float heading = GetTargetYaw(*this);
  if (std::fabs(AngleDiff(motion.yaw, heading)) > kTurnSlack) {
    turnProgress = 0.0f;
    turnFrom = motion.yaw;
    turnTo = heading;
    // The first two turns in a row put off the choice of an attack; the third lets it go ahead
    // while the boss is still turning, so a circling target cannot stall the attacks.
    if (turnCount++ < 2) return;
  }
  turnCount = 0;
  if (started || planDelay != 0.0f) return;
  ChooseAttack();
}

void CMonsB007::ChooseAttack() {
  const int32_t p2 = previousAttack;
  previousAttack = currentAttack;
  attackRunning = 0;
  graspFlag[0] = graspFlag[1] = 0;
  if (!InPhase2()) {
    nextAttack = 2;
    planDelay = 15.0f;
    for (int32_t draw = 0; draw < 3; ++draw) {
      // Guard i goes with attack 3 + i, and a fallen guard's attack leaves the draw: mask 5 means
      // guards 0 and 2 are down and leaves 4.
      switch (fallenMask) {
        case 0: nextAttack = 3 + crt::rand() * 3 / 32768; break;
        case 1: nextAttack = SecondOfTwo() ? 5 : 4; break;
        case 2: nextAttack = SecondOfTwo() ? 5 : 3; break;
        case 3: nextAttack = 5; break;
        case 4: nextAttack = SecondOfTwo() ? 4 : 3; break;
        case 5: nextAttack = 4; break;
        case 6: nextAttack = 3; break;
        default: break;
      }
      // The first draw must differ from the last two attacks, later ones only from the last. After
      // 3 then 4, the first draw accepts just 5. With one guard left the same attack stands after
      // three draws.
      if (nextAttack != currentAttack && (draw != 0 || nextAttack != p2)) break;
    }
    if (nextAttack >= 3 && nextAttack <= 5) {
      CCharMgr* guard = e700xMinions[nextAttack - 3];
      // The guard moves now, while the attack itself waits for planDelay, which loses 1 per plan
      // and not per tick.
      if (guard != nullptr && guard->GetParam(2) >= 1.0f) guard->ChangeAnimationByName("ANI_UNI1", -1, 1);
    }
    ++planCount;
    return;
  }
  planDelay = TuningFor(Difficulty()).phase2Delay;
  ++planCount;
  bool last = false;
  int32_t card = DealCard(deck, 4, &last);
  if (card == 9 && std::fabs(AngleDiff(motion.yaw, GetTargetYaw(*this))) > kFrontLimit) card = 6;
  StartAttack(card);
  // Shuffling after StartAttack lets ShuffleDeck compare the new first card with the attack just
  // started.
  if (last) ShuffleDeck();
}

void CMonsB007::ReviveE7009() {
  CCharMgr* leader = GetLeaderChar();
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    auto* m = dynamic_cast<CMonsE7009*>(GetArrangeObject(i));
    if (m == nullptr || (m->kind & kMonsterKind) == 0 || static_cast<uint32_t>(m->typeCode) != kFighterCode) continue;
    // A minion can be brought back when it is dead and its deathFade is below 0.1, or when it is
    // parked at x of -50000 or less. The first match is taken and the search ends.
    const bool dead = m->GetParam(2) < 1.0f && m->motion.deathFade < 0.1f;
    if (!dead && m->GetPos()->x > kParkedAtX) continue;
    ClearReviveState(*m);
    InitCharStatus(m, RoundToInt(GetParam(0)));
    m->status.hp = m->status.maxHp;
    if (leader != nullptr) {
      Vec4 at = *m->GetPos();
      at.z = leader->GetPos()->z;
      m->SetPosV(&at);
    }
    m->ClearAilments();
    m->motion.deathTimer = 0.0f;
    SetCharAtariFlags(m, 1);
    m->thinkState.alertState = kAlertNoticed;
    m->deadFlag = 0;
    m->FindMotions();
    m->attackTimer = 15.0f;
    m->ready = 0;
    m->phase = CMonsE7009::kFree;
    std::fill(std::begin(m->deck), std::end(m->deck), 2);
    m->deckIndex = 0;
    m->EnablePartAtari(-1, 1);
    SetCharAtariFlags(m, 1);
    m->ChangeAnimationByName("ANI_UNI1", -1, 0);
    m->motion.tintColor = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    m->motion.tintOffset = Vec4{};
    m->motion.stateBits |= kStateHidden;
    PlaceNearLeader(*m, InPhase2() ? 1 : 0);
    ++e7009Count;
    return;
  }
}

// The first pass moves the leader's position to the nearest distance allowed on the ring round the
// origin, keeping its angle. With flag 1 a second pass tries 7.5 behind the leader; if that leaves
// the ring, it is averaged with whichever side point, 6.5 to the left or right, lies closer to the
// first result. The outcome is clamped to the ring again.
void CMonsB007::PlaceNearLeader(CMonsE7009& minion, int32_t flag) {
  for (int32_t i = 33; i <= 36; ++i) minion.SetWorkVariable(i, 0);
  ScriptValue zero{};
  zero.SetFloat(0.0f);
  for (int32_t i = 29; i <= 32; ++i) minion.SetInfo(&zero, i);
  CCharMgr* leader = GetLeaderChar();
  if (leader == nullptr) return;
  const Vec4 l = *leader->GetPos();
  float px = l.x, py = l.y, a = 0.0f;
  for (int32_t pass = 0; pass <= flag && pass < 2; ++pass) {
    if (pass == 1) {
      const float f = leader->motion.yaw + kPi;
      float qx = l.x + 7.5f * std::sin(f), qy = l.y + 7.5f * std::cos(f);
      const float qr = std::sqrt(qx * qx + qy * qy);
      if (qr < kRingNear || qr > kRingFar) {
        float best[2] = {};
        float bestD = -1.0f;
        for (float side : {kPi / 2.0f, -kPi / 2.0f}) {
          const float sx = l.x + 6.5f * std::sin(a + side), sy = l.y + 6.5f * std::cos(a + side);
          const float d = (sx - px) * (sx - px) + (sy - py) * (sy - py);
          if (bestD < 0.0f || d < bestD) best[0] = sx, best[1] = sy, bestD = d;
        }
        qx = (qx + best[0]) / 2.0f;
        qy = (qy + best[1]) / 2.0f;
      }
      px = qx, py = qy;
    }
    a = CalcAngle2D(px, py);
    const float r = std::clamp(std::sqrt(px * px + py * py), kRingNear, kRingFar);
    px = r * std::sin(a);
    py = r * std::cos(a);
  }
  Vec4 at = *minion.GetPos();
  at.x = px;
  at.y = py;
  minion.homePoint.x = px;
  minion.homePoint.y = py;
  minion.SetPosV(&at);
  minion.motion.yaw = minion.motion.targetYaw = a;
}
