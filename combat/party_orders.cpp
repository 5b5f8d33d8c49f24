// What the party AI keeps for a member between ticks that a change of leader
// makes stale: item orders, engagements, follow-up requests and a queued
// skill.
#include "actor/player.h"

void CPlayer::ClearAiCommands() {
  fetchOrder = 0;
  engageCount = 0;
  followUpCeiling = 0;
  queuedSkill = 0;
  queuedSkillObject = nullptr;
}
