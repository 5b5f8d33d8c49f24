// Placing the party round the leader and resetting objects by their kind
// bits. So far the least form: each call is noted for the scene's tests;
// the placement itself comes with the party's own work.
#include "shell/game_main.h"
#include "shell/stand_in_calls.h"

void GameMain::ResetPartyPositions(int32_t flag) { NoteStandInCall("ResetPartyPositions", static_cast<float>(flag)); }

void GameMain::ResetCharPosition(uint32_t mask) { NoteStandInCall("ResetCharPosition", static_cast<float>(mask)); }
