/*
 * Loads the character, skill, equipment, status and map tables into records and looks up skills
 * and status rows. The packed tables are opened as binary files and read into arrays of fixed
 * size. The CSV tables are gone through twice, once to count the data rows and once to fill the
 * records allocated for them, with a separately loaded header passed along to evaluate cells. Each
 * loader clears or releases its table before reading, so old contents do not survive a failed
 * load. FindSkill depends on the sorting done by LoadSkillTable, while FindStatusRecord needs no
 * order.
 */
#include "core/table/char_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "core/file/bad_data.h"
#include "core/file/paths.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/table/lang_path.h"
#include "core/table/table_columns.h"
#include "core/table/table_symbols.h"

// The skill and equipment records are read as the packed blocks hold them.
static_assert(std::endian::native == std::endian::little);

namespace {

// Skills are ordered by their key read unsigned: a key of 0x80000000 or more
// comes after every skill id.
uint32_t SkillKey(const SkillRecord& r) { return static_cast<uint32_t>(r.id); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A data path from a table stays below the base folder: not absolute, no
// "..". Separators are found byte by byte, as the file layer finds them.
bool IsInsideDataFolder(const char* path) {
  if (path[0] == '\0' || IsSeparator(path[0])) return false;
  const char* part = path;
  for (const char* p = path;; ++p) {
    // The terminator closes a part just as a separator does, so a path that ends in "/.." is
    // caught before the loop returns.
    if (*p != '\0' && !IsSeparator(*p)) continue;
    // Only a part of exactly two dots is refused: "a/../b" fails, while "a/..b" and "a/..." pass.
    if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
    if (*p == '\0') return true;
    part = p + 1;
  }
}

// The file name without its folder and extension.
void NameOfPath(const char* path, char* out, size_t size) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (IsSeparator(*p)) name = p + 1;
  }
  // Searched from the name on, so a dot in a folder does not count. Only the last extension goes:
  // "x.y/a.b.c" gives "a.b".
  const char* dot = std::strrchr(name, '.');
  size_t length = dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name);
  // Needs a size of at least 1, since size - 1 would wrap for 0. A name that does not fit is cut.
  length = std::min(length, size - 1);
  std::memcpy(out, name, length);
  out[length] = '\0';
}

// The length byte can say up to 255; a path above this limit is reported and skipped, not cut.
constexpr int32_t kMaxPcPathLength = 127;

// Reads a count byte and then that many paths, each led by its length byte, starting at the file's
// current position. A read that falls short ends the list, because the start of the next entry is
// then unknown.
void ReadMotionScripts(CSafeFile& file, MotionScriptHost* host, const char* tbb) {
  int8_t count = 0;
  if (file.Read(&count, 1, 1) != 1) {
    ReportBadData(tbb, "no motion script count at byte 0");
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    uint8_t length = 0;
    // Holds the longest length a byte can give, 255, and the terminator.
    char path[256];
    const int32_t at = file.Tell();
    if (file.Read(&length, 1, 1) != 1 || file.Read(path, 1, length) != length) {
      ReportBadData(tbb, "motion script %d at byte %d runs past the end", i, at);
      return;
    }
    path[length] = '\0';
    if (length > kMaxPcPathLength || !IsInsideDataFolder(path)) {
      ReportBadData(tbb, "motion script %d at byte %d names no file in the data folder", i, at);
      // The entry's bytes have been read in full, so a refused path costs only itself and the next
      // entry can still be read.
      continue;
    }
    // Tested after the read and the checks: without a host the file still moves past the entries
    // and bad ones are still reported.
    if (host == nullptr) continue;
    char name[64];
    NameOfPath(path, name, sizeof name);
    // The host is asked by the bare name, but is given the whole path to add.
    if (!host->IsCharSetLoaded(name)) host->AddMotionScript(path);
  }
}

// Status table columns, in the order they are searched. The Japanese names
// are Shift-JIS, as the tables store them.
enum StatusColumn : int32_t {
  kStCharId,
  // The floats, attributes and drops are runs of consecutive values reached as start plus index,
  // so nothing may be inserted inside a run.
  kStFloats,  // HP minimum up to the level correction, in record order
  kStStunResist = kStFloats + 23,
  kStStunDecrease,
  kStStunDecreaseStunned,
  kStDeathEffect,
  kStWeakEffect,
  kStActiveStart,
  kStActiveEnd,
  kStLoseSightTime,
  kStStunDefence,
  kStAttrValue,
  kStDrops = kStAttrValue + 6,  // item and chance, three times
  // Searched under the same heading as kStCharId, but copied as text where the other is evaluated
  // to a number.
  kStIdText = kStDrops + 6,
  kStName,
  kStDeathEffectNode,
  kStLevel,
  kStSizeClass,
  kStDeathJump,
  kStDropMin,
  kStDropMax,
  kStVanishAtEnd,
  kStAttrKind,
  kStScriptAi = kStAttrKind + 6,
  kStMoney,
  kStatusColumnCount,
};

