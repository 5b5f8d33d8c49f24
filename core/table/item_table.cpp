/*
 * Builds the item catalogue, inventory categories, item points and mixing recipes from CSV tables,
 * and the shops from a packed binary file. Each loader first releases its table, then fills it
 * through cell or little-endian reads. Item records keep pointers into their CSV, so that CSV
 * lives as long as the records, while the other CSV loaders copy their values and release theirs.
 * Item loading has a fixed order: records, material numbers, then the sorted list, because the
 * later steps read kinds and sort keys from the records.
 */
#include "core/table/item_table.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/file/lz_unpack.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "core/sys/str_format.h"
#include "core/table/table_columns.h"
#include "core/table/table_symbols.h"

namespace {

// Item table columns, in the order they are searched. The Japanese names are
// Shift-JIS, as the tables store them.
enum ItemColumn : int32_t {
  kColName,
  kColEfxComment,
  kColComment,
  kColCost,
  kColStrBase,
  kColDefBase,
  kColIconNo,
  kColSort,
  kColAttr,  // kind and value of each pair
  // An attribute takes two columns and a level one, so with 6 pairs and 8 levels Kind is 20, the
  // levels are 22 to 29 and Script is 30.
  kColKind = kColAttr + 2 * kItemAttrCount,
  kColAlways,
  kColLevel,
  kColScript = kColLevel + kItemLevelCount,
  kItemColumnCount,
};

// Matched to ItemColumn by position alone, so both must change together. A hexadecimal escape
// takes in every hex digit that follows it; the literals are split before "f" and "CRI" to keep
// those letters out of the escape.
constexpr const char* kItemColumnNames[kItemColumnCount] = {
    "Name",
    "EfxComment",
    "Comment",
    "Cost",
    "StrBase",
    "DefBase",
    "IconNo",
    "Sort",
    "\x91\xAE\x82P\x8E\xED",  // 属１種
    "\x91\xAE\x82P\x92l",     // 属１値
    "\x91\xAE\x82Q\x8E\xED",  // 属２種
    "\x91\xAE\x82Q\x92l",     // 属２値
    "\x91\xAE\x82R\x8E\xED",  // 属３種
    "\x91\xAE\x82R\x92l",     // 属３値
    "\x91\xAE\x82S\x8E\xED",  // 属４種
    "\x91\xAE\x82S\x92l",     // 属４値
    "\x91\xAE\x82T\x8E\xED",  // 属５種
    "\x91\xAE\x82T\x92l",     // 属５値
    "\x91\xAE\x82U\x8E\xED",  // 属６種
    "\x91\xAE\x82U\x92l",     // 属６値
    "Kind",
    "Always",
    "\x91" "f\x8D\xDEPARAM",                 // 素材PARAM
    "\x91" "f\x8D\xDE\x94R\x8F\xC4",         // 素材燃焼
    "\x91" "f\x8D\xDE\x93\x80\x8C\x8B",      // 素材凍結
    "\x91" "f\x8D\xDE\x96\x83\xE1\x83",      // 素材麻痺
    "\x91" "f\x8D\xDE\x93\xC5",              // 素材毒
    "\x91" "f\x8D\xDEHP",                    // 素材HP
    "\x91" "f\x8D\xDE" "CRI",                // 素材CRI
    "\x91" "f\x8D\xDESP",                    // 素材SP
    "Script",
};

constexpr uint8_t kFirstMaterialKind = 135;
constexpr uint8_t kLastMaterialKind = 140;

// The casts keep only the low bits of a number too large for its field: a sort cell of 70000 is
// stored as 4464.
void ReadItemRow(const CsvTable& t, int32_t header, const int32_t* col, int32_t row, ItemRecord* r) {
  // Row 0 holds the column names, so row 1 is id 0.
  r->id = row - 1;
  r->name = t.GetCell(col[kColName], row);
  r->effectComment = t.GetCell(col[kColEfxComment], row);
  r->comment = t.GetCell(col[kColComment], row);
  r->cost = t.GetInt(col[kColCost], row);
  r->strBase = static_cast<int16_t>(t.GetInt(col[kColStrBase], row));
  r->defBase = static_cast<int16_t>(t.GetInt(col[kColDefBase], row));
  r->iconNo = static_cast<uint16_t>(t.EvalInt(header, col[kColIconNo], row));
  r->sortKey = static_cast<uint16_t>(t.GetInt(col[kColSort], row));
  for (int32_t i = 0; i < kItemAttrCount; ++i) {
    // Pair i sits at two neighbouring entries of col: pair 2 reads its kind through entry 12 and
    // its value through entry 13.
    r->attrs[i].kind = static_cast<int16_t>(t.EvalInt(header, col[kColAttr + 2 * i], row));
    r->attrs[i].value = static_cast<int16_t>(t.EvalInt(header, col[kColAttr + 2 * i + 1], row));
  }
  r->kind = static_cast<uint8_t>(t.EvalInt(header, col[kColKind], row));
  r->always = static_cast<uint8_t>(t.EvalInt(header, col[kColAlways], row));
  for (int32_t i = 0; i < kItemLevelCount; ++i) r->levels[i] = static_cast<int8_t>(t.GetInt(col[kColLevel + i], row));
  r->reserved[0] = r->reserved[1] = 0;
  r->script = t.GetCell(col[kColScript], row);
}

// Kinds in their menu order: a class's kinds share a group.
int32_t KindGroup(uint8_t kind) {
  // A kind that no case below names forms a group of its own, under its own number.
  int32_t group = kind;
  if (kind == 32 || kind == 40 || kind == 48) {
    group = 32;
  } else if (kind >= 56 && kind <= 65) {
    // This range and the next trade places in the order: 67 to 76 sort as 56, 56 to 65 as 67, and
    // kind 66 stays between them.
    group = 67;
  } else if (kind >= 67 && kind <= 76) {
    group = 56;
  } else if ((kind >= 124 && kind <= 132) || kind == 134) {
    // Kind 133 is left out and keeps 133, so it comes after 134, which sorts as 132.
    group = 132;
  }
  // Swaps the two groups: kind 33 sorts as 32, ahead of kinds 32, 40 and 48, which sort as 33.
  if (group == 32) return 33;
  if (group == 33) return 32;
  // 256 is above any uint8_t kind, which puts kind 0 last among the used records.
  return group == 0 ? 256 : group;
}

int32_t LevelSum(const ItemRecord& r) {
  int32_t sum = 0;
  for (int8_t level : r.levels) sum += level;
  return sum;
}

// Compares instead of subtracting, so extreme values such as INT32_MIN cannot overflow.
template <typename T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

void ReadShopEntry(const uint8_t* p, ShopEntry* e) {
  e->first = LoadLe32(p);
  for (int i = 0; i < 4; ++i) {
    // The pairs are interleaved in the file: pair 3 has x at byte 28 and y at byte 32, which
    // leaves byte 36 for the last word.
    e->x[i] = LoadLe32(p + 4 + 8 * i);
    e->y[i] = LoadLe32(p + 8 + 8 * i);
  }
  e->last = LoadLe32(p + 36);
}

// Sizes in the file, not of the structs: two words, 32 data bytes and two counts make 48.
// ShopRecord also holds two pointers.
constexpr uint32_t kShopHeaderBytes = 48;
constexpr uint32_t kShopEntryBytes = 40;

// The caller must have checked that count entries lie at p. Null means either an empty list or no
// memory; ReadShops tells them apart by the count.
ShopEntry* ReadShopList(const uint8_t* p, uint32_t count) {
  if (count == 0) return nullptr;
  auto* list = AllocZeroed<ShopEntry>(count, "shoplist");
  if (list != nullptr) {
    for (uint32_t i = 0; i < count; ++i) ReadShopEntry(p + i * kShopEntryBytes, &list[i]);
  }
  return list;
}

// The shops of the unpacked data; false when it is damaged or memory is out.
bool ReadShops(const uint8_t* data, uint32_t size, ShopTable* table) {
  // Keeps size - 4 below from wrapping.
  if (size < 4) return false;
  const uint32_t count = LoadLe32(data);
  // Every shop has its header; this also keeps the count within int32_t.
  if (count > (size - 4) / kShopHeaderBytes) return false;
  // No shops is a valid table. It has to return here because Allocate gives false for zero
  // records.
  if (count == 0) return true;
  // The records come zeroed, so after a failure further on, Release finds null lists in the shops
  // not yet reached.
  if (!table->Allocate(static_cast<int32_t>(count), "shopsub")) return false;
  uint64_t at = 4;
  for (uint32_t s = 0; s < count; ++s) {
    // at never passes size, as each step is checked before it is taken, so the difference cannot
    // wrap.
    if (size - at < kShopHeaderBytes) return false;
    const uint8_t* h = data + at;
    ShopRecord& shop = table->records[s];
    shop.words[0] = LoadLe32(h);
    shop.words[1] = LoadLe32(h + 4);
    std::memcpy(shop.data, h + 8, sizeof shop.data);
    shop.countA = LoadLe32(h + 40);
    shop.countB = LoadLe32(h + 44);
    at += kShopHeaderBytes;
    // Summed in 64 bits, since two damaged 32-bit counts times 40 could wrap to a small number and
    // pass the test. Counts of 3 and 2 give 200 bytes, with list B starting 120 bytes in.
    const uint64_t list_bytes = (uint64_t{shop.countA} + shop.countB) * kShopEntryBytes;
    if (list_bytes > size - at) return false;
    shop.listA = ReadShopList(data + at, shop.countA);
    shop.listB = ReadShopList(data + at + uint64_t{shop.countA} * kShopEntryBytes, shop.countB);
    if ((shop.countA != 0 && shop.listA == nullptr) || (shop.countB != 0 && shop.listB == nullptr)) return false;
    at += list_bytes;
  }
  return true;
}

}  // namespace

