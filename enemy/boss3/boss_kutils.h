// The third boss family's base and its shared toolkit: angle easing and
// stepping, the facing that looks at the target, a minion's revival and
// binding, the node matrix hook a boss bends its model with, the stun lock,
// and the attack-starter and deck patterns each boss repeats.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "enemy/core/monster.h"

struct ModelNode;

// A matrix the boss writes and the model node that uses it every frame.
struct NodeMatrixHook {
  NodeMatrixHook() { matrix.SetIdentity(); }
  // Points the named node of the character's model at the matrix; a
  // missing node leaves the hook off (node null). 1 when bound.
  int32_t Bind(CCharMgr& owner, const char* nodeName);

  Mat44 matrix;
  ModelNode* node = nullptr;
};

class CBossKUtils : public CBossSAI {
public:
  // ---- free helpers of the family (angles in radians) ----
  // from + (to - from) x (3t^2 - 2t^3), exactly from or to near the ends.
  static float SmoothLerp(const float* from, const float* to, const float* t);
  // Eases along the shorter arc and ends exactly on `to`.
  static float SmoothLerpAngle(float from, float to, float t);
  // b - a with both wrapped into 0..2pi, folded into -pi..pi.
  static float AngleDiff(float a, float b);
  // One turn step of at most |limit| toward the goal (away from it for a
  // negative limit), wrapped into 0..2pi.
  static float StepAngle(float limit, float current, float goal);
  // The facing yaw that looks at the monster's target, or at the party
  // leader when it has none.
  static float GetTargetYaw(CCharMgr& monster);
  // A point on the arena's ring farther than sqrt(minDistSq) from `from`:
  // each try draws an angle from the generator and `at` turns it into the
  // point. The tries are bounded: from a position no point can be far from
  // (one that is not a number) the last point drawn serves.
  static Vec4 FarRingPoint(Vec4 (*at)(float angle), const Vec4& from, float minDistSq);
  // Forgets what a fallen minion remembered of its fights.
  static void ClearReviveState(CMonster& character);
  // The family's death step: the current boss is let go once its death has
  // played, then the character's own death step. 0.
  static int ProcessDeath(CBossSAI& monster, int32_t think);

  // The game's difficulty 1..4 (1 without a game).
  static int32_t Difficulty();
  // The frame step times the character's own time scale.
  static float TickStep(const CCharMgr& monster);
  // The squared horizontal distance to the target, or to the party leader
  // when there is none (0 without either).
  static float TargetDistSq(CCharMgr& monster);

  // ---- patterns the bosses share ----
  // Makes the boss unstunnable, keeping its real stun threshold.
  void LockStun();
  // Gives the real stun threshold back.
  void UnlockStun();
  // Script values 33..36 := integer 0 and 29..32 := float 0.0, as each
  // plan begins.
  void ClearPlanInfo();
  // Clears the queue, queues the opcode alone and lets the next plan come
  // as soon as it has run.
  void QueueSoleAction(uint8_t opcode);
  // The first card not yet dealt (it becomes 0), or 0 when none is left;
  // `last` is set when it was the deck's last card.
  static int32_t DealCard(int32_t* deck, int32_t size, bool* last);
  // A minion's boss: the placed object of the kind name, or null.
  static CMonster* FindBoss(const char* bossKind);
  // Stores the minion at the table index given by the digit at `digitAt`
  // (counting from 0) of its own kind name less `firstDigit`; 0 when the
  // digit is outside the table.
  static int32_t RegisterMinion(CCharMgr** table, int32_t size, CCharMgr& minion, int32_t digitAt,
                                int32_t firstDigit = 0);

  uint8_t stunLockOn = 0;
  uint32_t savedStunThreshold = 0;
};
