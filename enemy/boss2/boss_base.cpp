/*
 * Keeps the clock, timers, motion tracking and stun guard that a family of bosses shares, and
 * gives them helpers for turning, effects, party lookup and bone rotation. The set-up resets that
 * state and finds the wait motion, so it must come before a motion table is filled or a turn is
 * ordered. Each update of an activated boss takes the elapsed time first, runs the timers down by
 * it, reports a changed motion and handles the guard before the monster update. The rotator works
 * apart from this, on its own clock reading.
 */
#include "enemy/boss2/boss_base.h"

#include <algorithm>
#include <cmath>

#include "chardef/object_set.h"
#include "core/math/math_constants.h"
#include "core/table/number.h"
#include "effect/scene_fade.h"
#include "field/camera_system.h"
#include "game/effects/char_effect.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/motion_clip.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"

namespace {

constexpr float kDegToRad = 0.0174533f;
constexpr int32_t kOrderTurn = 9;
constexpr uint32_t kStunGuardFlag = 0x1;
constexpr int32_t kScriptIntBase = 33;
constexpr float kWrapPi = 3.141593f;

// Moves the angle toward its target by d, then holds it within the limits.
void StepAxis(BoneRotator::Axis& a, float step) {
  const float d = a.speed * step;
  // Snapping when the step exceeds the rest prevents overshoot: from 0.10 to 0.25 with d = 0.10
  // the angle becomes 0.20, then 0.25.
  if (d > std::fabs(a.target - a.angle))
    a.angle = a.target;
  else if (a.angle != a.target)
    a.angle += a.target > a.angle ? d : -d;
  // The limits come last and win over the target; with both at 0, as Attach leaves them, the angle
  // stays 0.
  a.angle = std::max(a.lower, a.angle);
  a.angle = std::min(a.upper, a.angle);
}

}  // namespace

int CBossSAI_C::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  if (work.activated != 0) {
    const float clock = motion.globalTimer;
    bossClockDelta = std::max(clock - bossClockLast, 0.0f);
    for (float& t : bossTimer) t = t > bossClockDelta ? t - bossClockDelta : 0.0f;
    bossClockLast = clock;
    const int32_t cur = GetAnimation(-1);
    // The handler runs after the timers and before lastMotionIndex changes. The set-up leaves that
    // at -1, so the first motion found is reported too.
    if (cur != lastMotionIndex) OnMotionChanged(cur, lastMotionIndex);
    lastMotionIndex = cur;
    if (stunGuard != 0) {
      // Wide arithmetic: a threshold at either end of the range stays in it.
      const int64_t threshold = motion.stunResistance;
      int64_t points = motion.stunPoints;
      if (points >= threshold) points = threshold - 1;
      // With a threshold of 3200, 5000 points are cut to 3199 and then lose 100, leaving 3099;
      // each later update under the guard drains another 100, down to 0.
      points -= threshold >> 5;
      motion.stunPoints = static_cast<int32_t>(std::clamp<int64_t>(points, 0, INT32_MAX));
      SetActFlag2(-1, kStunGuardFlag);
    } else {
      ResetActFlag2(-1, kStunGuardFlag);
    }
  }
  return CMonster::Update(think, lastTick, alwaysActive);
}

int CBossSAI_C::ProcessDeath(int32_t think) {
  LetGoAsCurrentBoss();
  CCharMgr::ProcessDeath(think);
  return 0;
}

void CBossSAI_C::FillMotionTable(BossMotionEntry* table, const BossMotionName* names, int32_t count) const {
  const ObjectSet* set = objectSetTable != nullptr ? objectSetTable->GetObjectSet(motion.objectSetIndex) : nullptr;
  // Entry 0 is written even for a count of 0, so the table needs room for one; names[0] is not
  // read.
  table[0] = waitMotion;
  for (int32_t i = 1; i < count; ++i) table[i] = {set != nullptr ? set->FindAnimeSet(names[i].name) : -1, names[i].opcode};
}

