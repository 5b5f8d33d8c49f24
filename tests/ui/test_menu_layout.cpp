// The layout table's reader: how rows fall into blocks, parts and textures,
// each kind's columns, the cell readings and the texture paths.
#include <gtest/gtest.h>

#include <string>

#include "core/file/bad_data.h"
#include "tests/ui/menu_layout_fixture.h"
#include "ui/menu_window.h"

namespace {

using C = MenuLayoutWriter::Cells;
namespace L = LayoutCol;

// Copies the part names in their stored order, so one comparison checks the count, the order and
// the names of a block together. A block with itemCount 0 gives an empty vector without touching
// items, which is null for an empty block.
std::vector<std::string> PartNames(const WndInfo& b) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < b.itemCount; ++i) out.emplace_back(b.items[i].name);
  return out;
}

}  // namespace

// One table mixes rows that must count with rows that must not. Outside a block only TEX and
// [MENU] rows do anything; inside one each row becomes a part until [MENUEND], unless its first
// cell is empty or starts with a comment mark, a blank or a tab. The odd rows each carry a name of
// their own, so a row read by mistake shows up in the name lists below.
TEST_F(MenuLayoutTest, RowsFallIntoBlocksPartsAndTextures) {
  MenuLayoutWriter w;
  w.Tex("com", "system/menucom")
      .Row({"// outside", "x"})
      .Row({"IMAGE", "stray"})  // a part row outside any block
      .Menu("A", "CCampMenu")
      .Part("IMAGE", "a0")
      .Row({"// note"})
      .Row({"", "blank"})
      .Row({" IMAGE", "lead blank"})
      .Row({"\tIMAGE", "lead tab"})
      .Row({"TEX", "inner", "system/menu_mt1"})
      .Row({"[MENU]", "inner block"})
      .Part("image", "lower case")
      .End()
      .Tex("second", "menu_mt2")
      .Menu("B")
      .Part("SUBMENU", "ToC", {{L::kTexture, "C"}})
      .Part("SUBMENU", "ToNone", {{L::kTexture, "Nowhere"}})
      .End()
      .Menu("A", "CMoneyMenu")
      .Part("IMAGE", "second a")
      .End()
      .Menu("C")
      .Part("TEXT", "c0")
      .Part("TEXT", "c1");  // no "[MENUEND]" at the end
  Load(w);

  // The four blocks are A, B, the second A and C. The "[MENU]" row inside the first A adds none,
  // as a block has to be closed before another can open.
  ASSERT_EQ(layout.windowCount, 4);
  ASSERT_EQ(layout.textureCount, 2);
  EXPECT_EQ(tex->paths.size(), 2u) << "the TEX row inside a block is a part";

  const WndInfo& a = layout.windows[0];
  // Of the nine rows inside the first block four are left: the comment row, the row with an empty
  // kind and the two whose kind starts with a blank or a tab leave no part, and the closing row is
  // not one either.
  EXPECT_EQ(PartNames(a), (std::vector<std::string>{"a0", "inner", "inner block", "lower case"}));
  EXPECT_EQ(a.items[0].kind, kPartImage);
  // TEX, [MENU] and the lower-case "image" are no part kinds, so these rows keep their place and
  // name but get kPartNone. Dropping them instead would shift the index of the parts behind them.
  for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(a.items[i].kind, kPartNone) << i;
  EXPECT_EQ(a.menuWord, 5);

  // The two blocks named A have different class keys, 5 for the first and 4 for the second, so the
  // type ids show that both were stored and that the lookup stops at the first.
  EXPECT_EQ(FindWndInfo(&layout, "A"), &layout.windows[0]) << "the first of two blocks of one name";
  EXPECT_EQ(layout.windows[2].menuWord, 4);

  const WndInfo& b = Block("B");
  ASSERT_EQ(b.itemCount, 2);
  // C's row comes after B's, so the link can only be set once the later block is known. A name
  // that matches no block leaves a null link, and the part itself stays.
  EXPECT_EQ(b.items[0].sub.menu, FindWndInfo(&layout, "C")) << "a block further down";
  EXPECT_EQ(b.items[1].sub.menu, nullptr);

  EXPECT_EQ(PartNames(Block("C")), (std::vector<std::string>{"c0", "c1"})) << "closed at the end of the table";
  // The lookup goes over block names only; a part's name is not found by it.
  EXPECT_EQ(FindWndInfo(&layout, "c0"), nullptr);
  EXPECT_EQ(symbols.held, 0) << "the definitions file is released after the load";
  ASSERT_EQ(symbols.loaded.size(), 1u);
  EXPECT_NE(symbols.loaded[0].find("script/inccc.scp"), std::string::npos);
}

