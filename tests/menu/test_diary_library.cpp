// The diary's monster and material libraries on the game scene through the
// menu harness. The library tables and status records are built in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/file/read_request.h"
#include "menu/diary_library.h"
#include "menu/diary_menu.h"
#include "menu/diary_tables.h"
#include "tests/menu/camp_fixture.h"
#include "tests/support/picture_textures.h"
#include "tests/support/temp_dir.h"
#include "ui/diary_list.h"
#include "ui/menu_widgets.h"

namespace {

// Eight copies of one two-byte character: the text of a drop that exists but is not yet known. A
// slot without a drop has an empty text instead.
constexpr const char* kDashes = "\x81\x7C\x81\x7C\x81\x7C\x81\x7C\x81\x7C\x81\x7C\x81\x7C\x81\x7C";

// One drop slot of a status record. A chance of 0 switches the slot off even when an item is set,
// as with {500, 0} in the drop cases.
struct Drop {
  uint16_t item, chance;
};

}  // namespace

// Builds the diary from hand-made windows over tables owned by the fixture. The game holds plain
// pointers into monsters_ and materials_, and the monster entries point into the status records,
// so tables, records and windows have to be taken down in the right order.
class LibraryTest : public CampTest {
protected:
  void SetUp() override {
    CampTest::SetUp();
    main.DiaryLastPage = 0;
    main.DiaryLastStory = -1;
    DiaryWheelByPointer = 0;
    // Eight records are all there is, so the record index given to Status must stay within 0 to 7.
    ASSERT_TRUE(game.status.Allocate(8, "ItemData"));
    DefineMenu("DIARYTOPMENU", [this](float x, float y) { return MakeDiary(x, y); });
    for (const char* block : {"MONSTERLISTBTNMENU", "MATERIALLISTBTNMENU"}) {
      DefineMenu(block, [](float x, float y) -> CKrQuiWindowBase* {
        return MakeMenu<CKrQuiDiaryListBtn>(WindowBlock().At(x, y), {WindowBlock("DIARYLISTBTN")});
      });
    }
    SetItem(501, "Fang", 7);
    SetItem(502, "Horn", 9);
    SetItem(300, "Ore", 3);
  }
  void TearDown() override {
    // Windows are destroyed before the tables and records they were filled from. The diary
    // pointers are cleared as well, because the vectors behind them end with the fixture.
    WindowDestroyAll();
    pictures_.reset();
    game.diary.monsters = nullptr;
    game.diary.monsterCount = 0;
    game.diary.materials = nullptr;
    game.diary.materialCount = 0;
    game.status.Free();
    game.mapNames.Free();
    main.DiaryLastPage = 0;
    main.DiaryLastStory = -1;
    DiaryWheelByPointer = 0;
    CampTest::TearDown();
  }

  void SetItem(int32_t id, const char* name, uint16_t icon) {
    // The id is used directly as the index into the item table, and the icon number set here
    // reappears in the drop texts: icon 7 gives "#7IFang".
    items_[static_cast<size_t>(id)].name = name;
    items_[static_cast<size_t>(id)].iconNo = icon;
  }

  // Status record r of the monster number: level 12, HP 100..141, STR
  // 10..21, DEF 4..6, EXP 30..40, money 100.
  StatusRecord& Status(int32_t r, int32_t number, const char* name) {
    // The reference leads straight into the game's table, so later edits through it are seen at
    // the next fill. Drops and attribute kinds are not written here. The name is copied without a
    // length check and must fit the record.
    StatusRecord& s = game.status.records[r];
    s.charId = static_cast<uint32_t>(0x100000 + number);
    std::strcpy(s.name, name);
    s.level = 12;
    s.hpMin = 100.0f;
    s.hpMax = 141.0f;
    s.strMin = 10.0f;
    s.strMax = 21.0f;
    s.defMin = 4.0f;
    s.defMax = 6.0f;
    s.expMin = 30.0f;
    s.expMax = 40.0f;
    s.money = 100;
    return s;
  }
  // Writes the three drop slots in the order in which the page lists them. The maximum is stored
  // next to them, and a value of 0 hides the drops altogether.
  static void SetDrops(StatusRecord& s, int32_t max, Drop item, Drop rare, Drop rare2) {
    s.dropMax = static_cast<uint8_t>(max);
    s.dropItem = item.item;
    s.dropChance = item.chance;
    s.rareItem = rare.item;
    s.rareChance = rare.chance;
    s.rareItem2 = rare2.item;
    s.rareChance2 = rare2.chance;
  }

