// The shop top menu and the shop parts: the services restacked 96 apart,
// the tab bar's categories, the drum, the character list and the money
// panel.
#include <string>
#include <vector>

#include "tests/menu/shop_fixture.h"

namespace {

using shop_screens::Entry;
using shop_screens::Shop;
using shop_screens::Part;

// Checks the shop's top menu and the parts its screens are built from: tab bar, quantity drum,
// character list, money panel and materials pane. The top menu is opened whole, while the parts
// are made alone by the shop_screens helpers or by hand, so their methods can be called without a
// screen around them. Both read the current shop, the item records and the party from the
// fixture's game state. That state therefore has to be written before a menu opens or the tabs are
// set up, and tab tests call SetupTabs again after each change.
class ShopMenuTest : public ShopTest {
protected:
  CKrQuiShopTopMenu* OpenTop() { return Opened<CKrQuiShopTopMenu>("SHOPTOPMENU"); }
  static CKrQuiWindowBase* Button(CKrQuiWindowBase* menu, int32_t service) {
    // Looks the button up by its name in the service table, so it is found wherever the menu has
    // moved it.
    return menu->FindByName(kShopServiceTable[service].button, 0);
  }
};

// The offered buttons are sorted by their layout height and restacked from the smallest y of all
// eight. In the second case that is 90: sell, laid out highest, stands at 90 and buy at 186. With
// all rows at 70 the order falls back to the table's, giving 70, 166 and 262 for services 2, 6 and
// 7.
TEST_F(ShopMenuTest, OfferedServicesStackDownFromTheTopmostButtonNinetySixApart) {
  struct Case {
    const char* what;
    std::vector<float> rows;     // layout y of the eight buttons in table order
    uint32_t services;
    std::vector<int32_t> order;  // the offered services, top down
  };
  const Case cases[] = {
      {"buy and sell", {100, 150, 200, 250, 300, 350, 400, 450}, kShopBuy | kShopSell, {0, 7}},
      {"sell laid out above buy", {300, 150, 200, 250, 120, 350, 400, 90}, kShopBuy | kShopSell, {7, 0}},
      // Buttons on one level keep the table's order.
      {"all on one level", {70, 70, 70, 70, 70, 70, 70, 70}, kShopSell | kShopTemper | kShopMix2, {2, 6, 7}},
  };
  for (const Case& c : cases) {
    // The fixture lays the buttons out from these rows, so they must be set before the menu opens.
    rows_ = c.rows;
    Shops({{5, c.services}}, 5);
    CKrQuiShopTopMenu* menu = OpenTop();
    ASSERT_NE(menu, nullptr) << c.what;
    float top = c.rows[0];
    for (float y : c.rows) top = std::min(top, y);
    for (size_t i = 0; i < c.order.size(); ++i) {
      EXPECT_EQ(Button(menu, c.order[i])->params.y, top + 96.0f * static_cast<float>(i)) << c.what << " " << i;
      EXPECT_NE(Button(menu, c.order[i])->visible, 0) << c.what;
    }
    for (int32_t s = 0; s < kShopServices; ++s) {
      if ((c.services & kShopServiceTable[s].bit) == 0) {
        EXPECT_EQ(Button(menu, s)->visible, 0) << c.what << " " << s;
      }
    }
    // The menu starts on the service at the top of the stack, which in the second case is sell and
    // not the table's first.
    EXPECT_EQ(menu->currentService, Button(menu, c.order[0])) << c.what;
    WindowDestroyAll();
  }
}

// With no shop found for the id, currentShop is null. The menu must still open, with every button
// and preview hidden, and Back must close it.
TEST_F(ShopMenuTest, WithoutAShopNoServiceShowsAndOnlyExitActs) {
  Shops({}, 1);
  ASSERT_EQ(main.currentShop, nullptr);
  CKrQuiShopTopMenu* menu = OpenTop();
  ASSERT_NE(menu, nullptr);
  for (int32_t s = 0; s < kShopServices; ++s) {
    EXPECT_EQ(Button(menu, s)->visible, 0) << s;
    EXPECT_EQ(menu->previews[s]->visible, 0) << s;
  }
  ClearLogs();
  PressAction("Back");
  Tick(8);
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{1});
  EXPECT_EQ(Current(), nullptr) << "the top menu closed";
}

