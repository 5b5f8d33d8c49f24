// Monsters that come back: a fallen, faded or parked monster of the number
// revived at a place.
#include <cstdint>

#include "actor/char_atari.h"
#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "enemy/monster.h"
#include "shell/game_main.h"

namespace {

constexpr uint32_t kMonsterKind = 0x4;
constexpr float kParkedBelowX = -50000.0f;

}  // namespace

void CMonster::ClearCombatMemory() {
  combatMemory.flag = 0;
  for (auto& h : combatMemory.hits) h = {-1, 0};
  for (auto& r : combatMemory.records) r = {-1, {0, 0, 0}};
  combatMemory.counters[0] = combatMemory.counters[1] = 0;
}

// Takes the first arranged object that has the number and is preferred, faded or parked, then
// resets it at the position. Null, with nothing changed, when there is none.
CCharMgr* GameMain::RespawnMonster(int32_t number, const Vec4* position, CCharMgr* preferred, int32_t clear) {
  if (position == nullptr) return nullptr;
  CCharMgr* found = nullptr;
  for (uint32_t i = 0; i < GetArrangeObjectCount() && found == nullptr; ++i) {
    CCharMgr* c = AsCharMgr(GetArrangeObject(i));
    // The preferred object skips the kind test but still has to be in the arrangement and carry
    // the number.
    if (c == nullptr || (c != preferred && (c->kind & kMonsterKind) == 0)) continue;
    if (c->typeCode - kMonsterCodeBase != number) continue;
    // Both limits must hold: with parameter 2 at 0 but visibility still 0.5, the monster is not
    // taken.
    const bool faded = c->GetParam(2) < 1.0f && c->visibility < 0.1f;
    if (c == preferred || faded || c->GetPos()->x < kParkedBelowX) found = c;
  }
  if (found == nullptr) return nullptr;

  found->ClearAilments();
  ResetColorFade(&found->motion.colourPulse, 1);
  found->ChangeAnimationByName("ANI_RESURRECT", -1, 1);
  found->RunActionScript(found->timeScale, found->timeScale, -1);
  found->SetPosV(position);
  found->motion.deathTimer = 0.0f;
  ResetColorFade(&found->motion.colourPulse, 1);
  found->status.hp = found->GetParam(1);
  SetCharAtariFlags(found, 0x1);
  found->aiMode = 2;
  // The preferred object need not be a CMonster, so the cast can fail. The home and target points
  // move too, or they would keep the old place.
  if (auto* monster = dynamic_cast<CMonster*>(found)) {
    monster->homePoint = *position;
    monster->targetPoint = *position;
    monster->awake = 1;
    monster->statusWord = 0;
    if (clear != 0) monster->ClearCombatMemory();
  }
  return found;
}
