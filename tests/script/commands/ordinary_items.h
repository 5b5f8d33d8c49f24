// Item records for every id, each of an ordinary kind, for commands that
// give, take or wear items.
#pragma once

#include <cstdint>
#include <vector>

#include "core/table/item_table.h"

inline std::vector<ItemRecord> OrdinaryItemRecords() {
  std::vector<ItemRecord> items(kItemRecordCount);
  for (int32_t id = 0; id < kItemRecordCount; ++id) {
    items[id].id = id;
    items[id].kind = 1;
  }
  return items;
}