// The preview applies the second service's rule: item 10 is listed because mineral 400 is owned,
// and item 11 is dropped for want of 401. Both are key items, so the list also shows that this
// category is the one previewed.
TEST_F(ShopMenuTest, TheSecondMixingPreviewListsItsOffersOfTheMagicCategory) {
  Item(10, 127, 50);  // a key item: category 16
  Item(11, 127, 50);
  Item(400, 135, 1, 2);
  Recipe(10, {{400, 1}}, 20);
  Recipe(11, {{401, 1}}, 20);  // its first material is not owned
  Shops({{5, kShopMix2, {}, {{10}, {11}}}}, 5);
  CKrQuiShopTopMenu* menu = OpenTop();
  ASSERT_NE(menu, nullptr);
  auto* preview = dynamic_cast<CKrQuiShopMixMenuSub*>(menu->FindByName("MMIXMENU", 0));
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(Listed(preview->itemList), std::vector<int32_t>{10});
  EXPECT_NE(preview->visible, 0);
  EXPECT_EQ(preview->active, 0) << "a preview takes no input";
}

TEST_F(ShopMenuTest, DecidingAServiceOpensItsScreenAndClosingItRefreshesTheTopMenu) {
  Item(10, 124, 5);
  Shops({{5, kShopBuy | kShopSell, {{10}}}}, 5);
  CKrQuiShopTopMenu* menu = OpenTop();
  ASSERT_NE(menu, nullptr);
  // Counted with just the top menu open, so returning to this number later means that the closed
  // screen has given back its windows, its item list included.
  const uint32_t pooled = WindowPoolCount();
  ClearLogs();
  Tap(Button(menu, 0)->TouchRegionId());
  Tick(8);
  auto* buy = Screen<CKrQuiShopBuyMenu>();
  ASSERT_NE(buy, nullptr) << Dump();
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{0});
  main.PartyMoney = 77;
  PressAction("Back");
  Tick(8);
  EXPECT_EQ(Current(), menu);
  EXPECT_NE(menu->visible, 0);
  EXPECT_EQ(TickUntilPoolHolds(pooled), pooled) << "the screen goes with its item list" << Dump();
  // A single tick is run, enough for the touched service to become the current one.
  Tap(Button(menu, 7)->TouchRegionId());
  Tick();
  EXPECT_EQ(menu->currentService, Button(menu, 7)) << "the touched service's preview";
}

// ---- the tab bar ----

class ShopTabTest : public ShopTest {
protected:
  CKrQuiShopTab* tab_ = nullptr;
  // The tab bar is made without a screen, after a shop with buying has been set up for it to read.
  void SetUp() override {
    ShopTest::SetUp();
    Shops({{5, kShopBuy}}, 5);
    tab_ = shop_screens::Tab();
  }
  // Only the first tabCount entries of the array belong to the current setup.
  std::vector<int32_t> Tabs() const { return {tab_->categories, tab_->categories + tab_->tabCount}; }
};

