// A monster set up as the arrangement sets one up: a monster of the type
// code, alive with HP 100 at the place, active round the clock; no kind
// bound yet, so no locomotion animations, and it keeps a target it has
// noticed (the status table's perception values).
#pragma once

#include <cstdint>

#include "enemy/core/monster.h"

inline void PlaceMonster(CMonster& m, int32_t typeCode, const Vec4& at) {
  m.Init();
  m.kind = 4;
  m.typeCode = typeCode;
  m.SetPosV(&at);
  m.status.hp = m.status.maxHp = 100.0f;
  for (int32_t i = 4; i <= 8; ++i) m.cachedAnims[i] = -1;
  m.motion.blindAngle = 3.14159265f;
  m.motion.loseSightDistance = 100.0f;
  m.motion.loseSightTime = 300;
  m.objFlags.activeStartHour = 0.0f;
  m.objFlags.activeEndHour = 24.0f;
}
