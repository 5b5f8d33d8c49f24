#include "ui/enemy_gauge.h"

#include <algorithm>

#include "shell/game.h"
#include "shell/game_main.h"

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

void EnemyGaugeListRemove(EnemyGaugeList* list, const CCharMgr* character) {
  if (list == nullptr || character == nullptr) return;
  for (EnemyGaugeEntry& e : list->entries)
    if (e.character == character) e.character = nullptr;
}

EnemyGaugeEntry* EnemyGaugeListFind(EnemyGaugeList* list, const CCharMgr* character, int32_t start, int32_t inUse) {
  if (list == nullptr || character == nullptr) return nullptr;
  for (int32_t i = std::max(start, 0); i < kEnemyGaugeEntries; ++i) {
    EnemyGaugeEntry& e = list->entries[i];
    if (e.character == character && (inUse == 0 || e.state == 1)) return &e;
  }
  return nullptr;
}

void FocusEnemyGauge(CCharMgr* character) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr || character == nullptr) return;
  EnemyGaugeList& list = scene->enemyGauges;
  EnemyGaugeEntry* entry = EnemyGaugeListFind(&list, character, 0, 1);
  if (entry == nullptr) {
    int32_t rows = 0;
    for (const EnemyGaugeEntry& e : list.entries)
      if (e.state == 1) rows = std::max(rows, e.order + 1);
    for (EnemyGaugeEntry& e : list.entries)
      if (e.state != 1) {
        entry = &e;
        *entry = EnemyGaugeEntry{};
        entry->character = character;
        entry->order = rows;
        entry->state = 1;
        break;
      }
  }
  if (entry == nullptr) return;
  entry->focusTicks = 300.0f;
  entry->bossMark = character == game->currentBoss ? 1 : 0;
}
