// A boss fighting round the arena line x = 0: single attacks and short
// combos of steps and strikes by distance and HP, a special sequence twice
// in the fight after walking back to (0, 27), and effects of its own that
// it binds to eight parts so that they can be struck down.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "enemy/boss2/boss_base.h"
#include "enemy/boss2/boss_mixins.h"

constexpr int32_t kB006Motions = 13;
constexpr int32_t kB006EffectParts = 8;

class CMonsB006 : public CBossSAI_C, public CBossC_Camera {
public:
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int ProcessDeath(int32_t think) override;
  void AISetup() override;
  void PlanActions() override;
  int Think() override;

  // One tick of the special sequence while plan state 11 runs.
  void UpdateSpecial();
  // Queues the step of the direction (0 forward, 1 back, 2 right, 3 left;
  // 4 and 5 the first free one of an order by the map) with the rest, or
  // the step's own rest when it is below 0. 1.
  int32_t PushStep(int32_t direction, int32_t rest);
  void UpdateCamera();
  void SetCameraPreset(int32_t newMode, int32_t far, int32_t sub);
  // Binds the live effects of the boss's own id to free parts, moves the
  // bound parts with them and ends an effect whose part was struck.
  void UpdateEffectParts();
  void ReleaseEffectPart(int32_t slot);

  BossMotionEntry motionTable[kB006Motions]{};
  int32_t cameraMode = 0;
  int32_t cameraFar = 0;
  int32_t cameraSub = 0;
  float viewAngleStart = 0.0f, viewAngleGoal = 0.0f, viewAngleValue = 0.0f, viewAnglePos = 1.0f,
        viewAngleRate = 0.0f;
  float lookAtLimitStart = 0.0f, lookAtLimitGoal = 0.0f, lookAtLimitValue = 0.0f, lookAtLimitPos = 1.0f,
        lookAtLimitRate = 0.0f;
  float lookAtLimitTarget = 0.0f;
  Vec4 lookAtRing[4]{};
  int32_t lookAtCursor = 0;
  int32_t lookAtCount = 0;
  int32_t planState = 1;
  int32_t afterActionState = 2;
  int32_t restOverride = -1;
  int32_t specialCount = 0;
  int32_t stepDirection = 0;
  int32_t effectPartSerials[kB006EffectParts]{-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t specialRest = 0;
  float lastHp = 0.0f;
  uint32_t waitUntil = 0;
  int32_t waitRequest = 0;
  int32_t stateAfterWait = 2;
  float waitSpeedFactor = 1.0f;

private:
  // One state of the machine; true when the next state runs in this call.
  bool RunState();
  void Decide();
  void RunCombo();
  void AttackTail();
  void QueueEntry(int32_t entry, int32_t rest);
  void ClearWorkVariables();
  bool Playing(int32_t entry);
  void StunGuardOff();
};
