// The monster base's own work; the AI that fills the rest of it comes with
// the enemy behaviour.
#include "enemy/monster.h"

void CMonster::ClearWork() {
  activated = 0;
  hitRewardCount = 0;
}