// The bar has one tab for each category found among the goods, in category order and without
// duplicates. Conditions are not looked at, so a tab can exist whose list would be empty. No goods
// at all still gives one tab, category 0, so that there is a current category.
TEST_F(ShopTabTest, BuyingTabsCountEveryGoodsEntryAndOneOrNoneShowsNoArrows) {
  Item(10, 124, 5);   // consumable
  Item(11, 1, 5);     // weapon
  Item(12, 137, 5);   // beast material
  // A condition the flags here do not meet: flag 7 is not 99.
  const std::pair<uint32_t, uint32_t> never = {7, 99};
  struct Case {
    const char* what;
    std::vector<Entry> goods;
    std::vector<int32_t> tabs;
  };
  const Case cases[] = {
      {"three categories in category order", {{12}, {10}, {11}}, {0, 1, 6}},
      {"one category", {{11}, {11}}, {1}},
      {"a category whose goods all fail keeps its tab", {{12, {never}}, {11}}, {1, 6}},
      {"none gives the tool tab", {}, {0}},
  };
  for (const Case& c : cases) {
    Shops({{5, kShopBuy, c.goods}}, 5);
    tab_->SetupTabs(0, -1);
    EXPECT_EQ(Tabs(), c.tabs) << c.what;
    const auto n = static_cast<float>(c.tabs.size());
    CKrQuiWindowBase* left = tab_->FindByName("LBTN", 0);
    // The row is centred by its number of tabs. With three, the left arrow is at 492 - 246 = 246
    // and the tabs at 254, 336 and 418; with one, the arrow is at 410 and the tab at 418.
    EXPECT_EQ(left->params.x, 492.0f - 82.0f * n) << c.what;
    EXPECT_EQ(left->visible != 0, c.tabs.size() >= 2) << c.what;
    EXPECT_EQ(tab_->FindByName("RBTN", 0)->visible != 0, c.tabs.size() >= 2) << c.what;
    // The buttons are indexed by category and not by position: the third tab of the first case is
    // buttons[6], at 418.
    for (size_t i = 0; i < c.tabs.size(); ++i)
      EXPECT_EQ(tab_->buttons[c.tabs[i]]->params.x, 500.0f - 82.0f * n + 82.0f * static_cast<float>(i)) << c.what;
    for (int32_t k = 0; k < kShopCategories; ++k) {
      const bool used = std::find(c.tabs.begin(), c.tabs.end(), k) != c.tabs.end();
      // Buttons of categories without a tab must be hidden, or one left over from the previous
      // case would still show.
      if (!used) {
        EXPECT_EQ(tab_->buttons[k]->visible, 0) << c.what << " " << k;
      }
    }
  }
}

// With two tabs, two steps forward go to the second and wrap to the first, with a sound for each.
// With a single tab the wrap ends where it began, so nothing sounds.
TEST_F(ShopTabTest, PagingWrapsAndSoundsOnlyWhenThePositionChanges) {
  Item(10, 124, 5);
  Item(11, 1, 5);
  struct Case {
    std::vector<Entry> goods;
    std::vector<int32_t> sounds;
  };
  for (const Case& c : {Case{{{10}, {11}}, {2, 2}}, Case{{{11}}, {}}}) {
    Shops({{5, kShopBuy, c.goods}}, 5);
    tab_->SetupTabs(0, -1);
    tab_->SelectCategory(0);
    ClearLogs();
    for (int32_t i = 0; i < 2; ++i) {
      tab_->NextTab();
      Tick();
    }
    EXPECT_EQ(tab_->currentTab, 0);
    EXPECT_EQ(SoundIds(), c.sounds);
  }
  Shops({{5, kShopBuy, {{10}, {11}}}}, 5);
  tab_->SetupTabs(0, -1);
  tab_->SelectCategory(0);
  tab_->PrevTab();
  EXPECT_EQ(tab_->CurrentCategory(), 1) << "back from the first tab to the last";
  // Setting the tabs up again looks for the category that was current, not for its position. When
  // that category has no goods left, the bar falls back to the first tab.
  tab_->SetupTabs(0, -1);
  EXPECT_EQ(tab_->CurrentCategory(), 1) << "the remembered category stays current";
  Shops({{5, kShopBuy, {{10}}}}, 5);
  tab_->SetupTabs(0, -1);
  EXPECT_EQ(tab_->currentTab, 0) << "a category gone: the first tab";
}

// The third number of an entry limits which setup kind takes it. Item 11 with 8 shows for kind 3,
// item 10 with 16 shows for kind 4, and item 12 with 0 shows for all three kinds tried.
TEST_F(ShopTabTest, MixingTabsSkipRecipesOfAnotherService) {
  Item(10, 124, 5);
  Item(11, 1, 5);
  Item(12, 56, 5);
  Shops({{5, kShopMix1, {}, {{10, {}, 16}, {11, {}, 8}, {12, {}, 0}}}}, 5);
  struct Case {
    int32_t kind;
    std::vector<int32_t> tabs;
  };
  for (const Case& c : {Case{3, {1, 3}}, Case{4, {0, 3}}, Case{7, {3}}}) {
    tab_->SetupTabs(c.kind, -1);
    EXPECT_EQ(Tabs(), c.tabs) << c.kind;
  }
  // Item 11 was the sole source of category 1, so leaving it out removes that tab.
  tab_->SetupTabs(3, 11);
  EXPECT_EQ(Tabs(), std::vector<int32_t>{3}) << "the excluded item marks nothing";
}

