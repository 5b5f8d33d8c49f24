// The item menu: the remembered page and the inventory lock, using an item
// on a member through its script, Back in both steps, and the magic items
// by group with the active one's mark.
#include <string>
#include <vector>

#include "actor/game_state.h"
#include "tests/menu/item_menu_fixture.h"

namespace {

// Walks the item menu from its opening to the use of an item, and checks the game state it leaves
// in main. A decided list entry takes the use page from step 0 to step 1, where a member is
// chosen; that runs the item's script, takes one from the count and returns to step 0. The magic
// page instead switches an active item on and off. Items, party and remembered page are set before
// the menu opens, and each key press is followed by several updates so that the menu settles.
constexpr uint8_t kPotion = 124;
constexpr uint8_t kTonic = 129;
constexpr uint8_t kKeyItem = 127;

// The shared stock leaves items 10, 11 and 14 in the list, with two of item 10 and one each of the
// others. The party has two standing members and a fallen one at 0 HP.
class UseItemTest : public ItemMenuTest {
protected:
  void SetUp() override {
    ItemMenuTest::SetUp();
    Own(10, kPotion, 0, 0, 2).always = 1;
    Own(11, kTonic, 0, 0, 1).always = 1;
    Own(12, 125, 0, 0, 3);       // run as an event: not listed
    Own(13, kPotion, 0, 0, 0);   // none owned
    Own(14, 134, 0, 0, 1);
    Sort();
    // The second number is the HP the script gives back: item_010 takes 40 to 70, item_011 takes
    // 50 to 55.
    ItemScript({{"item_010", 30}, {"item_011", 5}});
    Party({{0, 50.0f}, {1, 40.0f}, {2, 0.0f}});
  }
  static std::vector<int32_t> Listed(const CKrQuiUseItemMenu* page) {
    // Two pointers in braces pick the vector's range constructor, so this copies the entries from
    // the first up to entryCount.
    return {page->itemList->ids, page->itemList->ids + page->itemList->entryCount};
  }
  // The member panel at the party-list place.
  CKrQuiCharaStatus* Panel(const CKrQuiUseItemMenu* page, int32_t place) {
    return dynamic_cast<CKrQuiCharaStatus*>(page->charaList->FindById(kUseMemberFirstPart + place));
  }
  // "Down" until the cursor is on the list's entry, then "Enter".
  void DecideEntry(CKrQuiUseItemMenu* page, int32_t entry) {
    // The id is compared, not the row, because scrolling changes which row an entry is on. The
    // loop stops after entryCount presses even if the cursor never arrives.
    const int32_t id = page->itemList->ids[entry];
    for (int32_t n = 0; n < page->itemList->entryCount && page->itemList->GetCursorItem() != id; ++n) {
      PressAction("Down");
      Tick(8);
    }
    // Cleared after the cursor moves, so the sound checks begin with the Enter below.
    ClearLogs();
    PressAction("Enter");
    Tick(8);
  }
};

TEST_F(UseItemTest, TheRememberedPageOpensAndTheInventoryLockDimsItsTab) {
  struct Case {
    int32_t lock;
    int32_t remembered;
    int32_t page;
  };
  // A remembered inventory page falls back to 156 under the lock, while 157 is not affected by it.
  // Values that are no page, 159, 0 and -1, also give 156.
  for (const Case& c : {Case{0, 158, 158}, Case{1, 158, 156}, Case{1, 157, 157}, Case{0, 157, 157},
                        Case{0, 159, 156}, Case{0, 0, 156}, Case{0, -1, 156}}) {
    // The lock and the remembered page are set before the opening because the page is already
    // checked before the first update.
    InventoryLockWord = c.lock;
    main.itemMenuOrigin = c.remembered;
    auto* menu = dynamic_cast<CKrQuiItemMenuTop*>(Open("ITEMMENUTOP"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->page, c.page) << c.lock << " " << c.remembered << ": from the opening on";
    Tick(8);
    EXPECT_EQ(menu->page, c.page);
    // The page in use is written back, so a remembered 159 becomes 156.
    EXPECT_EQ(main.itemMenuOrigin, c.page);
    EXPECT_EQ(menu->usePage->IsVisible() != 0, c.page == 156);
    EXPECT_EQ(menu->magicPage->IsVisible() != 0, c.page == 157);
    EXPECT_EQ(menu->inventoryPage->IsVisible() != 0, c.page == 158);
    CKrQuiWindowBase* invTab = menu->tab->FindById(158);
    // Index 2 is the tab with id 158; the lock disables it but does not hide it.
    EXPECT_EQ(menu->tab->tabEnabled[2], c.lock != 0 ? 0 : 1);
    EXPECT_EQ(invTab->IsVisible(), 1) << "a locked tab stays in place";
    EXPECT_EQ(invTab->enabled, c.lock != 0 ? 0 : 1);
    // The page keys pass over the locked tab.
    PressAction("PageR");
    Tick(8);
    if (c.lock != 0) {
      EXPECT_NE(menu->page, 158);
    }
    EXPECT_EQ(main.itemMenuOrigin, menu->page);
    WindowDestroyAll();
    // Ends the case's menu on the game's side too, so the next case opens afresh.
    main.CloseMenuWindow();
  }
}

TEST_F(UseItemTest, ATappedTabShowsItsPageAndATappedExitCloses) {
  CKrQuiItemMenuTop* menu = OpenItems();
  ASSERT_NE(menu, nullptr);
  struct Case {
    int32_t tab;
    int32_t page;
  };
  for (const Case& c : {Case{158, 158}, Case{157, 157}, Case{156, 156}}) {
    Tap(menu->tab->FindById(c.tab)->TouchRegionId());
    Tick(8);
    EXPECT_EQ(menu->page, c.page);
    EXPECT_EQ(main.itemMenuOrigin, c.page);
    EXPECT_EQ(menu->inventoryPage->IsVisible() != 0, c.page == 158) << c.tab;
  }
  // The tab taps are dropped from the log, leaving the closing sound alone.
  ClearLogs();
  Tap(menu->exit1->TouchRegionId());
  Tick(12);
  EXPECT_EQ(Current(), nullptr);
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{1}));
}

