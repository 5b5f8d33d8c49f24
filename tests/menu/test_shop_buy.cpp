// Buying and mixing: the drum's range from money, room, materials and free
// extra slots; the question, the payment, the items given and the equip
// step; the offers of each list.
#include <string>
#include <vector>

#include "tests/menu/shop_fixture.h"

namespace {

using shop_screens::Entry;
using shop_screens::Shop;

// Drives the buying and mixing screens with simulated input and checks the step, money, item
// counts, sounds and dialogs that result. A test writes its items and then the shop, sets the
// party's money, opens the screen from the top menu, picks an entry to reach the quantity step and
// confirms it to reach the question. Buying may go on to an equip step, after which the screen
// browses again. Records, counts, flags and money live in the fixture's game state, so loops over
// cases rewrite what they depend on and destroy their windows. Sound and dialog logs accumulate,
// which is why they are cleared just before the action under test.
class ShopBuyTest : public ShopTest {
protected:
  // The top menu, then the service of the part id opened over it.
  template <class T>
  T* OpenService(int32_t service) {
    // A top menu that fails to open gives null here, and the tests assert on the returned screen
    // instead of crashing inside the helper.
    auto* top = Opened<CKrQuiShopTopMenu>("SHOPTOPMENU");
    if (top == nullptr) return nullptr;
    // The service is an index into the service table: the tests pass 0 for buying and 1 or 2 for
    // the two mixing services.
    CKrQuiWindowBase* button = top->FindByName(kShopServiceTable[service].button, 0);
    // The decision goes straight into the menu's pending slot, with no touch or key involved. The
    // ticks after it give the menu time to act on it and open the service's screen.
    top->pending.Set(button->params.partId, 3, button);
    Tick(8);
    return Screen<T>();
  }
  CKrQuiShopBuyMenu* OpenBuy() { return OpenService<CKrQuiShopBuyMenu>(0); }
  // Decides the entry and lets the screen settle.
  void Pick(CKrQuiShopBuyMenu* screen, int32_t entry) {
    DecideEntry(screen->itemList, entry);
    Tick(8);
  }
  // Confirming the drum raises the question, and the same ticks carry its answer through payment.
  // Unless AnswerDialogs has queued another answer, the dialog is answered with yes.
  void Confirm() {
    PressAction("Enter");
    Tick(8);
  }
};

// The maximum is the smaller of what the money pays for and what the stack still holds. Money 250
// at price 100 gives 2 although 9 would fit; with 8 of 9 owned the room gives 1. A price of 0
// cannot be divided by, so the room alone counts: 9 - 3 = 6.
TEST_F(ShopBuyTest, TheDrumRunsFromOneToWhatMoneyAndRoomAllow) {
  struct Case {
    const char* what;
    uint32_t money;
    int32_t price;
    int32_t owned;  // of a limit of 9
    int32_t maximum;
  };
  const Case cases[] = {
      {"money 250, price 100, room 9", 250, 100, 0, 2},
      {"room 1", 250, 100, 8, 1},
      {"price 0: the room", 0, 0, 3, 6},
  };
  for (const Case& c : cases) {
    Item(10, 1, c.price, c.owned);
    Shops({{5, kShopBuy, {{10}}}}, 5);
    main.PartyMoney = c.money;
    CKrQuiShopBuyMenu* screen = OpenBuy();
    ASSERT_NE(screen, nullptr) << c.what << Dump();
    // Opening the screen makes its own log entries; clearing them leaves just the sound of the
    // pick.
    ClearLogs();
    Pick(screen, 0);
    EXPECT_EQ(screen->step, kShopQuantity) << c.what;
    EXPECT_EQ(screen->drum->minimum, 1) << c.what;
    EXPECT_EQ(screen->drum->maximum, c.maximum) << c.what;
    EXPECT_EQ(screen->drum->Value(), 1) << c.what;
    EXPECT_EQ(SoundIds(), std::vector<int32_t>{0}) << c.what;
    // The quantity step swaps the item list for the number panel and raises the money panel, so
    // all three are checked together.
    EXPECT_NE(screen->numSelect->visible, 0) << c.what;
    EXPECT_EQ(screen->itemList->visible, 0) << c.what;
    EXPECT_EQ(screen->money->raised, 1) << c.what;
    // The next case opens a new top menu, so nothing of this one may stay behind.
    WindowDestroyAll();
  }
}

// Each case fails exactly one condition: 99 against a price of 100, 9 owned of 9, or no free extra
// record for a prepared copy. The other conditions are met, so the notice shown identifies the
// check that refused.
TEST_F(ShopBuyTest, RefusalsPlaySixShowTheirNoticeAndKeepBrowsing) {
  struct Case {
    const char* what;
    uint32_t money;
    int32_t owned;
    int32_t item;
    bool extraFull;
    std::string notice;
  };
  const Case cases[] = {
      {"too little money", 99, 0, 10, false, "No money"},
      {"no room", 1000, 9, 10, false, "No room"},
      // A prepared copy needs a free extra slot: refused before paying.
      {"a full extra area", 1000, 0, 1000, true, "No room"},
  };
  for (const Case& c : cases) {
    Item(10, 1, 100, c.owned);
    // A record with an id counts as taken. Clearing each one first also undoes the case before, so
    // the area is either completely full or empty before the offered copy is added.
    for (int32_t id = kCatalogueItemCount; id < kExtraItemLimit; ++id) {
      ClearExtraItemRecord(&game.items.records[id]);
      if (c.extraFull) game.items.records[id].id = 10;
    }
    // A prepared copy of item 10, which is not held.
    game.items.records[1000] = game.items.records[10];
    Sort();
    Shops({{5, kShopBuy, {{static_cast<uint32_t>(c.item)}}}}, 5);
    main.PartyMoney = c.money;
    CKrQuiShopBuyMenu* screen = OpenBuy();
    ASSERT_NE(screen, nullptr) << c.what;
    // An entry that cannot be bought is still listed; the refusal comes when it is decided.
    ASSERT_EQ(Listed(screen->itemList), std::vector<int32_t>{c.item}) << c.what;
    ClearLogs();
    Pick(screen, 0);
    EXPECT_EQ(screen->step, kShopBrowsing) << c.what;
    EXPECT_EQ(SoundIds(), std::vector<int32_t>{6}) << c.what;
    ASSERT_EQ(Dialogs().size(), 1u) << c.what;
    EXPECT_EQ(Dialogs()[0].message, c.notice) << c.what;
    // The money is compared with its starting value to show that the refusal came before any
    // payment.
    EXPECT_EQ(main.PartyMoney, c.money) << c.what;
    WindowDestroyAll();
  }
}

// Two steps up from 1 give 3, and 3 x 70 = 210, so 500 leaves 290. The question is asked twice,
// answered first with no and then with yes, to show that a refusal changes neither the drum nor
// the money.
TEST_F(ShopBuyTest, BuyingThreeAsksWithTheTotalPaysItAndGivesThree) {
  Item(10, 124, 70);  // a consumable: nobody equips it
  Shops({{5, kShopBuy, {{10}}}}, 5);
  main.PartyMoney = 500;
  CKrQuiShopBuyMenu* screen = OpenBuy();
  ASSERT_NE(screen, nullptr);
  Pick(screen, 0);
  ASSERT_EQ(screen->step, kShopQuantity);
  // Each press gets its own ticks, so the drum takes two separate steps.
  for (int32_t i = 0; i < 2; ++i) {
    PressAction("Up");
    Tick(3);
  }
  EXPECT_EQ(screen->drum->Value(), 3);
  EXPECT_EQ(screen->money->price, 210) << "the panel follows the drum";
  ClearLogs();
  // Queues a no for the next question. The second Confirm queues nothing and so gets yes.
  AnswerDialogs({0});
  Confirm();
  EXPECT_EQ(screen->step, kShopQuantity) << "no keeps the quantity step";
  EXPECT_EQ(screen->drum->Value(), 3);
  EXPECT_EQ(main.PartyMoney, 500u);
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].message, "Buy Thing x3 for 210G?");
  ClearLogs();
  Confirm();
  EXPECT_EQ(main.PartyMoney, 290u);
  EXPECT_EQ(main.itemCounts[10], 3);
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{0, 0, 12})) << "the decision, the dialog's yes, the payment";
  EXPECT_EQ(screen->step, kShopBrowsing);
  // The panel holds its own copy of the money, which must be refreshed after the payment.
  EXPECT_EQ(screen->money->money, 290);
}

