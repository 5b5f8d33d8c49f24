// Restoring a saved game state around a map change (GameMain::ChangeMap).
// The work-area side is real; the map itself is not loaded yet, so its
// result can be set here (1 unless a test changed it), and a test can add
// a step of its own after the restore.
#pragma once

#include <cstdint>

class GameMain;

extern int32_t ChangeMapResult;
// Called by a successful change before it returns; null does nothing.
extern void (*ChangeMapRestore)(GameMain* scene, int32_t mode);
