// Steps that the bosses of the second family repeat: the timed turn or
// wait, the look-at ring, the camera preset applied only on a change, the
// stun guard and the push on a character under its displacement lock.
#pragma once

#include <cstdint>

#include "actor/displacement_lock.h"
#include "core/math/vector.h"

class CBossSAI_C;
class CCharMgr;
struct ModelNode;

// One tick of a boss's turn or wait state. A non-zero `ticks` starts the
// deadline (frame counter + ticks) and is consumed; the boss's speed factor
// becomes `speed` and it turns toward its target within the yaw window.
// True once the frame counter has reached the deadline.
bool RunTurnWait(CBossSAI_C* boss, uint32_t& deadline, int32_t& ticks, float speed, float limitA, float limitB);

// The turn of plan mode 3 in the bosses that plan by modes, over their
// words `planMode`, `turnTicks`, `turnDeadline`, `turnNextMode` and
// `turnSpeed`.
//
// No turn pending, as the set-up leaves it.
template <class Boss>
void ResetTurn(Boss& boss) {
  boss.turnTicks = 0;
  boss.turnDeadline = 0;
  boss.turnNextMode = 2;
  boss.turnSpeed = 1.0f;
}

// Leaves for mode 3: a turn of `ticks` (0 keeps the old deadline, which
// has passed: one turn order) at `speed`, then `nextMode`.
template <class Boss>
void StartTurn(Boss& boss, int32_t ticks, int32_t nextMode, float speed = 1.0f) {
  boss.turnTicks = ticks;
  boss.turnNextMode = nextMode;
  boss.turnSpeed = speed;
  boss.planMode = 3;
}

// What the decision of mode 2 starts from: nothing queued, the
// combination and sequence steps (`bossWork` 0 and 1) at 0, a turn back to
// mode 2 and no rest set.
template <class Boss>
void BeginDecision(Boss& boss) {
  boss.ClearActions();
  boss.planMode = 0;
  boss.bossWork[0] = 0;
  boss.bossWork[1] = 0;
  boss.turnNextMode = 2;
  boss.returnMode = 2;
  boss.restOverride = -1;
}

// Mode 3 itself: the turn within the yaw window at the turn speed times
// `speedScale`, then the next mode once the deadline is reached.
template <class Boss>
void StepTurn(Boss& boss, float limitA, float limitB, float speedScale = 1.0f) {
  if (RunTurnWait(&boss, boss.turnDeadline, boss.turnTicks, boss.turnSpeed * speedScale, limitA, limitB))
    boss.planMode = boss.turnNextMode;
}

// Stores the raw look-at point in the next slot of the four-entry ring and
// gives the mean of the filled slots.
Vec4 PushLookRing(Vec4 (&ring)[4], int32_t& index, int32_t& count, const Vec4& point);

// Moves the look-at point toward `from` so that its horizontal distance
// from it is at most `reach` (the divisor is at least 0.01).
void PullLookWithin(Vec4& look, const Vec4& from, float reach);

// One plan step of a two-mode combination: the first mode with no rest,
// then the second, then mode 0 (which decides again); the sequence step
// starts at 0 for each and the combination step counts on.
void StepCombination(int32_t& planMode, int32_t& restOverride, int32_t& comboStep, int32_t& sequenceStep,
                     int32_t first, int32_t second);

// The rest set for the next action when there is one (0 or more); else
// (rand() & mask) + base, drawn only then.
int32_t RestOrDraw(int32_t restOverride, int32_t mask, int32_t base);

// One frame of a value eased by a smooth step (3t^2 - 2t^3) as its
// position runs 0..1 at `rate` per tick; a new goal starts again from the
// current value. The new value.
float StepEased(float& start, float& goal, float& value, float& position, float rate, float newGoal);

// The preset a boss camera last applied, with the zone and argument it was
// applied for.
struct CameraPresetRecord {
  int32_t* preset;
  int32_t* zone;
  int32_t* arg;
  // False when all three equal the record; else records them and is true.
  bool Change(int32_t newPreset, int32_t newZone, int32_t newArg) const;
};

// The effect on the node's world matrix with the character as its owner;
// the slot, or -1.
int32_t StartNodeEffect(CCharMgr* owner, int32_t id, ModelNode* node);

// Stun points kept below the threshold and the stun-guard act flag set;
// nothing when the guard is already on.
void EngageStunGuard(CBossSAI_C* boss);

// Adds `add` to the pending displacement of every active party member whose
// y is greater than the boss's, each under its displacement lock.
void ShovePartyBehind(const CCharMgr* boss, const Vec4& add);

// True when any of the bits is set in the global object's flag byte, which
// holds back the bosses' spoken lines.
bool GlobalFlagsSet(uint8_t bits);