// Row 0 is passed over whatever it holds. The writer made with true puts the first row added
// there, while the default writer has a row in front of it, which is why the other tests lose
// nothing.
TEST_F(MenuLayoutTest, RowZeroGivesNoTextureAndNoBlock) {
  {
    MenuLayoutWriter w(true);
    w.Tex("first", "system/a").Tex("second", "system/b").Menu("M").Part("IMAGE", "p", {{L::kTexture, "first"}}).End();
    Load(w);
    // "first" stands in row 0 and "second" in row 1, so one texture is left and a part that names
    // "first" finds no index and gets -1.
    ASSERT_EQ(layout.textureCount, 1);
    EXPECT_EQ(tex->paths.size(), 1u);
    EXPECT_EQ(Item(0).image.texture, -1) << "the name of row 0 is not a texture";
    // The fixture has a single layout, so the first table's arrays are given up before the second
    // table is loaded into it.
    layout.Release();
  }
  MenuLayoutWriter w(true);
  // The opening row of "Dropped" is row 0. Its part and its closing row then stand outside any
  // block and are passed over like other stray rows, and M becomes the first block.
  w.Menu("Dropped").Part("IMAGE", "lost").End().Menu("M").Part("IMAGE", "kept").End();
  Load(w);
  ASSERT_EQ(layout.windowCount, 1);
  EXPECT_EQ(FindWndInfo(&layout, "Dropped"), nullptr);
  EXPECT_EQ(PartNames(Block("M")), std::vector<std::string>{"kept"});
}

// A table without rows and a table that cannot be read both leave zero counts, but only the second
// makes Load return false.
TEST_F(MenuLayoutTest, AnEmptyOrMissingTableGivesNothing) {
  Load(MenuLayoutWriter(true));
  EXPECT_EQ(layout.windowCount, 0);
  EXPECT_EQ(layout.textureCount, 0);
  EXPECT_EQ(layout.windows, nullptr);
  layout.Release();

  EXPECT_FALSE(layout.Load(GetPathRing().MakeLangPath("text/nothing.csv"), game.global, tex.get()))
      << "a table that cannot be read is no layout";
  EXPECT_EQ(layout.windowCount, 0);
  EXPECT_EQ(FindWndInfo(&layout, "M"), nullptr);
  // The single entry comes from the empty table loaded above. The failed load adds none, which
  // holds only while the table is read before the definitions file is asked for.
  EXPECT_TRUE(symbols.loaded.size() == 1) << "no definitions file without a table";
}

