#include "combat/hit_steps.h"

#include "shell/stand_in_calls.h"

bool HitFlashGuard(HitState&) {
  NoteStandInCall("HitFlashGuard");
  return false;
}
void HitAiEvasion(HitState&) { NoteStandInCall("HitAiEvasion"); }
void HitParryRolls(HitState&) { NoteStandInCall("HitParryRolls"); }
void HitProtection(HitState&) { NoteStandInCall("HitProtection"); }
void HitKnockBackDirection(HitState&) { NoteStandInCall("HitKnockBackDirection"); }
void HitReactionResistances(HitState&) { NoteStandInCall("HitReactionResistances"); }
void HitGuardByFacing(HitState&) { NoteStandInCall("HitGuardByFacing"); }
void HitNoDamagePath(HitState&) { NoteStandInCall("HitNoDamagePath"); }
void HitStopAndSlow(HitState&) { NoteStandInCall("HitStopAndSlow"); }
void HitSound(HitState&) { NoteStandInCall("HitSound"); }
void HitKnockBackStrength(HitState&) { NoteStandInCall("HitKnockBackStrength"); }
void HitReaction(HitState& s) { NoteStandInCall("HitReaction", s.damage); }
void HitDeath(HitState&) { NoteStandInCall("HitDeath"); }
void HitDefenderEffects(HitState&) { NoteStandInCall("HitDefenderEffects"); }
void RepelHit(CCharMgr*, int32_t mode, CCharMgr*, HitSource*, HitParams*, HitDefinition*, Vec4*, Vec4*, Vec4*, int8_t,
              int8_t) {
  NoteStandInCall("RepelHit", static_cast<float>(mode));
}
