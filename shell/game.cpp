#include "shell/game.h"

#include <cstddef>

#include "core/sys/text_field.h"
#include "shell/global.h"

// Characters are looked up by the text of their id column.
static_assert(offsetof(StatusRecord, idText) == 146);
static_assert(offsetof(StatusRecord, expMin) == 28 && offsetof(StatusRecord, expMax) == 32);

const StatusRecord* CGame::FindStatusRecord(uint32_t id) const { return ::FindStatusRecord(status, id); }

const StatusRecord* CGame::FindStatusRecordByName(const char* name) const {
  if (name == nullptr) return nullptr;
  for (int32_t i = 0; i < status.count; ++i) {
    if (FieldEqualsNoCase(status.records[i].idText, name)) return &status.records[i];
  }
  return nullptr;
}

void CGame::CopyBaseItemFields() {
  ItemRecord* records = items.records;
  if (records == nullptr) return;
  for (int32_t id = kCatalogueItemCount; id < kItemRecordCount; ++id) {
    ItemRecord& copy = records[id];
    if (copy.id < 0) continue;
    // A base id beyond the catalogue can only come from a damaged save image:
    // such a copy gets no texts rather than another record's.
    static const ItemRecord kNoTexts{};
    const ItemRecord& base = copy.id < kCatalogueItemCount ? records[copy.id] : kNoTexts;
    copy.name = base.name;
    copy.effectComment = base.effectComment;
    copy.comment = base.comment;
    copy.script = base.script;
  }
}

CGame* GetGame() {
  CGLOBAL* global = GetGlobalObject();
  return global != nullptr ? global->game : nullptr;
}