void CBossSAI_C::AISetup() {
  const ObjectSet* set = objectSetTable != nullptr ? objectSetTable->GetObjectSet(motion.objectSetIndex) : nullptr;
  waitMotion = {set != nullptr ? set->FindAnimeSet("ANI_WAIT") : -1, kStandOpcode};
  GameMain* scene = GetGameMain();
  const int32_t difficulty = scene != nullptr ? scene->GetDifficulty() : 2;
  // Without a scene the difficulty is 2 and the tier 0; difficulty 0 gives -2, held at -1, and 5
  // gives 3, held at 2.
  difficultyTier = std::clamp(difficulty - 2, -1, 2);
  motion.modelScaleH = motion.modelScaleV = 1.0f;
  ailmentImmuneMask = 0xFFFF;
  for (int32_t& w : bossWork) w = 0;
  lastHpPercent = GetHpPercent();
  swoonFlag = 0;
  bossClockLast = motion.globalTimer;
  lastMotionIndex = -1;
  for (float& t : bossTimer) t = 0.0f;
  bossClockDelta = 0.0f;
  stunGuard = 0;
}

int32_t CBossSAI_C::GetHpPercent() {
  const float most = GetParam(1);
  if (most < 1.0f) return 0;
  // The fraction is cut off, so 1 HP of 300 reads as 0 per cent: a result of 0 does not prove that
  // the boss is dead.
  return std::clamp(TruncToInt(GetParam(2) * 100.0f / most), 0, 100);
}

void CBossSAI_C::TurnToTarget(float limitA, float limitB, int32_t ticks) {
  const CCharMgr* target = motion.target;
  if (target == nullptr) return;
  const Vec4& own = motion.position;
  const Vec4* at = const_cast<CCharMgr*>(target)->GetPos();
  const float tx = at->x - own.x;
  const float ty = at->y - own.y;
  if (tx * tx + ty * ty == 0.0f) return;
  // The limits are sorted, so 170 and -170 mean the wide window through 0, not the narrow one
  // across 180.
  const float lo = std::max(std::min(limitA, limitB), -180.0f) * kDegToRad;
  const float hi = std::min(std::max(limitA, limitB), 180.0f) * kDegToRad;
  const float dx = -tx;
  const float dy = -ty;
  float yaw;
  if (std::fabs(dy) < 0.0001f) {
    yaw = std::atan2(dx, dy);
  } else {
    yaw = std::atan(dx / dy);
    // atan covers only half the circle, so a negative dy shifts the result by half a turn: dx = dy
    // = -3 gives 0.785 - 3.142, about -2.356.
    if (dy < 0.0f) yaw += dx >= 0.0f ? kWrapPi : -kWrapPi;
  }
  const float goal = std::min(hi, std::max(lo, yaw));
  thinkState.order.code = kOrderTurn;
  thinkState.order.timer = static_cast<uint32_t>(ticks);
  thinkState.order.facingHeading = goal;
  thinkState.facingMode = kFacingFree;
  thinkState.facingTimer = static_cast<uint32_t>(ticks);
  if (std::fabs(goal - motion.yaw) < 0.001f && GetAnimation(-1) != waitMotion.index)
    RequestAnimation(waitMotion.index, -1, 1);
}

int32_t CBossSAI_C::StartEffect(int32_t id, uint32_t flags, uint32_t flags2, float scale, uint32_t extra,
                                const Vec4* position, const Mat44* node) {
  CharEffectRequest r{};
  r.owner = this;
  r.effectId = static_cast<uint32_t>(id);
  r.side = static_cast<uint8_t>((kind & 0x3) != 0 ? 12 : 3);
  r.flags = flags;
  r.classBits = flags2;
  r.position = position;
  r.node = node;
  r.valueB = scale;
  r.attributes = extra;
  r.attachMode = 2;
  r.valueE = static_cast<int16_t>(layers[0].hitStopTime);
  r.valueF = static_cast<int16_t>(layers[0].hitSlowTime);
  r.valueG = GetHitFloatPow();
  if (GameMain* scene = GetGameMain()) scene->PlayCharEffect(&r, nullptr);
  // The id comes back even when there is no scene and nothing was played.
  return id;
}

int32_t CBossSAI_C::GetScriptInt(int32_t n) {
  ScriptValue v{};
  GetInfo(&v, kScriptIntBase + n);
  return GetArgInt(v);
}

bool RollPercent(int32_t chance) {
  if (chance < 1) return false;
  if (chance > 99) return true;
  return crt::rand() % 100 < chance;
}