TEST_F(UseItemTest, UsingAnItemMarksTheMembersRunsItsScriptAndConsumesOne) {
  CKrQuiItemMenuTop* menu = OpenItems();
  ASSERT_NE(menu, nullptr);
  CKrQuiUseItemMenu* page = menu->usePage;
  // Item 12 is missing because of its kind, item 13 because its count is 0.
  EXPECT_EQ(Listed(page), (std::vector<int32_t>{10, 11, 14}));
  EXPECT_EQ(page->step, 0);
  DecideEntry(page, 0);
  ASSERT_EQ(page->step, 1);
  // In step 1 the button with the chosen item takes the place of the list, the tabs stop taking
  // input, and the second exit replaces the first.
  EXPECT_EQ(page->itemButton->entryId, 10);
  EXPECT_EQ(page->itemButton->IsVisible(), 1);
  EXPECT_EQ(page->itemList->IsVisible(), 0);
  EXPECT_EQ(menu->tab->IsActive(), 0);
  EXPECT_EQ(menu->exit2->IsVisible(), 1);
  EXPECT_EQ(menu->exit1->IsVisible(), 0);
  for (int32_t place = 0; place < 3; ++place) {
    EXPECT_EQ(Panel(page, place)->item, 10);
    EXPECT_EQ(Panel(page, place)->slotKind, 8);
    EXPECT_EQ(Panel(page, place)->compare[0], place < 2 ? 1 : 0) << "the fallen member cannot use it";
  }
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{0}));

  // The member list's cursor starts on the first member; Down moves it on.
  PressAction("Down");
  Tick(8);
  ClearLogs();
  PressAction("Enter");
  Tick(8);
  EXPECT_EQ(page->step, 0);
  // The target started at 40 HP, so 40 + 30 = 70.
  EXPECT_EQ(Hp(1), 70.0f) << "item_010 healed the second member";
  EXPECT_EQ(Hp(0), 50.0f);
  EXPECT_EQ(main.itemCounts[10], 1);
  EXPECT_EQ(page->targetMember, 1);
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{0}));
  EXPECT_EQ(main.itemMenuLastItem, 10);
  EXPECT_EQ(page->itemList->GetCursorItem(), 10) << "the cursor stays on the used item";

  // The next time the member list opens on the last target.
  DecideEntry(page, 0);
  // The page remembered the target, so the focus is on the second panel without a key press.
  EXPECT_EQ(page->charaList->focus, Panel(page, 1));
}

