/*
 * Supplies the angle, targeting, stun and bookkeeping helpers that bosses of this family call from
 * their own think and plan steps. Angles are wrapped into one turn and then folded to the shorter
 * side; AngleDiff does both, and SmoothLerpAngle builds on it. LockStun and UnlockStun work as a
 * pair through stunLockOn and the saved threshold.
 */
#include "enemy/boss3/boss_kutils.h"

#include <cmath>
#include <cstring>

#include "core/math/math_constants.h"
#include "core/math/vector.h"
#include "game/scene/game.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"
#include "shell/frame_step.h"

namespace {

constexpr float kTinyT = 1.1920929e-7f;
constexpr float kNearlyOne = 0.9999999f;
constexpr int32_t kStunLockThreshold = 999999;
constexpr uint32_t kUnstunnableFlag = 0x1;

float Wrap2Pi(float a) {
  // Infinity would keep the loops below running forever, so a value that is not finite is handed
  // back unchanged.
  if (!std::isfinite(a)) return a;
  // Large angles are reduced in one go, leaving the loops only a few turns to remove.
  if (std::fabs(a) > 4.0f * kTwoPi) a = std::fmod(a, kTwoPi);
  while (a < 0.0f) a += kTwoPi;
  while (a > kTwoPi) a -= kTwoPi;
  return a;
}

// Corrects by one turn at most, which is enough for the difference of two angles already wrapped
// into 0 to 2pi.
float FoldPi(float a) {
  if (a < -kPi) return a + kTwoPi;
  if (a > kPi) return a - kTwoPi;
  return a;
}

float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

}  // namespace

// The node keeps a pointer to the matrix inside this hook, so the hook must stay at the same
// address for as long as the node uses it.
int32_t NodeMatrixHook::Bind(CCharMgr& owner, const char* nodeName) {
  node = owner.motion.model != nullptr ? FindModelNode(owner.motion.model, nodeName, 0) : nullptr;
  if (node == nullptr) return 0;
  node->m_override = &matrix;
  return 1;
}

float CBossKUtils::SmoothLerp(const float* from, const float* to, const float* t) {
  if (*t <= 0.0f || *t < kTinyT) return *from;
  if (*t >= 1.0f || *t > kNearlyOne) return *to;
  return *from + (*to - *from) * Smooth(*t);
}

float CBossKUtils::SmoothLerpAngle(float from, float to, float t) {
  const float d = AngleDiff(from, to);
  // The start is rebuilt from the goal so that the path never crosses the wrap. From 350 to 10
  // degrees, d is 20 and start is -10, giving 0 halfway. The result may therefore be negative.
  const float start = to - d;
  if (t <= 0.0f || t < kTinyT) return start;
  if (t >= 1.0f || t > kNearlyOne) return to;
  return start + d * Smooth(t);
}

float CBossKUtils::AngleDiff(float a, float b) { return FoldPi(Wrap2Pi(b) - Wrap2Pi(a)); }

float CBossKUtils::StepAngle(float limit, float current, float goal) {
  if (current == goal) return Wrap2Pi(goal);
  if (limit == 0.0f || limit >= kPi) return Wrap2Pi(current);
  if (limit < 0.0f) {
    if (limit < -kPi) return Wrap2Pi(goal + kPi);
    // Turning away is done by aiming half a turn past the goal; the limit keeps its negative sign.
    goal += kPi;
  }
  const float g = Wrap2Pi(goal);
  // Both directions are tried and the one that ends nearer the goal wins. From 340 degrees toward
  // 20 with a limit of 10, up leaves 30 and down leaves 50, so the result is 350.
  const float up = std::fabs(FoldPi(Wrap2Pi(current + limit) - g));
  const float down = std::fabs(FoldPi(Wrap2Pi(current - limit) - g));
  float result;
  if (down > up)
    result = limit >= up ? goal : current + limit;
  else
    result = limit >= down ? goal : current - limit;
  return Wrap2Pi(result);
}

Vec4 CBossKUtils::FarRingPoint(Vec4 (*at)(float angle), const Vec4& from, float minDistSq) {
  constexpr int32_t kTries = 64;
  Vec4 p{};
  for (int32_t t = 0; t < kTries; ++t) {
    p = at(static_cast<float>(crt::rand()) / 32767.0f * kTwoPi);
    const float dx = p.x - from.x, dy = p.y - from.y;
    if (dx * dx + dy * dy > minDistSq) break;
  }
  return p;
}

