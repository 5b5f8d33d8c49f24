// The inventory page: the cells and headers built from the groups, the
// key cursor over blank cells and header rows, scrolling by wheel and drag,
// the cells' look and the scroll bar.
#include <string>
#include <vector>

#include "tests/menu/item_menu_fixture.h"

namespace {

// Checks how the inventory page turns item groups into a grid of ten cells a row, and how keys,
// taps, wheel and drag act on it. The tests set up groups, kinds and obtained flags first, then
// open the page, since the expected cells follow from that state. Values in the grid's cells are
// an item id or one of the two markers named here, blank or not obtained. The last two tests call
// the look functions directly and need no open page.
constexpr int32_t B = kInvBlank;
constexpr int32_t N = kInvNotObtained;

class InventoryTest : public ItemMenuTest {
protected:
  // Items of a kind, the given ones obtained.
  void Items(int32_t first, int32_t count, uint8_t kind, const std::vector<int32_t>& obtained) {
    // All items start with a count of 0, and the obtained ones then get both the flag and one
    // copy. An id in the obtained list should lie within the range, or it has no record from here.
    for (int32_t id = first; id < first + count; ++id) Own(id, kind, 0, 0, 0);
    for (int32_t id : obtained) {
      main.obtained.Set(id);
      main.itemCounts[id] = 1;
    }
  }
  CKrQuiInventoryMenu* OpenInventory() {
    Sort();
    // The origin is set before opening so that the item menu starts on the inventory page. The
    // result is null if the menu does not open or the grid is not of the expected type, so callers
    // assert it.
    main.itemMenuOrigin = kItemPageInventory;
    CKrQuiItemMenuTop* menu = OpenItems();
    if (menu == nullptr) return nullptr;
    return dynamic_cast<CKrQuiInventoryMenu*>(menu->inventoryPage->FindByName("INVENTORYCONT", 0));
  }
  static std::vector<int32_t> Cells(const CKrQuiInventoryMenu* grid) {
    return {grid->cells, grid->cells + grid->cellCount};
  }
  // Presses the key and lets the focus follow the cursor.
  void Key(const char* action) {
    PressAction(action);
    Tick(2);
  }
};

// Group 0 has twelve items with one obtained; group 1 nothing obtained; one
// item of the others group is obtained.
class InventoryGridTest : public InventoryTest {
protected:
  void SetUp() override {
    InventoryTest::SetUp();
    // Kinds 50 and 60 form groups 0 and 1. Kind 70 is in neither, which sends item 300 to the
    // others.
    Groups({{50}, {60}});
    Items(100, 12, 50, {105});
    Items(200, 3, 60, {});
    Items(300, 1, 70, {300});
  }
};

TEST_F(InventoryGridTest, GroupsGiveAHeaderRowTheirEntriesAndBlanksToTheRowsEnd) {
  CKrQuiInventoryMenu* grid = OpenInventory();
  ASSERT_NE(grid, nullptr);
  // Twelve entries need two rows, so eight blanks fill the second. With two header rows and one
  // row for the others this makes 50 cells. Group 1 takes no room at all, not even a header.
  const std::vector<int32_t> expected = {
      B, B, B, B, B, B,   B, B, B, B,  // G0's header
      N, N, N, N, N, 105, N, N, N, N,  //
      N, N, B, B, B, B,   B, B, B, B,  //
      B, B, B, B, B, B,   B, B, B, B,  // the others' header (G1 has nothing obtained)
      300, B, B, B, B, B, B, B, B, B,
  };
  EXPECT_EQ(Cells(grid), expected);
  ASSERT_EQ(grid->childCount, 72) << "70 cells and two headers";
  CKrQuiWindowBase* header = grid->children[70];
  EXPECT_EQ(TextOf(header->FindByName("GROUPNAME", 0)), "G0");
  EXPECT_EQ(TextOf(header->FindByName("GROUPNUM", 0)), " 1 / 12");
  EXPECT_EQ(TextOf(grid->children[71]->FindByName("GROUPNUM", 0)), " 1 / 1");
  EXPECT_EQ(grid->cursorCell, 10) << "the first cell that is not blank";
  // Five rows of 80 are 400 high and the view shows 352, so 48 is left to scroll.
  EXPECT_EQ(grid->bottomLimit, 400 - 352);

  // Cells and headers at their places.
  struct Case {
    int32_t child;
    float x, y;
  };
  // Cells are 80 apart both ways, starting at 5 and -42. Child 13 is row 1, column 3: 5 + 240 =
  // 245 and -42 + 80 = 38. Child 71 is the second header, on row 3, so its y is 240.
  for (const Case& c : {Case{0, 5.0f, -42.0f}, Case{9, 725.0f, -42.0f}, Case{13, 245.0f, 38.0f},
                        Case{69, 725.0f, 438.0f}, Case{70, 0.0f, 0.0f}, Case{71, 0.0f, 240.0f}}) {
    EXPECT_EQ(grid->children[c.child]->params.x, c.x) << c.child;
    EXPECT_EQ(grid->children[c.child]->params.y, c.y) << c.child;
  }
  EXPECT_EQ(grid->Cell(0)->enabled, 0) << "header cells take no input";
  EXPECT_EQ(grid->Cell(15)->value, 105);
  EXPECT_EQ(grid->Cell(15)->enabled, 1);
  EXPECT_EQ(grid->Cell(15)->params.partId, 53);
}

TEST_F(InventoryGridTest, TheKeyCursorSkipsBlanksAndHeaderRowsAndWraps) {
  CKrQuiInventoryMenu* grid = OpenInventory();
  ASSERT_NE(grid, nullptr);
  struct Case {
    int32_t from;
    const char* key;
    int32_t to;
  };
  // Left and right stay in the row and pass over blanks: 21 goes right to 20. Up and down skip
  // header rows and wrap, and if the column is blank in the new row the cursor goes back to the
  // last filled cell before it: 15 down would be 25, so it lands on 21. Cell 40 is alone in its
  // row and right returns to it.
  for (const Case& c : {Case{21, "Right", 20}, Case{19, "Right", 10}, Case{15, "Right", 16}, Case{10, "Left", 19},
                        Case{20, "Left", 21}, Case{10, "Up", 40}, Case{15, "Up", 40}, Case{40, "Down", 10},
                        Case{25, "Down", 40}, Case{15, "Down", 21}, Case{40, "Up", 20}, Case{40, "Right", 40}}) {
    grid->cursorCell = c.from;
    Key(c.key);
    EXPECT_EQ(grid->cursorCell, c.to) << c.from << " " << c.key;
    EXPECT_EQ(grid->cursorItem, grid->cells[c.to]);
  }
  // The caption shows an obtained item and is cleared on one not obtained.
  CKrQuiItemCaption* caption = dynamic_cast<CKrQuiItemMenuTop*>(Current())->caption;
  // Cell 14 is next to the obtained item 105 in cell 15, so one step shows it and a second reaches
  // a cell not obtained.
  grid->cursorCell = 14;
  Key("Right");
  EXPECT_EQ(caption->mode, CKrQuiItemCaption::kModeItem);
  EXPECT_EQ(caption->itemId, 105);
  Key("Right");
  EXPECT_EQ(caption->mode, CKrQuiItemCaption::kModeNone);
}

TEST_F(InventoryGridTest, ATapFocusesTheCellAndTheKeysThenMoveTheFocusWithASound) {
  CKrQuiInventoryMenu* grid = OpenInventory();
  ASSERT_NE(grid, nullptr);
  Tap(grid->Cell(15)->TouchRegionId());
  Tick(2);
  EXPECT_EQ(grid->focus, grid->Cell(15));
  EXPECT_EQ(grid->cursorCell, 15);
  EXPECT_EQ(grid->cursorItem, 105);
  ClearLogs();
  Key("Right");
  EXPECT_EQ(grid->cursorCell, 16);
  EXPECT_EQ(grid->focus, grid->Cell(16));
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{2}));
  // A blank cell takes no tap.
  Tap(grid->Cell(25)->TouchRegionId());
  Tick(2);
  EXPECT_EQ(grid->cursorCell, 16);
}

