// Selling: what the list offers, the quantity drum from the inventory, the
// question, the money (capped) and the cursor after a sale.
#include <string>
#include <vector>

#include "tests/menu/shop_fixture.h"

namespace {

using shop_screens::Shop;

// Exercises selling from the list of owned goods through the quantity drum and the question to the
// payment. Items are given with a cost and an owned count, sorted, and then the screen is opened
// from the top menu; picking, turning the drum and confirming follow the same order as for buying.
// Counts and money live in the fixture's game state, while the screen's list, cursor and money
// panel are checked against them after each sale. One test also follows the top menu's preview,
// which has a list of its own.
class ShopSellTest : public ShopTest {
protected:
  void SetUp() override {
    ShopTest::SetUp();
    // The shop must offer selling, but it needs no goods since the list comes from the inventory.
    Shops({{5, kShopBuy | kShopSell}}, 5);
  }
  CKrQuiShopSellMenu* OpenSell() {
    auto* top = Opened<CKrQuiShopTopMenu>("SHOPTOPMENU");
    if (top == nullptr) return nullptr;
    CKrQuiWindowBase* button = top->FindByName("SELLBTN", 0);
    // The decision is placed in the menu's pending slot, and the ticks let it open the screen.
    top->pending.Set(button->params.partId, 3, button);
    Tick(8);
    return Screen<CKrQuiShopSellMenu>();
  }
  void Pick(CKrQuiShopSellMenu* screen, int32_t entry) {
    // The entry is a row of the visible part of the list, so a scrolled list needs its topEntry
    // subtracted by the caller.
    DecideEntry(screen->itemList, entry);
    Tick(8);
  }
  // Turns the quantity drum up the given number of steps.
  void DrumUp(int32_t steps) {
    for (int32_t i = 0; i < steps; ++i) {
      PressAction("Up");
      Tick(3);
    }
  }
  void Confirm() {
    PressAction("Enter");
    Tick(8);
  }
  static std::vector<int32_t> Tabs(const CKrQuiShopTab* tab) {
    return {tab->categories, tab->categories + tab->tabCount};
  }
};

// The price is the cost divided by four and rounded down: 7 gives 1 and 3 gives 0. What decides
// the listing is a cost above 0, so item 11 is offered even though it brings nothing. The tabs
// follow the same rules, which is why the costless weapon 15 adds none.
TEST_F(ShopSellTest, OnlyOwnedItemsWithACostAndNotMagicItemsAreListedAtAQuarterOfTheirCost) {
  Item(10, 124, 7, 2);    // sells for 1
  Item(11, 124, 3, 1);    // sellable, for 0
  Item(12, 124, 0, 5);    // no cost
  Item(13, 127, 400, 1);  // a magic item
  Item(14, 124, 80, 0);   // not owned
  Item(15, 2, 0, 1);      // a weapon of no cost: no weapon tab
  Item(16, 140, 40, 3);   // a plant material
  Sort();
  CKrQuiShopSellMenu* screen = OpenSell();
  ASSERT_NE(screen, nullptr) << Dump();
  EXPECT_EQ(Tabs(screen->tab), (std::vector<int32_t>{0, 7}));
  EXPECT_EQ(Listed(screen->itemList), (std::vector<int32_t>{10, 11}));
  struct Case {
    int32_t entry;
    int32_t price;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 0}}) {
    // Moving the cursor is not enough by itself; the panel takes the new price during the ticks
    // that follow.
    screen->itemList->SetCursorToEntry(c.entry, 1);
    Tick(2);
    EXPECT_EQ(screen->money->price, c.price) << c.entry;
  }
  // The list normally holds the current tab's category, so plant material 16 appears here for the
  // first time.
  screen->sellMenu->FillList(-1);
  EXPECT_EQ(Listed(screen->itemList), (std::vector<int32_t>{10, 11, 16})) << "every category";
}