float CBossKUtils::GetTargetYaw(CCharMgr& monster) {
  CCharMgr* target = monster.motion.target != nullptr ? monster.motion.target : GetLeaderChar();
  if (target == nullptr) return monster.motion.yaw;
  const Vec4& own = *monster.GetPos();
  const Vec4& other = *target->GetPos();
  // The vector runs from the target to the monster, the reverse of TargetDistSq; swapping it would
  // turn the boss around.
  return CalcAngle2D(own.x - other.x, own.y - other.y);
}

float CBossKUtils::TargetDistSq(CCharMgr& monster) {
  CCharMgr* target = monster.motion.target != nullptr ? monster.motion.target : GetLeaderChar();
  if (target == nullptr) return 0.0f;
  const Vec4& own = *monster.GetPos();
  const Vec4& other = *target->GetPos();
  const float dx = other.x - own.x;
  const float dy = other.y - own.y;
  return dx * dx + dy * dy;
}

int32_t CBossKUtils::Difficulty() {
  const CGame* game = GetGame();
  return game != nullptr ? game->GetDifficulty() : 1;
}

float CBossKUtils::TickStep(const CCharMgr& monster) {
  return static_cast<float>(GetFrameStep()) * monster.timeScale;
}

void CBossKUtils::ClearReviveState(CMonster& character) { character.ClearCombatMemory(); }

int CBossKUtils::ProcessDeath(CBossSAI& monster, int32_t think) {
  monster.LetGoAsCurrentBoss();
  // The qualified call skips virtual dispatch. A plain call would re-enter the boss's override,
  // which itself calls this helper.
  monster.CCharMgr::ProcessDeath(think);
  return 0;
}

void CBossKUtils::LockStun() {
  // A second lock must not run, or the saved threshold would be overwritten by the huge locked
  // one.
  if (stunLockOn == 1) return;
  stunLockOn = 1;
  savedStunThreshold = static_cast<uint32_t>(motion.stunResistance);
  motion.stunResistance = kStunLockThreshold;
  motion.stunPoints = 0;
  SetActFlag2(-1, kUnstunnableFlag);
}

void CBossKUtils::UnlockStun() {
  // Without a matching lock the saved value is not a real threshold, so nothing is restored.
  // Points gathered while locked are dropped below.
  if (stunLockOn == 0) return;
  stunLockOn = 0;
  motion.stunResistance = static_cast<int32_t>(savedStunThreshold);
  motion.stunPoints = 0;
  ResetActFlag2(-1, kUnstunnableFlag);
}

void CBossKUtils::ClearPlanInfo() {
  ScriptValue v{};
  v.SetInt(0);
  for (int32_t i = 33; i <= 36; ++i) SetInfo(&v, i);
  v.SetFloat(0.0f);
  for (int32_t i = 29; i <= 32; ++i) SetInfo(&v, i);
}

void CBossKUtils::QueueSoleAction(uint8_t opcode) {
  ClearActions();
  PushAction(opcode, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  work.restAfterQueue = 0.0f;
}

// Zero marks a dealt card, so it can't be a card's value. A deck of 2, 1, 3 deals in that order
// and sets last with the 3; refilling is left to the caller.
int32_t CBossKUtils::DealCard(int32_t* deck, int32_t size, bool* last) {
  *last = false;
  for (int32_t i = 0; i < size; ++i) {
    if (deck[i] == 0) continue;
    const int32_t card = deck[i];
    deck[i] = 0;
    *last = i == size - 1;
    return card;
  }
  return 0;
}

CMonster* CBossKUtils::FindBoss(const char* bossKind) {
  CGame* game = GetGame();
  if (game == nullptr) return nullptr;
  return dynamic_cast<CMonster*>(AsCharMgr(game->FindObjectByKind(bossKind)));
}

int32_t CBossKUtils::RegisterMinion(CCharMgr** table, int32_t size, CCharMgr& minion, int32_t digitAt,
                                    int32_t firstDigit) {
  // For a name ending in _2 with digitAt on that digit and firstDigit 1, the index is 1. The name
  // must reach digitAt, and a later minion with the same digit replaces the earlier one.
  const int32_t index = minion.typeName[digitAt] - '0' - firstDigit;
  if (index < 0 || index >= size) return 0;
  table[index] = &minion;
  return 1;
}
