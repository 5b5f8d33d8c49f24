// The item catalogue and the tables that go with it: inventory categories,
// item points, mixing recipes and shops. The game object owns each table for
// the whole run; every loader releases what its table held before.
#pragma once

#include <cstdint>

#include "core/table/csv_table.h"
#include "core/table/record_block.h"

class LangPath;

constexpr int32_t kItemRecordCount = 2016;  // ids 0 to 2015
constexpr int32_t kCatalogueItemCount = 1000;  // ids 0 to 999 come from the table
constexpr int32_t kExtraItemLimit = 2000;  // copies handed out during play take ids 1000 to 1999
constexpr int32_t kItemLevelCount = 8;
constexpr int32_t kItemAttrCount = 6;

struct ItemAttr {
  int16_t kind;
  int16_t value;
};

// Upgrade levels, in record order.
enum ItemLevel : int32_t {
  kLevelParam = 0,
  kLevelBurn,
  kLevelFreeze,
  kLevelParalysis,
  kLevelPoison,
  kLevelHp,
  kLevelCri,
  kLevelSp,
};

// One item. The texts point into the item table's cells. Extra copies are
// stored in save images: WriteItemRecord and ReadItemRecord give the
// record's 68-byte form.
struct ItemRecord {
  int32_t id;  // a copy's base id; -1 marks a free extra record
  const char* name;
  const char* effectComment;
  const char* comment;
  int32_t cost;
  int16_t strBase;
  int16_t defBase;
  uint16_t iconNo;
  uint16_t sortKey;
  ItemAttr attrs[kItemAttrCount];
  uint8_t kind;
  uint8_t always;
  int8_t levels[kItemLevelCount];  // 0 to 9
  uint8_t reserved[2];
  const char* script;
};

// The stored form, little-endian: id, three text words, cost, strength and
// defence bases, icon number, sort key, the six attribute pairs, kind,
// always, the eight levels, two reserved bytes, a fourth text word. Text
// words carry no meaning in a file: they are written 0 and ignored on read
// (the texts are taken again from the catalogue record of the base id).
constexpr uint32_t kItemRecordBytes = 68;
void WriteItemRecord(const ItemRecord& record, uint8_t* out);
// The texts of the result are null.
void ReadItemRecord(const uint8_t* in, ItemRecord* record);

// A free extra record: every number all one bits (id -1), no texts.
void ClearExtraItemRecord(ItemRecord* record);

// One entry of the item list, the records in menu order.
struct ItemSortEntry {
  ItemRecord* record;
  int32_t id;
};

// -1 when a goes first, 1 when b does, 0 when they tie: used records first;
// then by kind group, sort key and id, each lower first; then the larger sum
// of the upgrade levels first.
int CompareItemSortEntries(const ItemSortEntry& a, const ItemSortEntry& b);
// Entry i takes record i; then entries 0 to 1999 are sorted together and
// 2000 to 2015 apart.
void SortItemTable(ItemSortEntry* list, ItemRecord* records);

struct ItemTable {
  ItemRecord* records = nullptr;  // kItemRecordCount (tag "ItemData")
  CsvTable csv;  // the cells the texts point into
  // Per catalogue id, the running number of the materials (kinds 135 to
  // 140); 0xFFFFFFFF for other items.
  uint32_t* materialIndex = nullptr;
  ItemSortEntry list[kItemRecordCount] = {};

  void Release();
};

// Reads "text/item.csv": record r - 1 from row r for rows 1 to 1000 (rows the
// table lacks give records without texts and with numbers 0), the extra
// records free, the material index, then the item list. The records are
// there whenever memory is; 1 when the table was found, else 0.
int LoadItemTable(LangPath& lang, ItemTable* table);

// An inventory category: a name and the item kinds it holds.
struct InvListEntry {
  char name[32];
  uint32_t* values;  // tag "invlitem"; null when there are none
  uint32_t count;
};

// Tag "invlist".
struct InvGroup : RecordBlock<InvListEntry> {
  void Release();
};

