// A boss that strings its attacks into short combos from tables, dodges
// with steps, guards and counters a hit on its guard, pulls the controlled
// character in with a suction attack that turns into a follow-up when it
// connects, and rushes with after-images at a far target.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "enemy/boss2/boss_base.h"
#include "enemy/boss2/boss_mixins.h"

constexpr int32_t kB008Motions = 14;
constexpr int32_t kB008Ranges = 9;
constexpr int32_t kB008ComboSlots = 3;

// The distance window of a planner state: in range when minSq <= sq <=
// maxSq; reachable when sq is at most maxSq, reachSq2 or reachSq3.
struct ComboRangeEntry {
  int32_t state;
  float minSq, maxSq, reachSq2, reachSq3;
};

// Rows of a planner state and the states that may follow it, each ended
// by 0; a 0 where a row would begin ends the table.
extern const int32_t ComboTableMain[];
extern const int32_t ComboTableSteps[];
extern const int32_t ComboTableGuard[];
extern const int32_t ComboTableCounter[];

class CTexMgr;

class CMonsB008 : public CBossSAI_C, public CBossC_Camera, public CBossC_Zanzo {
public:
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int Draw(void* renderContext, CTexMgr* texMgr, int32_t flags) override;
  int ProcessDeath(int32_t think) override;
  int RollHitChance(CCharMgr* attacker, CCharMgr* defender) override;
  void AISetup() override;
  void PlanActions() override;
  int Think() override;
  void OnMotionChanged(int32_t newIndex, int32_t oldIndex) override;

  // Fills `out` (room for three) with a combo from the table (null: the
  // main one); the count written, 0 for none.
  int32_t BuildCombo(int32_t* out, int32_t length, const int32_t* table, bool finisher, bool allowAtk4);
  // 0 forward, 1 back, 2 right, 3 left; 4 and 5 the first direction the
  // map leaves free in their orders. A negative rest is drawn. 1.
  int32_t PushStep(int32_t direction, int32_t rest);
  bool CanGuard();
  // A live effect not of this boss within the squared 3-D radius.
  bool IsHazardEffectNear(float radiusSq);
  int32_t GetAggressionLevel() const;
  void UpdateGuard();
  void UpdateSuction();
  void UpdateAggression();
  void UpdateCamera();
  void SetCameraPreset(int32_t newMode, int32_t far, int32_t sub);
  // The hook a landed hit of the boss calls.
  static void OnHitCheckGuard(CCharMgr* boss, CCharMgr* victim);

  BossMotionEntry motionTable[kB008Motions]{};
  int32_t cameraMode = 0;  // 1 normal, 2 leap, 3 suction, 4 dead
  int32_t cameraFar = 0;
  int32_t cameraSub = 0;
  float viewAngleStart = 0.0f, viewAngleGoal = 0.0f, viewAngleValue = 0.0f, viewAnglePos = 1.0f,
        viewAngleRate = 0.0f;
  Vec4 lookAtRing[4]{};
  int32_t lookAtCursor = 0, lookAtCount = 0;
  int32_t planState = 0;
  int32_t lastPlanState = 0;
  int32_t afterActionState = 2;
  int32_t restOverride = -1;
  // Set by OnHitCheckGuard; apart from the character's own landed-hit byte,
  // which every hit sets.
  uint8_t hitLanded = 0;
  int32_t lastHitCount = 0;
  int32_t stepPressure = 0;      // 0..60 per cent
  int32_t guardComboChance = 0;  // 0..cap per cent
  float speedBoost = 1.0f;
  float baseMoveSpeed = 0.0f;
  int32_t aggression = 0;  // 0..1000
  int32_t comboList[kB008ComboSlots]{};
  float lastHp = 0.0f;
  ComboRangeEntry rangeTable[kB008Ranges]{};
  int32_t atk4Variant = 0;
  int32_t evadeDirection = 4;
  int32_t guardState = 0;  // 0 off, 1 guarding, 2 released
  int32_t guardRest = 0;
  uint32_t turnEndTime = 0;
  int32_t turnExtraTime = 0;
  int32_t turnReturnState = 2;
  float turnSpeed = 1.0f;

private:
  // One state of the planner; true when the next state runs in this call.
  bool RunState();
  void Decide();
  // Turns first once per state entry: true while the action waits.
  bool TurnFirst();
  void Issued();
  bool Playing(int32_t entry);
  bool InRange(int32_t state) const;
  bool Reachable(int32_t state) const;
  int32_t AttackRest(bool suction);
};

// The draw slot of the bosses that carry after-images: the images when
// the boss is active, drawn this frame and not hidden, then the character.
int DrawWithAfterImages(CMonster& boss, CBossC_Zanzo& images, void* renderContext, CTexMgr* texMgr, int32_t flags);
