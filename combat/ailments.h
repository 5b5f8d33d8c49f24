// The status timers' shared tables: the durations and status-word colours
// that the event command "SetCondition" gives, and the periodic effects of
// the running timers.
#pragma once

#include <cstdint>

#include "actor/char_mgr.h"

// A duration of base + random(spread) ticks (spread 0: exactly base) and
// the ARGB colour of the status word shown when it is set.
struct ConditionEntry {
  int32_t base;
  int32_t spread;
  uint32_t colour;
};
// The eleven timers the event command sets: the seven ailments and the four
// boons, in AilmentKind order.
constexpr int32_t kConditionKinds = 11;
extern const ConditionEntry kConditionTable[kConditionKinds];
// A new duration for the timer from the table, drawing from rand() once
// when the entry has a spread; -1 for an index outside the table.
int32_t ConditionDuration(int32_t index);
// The status word shown when the timer is set ("POISON" ... "SP HEALING!"),
// or null outside the table.
const char* ConditionName(int32_t index);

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
