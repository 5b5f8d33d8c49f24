// A seed for the C runtime's generator under which a hit's first draw, its
// attack spread, is at most 0: a hit of attack 0 then attacks with 0.
#pragma once

#include <cstdint>

#include "core/table/number.h"
#include "platform/crt.h"

inline uint32_t SeedWithoutSpread() {
  for (uint32_t seed = 1;; ++seed) {
    crt::srand(seed);
    if (RandFloat() * 6.0f - 3.0f <= 0.0f) return seed;
  }
}