  // A heading is an entry with id -1. Unlike Monster, this does not hand the table to the game,
  // and growing the vector may move it, so a Monster call has to follow before the table is read.
  void Heading(const char* name) {
    MonsterEntry e{};
    e.id = -1;
    e.name = e.title = e.description = name;
    monsters_.push_back(e);
  }
  void Monster(int32_t code, const char* lower, const StatusRecord* status) {
    MonsterEntry e{};
    e.id = code;
    // At most 7 characters are copied into a zeroed entry. The code also names the picture:
    // "slime" leads to tp_slime.itp.
    std::strncpy(e.code, lower, 7);
    e.name = status != nullptr ? status->name : "";
    e.title = "title";
    e.description = "about it";
    e.status = status;
    monsters_.push_back(e);
    // Pointer and count are set again after each entry, since push_back may have moved the whole
    // table.
    game.diary.monsters = monsters_.data();
    game.diary.monsterCount = static_cast<int32_t>(monsters_.size());
  }
  // An item of -1 makes a heading, whose name also serves as its description. The table is handed
  // to the game on each call, headings included.
  void Material(int32_t item, const char* name) {
    materials_.push_back({item, name, name, item == -1 ? name : "found in caves"});
    game.diary.materials = materials_.data();
    game.diary.materialCount = static_cast<int32_t>(materials_.size());
  }
  // Sets both the kill count, which puts the monster on the list, and all sixteen knowledge bits,
  // which reveal its values. Tests that need partial knowledge overwrite the bits afterwards. The
  // number is the code less 0x100000.
  void Kill(int32_t number) {
    main.MonsterKillCount[number] = 1;
    main.MonsterInfoBits[number] = 0xFFFF;
  }

  static CKrQuiWindowBase* List(const char* name, int32_t kind) {
    WindowBlock b(name);
    // The part value tells the shared list class which table it shows: 2 for the monsters, 3 for
    // the materials.
    b.Size(260, 480).Hit(0, 0, 260, 480).Params().partValue = kind;
    auto* list = MakeWindow<CKrQuiDiaryListMenu>(b);
    list->focusEnabled = 1;
    return list;
  }

  static CKrQuiWindowBase* MonsterPage() {
    auto* contents = MakeWindow<CKrQuiMonsterContents>(WindowBlock("MCONTENTS"));
    contents->AllocChildren(CKrQuiMonsterContents::kParts);
    // Children are created in the order of kPartNames, so an index into that array is also the
    // child's index. BindParts comes after the loop, once the children it looks up are there.
    for (int32_t k = 0; k < CKrQuiMonsterContents::kParts; ++k)
      contents->SetChild(k, MakeWindow(WindowBlock(CKrQuiMonsterContents::kPartNames[k])));
    contents->BindParts();
    auto* page = MakeWindow<CKrQuiMonsterMenu>(WindowBlock("MONSTER"));
    page->AllocChildren(2);
    page->SetChild(0, List("MONSTERLIST", 2));
    page->SetChild(1, contents);
    page->BindParts();
    return page;
  }

  static CKrQuiWindowBase* MaterialPage() {
    auto* drops = MakeMenu<CKrQuiDropMonsListMenu>(WindowBlock("DROPMONSLIST").At(0, 300), {WindowBlock("BACKWINDOW")});
    drops->BindParts();
    auto* contents = MakeWindow<CKrQuiMaterialContents>(WindowBlock("MCONTENTS").Size(660, 360).Hit(0, 0, 660, 360));
    // Six children: the five named windows take slots 0 to 4 and the drop list takes slot 5, where
    // the running index ends up.
    contents->AllocChildren(6);
    int32_t slot = 0;
    for (const char* name : {"PLACE1", "PLACE2", "PLACE3", "MSG", "ICONWINDOW"})
      contents->SetChild(slot++, MakeWindow(WindowBlock(name)));
    contents->SetChild(slot, drops);
    contents->BindParts();
    auto* page = MakeWindow<CKrQuiMaterialMenu>(WindowBlock("MATERIAL"));
    page->AllocChildren(4);
    page->SetChild(0, List("MATERIALLIST", 3));
    page->SetChild(1, contents);
    page->SetChild(2, MakeWindow(WindowBlock("TITLE")));
    page->SetChild(3, MakeWindow(WindowBlock("SCROLLMSG")));
    page->BindParts();
    return page;
  }

