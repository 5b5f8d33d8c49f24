// The list of enemy gauges over the HUD: up to 32 entries, each following a
// character. So far its record, its reset and its walk in row order.
#pragma once

#include <cstdint>

class CCharMgr;

constexpr int32_t kEnemyGaugeEntries = 32;

struct EnemyGaugeEntry {
  CCharMgr* character;  // null once the character is gone
  int32_t order;        // the row, 0 first; rows in use have distinct numbers
  float hpFraction;     // the displayed HP fraction
  int32_t state;        // -1 free, 1 in use
  float slide;          // how far the gauge has slid in: 0 hidden, -54 fully shown
  float rowOffset;      // vertical offset of the row, eased back to 0
  float focusTicks;     // ticks the entry stays shown after a focus
  uint8_t bossMark;     // set: the entry follows the current boss
};

struct EnemyGaugeList {
  EnemyGaugeEntry entries[kEnemyGaugeEntries];
  int32_t current;  // -1 none
};

// Frees every entry; no current entry.
void EnemyGaugeListReset(EnemyGaugeList* list);
// The entry in use whose row follows the given entry's (row 0 for null), or
// null: the rows in display order.
EnemyGaugeEntry* EnemyGaugeListNext(EnemyGaugeList* list, const EnemyGaugeEntry* entry);
// The gauges' per-tick step; with 0 only their fades run (frozen field).
void EnemyGaugeListUpdate(EnemyGaugeList* list, int32_t running);
// The end of the frame: the entries not refreshed this frame let go.
void EnemyGaugeListEndFrame(EnemyGaugeList* list);
// The character is going: every entry that follows it lets it go.
void EnemyGaugeListRemove(EnemyGaugeList* list, const CCharMgr* character);
// The first entry from index `start` on that follows the character (with
// inUse only entries in use); null when none does.
EnemyGaugeEntry* EnemyGaugeListFind(EnemyGaugeList* list, const CCharMgr* character, int32_t start, int32_t inUse);
// Shows the character's entry for 300 ticks, taking a free one in the next
// row when it has none, and marks it when the character is the current boss.
// Nothing when every entry is in use.
void FocusEnemyGauge(CCharMgr* character);