TEST_F(UseItemTest, BackReturnsToTheListOnTheSameItemAndThenCloses) {
  // Taken before the opening, so the check at the end can tell whether a window was left behind.
  const uint32_t pooled = WindowPoolCount();
  CKrQuiItemMenuTop* menu = OpenItems();
  ASSERT_NE(menu, nullptr);
  CKrQuiUseItemMenu* page = menu->usePage;
  DecideEntry(page, 1);
  EXPECT_EQ(page->itemButton->entryId, 11);
  ASSERT_EQ(page->step, 1);
  ClearLogs();
  PressAction("Back");
  Tick(8);
  EXPECT_EQ(page->step, 0);
  EXPECT_EQ(page->itemList->GetCursorItem(), 11);
  EXPECT_EQ(page->itemList->IsActive(), 1);
  EXPECT_EQ(menu->tab->IsActive(), 1);
  EXPECT_EQ(main.itemCounts[11], 1) << "nothing was used";
  // The first Back leaves just the member step; the menu itself closes on the second.
  EXPECT_EQ(Current(), menu);
  PressAction("Back");
  Tick(12);
  EXPECT_EQ(Current(), nullptr);
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(TickUntilPoolHolds(pooled), pooled) << "the menu goes with its item list" << Dump();
}

TEST_F(UseItemTest, TheLastTonicLeavesTheListAndAFallenUserIsRefused) {
  CKrQuiItemMenuTop* menu = OpenItems();
  ASSERT_NE(menu, nullptr);
  CKrQuiUseItemMenu* page = menu->usePage;
  DecideEntry(page, 1);
  ASSERT_EQ(page->step, 1);
  PressAction("Enter");
  Tick(8);
  EXPECT_EQ(Hp(0), 55.0f);
  EXPECT_EQ(main.itemCounts[11], 0);
  // The count fell to 0, so the entry goes and item 14 moves up to index 1. Entry 0 is still item
  // 10.
  EXPECT_EQ(Listed(page), (std::vector<int32_t>{10, 14}));

  // A tap on the fallen member: the sound plays, nothing is used, the list
  // comes back.
  DecideEntry(page, 0);
  ASSERT_EQ(page->step, 1);
  ClearLogs();
  Tap(Panel(page, 2)->TouchRegionId());
  Tick(8);
  // A refusal ends the step just as a use does, with the same sound; the unchanged HP and count
  // tell them apart.
  EXPECT_EQ(page->step, 0);
  EXPECT_EQ(Hp(2), 0.0f);
  EXPECT_EQ(main.itemCounts[10], 2);
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{0}));
  EXPECT_EQ(page->itemList->IsActive(), 1);
}

TEST_F(UseItemTest, TheItemKeyInPlayOpensTheMenuWhereAnItemIsUsedAndBackCloses) {
  PressAction("ItemMenu");
  Tick(8);
  auto* menu = dynamic_cast<CKrQuiItemMenuTop*>(Current());
  ASSERT_NE(menu, nullptr) << Dump();
  EXPECT_EQ(menu->page, 156);
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{51}));
  DecideEntry(menu->usePage, 0);
  ASSERT_EQ(menu->usePage->step, 1);
  PressAction("Enter");
  Tick(8);
  EXPECT_EQ(Hp(0), 80.0f) << "the first member took item_010";
  EXPECT_EQ(main.itemCounts[10], 1);
  PressAction("Back");
  Tick(12);
  EXPECT_EQ(Current(), nullptr);
  EXPECT_EQ(main.window, nullptr);
  // DecideEntry cleared the opening sound 51. What remains is the item's decision, the member's
  // decision and the closing.
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{0, 0, 1}));
}

TEST_F(UseItemTest, AnItemWhoseScriptFindsTheRequestQueueFullIsNotUsedUp) {
  // Fills the queue, so that the next request finds no room. These requests name no character.
  for (int32_t i = 0; i < 127; ++i) ASSERT_TRUE(main.scriptRequests.Append("item:item_011", nullptr));
  CCharMgr* user = game.partyChars.entries[0].character;
  // The item is taken from the stock only when its request gets into the queue; here it does not,
  // so both stay.
  EXPECT_EQ(UseItem(main, 10, user), 0);
  EXPECT_EQ(main.itemCounts[10], 2);
  // Running the queue makes room, so the same call now succeeds. The count drops at the call, and
  // the HP is read after the second run.
  main.scriptRequests.RunScriptRequests(0);
  EXPECT_EQ(UseItem(main, 10, user), 1);
  EXPECT_EQ(main.itemCounts[10], 1);
  main.scriptRequests.RunScriptRequests(0);
  EXPECT_EQ(Hp(0), 50.0f + 30.0f);
}