void WriteItemRecord(const ItemRecord& r, uint8_t* out) {
  // Also writes the text words, at bytes 4 to 15 and 64 to 67, which no store below touches.
  std::memset(out, 0, kItemRecordBytes);
  StoreLe32(out, static_cast<uint32_t>(r.id));
  StoreLe32(out + 16, static_cast<uint32_t>(r.cost));
  StoreLe16(out + 20, static_cast<uint16_t>(r.strBase));
  StoreLe16(out + 22, static_cast<uint16_t>(r.defBase));
  StoreLe16(out + 24, r.iconNo);
  StoreLe16(out + 26, r.sortKey);
  for (int32_t i = 0; i < kItemAttrCount; ++i) {
    // The sixth pair lies at bytes 48 and 50 and so ends right before the kind at 52.
    StoreLe16(out + 28 + 4 * i, static_cast<uint16_t>(r.attrs[i].kind));
    StoreLe16(out + 30 + 4 * i, static_cast<uint16_t>(r.attrs[i].value));
  }
  out[52] = r.kind;
  out[53] = r.always;
  for (int32_t i = 0; i < kItemLevelCount; ++i) out[54 + i] = static_cast<uint8_t>(r.levels[i]);
  out[62] = r.reserved[0];
  out[63] = r.reserved[1];
}