  static CKrQuiWindowBase* MakeDiary(float x, float y) {
    auto* top = MakeWindow<CKrQuiDiaryTopMenu>(WindowBlock("DIARYTOPMENU").At(x, y));
    std::vector<WindowBlock> tabs;
    // Six tabs with the ids 146 to 151, although only the monster and material pages are built
    // behind them.
    for (int32_t id = 146; id <= 151; ++id)
      tabs.push_back(WindowBlock(("T" + std::to_string(id)).c_str()).Size(80, 40).Hit(0, 0, 80, 40).Part(id));
    const std::vector<CKrQuiWindowBase*> parts = {MakeMenu<CKrQuiTab>(WindowBlock("TAB"), tabs), MonsterPage(),
                                                  MaterialPage()};
    top->AllocChildren(static_cast<int32_t>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i) top->SetChild(static_cast<int32_t>(i), parts[i]);
    top->BindParts();
    return top;
  }

  CKrQuiDiaryTopMenu* OpenDiary(int32_t page) {
    // The page remembered from last time decides where the diary opens: 148 is the monster page
    // and 149 the material page. The six ticks let the diary fade in and its list take the focus,
    // so the contents are filled on return.
    main.DiaryLastPage = page;
    auto* diary = static_cast<CKrQuiDiaryTopMenu*>(Open("DIARYTOPMENU"));
    if (diary != nullptr) Tick(6);
    return diary;
  }
  // The page slot is the tab id less 146, so 148 is slot 2 and 149 is slot 3. The casts rely on
  // MakeDiary having put these classes there.
  CKrQuiMonsterMenu* Monsters(CKrQuiDiaryTopMenu* d) { return static_cast<CKrQuiMonsterMenu*>(d->pages[2]); }
  CKrQuiMaterialMenu* Materials(CKrQuiDiaryTopMenu* d) { return static_cast<CKrQuiMaterialMenu*>(d->pages[3]); }

  // Turns the list into strings of text and table index, with "# " before a heading. The index
  // counts skipped entries too, so it can jump from one line to the next.
  static std::vector<std::string> Listed(const CKrQuiDiaryListMenu* list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->entryCount; ++i)
      out.push_back((list->entries[i].group != 0 ? "# " : "") + std::string(list->entries[i].text) + " " +
                    std::to_string(list->entries[i].id));
    return out;
  }
  static std::string Text(const CKrQuiMonsterContents* c, int32_t k) { return c->PartAt(k)->params.text; }
  // Returns the texts in the order asked for, not in the order of the parts. A name that is no
  // part adds nothing, so a misspelt one makes the result too short and the comparison fails.
  static std::vector<std::string> Texts(const CKrQuiMonsterContents* c, std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const char* name : names) {
      for (int32_t k = 0; k < CKrQuiMonsterContents::kParts; ++k) {
        if (std::strcmp(CKrQuiMonsterContents::kPartNames[k], name) == 0) out.push_back(Text(c, k));
      }
    }
    return out;
  }
  // Shows the monster of the table index afresh.
  void Show(CKrQuiMonsterContents* c, int32_t index) {
    // With the shown index cleared, filling counts as a change even when the same monster is asked
    // for again with other bits or drops.
    c->shownIndex = -1;
    FillMonsterContents(c, index, monsters_.data(), static_cast<int32_t>(monsters_.size()));
  }

  std::vector<MonsterEntry> monsters_;
  std::vector<MaterialEntry> materials_;
  TempDir dir_;
  // Set up for the picture reads; released after the windows.
  std::optional<PictureScope> pictures_;
};

// ---- the monster page ----

TEST_F(LibraryTest, OnlyDefeatedMonstersAreListedUnderTheHeadingsOfTheirAreas) {
  Heading("Plains");
  Monster(0x100001, "slime", &Status(0, 1, "Slime"));
  Monster(0x100002, "bat", &Status(1, 2, "Bat"));
  Heading("Caves");
  Monster(0x100003, "wolf", &Status(2, 3, "Wolf"));
  Heading("Nowhere");
  Monster(0x0FFFFF, "stray", &Status(3, 0, "Stray"));  // outside the kept codes
  Monster(0x1000C0, "stray2", &Status(4, 0, "Stray2"));
  // Only the slime and the bat are killed. That leaves "Caves" and "Nowhere" without a listed
  // monster, so their headings drop out too.
  Kill(1);
  Kill(2);
  main.MonsterInfoBits[3] = 0x40;  // a drop of the wolf was obtained, no kill
  CKrQuiDiaryTopMenu* diary = OpenDiary(148);
  ASSERT_NE(diary, nullptr);
  EXPECT_EQ(Listed(Monsters(diary)->list), (std::vector<std::string>{"# Plains 0", "Slime 1", "Bat 2"}));
  EXPECT_EQ(diary->shownPage, 148);
  EXPECT_EQ(DiaryWheelByPointer, 0);
  CKrQuiMonsterContents* c = Monsters(diary)->contents;
  EXPECT_EQ(c->shownIndex, 1) << "the list's cursor starts on the first monster";
  EXPECT_EQ(Text(c, 0), "title");
}