TEST_F(InventoryTest, AGridWithNothingObtainedKeepsItsCursor) {
  Groups({{50}});
  Items(100, 4, 50, {});
  CKrQuiInventoryMenu* grid = OpenInventory();
  ASSERT_NE(grid, nullptr);
  // Four items with none obtained give their group no cells, which leaves one row of ten blanks. A
  // search for a filled cell has nothing to find here and must still end.
  EXPECT_EQ(Cells(grid), std::vector<int32_t>(10, B)) << "the others' header alone";
  for (const char* key : {"Up", "Down", "Left", "Right"}) {
    Key(key);
    EXPECT_EQ(grid->cursorCell, 0) << key;
  }
  // A cursor cell outside the grid is not used.
  grid->cursorCell = 10;
  Key("Up");
  EXPECT_EQ(grid->cursorCell, 10);
}

TEST_F(InventoryTest, FewerThanSeventyCellsAreWheeledButNotDragged) {
  struct Case {
    int32_t items;
    bool drags;
  };
  // With the others' header row: 60 and 70 cells.
  for (const Case& c : {Case{40, false}, Case{50, true}}) {
    Groups({{50}});
    Items(100, c.items, 50, {100});
    CKrQuiInventoryMenu* grid = OpenInventory();
    ASSERT_NE(grid, nullptr);
    // Inside the page, in touch units (half the menu units).
    Drag(kGestureBegan, 100.0f, 100.0f, 0.0f, -20.0f);
    Tick();
    EXPECT_EQ(grid->velocity < 0.0f, c.drags) << c.items;
    // The drag may have moved the grid, so both values are zeroed to make the later position the
    // wheel's doing alone.
    grid->position = 0.0f;
    grid->velocity = 0.0f;
    Wheel(-120);
    Tick();
    EXPECT_NE(grid->position, 0.0f) << c.items;
    WindowDestroyAll();
    main.CloseMenuWindow();
  }
}

