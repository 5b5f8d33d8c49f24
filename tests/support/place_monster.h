// A monster set up as the arrangement sets one up: a monster of the type
// code, alive with HP 100 at the place, active round the clock.
#pragma once

#include <cstdint>

#include "enemy/core/monster.h"

inline void PlaceMonster(CMonster& m, int32_t typeCode, const Vec4& at) {
  m.Init();
  m.kind = 4;
  m.typeCode = typeCode;
  m.SetPosV(&at);
  m.status.hp = m.status.maxHp = 100.0f;
  m.objFlags.activeStartHour = 0.0f;
  m.objFlags.activeEndHour = 24.0f;
}
