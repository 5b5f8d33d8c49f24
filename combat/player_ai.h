// The party-member AI's state byte (CPlayer::aiState).
#pragma once

#include <cstdint>

#include "core/math/vector.h"

enum PlayerAIState : uint8_t {
  AI_FOLLOW = 0,        // following the leader; every give-up returns here
  AI_POINT_MOVE = 1,    // walking to a requested point
  AI_FIGHT = 2,         // fighting the monster target
  AI_FETCH_ITEM = 11,   // walking to a dropped item
  AI_BREAK_OBJECT = 12, // breaking a field object
  AI_CHANT = 13,        // a skill's chant runs
  AI_SKILL = 14,        // using a skill the AI chose
};

// Whether an effect at `effect` with the hit radius lies within 30 degrees
// of the unit steering direction `ahead` from `at`, and nearer than `range`
// or than its radius plus `margin` (horizontally).
bool EffectLiesAhead(const Vec4& at, const Vec4& ahead, const Vec4& effect, float radius, float range, float margin);