// A name's position is its StatusColumn value, so both lists must change together: leaving one out
// would shift those after it and end the array with a null. Some literals are split because a hex
// escape takes in all hex digits that follow, so the "c" after \x82 would become part of it.
constexpr const char* kStatusColumnNames[kStatusColumnCount] = {
    "\x83L\x83\x83\x83\x89\x82h\x82" "c",  // キャラＩＤ
    "HPMIN",
    "HPMAX",
    "STRMIN",
    "STRMAX",
    "DEFMIN",
    "DEFMAX",
    "EXPMIN",
    "EXPMAX",
    "\x8D\xC5\x8D\x82\x91\xAC\x93x",                      // 最高速度
    "\x89\xC1\x91\xAC\x93x",                              // 加速度
    "\x8C\xB8\x91\xAC\x93x",                              // 減速度
    "\x89\xF1\x93]\x91\xAC\x93x",                         // 回転速度
    "WALK_MUL",
    "RUN_MUL",
    "\x83}\x83" "b\x83v\x82\xA0\x82\xBD\x82\xE8SIZE",     // マップあたりSIZE
    "\x89" "eSIZE",                                       // 影SIZE
    "\x91\xCC\x8F" "d",                                   // 体重
    "\x94\xBD\x89\x9E\x8B\x97\x97\xA3",                   // 反応距離
    "\x8C\xA9\x8E\xB8\x82\xA4\x8B\x97\x97\xA3",           // 見失う距離
    "\x8E\x8B\x96\xEC\x8Ap",                              // 視野角
    "\x8E\x80\x8Ap",                                      // 死角
    "\x8Ds\x93\xAE\x94\xCD\x88\xCD",                      // 行動範囲
    "LV\x95\xE2\x90\xB3",                                 // LV補正
    "STUN\x91\xCF\x90\xAB",                               // STUN耐性
    "STUN\x92l\x8C\xB8\x8F\xAD\x92\xCA\x8F\xED",          // STUN値減少通常
    "STUN\x92l\x8C\xB8\x8F\xADSTUN",                      // STUN値減少STUN
    "\x8E\x80\x96SEFX",                                   // 死亡EFX
    "\x8E\xE3\x93_EFX",                                   // 弱点EFX
    "\x8A\x88\x93\xAE\x8AJ\x8En\x8E\x9E\x8D\x8F",         // 活動開始時刻
    "\x8A\x88\x93\xAE\x8FI\x97\xB9\x8E\x9E\x8D\x8F",      // 活動終了時刻
    "\x8C\xA9\x8E\xB8\x82\xA4\x8E\x9E\x8A\xD4",           // 見失う時間
    "STUN-DEF",
    "\x91\xAE\x90\xAB" "1\x92l",                          // 属性1値
    "\x91\xAE\x90\xAB" "2\x92l",                          // 属性2値
    "\x91\xAE\x90\xAB" "3\x92l",                          // 属性3値
    "\x91\xAE\x90\xAB" "4\x92l",                          // 属性4値
    "\x91\xAE\x90\xAB" "5\x92l",                          // 属性5値
    "\x91\xAE\x90\xAB" "6\x92l",                          // 属性6値
    "ITEM",
    "ITEM%",
    "ITEM_RARE",
    "ITEM_RARE%",
    "ITEM_RARE2",
    "ITEM_RARE2%",
    "\x83L\x83\x83\x83\x89\x82h\x82" "c",                 // キャラＩＤ, as text
    "NAME",
    "\x8E\x80\x96SEFX\x83m\x81[\x83h",                    // 死亡EFXノード
    "LV",
    "\x83T\x83" "C\x83Y",                                 // サイズ
    "\x8E\x80\x96S\x83W\x83\x83\x83\x93\x83v",            // 死亡ジャンプ
    "ITEM_MIN",
    "ITEM_MAX",
    "\x8A\x88\x93\xAE\x8FI\x97\xB9\x8E\x9E\x8F\xC1\x96\xC5",  // 活動終了時消滅
    "\x91\xAE\x90\xAB" "1",                               // 属性1
    "\x91\xAE\x90\xAB" "2",                               // 属性2
    "\x91\xAE\x90\xAB" "3",                               // 属性3
    "\x91\xAE\x90\xAB" "4",                               // 属性4
    "\x91\xAE\x90\xAB" "5",                               // 属性5
    "\x91\xAE\x90\xAB" "6",                               // 属性6
    "SAI",
    "\x8B\xE0",                                           // 金
};