// Equipment counts as material if it is of the tempered piece's category and has a level byte
// above 1; minerals and beast parts need just one above 0. For weapon 20, weapon 21 falls short
// with 1 and armour 22 is of the wrong category, which leaves tabs 5 and 6. For armour 26, armour
// 22 adds tab 2. Plant 25 has no level and gives no tab.
TEST_F(ShopTabTest, TheMaterialStepOffersTemperedPiecesOfTheSameCategoryAndMineralsWhileRestricted) {
  Item(20, 1, 5, 1);                        // the weapon being tempered
  Item(21, 1, 5, 1).levels[3] = 1;          // every byte at most 1
  Item(22, 32, 5, 1).levels[0] = 2;         // armour with a byte above 1
  Item(23, 135, 5, 1).levels[7] = 1;        // mineral
  Item(24, 137, 5, 1).levels[0] = 1;        // beast
  Item(25, 139, 5, 1);                      // plant with no byte above 0
  struct Case {
    const char* what;
    int32_t excluded;
    int32_t restricted;
    std::vector<int32_t> tabs;
  };
  const Case cases[] = {
      {"armour is never a weapon's material", 20, 0, {5, 6}},
      {"armour for armour", 26, 0, {2, 5, 6}},
      {"minerals only while restricted", 26, 1, {5}},
  };
  Item(26, 40, 5, 1);
  for (const Case& c : cases) {
    game.materialRestriction = c.restricted;
    tab_->SetupTabs(8, c.excluded);
    EXPECT_EQ(Tabs(), c.tabs) << c.what;
  }
  // Raising the byte from 1 to 2 crosses the limit for equipment, and the weapon tab appears.
  game.items.records[21].levels[3] = 2;
  // The last case left the restriction on, which would hide all but the minerals.
  game.materialRestriction = 0;
  tab_->SetupTabs(8, 20);
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{1, 5, 6})) << "a weapon with a byte above 1";
}

// ---- the drum ----

TEST_F(ShopTest, TheDrumStepsByOneAndTenWithinItsRangeAndTicksEachWholeNumber) {
  // Up and Down move by one, Left adds ten and Right takes ten away, each stopping at the ends of
  // the range: 22 plus ten stops at 25, and 4 less ten stops at 1. A step that changes the value
  // ticks once however far it goes, and one against the end is silent.
  CKrQuiShopDrumMenu* drum = shop_screens::Drum();
  ASSERT_NE(drum, nullptr);
  drum->Show(1, 1, 1);
  drum->SetActive(1, 1, 1);
  drum->Start(1, 25, 1.0f);
  struct Step {
    const char* action;
    int32_t value;
    std::vector<int32_t> sounds;
  };
  const Step steps[] = {
      {"Up", 2, {3}}, {"Left", 12, {3}}, {"Left", 22, {3}}, {"Left", 25, {3}},
      {"Left", 25, {}}, {"Right", 15, {3}}, {"Down", 14, {3}}, {"Right", 4, {3}}, {"Right", 1, {3}}, {"Down", 1, {}},
  };
  for (const Step& s : steps) {
    ClearLogs();
    PressAction(s.action);
    Tick(3);
    EXPECT_EQ(drum->Value(), s.value) << s.action;
    // The value is a float that moves between numbers, so it is held to the range in itself and
    // not just through the rounded Value().
    EXPECT_GE(drum->value, 1.0f);
    EXPECT_LE(drum->value, 25.0f);
    EXPECT_EQ(SoundIds(), s.sounds) << s.action << " to " << s.value;
  }
  // The value 1 lies below the new range and is pulled up to 3. The shown position follows at
  // once, with no ticks needed.
  drum->SetRange(3, 5);
  EXPECT_EQ(drum->Value(), 3);
  EXPECT_EQ(drum->shown, 3.0f);
}

