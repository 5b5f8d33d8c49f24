// What an item row shows of its entry: icon and name colours, the count
// box, the price, the mix materials and the attribute line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "menu/item_list.h"
#include "tests/game/scene/work_area_fixture.h"
#include "tests/support/table_writer.h"

namespace {

// Fills in the look of an item row or caption by direct calls and compares the result field by
// field, without opening a window. A test first sets the records, counts, money or recipes, then
// calls the look function, which reads them at that moment; after a change the look has to be
// taken again. Names depend on the format texts loaded in SetUp. The colours are written with
// alpha first, then red, green and blue.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGrey = 0xFF7F7F7Fu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF7FFF7Fu;
constexpr uint32_t kPaleYellow = 0xFFFFFF7Fu;

class ItemRowLookTest : public WorkAreaTest {
protected:
  void SetUp() override {
    WorkAreaTest::SetUp();
    MakeItems();
    // Two hundred entries cover the highest index used, 190; the others stay empty.
    std::vector<const char*> texts(200, "");
    // Text 115 names an upgraded copy in a row; 92 and 93 are the caption's forms with and without
    // the total.
    texts[115] = "%s +%d";
    texts[92] = "[%s +%d]";
    texts[93] = "[%s]";
    texts[189] = "No item";
    texts[190] = "No skill";
    dir_.Write(lang_.Relative("text/strSystem.dbin"), MakeTextDbin(texts, true));
    LoadSystemText(lang_);
  }
  void TearDown() override {
    // The recipes belong to a test's local array, which is gone by now, so the pointer must not
    // stay.
    game.mixes.recipes = nullptr;
    WorkAreaTest::TearDown();
  }