// Pairs each float column with its field by position: entry 0 is read from kStFloats, entry 1 from
// the column after it.
constexpr float StatusRecord::* kStatusFloats[] = {
    &StatusRecord::hpMin,         &StatusRecord::hpMax,         &StatusRecord::strMin,
    &StatusRecord::strMax,        &StatusRecord::defMin,        &StatusRecord::defMax,
    &StatusRecord::expMin,        &StatusRecord::expMax,        &StatusRecord::topSpeed,
    &StatusRecord::acceleration,  &StatusRecord::deceleration,  &StatusRecord::turnSpeed,
    &StatusRecord::walkMul,       &StatusRecord::runMul,        &StatusRecord::mapSize,
    &StatusRecord::shadowSize,    &StatusRecord::weight,        &StatusRecord::reactDistance,
    &StatusRecord::loseSightDistance, &StatusRecord::viewAngle, &StatusRecord::blindAngle,
    &StatusRecord::actionRange,   &StatusRecord::levelCorrection,
};
// Catches a differing number of entries, here 23 for columns 1 to 23, but not a wrong order.
static_assert(std::size(kStatusFloats) == kStStunResist - kStFloats);

// Fills one record from one row, with col giving the CSV position for each StatusColumn. Only expr
// passes the header on; dec and real read the cell without it, so the reader used for a column is
// part of how the table has to be written.
void ReadStatusRow(const CsvTable& t, int32_t header, const int32_t* col, int32_t row, StatusRecord* s) {
  const auto expr = [&](int32_t c) { return t.EvalInt(header, col[c], row); };
  const auto dec = [&](int32_t c) { return t.GetInt(col[c], row); };
  const auto real = [&](int32_t c) { return t.GetFloat(col[c], row); };
  s->charId = static_cast<uint32_t>(expr(kStCharId));
  for (size_t i = 0; i < std::size(kStatusFloats); ++i) s->*kStatusFloats[i] = real(kStFloats + static_cast<int32_t>(i));
  s->stunResist = static_cast<uint32_t>(dec(kStStunResist));
  s->stunDecrease = static_cast<uint32_t>(dec(kStStunDecrease));
  s->stunDecreaseStunned = static_cast<uint32_t>(dec(kStStunDecreaseStunned));
  s->deathEffect = static_cast<uint32_t>(expr(kStDeathEffect));
  s->weakEffect = static_cast<uint32_t>(expr(kStWeakEffect));
  s->activeStart = real(kStActiveStart);
  s->activeEnd = real(kStActiveEnd);
  s->loseSightTime = static_cast<uint16_t>(dec(kStLoseSightTime));
  s->stunDefence = static_cast<uint16_t>(dec(kStStunDefence));
  for (int32_t i = 0; i < 6; ++i) {
    // The byte fields keep the low 8 bits of the cell's number: 300 would be stored as 44.
    s->attrValues[i] = static_cast<uint8_t>(expr(kStAttrValue + i));
    s->attrKinds[i] = static_cast<uint8_t>(expr(kStAttrKind + i));
  }
  // Listed in the order of the drop columns, item before chance: kStDrops + 2 is ITEM_RARE and
  // goes to rareItem.
  uint16_t* const drops[] = {&s->dropItem, &s->dropChance, &s->rareItem, &s->rareChance, &s->rareItem2, &s->rareChance2};
  for (int32_t i = 0; i < 6; ++i) *drops[i] = static_cast<uint16_t>(expr(kStDrops + i));
  t.GetString(s->idText, col[kStIdText], row);
  t.GetString(s->name, col[kStName], row);
  t.GetString(s->deathEffectNode, col[kStDeathEffectNode], row);
  s->level = static_cast<uint8_t>(dec(kStLevel));
  s->sizeClass = static_cast<uint8_t>(dec(kStSizeClass));
  s->deathJump = static_cast<uint8_t>(expr(kStDeathJump));
  s->dropMin = static_cast<uint8_t>(expr(kStDropMin));
  s->dropMax = static_cast<uint8_t>(expr(kStDropMax));
  s->vanishAtEnd = static_cast<uint8_t>(dec(kStVanishAtEnd));
  t.GetString(s->scriptAi, col[kStScriptAi], row);
  s->money = static_cast<uint32_t>(dec(kStMoney));
}

}  // namespace