// A drag is converted to steps by dividing by a length taken from the drum's height. At height 180
// a drag of 30 adds 2 to the starting 1. At height 0 that length would be 0, so the drag must
// leave the value alone.
TEST_F(ShopTest, ADrumOfNoHeightIgnoresDrags) {
  struct Case {
    float height;
    float value;
  };
  // 2 x 30 / ((180 / 2) / 3) = 2.
  for (const Case& c : {Case{180.0f, 3.0f}, Case{0.0f, 1.0f}}) {
    CKrQuiShopDrumMenu* drum = shop_screens::Drum(c.height);
    drum->Show(1, 1, 1);
    drum->SetActive(1, 1, 1);
    drum->SetEnabled(1, 1, 1);
    drum->Start(1, 50, 1.0f);
    Tick(6);
    TouchGesture& gesture = game.global->gesture;
    // The gesture record is filled in by hand because the drum takes the drag distance from it and
    // not from OnPointer's arguments.
    gesture.dragRegionId = drum->TouchRegionId();
    gesture.dragState = kGestureContinuing;
    gesture.dragDX = 0.0f;
    gesture.dragDY = 30.0f;
    drum->OnPointer(drum->TouchRegionId(), kGestureDrag, kGestureContinuing, 0);
    EXPECT_FLOAT_EQ(drum->value, c.value) << c.height;
    // Ended here so the next drum does not start in the middle of a drag.
    gesture.dragState = kGestureIdle;
    WindowDestroyAll();
  }
}

// ---- the character list ----

// The list is made with the party order brought up to date: BRASK, who left
// the party, leaves no gap, and LUDMERRA, who joined, follows SIVEL.
TEST_F(ShopTest, EmptyPartySlotsStayHiddenAndAWornAccessorysIconDarkensTheMember) {
  // The party order and the membership flag are changed together for each member. Making the list
  // below then closes the gap, turning 1, 0, 3, 5 into 1, 3, 5.
  main.PartyOrder[1] = 0;  // BRASK has left
  game.flags.words[414] = 0;
  main.PartyOrder[3] = 5;  // LUDMERRA has joined
  game.flags.words[417] = 1;
  Item(60, 56, 10, 1, 7);  // any member's accessory, icon 7
  Item(61, 56, 10, 0, 7);
  // SIVEL wears item 61, which has the same icon as item 60. The shared icon, not the same item
  // id, is what bars a second one.
  main.members[2].equipIds[kEquipSlotAccessory2] = 61;
  CKrQuiShopCharaList* list = shop_screens::CharaList();
  EXPECT_EQ((std::vector<int32_t>(std::begin(main.PartyOrder), std::end(main.PartyOrder))),
            (std::vector<int32_t>{1, 3, 5, 0, 0, 0}));
  list->Show(1, 1, 1);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(list->parts[i]->visible != 0, i < 3) << i;
  // Hiding and showing the list passes visibility on to its parts, and this must not bring the
  // empty slots back.
  list->Show(0, 1, 1);
  list->Show(1, 0, 1);
  EXPECT_EQ(list->parts[3]->visible, 0) << "hidden whenever the list shows";
  list->SetItem(60, 4, 0);
  list->SetEnabled(1, 1, 1);
  struct Expect {
    int32_t slot;
    bool enabled;
  };
  // After the reordering slot 1 is SIVEL, barred by the worn accessory, and slot 3 is empty. VARO
  // and LUDMERRA in slots 0 and 2 can be chosen.
  for (const Expect& e : {Expect{0, true}, Expect{1, false}, Expect{2, true}, Expect{3, false}}) {
    EXPECT_EQ(list->parts[e.slot]->enabled != 0, e.enabled) << e.slot;
    // The effect is readied on each of these slots, including those that can be chosen. Disabling
    // the whole list takes it away again.
    EXPECT_EQ(list->parts[e.slot]->params.readyEffects, 1u) << "darkened while it cannot be chosen";
  }
  list->SetEnabled(0, 1, 1);
  EXPECT_EQ(list->parts[0]->params.readyEffects, 0u);
}

// ---- the money panel ----