TEST_F(LibraryTest, ValuesShowByTheirKnowledgeBitsAndMoneyByDifficulty) {
  Monster(0x100001, "slime", &Status(0, 1, "Slime"));
  Kill(1);
  CKrQuiDiaryTopMenu* diary = OpenDiary(148);
  ASSERT_NE(diary, nullptr);
  CKrQuiMonsterContents* c = Monsters(diary)->contents;
  struct Case {
    uint16_t bits;
    uint32_t difficultyWord;
    std::vector<std::string> texts;
  };
  // A known value is the middle of its range with halves rounded up: HP 100 to 141 gives 120.5 and
  // shows 121, STR 10 to 21 gives 15.5 and shows 16. Money 100 becomes 150 for difficulty word 4,
  // 75 for 1 and 50 for 2. The later rows set one bit each and reveal one value; EXP is 0x20 and
  // GOLD 0x10.
  const Case cases[] = {
      {0xFFFF,
       0x0,
       {"BaseLV     12", "HP        121", "STR        16", "DEF         5", "EXP        35", "GOLD      100"}},
      {0xFFFF,
       0x4,
       {"BaseLV     12", "HP        121", "STR        16", "DEF         5", "EXP        35", "GOLD      150"}},
      {0xFFFF,
       0x1,
       {"BaseLV     12", "HP        121", "STR        16", "DEF         5", "EXP        35", "GOLD       75"}},
      {0xFFFF,
       0x2,
       {"BaseLV     12", "HP        121", "STR        16", "DEF         5", "EXP        35", "GOLD       50"}},
      {0x0000,
       0x0,
       {"BaseLV  -----", "HP      -----", "STR     -----", "DEF     -----", "EXP     -----", "GOLD    -----"}},
      {0x0001,
       0x0,
       {"BaseLV     12", "HP      -----", "STR     -----", "DEF     -----", "EXP     -----", "GOLD    -----"}},
      {0x0002,
       0x0,
       {"BaseLV  -----", "HP        121", "STR     -----", "DEF     -----", "EXP     -----", "GOLD    -----"}},
      {0x0004,
       0x0,
       {"BaseLV  -----", "HP      -----", "STR        16", "DEF     -----", "EXP     -----", "GOLD    -----"}},
      {0x0008,
       0x0,
       {"BaseLV  -----", "HP      -----", "STR     -----", "DEF         5", "EXP     -----", "GOLD    -----"}},
      {0x0020,
       0x0,
       {"BaseLV  -----", "HP      -----", "STR     -----", "DEF     -----", "EXP        35", "GOLD    -----"}},
      {0x0010,
       0x0,
       {"BaseLV  -----", "HP      -----", "STR     -----", "DEF     -----", "EXP     -----", "GOLD      100"}},
  };
  for (const Case& k : cases) {
    main.MonsterInfoBits[1] = k.bits;
    SetFlag(kDifficultyFlag, k.difficultyWord);
    Show(c, 0);
    EXPECT_EQ(Texts(c, {"BASELV", "HP", "STR", "DEF", "EXP", "GOLD"}), k.texts) << k.bits << " " << k.difficultyWord;
  }
}

TEST_F(LibraryTest, TheLevelStatusOfTheMonstersOwnLevelSetsTheValues) {
  // With the reference kind, a monster without a reaction distance takes
  // its lowest values whatever the party's levels.
  StatusRecord& reference = game.status.records[7];
  // The presence of a record with charId 1 makes the difference. Without it, as in the test above,
  // the same slime shows the middle values, such as HP 121; with it the low ends appear, such as
  // HP 100.
  reference.charId = 1;
  reference.expMin = reference.expMax = 100.0f;
  Monster(0x100001, "slime", &Status(0, 1, "Slime"));
  Kill(1);
  CKrQuiDiaryTopMenu* diary = OpenDiary(148);
  ASSERT_NE(diary, nullptr);
  CKrQuiMonsterContents* c = Monsters(diary)->contents;
  Show(c, 0);
  EXPECT_EQ(
      Texts(c, {"BASELV", "HP", "STR", "DEF", "EXP"}),
      (std::vector<std::string>{"BaseLV     12", "HP        100", "STR        10", "DEF         4", "EXP        30"}));
}

