// The memory-battle switch of the memory gallery: on from the start of a
// recorded boss fight's replay until the gallery opens again or a saved game
// is loaded. Combat and the equipment totals leave the bonuses out while it
// is on.
#pragma once

#include <cstdint>

// Non-zero while a memory battle runs.
int32_t IsMemoryBattle();
void ClearMemoryBattle();
// The gallery's start of a boss run.
void SetMemoryBattle();
