// A boss with five armoured cores (both feet, both hands, the head) that
// take damage only while its motions hold them open. Breaking both foot
// cores knocks it down; breaking both hand cores while it is down knocks it
// further and opens the head. It fights in single attacks and pairs chosen
// by the side of the arena it stands on, and runs a charge, a long attack
// that fails when a core breaks during its wind-up and a move to one of
// three arena points itself, tick by tick.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "enemy/boss2/boss_base.h"
#include "enemy/boss2/boss_mixins.h"

struct ModelNode;

struct B004Core {
  CCharMgr* part;
  int32_t index;  // 0..4: the part number and its sub-hit volume entry
  float savedDefence;
  int32_t state;   // 0 closed cooling down, 1 closed ready, 2 opening, 3 open, 4 broken now, 5 broken
  float openTime;  // ticks; 1000 or more: until told otherwise
  float delay;     // ticks until the next light change
  int32_t lightId;
  uint8_t broken;
  uint8_t open;
  ModelNode* node;
  int32_t effectOpen;
  int32_t effectBreak;
  int32_t effectGlow;
  float glowPeriod;
  float glowLast;
  float glowPhase;
};

constexpr int32_t kB004Motions = 17;
constexpr int32_t kB004Cores = 5;
constexpr int32_t kB004MovePoints = 3;

class CMonsB004 : public CBossSAI_C, public CBossC_Camera {
public:
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int ProcessDeath(int32_t think) override;
  void AISetup() override;
  void PlanActions() override;
  int Think() override;

  void UpdateCamera();
  void UpdateYawOffset();
  void UpdateCores();
  void StepCore(B004Core& core, float footCommand, float handCommand);
  void SetCoreLight(B004Core& core, int32_t look);
  void SetPartOpen(B004Core& core, bool open);
  void RestorePart(B004Core& core, bool open);
  void StepKnockDown();
  void ApplyCameraPreset(int32_t preset, int32_t zone, int32_t arg);
  void RunReposition();
  void EndSequence();
  void StopBossEffects();
  // The decision of mode 2: the next mode, or a combination for mode 15.
  void Decide();

  BossMotionEntry motionTable[kB004Motions]{};
  int32_t cameraPreset = 0;
  int32_t cameraZone = 0;
  int32_t cameraArg = 0;
  float yawOffsetStart = 0.0f;
  float yawOffsetTarget = 0.0f;
  float yawOffset = 0.0f;
  float yawOffsetPos = 1.0f;
  float yawOffsetRate = 0.0f;
  Vec4 lookRing[4]{};
  int32_t lookRingIndex = 0;
  int32_t lookRingCount = 0;
  int32_t planMode = 0;
  int32_t returnMode = 2;
  int32_t restOverride = -1;
  int32_t comboFirst = 2;
  int32_t comboSecond = 2;
  int32_t lastMode = 0;
  int32_t atk6Rest = 0;
  int32_t atk5Rest = 0;
  int32_t intactAtStart = 0;
  float baseRunSpeed = 0.0f;
  int32_t repositionRest = 0;
  Vec4 moveDestination{};
  Vec4 movePoints[kB004MovePoints]{};
  int32_t sideChoice = 2;
  B004Core cores[kB004Cores]{};
  int32_t knockState = 0;
  uint32_t turnDeadline = 0;
  int32_t turnTicks = 0;
  int32_t turnNextMode = 2;
  float turnSpeed = 1.0f;

private:
  // One pass of the mode loop; false when the plan ends for this call.
  bool RunMode();
  // Queues the entry with the rest and leaves for the return mode.
  void Queue(int32_t entry, int32_t rest);
  void TurnFirst();
  bool Playing(int32_t entry);
  void ChangeTo(int32_t entry);
  int32_t IntactCores() const;
  void GetUp();
  void Recover();
  void SetWorkFloat(int32_t n, float value);
  float WorkFloat(int32_t n);
};
