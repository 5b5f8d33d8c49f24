// The inventory: item records of the game object, owned counts and obtained
// marks of the game scene.
#include <cstdint>
#include <cstring>

#include "actor/game_state.h"
#include "core/table/number.h"
#include "game/items/preview_items.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"

namespace {

// Items of this kind form category 16 and cannot be sold.
constexpr uint8_t kKeyItemKind = 127;
constexpr uint8_t kPickUpKind = 133;  // used at once instead of counted

// An item whose first attribute is of this kind makes a member speak when
// gained, unless one of the state bits holds speech back.
constexpr int16_t kVoiceAttrKind = 62;
constexpr uint32_t kQuietStateBits = 0x400 | 0x8 | 0x1;
constexpr int32_t kItemVoiceKind = 4;

constexpr int32_t kMaxLevel = 9;

// Each category is a separate bit. Kinds not listed, 0 among them, fall into 256.
int32_t CategoryOfKind(uint8_t kind) {
  if (kind >= 1 && kind <= 7) return 1;
  if (kind >= 32 && kind <= 55) return 2;
  if (kind >= 56 && kind <= 66) return 4;
  switch (kind) {
    case 124: case 126: case 129: case 130: case 131: case 132: case 134: return 8;
    case kKeyItemKind: return 16;
    case 135: case 136: return 32;
    case 137: case 138: return 64;
    case 139: case 140: return 128;
    default: return 256;
  }
}

// The most of one catalogue item that GainItem lets the stock count reach.
int32_t LimitOfKind(uint8_t kind) {
  if ((kind >= 1 && kind <= 6) || kind == 32 || kind == 40 || kind == 48 || (kind >= 56 && kind <= 64) ||
      kind == 131) {
    return 9;
  }
  switch (kind) {
    case 124: return 30;
    case 126: return 3;
    case 130: return 99;
    case 132: case 134: return 1;
    default: return 999;
  }
}

// Levels are signed, so a negative one lowers the sum.
int32_t LevelSum(const ItemRecord& r) {
  int32_t sum = 0;
  for (int8_t level : r.levels) sum += level;
  return sum;
}

// The extra records 1000 to 1999 made from the base item that the party
// holds in stock. A record nobody holds, such as the one a shop offers, is
// no copy of anyone's. Menus ask this for every listed item; two running
// counts keep the compiler's vector form of the loop in registers.
int32_t CountCopies(const ItemRecord* records, const int16_t* counts, int32_t base) {
  // The loop reads records in pairs, so an odd number of them would make i + 1 run past the extra
  // range.
  static_assert((kExtraItemLimit - kCatalogueItemCount) % 2 == 0);
  int32_t even = 0;
  int32_t odd = 0;
  for (int32_t i = kCatalogueItemCount; i < kExtraItemLimit; i += 2) {
    // An extra record's id field names the base item it was made from, not its own place in the
    // table.
    even += records[i].id == base && counts[i] > 0 ? 1 : 0;
    odd += records[i + 1].id == base && counts[i + 1] > 0 ? 1 : 0;
  }
  return even + odd;
}

bool InKindList(const InvListEntry& category, uint8_t kind) {
  for (uint32_t i = 0; i < category.count; ++i) {
    if (category.values[i] == kind) return true;
  }
  return false;
}

// Collects the collection screen's cells: the totals, owned counts and ids.
class CollectionCells {
public:
  CollectionCells(int32_t* ids, int32_t capacity)
      : ids_(ids), capacity_(ids != nullptr && capacity > 0 ? capacity : 0) {}

  // Counts the id in its category; its id (when obtained) or -1 joins the list.
  void Add(int32_t* total, int32_t* owned, int32_t id, bool seen) {
    ++*total;
    if (seen) ++*owned;
    // Past the capacity, or without a list, the totals still count and only the ids are dropped.
    if (count_ < capacity_) ids_[count_++] = seen ? id : -1;
  }
  int32_t Count() const { return count_; }

private:
  int32_t* ids_;
  int32_t capacity_;
  int32_t count_ = 0;
};

}  // namespace

