// A party member's status block as the game scene stores it: the first 40
// bytes of a character's status (CharStatus), kept for each member between
// its characters and saved with the work area.
#pragma once

#include <cstdint>

struct LevelRecord {
  int16_t level;
  int16_t sizeClass;
  float maxHp;
  float hp;
  float strength;
  float defence;
  float experience;
  float money;
  uint8_t attrs[12];  // six attribute pairs
};
static_assert(sizeof(LevelRecord) == 40);
