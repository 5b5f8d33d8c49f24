// An ordinary enemy fighting like the swallowing boss without helpers,
// eating or the boss camera; it keeps its own size and immunities.
#pragma once

#include "enemy/boss2/mons_b052.h"

class CMonsE0211 : public CMonsB052 {
public:
  int AIStep(int32_t think) override { return GatedQueueAIStep(think); }
  int ProcessDeath(int32_t think) override;
};