// Each id has two bits, four ids to a byte, and the lower bit of the pair is the obtained mark. Id
// 6 lies in byte 1 at bit 4. Ids outside the table are ignored.
void ItemObtainedBits::Set(int32_t id) {
  if (id >= 0 && id < kBytes * 4) bytes[id / 4] = static_cast<uint8_t>(bytes[id / 4] | 1u << (2 * (id % 4)));
}

bool ItemObtainedBits::IsSet(int32_t id) const {
  return id >= 0 && id < kBytes * 4 && (bytes[id / 4] >> (2 * (id % 4)) & 1u) != 0;
}

// Gives a pointer into the shared table, so writing through it changes the item for everyone. Null
// stands for an id out of range or a table that is not there; the callers in this code take it as
// an ordinary answer.
ItemRecord* GameMain::GetItemRecord(int32_t id) const {
  ItemRecord* records = game->items.records;
  return records != nullptr && id >= 0 && id < kItemRecordCount ? &records[id] : nullptr;
}

int32_t GameMain::GetItemCount(int32_t id) const {
  if (id < 0 || id >= kItemRecordCount) return 0;
  return itemCounts[id] > 0 ? itemCounts[id] : 0;
}

// Each extra record is an item of its own and is held once at most. A catalogue id without a
// record is treated as kind 0, which allows 999.
int32_t GameMain::GetItemMax(int32_t id) const {
  if (id >= kCatalogueItemCount) return 1;
  if (id < 0) return 1000;
  const ItemRecord* r = GetItemRecord(id);
  return LimitOfKind(r != nullptr ? r->kind : 0);
}

// Counts stock and worn pieces together. With copies, an extra id is first turned into its base: 2
// of the base in stock, one copy in stock and another worn by a member make 4.
int32_t GameMain::GetItemTotal(int32_t id, int32_t withCopies) const {
  int32_t base = id;
  if (withCopies != 0) {
    if (const ItemRecord* r = GetItemRecord(id)) base = r->id;
  }
  // A free extra record (base -1) or an id outside the table holds nothing:
  // counting it would count every free record and every empty equipment slot.
  if (base < 0 || base >= kItemRecordCount) return 0;
  int32_t total = GetItemCount(base);
  const ItemRecord* records = game->items.records;
  const bool copies = withCopies != 0 && records != nullptr;
  if (copies) total += CountCopies(records, itemCounts, base);
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    // Only members whose party flag is set add their worn pieces.
    if (GetFlag(kPartyFlagBase + static_cast<uint32_t>(m)) == 0) continue;
    for (int16_t worn : members[m].equipIds) {
      // A worn copy has left the stock but is still the party's.
      const bool wornCopy = copies && worn >= kCatalogueItemCount && worn < kExtraItemLimit &&
                            records[worn].id == base && itemCounts[worn] <= 0;
      total += worn == base || wornCopy ? 1 : 0;
    }
  }
  return total;
}

// Worn pieces and copies use up room too, while GainItem compares only the stock, so the result
// can fall below 0.
int32_t GameMain::GetItemRoom(int32_t id) const { return GetItemMax(id) - GetItemTotal(id, 1); }

// Returns id + 1 when the item belongs in the stock, even if the count already stands at its
// maximum, and 0 when nothing is kept. The offset sets item 0 apart from a failure. EquipToSlot
// depends on this result.
int32_t GameMain::GainItem(int32_t id) {
  int32_t result = 0;
  if (const ItemRecord* r = GetItemRecord(id)) {
    // For an extra record this marks the base item, which is the id that IsItemSeen can answer
    // for.
    obtained.Set(r->id);
    if (r->attrs[0].kind == kVoiceAttrKind && (game->EventStateBits & kQuietStateBits) == 0) {
      int32_t speakers[3];
      int32_t n = 0;
      for (int32_t slot = 0; slot < 3; ++slot) {
        const int32_t member = ActiveParty[slot];
        // Members are packed to the front, so an empty place in the party is not drawn.
        if (member >= 0 && member < kPartyMemberCount) speakers[n++] = member;
      }
      // With nobody in the party, nobody speaks.
      if (n > 0) PlayMemberVoice(speakers[crt::rand() % n], kItemVoiceKind);
    }
    if (r->kind == kPickUpKind) {
      // Used at once for the leader: its script is queued, whether the party
      // holds the item or not, and nothing is kept.
      UseItem(*this, id, nullptr);
    } else if (r->kind != 0) {
      const int32_t count = GetItemCount(id);
      if (count < GetItemMax(id)) itemCounts[id] = static_cast<int16_t>(count + 1);
      result = id + 1;
    }
  }
  CheckAchievement5();
  CheckAchievement7();
  return result;
}