// Returns 1 only when the packed block was read. Motion scripts may already have been added to the
// host by then, so a result of 0 does not mean that the host is unchanged.
int LoadPcTable(LangPath& lang, PcTable* table, MotionScriptHost* host) {
  std::memset(static_cast<void*>(table), 0, sizeof *table);
  table->current = -1;
  CSafeFile file;
  int read = 0;
  char tbb[kPathChars];
  if (OpenTblAsTbb(file, lang.MakeLangPath("text/pc.tbl"), tbb) != 0) {
    // The scripts stand before the packed block, so reading them is what brings the file to the
    // block, even with no host.
    ReadMotionScripts(file, host, tbb);
    uint8_t block[kPcTableBytes];
    // Unpacked into a local block first, so that a failed read leaves the entries zeroed instead
    // of partly filled.
    if (ReadPackedArea(file, block, sizeof block, tbb) != 0) {
      // The source advances by a whole file entry while only the parameter bytes are copied; the
      // rest of each table entry does not come from the file.
      for (int32_t i = 0; i < kPcCount; ++i) std::memcpy(table->entries[i].params, block + i * kPcEntryBytes, kPcParamBytes);
      read = 1;
    }
    file.Close();
  }
  // Done even when the table could not be opened or read.
  if (host != nullptr) host->RebuildSystemMotionNames();
  return read;
}

int LoadSkillTable(LangPath& lang, SkillArea* area) {
  std::memset(static_cast<void*>(area), 0, sizeof *area);
  CSafeFile file;
  // The count is read because it stands before the packed area. The fixed array, not this number,
  // decides how many records are loaded.
  uint32_t unused = 0;
  char tbb[kPathChars];
  if (OpenTblAsTbb(file, lang.MakeLangPath("text/skill.tbl"), tbb) == 0 || !ReadTableCount(file, tbb, &unused) ||
      ReadPackedArea(file, area->records, sizeof area->records, tbb) == 0) {
    return 0;
  }
  // The menus read the name and the description as texts: a damaged file
  // must not leave them unterminated. The cost is paid a hundredfold and the
  // thresholds are compared with and taken from the uses counted, so both
  // are held within their ranges, the nearest end for one outside.
  for (int32_t i = 0; i < kSkillCount; ++i) {
    SkillRecord& r = area->records[i];
    r.name[sizeof r.name - 1] = '\0';
    r.description[sizeof r.description - 1] = '\0';
    if (r.spCost < 0 || r.spCost > kSkillMostSpCost) {
      ReportBadData(tbb, "skill record %d: SP cost %d is outside 0 to %d", i, r.spCost, kSkillMostSpCost);
      r.spCost = std::clamp(r.spCost, 0, kSkillMostSpCost);
    }
    for (int32_t& next : r.nextExp) {
      if (next <= kSkillMostUses) continue;
      ReportBadData(tbb, "skill record %d: threshold %d is above %d uses", i, next, kSkillMostUses);
      next = kSkillMostUses;
    }
  }
  // FindSkill's binary search needs this order. The sort is stable, so of records with the same id
  // the first in the file stays first and is the one found. It comes after the checks above, so
  // the record numbers they report are positions in the file.
  std::stable_sort(std::begin(area->records), std::end(area->records),
                   [](const SkillRecord& a, const SkillRecord& b) { return SkillKey(a) < SkillKey(b); });
  return 1;
}

const SkillRecord* FindSkill(const SkillArea& area, int32_t id) {
  const auto key = static_cast<uint32_t>(id);
  // A negative id becomes a large unsigned key and is refused here together with ids past the
  // table's size.
  if (key >= kSkillCount) return nullptr;
  const auto* end = std::end(area.records);
  const auto* it = std::lower_bound(std::begin(area.records), end, key,
                                    [](const SkillRecord& r, uint32_t k) { return SkillKey(r) < k; });
  // lower_bound stops at the first record not below the key, which may hold another id: with ids
  // 1, 3 and 5, a search for 4 stops at 5 and gives null.
  return it != end && SkillKey(*it) == key ? it : nullptr;
}

// Takes a finished path instead of building one from the language. The count is read only to get
// past it, and the records stay in file order with no check of their fields.
int LoadEquipTable(const char* path, EquipArea* area) {
  std::memset(static_cast<void*>(area), 0, sizeof *area);
  CSafeFile file;
  uint32_t count = 0;
  char tbb[kPathChars];
  if (OpenTblAsTbb(file, path, tbb) == 0 || !ReadTableCount(file, tbb, &count)) return 0;
  return ReadPackedArea(file, area->records, sizeof area->records, tbb) != 0 ? 1 : 0;
}

