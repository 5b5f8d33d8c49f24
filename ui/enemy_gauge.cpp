#include "ui/enemy_gauge.h"

void EnemyGaugeListReset(EnemyGaugeList* list) {
  for (EnemyGaugeEntry& entry : list->entries) {
    entry = EnemyGaugeEntry{};
    entry.state = -1;
  }
  list->current = -1;
}

EnemyGaugeEntry* EnemyGaugeListNext(EnemyGaugeList* list, const EnemyGaugeEntry* entry) {
  const int32_t row = entry != nullptr ? entry->order + 1 : 0;
  for (EnemyGaugeEntry& e : list->entries) {
    if (e.state == 1 && e.order == row) return &e;
  }
  return nullptr;
}