// Copies the record into the first free extra place and gains it there, which sets its count. The
// result is that of GainItem: the new id + 1, or 0. A nonzero noSort leaves the sorted list as it
// was.
int32_t GameMain::AddExtraItem(const ItemRecord& record, int32_t noSort) {
  ItemRecord* records = game->items.records;
  if (records != nullptr) {
    for (int32_t id = kCatalogueItemCount; id < kExtraItemLimit; ++id) {
      // An id of -1 marks a free place.
      if (records[id].id != -1) continue;
      records[id] = record;
      if (noSort == 0) SortItemTable(game->items.list, records);
      return GainItem(id);
    }
  }
  // A full area copies nothing; the achievement checks still run.
  return GainItem(-1);
}

int32_t GameMain::GetItemPrice(int32_t id, int32_t mode) const {
  const ItemRecord* r = GetItemRecord(id);
  if (r == nullptr) return 0;
  const int32_t cost = r->cost;
  switch (mode) {
    case 2: return cost;
    case 3: return cost >> 2;
    case 4: {
      // Products wrap at 32 bits as the prices were balanced with.
      const auto product = static_cast<int32_t>(static_cast<int64_t>(LevelSum(*r)) * cost);
      // A cost of 500 with levels summing to 6 gives 3000 / 50 + 500 / 10 = 110.
      return product / 50 + cost / 10;
    }
    case 5: {
      // A free extra record (base -1) has no recipe.
      const MixRecipe* recipes = game->mixes.recipes;
      return recipes != nullptr && r->id >= 0 && r->id < kMixRecipeCount ? recipes[r->id].cost : 0;
    }
    default: return cost;
  }
}

int32_t GameMain::IsItemSellable(int32_t id) const {
  const ItemRecord* r = GetItemRecord(id);
  return r != nullptr && r->cost >= 1 && r->kind != kKeyItemKind ? 1 : 0;
}

// The first attribute of the kind answers, and value is left untouched when there is none. Extra
// records are not searched.
int32_t GameMain::GetItemAttr(int32_t id, int32_t kind, int32_t* value) const {
  const ItemRecord* r = id < kCatalogueItemCount ? GetItemRecord(id) : nullptr;
  if (r == nullptr) return 0;
  for (const ItemAttr& attr : r->attrs) {
    if (attr.kind != kind) continue;
    if (value != nullptr) *value = attr.value;
    return 1;
  }
  return 0;
}

int32_t GameMain::IsItemSeen(int32_t id) const { return id < kCatalogueItemCount && obtained.IsSet(id) ? 1 : 0; }

int32_t GameMain::GetItemCategory(int32_t id) const {
  const ItemRecord* r = GetItemRecord(id);
  return r != nullptr ? CategoryOfKind(r->kind) : 0;
}

const ItemSortEntry* GameMain::GetItemSortEntry(int32_t position) const {
  return position >= 0 && position < kItemRecordCount ? &game->items.list[position] : nullptr;
}

// The leading :: reaches the free function, whose name the member would otherwise hide.
const ItemPtRecord* GameMain::GetItemPtRecord(uint32_t index) const { return ::GetItemPtRecord(game->itemPts, index); }

