/*
 * Gives the bosses small per-tick steps for turning, camera aiming, easing and combinations,
 * keeping their progress in words that the caller owns and passes by reference. The caller must
 * set those words up and hand in the same ones each time, since nothing is remembered here.
 */
#include "enemy/boss2/boss_kit.h"

#include <algorithm>
#include <cmath>

#include "enemy/boss2/boss_base.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "game/scene/game_main.h"

namespace {

constexpr uint32_t kStunGuardActFlag = 0x1;

}  // namespace

int32_t RestOrDraw(int32_t restOverride, int32_t mask, int32_t base) {
  // A mask of 15 and a base of 10 give 10 to 25.
  return restOverride >= 0 ? restOverride : (crt::rand() & mask) + base;
}

bool RunTurnWait(CBossSAI_C* boss, uint32_t& deadline, int32_t& ticks, float speed, float limitA, float limitB) {
  const uint32_t now = boss->thinkState.updateCounter;
  if (ticks != 0) {
    // At counter 100 with 20 ticks the deadline is 120; clearing ticks keeps later calls from
    // pushing it back.
    deadline = now + static_cast<uint32_t>(ticks);
    ticks = 0;
  }
  boss->motion.speedFactor = speed;
  boss->TurnToTarget(limitA, limitB, (crt::rand() & 7) + 10);
  return now >= deadline;
}

Vec4 PushLookRing(Vec4 (&ring)[4], int32_t& index, int32_t& count, const Vec4& point) {
  index &= 3;
  ring[index] = point;
  index = (index + 1) & 3;
  if (count < 4) ++count;
  if (count < 1) count = 1;
  Vec4 sum{};
  // The filled slots are taken to be 0 to count - 1, which holds when index and count both start
  // at 0.
  for (int32_t i = 0; i < count; ++i) sum = sum.Add(ring[i]);
  const float k = 1.0f / static_cast<float>(count);
  return Vec4{sum.x * k, sum.y * k, sum.z * k, 1.0f};
}

void PullLookWithin(Vec4& look, const Vec4& from, float reach) {
  const float dx = look.x - from.x;
  const float dy = look.y - from.y;
  const float dist = std::sqrt(dx * dx + dy * dy);
  if (dist <= reach) return;
  const float k = reach / std::max(dist, 0.01f);
  look.x = from.x + dx * k;
  look.y = from.y + dy * k;
}

void StepCombination(int32_t& planMode, int32_t& restOverride, int32_t& comboStep, int32_t& sequenceStep,
                     int32_t first, int32_t second) {
  const int32_t step = comboStep;
  if (step == 0) {
    planMode = first;
    // Step 1 does not touch the rest, so this 0 also serves the second mode unless the caller
    // changes it.
    restOverride = 0;
  } else if (step == 1) {
    planMode = second;
  } else {
    planMode = 0;
  }
  comboStep = step + 1;
  sequenceStep = 0;
}

float StepEased(float& start, float& goal, float& value, float& position, float rate, float newGoal) {
  // Starting from the current value avoids a jump, but a goal that changes on every call keeps the
  // position near 0. From 0 to 10 at position 0.25 the weight is 0.15625 and the value 1.5625.
  if (newGoal != goal) {
    start = value;
    goal = newGoal;
    position = 0.0f;
  }
  position = std::clamp(position + static_cast<float>(GetFrameStep()) * rate, 0.0f, 1.0f);
  const float t = position;
  value = start + (goal - start) * (3.0f * t * t - 2.0f * t * t * t);
  return value;
}

bool CameraPresetRecord::Change(int32_t newPreset, int32_t newZone, int32_t newArg) const {
  if (*preset == newPreset && *zone == newZone && *arg == newArg) return false;
  *preset = newPreset;
  *zone = newZone;
  *arg = newArg;
  return true;
}

int32_t StartNodeEffect(CCharMgr* owner, int32_t id, ModelNode* node) {
  return node != nullptr ? RequestEffectOn(*owner, id, &node->m_world) : -1;
}

void EngageStunGuard(CBossSAI_C* boss) {
  if (boss->stunGuard == 1) return;
  boss->stunGuard = 1;
  const int64_t threshold = boss->motion.stunResistance;
  // Done here as well as in the boss's update, so that the guard holds at once and not from the
  // next update.
  if (boss->motion.stunPoints >= threshold) boss->motion.stunPoints = static_cast<int32_t>(threshold - 1);
  boss->SetActFlag2(-1, kStunGuardActFlag);
}

void ShovePartyBehind(const CCharMgr* boss, const Vec4& add) {
  CCharMgr* party[4];
  GetEngagedParty(party);
  for (CCharMgr* c : party)
    if (c != nullptr && c->GetPos()->y > boss->motion.position.y) AddPendingDisplacement(c, add);
}

bool GlobalFlagsSet(uint8_t bits) {
  const CGLOBAL* global = GetGlobalObject();
  return global != nullptr && (global->flags & bits) != 0;
}
