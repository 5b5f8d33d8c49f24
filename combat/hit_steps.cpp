/*
 * Each of these hit steps leaves its HitState untouched: it takes no name for the parameter and
 * just passes its own function name to NoteStandInCall.
 */
#include "combat/hit_steps.h"

#include "shell/stand_in_calls.h"

void HitAilmentResistances(HitState&) { NoteStandInCall("HitAilmentResistances"); }
void HitStealing(HitState&) { NoteStandInCall("HitStealing"); }
void HitCorpseDrop(HitState&) { NoteStandInCall("HitCorpseDrop"); }
void HitMisfortuneMoney(HitState&) { NoteStandInCall("HitMisfortuneMoney"); }
void HitRewards(HitState&) { NoteStandInCall("HitRewards"); }
void HitDefenderGains(HitState&) { NoteStandInCall("HitDefenderGains"); }
void HitAilments(HitState&) { NoteStandInCall("HitAilments"); }
