// A boss fought in two phases: first with its head and tail open, then,
// after a push that throws the party back at half HP, with its body parts
// open and faster. It calls minions that appear along the arena wall and
// heal it when they reach it, circles the arena centre and then stuns
// itself, swipes with a turning spine, leaps by the distance and steps
// aside away from walls.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "enemy/boss2/boss_base.h"
#include "enemy/boss2/boss_mixins.h"

struct ModelNode;

constexpr int32_t kB005Motions = 16;
constexpr int32_t kB005Minions = 12;
// The minions' factory code.
constexpr int32_t kB005MinionCode = 0x100000 + 0x7c;

class CMonsB005 : public CBossSAI_C, public CBossC_Camera {
public:
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int ProcessDeath(int32_t think) override;
  void AISetup() override;
  void PlanActions() override;
  int Think() override;

  void UpdateCamera();
  void ApplyCameraPreset(int32_t preset, int32_t zone, int32_t arg);
  void UpdateSpine();
  void UpdateMinions();
  int32_t PlaceMinion();
  int32_t RunCircle();
  int32_t ApproachOrTurn(int32_t ticks, float distance);
  int32_t QueueStep(int32_t kind, int32_t rest);
  void EndAction();
  void SetPartyActFlag(bool on);
  // The phase change's push on the members ahead of the boss.
  void PushPartyAhead();
  void SetPartSet(int32_t set);
  // The decision of mode 2: the next mode.
  void Decide();

  BossMotionEntry motionTable[kB005Motions]{};
  int32_t cameraPreset = 0;
  int32_t cameraZone = 0;
  int32_t cameraArg = 0;
  int32_t planMode = 0;
  int32_t lastPick = 0;
  int32_t swoonMotion = -1;
  int32_t returnMode = 2;
  int32_t restOverride = -1;
  float baseRunSpeed = 0.0f;
  float runSpeedScale = 1.0f;
  float baseSpeedFactor = 1.0f;
  int32_t stepKind = 0;
  int32_t swipeSide = 2;
  BoneRotator spine{};
  Vec4* rightArm = nullptr;
  Vec4* leftArm = nullptr;
  ModelNode* tailNodes[2]{};
  int32_t lastTailHits = 0;
  int32_t leapMotion = -1;
  int32_t circleRest = 0;
  float circleSpeed = 0.0f;
  float circleYaw = 0.0f;
  CBossC_Summon summon;
  int32_t placeCounter = 0;
  int32_t minionState[kB005Minions]{};
  uint8_t summonRepeat = 0;
  uint32_t turnDeadline = 0;
  int32_t turnTicks = 0;
  int32_t turnNextMode = 2;
  float turnSpeed = 1.0f;

private:
  // One pass of the mode loop; false when the plan ends for this call.
  bool RunMode();
  // Turns first when the sequence step is 0; true when the turn was set.
  bool TurnFirst();
  void Queue(int32_t entry, int32_t rest);
  bool Playing(int32_t entry);
  void WalkToMinion();
  // The effect of the swiping arm at the step value 2 or 4.
  void ArmEffect(int32_t step);
  void SetWorkFloat(int32_t n, float value);
};