TEST_F(ShopBuyTest, APreparedCopyCanBeBoughtOnceAndBecomesANewCopy) {
  Item(10, 7, 30);  // a weapon nobody in the party wields: no equip step
  // A tempered copy of catalogue item 10, which nobody holds: the offered
  // record itself is no copy of the party's.
  game.items.records[1000] = game.items.records[10];
  // This level tells the copy apart from plain item 10, so the later check proves that the
  // purchase copies the offered record and not the catalogue one.
  game.items.records[1000].levels[0] = 4;
  Sort();
  Shops({{5, kShopBuy, {{1000}}}}, 5);
  main.PartyMoney = 100;
  CKrQuiShopBuyMenu* screen = OpenBuy();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(Listed(screen->itemList), std::vector<int32_t>{1000});
  Pick(screen, 0);
  ASSERT_EQ(screen->step, kShopQuantity) << "refused with nothing held";
  // Money 100 at price 30 would pay for three, but a prepared copy is limited to one.
  EXPECT_EQ(screen->drum->maximum, 1);
  Confirm();
  EXPECT_EQ(screen->step, kShopBrowsing);
  EXPECT_EQ(main.PartyMoney, 70u);
  // The purchase takes a free extra record, here 1001, and the count goes to that record. The
  // offered record 1000 stays as the shop's sample.
  EXPECT_EQ(game.items.records[1001].id, 10);
  EXPECT_EQ(game.items.records[1001].levels[0], 4);
  EXPECT_EQ(main.itemCounts[1001], 1);

  // Held now, it has no more room.
  ClearLogs();
  Pick(screen, 0);
  EXPECT_EQ(screen->step, kShopBrowsing);
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{6});
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].message, "No room");
}

