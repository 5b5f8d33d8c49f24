// The arena walker: seven single attacks and five four-attack combinations
// chosen by where the target stands, a charge that punishes heavy damage
// and, run into a wall, crashes into a swoon that damage drains; a chest
// whose heart is nearly invulnerable while closed, sparks where the arm
// tips scrape the map, and a camera held on the arena's centre.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "enemy/core/monster.h"

struct ModelNode;

class CMonsB000 : public CBossSAI {
public:
  static constexpr int32_t kTimers = 12;
  // The fixed middle of the arena.
  static constexpr Vec4 kArenaCentre{162.42f, 400.405f, -28.14f, 1.0f};

  // Once activated: the camera, the charge and its crash, the swoon, the
  // heart and the arm tips; then the monster update.
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  // The swoon's opening drift keeps its movement (KeepsMoving).
  int CanMoveInAction() override;
  void AISetup() override;
  // One draw serves the whole plan: the arena rule, the charge or a
  // combination, else a single attack by the target's place.
  void PlanActions() override;
  // Counts the cool-downs down; the "ANI_ATK4" family's speed.
  int Think() override;
  // Runs forwards (mode 1) or backs away (mode 4) along the pending yaw.
  void SetMoveDirection(bool backwards);

  float savedMoveSpeed = 0.0f;
  // Grows while a charge runs on the ground; the first charge starts at 0.
  float chargeSpeedFactor = 0.0f;
  int32_t chargeMotion = -1;
  int32_t chargeMotionB = -1;
  // Ticks; armed negative, counted once the next plan made them positive.
  float attackTimer[kTimers] = {};
  int32_t comboCount = 0;
  float hpMark = 0.0f;
  int32_t heartState = -1;  // -1 not applied, 0 closed, 1 open
  ModelNode* heartNodes[3] = {};
  ModelNode* armTipNodes[4] = {};
  int32_t armTipContact[4] = {};

private:
  bool Ready(int32_t slot) const;
  void StartSingle(int32_t opcode);
  void StartCombination(const uint8_t (&opcodes)[4]);
  void StartCharge();
  // The single attacks of step 7; true when one started.
  bool SingleByPlace(int32_t r, float absRel, float d, float dot);
  void UpdateCamera();
  void UpdateCharge(int32_t playing);
  void UpdateHeart();
  void UpdateArmTips();
};