TEST_F(LibraryTest, DropsAndWeakness) {
  struct Case {
    const char* what;
    int32_t max;
    Drop item, rare, rare2;
    uint16_t bits;
    uint8_t kinds[6];
    std::vector<std::string> items;
    int32_t weakness;
  };
  // Slots with a chance of 0 are skipped and the rest move up, so the second case starts with the
  // rare drop. Knowledge still goes by slot: 0x80 reveals the rare drop, while 0x40 belongs to the
  // first slot and leaves it dashed. The weakness is the first kind from 24 to 26 in array order:
  // {1, 2, 25, 24} gives 25, and {23, 27} gives -1.
  const Case cases[] = {
      {"all known",
       3,
       {502, 10},
       {501, 5},
       {502, 1},
       0xFFFF,
       {1, 2, 25, 24, 0, 0},
       {"#9IHorn", "#7IFang", "#9IHorn"},
       25},
      {"the rare drop first, known by its own bit",
       2,
       {500, 0},
       {501, 5},
       {502, 3},
       0x80,
       {0, 0, 0, 0, 0, 26},
       {"#7IFang", kDashes, ""},
       26},
      {"the first slot's bit does not show the rare one",
       2,
       {500, 0},
       {501, 5},
       {0, 0},
       0x40,
       {24, 0, 0, 0, 0, 0},
       {kDashes, "", ""},
       24},
      {"no drops at all below one", 0, {502, 10}, {501, 5}, {502, 1}, 0xFFFF, {23, 27, 0, 0, 0, 0}, {"", "", ""}, -1},
  };
  StatusRecord& s = Status(0, 1, "Slime");
  Monster(0x100001, "slime", &s);
  Kill(1);
  CKrQuiDiaryTopMenu* diary = OpenDiary(148);
  ASSERT_NE(diary, nullptr);
  CKrQuiMonsterContents* c = Monsters(diary)->contents;
  for (const Case& k : cases) {
    // The table entry points at this record, so writing to it is enough; the entry does not have
    // to be added again.
    SetDrops(s, k.max, k.item, k.rare, k.rare2);
    std::memcpy(s.attrKinds, k.kinds, sizeof s.attrKinds);
    main.MonsterInfoBits[1] = k.bits;
    Show(c, 0);
    EXPECT_EQ(Texts(c, {"ITEM1", "ITEM2", "ITEM3"}), k.items) << k.what;
    EXPECT_EQ(c->weakness, k.weakness) << k.what;
  }
}

// Title and description come from the table entry and appear regardless. The values stay dashed
// although Kill set all the bits, since there is no record to read them from, and the drop lines
// are empty instead of dashed.
TEST_F(LibraryTest, AListedMonsterWithoutAStatusRecordShowsDashesAndNoDrops) {
  Monster(0x100004, "ghost", nullptr);
  Kill(4);
  CKrQuiDiaryTopMenu* diary = OpenDiary(148);
  ASSERT_NE(diary, nullptr);
  CKrQuiMonsterContents* c = Monsters(diary)->contents;
  Show(c, 0);
  EXPECT_EQ(Texts(c, {"TITLE", "MSG", "BASELV", "GOLD", "ITEM1", "ITEM2", "ITEM3"}),
            (std::vector<std::string>{"title", "about it", "BaseLV  -----", "GOLD    -----", "", "", ""}));
  EXPECT_EQ(c->weakness, 0);
}

