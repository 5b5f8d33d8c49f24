// The small item services of the game scene: upgrade totals, taking items
// out of the inventory and freeing the extra records of copies that are
// gone, and the recent-gathering lists.
#include <cstdint>
#include <cstring>

#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

bool IsExtraId(int32_t id) { return id >= kCatalogueItemCount && id < kItemRecordCount; }

const MapNameRecord* FindMapNameRecord(const MapNameTable& table, int32_t map) {
  for (int32_t i = 0; i < table.count; ++i) {
    if (table.records[i].id == map) return &table.records[i];
  }
  return nullptr;
}

}  // namespace

int32_t GameMain::GetItemUpgradeTotal(int32_t id) const {
  const ItemRecord* r = GetItemRecord(id);
  if (r == nullptr) return 0;
  int32_t total = 0;
  for (int8_t level : r->levels) total += level;
  return total;
}

int32_t GameMain::ConsumeItem(int32_t id, int32_t count) {
  if (id < 0 || id >= kItemRecordCount) return 0;
  int16_t& stock = itemCounts[id];
  for (int32_t i = 0; i < count; ++i) {
    if (stock < 1) break;
    --stock;
    if (stock <= 0 && IsExtraId(id)) ReleaseItemRecord(id);
  }
  return stock;
}

int32_t GameMain::ReleaseItemRecord(int32_t id) {
  ItemRecord* r = IsExtraId(id) ? GetItemRecord(id) : nullptr;
  if (r == nullptr || itemCounts[id] > 0) return 0;
  // A worn copy stays, whichever slot holds it: freeing it would leave the
  // member wearing a record that no longer exists.
  for (const MemberBlock& block : members) {
    for (int16_t worn : block.equipIds) {
      if (worn == id) return 0;
    }
  }
  ClearExtraItemRecord(r);
  SortItemTable(game->items.list, game->items.records);
  return 1;
}

void GameMain::NoteGatheringMap(int32_t id) {
  if (id < 0 || id >= kCatalogueItemCount) return;
  const int32_t group = game->gatherGroups.groups[id];
  if (group < 0 || group >= kGatherGroups) return;
  const MapNameTable& names = game->mapNames;
  const MapNameRecord* current = FindMapNameRecord(names, mapNumber);
  if (current == nullptr) return;

  uint8_t* list = gatherMaps[group];
  int32_t match = -1;
  for (int32_t i = 0; i < kGatherMapsKept && match < 0; ++i) {
    if (list[i] == mapNumber) {
      match = i;
    } else if (list[i] != 0) {
      // Maps that share a name are one place for the list.
      const MapNameRecord* listed = FindMapNameRecord(names, list[i]);
      if (listed != nullptr && listed->name != nullptr && current->name != nullptr &&
          std::strcmp(listed->name, current->name) == 0) {
        match = i;
      }
    }
  }
  if (match == 0) return;
  if (match > 0) {
    const uint8_t front = list[0];
    list[0] = list[match];
    list[match] = front;
    return;
  }
  list[2] = list[1];
  list[1] = list[0];
  list[0] = static_cast<uint8_t>(mapNumber);
}