// The total with copies is 3: two in the stack and the extra record BRASK wears. The screen counts
// just the stack, so the number shown and the drum's maximum are both 2.
TEST_F(ShopSellTest, TheOwnedCountAndTheDrumLeaveExtraCopiesOut) {
  Item(10, 2, 100, 2);  // BRASK's weapon kind
  // An extra copy that BRASK wears counts in the total with copies, not here.
  game.items.records[1000] = game.items.records[10];
  main.members[1].equipIds[kEquipSlotWeapon] = 1000;
  Sort();
  ASSERT_EQ(main.GetItemTotal(10, 1), 3);
  CKrQuiShopSellMenu* screen = OpenSell();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(Listed(screen->itemList), std::vector<int32_t>{10});
  screen->itemList->SetCursorToEntry(0, 1);
  Tick(2);
  EXPECT_EQ(screen->cursorItem, 10);
  EXPECT_STREQ(screen->itemNum->number->params.text, "  2");
  EXPECT_EQ(screen->money->price, 25);
  ClearLogs();
  Pick(screen, 0);
  ASSERT_EQ(screen->step, kShopQuantity);
  EXPECT_EQ(screen->drum->minimum, 1);
  EXPECT_EQ(screen->drum->maximum, 2);
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{0});
}

// Each brings 140 / 4 = 35, so three make 105. The question names the full 105, although 9999990 +
// 105 passes the money limit and the party ends at 9999999.
TEST_F(ShopSellTest, SellingThreeAsksWithTheTotalAndPaysItCappedAtTheMoneyLimit) {
  Item(10, 124, 140, 5);  // 35 each
  Sort();
  main.PartyMoney = 9999990;
  CKrQuiShopSellMenu* screen = OpenSell();
  ASSERT_NE(screen, nullptr);
  Pick(screen, 0);
  DrumUp(2);
  ASSERT_EQ(screen->drum->Value(), 3);
  EXPECT_EQ(screen->money->price, 105) << "the panel follows the drum";
  ClearLogs();
  // The first question gets a no, which must leave the drum, the step and the money as they were.
  // The second is answered with yes.
  AnswerDialogs({0});
  Confirm();
  EXPECT_EQ(screen->step, kShopQuantity) << "no keeps the quantity step";
  EXPECT_EQ(screen->drum->Value(), 3);
  EXPECT_EQ(main.PartyMoney, 9999990u);
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].message, "Sell Thing x3 for 105G?");
  ClearLogs();
  Confirm();
  EXPECT_EQ(main.PartyMoney, 9999999u);
  EXPECT_EQ(screen->money->money, 9999999);
  // The cap shortens the payment but not the sale: all three leave the stack of five.
  EXPECT_EQ(main.itemCounts[10], 2);
  EXPECT_EQ(game.flags.words[4975], 9999999u) << "the most money reached";
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{0, 0, 12}));
  EXPECT_EQ(screen->step, kShopBrowsing);
  EXPECT_EQ(screen->numSelect->visible, 0);
}

// A quarter of the largest cost sold five at once: the total asked and shown
// stops at the largest price, and the money paid at its limit.
TEST_F(ShopSellTest, ACostlyItemSoldManyAtOnceAsksTheLargestPrice) {
  // Five times 536870911 is 2684354555, more than a signed 32-bit number holds. The total
  // therefore stops at 2147483647 instead of wrapping to a negative price.
  Item(10, 124, 2147483647, 5);  // 536870911 each
  Sort();
  CKrQuiShopSellMenu* screen = OpenSell();
  ASSERT_NE(screen, nullptr);
  Pick(screen, 0);
  DrumUp(4);
  ASSERT_EQ(screen->drum->Value(), 5);
  EXPECT_EQ(screen->money->price, 2147483647);
  ClearLogs();
  Confirm();
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].message, "Sell Thing x5 for 2147483647G?");
  EXPECT_EQ(main.PartyMoney, 9999999u);
  EXPECT_EQ(main.itemCounts[10], 0);
}

// For a single item the question leaves out the count. The price is 7 / 4 rounded down to 1.
TEST_F(ShopSellTest, OneSoldAsksWithItsPrice) {
  Item(10, 124, 7, 1);
  Sort();
  CKrQuiShopSellMenu* screen = OpenSell();
  ASSERT_NE(screen, nullptr);
  Pick(screen, 0);
  Confirm();
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].message, "Sell Thing for 1G?");
  EXPECT_EQ(main.PartyMoney, 1u);
  EXPECT_EQ(main.itemCounts[10], 0);
}