// A texture's path starts at the language directory when it contains one of the marks, such as
// menucom or menu_mt4, and at the data directory otherwise. Parts refer to textures by their index
// in the table, not by the handle that loading gave.
TEST_F(MenuLayoutTest, TexturePathsAndNames) {
  MenuLayoutWriter w;
  w.Tex("a", "system/menucom_big")  // the mark inside a longer name
      .Tex("b", "menu/menu_mt5")       // no mark
      .Tex("c", "x/menu_mt4")
      .Tex("gone", "system/missing")
      .Tex("a", "system/other")  // the first of two names counts
      .Menu("M")
      .Part("IMAGE", "i", {{L::kTexture, "a"}})
      .Part("BUTTON", "b", {{L::kTexture, "c"}})
      .Part("WINDOW", "w", {{L::kTexture, "unknown"}})
      .Part("SELECTBUTTON", "s", {{L::kTexture, "gone"}})
      .End();
  Load(w);
  const std::string lang = GetPathRing().MakeLangPath("");
  const std::string data = dir_.Path() + "/";
  // All five paths are asked for, also the one that fails and the second "a", so an index in paths
  // matches the index of the TEX row.
  ASSERT_EQ(tex->paths.size(), 5u);
  EXPECT_EQ(tex->paths[0], lang + "system/menucom_big");
  EXPECT_EQ(tex->paths[1], data + "menu/menu_mt5");
  EXPECT_EQ(tex->paths[2], lang + "x/menu_mt4");
  EXPECT_EQ(tex->paths[4], data + "system/other");
  EXPECT_EQ((std::vector<int32_t>(layout.textures, layout.textures + 5)),
            (std::vector<int32_t>{100, 101, 102, -1, 103}));
  // "a" is both texture 0 and texture 4, and the search takes the lower index. A name that is not
  // in the list gives -1, while "gone" is in the list and gives 3 even though its handle is -1.
  EXPECT_EQ(Item(0).image.texture, 0);
  EXPECT_EQ(Item(1).button.texture, 2);
  EXPECT_EQ(Item(2).window.texture, -1);
  EXPECT_EQ(Item(3).button.texture, 3) << "a texture that did not load keeps its index";
}

// The values differ from column to column, so two swapped columns would be seen. The second block
// has the same class key in lower case to show that the key is compared exactly.
TEST_F(MenuLayoutTest, BlockRowColumns) {
  MenuLayoutWriter w;
  w.Menu("0123456789012345678901234567890123456789", "CShopTab", 10.5f, 20.0f, 300.0f, 400.25f, 7, 1)
      .End()
      .Menu("Unknown", "cshoptab")
      .End();
  Load(w);
  ASSERT_EQ(layout.windowCount, 2);
  const WndInfo& b = layout.windows[0];
  // The name has 40 characters and 31 are kept: three runs of ten digits and one more 0.
  EXPECT_STREQ(b.name, "0123456789012345678901234567890");
  EXPECT_EQ(b.menuWord, 46);
  EXPECT_FLOAT_EQ(b.clipLeft, 10.5f);
  EXPECT_FLOAT_EQ(b.clipTop, 20.0f);
  EXPECT_FLOAT_EQ(b.clipRight, 300.0f);
  EXPECT_FLOAT_EQ(b.clipBottom, 400.25f);
  EXPECT_EQ(b.userWord, 7);
  EXPECT_EQ(b.focusEnabled, 1);
  // A block without parts has no array at all, so a caller must go by itemCount before it reads
  // items.
  EXPECT_EQ(b.items, nullptr);
  EXPECT_EQ(layout.windows[1].menuWord, 0) << "class keys are case-sensitive";
}

// Keys must match as a whole. CConfigBtnMenu is the start of CConfigBtnMenu2 and still has an id
// of its own, and a trailing blank, an empty key, an unlisted class and a null pointer all give 0.
TEST_F(MenuLayoutTest, ClassKeysGiveTheirTypeIds) {
  const std::pair<const char*, int32_t> cases[] = {
      {"CPartyAbilityMenu", 2}, {"CChara2DViewWnd", 9}, {"CConfigBtnMenu", 31}, {"CConfigBtnMenu2", 32},
      {"CShopEquipMenu", 49},   {"CMapMenu", 70},       {"CMapSetObjPtBtn", 73}, {"CExOptionMenu", 87},
      {"CExOptionMenu ", 0},    {"", 0},                {"CKrQuiWindowBase", 0},
  };
  for (const auto& [key, id] : cases) EXPECT_EQ(MenuClassKeyToType(key), id) << key;
  EXPECT_EQ(MenuClassKeyToType(nullptr), 0);
}

