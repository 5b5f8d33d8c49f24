// The rolls of the ailments a damaging hit carries.
#pragma once

#include <cstdint>

// A per-mille chance after the difficulty, c = 2 - difficulty level: a party
// defender's halves c times (or its gap to certainty shrinks), a monster's
// loses a third per level above 2 (or gains half the party's gain below).
int32_t AilmentChanceByDifficulty(int32_t chance, int32_t c, bool partyDefender, bool monsterDefender);
