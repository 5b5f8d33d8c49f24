#include "render/hud_quads.h"

#include "shell/stand_in_calls.h"

void BuildHudQuads(GameMain*) { NoteStandInCall("BuildHudQuads"); }
