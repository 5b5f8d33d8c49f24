// The least body of the action prompt that the game scene's tick calls for
// the leader; the prompts come with the actor's own work. It notes its call.
#include "actor/char_mgr.h"
#include "shell/stand_in_calls.h"

void UpdateActionPrompt(CCharMgr*) { NoteStandInCall("UpdateActionPrompt"); }
