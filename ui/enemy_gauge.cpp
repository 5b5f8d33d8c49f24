#include "ui/enemy_gauge.h"

void EnemyGaugeListReset(EnemyGaugeList* list) {
  for (EnemyGaugeEntry& entry : list->entries) entry = EnemyGaugeEntry{};
  list->current = -1;
}
