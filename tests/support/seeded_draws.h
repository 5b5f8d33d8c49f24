// Seeds the process's generator so that the draws a test needs come next:
// the first seed whose draws pass the check, replayed through the same
// generator, then set again.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/crt.h"

inline uint32_t SeedWhere(const std::function<bool()>& draws) {
  for (uint32_t seed = 1;; ++seed) {
    crt::srand(seed);
    if (draws()) {
      crt::srand(seed);
      return seed;
    }
  }
}
