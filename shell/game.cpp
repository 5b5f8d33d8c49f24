#include "shell/game.h"

#include <cstddef>

#include "shell/global.h"

// Characters are looked up by the text of their id column.
static_assert(offsetof(StatusRecord, idText) == 146);
static_assert(offsetof(StatusRecord, expMin) == 28 && offsetof(StatusRecord, expMax) == 32);

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the field (at most its size, ending at its first NUL) equals the
// text, ASCII letters compared without case.
template <size_t N>
bool FieldEqualsNoCase(const char (&field)[N], const char* text) {
  for (size_t i = 0; i < N; ++i) {
    if (FoldAscii(field[i]) != FoldAscii(text[i])) return false;
    if (field[i] == '\0') return true;
  }
  return text[N] == '\0';
}

}  // namespace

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