TEST_F(LibraryTest, ThePictureFadesInAfterAReadAndShowsAtOnceWhenLoaded) {
  // Set up before the diary opens, so that the contents can start their picture read through it.
  pictures_.emplace(*game.global, dir_.Path());
  PictureScope& pictures = *pictures_;
  dir_.Write("visual/topic/tp_slime.itp", std::vector<uint8_t>(40, 0x5A));
  dir_.Write("visual/topic/tp_wolf.itp", std::vector<uint8_t>(24, 0x11));
  Monster(0x100001, "slime", &Status(0, 1, "Slime"));
  Monster(0x100002, "bat", &Status(1, 2, "Bat"));
  Monster(0x100003, "wolf", &Status(2, 3, "Wolf"));
  for (int32_t n = 1; n <= 3; ++n) Kill(n);
  main.DiaryLastPage = 148;
  auto* diary = static_cast<CKrQuiDiaryTopMenu*>(Open("DIARYTOPMENU"));
  ASSERT_NE(diary, nullptr);
  CKrQuiMonsterContents* c = Monsters(diary)->contents;
  ASSERT_NE(c->readRequest, nullptr);
  Tick(6);  // the list takes its focus as the diary fades in
  ASSERT_EQ(c->shownIndex, 0);
  EXPECT_EQ(c->readNumber, 3u);
  EXPECT_EQ(c->readRequest->user_value, 3u) << "a read in flight";
  std::vector<float> fades;
  for (int32_t i = 0; i < 9; ++i) {
    Tick();
    fades.push_back(c->pictureFade);
  }
  // The picture arrives on the first of these ticks with a fade of 0. It then rises by 1 per tick
  // and holds at 7.
  EXPECT_EQ(fades, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 7}));
  EXPECT_EQ(c->picture, 40);
  EXPECT_EQ(c->drawnPicture, 40);
  EXPECT_EQ(pictures.textures.paths, std::vector<std::string>{"tp_slime.itp"}) << "from the file cache";

  // Another monster releases the picture; one already in memory shows at once.
  pictures.textures.SetName(9, "tp_bat");
  Show(c, 1);
  EXPECT_EQ(QueuedTextureReleases(*game.global), std::vector<int32_t>{40});
  Tick();
  EXPECT_EQ(c->picture, 9);
  EXPECT_EQ(c->pictureFade, 7.0f);
  EXPECT_EQ(c->readNumber, 3u) << "nothing was read";

  // A stale read is dropped and asked for again.
  Show(c, 2);
  Tick();
  EXPECT_EQ(c->readNumber, 4u);
  // The read in flight carries 4. Raising the number to 5 makes it stale: one tick drops it, the
  // next asks again with 6, and the one after that takes the picture into slot 41.
  ++c->readNumber;
  Tick();
  EXPECT_EQ(c->picture, -1);
  EXPECT_EQ(c->readRequest->user_value, 0u);
  Tick();
  EXPECT_EQ(c->readNumber, 6u);
  Tick();
  EXPECT_EQ(c->picture, 41);
}

// ---- the material page ----

TEST_F(LibraryTest, SeenMaterialsUnderTheirGroupsAndAHeadingKeepsTheLastMaterial) {
  Material(-1, "Minerals");
  Material(300, "Ore");
  Material(301, "Gem");
  Material(-1, "Plants");
  Material(302, "Herb");
  Material(-1, "Beasts");
  Material(501, "Fang");
  // Herb is not obtained, so the heading "Plants" goes with it. The remaining lines keep their
  // table indices, which is why Beasts is 5 and Fang 6.
  for (int32_t id : {300, 501}) main.obtained.Set(id);
  CKrQuiDiaryTopMenu* diary = OpenDiary(149);
  ASSERT_NE(diary, nullptr);
  CKrQuiMaterialMenu* page = Materials(diary);
  EXPECT_EQ(Listed(page->list), (std::vector<std::string>{"# Minerals 0", "Ore 1", "# Beasts 5", "Fang 6"}));
  EXPECT_EQ(DiaryWheelByPointer, 1);
  EXPECT_EQ(page->shownEntry, 1) << "the cursor starts on the first material";
  EXPECT_STREQ(page->title->params.text, "Ore");
  EXPECT_STREQ(page->contents->message->params.text, "found in caves");
  // One press goes from entry 1 to entry 6, passing over the heading at 5, which cannot be chosen.
  PressAction("Down");
  Tick(3);
  EXPECT_EQ(page->shownEntry, 6);
  EXPECT_STREQ(page->title->params.text, "Fang");
  page->SelectMaterial(5);  // the heading
  EXPECT_EQ(page->shownEntry, 6);
  EXPECT_EQ(page->contents->shownIndex, 6);
  EXPECT_STREQ(page->title->params.text, "Fang");
}

