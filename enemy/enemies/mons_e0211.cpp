/*
 * Runs CMonster's death step, bypassing any CMonsB052 override, and returns 0 regardless.
 */
#include "enemy/enemies/mons_e0211.h"

int CMonsE0211::ProcessDeath(int32_t think) {
  CMonster::ProcessDeath(think);
  return 0;
}
