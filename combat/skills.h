// Skills of the party: paying, counting uses towards the next level,
// starting the class's skill action; chanted skills; and the leader's skill
// and extra-skill input.
#pragma once

#include <cstdint>

class CCharMgr;
class CGame;
class GameMain;
struct SkillSlot;

// The character of an active-party slot (0 to 2 members, 3 the guest);
// null for an empty slot.
CCharMgr* PartySlotChar(const CGame& game, const GameMain& scene, int32_t slot);

// Uses the skill for a party character: pays its SP (the leader from the
// gauge, less the member's cost reduction), counts the use and raises the
// slot's level at its threshold, asks helpers to assist against the
// lock-on monster, turns the leader by the stick or to the target and
// starts the class's action, which shows the name over the leader's head.
// 1 when the skill started, else 0; a class that does not start it gets
// the SP back. The slot is only for the payment check.
int32_t SkillUse(CCharMgr* character, int32_t id, SkillSlot* slot);
// The leader's skill input for the tick: the extra skill once the EX
// gauge is full, or the shortcut skill of a "SkillTrg" direction. 1 when a
// skill was used.
int32_t ExtraSkillTrigger(CCharMgr* character);
// A skill direction was pressed on the keyboard or mouse, or "SkillTrg" is
// held.
bool IsSkillTriggerInput();
