// The engine's C-runtime-style pseudo-random generator: one process-wide
// state, state = state * 214013 + 2531011, result = bits 16 to 30. Game logic
// depends on its exact sequence, so it never comes from the host's rand().
#pragma once

#include <cstdint>

namespace crt {

constexpr int kRandMax = 0x7FFF;

int rand();
void srand(uint32_t seed);

}  // namespace crt
