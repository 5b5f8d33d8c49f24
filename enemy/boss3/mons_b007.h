// An arena boss in two phases. In the first it fights beside three guards,
// one attack for each, and no longer chooses the attack of a fallen guard;
// when all three have fallen it transforms and plays a shuffled deck of
// four attacks. In both phases it summons fighters onto the ring around the
// party leader while the leader keeps out of its front, orders them into a
// joint move when its motion asks, leans toward the target and turns in
// eased steps.
#pragma once

#include <cstdint>

#include "enemy/boss3/boss_kutils.h"

class CMonsE7009;

class CMonsB007 : public CBossKUtils {
public:
  static constexpr float kRingNear = 10.0f;
  static constexpr float kRingFar = 14.6f;
  // The figures of one difficulty.
  struct Tuning {
    float phase2Delay;  // plan calls
    int32_t phase2Limit;
  };
  // The figures of difficulty 1..4 (others clamp).
  static const Tuning& TuningFor(int32_t difficulty);

  int ProcessDeath(int32_t think) override { return CBossKUtils::ProcessDeath(*this, think); }
  void AISetup() override;
  void PlanActions() override;
  int Think() override;

  void UpdateCamera(int32_t first);
  // Deals 7, 8, 9, 6 anew, shuffled so that it does not begin with the last
  // attack where four rounds allow.
  void ShuffleDeck();
  void ChooseAttack();
  // Starts attack 3..9 (others start nothing).
  void StartAttack(int32_t n);
  // Brings the first fallen or parked fighter back onto the ring.
  void ReviveE7009();
  // Places the fighter on the ring round the arena centre near the leader;
  // with the flag a second pass moves it toward the leader's front.
  static void PlaceNearLeader(CMonsE7009& minion, int32_t flag);
  // The guard of the digit 0..2 fell (a digit out of range marks nothing).
  void GuardFell(int32_t digit);
  bool InPhase2() const { return (fallenMask & 0x8u) != 0; }

  int32_t currentAttack = 0;
  int32_t previousAttack = 0;
  int32_t nextAttack = 0;
  int32_t attackRunning = 0;
  int32_t motions[11] = {};
  Vec4 lookAt{};
  int32_t lastAttack = 0;
  float planDelay = 0.0f;
  int32_t deck[4] = {};
  float lastHp = 0.0f, damageTaken = 0.0f;
  float turnProgress = 1.0f, turnFrom = 0.0f, turnTo = 0.0f;
  int32_t turnCount = 0;
  uint32_t fallenMask = 0;
  CCharMgr* e700xMinions[3] = {};
  int32_t e7009Count = 0;
  // Kind digit d (1..3) goes to entry d - 1; digit 0 is refused.
  CCharMgr* e7009Minions[3] = {};
  int32_t planCount = 0;
  float summonCooldown = 0.0f;
  float summonMeter = 0.0f;
  uint8_t graspFlag[2] = {};
  int32_t fallenCount = 0, fallenHandled = 0;
  int32_t fallenOrder[3] = {};
  NodeMatrixHook leanHook;
  float lean = 0.0f;
  uint8_t finaleFlag = 0;
  uint8_t jointMove = 0;
  uint8_t hpVoice1 = 0, hpVoice2 = 0;

private:
  void StepSummon(float step, float diff);
  void StepLean(float step);
  void OrderJointMove();
};
