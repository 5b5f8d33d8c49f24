// The monster number of a monster's type code (0x100000 plus the number),
// which indexes the kill counts and knowledge bits the game keeps.
#pragma once

#include <cstdint>

// kMonsterKinds or more for any other code.
uint32_t MonsterNumber(int32_t code);
