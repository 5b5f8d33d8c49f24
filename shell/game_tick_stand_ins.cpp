// Least bodies of the game scene's services that the tick calls before their
// own work lands. Each notes its call for the scene's tests.
#include "shell/game_tick_stand_ins.h"

#include "shell/field_overlay.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/stand_in_calls.h"

void PuzzleLayerStep(CGame*) { NoteStandInCall("PuzzleLayerStep"); }
void ArmScreenCapture(uint8_t on) { NoteStandInCall("ArmScreenCapture", static_cast<float>(on)); }