// The equip step depends on whether a party member can use the item, not on its being equipment.
// Item 10 is paid for and added but returns to browsing; item 11 stops at the member choice.
TEST_F(ShopBuyTest, WhoCanWearTheBuyDecidesTheEquipStep) {
  Item(10, 7, 10);   // only member 6 wields it: nobody in the party
  Item(11, 48, 10);  // of VARO, BRASK and SIVEL only SIVEL wears it
  Shops({{5, kShopBuy, {{10}, {11}}}}, 5);
  main.PartyMoney = 100;
  CKrQuiShopBuyMenu* screen = OpenBuy();
  ASSERT_NE(screen, nullptr);
  Pick(screen, 0);
  Confirm();
  EXPECT_EQ(screen->step, kShopBrowsing) << "a weapon nobody can use";
  EXPECT_EQ(main.itemCounts[10], 1);

  // The weapon and the armour fall in different categories, so item 11 is on the next tab.
  PressAction("PageR");
  Tick(8);
  ASSERT_EQ(Listed(screen->itemList), std::vector<int32_t>{11});
  Pick(screen, 0);
  Confirm();
  ASSERT_EQ(screen->step, kShopEquipChoice);
  for (int32_t slot = 0; slot < 3; ++slot)
    EXPECT_EQ(screen->charaList->parts[slot]->enabled != 0, slot == 2) << slot;
  ClearLogs();
  CKrQuiWindowBase* brask = screen->charaList->parts[1];
  // The decision is set on the disabled member directly, so it is the screen's own refusal that is
  // tested. The step must stay open for another choice.
  screen->pending.Set(brask->params.partId, 3, brask);
  Tick();
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{6}) << "a member who cannot wear it";
  EXPECT_EQ(screen->step, kShopEquipChoice);
  ClearLogs();
  CKrQuiWindowBase* sivel = screen->charaList->parts[2];
  screen->pending.Set(sivel->params.partId, 3, sivel);
  Tick(8);
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{13});
  EXPECT_EQ(main.members[2].equipIds[kEquipSlotArmour], 11);
  // Wearing takes the piece out of the inventory: the count was 1 after buying and is 0 once SIVEL
  // has it on.
  EXPECT_EQ(main.itemCounts[11], 0) << "the bought one is worn";
  EXPECT_EQ(screen->step, kShopBrowsing);
}

// The bought item carries 740 as the value of an attribute. With field item 740 held the purchase
// sets the flag; with 741 held nothing matches and it stays 0.
TEST_F(ShopBuyTest, BuyingAnItemOfTheHeldFieldItemsAttributeSetsItsBoost) {
  struct Case {
    int16_t held;
    uint16_t flag;
  };
  for (const Case& c : {Case{740, 1}, Case{741, 0}}) {
    Item(10, 124, 5).attrs[2] = {45, 740};
    Shops({{5, kShopBuy, {{10}}}}, 5);
    main.PartyMoney = 100;
    main.ActiveFieldItem = c.held;
    // Cleared for each case, since the first one leaves it at 1 and the second expects 0.
    main.heldItemFlag = 0;
    CKrQuiShopBuyMenu* screen = OpenBuy();
    ASSERT_NE(screen, nullptr);
    Pick(screen, 0);
    Confirm();
    EXPECT_EQ(main.heldItemFlag, c.flag) << c.held;
    WindowDestroyAll();
  }
}

