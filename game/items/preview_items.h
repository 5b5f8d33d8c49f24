// The preview item records 2000 to 2015: what a shop shows of an item that
// does not exist yet, such as the result of a tempering.
#pragma once

#include <cstdint>

#include "core/table/item_table.h"

class GameMain;

constexpr int32_t kPreviewItemFirst = kExtraItemLimit;  // 2000
constexpr int32_t kPreviewItemCount = kItemRecordCount - kExtraItemLimit;

// Frees the sixteen preview records (every field all one bits, no texts).
void ClearPreviewItems(GameMain* main);
// Copies the record into preview record 2000 + n; nothing for n outside 0 to 15.
void SetPreviewItem(GameMain* main, int32_t n, const ItemRecord& record);
