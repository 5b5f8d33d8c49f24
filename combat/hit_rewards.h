// What party hits earn and take: SP, EX and stun with the bonuses of taking
// turns, kill rewards and the skill finish, the hit chain, steals and the
// drops of monsters hit after death.
#pragma once

#include <cstdint>

class CCharMgr;

// The class of a party character's hit on a monster: 0 the leader's plain
// hit, 1 the leader's skill hit, 2 another member's plain hit, 3 another
// member's skill hit.
int32_t HitClass(const CCharMgr* attacker, const CCharMgr* leader, uint32_t hitFlags);
// The SP of a plain hit of class c after a hit of class p (4: none known),
// scaled for the attacker's type code.
int32_t HitSpGain(int32_t c, int32_t p, bool swooned, bool firstStrike, int32_t typeCode);
// The EX of a skill hit of class c after a hit of class p; exBase is the
// skill's EX base (0 after its first EX-earning hit).
int32_t HitExGain(int32_t c, int32_t p, bool swooned, int32_t exBase, int32_t typeCode);
// The stun points of a hit of class c after a hit of class p with the
// stun factor, for the attacker's level minus the monster's.
int32_t HitStunGain(int32_t c, int32_t p, bool swooning, float stunFactor, int32_t levelDifference);
// One drop roll of the monster a character (or secondary hit area) belongs
// to, for a party attacker; steal 1 for an item-stealing hit.
void RollMonsterDrop(CCharMgr* character, CCharMgr* attacker, int32_t steal);
// The body of a monster felled by a weak-point hit gives all its drop rolls
// at once and is removed at its next death step.
void DropWeakPointKill(CCharMgr* monster, CCharMgr* attacker);