// An offer is listed when each of its conditions finds its flag word equal to the wanted value.
// Item 10 wants 3 and finds 3; item 11 wants 4 and is dropped. Item 12 stays because flag ids of 0
// or below are ignored. Item 13 compares a negative value by its bits. Flag 5000 reads 0, so item
// 14 passes and item 15 does not.
TEST_F(ShopBuyTest, OffersFollowTheirConditionsAndFlagIdsPastTheTableReadZero) {
  // All six share one kind and therefore one tab, so a single list shows the whole result.
  for (int32_t id = 10; id < 16; ++id) Item(id, 124, 5);
  game.flags.words[7] = 3;
  game.flags.words[8] = static_cast<uint32_t>(-2);
  const Shop shop{5,
                  kShopBuy,
                  {{10, {{7, 3}}},
                   {11, {{7, 4}}},
                   {12, {{0, 99}, {static_cast<uint32_t>(-5), 99}}},
                   {13, {{8, static_cast<uint32_t>(-2)}}},
                   {14, {{5000, 0}}},
                   {15, {{5000, 1}}}}};
  Shops({shop}, 5);
  CKrQuiShopBuyMenu* screen = OpenBuy();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(Listed(screen->itemList), (std::vector<int32_t>{10, 12, 13, 14}));
}

// ---- mixing ----

class ShopMixTest : public ShopBuyTest {
protected:
  // Item 20 takes three of mineral 400 and a fee of 40 for each one made. Seven minerals are owned
  // and no beast material 401, and the tests below build on these counts.
  void SetUp() override {
    ShopBuyTest::SetUp();
    Item(400, 135, 0, 7);  // mineral
    Item(401, 137, 0, 0);  // beast
    Item(20, 124, 0);
    Recipe(20, {{400, 3}}, 40);
  }
};

// Materials limit the drum here: 7 / 3 gives 2, while 1000 would pay the fee 25 times. Making two
// uses 6 minerals and leaves 1, and costs 2 x 40, leaving 920.
TEST_F(ShopMixTest, MixingTwoOfThreeEachTakesSixOfSeven) {
  Shops({{5, kShopMix1, {}, {{20}}}}, 5);
  main.PartyMoney = 1000;
  auto* screen = OpenService<CKrQuiShopMixMenu>(1);
  ASSERT_NE(screen, nullptr) << Dump();
  Pick(screen, 0);
  ASSERT_EQ(screen->step, kShopQuantity);
  EXPECT_EQ(screen->drum->maximum, 2) << "7 / 3";
  PressAction("Up");
  Tick(3);
  // The needed number is for the whole quantity, so it goes from 3 to 6 when the drum turns to 2.
  EXPECT_STREQ(screen->mixInfo->materialCounts[0]->params.text, "#999c  7/  6");
  EXPECT_STREQ(screen->mixInfo->itemName->params.text, "Thing x2");
  ClearLogs();
  Confirm();
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].message, "Make Thing x2 by S172?");
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{0, 0, 14})) << "the decision, the dialog's yes, the mixing";
  EXPECT_EQ(main.itemCounts[400], 1);
  EXPECT_EQ(main.itemCounts[20], 2);
  EXPECT_EQ(main.PartyMoney, 920u);
}

// Two minerals do not make up one set of three, and 30 owned of 30 leaves no room. Money 1000 is
// ample in both cases, so neither refusal can come from the fee.
TEST_F(ShopMixTest, MixingRefusesMissingMaterialsAndAFullStack) {
  struct Case {
    const char* what;
    int32_t owned;    // of the material
    int32_t made;     // already owned of the item (limit 30)
    std::string notice;
  };
  const Case cases[] = {{"two of three", 2, 0, "No material"}, {"no room", 7, 30, "No room to make"}};
  for (const Case& c : cases) {
    main.itemCounts[400] = static_cast<int16_t>(c.owned);
    main.itemCounts[20] = static_cast<int16_t>(c.made);
    Shops({{5, kShopMix1, {}, {{20}}}}, 5);
    main.PartyMoney = 1000;
    auto* screen = OpenService<CKrQuiShopMixMenu>(1);
    ASSERT_NE(screen, nullptr);
    ClearLogs();
    Pick(screen, 0);
    EXPECT_EQ(screen->step, kShopBrowsing) << c.what;
    EXPECT_EQ(SoundIds(), std::vector<int32_t>{6}) << c.what;
    ASSERT_EQ(Dialogs().size(), 1u) << c.what;
    EXPECT_EQ(Dialogs()[0].message, c.notice) << c.what;
    WindowDestroyAll();
  }
}

