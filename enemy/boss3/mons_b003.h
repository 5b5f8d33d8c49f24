// A stationary boss that turns on the spot and bends its arms: a spin with
// eased ends, an aimed sweep that leads the target by its recent speed, a
// third attack after every three of the first two, and a fourth when one of
// its pillar minions falls. It revives its floating minions while it lives.
#pragma once

#include <cstdint>

#include "enemy/boss3/boss_kutils.h"

class CMonsB003 : public CBossKUtils {
public:
  static constexpr int32_t kHistory = 45;
  static constexpr int32_t kFloaters = 5;
  // The figures of one difficulty.
  struct Tuning {
    float waitAfterAttack;  // ticks
    int32_t reviveLimit;
    int32_t reviveInterval;  // plans
  };
  // The figures of difficulty 1..4 (others clamp).
  static const Tuning& TuningFor(int32_t difficulty);

  int ProcessDeath(int32_t think) override;
  void AISetup() override;
  void PlanActions() override;
  int Think() override;

  // The target's speed estimate for the history: the monster's target, or
  // the party leader.
  float TargetSpeed();
  // Brings the first fallen or parked floating minion back, when one is.
  void ReviveE5321();

  int32_t attackState = 0;
  float attackTime = 0.0f;
  int32_t attackPhase = 0;
  float waitTimer = 0.0f;
  uint8_t minionFellFlag = 0;
  float yawFrom = 0.0f, yawTo = 0.0f;
  float historyClock = 0.0f;
  NodeMatrixHook bodyHook, rightArmHook, leftArmHook;
  int32_t motions[5] = {};
  float speedHistory[kHistory] = {};
  int32_t revivedCount = 0;
  int32_t reviveCountdown = 0;
  CCharMgr* e5321Minions[kFloaters] = {};
  int32_t lastChoice = 0;
  int32_t comboCount = 0;
  float distFactor = 0.0f;
  float armRaiseGoal = 0.0f, armRaise = 0.0f;
  float armSpreadGoal = 0.0f, armSpread = 0.0f;

private:
  void ThinkAttack1(float& goal, bool& turning);
  void ThinkAttack2(float& goal, float& rate, bool& turning);
  void StepArms(float step);
};
