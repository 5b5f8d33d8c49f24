// The list of enemy gauges over the HUD: up to 32 entries, each following a
// character. So far its record and its reset.
#pragma once

#include <cstdint>

class CCharMgr;

constexpr int32_t kEnemyGaugeEntries = 32;

struct EnemyGaugeEntry {
  CCharMgr* character;  // null: the entry is free
  int32_t order;
  float hpFraction;  // the displayed HP fraction
};

struct EnemyGaugeList {
  EnemyGaugeEntry entries[kEnemyGaugeEntries];
  int32_t current;  // -1 none
};

// Frees every entry; no current entry.
void EnemyGaugeListReset(EnemyGaugeList* list);
// The gauges' per-tick step; with 0 only their fades run (frozen field).
void EnemyGaugeListUpdate(EnemyGaugeList* list, int32_t running);
// The end of the frame: the entries not refreshed this frame let go.
void EnemyGaugeListEndFrame(EnemyGaugeList* list);