TEST_F(LibraryTest, PlacesEndAtZeroAndUnnamedPlacesStayEmpty) {
  ASSERT_TRUE(game.mapNames.Allocate(1, "mapnamedat"));
  // Map 12 is the only one with a name. Item 300 is gathered in group 5, so its places are read
  // from gatherMaps[5].
  game.mapNames.records[0] = {12, "Cave", "Cave"};
  game.gatherGroups.groups[300] = 5;
  Material(300, "Ore");
  Material(1200, "Not in the catalogue");
  main.obtained.Set(300);
  struct Case {
    uint8_t places[3];
    std::vector<std::string> texts;
  };
  CKrQuiDiaryTopMenu* diary = OpenDiary(149);
  ASSERT_NE(diary, nullptr);
  CKrQuiMaterialContents* c = Materials(diary)->contents;
  // A place without a name keeps its own line empty and the next one still follows: {12, 40, 12}
  // shows Cave, nothing, Cave. A 0 ends the list, so the 12 after it in {12, 0, 12} is not shown.
  for (const Case& k : {Case{{12, 40, 12}, {"Cave", "", "Cave"}}, Case{{40, 0, 12}, {"", "", ""}},
                        Case{{12, 0, 12}, {"Cave", "", ""}}}) {
    std::memcpy(main.gatherMaps[5], k.places, 3);
    c->shownIndex = -1;
    // The result is 1 when the contents were filled and 0 when the entry was already on show,
    // hence the reset of the shown index before it.
    EXPECT_EQ(FillMaterialContents(c, 0, materials_.data(), 2), 1);
    EXPECT_EQ(
        (std::vector<std::string>{c->places[0]->params.text, c->places[1]->params.text, c->places[2]->params.text}),
        k.texts);
    EXPECT_EQ(c->icon, 3);
  }
  game.gatherGroups.groups[300] = -1;
  // All three places of group 5 now have a name, so reading that group for the uncatalogued item
  // 1200 would show up as "Cave".
  std::memcpy(main.gatherMaps[5], "\x0c\x0c\x0c", 3);
  EXPECT_EQ(FillMaterialContents(c, 1, materials_.data(), 2), 1);
  EXPECT_EQ(c->icon, -1) << "no icon outside the catalogue";
  EXPECT_STREQ(c->places[0]->params.text, "");
  EXPECT_EQ(FillMaterialContents(c, 1, materials_.data(), 2), 0) << "already shown";
}

TEST_F(LibraryTest, TheDropListsHeightAndScrollingFollowItsCount) {
  struct Case {
    int32_t monsters;
    int32_t result;
    float height;
    int32_t scrollMessage;
    float lowest;
  };
  // The monsters stand two to a row, and the height is 28 per row plus 46: five need three rows,
  // 84 + 46 = 130. The list starts at 300 in a pane 360 high, so the lowest scroll is 360 - 300 -
  // 130 = -70. From five monsters on the result is 2 and scrolling is switched on.
  for (const Case k : {Case{1, 1, 74.0f, 0, -14.0f}, Case{4, 1, 102.0f, 0, -42.0f}, Case{5, 2, 130.0f, 1, -70.0f},
                       Case{6, 2, 130.0f, 1, -70.0f}}) {
    monsters_.clear();
    Heading("Plains");
    for (int32_t m = 0; m < k.monsters; ++m) {
      StatusRecord& s = Status(m, m + 1, ("M" + std::to_string(m)).c_str());
      // The first monster has its normal slot off and drops the item by the rare one. The others
      // hold it in both slots and are still counted once each.
      SetDrops(s, 1, {501, static_cast<uint16_t>(m == 0 ? 0 : 5)}, {501, 5}, {0, 0});
      Monster(0x100001 + m, "m", &s);
      // No monster is killed here: the drop list takes them without a kill, and the bits only
      // decide whether the drop is known.
      main.MonsterInfoBits[m + 1] = m == 0 ? 0x80 : 0x40;
    }
    Monster(0x100007, "skip", nullptr);  // no status record: skipped
    materials_.clear();
    Material(501, "Fang");
    main.obtained.Set(501);
    CKrQuiDiaryTopMenu* diary = OpenDiary(149);
    ASSERT_NE(diary, nullptr);
    CKrQuiMaterialMenu* page = Materials(diary);
    CKrQuiDropMonsListMenu* list = page->contents->dropList;
    ASSERT_EQ(list->count, k.monsters);
    EXPECT_EQ(list->params.height, k.height) << k.monsters;
    EXPECT_EQ(list->backWindow->params.height, k.height);
    EXPECT_EQ(page->scrollFlag, k.scrollMessage);
    EXPECT_EQ(page->scrollMessage->visible, k.scrollMessage);
    EXPECT_EQ(page->contents->scrollEnabled, k.result == 2 ? 1 : 0);
    EXPECT_EQ(page->contents->LowestScroll(), k.lowest);
    EXPECT_EQ(list->known[0], 1) << "the first monster drops it by its rare slot, whose bit is set";
    if (k.monsters > 1) {
      EXPECT_EQ(list->known[1], 1);
    }
    // Nobody drops item 502, so the fill returns 0 and empties the list; filling again for 501
    // then starts from an empty one.
    EXPECT_EQ(FillDropMonsterList(list, 502), 0);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(FillDropMonsterList(list, 501), k.result);
    // The windows go before the next round clears the tables they were built from.
    WindowDestroyAll();
  }
}

