// The flag setter of the actor services.
#pragma once

#include <cstdint>

// Stores the game flag; ids outside 0 to 4999 (taken as unsigned) and a run
// without a game object change nothing. GetFlag reads it back.
void SetFlag(int32_t id, uint32_t value);