// Three ways of reading a cell meet here. Evaluated cells take a defined name, a decimal number or
// a 0x number; colour cells are hex without a prefix; plain integer cells stop at the first
// character that is no digit.
TEST_F(MenuLayoutTest, CommonColumnsAndCellReadings) {
  // The names have to be defined before Load, since the cells are evaluated while the table is
  // read and the layout keeps only the numbers.
  symbols.ints = {{"FX_SLIDE_UP", 4}, {"TAKE_NEVER", 4}};
  MenuLayoutWriter w;
  const std::string longName(40, 'n');
  const std::string longText(120, 't');
  w.Menu("M")
      .Part("IMAGE", longName,
            {{L::kAppear, "FX_SLIDE_UP"}, {L::kInactive, "2"}, {L::kTakeOver, "TAKE_NEVER"}, {L::kBlend, "1"},
             {L::kPartValue, "-12"}, {L::kFocusEffects, "0x11"}, {L::kReadyEffects, "0x20"}})
      .Part("TEXT", "t", {{L::kTexture, longText}, {L::kRotation, "ff80c0"}, {L::kHeight, "  +3x"}})
      .End();
  Load(w);
  const WndInfoItem& i = Item(0);
  // Texts that are too long are cut and not refused: a part name from 40 to 31 characters, a label
  // from 120 to 95.
  EXPECT_EQ(std::string(i.name), std::string(31, 'n'));
  EXPECT_EQ(i.appearEffect, 4);
  EXPECT_EQ(i.inactiveEffect, 2);
  EXPECT_EQ(i.takeOverFlags, 4u);
  EXPECT_EQ(i.blend, 1);
  EXPECT_EQ(i.partValue, -12);
  EXPECT_EQ(i.image.focusEffects, 0x11u) << "evaluated cells read 0x numbers";
  EXPECT_EQ(i.image.readyEffects, 0x20u);
  const WndInfoItem& t = Item(1);
  EXPECT_EQ(std::string(t.text.text), std::string(95, 't'));
  EXPECT_EQ(t.text.textColour, 0xFF80C0u) << "hex cells without a prefix";
  // "  +3x" gives 3: the blanks and the plus are passed over and the x ends the number. For a text
  // part this cell, the height column, holds the text style.
  EXPECT_EQ(t.text.textStyle, 3) << "integer cells: blanks, a sign, digits up to the first other character";
}

// A value out of range becomes 0 and is not moved to the nearest bound. The two columns have
// different upper ends: 3 and 5 are kept as an appear effect but give 0 as an inactive effect, and
// 6 and -1 give 0 in both.
TEST_F(MenuLayoutTest, EffectValuesOutsideTheirRangeBecomeZero) {
  struct Case {
    const char* cell;
    int32_t appear, inactive;
  };
  const Case cases[] = {{"0", 0, 0}, {"1", 1, 1}, {"2", 2, 2}, {"3", 3, 0}, {"5", 5, 0}, {"6", 0, 0}, {"-1", 0, 0}};
  MenuLayoutWriter w;
  w.Menu("M");
  // The cell also serves as the part's name, and the parts are added in the order of the cases, so
  // Item(k) belongs to cases[k].
  for (const Case& c : cases) w.Part("IMAGE", c.cell, {{L::kAppear, c.cell}, {L::kInactive, c.cell}});
  Load(w.End());
  for (int32_t k = 0; k < 7; ++k) {
    SCOPED_TRACE(cases[k].cell);
    EXPECT_EQ(Item(k).appearEffect, cases[k].appear);
    EXPECT_EQ(Item(k).inactiveEffect, cases[k].inactive);
  }
}

