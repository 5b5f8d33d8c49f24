/*
 * Checks the loaders of the character and map tables: player characters, skills, equipment, status
 * records, map names and map models. A test builds a file in memory, writes it to the language
 * folder or, for equipment, the base folder, runs the loader on a table held by the fixture and
 * compares the fields with what it wrote. Fakes record what a loader asks for in motion scripts,
 * models and script headers, so the order and number of those calls are compared too. One table is
 * often loaded several times in a test, so that values left over from the previous load would
 * show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/file/bad_data.h"
#include "core/table/char_table.h"
#include "core/table/item_table.h"
#include "tests/core/table/game_table_test.h"
#include "tests/support/game_table_writer.h"
#include "tests/support/lz_writer.h"

namespace {

// Records what the loader asks and hands over, in call order. The question is put by set name
// ("c01") and the script is given by whole path ("chr/c01/c01.mot"). With loaded left empty no set
// counts as present, so each path the loader accepts ends up in added.
class FakeMotionHost final : public MotionScriptHost {
public:
  bool IsCharSetLoaded(const char* name) override {
    asked.push_back(name);
    return loaded.count(name) != 0;
  }
  void AddMotionScript(const char* path) override { added.push_back(path); }
  void RebuildSystemMotionNames() override { ++rebuilt; }

  std::set<std::string> loaded;
  std::vector<std::string> asked;
  std::vector<std::string> added;
  int rebuilt = 0;
};

// Hands out models that have no content: a handle is the address of one byte of nodes, compared
// here but never followed. A refused name is not recorded, so the nth name belongs to the nth
// byte. The names are kept over a reload, which limits one test to eight loaded models.
class FakeModels final : public MapModelLoader {
public:
  ModelNode* LoadModel(const char* name) override {
    if (std::strcmp(name, "missing") == 0) return nullptr;
    names.push_back(name);
    return reinterpret_cast<ModelNode*>(&nodes[names.size() - 1]);
  }
  void ReleaseModel(ModelNode* model) override { released.push_back(model); }

  char nodes[8] = {};
  std::vector<std::string> names;
  std::vector<ModelNode*> released;
};

class CharTableTest : public GameTableTest {
protected:
  // Map models go back through the loader that gave them, hence the argument. The player
  // character, skill and equipment areas are plain members without a release step.
  void ReleaseTables() override {
    status_.Release();
    names_.Release();
    cons_.Release(&models_);
  }

  FakeMotionHost host_;
  FakeModels models_;
  PcTable pc_{};
  SkillArea skills_{};
  EquipArea equip_{};
  StatusTable status_;
  MapNameTable names_;
  Map3DConTable cons_;
};

// Compares ten stored entries of 116 bytes, 1160 in all, with the table. Just the first 112 bytes
// of an entry are compared as parameters; the character pointer must be null whatever the file
// holds in the last four. The block must have at least 1160 bytes, and a longer one is compared by
// its start.
bool PcEntriesHold(const PcTable& t, const std::vector<uint8_t>& block) {
  for (uint32_t e = 0; e < 10; ++e) {
    if (std::memcmp(t.entries[e].params, &block[e * 116], 112) != 0) return false;
    if (t.entries[e].character != nullptr) return false;
  }
  return true;
}

TEST_F(CharTableTest, PlayerCharactersReadMotionScriptsOfSetsNotLoaded) {
  host_.loaded = {"c02"};
  const std::vector<uint8_t> block = PcBlock(1160);
  WriteLang("text/pc.tbb", PcFile(6,
                                  {"chr/c01/c01.mot", "chr/c02/c02.mot", "/abs/c04.mot", "chr/../../c05.mot",
                                   "chr\\c03\\c03.mot", ""},
                                  block));
  // A value other than -1 beforehand, so that the reset by the load can be seen.
  pc_.current = 3;
  ASSERT_EQ(LoadPcTable(lang_, &pc_, &host_), 1);
  // Of six paths three are asked about. The absolute path, the one climbing out with ".." and the
  // empty one are dropped before the host hears of them, while "chr\\c03\\c03.mot" shows that a
  // backslash separates folders too and that the path is passed on unchanged.
  EXPECT_EQ(host_.asked, (std::vector<std::string>{"c01", "c02", "c03"}));
  EXPECT_EQ(host_.added, (std::vector<std::string>{"chr/c01/c01.mot", "chr\\c03\\c03.mot"}))
      << "a loaded set's script is not read again; paths leaving the data folder are not read";
  EXPECT_EQ(host_.rebuilt, 1);
  EXPECT_EQ(pc_.current, -1);
  EXPECT_TRUE(PcEntriesHold(pc_, block));
  EXPECT_STREQ(reinterpret_cast<const char*>(pc_.entries[7].params), "PC7");
}

TEST_F(CharTableTest, SkillsAreSortedByIdForFindSkill) {
  // The area holds 199 records of 188 bytes. The offsets used below are 0 for the name, 68 for the
  // thresholds, 80 for the factor, 84 for the id, 88 for the level ids, 96 for the SP cost and 124
  // for the description.
  std::vector<uint8_t> records(199 * 188);
  for (int32_t i = 0; i < 199; ++i) {
    const size_t at = static_cast<size_t>(i) * 188;
    const int32_t id = 198 - i;  // stored in falling order
    PutLe32At(records, at + 84, static_cast<uint32_t>(id));
    PutLe32At(records, at + 96, static_cast<uint32_t>(id * 10));  // SP cost
    PutLe32At(records, at + 68, static_cast<uint32_t>(id + 1000));  // next level's experience at level 1
    const float factor = 0.5f + static_cast<float>(id);
    uint32_t bits;
    // The float goes in as its bit pattern, since the record is a plain run of bytes.
    std::memcpy(&bits, &factor, 4);
    PutLe32At(records, at + 80, bits);
    PutLe32At(records, at + 88, static_cast<uint32_t>(id + 1));
    PutLe32At(records, at + 120, static_cast<uint32_t>(id + 7));  // word 30
    std::memset(records.data() + at, 'N', 68);  // texts without their NULs
    std::memset(records.data() + at + 124, 'D', 64);
  }
  std::vector<uint8_t> file;
  // One word stands before the packed block. The skill tests put different values here, among them
  // 0 and 1, and the load succeeds with each.
  PutLe32(file, 0x12345678);
  const std::vector<uint8_t> packed = LzPackBlock(records);
  file.insert(file.end(), packed.begin(), packed.end());
  WriteLang("text/skill.tbb", file);

  ASSERT_EQ(LoadSkillTable(lang_, &skills_), 1);
  // Storing in falling order makes this check fail without the sort: id 57 is stored at index 141
  // and must end at index 57. The values expected below follow from that id, such as 57 * 10 = 570
  // for the cost and 57 + 7 = 64 for the rating.
  for (int32_t i = 0; i < 199; ++i) ASSERT_EQ(skills_.records[i].id, i);
  const SkillRecord* s = FindSkill(skills_, 57);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->id, 57);
  EXPECT_EQ(s->spCost, 570);
  EXPECT_EQ(s->nextExp[0], 1057);
  EXPECT_FLOAT_EQ(s->levelFactor, 57.5f);
  EXPECT_EQ(s->levelIds[0], 58);
  EXPECT_EQ(s->ratings[3], 64);
  // The name fills its 68 bytes with no NUL, so the loader has to give up the last byte: 67
  // letters remain. The description likewise keeps 63 of 64.
  EXPECT_EQ(std::string(s->name), std::string(67, 'N')) << "texts end within their fields";
  EXPECT_EQ(std::string(s->description), std::string(63, 'D'));
  EXPECT_EQ(FindSkill(skills_, 0), &skills_.records[0]);
  EXPECT_EQ(FindSkill(skills_, 198), &skills_.records[198]);
  EXPECT_EQ(FindSkill(skills_, -1), nullptr);
  EXPECT_EQ(FindSkill(skills_, 199), nullptr);

  // A table of fewer records leaves the rest zeroed: only id 0 and the ids read are found.
  // A damaged key of -1 counts as the largest and goes last.
  records.resize(188 * 3);
  // The three records kept are those of ids 198, 197 and 196; the first now has the key -1. The
  // other 196 records of the area are zeroed and share id 0, which is why looking up 0 below still
  // succeeds, with a cost of 0.
  PutLe32At(records, 84, 0xFFFFFFFFu);
  file.resize(4);
  const std::vector<uint8_t> short_packed = LzPackBlock(records);
  file.insert(file.end(), short_packed.begin(), short_packed.end());
  WriteLang("text/skill.tbb", file);
  ASSERT_EQ(LoadSkillTable(lang_, &skills_), 1);
  EXPECT_EQ(FindSkill(skills_, 197)->spCost, 1970);
  EXPECT_EQ(FindSkill(skills_, 57), nullptr);
  EXPECT_EQ(FindSkill(skills_, 0)->spCost, 0);
  EXPECT_EQ(skills_.records[kSkillCount - 1].id, -1);

  // Keys are unsigned: 0x80000000 and 0xFFFFFFFF sort after every id.
  const uint32_t keys[] = {0xFFFFFFFFu, 3, 0x80000000u, 1, 2};
  records.assign(188 * std::size(keys), 0);
  for (size_t i = 0; i < std::size(keys); ++i) {
    PutLe32At(records, i * 188 + 84, keys[i]);
    // The cost marks where a record was stored, so the lookups below prove that whole records
    // moved with their keys: key 3 was stored second and has cost 101, key 1 was stored fourth and
    // has 103.
    PutLe32At(records, i * 188 + 96, static_cast<uint32_t>(100 + i));  // SP cost: the stored order
  }
  file.resize(4);
  const std::vector<uint8_t> keyed = LzPackBlock(records);
  file.insert(file.end(), keyed.begin(), keyed.end());
  WriteLang("text/skill.tbb", file);
  ASSERT_EQ(LoadSkillTable(lang_, &skills_), 1);
  const uint32_t tail[] = {1, 2, 3, 0x80000000u, 0xFFFFFFFFu};  // after 194 zeroed records
  for (size_t i = 0; i < std::size(tail); ++i) EXPECT_EQ(static_cast<uint32_t>(skills_.records[194 + i].id), tail[i]);
  EXPECT_EQ(skills_.records[0].id, 0);
  EXPECT_EQ(FindSkill(skills_, 1)->spCost, 103);
  EXPECT_EQ(FindSkill(skills_, 3)->spCost, 101);
  // The record with this key is in the table, at index 197, yet a negative id is not looked up.
  EXPECT_EQ(FindSkill(skills_, static_cast<int32_t>(0x80000000u)), nullptr);
}

// A skill's SP cost is paid a hundredfold and its thresholds are met by the
// uses counted: values outside their ranges are said with their record and
// held at the nearest end; negative thresholds (never met) stay.
TEST_F(CharTableTest, SkillCostsAndThresholdsStayWithinTheirRanges) {
  struct Case {
    uint32_t stored;
    int32_t cost, threshold;
  };
  // The same word is stored as cost and as threshold, and the two are held differently. 10001 is
  // cut to 10000 as a cost but stays as a threshold, whose limit is 99999. 0xFFFFFFFF is read as
  // -1: the cost rises to 0, the threshold stays negative.
  const Case cases[] = {{0, 0, 0},           {100, 100, 100},        {10000, 10000, 10000},
                        {10001, 10000, 10001}, {99999, 10000, 99999}, {100000, 10000, 99999},
                        {0x7FFFFFFF, 10000, 99999}, {0xFFFFFFFF, 0, -1},  {0x80000000, 0, INT32_MIN}};
  std::vector<uint8_t> records(188 * std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Ids start at 1 because the 190 unused records of the area have id 0, so that looking up a
    // case cannot return one of them.
    PutLe32At(records, i * 188 + 84, static_cast<uint32_t>(i + 1));  // ids 1 and up, in stored order
    PutLe32At(records, i * 188 + 96, cases[i].stored);
    for (size_t k = 0; k < 3; ++k) PutLe32At(records, i * 188 + 68 + 4 * k, cases[i].stored);
  }
  std::vector<uint8_t> file;
  PutLe32(file, 0);
  const std::vector<uint8_t> packed = LzPackBlock(records);
  file.insert(file.end(), packed.begin(), packed.end());
  WriteLang("text/skill.tbb", file);
  // Must come before the load, so that the line read back below belongs to this file and not to an
  // earlier one.
  ForgetBadData();
  ASSERT_EQ(LoadSkillTable(lang_, &skills_), 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const SkillRecord* s = FindSkill(skills_, static_cast<int32_t>(i + 1));
    ASSERT_NE(s, nullptr) << i;
    EXPECT_EQ(s->spCost, cases[i].cost) << cases[i].stored;
    for (const int32_t next : s->nextExp) EXPECT_EQ(next, cases[i].threshold) << cases[i].stored;
  }
  char line[512];
  // The record number counts from 0 in the order of the file: number 3 is the case storing 10001,
  // which has id 4. After sorting that record is at index 193, so the number has to be taken
  // before the sort.
  ASSERT_TRUE(BadDataLine(lang_.MakeLangPath("text/skill.tbb"), line, sizeof line));
  EXPECT_NE(std::string(line).find("skill.tbb: skill record 3: SP cost 10001 is outside 0 to 10000"),
            std::string::npos)
      << line;
}

TEST_F(CharTableTest, EquipmentRecordsFromTheBaseFolder) {
  std::vector<uint8_t> records(320 * 48);
  for (size_t i = 0; i < 320; ++i) {
    const size_t at = i * 48;
    // The item id takes two bytes, low byte first. For record 258 they are 2 and 1, and its other
    // fields are owner 258 % 10 = 8, slot kind 258 % 4 = 2 and data starting at 258 - 256 = 2.
    records[at] = static_cast<uint8_t>(i);
    records[at + 1] = static_cast<uint8_t>(i >> 8);
    records[at + 2] = static_cast<uint8_t>(i % 10 == 9 ? 0xFF : i % 10);  // owner -1 for every tenth
    records[at + 3] = static_cast<uint8_t>(i % 4);
    for (size_t b = 0; b < 24; ++b) records[at + 24 + b] = static_cast<uint8_t>(i + b);
  }
  // The largest item id, which must come back as 0xFFFF and not as a negative number, unlike the
  // owner byte 0xFF, which is read as -1.
  records[319 * 48] = records[319 * 48 + 1] = 0xFF;
  std::vector<uint8_t> file;
  PutLe32(file, 320);
  const std::vector<uint8_t> packed = LzPackBlock(records);
  file.insert(file.end(), packed.begin(), packed.end());
  dir_.Write("text/equip.tbb", file);

  // The path names a ".tbl" file while the file written is ".tbb": the loader replaces the
  // extension.
  const std::string path = dir_ / "text/equip.tbl";
  ASSERT_EQ(LoadEquipTable(path.c_str(), &equip_), 1);
  const EquipRecord& e = equip_.records[258];
  EXPECT_EQ(e.itemId, 258);
  EXPECT_EQ(e.owner, 8);
  EXPECT_EQ(e.slotKind, 2);
  EXPECT_EQ(e.data[0], static_cast<uint8_t>(258));
  EXPECT_EQ(e.data[23], static_cast<uint8_t>(258 + 23));
  EXPECT_EQ(equip_.records[9].owner, -1);
  EXPECT_EQ(equip_.records[319].itemId, 0xFFFF);

  EXPECT_EQ(LoadEquipTable((dir_ / "text/none.tbl").c_str(), &equip_), 0);
  EXPECT_EQ(equip_.records[258].itemId, 0) << "zeroed without the table";
}

// The fixed areas against damaged files: every unpack is bounded by its area.
TEST_F(CharTableTest, DamagedBinaryTablesLoadSafely) {
  const std::vector<uint8_t> block = PcBlock(1160);
  const std::vector<uint8_t> big = PcBlock(3000);
  // Cuts the packed block and leaves the path list whole, so the failure comes after the script
  // has been handed to the host.
  std::vector<uint8_t> cut = PcFile(1, {"a/b.mot"}, block);
  cut.resize(cut.size() - 6);
  std::vector<uint8_t> entry_past_end = PcFile(3, {"a/b.mot"}, {});
  entry_past_end.resize(1 + 1 + 7 + 1 + 3);  // the second path is cut
  std::vector<uint8_t> lying_length = PcFile(1, {}, block);
  // Without paths the packed length follows the count byte at once, hence offset 1.
  PutLe32At(lying_length, 1, 0x7FFFFFF0);
  const std::string long_path(200, 'x');

  const struct {
    const char* name;
    std::vector<uint8_t> file;
    // A larger stream still gives 1: what fits is kept and the rest dropped. Its entries are not
    // compared in the loop because they hold the start of the larger block instead.
    int result;
    std::vector<std::string> added;
    bool whole;  // the entries hold `block`
  } cases[] = {
      {"packed block cut short", cut, 0, {"a/b.mot"}, false},
      {"stream larger than the block", PcFile(1, {"a/b.mot"}, big), 1, {"a/b.mot"}, false},
      {"path past the end of the file", entry_past_end, 0, {"a/b.mot"}, false},
      {"packed length past the file", lying_length, 0, {}, false},
      {"a count of 128 or more lists nothing", PcFile(0x80, {}, block), 1, {}, true},
      {"a path longer than 127 is not read", PcFile(2, {long_path, "c/d.mot"}, block), 1, {"c/d.mot"}, true},
      {"an empty file", {}, 0, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each case, so that added and rebuilt count one load. Scripts read before a
    // failure stay added, and the names are rebuilt once even when the load fails.
    host_ = FakeMotionHost{};
    WriteLang("text/pc.tbb", c.file);
    EXPECT_EQ(LoadPcTable(lang_, &pc_, &host_), c.result);
    EXPECT_EQ(host_.added, c.added);
    EXPECT_EQ(host_.rebuilt, 1);
    EXPECT_EQ(pc_.current, -1);
    if (c.whole) {
      EXPECT_TRUE(PcEntriesHold(pc_, block));
    }
    // A failed load leaves zeros, not the entries of the case before. The first and last parameter
    // bytes stand for the area here; the check after the loop covers all ten entries once the
    // empty file has been loaded.
    if (c.result == 0) {
      EXPECT_EQ(pc_.entries[0].params[0], 0);
      EXPECT_EQ(pc_.entries[9].params[111], 0);
    }
  }
  EXPECT_TRUE(PcEntriesHold(pc_, std::vector<uint8_t>(1160, 0)));
  WriteLang("text/pc.tbb", PcFile(0, {}, big));
  // The host may be null: the entries are still filled.
  ASSERT_EQ(LoadPcTable(lang_, &pc_, nullptr), 1);
  EXPECT_TRUE(PcEntriesHold(pc_, big)) << "the first bytes of a larger stream";

  // Skills and equipment: a word, then the packed block.
  const auto packed_area = [](const std::vector<uint8_t>& data, size_t cut_bytes = 0) {
    std::vector<uint8_t> f;
    PutLe32(f, 1);
    std::vector<uint8_t> p = LzPackBlock(data);
    // The cut is made after packing, so the stream itself ends early. With the default of 0 the
    // block stays whole.
    p.resize(p.size() - cut_bytes);
    f.insert(f.end(), p.begin(), p.end());
    return f;
  };
  // One record more than the area holds, with ids falling from 199 to 0. The surplus record is
  // dropped before the sort; otherwise id 0 would come first and id 199 would be lost.
  std::vector<uint8_t> skills(188 * 200);
  for (size_t i = 0; i < 200; ++i) PutLe32At(skills, i * 188 + 84, static_cast<uint32_t>(199 - i));
  WriteLang("text/skill.tbb", packed_area(skills));
  ASSERT_EQ(LoadSkillTable(lang_, &skills_), 1);
  EXPECT_EQ(skills_.records[0].id, 1) << "the 200th record, id 0, is left out";
  EXPECT_EQ(skills_.records[198].id, 199);
  // The ids now start at 1, so an id is found one place below its own number. With the area full
  // there are no zeroed records either, and id 0 is not found.
  EXPECT_EQ(FindSkill(skills_, 198), &skills_.records[197]);
  EXPECT_EQ(FindSkill(skills_, 0), nullptr);
  WriteLang("text/skill.tbb", packed_area(skills, 3));
  EXPECT_EQ(LoadSkillTable(lang_, &skills_), 0);
  EXPECT_EQ(skills_.records[198].id, 0);
  // Two bytes do not even make up the leading word.
  WriteLang("text/skill.tbb", std::vector<uint8_t>{1, 2});
  EXPECT_EQ(LoadSkillTable(lang_, &skills_), 0);

  // 400 records for an area of 320. The fill byte also makes the zeroing visible after the failed
  // load below, as the item id was 0xABAB before it.
  std::vector<uint8_t> equip(48 * 400, 0xAB);
  const std::string equip_path = dir_ / "text/equip.tbl";
  dir_.Write("text/equip.tbb", packed_area(equip));
  ASSERT_EQ(LoadEquipTable(equip_path.c_str(), &equip_), 1);
  EXPECT_EQ(equip_.records[319].data[23], 0xAB);
  dir_.Write("text/equip.tbb", packed_area(equip, 1));
  EXPECT_EQ(LoadEquipTable(equip_path.c_str(), &equip_), 0);
  EXPECT_EQ(equip_.records[0].itemId, 0);
}

// Every status column by its name, with the field it fills.
struct StatusColumnCase {
  const char* name;
  const char* cell;
};

TEST_F(CharTableTest, StatusRecordsFromNamedColumnsWithTextsCut) {
  // Cells may hold these names instead of numbers. The status loader resolves them through the
  // script header it loads for the purpose.
  symbols_.ints = {{"MONS_SLIME_LONG", 0x100123}, {"EFX_DEATH", 5001}, {"ATTR_V", 33}, {"ITEM_HERB", 400},
                   {"JUMP", 1},         {"ATTR_K", 7}};
  const std::string name30 = "abcdefghijklmnopqrstuvwxyz0123";
  const std::string node70(70, 'n');
  std::vector<std::pair<std::string, std::string>> cells = {
      {"HPMIN", "10.5"}, {"HPMAX", "200.25"}, {"STRMIN", "3"}, {"STRMAX", "40"}, {"DEFMIN", "2"}, {"DEFMAX", "30"},
      {"EXPMIN", "1.5"}, {"EXPMAX", "99"}, {"最高速度", "6.5"}, {"加速度", "0.25"}, {"減速度", "0.5"},
      {"回転速度", "0.125"}, {"WALK_MUL", "0.75"}, {"RUN_MUL", "1.25"}, {"マップあたりSIZE", "12"},
      {"影SIZE", "14"}, {"体重", "80"}, {"反応距離", "300"}, {"見失う距離", "500"}, {"視野角", "60"},
      {"死角", "30"}, {"行動範囲", "1000"}, {"LV補正", "1.125"}, {"STUN耐性", "70"}, {"STUN値減少通常", "5"},
      {"STUN値減少STUN", "8"}, {"死亡EFX", "EFX_DEATH"}, {"弱点EFX", "7002"}, {"活動開始時刻", "6.5"},
      {"活動終了時刻", "18.25"}, {"見失う時間", "90"}, {"STUN-DEF", "12"}, {"属性1値", "ATTR_V"},
      {"属性2値", "2"}, {"属性3値", "3"}, {"属性4値", "4"}, {"属性5値", "5"}, {"属性6値", "6"},
      {"ITEM", "ITEM_HERB"}, {"ITEM%", "50"}, {"ITEM_RARE", "401"}, {"ITEM_RARE%", "0x10"},
      {"ITEM_RARE2", "402"}, {"ITEM_RARE2%", "1"}, {"NAME", name30}, {"死亡EFXノード", node70}, {"LV", "12"},
      {"サイズ", "2"}, {"死亡ジャンプ", "JUMP"}, {"ITEM_MIN", "1"}, {"ITEM_MAX", "3"}, {"活動終了時消滅", "1"},
      {"属性1", "ATTR_K"}, {"属性2", "12"}, {"属性3", "13"}, {"属性4", "14"}, {"属性5", "15"}, {"属性6", "16"},
      {"SAI", "sai_slime_long"}, {"金", "1234"}, {"キャラＩＤ", "MONS_SLIME_LONG"},
  };
  // Columns in the opposite of the record's order, so that every search wraps.
  std::reverse(cells.begin(), cells.end());
  std::vector<std::string> header;
  std::vector<std::string> row;
  std::vector<std::string> second;
  for (const auto& [name, cell] : cells) {
    header.push_back(Sjis(name));
    row.push_back(cell);
    // The second record is zero but for its id, so it can be told from the first by
    // FindStatusRecord.
    second.push_back(name == "キャラＩＤ" ? "2" : "0");
  }
  WriteTable("text/status.csv", {header, {"/comment"}, row, {"//"}, second});

  ASSERT_EQ(LoadStatusTable(lang_, &status_), 1);
  EXPECT_EQ(symbols_.loaded, std::vector<std::string>{Header("script/inccc.scp")});
  // The header is needed just while the cells are read, so it has been given back by the time the
  // loader returns.
  EXPECT_EQ(symbols_.Held(Header("script/inccc.scp")), 0);
  ASSERT_EQ(status_.count, 2);
  const StatusRecord& s = status_.records[0];
  EXPECT_EQ(s.charId, 0x100123u);
  // The fractions are sums of powers of two, such as 200.25 and 0.125, so the floats are exact and
  // can be compared with EXPECT_EQ.
  const std::pair<float StatusRecord::*, float> floats[] = {
      {&StatusRecord::hpMin, 10.5f},        {&StatusRecord::hpMax, 200.25f},     {&StatusRecord::strMin, 3},
      {&StatusRecord::strMax, 40},          {&StatusRecord::defMin, 2},          {&StatusRecord::defMax, 30},
      {&StatusRecord::expMin, 1.5f},        {&StatusRecord::expMax, 99},         {&StatusRecord::topSpeed, 6.5f},
      {&StatusRecord::acceleration, 0.25f}, {&StatusRecord::deceleration, 0.5f}, {&StatusRecord::turnSpeed, 0.125f},
      {&StatusRecord::walkMul, 0.75f},      {&StatusRecord::runMul, 1.25f},      {&StatusRecord::mapSize, 12},
      {&StatusRecord::shadowSize, 14},      {&StatusRecord::weight, 80},         {&StatusRecord::reactDistance, 300},
      {&StatusRecord::loseSightDistance, 500}, {&StatusRecord::viewAngle, 60},   {&StatusRecord::blindAngle, 30},
      {&StatusRecord::actionRange, 1000},   {&StatusRecord::levelCorrection, 1.125f},
      {&StatusRecord::activeStart, 6.5f},   {&StatusRecord::activeEnd, 18.25f},
  };
  for (size_t i = 0; i < std::size(floats); ++i) EXPECT_EQ(s.*floats[i].first, floats[i].second) << i;
  EXPECT_EQ(s.stunResist, 70u);
  EXPECT_EQ(s.stunDecrease, 5u);
  EXPECT_EQ(s.stunDecreaseStunned, 8u);
  EXPECT_EQ(s.deathEffect, 5001u);
  EXPECT_EQ(s.weakEffect, 7002u);
  EXPECT_EQ(s.loseSightTime, 90);
  EXPECT_EQ(s.stunDefence, 12);
  EXPECT_EQ(std::vector<uint8_t>(s.attrValues, s.attrValues + 6), (std::vector<uint8_t>{33, 2, 3, 4, 5, 6}));
  EXPECT_EQ(std::vector<uint8_t>(s.attrKinds, s.attrKinds + 6), (std::vector<uint8_t>{7, 12, 13, 14, 15, 16}));
  EXPECT_EQ(s.dropItem, 400);
  EXPECT_EQ(s.dropChance, 50);
  EXPECT_EQ(s.rareItem, 401);
  EXPECT_EQ(s.rareChance, 16) << "an expression";
  EXPECT_EQ(s.rareItem2, 402);
  EXPECT_EQ(s.rareChance2, 1);
  // The id itself was worked out from the whole cell, as charId above shows; cutting first would
  // have left a name the evaluator does not know.
  EXPECT_STREQ(s.idText, "MONS_SLIM") << "the id text is cut to its 10 bytes";
  EXPECT_STREQ(s.name, name30.substr(0, 23).c_str());
  EXPECT_EQ(std::string(s.deathEffectNode), node70.substr(0, 63));
  EXPECT_EQ(s.level, 12);
  EXPECT_EQ(s.sizeClass, 2);
  EXPECT_EQ(s.deathJump, 1);
  EXPECT_EQ(s.dropMin, 1);
  EXPECT_EQ(s.dropMax, 3);
  EXPECT_EQ(s.vanishAtEnd, 1);
  EXPECT_STREQ(s.scriptAi, "sai_slim") << "the script-AI name is cut to 8 characters";
  EXPECT_EQ(s.reserved[0] | s.reserved[1] | s.reserved[2], 0);
  EXPECT_EQ(s.money, 1234u);

  EXPECT_EQ(FindStatusRecord(status_, 2), &status_.records[1]);
  EXPECT_EQ(FindStatusRecord(status_, 0x100123), &status_.records[0]);
  EXPECT_EQ(FindStatusRecord(status_, 3), nullptr);
}

TEST_F(CharTableTest, StatusTableEdges) {
  // The first row gives the column names and the second is a comment, so there is no record, and
  // the load counts as failed.
  WriteTable("text/status.csv", {{Sjis("キャラＩＤ"), "NAME"}, {"//only a comment", "x"}});
  EXPECT_EQ(LoadStatusTable(lang_, &status_), 0);
  EXPECT_EQ(status_.count, 0);
  EXPECT_EQ(status_.records, nullptr);

  WriteTable("text/status.csv", {{Sjis("キャラＩＤ"), "NAME", "LV"}, {"77", "slime", "4"}});
  ASSERT_EQ(LoadStatusTable(lang_, &status_), 1);
  EXPECT_EQ(status_.records[0].money, 77u) << "without a money column, column 0";
  EXPECT_EQ(status_.records[0].level, 4);
  // A column that is not found falls back to column 0, the id, so the missing HPMAX reads 77 as
  // well.
  EXPECT_EQ(status_.records[0].hpMax, 77.0f);

  WriteLang("text/status.tbb", std::string("x"));
  EXPECT_EQ(LoadStatusTable(lang_, &status_), 0) << "the previous records are freed";
  EXPECT_EQ(status_.records, nullptr);
  EXPECT_EQ(symbols_.Held(Header("script/inccc.scp")), 0);
}

TEST_F(CharTableTest, MapNamesAndMapModels) {
  symbols_.ints = {{"MAP_TOWN", 12}, {"MARK_PIN", 56}, {"VALUE", 9}};
  symbols_.floats = {{"HALF", 0.5f}};
  WriteTable("text/mapname.csv", {{"Id", "Name", "Short"}, {"MAP_TOWN", Sjis("港町"), "town"}, {"//", "x"},
                                  {"", "y"}, {"3", "Field"}});
  // Rows that start with "//" or have an empty first cell are left out, which makes two records of
  // four rows.
  ASSERT_EQ(LoadMapNameTable(lang_, &names_), 1);
  EXPECT_EQ(symbols_.Held(Header("script/inccc3.scp")), 1) << "kept loaded for the run";
  ASSERT_EQ(names_.count, 2);
  EXPECT_EQ(names_.records[0].id, 12);
  EXPECT_STREQ(names_.records[0].name, Sjis("港町").c_str());
  // The pointers are equal, not just the texts, so the names last no longer than the table they
  // point into.
  EXPECT_EQ(names_.records[0].name2, names_.csv.GetCell(2, 1)) << "the names point into the kept table";
  EXPECT_EQ(names_.records[1].id, 3);
  EXPECT_STREQ(names_.records[1].name2, "");

  WriteTable("text/map3dcon.csv", {{"Id", "Value", "Model", "A", "B", "C", "D", "E"},
                                   {"MARK_PIN", "VALUE", "m_pin", "1.5", "HALF", "0", "-2", "3"},
                                   {"/", "x", "m_skip"},
                                   {"51", "1", "", "1"},
                                   {"52", "2", "missing"},
                                   {"53", "3", "m_flag"}});
  // Ids, values and the five numbers may all be names or numbers: "HALF" gives 0.5. The row
  // starting with "/" is skipped before its model is asked for, as the recorded names show. A row
  // without a usable model keeps its record with a null pointer.
  ASSERT_EQ(LoadMap3DConTable(lang_, &cons_, &models_), 1);
  EXPECT_EQ(symbols_.Held(Header("script/inccc.scp")), 1);
  ASSERT_EQ(cons_.count, 4);
  const Map3DConRecord& m = cons_.records[0];
  EXPECT_EQ(m.id, 56);
  EXPECT_EQ(m.value, 9);
  EXPECT_EQ(std::vector<float>(m.values, m.values + 5), (std::vector<float>{1.5f, 0.5f, 0, -2, 3}));
  EXPECT_EQ(models_.names, (std::vector<std::string>{"m_pin", "m_flag"}));
  EXPECT_EQ(m.model, reinterpret_cast<ModelNode*>(&models_.nodes[0]));
  EXPECT_EQ(cons_.records[1].model, nullptr) << "no model named";
  EXPECT_EQ(cons_.records[2].model, nullptr) << "a model that could not be had";
  EXPECT_EQ(cons_.records[3].id, 53);

  cons_.Release(&models_);
  // Models are given back in record order, and the two records without one cause no call.
  EXPECT_EQ(models_.released, (std::vector<ModelNode*>{reinterpret_cast<ModelNode*>(&models_.nodes[0]),
                                                       reinterpret_cast<ModelNode*>(&models_.nodes[1])}));
  EXPECT_EQ(cons_.count, 0);
  EXPECT_EQ(LoadMap3DConTable(lang_, &cons_, &models_), 1);
  EXPECT_EQ(LoadMapNameTable(lang_, &names_), 1) << "loading again releases the table first";
}

// Tables without columns or rows, or with a single column, load without
// reading outside them.
TEST_F(CharTableTest, DegenerateTextTablesLoadSafely) {
  TbbImage no_columns = MakeTbb({});
  // Claims rows although there is no column, so no row has a cell to read.
  no_columns.rows = 4;
  const struct {
    const char* name;
    std::vector<uint8_t> tbb;
  } shapes[] = {{"no rows", MakeTbb({}).Bytes()},
                {"rows without columns", no_columns.Bytes()},
                {"one column", MakeTbb({{"Name"}, {"1"}, {"/"}, {"2"}}).Bytes()}};
  const char* tables[] = {"item", "invtable", "itempt", "mixitem2", "status", "mapname", "map3dcon"};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    for (const char* t : tables) WriteLang(std::string("text/") + t + ".tbb", shape.tbb);
    ItemTable items;
    InvGroup inv;
    ItemPtTable points;
    MixTable mix;
    EXPECT_EQ(LoadItemTable(lang_, &items), 1);
    EXPECT_EQ(LoadInvTable(lang_, &inv), 1);
    EXPECT_EQ(LoadItemPtTable(lang_, &points), 1);
    EXPECT_EQ(LoadMixItemTable(lang_, &mix), 1);
    // The result is not compared because it depends on the shape: a status table without records
    // gives 0.
    LoadStatusTable(lang_, &status_);
    EXPECT_EQ(LoadMapNameTable(lang_, &names_), 1);
    EXPECT_EQ(LoadMap3DConTable(lang_, &cons_, &models_), 1);
    EXPECT_EQ(points.count, 289);
    // Both loaders skip the same rows of the same shape, so their counts are compared with each
    // other instead of with a number per shape.
    EXPECT_EQ(inv.count, names_.count);
    items.Release();
    inv.Release();
    points.Release();
    mix.Release();
  }
  EXPECT_EQ(status_.count, 2) << "a single-column table still gives its rows";
  EXPECT_EQ(cons_.records[1].id, 2);
  // A column that does not exist gives null, whereas a short row in an existing column gives an
  // empty text.
  EXPECT_EQ(names_.records[1].name, nullptr) << "no such column";
}

}  // namespace
