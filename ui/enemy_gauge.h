// The enemy gauge list: which monsters near the party show a health gauge
// on the HUD, in which row, with which drawn health ratio, and when a gauge
// slides in, stays and slides out. 32 entries in the game scene; distances
// are compared squared, in world units.
#pragma once

#include <cstdint>

class CCharMgr;

constexpr int32_t kEnemyGaugeEntries = 32;

struct EnemyGaugeEntry {
  CCharMgr* character;  // not owned; null once the monster is gone
  int32_t state;        // -1 free, 1 in use
  float shownRatio;     // health ratio drawn, draining towards the real one
  float lastRatio;      // the real ratio of the previous tick
  float holdTimer;      // ticks the gauge stays shown
  float removeTimer;    // 0 living; from 1 (or 75) counts up, freed above 120
  float slide;          // 0 hidden, -54 fully shown; 5 when added
  float rowOffset;      // vertical offset of the row, eased back to 0
  int32_t order;        // the row, 0 first; rows in use have distinct numbers
  uint32_t isBoss;      // the monster is the current boss
  float distSq;         // to the nearest party member when added or last measured
};

struct EnemyGaugeList {
  EnemyGaugeEntry entries[kEnemyGaugeEntries];
  int32_t current;     // the entry last hit by the party, -1 none
  float currentTimer;  // ticks left for current
};

// Frees every entry; no current entry.
void EnemyGaugeListReset(EnemyGaugeList* list);
// Lists the monster at the squared distance; a full list gives up its
// farthest row for a nearer monster. The entry's index, or -1 (no object
// set, listed already, or no listed monster farther).
int32_t EnemyGaugeListAdd(EnemyGaugeList* list, CCharMgr* character, float distSq);
// The monster's listed entry becomes the current one for 300 ticks.
void EnemyGaugeListFocus(CCharMgr* character);
// The character is going: every entry that follows it lets it go, and the
// step then removes the row.
void EnemyGaugeListRemove(EnemyGaugeList* list, const CCharMgr* character);
// The entry in use whose row follows the given entry's (row 0 for null), or
// null: the rows in display order.
EnemyGaugeEntry* EnemyGaugeListNext(EnemyGaugeList* list, const EnemyGaugeEntry* entry);
// The n-th entry (from 0, table order, free ones that still hold a
// character included) of the owner or of a secondary hit area of the owner
// (with modeOneOnly, only areas whose mode word is 1); null none.
EnemyGaugeEntry* EnemyGaugeListFindNth(EnemyGaugeList* list, const CCharMgr* owner, int32_t n, int32_t modeOneOnly);
// Once a tick: with scan 1 lists the monsters near the party (one object in
// seven a tick), then ages every entry; with scan 0 the gauges only hold.
void EnemyGaugeListStep(EnemyGaugeList* list, int32_t scan);
// The end of a frame. The list keeps no per-frame state: nothing to do.
void EnemyGaugeListEndFrame(EnemyGaugeList* list);
