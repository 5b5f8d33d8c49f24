// The controlled character's lock-on target, kept each tick by player
// control, and the selected target the player cycles through the nearby
// monsters.
#pragma once

#include <cstdint>

class CCharMgr;

// An entry of the cycling's target list: a monster and its distance.
struct TargetListEntry {
  CCharMgr* character;
  float distance;
};

// One tick of the lock-on target of the controlled character: a monster in
// front takes over unless it is about as near as the current target; the
// target is dropped when it is no monster, dead, untouchable or (outside a
// boss fight, beyond 14 units) off screen; with none the nearest monster of
// the enemy gauges is taken when it stands near the middle of the screen.
void LockOnStep(CCharMgr* character);
// A monster the player may select: alive, present, targetable and no part
// of another character.
bool IsLockOnCandidate(const CCharMgr* character);
// The sort order of the target list: nearer first.
bool CompareTargetDistance(const TargetListEntry& a, const TargetListEntry& b);
// Moves the selected target through the candidates nearer than 24 units
// (and the current boss), nearest first: -1 the previous, 1 the next, each
// wrapping round, 0 the nearest. Plays sound 9 on a choice.
void CycleSelectedTarget(int32_t direction);