// Selling one of three keeps item 14 in the list and the cursor on it. Selling all three removes
// the last entry, so the cursor moves back to item 13 and does not point past the end.
TEST_F(ShopSellTest, AfterASaleTheCursorStaysOnItsEntryOrTheNewLastOne) {
  struct Case {
    const char* what;
    int32_t sold;  // of three
    std::vector<int32_t> listed;
    int32_t cursorItem;
  };
  const Case cases[] = {
      {"part of the stack", 1, {10, 11, 12, 13, 14}, 14},
      {"the whole last stack", 3, {10, 11, 12, 13}, 13},
  };
  for (const Case& c : cases) {
    // The stacks are refilled for each case, because the sale before has reduced the last one.
    for (int32_t id = 10; id <= 14; ++id) Item(id, 124, 40, 3);
    Sort();
    CKrQuiShopSellMenu* screen = OpenSell();
    ASSERT_NE(screen, nullptr) << c.what;
    screen->itemList->SetCursorToEntry(4, 1);
    Tick(2);
    ASSERT_EQ(screen->cursorItem, 14) << c.what;
    // Turns the list position into a visible row, since the cursor on entry 4 may have scrolled
    // the list.
    DecideEntry(screen->itemList, 4 - screen->itemList->topEntry);
    Tick(8);
    ASSERT_EQ(screen->step, kShopQuantity) << c.what;
    // The loop starts at 1 because the drum already stands at one.
    for (int32_t i = 1; i < c.sold; ++i) {
      PressAction("Up");
      Tick(3);
    }
    Confirm();
    EXPECT_EQ(Listed(screen->itemList), c.listed) << c.what;
    EXPECT_EQ(screen->itemList->GetCursorItem(), c.cursorItem) << c.what;
    // The rebuilt list must be at rest, not still scrolling towards the cursor.
    EXPECT_EQ(screen->itemList->scrollSpeed, 0.0f) << c.what;
    WindowDestroyAll();
  }
}

// Back undoes one level at a time: from the quantity step to browsing on the same screen, then to
// the top menu. The menu is opened here by hand so that its pointer can be compared at the end.
TEST_F(ShopSellTest, BackLeavesTheQuantityStepThenTheScreen) {
  Item(10, 124, 40, 3);
  Sort();
  auto* top = Opened<CKrQuiShopTopMenu>("SHOPTOPMENU");
  ASSERT_NE(top, nullptr);
  CKrQuiWindowBase* button = top->FindByName("SELLBTN", 0);
  top->pending.Set(button->params.partId, 3, button);
  Tick(8);
  auto* screen = Screen<CKrQuiShopSellMenu>();
  ASSERT_NE(screen, nullptr);
  Pick(screen, 0);
  ASSERT_EQ(screen->step, kShopQuantity);
  PressAction("Back");
  Tick(8);
  EXPECT_EQ(screen->step, kShopBrowsing);
  EXPECT_EQ(Current(), screen);
  PressAction("Back");
  Tick(8);
  EXPECT_EQ(Current(), top);
}

// ---- the whole path ----

TEST_F(ShopSellTest, FromTheTopMenuThePreviewShowsTheSellListAndASaleIsPaid) {
  Item(10, 124, 40, 3);
  Item(11, 124, 200, 1);
  Sort();
  main.PartyMoney = 50;
  auto* top = Opened<CKrQuiShopTopMenu>("SHOPTOPMENU");
  ASSERT_NE(top, nullptr);
  auto* preview = dynamic_cast<CKrQuiShopSellMenuSub*>(top->FindByName("SELLMENU", 0));
  ASSERT_NE(preview, nullptr);
  main.itemCounts[12] = 0;
  // Added after the top menu was opened, so the preview can list it only by filling its list anew
  // when shown.
  Item(12, 124, 10, 1);
  Sort();
  top->currentService = top->FindByName("SELLBTN", 0);
  top->ShowServicePreview();
  EXPECT_EQ(Listed(preview->itemList), (std::vector<int32_t>{10, 11, 12})) << "rebuilt when shown";
  ClearLogs();
  // A real touch opens the screen here, where the other tests set the pending decision.
  Tap(top->FindByName("SELLBTN", 0)->TouchRegionId());
  Tick(8);
  auto* screen = Screen<CKrQuiShopSellMenu>();
  ASSERT_NE(screen, nullptr) << Dump();
  screen->itemList->SetCursorToEntry(1, 1);
  Tick(2);
  Pick(screen, 1);
  Confirm();
  // Item 11 sells for 200 / 4 = 50 on top of the 50 held. It was the only one, so its entry leaves
  // the list.
  EXPECT_EQ(main.PartyMoney, 100u);
  EXPECT_EQ(main.itemCounts[11], 0);
  EXPECT_EQ(Listed(screen->itemList), (std::vector<int32_t>{10, 12}));
  EXPECT_EQ(SoundIds().back(), 12);
  PressAction("Back");
  Tick(8);
  EXPECT_EQ(Current(), top);
}

}  // namespace