// The texture cells give a corner and a size, while the layout stores edges. So right is 64 + 30 =
// 94 and bottom is 8 + 14 = 22.
TEST_F(MenuLayoutTest, ImageAndButtonColumns) {
  MenuLayoutWriter w;
  const C textured = {{L::kTexture, "t"}, {L::kX, "1.5"},     {L::kY, "2"},          {L::kWidth, "32"},
                      {L::kHeight, "16"}, {L::kU, "64"},      {L::kV, "8"},          {L::kTexWidth, "30"},
                      {L::kTexHeight, "14"}, {L::kFocusEffects, "3"}, {L::kReadyEffects, "9"}};
  // The rotation column means something else for each kind: an angle for an image, the part id for
  // a button. It is therefore added to each copy separately and left out of the shared cells,
  // which would otherwise give one column two values.
  C image = textured;
  image.push_back({L::kRotation, "90"});
  C button = textured;
  for (const auto& cell : C{{L::kRotation, "12"}, {L::kHitLeft, "-4"}, {L::kHitTop, "-5"}, {L::kHitRight, "36"},
                            {L::kHitBottom, "21"}, {L::kAnchorX, "16"}, {L::kAnchorY, "8.5"}})
    button.push_back(cell);
  w.Tex("t", "system/menucom").Menu("M").Part("IMAGE", "i", image).Part("BUTTON", "b", button);
  w.Part("SELECTBUTTON", "s", button).End();
  Load(w);

  const WndInfoImage& i = Item(0).image;
  EXPECT_EQ(i.texture, 0);
  EXPECT_FLOAT_EQ(i.x, 1.5f);
  EXPECT_FLOAT_EQ(i.y, 2.0f);
  EXPECT_FLOAT_EQ(i.width, 32.0f);
  EXPECT_FLOAT_EQ(i.height, 16.0f);
  EXPECT_FLOAT_EQ(i.tex.left, 64.0f);
  EXPECT_FLOAT_EQ(i.tex.top, 8.0f);
  EXPECT_FLOAT_EQ(i.tex.right, 94.0f);
  EXPECT_FLOAT_EQ(i.tex.bottom, 22.0f);
  // The table has the angle in degrees and the layout keeps radians: 90 becomes about 1.570797,
  // compared with a small tolerance.
  EXPECT_NEAR(i.rotation, 1.570797f, 1e-6f);
  EXPECT_EQ(i.focusEffects, 3u);
  EXPECT_EQ(i.readyEffects, 9u);

  for (int32_t k : {1, 2}) {
    SCOPED_TRACE(k);
    const WndInfoButton& b = Item(k).button;
    EXPECT_EQ(b.texture, 0);
    EXPECT_FLOAT_EQ(b.tex.right, 94.0f);
    EXPECT_EQ(b.partId, 12);
    // The two button kinds read the same columns and differ only here: item 2, the SELECTBUTTON,
    // gets button number 1 and the plain BUTTON gets 0.
    EXPECT_EQ(b.buttonNo, k == 2 ? 1 : 0);
    EXPECT_FLOAT_EQ(b.hitLeft, -4.0f);
    EXPECT_FLOAT_EQ(b.hitTop, -5.0f);
    EXPECT_FLOAT_EQ(b.hitRight, 36.0f);
    EXPECT_FLOAT_EQ(b.hitBottom, 21.0f);
    EXPECT_FLOAT_EQ(b.anchorX, 16.0f);
    EXPECT_FLOAT_EQ(b.anchorY, 8.5f);
    EXPECT_EQ(b.focusEffects, 3u);
    EXPECT_EQ(b.readyEffects, 9u);
  }
}