TEST_F(InventoryTest, ACellShowsWornCopiesWhiteAndItsCountAgainstTheLimit) {
  Own(10, 1, 5, 0, 0);  // a weapon worn by the first member only
  Own(11, 1, 5, 0, 0);
  Own(12, 124, 0, 0, 3);
  Own(13, 124, 0, 0, 0);
  main.itemCounts[13] = static_cast<int16_t>(main.GetItemMax(13));
  game.flags.words[413] = 1;
  main.members[0].equipIds[kEquipSlotWeapon] = 10;
  struct Case {
    int32_t id;
    int32_t total;
    uint32_t icon;
    uint32_t count;
  };
  // Item 10 has no copy in the bag but is worn, so its total is 1 and it is drawn white. Item 11
  // has neither and is grey. Item 13 is at its limit, which changes the colour of the count but
  // not of the icon.
  for (const Case& c : {Case{10, 1, 0xFFFFFFFFu, 0xFFFFFFFFu}, Case{11, 0, 0xFF7F7F7Fu, 0xFF7F7F7Fu},
                        Case{12, 3, 0xFFFFFFFFu, 0xFFFFFFFFu}, Case{13, main.GetItemMax(13), 0xFFFFFFFFu, 0xFFFFFF7Fu}}) {
    InventoryCellLook look;
    LookInventoryCell(main, c.id, &look);
    EXPECT_TRUE(look.shown);
    EXPECT_EQ(look.total, c.total) << c.id;
    EXPECT_EQ(look.iconColour, c.icon) << c.id;
    EXPECT_EQ(look.countColour, c.count) << c.id;
  }
}

TEST(InventoryScrollBarTest, TheBarStandsAt863AndCoversTheVisiblePart) {
  struct Case {
    float position;
    int32_t bottomLimit;
    bool shown;
    float start, end;
  };
  // The full height is the limit plus the view: 48 + 352 = 400. At -40 the bar runs from 40 / 400
  // = 0.1 to 392 / 400. With -272 the content is 80 high and the bar is hidden at rest, but at -8
  // it shows from 8 / 80 = 0.1 to 360 / 80 = 4.5, so the end is not held to 1.
  for (const Case& c : {Case{0.0f, 48, true, 0.0f, 352.0f / 400.0f}, Case{-40.0f, 48, true, 0.1f, 392.0f / 400.0f},
                        Case{0.0f, -272, false, 0.0f, 0.0f}, Case{-8.0f, -272, true, 0.1f, 4.5f}}) {
    InventoryScrollBar bar;
    LookInventoryScrollBar(c.position, c.bottomLimit, 352.0f, &bar);
    EXPECT_EQ(bar.shown, c.shown) << c.position << " " << c.bottomLimit;
    if (!c.shown) continue;
    EXPECT_EQ(bar.x, 863.0f);
    EXPECT_EQ(bar.y, 0.0f);
    EXPECT_EQ(bar.length, 352);
    EXPECT_FLOAT_EQ(bar.start, c.start);
    EXPECT_FLOAT_EQ(bar.end, c.end);
  }
}

}  // namespace
