// A game in play for the work-area tests: the game object and scene of
// TestGame over a started core, with helpers that fill the item, status and
// skill tables in memory. Every arena block must be back at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "core/table/record_block.h"
#include "core/table/text_db.h"
#include "tests/support/table_fixture.h"
#include "tests/support/test_game.h"

class WorkAreaTest : public TableTest {
protected:
  void ReleaseTables() override {
    world.ReleaseTables();
    FreeTextDbs();
  }

  // The catalogue as the item loader leaves it without rows (record i has id
  // i, kind 0), the extra records free, the sorted list built.
  void MakeItems() {
    ItemTable& items = game.items;
    items.records = AllocZeroed<ItemRecord>(kItemRecordCount, "ItemData");
    ASSERT_NE(items.records, nullptr);
    for (int32_t id = 0; id < kCatalogueItemCount; ++id) items.records[id].id = id;
    for (int32_t id = kCatalogueItemCount; id < kItemRecordCount; ++id) ClearExtraItemRecord(&items.records[id]);
    SortItemTable(items.list, items.records);
  }

  ItemRecord& Item(int32_t id) { return game.items.records[id]; }

  // A catalogue item of the kind and cost.
  ItemRecord& SetItem(int32_t id, uint8_t kind, int32_t cost = 0) {
    ItemRecord& r = Item(id);
    r.kind = kind;
    r.cost = cost;
    return r;
  }

  static void SetLevels(ItemRecord& r, std::initializer_list<int8_t> levels) {
    int32_t i = 0;
    for (int8_t level : levels) r.levels[i++] = level;
  }

  // Status records with the ids and experience bounds given.
  struct StatusSpec {
    uint32_t id;
    float expMin;
    float expMax;
    const char* idText;
  };
  void MakeStatus(std::initializer_list<StatusSpec> specs) {
    ASSERT_TRUE(game.status.Allocate(static_cast<int32_t>(specs.size()), "ItemData"));
    StatusRecord* r = game.status.records;
    for (const StatusSpec& s : specs) {
      r->charId = s.id;
      r->expMin = s.expMin;
      r->expMax = s.expMax;
      std::strncpy(r->idText, s.idText, sizeof r->idText);
      ++r;
    }
  }

  TestGame world;
  CGame& game = *world.game;
  GameMain& main = *world.main;
};