class MagicItemTest : public ItemMenuTest {
protected:
  // A key item of the group.
  void Key(int32_t id, int32_t group, int32_t count, bool seen = true) {
    ItemRecord& r = Own(id, kKeyItem, 0, 0, count);
    // The group is the second number of the first attribute.
    r.attrs[0] = {45, static_cast<int16_t>(group)};
    // Having obtained an item is kept apart from its count: one seen with none left is still
    // shown, one never seen is not.
    if (seen) main.obtained.Set(id);
  }
  CKrQuiMagicItemMenu* OpenMagic() {
    // Set first, because the menu opens on the page remembered here.
    main.itemMenuOrigin = kItemPageMagic;
    CKrQuiItemMenuTop* menu = OpenItems();
    return menu != nullptr ? menu->magicPage : nullptr;
  }
};

TEST_F(MagicItemTest, EachGroupShowsItsLaterOwnedItemAndUnseenOnesAreDisabled) {
  Key(20, 700, 1);
  Key(21, 701, 0, false);  // never obtained
  Key(22, 702, 0);         // obtained, none left
  Key(23, 700, 1);         // the group of 20, later in the order
  Key(24, 703, 1);
  Key(25, 700, 1);         // the latest of the group
  Sort();
  CKrQuiMagicItemMenu* page = OpenMagic();
  ASSERT_NE(page, nullptr);
  // The buttons follow the key items 20 to 25 in order, and each gives the latest owned item of
  // its group. Items 20, 23 and 25 share group 700, so buttons 0, 3 and 5 all hold 25.
  EXPECT_EQ(std::vector<int32_t>(page->ids, page->ids + 6), (std::vector<int32_t>{25, -1, 22, 25, 24, 25}));
  struct Case {
    int32_t button;
    int32_t enabled;
    bool shown;
    uint32_t colour;
  };
  for (const Case& c : {Case{0, 1, true, 0xFFFFFFFFu}, Case{1, 0, false, 0xFFFFFFFFu}, Case{2, 0, true, 0xFF7F7F7Fu},
                        Case{4, 1, true, 0xFFFFFFFFu}}) {
    EXPECT_EQ(page->buttons[c.button]->enabled, c.enabled) << c.button;
    MagicItemLook look;
    LookMagicItem(main, page->ids[c.button], &look);
    EXPECT_EQ(look.shown, c.shown) << c.button;
    // An item that is not shown has no colour worth comparing.
    if (c.shown) {
      EXPECT_EQ(look.colour, c.colour) << c.button;
    }
  }
}

TEST_F(MagicItemTest, ChoosingTheActiveItemAgainTurnsItOffAndTheCursorIsRemembered) {
  Key(20, 700, 1);
  Key(24, 703, 1);
  Sort();
  main.itemMenuMagicCursor = 9;  // from outside the buttons: the first
  CKrQuiMagicItemMenu* page = OpenMagic();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->cursor, 0);
  PressAction("Down");
  Tick(8);
  ClearLogs();
  PressAction("Enter");
  Tick(8);
  // The active item is stored as its group, 703, not as the item id 24.
  EXPECT_EQ(main.ActiveFieldItem, 703);
  EXPECT_EQ(main.itemMenuMagicCursor, 1);
  MagicItemLook look;
  LookMagicItem(main, 24, &look);
  EXPECT_TRUE(look.marked);
  LookMagicItem(main, 20, &look);
  EXPECT_FALSE(look.marked);
  PressAction("Enter");
  Tick(8);
  // Enter on the active item clears it to -1, and turning off plays the same sound as turning on.
  EXPECT_EQ(main.ActiveFieldItem, -1);
  LookMagicItem(main, 24, &look);
  EXPECT_FALSE(look.marked) << "the mark goes with the active item";
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{13, 13}));
}

}  // namespace
