/*
 * Holds one byte as the memory-battle switch, read as 0 or 1.
 */
#include "menu/memory_battle.h"

namespace {

uint8_t memoryBattle = 0;

}  // namespace

int32_t IsMemoryBattle() { return memoryBattle; }
void ClearMemoryBattle() { memoryBattle = 0; }
void SetMemoryBattle() { memoryBattle = 1; }