// A submenu part has no texture of its own: its texture column names the block to open, and the U
// and V columns give the cursor position in place of a texture corner.
TEST_F(MenuLayoutTest, SubMenuColumns) {
  MenuLayoutWriter w;
  w.Menu("M")
      .Part("SUBMENU", "s",
            {{L::kTexture, "Other"}, {L::kX, "10"}, {L::kY, "20"}, {L::kWidth, "100"}, {L::kHeight, "50"},
             {L::kU, "5"}, {L::kV, "6"}, {L::kFocusEffects, "1"}, {L::kReadyEffects, "2"}, {L::kRotation, "3"},
             {L::kHitLeft, "1"}, {L::kHitTop, "2"}, {L::kHitRight, "3"}, {L::kHitBottom, "4"}, {L::kAnchorX, "7"},
             {L::kAnchorY, "8"}})
      .Part("SUBMENU", "no id", {{L::kTexture, "Other"}, {L::kRotation, "0"}})
      .End()
      .Menu("Other")
      .End();
  Load(w);
  const WndInfoSubMenu& s = Item(0).sub;
  EXPECT_EQ(s.menu, FindWndInfo(&layout, "Other"));
  EXPECT_FLOAT_EQ(s.x, 10.0f);
  EXPECT_FLOAT_EQ(s.y, 20.0f);
  EXPECT_FLOAT_EQ(s.width, 100.0f);
  EXPECT_FLOAT_EQ(s.height, 50.0f);
  EXPECT_FLOAT_EQ(s.cursorX, 5.0f);
  EXPECT_FLOAT_EQ(s.cursorY, 6.0f);
  EXPECT_EQ(s.focusEffects, 1u);
  EXPECT_EQ(s.readyEffects, 2u);
  EXPECT_EQ(s.partId, 3);
  // No column gives the button number. It follows from the part id: 3 makes it 1, and the second
  // part's id of 0 makes it 0.
  EXPECT_EQ(s.buttonNo, 1);
  EXPECT_FLOAT_EQ(s.hitLeft, 1.0f);
  EXPECT_FLOAT_EQ(s.hitTop, 2.0f);
  EXPECT_FLOAT_EQ(s.hitRight, 3.0f);
  EXPECT_FLOAT_EQ(s.hitBottom, 4.0f);
  EXPECT_FLOAT_EQ(s.anchorX, 7.0f);
  EXPECT_FLOAT_EQ(s.anchorY, 8.0f);
  EXPECT_EQ(Item(1).sub.buttonNo, 0) << "no part id, not selectable";
}

// A part id makes the window's touch region id (its group's base plus the
// id): one below 0 or not below the stride between groups is said with its
// row and reads as no id, so no region id overflows or meets another
// window's, and no menu's part arithmetic overflows.
TEST_F(MenuLayoutTest, PartIdsOutsideTheGroupStrideAreRefused) {
  // Starts without reported lines, so the line read further down comes from this load.
  ForgetBadData();
  struct Case {
    const char* kind;
    const char* cell;
    int32_t partId;
  };
  // The stride is 338, so 337 is the last id that fits. In group g an id of 338 would give base +
  // g * 338 + 338, which is the start of group g + 1. With 2147483000 the base of 20000 alone
  // would already carry the sum past the largest 32-bit integer.
  const Case cases[] = {{"BUTTON", "337", 337},        {"BUTTON", "338", 0},   {"SELECTBUTTON", "2147483000", 0},
                        {"SUBMENU", "2147483647", 0}, {"SUBMENU", "12", 12}, {"BUTTON", "-2147483648", 0}};
  MenuLayoutWriter w;
  w.Menu("M");
  // The same texture cell suits both kinds: a submenu takes "M" as a block name, here its own
  // block, and a button finds no texture of that name.
  for (const Case& c : cases) w.Part(c.kind, c.cell, {{L::kTexture, "M"}, {L::kRotation, c.cell}});
  Load(w.End());
  for (int32_t k = 0; k < 6; ++k) {
    const WndInfoItem& i = Item(k);
    // Each kind keeps its id in its own record, so the kind has to be looked at before the id is
    // read.
    const int32_t id = i.kind == kPartSubMenu ? i.sub.partId : i.button.partId;
    EXPECT_EQ(id, cases[k].partId) << cases[k].cell;
  }
  EXPECT_EQ(Item(3).sub.buttonNo, 0) << "a refused id is not selectable";
  char line[512];
  ASSERT_TRUE(BadDataLine(GetPathRing().MakeLangPath("text/menudef.tbb"), line, sizeof line));
  // Row 3 follows from the table: row 0, the [MENU] row as 1, the accepted 337 as 2, then 338.
  // More rows are refused after it, and the line still names this first one.
  EXPECT_NE(std::string(line).find("menudef.tbb: row 3: part id 338 is outside 0 to 337"), std::string::npos) << line;

  // The window opens; its parts' regions lie within its group.
  CKrQuiWindowBase* m = Open("M");
  ASSERT_NE(m, nullptr);
  for (int32_t k = 0; k < m->childCount; ++k) {
    const CKrQuiWindowBase* part = m->children[k];
    if (part == nullptr || part->params.partId <= 0) continue;
    // Taking the base and the group's offset away from the region id leaves the part id, which has
    // to stay below the stride. Children without an id are skipped above, as they have no region.
    EXPECT_LT(part->TouchRegionId() - kWindowRegionBase - part->params.regionGroup * kWindowRegionStride,
              kWindowRegionStride);
  }
  WindowDestroyAll();
}

