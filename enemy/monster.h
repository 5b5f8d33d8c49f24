// The monster bases: CMonster under every monster and boss, the rule-table
// monsters and the three boss families. Their AI, actions and deaths come
// with the enemy work; here they have their place in the class tree.
#pragma once

#include "actor/char_mgr.h"

class CMonster : public CCharMgr {
public:
  int IsMonster() override { return 1; }
  // Each tick: the activity hours decide whether the monster is present
  // (CCharMgr::present), then the character update runs.
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;

  // The AI's state; 0 for a monster that has not thought yet, which takes
  // its home point where it stands.
  int32_t aiState = 0;

  // Returns left to a monster that comes back after death; its death sets
  // it and each return counts it down.
  int8_t resurrectionCount = 0;

  // Where the monster belongs and where it heads; whether it is awake.
  Vec4 homePoint{};
  Vec4 targetPoint{};
  int32_t awake = 0;
  int32_t statusWord = 0;
  // Where a placed monster rests, and the status word cleared with the first.
  Vec4 restingPoint{};
  int32_t statusWord2 = 0;
  // Set-up runs once per life: a cleared flag makes a revived monster run it
  // again. Hits rewarded in a row, which hit resolution counts.
  uint8_t activated = 0;
  uint16_t hitRewardCount = 0;
  // Back to a fresh monster's AI state, for a new life or a new place.
  void ClearWork();
  // What the monster remembers of its fights; a respawn may forget it.
  struct CombatMemory {
    uint8_t flag;
    struct {
      int16_t id;
      int16_t count;
    } hits[5];
    struct {
      int32_t id;
      int32_t words[3];
    } records[4];
    int32_t counters[2];
  } combatMemory{};
  void ClearCombatMemory();

private:
  // Within its hours the monster is present, a vanished one coming back on
  // its own staggered tick; outside them it leaves, by its disappearing
  // motions where it has them, or where nobody sees it.
  void StepActivityHours();
  void Reappear();
};

// A monster driven by its rule table alone.
class CMonsSAI : public CMonster {};

// The first boss family, and the base of the other two.
class CBossSAI : public CMonster {};

// The second boss family.
class CBossSAI_C : public CBossSAI {};

// The third boss family.
class CBossKUtils : public CBossSAI {};

class CMonsB099Base : public CMonsSAI {};
