// The option levels of music, sound effects and voices: a level of 0 (mute)
// to 9 (full) against an attenuation of 10000 (silence) to 0 (full volume).
#pragma once

#include <cstdint>

#include "core/table/number.h"

constexpr int32_t kSoundLevelMax = 9;

// trunc((9 - level) x 10000 / 9): 0 gives 10000, 8 gives 1111, 9 gives 0.
inline int32_t LevelToAttenuation(int32_t level) { return (kSoundLevelMax - level) * 10000 / kSoundLevelMax; }
// 9 - round(attenuation x 0.0009), halves away from zero: the level back.
inline int32_t AttenuationToLevel(int32_t attenuation) {
  return kSoundLevelMax - RoundToInt(static_cast<float>(attenuation) * 0.0009f);
}