int LoadStatusTable(LangPath& lang, StatusTable* table) {
  table->Release();
  // Loaded before the rows because evaluating cells needs it, and released below whether or not
  // the CSV could be read.
  const int32_t header = LoadLangTableHeader(lang, kTableHeader);
  CsvTable csv;
  if (LoadTbb(lang, &csv, "text/status.csv") != 0) {
    int32_t columns = 0;
    int32_t rows = 0;
    csv.GetSize(&columns, &rows);
    int32_t count = 0;
    // Row 0 is left out of both passes. This count and the filling loop must skip the same rows,
    // since s is advanced with no check against the end of the allocation.
    for (int32_t r = 1; r < rows; ++r) count += IsCommentRow(csv, r) ? 0 : 1;
    if (table->Allocate(count, "ItemData")) {
      int32_t col[kStatusColumnCount];
      ColumnSearch search(csv);
      // Each heading is looked up once and the positions are reused for all rows.
      for (int32_t i = 0; i < kStatusColumnCount; ++i) col[i] = search.Find(kStatusColumnNames[i]);
      StatusRecord* s = table->records;
      for (int32_t r = 1; r < rows; ++r) {
        if (!IsCommentRow(csv, r)) ReadStatusRow(csv, header, col, r, s++);
      }
    }
    csv.Release();
  }
  ReleaseTableHeader(header);
  // Rests on the records and not on the file having opened, so a table without data rows counts as
  // a failure.
  return table->count > 0 ? 1 : 0;
}

// Scans from the start, so the first of several rows with the same id wins. The pointer leads into
// the table's own records and must not be kept across a release or a new load.
const StatusRecord* FindStatusRecord(const StatusTable& table, uint32_t id) {
  for (int32_t i = 0; i < table.count; ++i) {
    if (table.records[i].charId == id) return &table.records[i];
  }
  return nullptr;
}

// The CSV belongs to the table and stays loaded beside the records built from its cells; both are
// dropped together.
void MapNameTable::Release() {
  Free();
  csv.Release();
}

int LoadMapNameTable(LangPath& lang, MapNameTable* table) {
  table->Release();
  // The header stays loaded for the run.
  const int32_t header = LoadLangTableHeader(lang, kTableHeader3);
  const CsvTable& csv = table->csv;
  if (LoadTbb(lang, &table->csv, "text/mapname.csv") == 0) return 0;
  // The count and the loop must agree on what a data row is, because m moves on without a bound.
  // Returning 1 below means the CSV was read, even if no records were allocated.
  if (table->Allocate(CountDataRows(csv), "mapnamedat")) {
    MapNameRecord* m = table->records;
    // Columns are taken by fixed position, not by heading, so their order in the CSV matters.
    ForEachDataRow(csv, [&](int32_t r) { *m++ = {csv.EvalInt(header, 0, r), csv.GetCell(1, r), csv.GetCell(2, r)}; });
  }
  return 1;
}

// Models go back to the loader before Free drops the records that hold them. Pass the loader that
// supplied them: with a null one the records are freed and no model is released.
void Map3DConTable::Release(MapModelLoader* models) {
  for (int32_t i = 0; i < count; ++i) {
    if (records[i].model != nullptr && models != nullptr) models->ReleaseModel(records[i].model);
  }
  Free();
}

int LoadMap3DConTable(LangPath& lang, Map3DConTable* table, MapModelLoader* models) {
  table->Release(models);
  // The header stays loaded for the run.
  const int32_t header = LoadLangTableHeader(lang, kTableHeader);
  CsvTable csv;
  if (LoadTbb(lang, &csv, "text/map3dcon.csv") == 0) return 0;
  if (table->Allocate(CountDataRows(csv), "Map3DCon")) {
    Map3DConRecord* m = table->records;
    ForEachDataRow(csv, [&](int32_t r) {
      m->id = csv.EvalInt(header, 0, r);
      m->value = csv.EvalInt(header, 1, r);
      // The five values come from columns 3 to 7; column 2, between them and the integers, names
      // the model.
      for (int32_t i = 0; i < 5; ++i) m->values[i] = csv.EvalFloat(header, 3 + i, r);
      const char* model = csv.GetCell(2, r);
      // Without a loader or a model name the record keeps a null model, which Release passes over.
      m->model = models != nullptr && model != nullptr && model[0] != '\0' ? models->LoadModel(model) : nullptr;
      ++m;
    });
  }
  csv.Release();
  return 1;
}
