// Restoring a saved game state and loading its map (GameMain::ChangeMap).
// So far its least form: the call is noted with its mode and answers the
// result set here (1 unless a caller changed it); a success leaves the
// scene as a restored state has it (no reload request, no game over). The
// restore itself comes with the map's lifetime work.
#pragma once

#include <cstdint>

class GameMain;

extern int32_t ChangeMapResult;
// Called by a successful change before it returns, in place of the restore
// of the saved state; null does nothing.
extern void (*ChangeMapRestore)(GameMain* scene, int32_t mode);
