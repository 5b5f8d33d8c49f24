// A large four-legged boss: the party breaks its four feet to put it down;
// once it gets up at low HP it changes form and fights with wider choices.
// Its upper body follows the target during one attack and a lid on its
// back opens and closes with its clips.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "enemy/boss2/boss_base.h"
#include "enemy/boss2/boss_mixins.h"

struct ModelNode;

struct VentRecord {
  ModelNode* node;
  float last;  // local clock of the last effect
  float phase;
};

struct FootRecord {
  ModelNode* node;
  CCharMgr* part;
  int32_t partIndex;  // 5..8
  uint8_t broken;
  uint8_t sparking;
  ModelNode* vent;  // the vent of that leg
  float last;
  float phase;
};

constexpr int32_t kB002Motions = 17;
constexpr int32_t kB002Vents = 6;
constexpr int32_t kB002Feet = 4;

class CMonsB002 : public CBossSAI_C, public CBossC_Camera {
public:
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int ProcessDeath(int32_t think) override;
  // The sparking feet glow red.
  int Draw(void* renderContext, CTexMgr* texMgr, int32_t flags) override;
  void AISetup() override;
  void PlanActions() override;
  int Think() override;
  void OnMotionChanged(int32_t newIndex, int32_t oldIndex) override;

  int32_t ChooseStrike(int32_t kind, int32_t rest);
  void JumpAttack(int32_t kind, int32_t rest);
  void ApproachOrTurn(int32_t ticks, float distSq);
  void UpdateFeet();
  // Foot 0..3, or 4 for all four; exposed or protected.
  void RestoreFeet(int32_t foot, bool exposed);
  void UpdateLid(bool force);
  void UpdateCamera();
  void ApplyCameraPreset(int32_t preset);

  BossMotionEntry motionTable[kB002Motions]{};
  int32_t cameraPreset = 0;
  int32_t planState = 0;
  int32_t formStage = 0;  // 0 first form, 1 change due, 2 second form
  int32_t swoonContinueMotion = -1;
  uint32_t waitUntil = 0;
  int32_t waitRequest = 0;
  int32_t stateAfterWait = 2;
  float waitSpeedFactor = 1.0f;
  Vec4 jumpVector{};
  BoneRotator upperBodyRotator{};
  VentRecord vents[kB002Vents]{};
  FootRecord feet[kB002Feet]{};
  uint8_t lidOpen = 0;
  ModelNode* lidNode = nullptr;
  int32_t lastStandUsed = 0;

  // Runs the state's handler; false when it left the plan for this call.
  bool RunState();

private:
  // Queues the motion-table entry with nothing but its opcode.
  void Queue(int32_t entry);
  void SetRestAfterQueue(int32_t rest);
  void Decide();
  bool Playing(int32_t entry);
};
