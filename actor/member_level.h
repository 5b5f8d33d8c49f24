// A party member's status block as the game scene stores it: the first 40
// bytes of a character's status (CharStatus), kept for each member between
// its characters and saved with the work area.
#pragma once

#include <cstdint>
#include <cstring>

class CCharMgr;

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

// A bonus record kept as ten words (after a status block, or beside a
// member's stored one) read in the stored status layout: the level bonus,
// max HP, HP, attack and defence bonuses sit where the status keeps its own.
inline LevelRecord BonusRecord(const uint32_t (&words)[10]) {
  static_assert(sizeof words == sizeof(LevelRecord));
  LevelRecord record;
  std::memcpy(&record, words, sizeof record);
  return record;
}

// The strength a kind's level scaling weighs its factors with: a monster's
// horizontal model scale, 1.0 for any other character.
float LevelStrengthFactor(const CCharMgr& character);