// totals and owned need one entry more than there are categories: the last gathers items that no
// category lists. An item listed by several categories counts in each of them. The ids follow
// category order and, within a category, the sorted list.
int32_t GameMain::GetItemCollectionCount(int32_t* totals, int32_t* owned, int32_t* shownCount, int32_t* ids,
                                         int32_t idCapacity, int32_t* idCount) const {
  const InvGroup& categories = game->invTable;
  const int32_t n = categories.count;
  std::memset(totals, 0, sizeof(int32_t) * static_cast<size_t>(n + 1));
  std::memset(owned, 0, sizeof(int32_t) * static_cast<size_t>(n + 1));
  CollectionCells cells(ids, idCapacity);
  // The first 1000 places of the sorted list, items below 900 only.
  auto forEachItem = [&](auto visit) {
    for (int32_t pos = 0; pos < kCatalogueItemCount; ++pos) {
      const ItemSortEntry& e = game->items.list[pos];
      if (e.record != nullptr && e.record->kind != 0 && e.id >= 0 && e.id < 900) visit(e.id, e.record->kind);
    }
  };
  for (int32_t c = 0; c < n; ++c) {
    forEachItem([&](int32_t id, uint8_t kind) {
      if (InKindList(categories.records[c], kind)) cells.Add(&totals[c], &owned[c], id, obtained.IsSet(id));
    });
  }
  // Without categories this pass is skipped too: the last group stays empty but is still shown, so
  // the result is 10.
  if (n > 0) {
    forEachItem([&](int32_t id, uint8_t kind) {
      // Pick-up items are used at once and not kept, so they do not join the leftover group.
      if (kind == kPickUpKind) return;
      for (int32_t c = 0; c < n; ++c) {
        if (InKindList(categories.records[c], kind)) return;
      }
      cells.Add(&totals[n], &owned[n], id, obtained.IsSet(id));
    });
  }
  int32_t result = 0;
  *shownCount = 0;
  for (int32_t c = 0; c <= n; ++c) {
    // A category without an owned item is not shown; the last always is.
    if (c != n && owned[c] == 0) continue;
    ++*shownCount;
    // Cells are rounded up to full tens, with ten more for each shown category: 23 items add 40.
    result += (totals[c] + 9) / 10 * 10 + 10;
  }
  if (idCount != nullptr) *idCount = cells.Count();
  return result;
}

// Starts from a copy of the item and adds the material's levels. Without a material the plain copy
// stands; without the item, record 0 takes its place, or an empty record.
void GameMain::BuildTemperPreview(ItemRecord* out, int32_t itemId, int32_t materialId) const {
  const ItemRecord* item = GetItemRecord(itemId);
  if (item == nullptr) item = GetItemRecord(0);
  *out = item != nullptr ? *item : ItemRecord{};
  const ItemRecord* material = GetItemRecord(materialId);
  if (material == nullptr) return;
  int8_t levels[kItemLevelCount];
  // Worked on as a copy, because the transfer rewrites the levels and must not alter the
  // material's record.
  std::memcpy(levels, material->levels, sizeof levels);
  const int32_t category = CategoryOfKind(material->kind);
  if (category == 1 || category == 2) ApplyMaterialTransfer(levels);
  for (int32_t i = 0; i < kItemLevelCount; ++i) {
    if (levels[i] == 0) continue;
    // Each sum is held within 0 to 9: 7 + 4 gives 9, and 1 - 2 gives 0.
    const int32_t level = out->levels[i] + levels[i];
    out->levels[i] = static_cast<int8_t>(level < 0 ? 0 : (level > kMaxLevel ? kMaxLevel : level));
  }
}

// Halves the levels that reach the third largest and turns the others into -1, so a poor material
// also lowers levels. 8, 5, 5, 3 becomes 4, 2, 2, -1. No entry ends as 0.
void ApplyMaterialTransfer(int8_t levels[kItemLevelCount]) {
  // The three largest, repeats counted, none below 0.
  int32_t first = 0;
  int32_t second = 0;
  int32_t third = 0;
  for (int32_t i = 0; i < kItemLevelCount; ++i) {
    const int32_t v = levels[i];
    if (v > first) {
      third = second;
      second = first;
      first = v;
    } else if (v > second) {
      third = second;
      second = v;
    } else if (v > third) {
      third = v;
    }
  }
  for (int32_t i = 0; i < kItemLevelCount; ++i) {
    // Levels equal to the third are all kept, so four levels of 4 all become 2. A kept 1 halves to
    // 0 and ends as -1 as well.
    const int32_t kept = levels[i] < third ? 0 : levels[i];
    const int32_t half = kept >> 1;
    levels[i] = static_cast<int8_t>(half == 0 ? -1 : half);
  }
}

