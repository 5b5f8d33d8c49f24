// The data-only second base of characters and of the game's texture
// manager.
#pragma once

#include <cstdint>

// Damage accumulator of a defender: hit resolution writes it, bosses read
// their parts' records.
class CCalc {
public:
  void ClearCalc() { *this = CCalc{}; }

  int32_t hitCount = 0;
  float sinceLastHit = 0.0f;  // ticks; the character update advances it
  float largestDamage = 0.0f;
  float totalDamage = 0.0f;
  float lastDamage = 0.0f;
};
