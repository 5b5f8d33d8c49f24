// Three small arena bosses on one frame: they alternate attacks with runs
// at the target and walks to arena points, harden their contact entries
// while stunned, and swing their camera out when left alone for a while.
// CMonsB055 chooses by distance, facing and how long the leader stands
// still; CMonsB056 and CMonsB057 deal their attacks from shuffled decks.
#pragma once

#include <cstdint>

#include "enemy/boss3/boss_kutils.h"

// What the three share.
class CBossKArena : public CBossKUtils {
public:
  int ProcessDeath(int32_t think) override { return CBossKUtils::ProcessDeath(*this, think); }
  // Hardens every own contact entry (3.0) when a stun begins and gives
  // them 1.0 back when it ends; then the monster update.
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int Think() override;
  // The special camera near or far, eased out by the blend.
  void UpdateCamera(bool immediate);

  // Clears the queue and queues the motion opcode as the attack kind.
  void StartAttack(int32_t kind, uint8_t opcode);
  // Runs at the target for the ticks, as the attack kind.
  void StartRunAtTarget(int32_t kind, int32_t ticks);
  // Walks to the point, or to a random arena point, as the attack kind.
  void StartWalkToPoint(int32_t kind, const Vec4* point);
  // The run's ticks for the squared target distance (30..90).
  static int32_t RunTicks(float distSq);
  // rand() / 32767 x 100 below the chance.
  static bool Chance(float percent);

  int32_t farFlag = 0;
  int32_t currentAttack = 0;
  int32_t attackStep = 0;
  int32_t motions[8] = {};
  Vec4 lookAt{};
  int32_t lastAttack = 0;
  float lastHp = 0.0f;
  float damageTaken = 0.0f;
  float calm = 0.0f;
  float cameraBlend = 0.0f;
  int32_t stunnedFlag = 0;

protected:
  // The set-up the three share; the motions are looked up by the names.
  void SetupArena(const char* const* motionNames, int32_t motionCount);
  // The plan's common first steps; returns the attack that was running.
  int32_t BeginPlan();
  // The blend steps up while calm (and the class allows it), else down.
  void StepBlend(float step, bool allowed);
  virtual void OnStunBegins() {}
  // The class's part of the think between the calm and the blend.
  virtual void ThinkExtra(float /*step*/) {}
  virtual bool BlendAllowed() const { return true; }
  virtual int32_t BlendSteps() const { return 1; }
  // Camera angle offsets per unit of blend, near and far, in degrees.
  float nearAngle_ = 23.0f;
  float farAngle_ = 17.0f;
};

class CMonsB055 : public CBossKArena {
public:
  void AISetup() override;
  void PlanActions() override;

  void StartAttack1() { StartAttack(3, 1); }
  void StartAttack2() { StartAttack(4, 2); }
  void StartAttack3() { StartAttack(5, 3); }
  void StartRunAtTarget(int32_t ticks) { CBossKArena::StartRunAtTarget(1, ticks); }
  void StartWalkToPoint(const Vec4* point) { CBossKArena::StartWalkToPoint(2, point); }

  uint8_t wasStunned = 0;
  float leaderStillTime = 0.0f;
  Vec4 leaderPosition{};

protected:
  void OnStunBegins() override { wasStunned = 1; }
  void ThinkExtra(float step) override;
};

class CMonsB056 : public CBossKArena {
public:
  void AISetup() override;
  void PlanActions() override;
  // Deals 4, 5, 7 anew, shuffled so that it does not begin with the last
  // attack where four rounds allow.
  void ShuffleDeck();

  int32_t deck[3] = {};

protected:
  int32_t BlendSteps() const override { return 2; }
};

class CMonsB057 : public CBossKArena {
public:
  void AISetup() override;
  void PlanActions() override;
  // Deals 3, 4, 5, 3, 3 anew with the last four cards shuffled.
  void ShuffleDeck();

  void StartAttack1() { StartAttack(3, 1); }
  void StartAttack2() { StartAttack(4, 2); }
  void StartAttack3() { StartAttack(5, 3); }
  void StartRunAtTarget(int32_t ticks) { CBossKArena::StartRunAtTarget(1, ticks); }
  void StartWalkToPoint(const Vec4* point) { CBossKArena::StartWalkToPoint(2, point); }

  int32_t deck[5] = {};

protected:
  bool BlendAllowed() const override { return currentAttack == 4; }
};