  // The defaults of -1 mean no reference value and no item to compare with.
  ItemRowLook Look(int32_t id, int32_t kind, int32_t reference = -1, int32_t compare = -1, float scale = 1.0f) {
    ItemRowLook look;
    LookItemRow(main, id, kind, reference, compare, scale, &look);
    return look;
  }
};

TEST_F(ItemRowLookTest, ABuyRowAtTheCarryLimitIsGreyAndAPriceAboveTheMoneyRed) {
  ItemRecord& sword = SetItem(10, 1, 500);  // a weapon: nine at most
  sword.name = "Sword";
  // One short of the price of 500 makes it red; 500 exactly is still enough.
  main.PartyMoney = 499;
  main.itemCounts[10] = 9;
  ItemRowLook look = Look(10, kItemRowBuy);
  ASSERT_TRUE(look.shown);
  EXPECT_EQ(look.iconColour, kGrey);
  EXPECT_FALSE(look.countShown);
  EXPECT_TRUE(look.priceShown);
  EXPECT_EQ(look.price, 500);
  EXPECT_EQ(look.priceColour, kRed);

  main.itemCounts[10] = 8;
  main.PartyMoney = 500;
  look = Look(10, kItemRowBuy);
  EXPECT_EQ(look.iconColour, kWhite);
  EXPECT_EQ(look.priceColour, kWhite) << "exactly the money";

  main.PartyMoney = 0;
  look = Look(10, kItemRowSell);
  // A sale brings a quarter of the price: 500 / 4 = 125.
  EXPECT_EQ(look.price, 125);
  EXPECT_EQ(look.priceColour, kWhite) << "a sale is never red";
  EXPECT_EQ(look.iconColour, kWhite);
}

TEST_F(ItemRowLookTest, AMixRowListsItsMaterialsWithoutGapsAndHidesAZeroPrice) {
  auto recipes = std::make_unique<MixRecipe[]>(kMixRecipeCount);
  game.mixes.recipes = recipes.get();
  SetItem(20, 124);
  SetItem(30, 135).iconNo = 7;
  SetItem(31, 137).iconNo = 8;
  // The second slot has no item despite its count of 5, and the fourth needs 0 of item 32. Both
  // are skipped, so item 31 moves up from slot 2 to index 1.
  recipes[20] = MixRecipe{{30, -1, 31, 32}, {2, 5, 1, 0}, 0};
  main.itemCounts[30] = 1;
  main.itemCounts[31] = 4;
  main.PartyMoney = 0;
  ItemRowLook look = Look(20, kItemRowMix);
  EXPECT_FALSE(look.priceShown);
  ASSERT_EQ(look.materials, 2);
  EXPECT_EQ(look.materialIcons[0], 7);
  EXPECT_EQ(look.materialCounts[0], 2);
  EXPECT_EQ(look.materialColours[0], kRed) << "one owned, two needed";
  EXPECT_EQ(look.materialIcons[1], 8);
  EXPECT_EQ(look.materialColours[1], kWhite);

  recipes[20].cost = 40;
  look = Look(20, kItemRowMix);
  EXPECT_TRUE(look.priceShown);
  EXPECT_EQ(look.priceColour, kRed);
}

TEST_F(ItemRowLookTest, AnUpgradedCopyIsNamedThroughItsFormatWithTheTotal) {
  ItemRecord& base = SetItem(5, 1);
  base.name = "Blade";
  ItemRecord& copy = Item(1000);
  copy = base;
  // The number in the name is the sum of the levels: 3 + 2 = 5. With 3 and -3 the sum is 0 and the
  // name stays bare.
  SetLevels(copy, {3, 2, 0, 0, 0, 0, 0, 0});
  EXPECT_STREQ(Look(1000, kItemRowPlain).name, "Blade +5");
  SetLevels(copy, {3, -3, 0, 0, 0, 0, 0, 0});
  EXPECT_STREQ(Look(1000, kItemRowPlain).name, "Blade") << "total 0";
  // Levels on the catalogue record do not reach its name; the total is for extra records such as
  // 1000.
  SetLevels(base, {5, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_STREQ(Look(5, kItemRowPlain).name, "Blade") << "a catalogue item";
  EXPECT_FALSE(Look(1001, kItemRowPlain).shown) << "a free extra record";
  EXPECT_FALSE(Look(-1, kItemRowPlain).shown);
}

TEST_F(ItemRowLookTest, TheCountBoxFitsItsDigitsAndTurnsPaleYellowAtTheLimit) {
  struct Case {
    int16_t count;
    float scale;
    int32_t cell;
    float left, right;
  };
  SetItem(40, 124);  // thirty at most
  // A digit is half a cell wide and the right edge is fixed for a scale. At scale 1 one digit
  // starts at 443 - 9 = 434 and two at 443 - 18 = 425. At 1.25 the cell of 22.5 becomes 23, and
  // the digit starts at 450.5 - 11.5 = 439.
  for (const Case& c : {Case{7, 1.0f, 18, 434.0f, 443.0f}, Case{29, 1.0f, 18, 425.0f, 443.0f},
                        Case{30, 1.0f, 18, 425.0f, 443.0f}, Case{5, 1.25f, 23, 439.0f, 450.5f}}) {
    main.itemCounts[40] = c.count;
    const ItemRowLook look = Look(40, kItemRowPlain, -1, -1, c.scale);
    ASSERT_TRUE(look.countShown) << c.count;
    EXPECT_EQ(look.countCell, c.cell) << c.count;
    EXPECT_EQ(look.countLeft, c.left) << c.count;
    EXPECT_EQ(look.countRight, c.right) << c.count;
    EXPECT_EQ(look.countColour, c.count == 30 ? kPaleYellow : kWhite) << c.count;
  }
  EXPECT_FALSE(Look(40, kItemRowBare).countShown);
  EXPECT_FALSE(Look(40, kItemRowMix).countShown);
}

TEST_F(ItemRowLookTest, TheAttributeLineRunsInItsOrderWithIconsAndComparisonColours) {
  ItemRecord& axe = SetItem(50, 1);
  SetLevels(axe, {1, 2, 3, 4, 5, 6, 7, -1});  // attack .. SP
  ItemRecord& other = SetItem(51, 1);
  SetLevels(other, {0, 2, 9, 4, 5, 6, 7, -1});
  ItemRowLook look = Look(50, kItemRowPlain);
  ASSERT_TRUE(look.attributesShown);
  // The line takes the levels by index in the order 0, 5, 6, 7, 4, 3, 1, 2, so the -1 stored last
  // appears fourth.
  const int32_t order[8] = {1, 6, 7, -1, 5, 4, 2, 3};
  const int32_t plainIcons[8] = {16, 17, 18, 19, 20, 21, 22, 23};
  const int32_t armourIcons[8] = {24, 25, 26, 27, 20, 21, 22, 23};
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(look.values[i], order[i]) << i;
    EXPECT_EQ(look.valueIcons[i], plainIcons[i]) << i;
    EXPECT_EQ(look.valueColours[i], i == 3 ? kRed : 0u) << i;
    // Without a comparison the negative value takes two fields and is red; the others have colour
    // 0.
    EXPECT_EQ(look.valueFields[i], i == 3 ? 2 : 1) << i;
  }
  // Reference value 2 swaps the first four icons for those of armour. Item 51 has 0 against 1 at
  // the first place, 9 against 3 at the last, and equal values elsewhere.
  look = Look(50, kItemRowPlain, 2, 51);
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(look.valueIcons[i], armourIcons[i]) << "reference value 2: " << i;
    EXPECT_EQ(look.valueFields[i], 1) << i;
  }
  EXPECT_EQ(look.valueColours[0], kGreen) << "the compared item is lower";
  EXPECT_EQ(look.valueColours[7], kRed) << "the compared freeze is higher";
  EXPECT_EQ(look.valueColours[1], kWhite);

  SetItem(52, 40);  // armour
  EXPECT_EQ(Look(52, kItemRowPlain).valueIcons[0], 24);
  for (uint8_t kind : {56, 124, 136}) {
    SetItem(53, kind);
    // The cast prints the kind as a number; a uint8_t would come out as a character.
    EXPECT_FALSE(Look(53, kItemRowPlain).attributesShown) << int{kind};
  }
  for (uint8_t kind : {135, 137, 139}) {
    SetItem(53, kind);
    EXPECT_TRUE(Look(53, kItemRowPlain).attributesShown) << int{kind};
  }
}

TEST_F(ItemRowLookTest, PreviewRowsOfWeaponsAndArmourPassTheTransfer) {
  int8_t want[8] = {0, 0, 8, 0, 6, 4, 2, 0};
  // The expected levels come from the same transfer function, so this checks which rows pass
  // through it, not its arithmetic.
  ApplyMaterialTransfer(want);
  for (uint8_t kind : {1, 40, 135}) {
    ItemRecord& r = SetItem(60, kind);
    SetLevels(r, {0, 0, 8, 0, 6, 4, 2, 0});
    const ItemRowLook plain = Look(60, kItemRowPlain);
    const ItemRowLook preview = Look(60, kItemRowPreview);
    // Kind 135 has an attribute line too, but its preview shows the levels unchanged.
    const bool transfers = kind != 135;
    const int32_t order[8] = {0, 5, 6, 7, 4, 3, 1, 2};
    for (int32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(plain.values[i], r.levels[order[i]]) << int{kind} << " " << i;
      EXPECT_EQ(preview.values[i], transfers ? want[order[i]] : r.levels[order[i]]) << int{kind} << " " << i;
    }
  }
}

TEST_F(ItemRowLookTest, TheCaptionShowsAnItemTheSpecialEntriesOrTwoFreeLines) {
  ItemRecord& base = SetItem(5, 1);
  base.name = "Blade";
  base.effectComment = "Sharp";
  base.comment = "A #2Cblade";
  base.iconNo = 33;
  Item(1000) = base;
  SetLevels(Item(1000), {2, 2, 0, 0, 0, 0, 0, 0});
  struct Case {
    int32_t mode, item, slot;
    bool shown;
    const char* name;
    const char* help;
  };
  const std::string longTitle(300, 't');
  CKrQuiItemCaption caption;
  // Mode 1 reads the item and mode 2 the slot, where -2 stands for the empty choice. Mode 0 shows
  // nothing even with a valid item. The copy's levels 2 + 2 give +4, and the colour code in the
  // comment is passed through as it is.
  for (const Case& c : {Case{1, 5, 0, true, "[Blade]", "A #2Cblade"}, Case{1, 1000, 0, true, "[Blade +4]", "A #2Cblade"},
                        Case{1, -2, 0, true, "No item", ""}, Case{1, 1001, 0, false, "", ""},
                        Case{2, 0, -2, true, "No skill", ""}, Case{0, 5, 0, false, "", ""}}) {
    caption.mode = c.mode;
    caption.itemId = c.item;
    caption.slot = c.slot;
    CaptionLook look;
    LookItemCaption(main, caption, &look);
    EXPECT_EQ(look.shown, c.shown) << c.mode << " " << c.item;
    EXPECT_STREQ(look.name, c.name) << c.mode << " " << c.item;
    EXPECT_STREQ(look.help, c.help) << c.mode << " " << c.item;
  }
  caption.mode = 1;
  caption.itemId = 5;
  CaptionLook look;
  LookItemCaption(main, caption, &look);
  EXPECT_EQ(look.itemIcon, 33);
  EXPECT_STREQ(look.beside, "Sharp");

  // SetText switches the caption to mode 3 by itself, so the item id left from before no longer
  // matters.
  caption.SetText("Title", longTitle.c_str());
  EXPECT_EQ(caption.mode, 3);
  LookItemCaption(main, caption, &look);
  EXPECT_STREQ(look.name, "Title");
  EXPECT_EQ(std::strlen(look.help), 255u) << "cut to 255 characters";
  // A null first line is shown as empty text and does not keep the earlier title.
  caption.SetText(nullptr, "x");
  LookItemCaption(main, caption, &look);
  EXPECT_STREQ(look.name, "");
  EXPECT_STREQ(look.help, "x");
}

}  // namespace
