// A boss holding one end of an arena laid out along y: it fights in pairs
// of four attacks chosen by distance, aims one shot at the controlled
// character, is forced into its blast by heavy damage to its weak parts and
// speaks four battle lines.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "enemy/boss2/boss_base.h"
#include "enemy/boss2/boss_mixins.h"

constexpr int32_t kB0042Motions = 5;

class CMonsB0042 : public CBossSAI_C, public CBossC_Camera {
public:
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int ProcessDeath(int32_t think) override;
  void AISetup() override;
  void PlanActions() override;
  int Think() override;

  void UpdateCamera();
  void ApplyCameraPreset(int32_t preset, int32_t zone, int32_t arg);
  void UpdateVoices();

  BossMotionEntry motionTable[kB0042Motions]{};
  int32_t cameraPreset = 0;
  int32_t cameraZone = 0;
  int32_t cameraArg = 0;
  Vec4 lookRing[4]{};
  int32_t lookRingIndex = 0;
  int32_t lookRingCount = 0;
  int32_t planMode = 0;
  int32_t returnMode = 2;
  int32_t restOverride = -1;
  int32_t comboFirst = 2;
  int32_t comboSecond = 2;
  int32_t voiceFlags = 0;
  int32_t partyActionTicks = 0;
  int32_t damageVoiceCount = 0;
  float lastHp = 0.0f;
  uint32_t turnDeadline = 0;
  int32_t turnTicks = 0;
  int32_t turnNextMode = 2;
  float turnSpeed = 1.0f;

private:
  // One pass of the mode loop; false when the plan ends for this call.
  bool RunMode();
  // Turns first, then queues the entry with the rest set for it, else
  // (rand() & 3) + restBase: false once it left the plan for the turn or
  // the queue.
  bool Attack(int32_t entry, int32_t restBase, float speed);
  void Decide();
  void ClearWorkVariables();
  bool Playing(int32_t entry);
};
