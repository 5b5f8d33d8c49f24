// Tests of the animation a character plays against its cached animations.
#pragma once

#include <cstdint>

#include "actor/char_mgr.h"

// The first cached animations are the dying ones: "ANI_DEAD", "ANI_DEAD2",
// "ANI_DEAD_WEAK" and "ANI_DEAD_KNOCK".
constexpr int32_t kDeathAnims = 4;

// Whether `playing` is one of the cached animations first .. first +
// count - 1; a kind's missing animation (-1) never matches.
inline bool PlaysOneOf(const CCharMgr& c, int32_t playing, int32_t first, int32_t count) {
  if (playing < 0) return false;
  for (int32_t i = first; i < first + count; ++i)
    if (c.cachedAnims[i] == playing) return true;
  return false;
}

inline bool PlaysDeath(const CCharMgr& c, int32_t playing) { return PlaysOneOf(c, playing, 0, kDeathAnims); }
