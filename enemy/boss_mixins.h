// Pieces that bosses of the second family carry: the minions they call in
// and the after-images that trail them.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "render/model_view.h"

class CMonster;

struct SummonRecord {
  CMonster* monster;
  float delayLeft;  // ticks
  int32_t state;    // 0 free, 1 reserved, 2 waiting for the appear delay, 99 living
  Vec4 position;
};

// A member of the boss: the pool of its minions.
class CBossC_Summon {
public:
  CBossC_Summon() = default;
  virtual ~CBossC_Summon();
  CBossC_Summon(const CBossC_Summon&) = delete;
  CBossC_Summon& operator=(const CBossC_Summon&) = delete;

  int32_t typeCode = 0;  // the minions' factory code
  int32_t capacity = 0;
  CMonster* boss = nullptr;
  int32_t appearEffect = -1;
  int32_t appearSound = -1;
  float appearDelay = 0.0f;
  SummonRecord* records = nullptr;  // null while capacity is 0
};

// A second base of the boss: three translucent after-images.
class CBossC_Zanzo {
public:
  CBossC_Zanzo() = default;
  virtual ~CBossC_Zanzo();
  CBossC_Zanzo(const CBossC_Zanzo&) = delete;
  CBossC_Zanzo& operator=(const CBossC_Zanzo&) = delete;

  CMonster* owner = nullptr;
  ModelView views[3]{};
  float opacities[3]{};
  int32_t life = 0;  // ticks each new image lives; 0 stops capturing
  int8_t ticksLeft[3]{};
  int8_t initialLife[3]{};
  int8_t next = 0;
  uint8_t active = 0;
};