TEST_F(LibraryTest, ShowingTheMaterialPaneAgainRebuildsItsDropList) {
  StatusRecord& s = Status(0, 1, "Slime");
  SetDrops(s, 1, {501, 5}, {0, 0}, {0, 0});
  Monster(0x100001, "slime", &s);
  Material(501, "Fang");
  Material(300, "Ore");
  main.obtained.Set(501);
  main.obtained.Set(300);
  CKrQuiDiaryTopMenu* diary = OpenDiary(149);
  ASSERT_NE(diary, nullptr);
  CKrQuiMaterialContents* c = Materials(diary)->contents;
  ASSERT_EQ(c->shownIndex, 0);
  ASSERT_EQ(c->dropList->count, 1);
  // The monster is listed although its drop is not known yet; only its known mark is 0.
  EXPECT_EQ(c->dropList->known[0], 0);
  EXPECT_EQ(c->dropList->visible, 1);
  // Setting the bit does not touch a list already built. Showing the pane again is what picks it
  // up.
  main.MonsterInfoBits[1] = 0x40;
  c->Show(1, 0, 1);
  EXPECT_EQ(c->dropList->known[0], 1);

  Materials(diary)->SelectMaterial(1);
  EXPECT_EQ(c->dropList->count, 0);
  EXPECT_EQ(c->dropList->visible, 0) << "no monster drops the ore";
}

TEST_F(LibraryTest, AtMost192MonstersEnterTheDropList) {
  StatusRecord& s = Status(0, 1, "Slime");
  SetDrops(s, 1, {501, 5}, {0, 0}, {0, 0});
  // The 200 entries share one code and one record, and each still counts as a monster of its own,
  // so the limit of 192 is reached.
  for (int32_t m = 0; m < 200; ++m) Monster(0x100001, "slime", &s);
  auto* list = MakeMenu<CKrQuiDropMonsListMenu>(WindowBlock("DROPMONSLIST"), {WindowBlock("BACKWINDOW")});
  list->BindParts();
  EXPECT_EQ(FillDropMonsterList(list, 501), 2);
  EXPECT_EQ(list->count, 192);
  // 192 monsters in rows of two make 96 rows, with the same 28 per row and 46 on top as in the
  // smaller lists.
  EXPECT_EQ(list->params.height, 28.0f * 96.0f + 46.0f);
}

TEST_F(LibraryTest, FromTheCampBothLibraryTabsOpenOnceSomethingIsKnown) {
  Heading("Plains");
  Monster(0x100001, "slime", &Status(0, 1, "Slime"));
  Material(-1, "Beasts");
  Material(501, "Fang");
  // The first round runs with nothing known and the second adds a kill and an item, so the tabs
  // are checked both shut and open over the same tables.
  for (const bool known : {false, true}) {
    if (known) {
      Kill(1);
      main.obtained.Set(501);
    }
    CKrQuiWindowBase* camp = OpenCamp();
    ASSERT_NE(camp, nullptr);
    // The focus is put on the diary button directly, so the test does not depend on where it sits
    // in the camp menu.
    camp->focus = Part(camp, "DIARYBTN");
    PressAction("Enter");
    Tick(8);
    auto* diary = dynamic_cast<CKrQuiDiaryTopMenu*>(Current());
    ASSERT_NE(diary, nullptr) << Dump();
    for (int32_t id : {148, 149}) {
      bool enabled = false;
      // The tabs are searched by id instead of by position. A tab that is missing counts as not
      // enabled.
      for (int32_t i = 0; i < diary->tab->tabCount; ++i)
        enabled |= diary->tab->tabIds[i] == id && diary->tab->tabEnabled[i] != 0;
      EXPECT_EQ(enabled, known) << id;
    }
    if (known) {
      EXPECT_EQ(Listed(Monsters(diary)->list), (std::vector<std::string>{"# Plains 0", "Slime 1"}));
      EXPECT_EQ(Listed(Materials(diary)->list), (std::vector<std::string>{"# Beasts 0", "Fang 1"}));
    }
    // Closes camp and diary so that the second round opens both anew and sees the new knowledge.
    WindowDestroyAll();
  }
}