int32_t GetActiveParty(CCharMgr* out[4]) {
  for (int32_t i = 0; i < 4; ++i) out[i] = nullptr;
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  if (game == nullptr || scene == nullptr) return 0;
  int32_t count = 0;
  int32_t next = 1;
  for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
    const int32_t member = scene->ActiveParty[slot];
    if (member < 0 || member >= kPartyMemberCount) continue;
    CCharMgr* c = game->partyChars.entries[member].character;
    if (c == nullptr) continue;
    if (scene->MemberState[member] == kMemberLeader) {
      // Entry 0 is kept for the leader. With none among the slots it stays null while the others
      // fill from 1, so callers must test the entries for null rather than read the first count of
      // them.
      out[0] = c;
    } else if (next < 4) {
      out[next++] = c;
    } else {
      continue;
    }
    ++count;
  }
  return count;
}

int32_t GetEngagedParty(CCharMgr* out[4]) {
  for (int32_t i = 0; i < 4; ++i) out[i] = nullptr;
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  if (game == nullptr || scene == nullptr) return 0;
  int32_t count = 0;
  for (int32_t slot = 0; slot < kActivePartySlots && count < 4; ++slot) {
    const int32_t member = scene->ActiveParty[slot];
    if (member < 0 || member >= kPartyMemberCount) continue;
    const int32_t st = scene->MemberState[member];
    if (st != kMemberInParty && st != kMemberLeader) continue;
    // Entries are packed here, so out[0] to out[count - 1] are not null.
    if (CCharMgr* c = game->partyChars.entries[member].character) out[count++] = c;
  }
  return count;
}

int32_t FindMotion(CCharMgr* c, const char* name) {
  const ObjectSet* set =
      c->objectSetTable != nullptr ? c->objectSetTable->GetObjectSet(c->motion.objectSetIndex) : nullptr;
  return set != nullptr ? set->FindAnimeSet(name) : -1;
}

void SetAllAtariParams(CCharMgr* character, float value) {
  for (int32_t p = 1; p <= 7; ++p) character->SetAtariParam(-1, p, value);
}

void PlayModelMotionAtFrame(ModelNode* model, const char* clip, int32_t flag) {
  if (model == nullptr) return;
  const float frame = model->m_timesrc != nullptr ? *model->m_timesrc : model->m_time;
  PlayModelMotion(model, clip, TruncToInt(frame), flag);
}

bool BoneRotator::Attach(CCharMgr* who, const char* nodeName) {
  owner = who;
  const bool named = nodeName != nullptr && nodeName[0] != '\0';
  node = named && who != nullptr ? FindModelNode(who->motion.model, nodeName, 0) : nullptr;
  clockLast = who != nullptr ? who->motion.globalTimer : 0.0f;
  // Without an owner Update never replaces this, so each call counts as one tick.
  step = 1.0f;
  matrix.SetIdentity();
  x = y = z = Axis{};
  // The node keeps the address of this object's matrix, so the rotator must not move or go away
  // while the node still uses it.
  if (node != nullptr) node->m_override = &matrix;
  return !named || node != nullptr;
}

void BoneRotator::Update() {
  if (owner != nullptr) {
    step = owner->motion.globalTimer - clockLast;
    clockLast = owner->motion.globalTimer;
  }
  StepAxis(y, step);
  StepAxis(x, step);
  StepAxis(z, step);
  Mat44 rz, rx, ry;
  MatRotationZ(rz, z.angle);
  MatRotationX(rx, x.angle);
  MatRotationY(ry, y.angle);
  rz.Mul(matrix, rx);
  matrix.Mul(matrix, ry);
}

namespace {

// Into [-pi, pi): an angle already there stands, so that -pi stays; any
// other, however far or not finite, takes the shared wrap.
float WrapTarget(float angle) {
  if (angle >= -kWrapPi && angle < kWrapPi) return angle;
  return WrapAngle(angle);
}

}  // namespace

// A target of 3.5 becomes about -2.78, and the axis travels there along the number line, from a
// positive angle down through 0, not by the shorter way round.
void BoneRotator::SetTargetZ(float angle) { z.target = WrapTarget(angle); }

void BoneRotator::SetLimitsX(float lower, float upper) {
  x.lower = lower;
  x.upper = upper;
}

// A negative speed would drive the angle away from its target in StepAxis.
void BoneRotator::SetSpeedX(float speed) { x.speed = std::fabs(speed); }

void BoneRotator::SetTargetX(float angle) { x.target = WrapTarget(angle); }
