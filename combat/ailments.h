// The status timers' shared table: the periodic effects of the running
// timers.
#pragma once

#include <cstdint>

#include "actor/char_mgr.h"

// Where a timer's periodic effect sits on the character.
enum AilmentAnchor : int32_t { kAnchorHead = 0, kAnchorBase = 1, kAnchorBody = 2 };
struct AilmentEffect {
  int32_t id;
  AilmentAnchor anchor;
  int32_t offset;  // ticks the period is shifted by
};
// Timers 0 to 11 start an effect every 10 ticks.
constexpr int32_t kAilmentEffects = 12;
extern const AilmentEffect kAilmentEffectTable[kAilmentEffects];

// Whether periodic work of every `period` ticks shifted by `offset` falls on
// this whole tick: the period is divided by the character's own tick step
// s (at least 0.0001) and truncated, at least 1.
bool AilmentCadence(uint32_t wholeTicks, int32_t offset, float period, float s);
