/*
 * Runs a boss with two breakable arms through two fights, switched by coreFlag. Think steps the
 * arm breaks or the core, restores arms on animation labels and refills HP, while PlanActions
 * picks the next attackState and requests its motion. The two meet in attackState, regrowLatch and
 * the break timers: a break begins only after a plan has put the state back to kWait. Transform is
 * the step between the fights, after which PlanCore replaces the weighted choice with a fixed
 * cycle. AISetup must run first, since it finds the motions, nodes and parts that the rest index.
 */
#include "enemy/boss3/mons_b0033.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/char_atari.h"
#include "chardef/object_set.h"
#include "core/math/math_constants.h"
#include "core/math/vector.h"
#include "core/table/number.h"
#include "effect/efx_library.h"
#include "field/field_objects.h"
#include "game/effects/char_effect.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/motion_clip.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"

namespace {

constexpr float kDegree = 0.0174533f;
constexpr uint32_t kStateNoHpChange = 0x40000;
constexpr uint32_t kStateTransforming = 0x8;
constexpr uint32_t kHideNode = 0x20;
constexpr uint32_t kAtariHittable = 0x1;
constexpr float kBreakTicks = 21.0f;
constexpr float kGlowTicks = 15.0f;
constexpr float kRefillStep = 20.0f;
constexpr float kRegrowTogether = 75.0f;
constexpr int32_t kBreakEffect = 2003810;
constexpr int32_t kBreakSound = 346;
// The arena is taken as a circle of this radius round the world origin in the x-y plane.
constexpr float kArenaReach = 28.0f;

// The values index kMotionNames and so motions[]: kRegrowRight, 14, plays ANI_UNI1. Slot 13,
// ANI_DEAD, has no state. kAtk1R to kAtk6 must stay contiguous, because PlanActions tests them as
// a range when it bars repeats.
enum State : int32_t {
  kWait = 0, kWalk = 1, kRun = 2, kAtk1R = 3, kAtk1L = 4, kAtk2R = 5, kAtk2L = 6, kAtk2 = 7, kAtk3 = 8,
  kAtk4 = 9, kAtk5 = 10, kAtk6 = 11, kDistance = 12, kRegrowRight = 14, kRegrowLeft = 15, kRegrowBoth = 16,
  kTransform = 17, kCoreAtk1 = 18, kCoreAtk2 = 19, kCoreAtk3 = 20,
};

const char* const kMotionNames[21] = {
    "ANI_WAIT", "ANI_WALK", "ANI_RUN",      "ANI_ATK1_R", "ANI_ATK1_L", "ANI_ATK2_R", "ANI_ATK2_L",
    "ANI_ATK2", "ANI_ATK3", "ANI_ATK4",     "ANI_ATK5",   "ANI_ATK6",   "ANI_DISTANCE", "ANI_DEAD",
    "ANI_UNI1", "ANI_UNI2", "ANI_UNI3",     "ANI_UNI4",   "ANI_C_ATK1", "ANI_C_ATK2", "ANI_C_ATK3"};

const char* const kArmNodes[2][3] = {{"R_arm02:", "R_hand:", "Null_Rarm02"}, {"L_arm02:", "L_hand:", "Null_Larm02"}};

const int32_t kTransformEffects[] = {2003550, 2003570, 2003580, 2003590, 2003610, 2003620, 2003680,
                                     2003685, 2003660, 2003655, 2003700, 2003710, 2003680, 2003730};
const int32_t kDeathEffects[] = {2003850, 2003880, 2003900, 2003910, 2003920};

// The integer per-cent draw rand() x 100 / 32767.
int32_t Percent() { return crt::rand() * 100 / 32767; }

bool Is(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

void StopEffects(const int32_t* ids, size_t count) {
  CGame* game = GetGame();
  if (game == nullptr) return;
  for (size_t i = 0; i < count; ++i) EfxStopById(&game->efx, ids[i], 0, 10);
}

bool WithinArena(const Vec4& p) { return std::sqrt(p.x * p.x + p.y * p.y) < kArenaReach; }

// The point d along the facing's (sin, cos) at the yaw.
Vec4 Along(const Vec4& from, float d, float yaw) {
  return Vec4::Vec4XYZ(from.x + d * std::sin(yaw), from.y + d * std::cos(yaw), from.z);
}

}  // namespace

const CMonsB0033::Tuning& CMonsB0033::TuningFor(int32_t difficulty) {
  static const Tuning kTable[4] = {{35.0f, 290.0f, {1.5f, 2.5f, 12.0f}, 3},
                                   {30.0f, 320.0f, {2.0f, 3.5f, 15.0f}, 4},
                                   {28.0f, 350.0f, {3.0f, 4.5f, 18.0f}, 5},
                                   {25.0f, 410.0f, {4.0f, 5.0f, 20.0f}, 6}};
  return kTable[std::clamp(difficulty, 1, 4) - 1];
}

// A missing part reads as 0 HP, which the tests against 2 take for a broken arm. Where the
// difference matters, the part index is tested as well.
float CMonsB0033::PartHp(int32_t record) {
  CCharMgr* part = GetPart(partRecords[record].part);
  return part != nullptr && partRecords[record].part >= 0 ? part->GetParam(2) : 0.0f;
}

void CMonsB0033::SetPartHp(int32_t record, float hp, float maxHp) {
  if (partRecords[record].part < 0) return;
  if (CCharMgr* part = GetPart(partRecords[record].part)) {
    part->status.hp = hp;
    part->status.maxHp = maxHp;
  }
}

void CMonsB0033::AISetup() {
  motion.stateBits |= kStateNoHpChange;
  attackState = 0;
  waitTimer = 0.0f;
  regrowLatch = atk6Used = coreFlag = refillStarted = 0;
  lastAttack = 0;
  refill = 0.0f;
  coreCounter = 0;
  freeTurn = coreActive = 0;
  work.queueRestTimer = 90.0f;
  thinkState.order.defaultCode = 3;
  if (status.hp >= 1.0f)
    SetBossCamera(15.0f, 0.6981317f, 0.0872665f, 3.5f, 0.0f, 1, 1, 1.25f, 2, &motion.position, 1, 1.0f, 1600.0f,
                  0.0f, 1, 0, 0, 0, 0.0f, 0.0f, 10.0f, 1.5f);
  ailmentImmuneMask = 0xFFFF;
  if (CGame* game = GetGame()) {
    game->currentBoss = this;
    game->bossBarCount = 1;
  }
  for (int32_t i = 0; i < 21; ++i)
    motions[i] = objectSetTable != nullptr ? objectSetTable->FindAnimeSet(motion.objectSetIndex, kMotionNames[i]) : -1;
  for (PartRecord& r : partRecords) r = {{nullptr, nullptr, nullptr}, -1, -1.0f, 0.0f};
  for (int32_t arm = 0; arm < 2; ++arm)
    for (int32_t n = 0; n < 3; ++n)
      partRecords[arm].nodes[n] = motion.model != nullptr ? FindModelNode(motion.model, kArmNodes[arm][n], 0) : nullptr;
  // Parts of type 0 are the arms, right first; type 1 at index 0 is the
  // body and at index 3 the core.
  int32_t arms = 0;
  for (int32_t i = 0; i < motion.partCount && motion.parts != nullptr; ++i) {
    const auto* part = dynamic_cast<const CSubAtari*>(motion.parts[i]);
    if (part == nullptr) continue;
    if (part->hpAbsolute == 0 && arms < 2) partRecords[arms++].part = i;
    if (part->hpAbsolute == 1 && i == 0) partRecords[kBody].part = i;
    if (part->hpAbsolute == 1 && i == 3) partRecords[kCore].part = i;
  }
  rightHook.Bind(*this, "Null_Rarm02");
  leftHook.Bind(*this, "Null_Larm02");
}

// Whole and missing arms have a breakTimer of -1, and a breaking arm has not begun to count
// brokenTime, so these give 0. The fraction is dropped: 290.9 reads as 290, not yet past a limit
// of 290.
int32_t CMonsB0033::ArmBrokenTime(int32_t arm) {
  const PartRecord& r = partRecords[arm];
  if (PartHp(arm) < 2.0f && r.breakTimer >= 0.0f) return static_cast<int32_t>(r.brokenTime);
  return 0;
}

void CMonsB0033::RestoreArm(int32_t arm) {
  PartRecord& r = partRecords[arm];
  r.brokenTime = 0.0f;
  r.breakTimer = -1.0f;
  CCharMgr* part = r.part >= 0 ? GetPart(r.part) : nullptr;
  if (part != nullptr) part->status.hp = part->status.maxHp;
  for (int32_t n = 0; n < 2; ++n) {
    if (r.nodes[n] == nullptr) continue;
    ClearNodeAttrFlags(r.nodes[n], kHideNode);
    PlayModelMotion(r.nodes[n], "default", static_cast<int>(r.nodes[n]->m_time), 0);
  }
  SASet* set = nullptr;
  if (part != nullptr && objectSetTable != nullptr &&
      objectSetTable->GetSASet(motion.objectSetIndex, r.part, &set) != 0 && set != nullptr)
    SetupPart(part, set);
}

// Partners with less than 1 HP are skipped, so the calls from Transform and later from
// ProcessDeath do not hit a dead one again. A living one takes damage equal to the HP it has left.
void CMonsB0033::KillPartners() {
  CGame* game = GetGame();
  if (game == nullptr) return;
  for (const char* name : {"e5300_1", "e5300_2"}) {
    CCharMgr* partner = AsCharMgr(game->FindObjectByKind(name));
    if (partner == nullptr || partner->GetParam(2) < 1.0f) continue;
    const Vec4 at = *partner->GetPos();
    partner->ApplyDamage(at, at, partner->GetParam(2), 0x100, 0);
  }
}

void CMonsB0033::SetNodeTint(ModelNode* node, const Vec4& tint) {
  if (node == nullptr) return;
  node->m_coladd = tint;
  for (int32_t i = 0; i < node->m_numchild; ++i) SetNodeTint(node->m_child[i], tint);
}

int CMonsB0033::Draw(void* renderContext, CTexMgr* texMgr, int32_t flags) {
  for (int32_t arm = 0; arm < 2; ++arm) {
    const PartRecord& r = partRecords[arm];
    if (r.breakTimer < 0.0f) continue;
    // From timer 0 to 6 the quotient is at least 1 and clamps to full glow; at 13.5 it is 7.5 / 15
    // = 0.5, and at 21 it is 0. A finished break stays at 21 and so keeps writing a zero tint,
    // which leaves no glow behind.
    const float c = PartHp(arm) < 2.0f ? std::clamp((kBreakTicks - r.breakTimer) / kGlowTicks, 0.0f, 1.0f) : 0.0f;
    const Vec4 tint{c, c, 0.5f * c, 0.0f};
    SetNodeTint(r.nodes[0], tint);
    SetNodeTint(r.nodes[1], tint);
  }
  return CCharMgr::Draw(renderContext, texMgr, flags);
}

int CMonsB0033::ProcessDeath(int32_t think) {
  if (motion.deathTimer <= 0.0f) {
    EnablePartAtari(-1, 0);
    ClearCharAtariFlags(this, kAtariHittable);
    KillPartners();
    StopEffects(kDeathEffects, std::size(kDeathEffects));
  }
  return CBossKUtils::ProcessDeath(*this, think);
}

// breakTimer gives three stages: -1 starts the break, below 21 runs it, and at 21 brokenTime
// counts up. At difficulty 1 and a step of 1, regrowth falls due 312 ticks after the break begins:
// 21 for the break and 291 to pass the limit of 290.
void CMonsB0033::StepArm(int32_t arm, float step) {
  PartRecord& r = partRecords[arm];
  if (r.part < 0 || PartHp(arm) >= 2.0f) return;
  if (r.breakTimer < 0.0f) {
    // The break waits until the boss is idle. PlanActions sees the same untouched breakTimer and
    // drops the state to kWait, so this wait ends with the next plan.
    if (attackState != kWait) return;
    r.breakTimer = 0.0f;
    GameMain* scene = GetGameMain();
    if (scene != nullptr && r.nodes[2] != nullptr) {
      Vec4 offset{};
      r.nodes[2]->m_world.GetTranslation(offset);
      offset = Vec4::Vec4XYZ(offset.x - motion.position.x, offset.y - motion.position.y,
                             offset.z - motion.position.z);
      CharEffectRequest e{};
      e.owner = this;
      e.effectId = kBreakEffect;
      e.offset = &offset;
      e.attachMode = 12;
      e.valueB = e.valueG = 1.0f;
      scene->PlayCharEffect(&e, nullptr);
    }
    for (int32_t n = 0; n < 2; ++n)
      if (r.nodes[n] != nullptr) PlayModelMotion(r.nodes[n], "dead", static_cast<int>(r.nodes[n]->m_time), 0);
    if (CGame* game = GetGame()) game->soundTable.PlaySEOrVoiceAt(kBreakSound, &motion.position.x, 100, 0, 0, 0, 1.0f, 0);
  } else if (r.breakTimer < kBreakTicks) {
    r.breakTimer += step;
    if (r.breakTimer >= kBreakTicks) {
      r.breakTimer = kBreakTicks;
      for (int32_t n = 0; n < 2; ++n)
        if (r.nodes[n] != nullptr) ClearNodeAttrFlags(r.nodes[n], kHideNode);
    }
  } else {
    r.brokenTime += step;
  }
}

void CMonsB0033::Transform() {
  motion.stateBits |= kStateTransforming;
  coreFlag = 1;
  thinkState.order.code = 2;
  thinkState.order.defaultCode = 2;
  EnablePartAtari(-1, 0);
  ClearCharAtariFlags(this, kAtariHittable);
  attackState = kTransform;
  ChangeAnimationByName("ANI_UNI4", -1, 1);
  KillPartners();
  // Think looks for label 2 in ANI_UNI4 later in the same call. Clearing the label keeps one left
  // by the old motion from starting the refill at once.
  layers[0].label = -1;
  SetPartHp(kRightArm, 0.0f, 0.0f);
  SetPartHp(kLeftArm, 0.0f, 0.0f);
  SetPartHp(kBody, 1.0f, 1.0f);
  StopEffects(kTransformEffects, std::size(kTransformEffects));
}

void CMonsB0033::StepCore(float step) {
  if (coreActive == 0) {
    // The core fight opens only when the refill has begun, has run down to exactly 0 and ANI_UNI4
    // is over; until then calls end here.
    if (refillStarted == 0 || refill != 0.0f || Is(GetAnimationName(0), "ANI_UNI4")) return;
    motion.stateBits &= ~(0x2u | kStateTransforming | kStateNoHpChange);
    coreActive = 1;
    thinkState.order.code = 3;
    thinkState.order.defaultCode = 1;
    for (float& t : work.countdowns) t = 0.0f;
    CCharMgr* core = partRecords[kCore].part >= 0 ? GetPart(partRecords[kCore].part) : nullptr;
    SASet* set = nullptr;
    if (core != nullptr && objectSetTable != nullptr &&
        objectSetTable->GetSASet(motion.objectSetIndex, partRecords[kCore].part, &set) != 0 && set != nullptr)
      SetupPart(core, set);
    if (partRecords[kCore].part >= 0) EnablePartAtari(partRecords[kCore].part, 1);
    SetCharAtariFlags(this, kAtariHittable);
    return;
  }
  float rate = 0.0f;
  // A moving plan sets freeTurn and turns at 22.5 degrees a tick. In the attacks, turning waits
  // for label 1 of the motion and uses the difficulty's rate: ANI_C_ATK2 at difficulty 1 gives 2.5
  // degrees.
  if (freeTurn != 0) {
    rate = attackState != kWait ? 0.1570797f : 0.3926992f;
  } else if (layers[0].label == 1) {
    const char* name = GetAnimationName(0);
    if (Is(name, "ANI_C_ATK1") || Is(name, "ANI_C_ATK2") || Is(name, "ANI_C_ATK3") || Is(name, "ANI_C_ATK3B")) {
      // The tenth character names the attack: "ANI_C_ATK3B" turns at the
      // third rate; any other character gives no turn.
      const char digit = name[9];
      if (digit >= '1' && digit <= '3') rate = TuningFor(Difficulty()).turnRates[digit - '1'] * kDegree;
    }
  }
  if (rate == 0.0f) return;
  motion.yaw = CBossKUtils::StepAngle(rate * step, motion.yaw, CBossKUtils::GetTargetYaw(*this));
  motion.targetYaw = motion.yaw;
}

int CMonsB0033::Think() {
  const float step = TickStep(*this);
  motion.stunPoints = 0;
  // Clamped to exactly 0, because PlanActions compares the timer with 0 by equality.
  if (waitTimer > 0.0f) waitTimer = std::max(waitTimer - step, 0.0f);
  if (coreFlag == 0) {
    StepArm(kRightArm, step);
    StepArm(kLeftArm, step);
    if (status.hp < 2.0f) Transform();
  } else {
    StepCore(step);
  }
  const char* name = GetAnimationName(0);
  // The label can stay at 1 for several ticks; the latch makes the restore happen once, and
  // PlanActions reopens it when it picks the next regrowth. The state tests work by exclusion, so
  // kRegrowBoth passes both and restores both arms.
  if (layers[0].label == 1 && regrowLatch == 0 &&
      (Is(name, "ANI_UNI1") || Is(name, "ANI_UNI2") || Is(name, "ANI_UNI3"))) {
    regrowLatch = 1;
    if (attackState != kRegrowLeft) RestoreArm(kRightArm);
    if (attackState != kRegrowRight) RestoreArm(kLeftArm);
  }
  if (layers[0].label == 2 && Is(name, "ANI_UNI4")) {
    // Consuming the label makes this run once. The core part's maximum also becomes the boss's
    // own; without a core part the old maximum serves.
    layers[0].label = -1;
    const float most = partRecords[kCore].part >= 0 && GetPart(partRecords[kCore].part) != nullptr
                           ? GetPart(partRecords[kCore].part)->status.maxHp
                           : status.maxHp;
    status.maxHp = most;
    refill = most;
    refillStarted = 1;
  }
  if (refill > 0.0f) {
    // The first tick drops the leftover HP to 0 and adds an unscaled 20; later ticks scale by the
    // step. A boss at 1 HP with 1000 to refill goes to 20, then to 40 at a step of 1.
    float a = std::min(refill, kRefillStep);
    if (status.hp >= kRefillStep)
      a *= step;
    else
      status.hp = 0.0f;
    status.hp += a;
    if (partRecords[kCore].part >= 0)
      if (CCharMgr* core = GetPart(partRecords[kCore].part)) core->status.hp = status.hp;
    refill -= a;
    // With a step below 1 the last remainder shrinks only by a fraction each tick, 10, 5, 2.5 at a
    // half step, while StepCore waits for exactly 0. Snapping the tail ends the refill.
    if (refill <= 0.0001f) refill = 0.0f;
  }
  return 1;
}

// Each fallback move needs a probe point inside the arena. From (0, 20) at yaw 0, the point 13
// behind is (0, 7) and permits kAtk5 in the outer bands, while 10 ahead is (0, 30) and rules out
// kDistance. With no test passed the result is kWait.
int32_t CMonsB0033::FarTests(int32_t band, float hpPercent) {
  const Vec4& at = motion.position;
  const float yaw = motion.yaw;
  if (WithinArena(Along(at, 13.0f, yaw + kPi)) && band >= 1 && Percent() < 25) return kAtk5;
  if (Percent() < 30) {
    const int32_t p = Percent();
    if (band == 0 && p < (hpPercent <= 50.0f ? 35 : 20) && WithinArena(Along(at, 10.0f, yaw))) return kDistance;
    if (WithinArena(Along(at, 8.0f, yaw + kPi))) return hpPercent <= 50.0f ? kRun : kWalk;
  }
  return kWait;
}

int32_t CMonsB0033::Choose(int32_t band, float diff, float hpPercent) {
  const bool rightWhole = PartHp(kRightArm) >= 2.0f;
  const bool leftWhole = PartHp(kLeftArm) >= 2.0f;
  if (!rightWhole && !leftWhole) {
    if (atk6Used == 0 || Percent() < 66) return kAtk6;
    return FarTests(band, hpPercent);
  }
  // One draw serves both tests: 0 to 24 tries the arm attacks, and what finds no arm there goes
  // on, like 25 to 44, to kAtk4 up close or kAtk3 farther off. From 45 up FarTests decides. Once
  // an arm is broken, kAtk2 and kAtk3 drop out.
  const int32_t p = Percent();
  bool secondTest = p >= 25;
  if (!secondTest) {
    if (band >= 1 && rightWhole && leftWhole && std::fabs(diff) < 0.0872665f) return kAtk2;
    // A target within 1 degree of straight ahead has no clear side, so a random bit picks one;
    // otherwise the sign of diff does. At 0.2 radians with both arms whole, the near band gives
    // kAtk1R and the others kAtk2R.
    const bool side = std::fabs(diff) < 0.0174533f ? (crt::rand() & 0x4000) != 0 : diff >= 0.0f;
    if (side && rightWhole) return band == 0 ? kAtk1R : kAtk2R;
    if (!side && leftWhole) return band == 0 ? kAtk1L : kAtk2L;
    secondTest = true;
  }
  if (band == 0) return p < 45 ? kAtk4 : FarTests(band, hpPercent);
  if (rightWhole && leftWhole && p < 45) return kAtk3;
  return FarTests(band, hpPercent);
}

void CMonsB0033::PlanCore() {
  const Tuning& tuning = TuningFor(Difficulty());
  thinkState.order.defaultCode = 3;
  motion.maxSpeed = 2.0f * motion.baseMaxSpeed;
  motion.turnSpeed = 3.0f * motion.baseTurnSpeed;
  const float goal = CBossKUtils::GetTargetYaw(*this);
  motion.targetYaw = goal;
  freeTurn = 0;
  const int32_t k = coreCounter++;
  Vec4 offset{};
  bool move = true;
  // Sixteen plans make one round. In each eight, 0 and 6 move along the target heading, 2 and 4
  // move off to a random side, and 1, 3 and 5 are kCoreAtk1. Plan 7 is kCoreAtk3, but plan 15 is
  // kCoreAtk2 and resets the counter.
  switch (k % 8) {
    case 0:
    case 6:
      freeTurn = 1;
      attackState = kWait;
      offset = Vec4::Vec4XYZ(0.0f, 16.0f, 0.0f);
      offset.RotateZ(goal + kPi + 0.2f * RandFloat() - 0.1f);
      motion.turnSpeed = 6.0f * motion.baseTurnSpeed;
      break;
    case 2:
    case 4: {
      freeTurn = 1;
      attackState = kWait;
      const float side = (crt::rand() & 0x4000) != 0 ? 0.33f * kPi : -0.33f * kPi;
      offset = Vec4::Vec4XYZ(0.0f, 21.0f, 0.0f);
      offset.RotateZ(goal + kPi + side);
      motion.turnSpeed = 9.0f * motion.baseTurnSpeed;
      break;
    }
    case 7: {
      attackState = kCoreAtk3;
      if (k + 1 > 15) {
        coreCounter = 0;
        attackState = kCoreAtk2;
      }
      if (attackState == kCoreAtk3) {
        ScriptValue v{};
        v.SetInt(tuning.coreValue - 1);
        SetInfo(&v, 34);
      }
      offset = Vec4::Vec4XYZ(0.0f, 10.0f, 0.0f);
      offset.RotateZ(attackState == kCoreAtk3 ? goal : goal + kPi);
      break;
    }
    default:
      attackState = kCoreAtk1;
      move = false;
      break;
  }
  if (move) SetPushVector(offset.x, offset.y, offset.z);
}

void CMonsB0033::PlanActions() {
  if (attackState == kTransform) freeTurn = 1;
  if (coreFlag != 0) {
    PlanCore();
    RequestAnimation(motions[attackState], -1, 1);
    return;
  }
  const Tuning& tuning = TuningFor(Difficulty());
  ScriptValue broken{};
  broken.SetInt((PartHp(kRightArm) < 2.0f ? 1 : 0) + 2 * (PartHp(kLeftArm) < 2.0f ? 1 : 0));
  SetInfo(&broken, 33);
  // A break that StepArm has not started yet. The part index must be tested, because a missing arm
  // reads as 0 HP and keeps a breakTimer of -1, which would hold the boss waiting forever.
  const bool freshBreak = (PartHp(kRightArm) < 2.0f && partRecords[kRightArm].part >= 0 &&
                           partRecords[kRightArm].breakTimer < 0.0f) ||
                          (PartHp(kLeftArm) < 2.0f && partRecords[kLeftArm].part >= 0 &&
                           partRecords[kLeftArm].breakTimer < 0.0f);
  // Each action is followed by a plan that only returns to waiting, so two actions do not chain
  // without the difficulty's pause between them.
  if (freshBreak || attackState != kWait) {
    attackState = kWait;
    waitTimer = tuning.waitAfterAttack;
    RequestAnimationByName("ANI_WAIT", -1, 1);
    return;
  }
  const int32_t t0 = ArmBrokenTime(kRightArm);
  const int32_t t1 = ArmBrokenTime(kLeftArm);
  const float limit = tuning.regrowAfter;
  int32_t state = kWait;
  // Broken times of 300 and 230 at a limit of 290 differ by 70, so both arms regrow although one
  // is not yet due. A whole arm counts 0, and since each limit exceeds 75 it is not drawn into the
  // other's regrowth.
  if ((t0 > limit || t1 > limit) && std::abs(t0 - t1) < kRegrowTogether)
    state = kRegrowBoth;
  else if (t0 > limit)
    state = kRegrowRight;
  else if (t1 > limit)
    state = kRegrowLeft;
  if (state != kWait) {
    regrowLatch = 0;
  } else {
    if (waitTimer != 0.0f) return;
    const float d = CBossKUtils::TargetDistSq(*this);
    // The bounds are the squares of 7 and 15, so a target 10 away gives 100 and band 1.
    const int32_t band = d <= 49.0f ? 0 : (d <= 225.0f ? 1 : 2);
    // The heading to the target as a yaw of the same kind as the facing.
    const float diff = CBossKUtils::AngleDiff(motion.yaw, CBossKUtils::GetTargetYaw(*this));
    const float hp = status.maxHp >= 1.0f ? status.hp * 100.0f / status.maxHp : 0.0f;
    // Up to three draws look for something other than waiting or the attack used last; moves may
    // repeat. The third draw stands whatever it is, so a repeat or a plain wait can still come
    // out.
    for (int32_t attempt = 0; attempt < 3; ++attempt) {
      state = Choose(band, diff, hp);
      if (state != kWait && !(state >= kAtk1R && state <= kAtk6 && state == lastAttack)) break;
    }
    if (state == kAtk6) atk6Used = 1;
    if (state >= kAtk1R && state <= kAtk6) lastAttack = state;
  }
  attackState = state;
  switch (state) {
    case kWalk:
      thinkState.order.defaultCode = 1;
      motion.maxSpeed = motion.baseMaxSpeed;
      motion.currentSpeed = 0.5f * motion.baseMaxSpeed;
      break;
    case kRun:
      thinkState.order.defaultCode = 1;
      motion.maxSpeed = motion.currentSpeed = motion.baseMaxSpeed;
      break;
    case kAtk5:
      thinkState.order.defaultCode = 1;
      motion.maxSpeed = motion.baseMaxSpeed;
      break;
    case kDistance: {
      thinkState.order.defaultCode = 3;
      motion.maxSpeed = 0.0f;
      Vec4 offset = Vec4::Vec4XYZ(0.0f, 18.0f, 0.0f);
      offset.RotateZ(0.4f * RandFloat() - 0.2f - motion.savedYaw);
      SetPushVector(offset.x, offset.y, offset.z);
      break;
    }
    default:
      thinkState.order.defaultCode = 3;
      motion.maxSpeed = 0.0f;
      break;
  }
  RequestAnimation(motions[attackState], -1, 1);
}