// Uses the same offsets as WriteItemRecord; a change to one needs the same change in the other, or
// stored records no longer read back.
void ReadItemRecord(const uint8_t* in, ItemRecord* r) {
  r->id = static_cast<int32_t>(LoadLe32(in));
  r->name = r->effectComment = r->comment = r->script = nullptr;
  r->cost = static_cast<int32_t>(LoadLe32(in + 16));
  r->strBase = static_cast<int16_t>(LoadLe16(in + 20));
  r->defBase = static_cast<int16_t>(LoadLe16(in + 22));
  r->iconNo = static_cast<uint16_t>(LoadLe16(in + 24));
  r->sortKey = static_cast<uint16_t>(LoadLe16(in + 26));
  for (int32_t i = 0; i < kItemAttrCount; ++i) {
    r->attrs[i].kind = static_cast<int16_t>(LoadLe16(in + 28 + 4 * i));
    r->attrs[i].value = static_cast<int16_t>(LoadLe16(in + 30 + 4 * i));
  }
  r->kind = in[52];
  r->always = in[53];
  for (int32_t i = 0; i < kItemLevelCount; ++i) r->levels[i] = static_cast<int8_t>(in[54 + i]);
  r->reserved[0] = in[62];
  r->reserved[1] = in[63];
}

// Goes through ReadItemRecord rather than filling the struct with 0xFF, so that the text pointers
// become null instead of invalid addresses.
void ClearExtraItemRecord(ItemRecord* r) {
  uint8_t ones[kItemRecordBytes];
  std::memset(ones, 0xFF, sizeof ones);
  ReadItemRecord(ones, r);
}

