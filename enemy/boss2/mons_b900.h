// A standing boss that drives the special camera through five fixed
// presets, queues one attack at a time (far, near or the sweep) and, below
// half HP, fights in series and every eighth attack rains shots around its
// target.
#pragma once

#include <cstdint>

#include "enemy/boss2/boss_base.h"

constexpr int32_t kB900Motions = 9;

class CMonsB900 : public CBossSAI_C {
public:
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int ProcessDeath(int32_t think) override;
  void AISetup() override;
  void PlanActions() override;
  int Think() override;

  // Applies camera preset n (1..5) unless it is the current one; any other
  // n ends the special camera.
  void SetCamera(int32_t n);
  // A near attack (entry 0 chooses) and a stand (below 0: drawn). 1.
  int32_t QueueNearAttack(int32_t stand, int32_t entry);
  // A far attack (entry 0 chooses) and a stand (below 0: drawn); 0 when the
  // target is far and the skip chance succeeds.
  int32_t QueueFarAttack(int32_t stand, int32_t entry, int32_t skipChance);

  BossMotionEntry motionTable[kB900Motions]{};
  int32_t cameraMode = 0;
  int32_t planMode = 1;
  float lastShotClock = 0.0f;
  uint32_t turnDeadline = 0;
  int32_t turnTicks = 0;
  int32_t turnNextMode = 2;
  float turnSpeed = 1.0f;

private:
  // One pass of the mode loop; false when the plan ends for this call.
  bool RunMode();
  void Decide();
  bool RunSeries();
  void EndCase(int32_t ticks);
  void QueueWithStand(int32_t opcode, int32_t stand);
  void ClearWorkVariables();
  void Rain();
};