// An id without a record reads as level 0, which the bonuses and scales below take as no effect.
int32_t GameMain::UpgradeLevel(int32_t id, ItemLevel level) const {
  const ItemRecord* r = GetItemRecord(id);
  return r != nullptr ? r->levels[level] : 0;
}

// The first level already counts double: with a step of 15, level 1 gives 30 and level 3 gives 60.
int32_t GameMain::UpgradeBonus(int32_t id, ItemLevel level, int32_t step) const {
  const int32_t b = UpgradeLevel(id, level);
  return b < 1 ? 0 : (b + 1) * step;
}

// Takes off a tenth per level, so level 9 leaves about 0.1.
float GameMain::AilmentScale(int32_t id, ItemLevel level) const {
  const int32_t b = UpgradeLevel(id, level);
  return b < 1 ? 1.0f : 1.0f - 0.1f * static_cast<float>(b);
}

float GameMain::GetParamScale(int32_t id) const {
  const int32_t b = UpgradeLevel(id, kLevelParam);
  // Level 5 gives 1 - 0.12 = 0.88.
  return b < 1 ? 1.0f : 1.0f - (0.02f * static_cast<float>(b) + 0.02f);
}

int32_t GameMain::GetBurnBonus(int32_t id) const { return UpgradeBonus(id, kLevelBurn, 15); }
float GameMain::GetBurnScale(int32_t id) const { return AilmentScale(id, kLevelBurn); }
int32_t GameMain::GetFreezeBonus(int32_t id) const { return UpgradeBonus(id, kLevelFreeze, 15); }
float GameMain::GetFreezeScale(int32_t id) const { return AilmentScale(id, kLevelFreeze); }
int32_t GameMain::GetParalyzeBonus(int32_t id) const { return UpgradeBonus(id, kLevelParalysis, 20); }
float GameMain::GetParalyzeScale(int32_t id) const { return AilmentScale(id, kLevelParalysis); }
int32_t GameMain::GetPoisonBonus(int32_t id) const { return UpgradeBonus(id, kLevelPoison, 20); }
float GameMain::GetPoisonScale(int32_t id) const { return AilmentScale(id, kLevelPoison); }

float GameMain::GetHpDrain(int32_t id, float amount) const {
  const int32_t b = UpgradeLevel(id, kLevelHp);
  if (b < 1) return 0.0f;
  const int32_t share = RoundToInt(amount * 0.02f);
  // The larger of the level and 2 percent of the amount: at level 3, 500 gives 10 and 100 gives 3.
  return static_cast<float>(b > share ? b : share);
}

int32_t GameMain::GetHpBonus(int32_t id) const {
  const int32_t b = UpgradeLevel(id, kLevelHp);
  return b < 1 ? 0 : 2 * b + 2;
}

int32_t GameMain::GetCriHitBonus(int32_t id) const { return UpgradeBonus(id, kLevelCri, 10); }
int32_t GameMain::GetCriDefenceBonus(int32_t id) const { return UpgradeBonus(id, kLevelCri, 30); }
int32_t GameMain::GetSpBonus(int32_t id) const { return UpgradeBonus(id, kLevelSp, 10); }

float GameMain::GetSpScale(int32_t id) const {
  const int32_t b = UpgradeLevel(id, kLevelSp);
  // Level 3 gives 1 + 0.075 + 0.025 = 1.1.
  return b < 1 ? 1.0f : 1.0f + 0.025f * static_cast<float>(b) + 0.025f;
}

// Does nothing while there is no game object or record table.
void ClearPreviewItems(GameMain* main) {
  ItemRecord* records = main != nullptr && main->game != nullptr ? main->game->items.records : nullptr;
  if (records == nullptr) return;
  for (int32_t n = 0; n < kPreviewItemCount; ++n) ClearExtraItemRecord(&records[kPreviewItemFirst + n]);
}

void SetPreviewItem(GameMain* main, int32_t n, const ItemRecord& record) {
  ItemRecord* records = main != nullptr && main->game != nullptr ? main->game->items.records : nullptr;
  if (records == nullptr || n < 0 || n >= kPreviewItemCount) return;
  // Only the record is written; counts, obtained marks and the sorted list stay as they are, so
  // showing an item does not give it to the party.
  records[kPreviewItemFirst + n] = record;
}