int CompareItemSortEntries(const ItemSortEntry& a, const ItemSortEntry& b) {
  const bool a_used = a.record != nullptr && a.record->id != -1;
  const bool b_used = b.record != nullptr && b.record->id != -1;
  // Two unused entries tie, whatever their other fields hold.
  if (!a_used || !b_used) return a_used ? -1 : (b_used ? 1 : 0);
  const ItemRecord& x = *a.record;
  const ItemRecord& y = *b.record;
  // Each key decides only when those before it tie, as Order gives 0 for equal values.
  if (int o = Order(KindGroup(x.kind), KindGroup(y.kind))) return o;
  if (int o = Order(x.sortKey, y.sortKey)) return o;
  if (int o = Order(x.id, y.id)) return o;
  // The arguments are swapped to put the larger sum first. For two copies of one id with sums 12
  // (x) and 7 (y), Order(7, 12) gives -1 and x leads.
  return Order(LevelSum(y), LevelSum(x));
}

// The entry's id is the record's index, which for an extra copy differs from the base id in
// record->id. Only the entries move, so record indexes stay valid.
void SortItemTable(ItemSortEntry* list, ItemRecord* records) {
  for (int32_t i = 0; i < kItemRecordCount; ++i) list[i] = {&records[i], i};
  const auto before = [](const ItemSortEntry& a, const ItemSortEntry& b) { return CompareItemSortEntries(a, b) < 0; };
  // Stable, so entries that tie, such as identical copies or free records, stay in index order.
  std::stable_sort(list, list + kExtraItemLimit, before);
  std::stable_sort(list + kExtraItemLimit, list + kItemRecordCount, before);
}

void ItemTable::Release() {
  MemFree(records);
  MemFree(materialIndex);
  csv.Release();
  records = nullptr;
  materialIndex = nullptr;
  // The entries point into the records just freed.
  std::memset(list, 0, sizeof list);
}

int LoadItemTable(LangPath& lang, ItemTable* table) {
  table->Release();
  table->records = AllocZeroed<ItemRecord>(kItemRecordCount, "ItemData");
  table->materialIndex = AllocZeroed<uint32_t>(kCatalogueItemCount, "ItemMat");
  // Both blocks or neither: a table with only one of them is released again.
  if (table->records == nullptr || table->materialIndex == nullptr) {
    table->Release();
    return 0;
  }
  const int32_t header = LoadLangTableHeader(lang, kTableHeader);
  const int found = LoadTbb(lang, &table->csv, "text/item.csv");
  int32_t col[kItemColumnCount] = {};
  ColumnSearch search(table->csv);
  // The names are looked up once, and the rows are then read by index.
  for (int32_t i = 0; i < kItemColumnCount; ++i) col[i] = search.Find(kItemColumnNames[i]);
  for (int32_t id = 0; id < kCatalogueItemCount; ++id) {
    ReadItemRow(table->csv, header, col, id + 1, &table->records[id]);
  }
  for (int32_t id = kCatalogueItemCount; id < kItemRecordCount; ++id) ClearExtraItemRecord(&table->records[id]);
  // Must come after the last ReadItemRow, which evaluates cells with this header.
  ReleaseTableHeader(header);

  uint32_t materials = 0;
  for (int32_t id = 0; id < kCatalogueItemCount; ++id) {
    const uint8_t kind = table->records[id].kind;
    const bool material = kind >= kFirstMaterialKind && kind <= kLastMaterialKind;
    // Numbers the materials without gaps in id order: if ids 3 and 7 are the first two, they get 0
    // and 1.
    table->materialIndex[id] = material ? materials++ : 0xFFFFFFFFu;
  }
  SortItemTable(table->list, table->records);
  return found;
}