// The second service lists a recipe if its first material is owned, which leaves item 20. Item 21
// needs a beast material the party lacks, and item 22 has no first material at all. The first
// service lists all three and leaves refusals to the decision.
TEST_F(ShopMixTest, TheSecondServicesOfferGoesWithItsFirstMaterialAndOthersKeepIt) {
  Item(21, 124, 0);
  Recipe(21, {{401, 1}}, 10);  // the beast material is not owned
  Item(22, 124, 0);
  Recipe(22, {{-1, 0}}, 10);   // no first material
  struct Case {
    int32_t service;
    std::vector<int32_t> listed;
  };
  for (const Case& c : {Case{2, {20}}, Case{1, {20, 21, 22}}}) {
    Shops({{5, kShopMix1 | kShopMix2, {}, {{20}, {21}, {22}}}}, 5);
    auto* screen = OpenService<CKrQuiShopMixMenu>(c.service);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Listed(screen->itemList), c.listed) << c.service;
    WindowDestroyAll();
  }
  // With the mineral gone too, the second service still opens, with an empty list.
  main.itemCounts[400] = 0;
  Shops({{5, kShopMix2, {}, {{20}}}}, 5);
  auto* screen = OpenService<CKrQuiShopMixMenu>(2);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(Listed(screen->itemList), std::vector<int32_t>{});
}

// ---- the whole path ----

TEST_F(ShopBuyTest, OpenedAsTheScriptOpensItAShopSellsAWeaponAndTheBuyerWieldsIt) {
  Item(10, 2, 120);  // BRASK's weapon kind
  Item(11, 124, 5);
  // Two shops are set up and 5 is the current one. Only its goods include the weapon, so finding
  // item 10 also shows that the right shop was opened.
  Shops({{3, kShopBuy | kShopSell, {{11}}}, {5, kShopBuy | kShopSell, {{11}, {10}}}}, 5);
  main.PartyMoney = 400;
  // An empty weapon slot means that no old weapon returns to the inventory when BRASK equips the
  // new one.
  main.members[1].equipIds[kEquipSlotWeapon] = -1;
  auto* top = Opened<CKrQuiShopTopMenu>("SHOPTOPMENU");
  ASSERT_NE(top, nullptr);
  ClearLogs();
  Tap(top->FindByName("BUYBTN", 0)->TouchRegionId());
  Tick(8);
  auto* screen = Screen<CKrQuiShopBuyMenu>();
  ASSERT_NE(screen, nullptr);
  PressAction("PageR");
  Tick(8);
  ASSERT_EQ(Listed(screen->itemList), std::vector<int32_t>{10});
  EXPECT_EQ(screen->cursorItem, 10) << "the row under the cursor";
  EXPECT_EQ(screen->money->price, 120);
  EXPECT_STREQ(screen->itemNum->number->params.text, "  0");
  EXPECT_EQ(screen->itemCaption->itemId, 10);
  Pick(screen, 0);
  // 400 / 120 gives 3. One step up buys two for 240, which leaves 160.
  ASSERT_EQ(screen->drum->maximum, 3);
  PressAction("Up");
  Tick(3);
  Confirm();
  ASSERT_EQ(screen->step, kShopEquipChoice);
  EXPECT_EQ(main.PartyMoney, 160u);
  EXPECT_EQ(main.itemCounts[10], 2);
  CKrQuiWindowBase* brask = screen->charaList->parts[1];
  Tap(brask->TouchRegionId());
  Tick(8);
  EXPECT_EQ(main.members[1].equipIds[kEquipSlotWeapon], 10);
  EXPECT_EQ(main.itemCounts[10], 1);
  // The log has run since before the first touch: opening the service, the tab change, the pick,
  // one drum step, the confirmation, the dialog's yes, the payment and the equipping.
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{0, 2, 0, 3, 0, 0, 12, 13}));
  PressAction("Back");
  Tick(8);
  EXPECT_EQ(Current(), top);
  EXPECT_EQ(SoundIds().back(), 1);
}

}  // namespace