// Reads "text/invtable.csv": one entry per data row, its values the cells
// from column 1 up to the first empty one. 1 or 0.
int LoadInvTable(LangPath& lang, InvGroup* table);

struct ItemPtRecord {
  uint32_t valueA;
  uint32_t valueB;
  uint16_t firstItem;
  uint16_t secondItem;
  uint8_t countA;
  uint8_t countB;
  uint8_t extra;
  uint8_t reserved;  // the low byte of the row's index
};

constexpr int32_t kItemPtMinRecords = 289;

// Tag "ItemPt".
struct ItemPtTable : RecordBlock<ItemPtRecord> {
  void Release() { Free(); }
};

// Reads "text/itempt.csv" into max(data rows, 289) zeroed records, each data
// row into the record its column 0 names. A row naming no record is
// skipped. 1 or 0.
int LoadItemPtTable(LangPath& lang, ItemPtTable* table);
// The record of the index's low 24 bits; the first record for an index past
// the table; null when no table is loaded.
const ItemPtRecord* GetItemPtRecord(const ItemPtTable& table, uint32_t index);

constexpr int32_t kMixRecipeCount = 1111;
// The recipes' zeroed block; its last 4 bytes lie past the last recipe.
constexpr uint32_t kMixTableBytes = 40000;

struct MixRecipe {
  int32_t items[4];
  int32_t counts[4];
  int32_t cost;
};

struct MixTable {
  MixRecipe* recipes = nullptr;  // kMixRecipeCount in kMixTableBytes, indexed by the item made (tag "mixitbl")

  void Release();
};

// Reads "text/mixitem2.csv": every row from row 1 on fills the recipe its
// "No" names; a row naming none is skipped. The zeroed recipes are there
// whenever memory is, also without the table. 1 or 0.
int LoadMixItemTable(LangPath& lang, MixTable* table);

// A shop's goods: two words around four (x, y) pairs: the item, four
// conditions (a game flag id and the value it must reach) and the service
// word of a recipe entry.
struct ShopEntry {
  static constexpr int32_t kConditions = 4;
  uint32_t first;
  uint32_t x[4];
  uint32_t y[4];
  uint32_t last;

  int32_t ItemId() const { return static_cast<int32_t>(first); }
  int32_t FlagId(int32_t n) const { return static_cast<int32_t>(x[n]); }
  int32_t Minimum(int32_t n) const { return static_cast<int32_t>(y[n]); }
  // A recipe's mixing service bit (8 .. 128); 0 every mixing service.
  int32_t ServiceWord() const { return static_cast<int32_t>(last); }
};

// The service bits of a shop.
enum ShopService : uint32_t {
  kShopBuy = 1,
  kShopSell = 2,
  kShopTemper = 4,
  kShopMix1 = 8,
  kShopMix2 = 16,
  kShopMix3 = 32,
  kShopMix4 = 64,
  kShopMix5 = 128,
};

struct ShopRecord {
  uint32_t words[2];
  uint8_t data[32];
  uint32_t countA;
  uint32_t countB;
  ShopEntry* listA;  // null when empty
  ShopEntry* listB;

  int32_t Number() const { return static_cast<int32_t>(words[0]); }
  uint32_t Services() const { return words[1]; }
  // The goods list and the recipe list.
  int32_t GoodsCount() const { return static_cast<int32_t>(countA); }
  int32_t RecipeCount() const { return static_cast<int32_t>(countB); }
  const ShopEntry* Goods() const { return listA; }
  const ShopEntry* Recipes() const { return listB; }
};

// Tag "shopsub".
struct ShopTable : RecordBlock<ShopRecord> {
  void Release();
};

// Reads the shop file at the path (the base folder's "text/shop.tbb"): three
// words (the unpacked size first), then a packed block of a u32 shop count
// and, per shop, a 48-byte header and its 40-byte entries (w0, x1, y1, ...,
// x4, y4, w9). 1, or 0 when the file cannot be opened or is damaged (the
// table then stays empty).
int LoadShopTable(const char* path, ShopTable* table);