void InvGroup::Release() {
  // The value arrays are separate blocks reached only through the records, so they go first.
  for (int32_t i = 0; i < count; ++i) MemFree(records[i].values);
  Free();
}

int LoadInvTable(LangPath& lang, InvGroup* table) {
  table->Release();
  // The header stays loaded for the run.
  const int32_t header = LoadLangTableHeader(lang, kTableHeader);
  CsvTable csv;
  if (LoadTbb(lang, &csv, "text/invtable.csv") == 0) return 0;
  // Without data rows nothing is allocated, yet the load still counts as a success.
  if (table->Allocate(CountDataRows(csv), "invlist")) {
    InvListEntry* e = table->records;
    ForEachDataRow(csv, [&](int32_t r) {
      csv.GetString(e->name, 0, r);
      // Counts the filled cells from column 1 on; with n = 3 the values are in columns 1 to 3.
      int32_t n = 0;
      while (csv.GetCell(n + 1, r) != nullptr && csv.GetCell(n + 1, r)[0] != '\0') ++n;
      // Gives null for n = 0 as well as when memory is out. The entry then keeps the count 0 of
      // its zeroed block, so count never exceeds what values holds.
      e->values = AllocZeroed<uint32_t>(static_cast<uint32_t>(n), "invlitem");
      if (e->values != nullptr) {
        e->count = static_cast<uint32_t>(n);
        for (int32_t i = 0; i < n; ++i) e->values[i] = static_cast<uint32_t>(csv.EvalInt(header, i + 1, r));
      }
      // Moves on even when the values could not be allocated, so entries stay in step with the
      // rows.
      ++e;
    });
  }
  csv.Release();
  return 1;
}

int LoadItemPtTable(LangPath& lang, ItemPtTable* table) {
  table->Release();
  // The header stays loaded for the run.
  const int32_t header = LoadLangTableHeader(lang, kTableHeader3);
  CsvTable csv;
  if (LoadTbb(lang, &csv, "text/itempt.csv") == 0) return 0;
  // A short table still gets the minimum: 120 data rows give 289 records, and those no row names
  // stay zero.
  if (table->Allocate(std::max(CountDataRows(csv), kItemPtMinRecords), "ItemPt")) {
    ForEachDataRow(csv, [&](int32_t r) {
      const int32_t index = csv.EvalInt(header, 0, r);
      if (index < 0 || index >= table->count) {
        DebugPrintNull("itempt: row %d names record %d of %d\n", r, index, table->count);
        return;
      }
      // The columns do not follow the field order. When two rows name the same record, the later
      // one overwrites it.
      ItemPtRecord& p = table->records[index];
      p.valueA = static_cast<uint32_t>(csv.EvalInt(header, 4, r));
      p.valueB = static_cast<uint32_t>(csv.EvalInt(header, 5, r));
      p.firstItem = static_cast<uint16_t>(csv.EvalInt(header, 1, r));
      p.secondItem = static_cast<uint16_t>(csv.EvalInt(header, 6, r));
      p.countA = static_cast<uint8_t>(csv.EvalInt(header, 2, r));
      p.countB = static_cast<uint8_t>(csv.EvalInt(header, 3, r));
      p.extra = static_cast<uint8_t>(csv.EvalInt(header, 7, r));
      // Index 300 is stored as 44.
      p.reserved = static_cast<uint8_t>(index);
    });
  }
  csv.Release();
  return 1;
}

