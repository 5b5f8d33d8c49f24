// Scene services that movement reads: the armour's speed factor.
#include "core/table/item_table.h"
#include "game/scene/game_main.h"

float GameMain::GetItemSpeedFactor(int32_t id) const {
  const ItemRecord* record = GetItemRecord(id);
  if (record == nullptr || record->levels[kItemLevelCount - 1] <= 0) return 1.0f;
  return 1.025f + 0.025f * static_cast<float>(record->levels[kItemLevelCount - 1]);
}
