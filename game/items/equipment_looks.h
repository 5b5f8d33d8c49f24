// What a party character's four worn pieces look like, read before and
// after a change of equipment: a changed look has the character rebuilt.
#pragma once

#include <cstdint>

class CPlayer;

// The armour, weapon and two accessory records of what the member wears.
struct EquipLooks {
  const uint8_t* entries[4];
};

EquipLooks ReadEquipLooks(CPlayer* player);
// Any piece whose look text differs (or is present on one side only).
bool EquipLooksDiffer(const EquipLooks& before, const EquipLooks& after);
