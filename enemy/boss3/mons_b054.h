// An arena boss that walks, runs at the party and sidesteps, strikes with
// three front attacks, pounces on the controlled character, grabs a party
// character in its hand, calls up to four minions by difficulty and, below
// 55 % HP, starts a long attack. A stun lock keeps it unstunnable except in
// the opening of that long attack.
#pragma once

#include <cstdint>

#include "enemy/boss3/boss_kutils.h"

class CMonsB054 : public CBossKUtils {
public:
  static constexpr int32_t kMinionEntries = 4;
  // The motion table's entries, in the order they are looked up.
  enum Motion : int32_t {
    kWait, kRun, kAtk1, kAtk2, kAtk3, kAtk4, kAtk5, kAtk6, kAtk7, kAtk7_1,
    kUni1, kAtk8, kSwoonS, kSwoon, kSwoonE, kDead, kStepB, kStepF, kStepR, kStepL, kMotionCount,
  };
  // A minion slot: 0 free, 1 being called, 2 appearing, 3 attacking.
  struct MinionEntry {
    int32_t state;
    CMonster* minion;  // null when its kind is not placed on the map
    Vec4 point;
  };

  int ProcessDeath(int32_t think) override;
  void AISetup() override;
  void PlanActions() override;
  int Think() override;

  // The special camera near or far, with the offsets of the running timers.
  void UpdateCamera(bool immediate);
  // Stands (face 0) or faces the target (face 1) for the ticks, alone.
  void QueueIdle(int32_t face, int32_t ticks);
  // One of the three front attacks by the facing's gap to the yaw; 1 when
  // one was queued.
  int32_t TryFrontAttack(float targetYaw);
  // A step that stays inside the arena, away from the target's yaw where
  // one is; 1 when one was queued.
  int32_t TrySidestep();
  void StartAttack8();
  void StartAttack12();
  // The continuations; 1 when the attack is over.
  int32_t TickAttack8();
  int32_t TickAttack9();
  int32_t TickAttack11();
  int32_t TickAttack12();
  // Lets the held character go, burning; knocked down when asked.
  void ReleaseHeld(int32_t knockDown);
  // Moves x, y onto the circle of the radius round the arena centre when
  // they lie farther out.
  static void ClampToArena(float* point, float radius);
  // After a landed hit: the grab catches its victim.
  static void OnHitVictim(CCharMgr* boss, CCharMgr* victim);
  // Minions called at the difficulty 1..4.
  static int32_t MinionsFor(int32_t difficulty);

  // The current attack is the phase word (bossState): hit resolution breaks
  // guards while it is the grab (11).
  int32_t farFlag = 0;
  int32_t attackStep = 0;
  int32_t motions[kMotionCount] = {};
  float cameraClock = 0.0f;
  MinionEntry minions[kMinionEntries] = {};
  float lastHp = 0.0f;
  float damageTaken = 0.0f;
  NodeMatrixHook headHook;
  uint8_t lowHpFlag = 0;
  float cameraTimerA = 0.0f, cameraTimerB = 0.0f, cameraTimerC = 0.0f;
  Vec4 lookAt{};
  CCharMgr* held = nullptr;
  const Vec4* handPoint = nullptr;
  uint8_t handEffectFlag = 0;
  float pounceStart[2] = {}, pounceEnd[2] = {};
  float pounceClock = 0.0f;
  float voiceTimer = 0.0f;
  int32_t voiceDeck[4] = {};
  int32_t voiceIndex = 4;

private:
  bool Playing(int32_t m) const;
  // Clears the queue and queues the opcode as the attack, its cool-down
  // set.
  void StartAttack(int32_t attack, uint8_t opcode, int32_t timer, float ticks);
  void RunAtTarget();
  void WalkToArenaPoint();
  void CallMinions();
  void StartHandEffect();
  void TickMinions();
};
