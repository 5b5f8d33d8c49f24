#include "shell/game.h"

// Character sets are loaded with the character definitions; until then no
// set exists and every index is a bad one.
int32_t CGame::ReleaseCharSet(int32_t /*set*/, int32_t /*objectSet*/) { return -1; }