const ItemPtRecord* GetItemPtRecord(const ItemPtTable& table, uint32_t index) {
  if (table.records == nullptr) return nullptr;
  // The top byte is dropped: 0x02000005 finds record 5.
  const uint32_t i = index & 0xFFFFFFu;
  // Record 0 exists whenever records is not null, because Allocate sets both together and refuses
  // empty tables.
  return &table.records[i < static_cast<uint32_t>(table.count) ? i : 0];
}

void MixTable::Release() {
  MemFree(recipes);
  recipes = nullptr;
}

int LoadMixItemTable(LangPath& lang, MixTable* table) {
  table->Release();
  static_assert(kMixRecipeCount * sizeof(MixRecipe) <= kMixTableBytes);
  // Not AllocZeroed, which sizes a block in whole records: 1111 recipes of 36 bytes take 39996
  // bytes, not 40000.
  table->recipes = static_cast<MixRecipe*>(MemAlloc(kMixTableBytes, "mixitbl"));
  if (table->recipes == nullptr) return 0;
  std::memset(static_cast<void*>(table->recipes), 0, kMixTableBytes);
  const int32_t header = LoadLangTableHeader(lang, kTableHeader);
  CsvTable csv;
  const int found = LoadTbb(lang, &csv, "text/mixitem2.csv");
  // The loops below rely on this order: "No" first, then item and number in turn, then the cost at
  // 9.
  static constexpr const char* kNames[] = {"No",    "Item1", "Num1", "Item2", "Num2",
                                           "Item3", "Num3",  "Item4", "Num4", "Cost"};
  int32_t col[std::size(kNames)];
  ColumnSearch search(csv);
  for (size_t i = 0; i < std::size(kNames); ++i) col[i] = search.Find(kNames[i]);
  int32_t columns = 0;
  int32_t rows = 0;
  csv.GetSize(&columns, &rows);
  // Comment rows are read too, as the table always was.
  for (int32_t r = 1; r < rows; ++r) {
    const int32_t no = csv.EvalInt(header, col[0], r);
    if (no < 0 || no >= kMixRecipeCount) {
      DebugPrintNull("mixitem2: row %d names recipe %d\n", r, no);
      continue;
    }
    MixRecipe& m = table->recipes[no];
    for (int32_t i = 0; i < 4; ++i) {
      // For i = 2 this reads entry 5, "Item3", and the next line entry 6, "Num3".
      m.items[i] = csv.EvalInt(header, col[1 + 2 * i], r);
      m.counts[i] = csv.GetInt(col[2 + 2 * i], r);
    }
    m.cost = csv.GetInt(col[9], r);
  }
  csv.Release();
  ReleaseTableHeader(header);
  return found;
}

// Also serves a table that ReadShops left half built, where the lists not yet read are null.
void ShopTable::Release() {
  for (int32_t i = 0; i < count; ++i) {
    MemFree(records[i].listA);
    MemFree(records[i].listB);
  }
  Free();
}

int LoadShopTable(const char* path, ShopTable* table) {
  table->Release();
  CSafeFile file;
  if (path == nullptr || file.Open(path, "rb") == 0) return 0;
  uint8_t head[12];
  if (file.Read(head, 1, sizeof head) != sizeof head) return 0;
  const uint32_t size = LoadLe32(head);
  // Bounds the size taken from the file before it is used for an allocation.
  if (size == 0 || size > kLzMaxTotal) return 0;
  auto* data = static_cast<uint8_t*>(MemAllocBack(size, "tmpShop"));
  if (data == nullptr) return 0;
  const uint32_t unpacked = file.ReadPacked(data, size);
  // Checked against the bytes really unpacked, not the size the file states.
  const bool read = unpacked != 0 && ReadShops(data, unpacked, table);
  // ReadShops copies what it keeps, so the buffer can go whether it succeeded or not.
  MemFree(data);
  if (!read) {
    DebugPrintNull("%s is damaged\n", path);
    table->Release();
  }
  return read ? 1 : 0;
}
