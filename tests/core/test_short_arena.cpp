// Every loader of outside data run with the arena nearly full, at each size
// of free space where one of its allocations fails: no crash, no overrun, no
// block left behind, a failure result, and nothing half-built kept.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "core/file/archive.h"
#include "core/file/pack_list.h"
#include "core/file/safe_file.h"
#include "core/save/png_writer.h"
#include "core/save/save_slot.h"
#include "core/table/char_table.h"
#include "core/table/csv_table.h"
#include "core/table/item_table.h"
#include "core/table/text_db.h"
#include "tests/core/table/game_table_test.h"
#include "tests/support/arena_squeeze.h"
#include "tests/support/game_table_writer.h"
#include "tests/support/lz_writer.h"
#include "tests/support/pack_writer.h"
#include "tests/support/table_writer.h"

namespace {

// The state that a CsvTable must be in after a failed load: no text, no cells and both counts back
// at zero. The csv and tbb cases check it when the load fails, and the item case checks it on its
// inner table.
bool CsvEmpty(const CsvTable& t) { return t.text == nullptr && t.cells == nullptr && t.rows == 0 && t.columns == 0; }

struct LoaderRow {
  const char* name;
  uint32_t fine_from;  // below it only the first allocation can fail: 1 KiB steps
  uint32_t limit;      // free bytes beyond the loader's whole use
  // Runs again at another size of free space, so it must give back what it took on success and on
  // failure alike. Broken state is reported by the EXPECTs inside; the return value tells only
  // whether the load succeeded.
  std::function<bool()> load;  // loads, checks, releases; true when it loaded
};

class ShortArenaTest : public GameTableTest {};

// Fixtures are written once, before the table of loaders, and the lambdas capture them by
// reference, so only the work inside a lambda meets the short arena. A typical lambda loads,
// checks the contents on success or the empty state on failure, releases, and returns the outcome.
TEST_F(ShortArenaTest, LoadersFailCleanlyWhereverTheArenaRunsShort) {
  // Fixtures.
  WriteLang("text/strSystem.dbin", MakeTextDbin({"zero", "one", nullptr, "three"}, false));
  DbinWriter map("BIN", 8, {{3, 0, 4}, {3, 4, 4}});
  // The first column becomes 0, 7, 14, 21, 28, so a lookup by key 14 must give row 2 and cannot be
  // mistaken for a lookup by row index.
  for (int i = 0; i < 5; ++i) map.AddRow({i * 7, i});
  WriteLang("text/mapdata.dbin", map.Build(true));
  // The rows have 3, 2 and 4 cells. GetCell takes the column first, so GetCell(3, 2) is "w", a
  // cell that only the longest row has.
  const TableRows rows = {{"a", "bb", "ccc"}, {"1", "2"}, {"x", "", "z", "w"}};
  const std::string csv = WriteLang("text/t.csv", MakeCsv(rows));
  WriteTable("text/t.csv", rows);
  const std::string tbb = lang_.MakeLangPath("text/t.tbb");
  WriteTable("text/item.csv", {ItemHeader(), ItemRow("sword", "1"), ItemRow("ore", "137")});
  const std::string shop = dir_ / "text/shop.tbb";
  // The first record has two entries in its first list, starting at 100 and 200; the second record
  // leaves that list empty. The shop case therefore expects listA[1].first to be 200 in record 0
  // and a null listA in record 1.
  dir_.Write("text/shop.tbb", ShopFile(ShopData({{{7, 8}, {ShopWords(100), ShopWords(200)}, {ShopWords(300)}},
                                                   {{9, 10}, {}, {ShopWords(400)}}})));
  // One record more than the area holds: unpacked whole into a block first.
  std::vector<uint8_t> skills((kSkillCount + 1) * sizeof(SkillRecord));
  // The other bytes stay zero; this 2 is the value that the skill case later looks up with
  // FindSkill.
  PutLe32At(skills, 84, 2);
  std::vector<uint8_t> skill_file;
  PutLe32(skill_file, 0);
  const std::vector<uint8_t> skill_block = LzPackBlock(skills);
  skill_file.insert(skill_file.end(), skill_block.begin(), skill_block.end());
  WriteLang("text/skill.tbb", skill_file);
  WriteTable("text/status.csv", {{"NAME", Sjis("キャラＩＤ")}, {"slime", "5"}, {"bat", "6"}});

  const std::vector<uint8_t> text = MakeTextLike(3000, 4);
  const std::string text_bytes(text.begin(), text.end());
  const std::vector<uint8_t> pack =
      MakePackFile({{"plain.bin", Bytes("plain bytes"), false}, {"lz.txt", text, true},
                    {"inner.pak", MakePackFile({{"deep.txt", Bytes("deep")}}), false}});
  dir_.Write("p.pak", pack);
  const std::string pack_path = dir_ / "p.pak";
  ArchiveWriter archive;
  archive.Add("tex/hero.itp", Bytes("hero"));
  archive.Add("tex/sub/a.bin", text);
  archive.Write(dir_, "d");
  const std::string lst = dir_ / "d/data.lst";
  const std::string psa = dir_ / "d/data.psa";
  const std::string hero = dir_ / "d/tex/hero.itp";
  // Unpacks to 1000 bytes more than kPackBufferBytes, so the result cannot fit in a buffer of that
  // size.
  const std::vector<uint8_t> noise = MakeNoise(kPackBufferBytes + 1000, 5);
  dir_.Write("big.lz", LzPackBlock(noise));
  const std::string big_lz = dir_ / "big.lz";

  const std::string root = dir_ / "Quilmarion";
  ASSERT_EQ(SetSaveRoot(root.c_str()), 0);
  std::vector<uint8_t> save(4000);
  for (size_t i = 0; i < save.size(); ++i) save[i] = static_cast<uint8_t>(i * 13);
  // Must follow the fill loop and come before the write, so that the sums match the final bytes
  // and reach the file with them.
  ASSERT_TRUE(StoreSaveSums(save.data(), static_cast<uint32_t>(save.size())));
  dir_.Write("Quilmarion/game/slot0001/SAVEDATA.DAT", save);
  std::vector<uint8_t> loaded(save.size());
  // Requested once, outside the sweep; the save case repeats only SaveCheckSum(0). The destination
  // lives until the end of the test.
  SaveRequestLoad(0, loaded.data(), static_cast<uint32_t>(loaded.size()), 0, 1);
  std::vector<uint8_t> rgb(40 * 30 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7);

  const LoaderRow loaders[] = {
      {"text database", 0, 4096,
       [&] {
         LoadSystemText(lang_);
         const TextDb* db = GetTextDb();
         // LoadSystemText gives no result here, so success is judged by the database itself. Text
         // 3 lies after the null entry 2, which shows that the gap does not shift later texts.
         bool ok = db != nullptr && db->system != nullptr && std::strcmp(GetText(3), "three") == 0;
         if (db != nullptr) {
           const TextDbTable& m = db->tables[kTextDbMapData];
           // Holds after a partial load too: rows exist exactly when the count is not zero, and a
           // table pointer needs its image.
           EXPECT_EQ(m.rows == nullptr, m.row_count == 0);
           EXPECT_TRUE(m.table == nullptr || m.image != nullptr);
           // The map table counts towards success, so a run that got only the system text is still
           // reported as failed. Key 14 is 2 * 7, hence row 2.
           ok = ok && m.row_count == 5 && m.map.Find(14) == m.rows[2];
         }
         // Looking up a text must still work without a system table, and gives the placeholder.
         if (db == nullptr || db->system == nullptr) {
           EXPECT_STREQ(GetText(0), "???");
         }
         FreeTextDbs();
         return ok;
       }},
      {"csv, front", 0, 4096,
       [&] {
         CsvTable t;
         const bool ok = t.Load(csv.c_str(), kCsvFront) == 1;
         EXPECT_TRUE(ok ? std::strcmp(t.GetCell(3, 2), "w") == 0 : CsvEmpty(t));
         t.Release();
         return ok;
       }},
      {"csv, back", 0, 4096,
       [&] {
         CsvTable t;
         const bool ok = t.Load(csv.c_str(), kCsvBack) == 1;
         EXPECT_TRUE(ok ? std::strcmp(t.GetCell(2, 0), "ccc") == 0 : CsvEmpty(t));
         t.Release();
         return ok;
       }},
      {"tbb", 0, 4096,
       [&] {
         CsvTable t;
         const bool ok = t.LoadBinary(tbb.c_str(), kCsvFront) == 1;
         EXPECT_TRUE(ok ? std::strcmp(t.GetCell(3, 2), "w") == 0 : CsvEmpty(t));
         t.Release();
         return ok;
       }},
      {"tbb beside its csv", 0, 4096,
       [&] {
         CsvTable t;
         const bool ok = LoadTbb(lang_, &t, "text/t.csv") == 1;
         EXPECT_TRUE(ok ? std::strcmp(t.GetCell(1, 0), "bb") == 0 : CsvEmpty(t));
         t.Release();
         return ok;
       }},
      {"item table", kItemRecordCount * sizeof(ItemRecord), 200000,
       [&] {
         ItemTable t;
         const int result = LoadItemTable(lang_, &t);
         const bool ok = result == 1 && t.records != nullptr && t.records[1].name != nullptr &&
                         std::strcmp(t.records[1].name, "ore") == 0;
         // Without records, neither the material index nor the csv behind them may remain.
         if (t.records == nullptr) {
           EXPECT_TRUE(t.materialIndex == nullptr && CsvEmpty(t.csv));
         }
         t.Release();
         return ok;
       }},
      {"shop table", 0, 4096,
       [&] {
         ShopTable t;
         const bool ok = LoadShopTable(shop.c_str(), &t) == 1;
         EXPECT_TRUE(ok ? t.count == 2 && t.records[0].listA[1].first == 200 && t.records[1].listA == nullptr
                        : t.records == nullptr && t.count == 0);
         t.Release();
         return ok;
       }},
      {"skill table", 40000, 40000,
       [&] {
         // A new area for this run, so a skill found below cannot be left over from a run with
         // more free space.
         auto area = std::make_unique<SkillArea>();
         const bool ok = LoadSkillTable(lang_, area.get()) == 1;
         // Checked in both directions: a successful load must make skill 2 findable, and a failed
         // one must leave it unfindable.
         EXPECT_EQ(FindSkill(*area, 2) != nullptr, ok);
         return ok;
       }},
      {"status table", 0, 4096,
       [&] {
         StatusTable t;
         const bool ok = LoadStatusTable(lang_, &t) == 1;
         EXPECT_TRUE(ok ? t.count == 2 && FindStatusRecord(t, 6) == &t.records[1] : t.records == nullptr && t.count == 0);
         t.Release();
         return ok;
       }},
      {"in-memory pack", 0, 4096,
       [&] {
         void* block = LoadCCLm(pack_path.c_str(), 0, nullptr, 0);
         if (block != nullptr) {
           EXPECT_EQ(DeleteCCLm(block), 1);
         }
         return block != nullptr;
       }},
      {"open pack and a pack nested in it", 0, 4096,
       [&] {
         void* block = OpenCCLm(pack_path.c_str(), 0, nullptr, 0);
         if (block == nullptr) return false;
         EXPECT_EQ(SetCCLm(block, 3), 1);
         void* nested = OpenCCLm("inner.pak", 0, nullptr, 0);
         // Detaches the outer pack from place 3 before it is deleted below. This happens whether
         // or not the nested pack opened, as the outer block must be released in both cases.
         SetCCLm(nullptr, 3);
         if (nested != nullptr) {
           EXPECT_EQ(DeleteCCLm(nested), 1);
         }
         EXPECT_EQ(DeleteCCLm(block), 1);
         return nested != nullptr;
       }},
      {"packed and copied pack entries", 0, 16384,
       [&] {
         void* memory = LoadCCLm(pack_path.c_str(), 0, nullptr, 0);
         if (memory == nullptr) return false;
         EXPECT_EQ(SetCCLm(memory, 4), 1);
         const bool from_memory = OpenAndRead("lz.txt") == text_bytes;
         SetCCLm(nullptr, 4);
         // The in-memory pack is gone before the second one is opened, so the two never share the
         // arena and the early return below leaks nothing.
         EXPECT_EQ(DeleteCCLm(memory), 1);
         void* open = OpenCCLm(pack_path.c_str(), 0, nullptr, 0);
         if (open == nullptr) return false;
         EXPECT_EQ(SetCCLm(open, 5), 1);
         const bool from_open = OpenAndRead("lz.txt") == text_bytes && OpenAndRead("plain.bin") == "plain bytes";
         SetCCLm(nullptr, 5);
         EXPECT_EQ(DeleteCCLm(open), 1);
         return from_memory && from_open;
       }},
      {"data archive", 0, 8192,
       [&] {
         const bool ok = OpenArchive(lst.c_str(), psa.c_str()) == 1;
         EXPECT_EQ(IsArchiveMounted(), ok);
         // Once the mount has succeeded the read must succeed too: a failure here fails the test,
         // whereas a failed read in the pack case above only makes the loader return false.
         if (ok) {
           EXPECT_EQ(OpenAndRead(hero), "hero");
         }
         CloseArchive();
         return ok;
       }},
      {"packed read past the shared buffer", 600000, 600000,
       [&] {
         CSafeFile f;
         // Opening is expected to work at any size of free space; only the packed read may fail. A
         // count short of the full size is taken as failure.
         EXPECT_EQ(f.OpenDisk(big_lz.c_str(), "rb", 1), 1);
         std::vector<uint8_t> dest(noise.size());
         const bool ok = f.ReadPacked(dest.data(), static_cast<uint32_t>(dest.size())) == noise.size();
         if (ok) {
           EXPECT_TRUE(dest == noise);
         }
         return ok;
       }},
      {"save check sums", 0, 8192, [&] { return SaveCheckSum(0) == 1; }},
      {"thumbnail", 400000, 400000,  // every block, zlib's too, is over 1 KiB
       [&] {
         // The raw picture is 40 * 30 * 3 = 3600 bytes, so 8000 leaves ample room for the output
         // and a failure points to the arena.
         std::vector<uint8_t> png(8000);
         PngWriter writer;
         return writer.EncodeRgb(rgb.data(), 40, 30, png.data(), static_cast<int32_t>(png.size())) > 0;
       }},
  };
  for (const LoaderRow& row : loaders) {
    SCOPED_TRACE(row.name);
    SweepArena(row.fine_from, row.limit, row.load);
    // Stops at the first loader with a failure, so that later ones do not run on whatever state it
    // left behind.
    if (HasFailure()) break;
  }
}

}  // namespace