TEST_F(ShopTest, TheMoneyPanelShowsWhatIsLeftInRedBelowZeroAndGrowsWhenRaised) {
  CKrQuiShopMoney* money = shop_screens::Money();
  money->Show(1, 1, 1);
  money->money = 50;
  money->price = 70;
  money->UpdateTexts();
  EXPECT_STREQ(money->moneyText->params.text, "      50G");
  EXPECT_STREQ(money->leftText->params.text, "     -20G");
  EXPECT_EQ(money->leftText->params.textColour, 0xFFFF0000u);
  EXPECT_STREQ(money->totalText->params.text, "     120G");
  EXPECT_NE(money->priceText->visible, 0);
  EXPECT_EQ(money->totalText->visible, 0);
  const float y = money->params.y;
  money->Raise();
  // The panel moves up 64 at once, while its frame grows over the following ticks from 39 to 103,
  // which is the same 64.
  EXPECT_EQ(money->params.y, y - 64.0f);
  Tick(10);
  EXPECT_FLOAT_EQ(money->frame->params.height, 103.0f);
  money->Lower();
  Tick(10);
  EXPECT_FLOAT_EQ(money->frame->params.height, 39.0f);
  EXPECT_EQ(money->params.y, y);
  // The mode decides which pair of figures is visible: the price is hidden and the total takes its
  // place.
  money->SetMode(1, 1);
  EXPECT_EQ(money->priceText->visible, 0);
  EXPECT_NE(money->totalText->visible, 0);
}

TEST_F(ShopMenuTest, TheCaptionFollowsTheFocusedService) {
  Shops({{5, kShopBuy | kShopSell | kShopTemper}}, 5);
  CKrQuiShopTopMenu* menu = OpenTop();
  ASSERT_NE(menu, nullptr);
  struct Case {
    const char* button;
    const char* title;
    const char* body;
  };
  for (const Case& c : {Case{"BUYBTN", "C155", ""}, Case{"SELLBTN", "C156", ""}, Case{"TEMPERBTN", "C158", ""},
                        Case{"HELPBTN", "C153", "C154"}}) {
    CKrQuiWindowBase* button = menu->FindByName(c.button, 0);
    // The menu's focus pointer and the button's own focused state are both set by hand, as no
    // input is simulated to do it. The help button is included because it has a body text as well
    // as a title.
    menu->focus = button;
    button->SetFocused(1, 0);
    Tick();
    EXPECT_STREQ(menu->caption->title, c.title) << c.button;
    EXPECT_STREQ(menu->caption->text, c.body) << c.button;
    EXPECT_EQ(menu->captionPart, button->params.partId);
    EXPECT_EQ(menu->currentService, button) << "the focused part's preview";
  }
}

// The needed count is the recipe's times the quantity. Two of Ore against 3 is short and gets the
// #900c prefix; seven of Hide against 6 is enough and keeps #999c. A material of id -1 or with a
// count of 0 leaves its row blank without moving the later ones up, and item -1 blanks the whole
// pane.
TEST_F(ShopTest, TheMaterialsPaneShowsOwnedAgainstNeededInRedWhenShort) {
  Item(20, 124, 0);
  Item(400, 135, 0, 2).name = "Ore";
  Item(401, 137, 0, 7).name = "Hide";
  Recipe(20, {{400, 3}, {-1, 5}, {401, 3}, {402, 0}}, 10);
  auto* info = MakeWindow<CKrQuiShopMixInfo>(WindowBlock("MIXINFO"));
  // The pane's children are made by name, a name and a count for each of four materials, and must
  // be attached before SetItem has anything to fill.
  std::vector<CKrQuiWindowBase*> parts = {Part<CKrQuiWindowBase>("ITEMNAME")};
  for (int32_t n = 1; n <= 4; ++n) {
    parts.push_back(Part<CKrQuiWindowBase>(("MATNAME" + std::to_string(n)).c_str()));
    parts.push_back(Part<CKrQuiWindowBase>(("MATNUM" + std::to_string(n)).c_str()));
  }
  camp_screens::Children(info, parts);
  struct Case {
    int32_t item;
    int32_t quantity;
    std::vector<std::string> texts;  // ITEMNAME, then name and count of each material
  };
  const Case cases[] = {
      {20, 1, {"Thing", "Ore", "#900c  2/  3", "", "", "Hide", "#999c  7/  3", "", ""}},
      {20, 2, {"Thing x2", "Ore", "#900c  2/  6", "", "", "Hide", "#999c  7/  6", "", ""}},
      {-1, 1, {"", "", "", "", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    info->SetItem(c.item, c.quantity);
    std::vector<std::string> texts = {info->itemName->params.text};
    for (int32_t n = 0; n < 4; ++n) {
      texts.push_back(info->materialNames[n]->params.text);
      texts.push_back(info->materialCounts[n]->params.text);
    }
    EXPECT_EQ(texts, c.texts) << c.item << " x" << c.quantity;
  }
}

}  // namespace