// Columns 16 to 19 hold both X cuts first and then both Y cuts, not two X and Y pairs. Each cell
// there holds its own column number, so a changed order shows at once.
TEST_F(MenuLayoutTest, WindowColumnsKeepTheCutsInTheirOwnOrder) {
  MenuLayoutWriter w;
  w.Menu("M").Part("WINDOW", "w",
                   {{L::kX, "4"}, {L::kWidth, "200"}, {L::kHeight, "80"}, {L::kU, "2"}, {L::kV, "3"},
                    {L::kTexWidth, "60"}, {L::kTexHeight, "40"}, {L::kFocusEffects, "80FF0000"},
                    {L::kReadyEffects, "2"}, {L::kRotation, "0"}, {16, "16"}, {17, "17"}, {18, "18"}, {19, "19"}});
  // The style column is moved up by two: 0 to 3 become draw kinds 2 to 5, and a value outside that
  // range gives 0. The last case gets its 3 from a defined name, so it ends at 5 like the plain
  // "3".
  const std::pair<const char*, int32_t> styles[] = {{"1", 3}, {"2", 4}, {"3", 5}, {"4", 0}, {"-1", 0}, {"STYLE", 5}};
  symbols.ints = {{"STYLE", 3}};
  for (const auto& [style, kind] : styles) w.Part("WINDOW", style, {{L::kRotation, style}});
  Load(w.End());
  const WndInfoWindow& b = Item(0).window;
  EXPECT_FLOAT_EQ(b.x, 4.0f);
  EXPECT_FLOAT_EQ(b.width, 200.0f);
  EXPECT_FLOAT_EQ(b.height, 80.0f);
  EXPECT_FLOAT_EQ(b.tex.right, 62.0f);
  EXPECT_FLOAT_EQ(b.tex.bottom, 43.0f);
  // In a window part the focus effects column holds the fill colour in hex without a prefix, and
  // the ready effects column holds the outline width.
  EXPECT_EQ(b.fillColour, 0x80FF0000u);
  EXPECT_EQ(b.outlineWidth, 2);
  EXPECT_EQ(b.drawKind, 2);
  EXPECT_FLOAT_EQ(b.cut1X, 16.0f);
  EXPECT_FLOAT_EQ(b.cut2X, 17.0f);
  EXPECT_FLOAT_EQ(b.cut1Y, 18.0f);
  EXPECT_FLOAT_EQ(b.cut2Y, 19.0f);
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(Item(k + 1).window.drawKind, styles[k].second) << styles[k].first;
}

// The two kinds share columns but not meanings. In a text part the height column is the style, U
// is the alignment and column 18 the greatest width; in a belt the height is a real height, U and
// V place the text, and column 18 is the style.
TEST_F(MenuLayoutTest, TextAndBeltColumns) {
  MenuLayoutWriter w;
  w.Menu("M")
      .Part("TEXT", "t",
            {{L::kTexture, "Hello #2Cthere"}, {L::kX, "5"}, {L::kY, "6"}, {L::kWidth, "300"}, {L::kHeight, "2"},
             {L::kU, "1"}, {L::kRotation, "FFFFC0"}, {16, "20.5"}, {17, "0.75"}, {18, "250"}})
      .Part("BELT", "b",
            {{L::kTexture, "Belt"}, {L::kX, "7"}, {L::kY, "8"}, {L::kWidth, "400"}, {L::kHeight, "30"},
             {L::kU, "12"}, {L::kV, "4"}, {9, "10"}, {10, "390"}, {L::kFocusEffects, "7F000000"},
             {L::kRotation, "00FF00"}, {16, "18"}, {17, "1.25"}, {18, "3"}})
      .End();
  Load(w);
  const WndInfoText& t = Item(0).text;
  // The "#2C" comes through unchanged, so the table's reader does not act on marks inside a text.
  EXPECT_STREQ(t.text, "Hello #2Cthere");
  EXPECT_FLOAT_EQ(t.x, 5.0f);
  EXPECT_FLOAT_EQ(t.y, 6.0f);
  EXPECT_FLOAT_EQ(t.textBoxWidth, 300.0f);
  EXPECT_EQ(t.textStyle, 2);
  EXPECT_EQ(t.textAlign, 1);
  EXPECT_EQ(t.textColour, 0xFFFFC0u);
  EXPECT_FLOAT_EQ(t.textSize, 20.5f);
  EXPECT_FLOAT_EQ(t.textScale, 0.75f);
  EXPECT_FLOAT_EQ(t.textMaxWidth, 250.0f);
  const WndInfoBelt& b = Item(1).belt;
  EXPECT_STREQ(b.text, "Belt");
  EXPECT_FLOAT_EQ(b.x, 7.0f);
  EXPECT_FLOAT_EQ(b.y, 8.0f);
  EXPECT_FLOAT_EQ(b.width, 400.0f);
  EXPECT_FLOAT_EQ(b.height, 30.0f);
  EXPECT_FLOAT_EQ(b.textX, 12.0f);
  EXPECT_FLOAT_EQ(b.textY, 4.0f);
  EXPECT_FLOAT_EQ(b.cut1X, 10.0f);
  EXPECT_FLOAT_EQ(b.cut2X, 390.0f);
  EXPECT_EQ(b.fillColour, 0x7F000000u);
  EXPECT_EQ(b.textColour, 0x00FF00u);
  EXPECT_FLOAT_EQ(b.textSize, 18.0f);
  EXPECT_FLOAT_EQ(b.textScale, 1.25f);
  EXPECT_EQ(b.textStyle, 3);
}

// The middle texture does not load, so the handles are 100, -1 and 101. Release must leave the -1
// out and queue each of the others once.
TEST_F(MenuLayoutTest, ReleaseQueuesOneTextureReleasePerHandle) {
  MenuLayoutWriter w;
  w.Tex("a", "system/a").Tex("b", "system/missing").Tex("c", "system/c").Menu("M").Part("IMAGE", "i").End();
  Load(w);
  CGLOBAL& g = *game.global;
  layout.Release();
  std::vector<int32_t> released;
  // Goes through all slots of the queue, as the test does not depend on which one took the
  // releases, and picks out the texture entries. For these the value bytes begin with the 32-bit
  // handle.
  for (int32_t s = 0; s < kAtodeSlots; ++s) {
    for (int32_t e = 0; e < kAtodeSeparator; ++e) {
      if (g.atode_kinds[s][e] != kAtodeTexture) continue;
      released.push_back(*reinterpret_cast<const int32_t*>(g.atode_values[s][e]));
    }
  }
  EXPECT_EQ(released, (std::vector<int32_t>{100, 101})) << "one release per loaded handle";
  EXPECT_EQ(layout.windows, nullptr);
  EXPECT_EQ(layout.textureCount, 0);
}
