// Tempering: the pieces and materials offered, the cost, the result shown
// before confirming, the questions, the new copy put back on its wearer,
// the refusals and the way back through the steps.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/items/preview_items.h"
#include "tests/menu/shop_fixture.h"
#include "tests/support/menu_layout_writer.h"
#include "ui/menu_factory.h"
#include "ui/menu_layout.h"

namespace {

using Levels = std::vector<int8_t>;

// Drives the shop's temper screen from the top menu to the finished copy, and checks both the
// windows and the game data behind them. A test fills item records with Piece, puts some on
// members with Wear, opens the screen with OpenTemper and then walks its steps: Pick a piece, Pick
// a material, Confirm. The helpers run the ticks a step change needs, so screen->step can be read
// right after a call. Tempered copies go into the records from 1000 up, and record 2000 holds the
// result shown before confirming.
class ShopTemperTest : public ShopTest {
protected:
  void SetUp() override {
    ShopTest::SetUp();
    Shops({{5, kShopBuy | kShopSell | kShopTemper}}, 5);
    // memset repeats the mark's low byte through the whole queue, so Queued starts from a queue
    // that holds no achievement number.
    std::memset(game.achievementQueue, kAchievementQueueFree, sizeof game.achievementQueue);
    main.PartyMoney = 100000;
    // VARO, BRASK and SIVEL are in the party: what they wear counts as owned.
    for (uint32_t m = 0; m < 3; ++m) game.flags.words[413 + m] = 1;
  }
  // A piece or material of the kind and cost with its levels, `count` carried.
  ItemRecord& Piece(int32_t id, uint8_t kind, int32_t cost, int32_t count, const Levels& levels,
                    const char* name = "Thing") {
    ItemRecord& r = Item(id, kind, cost, count);
    // Levels left out of the list become 0 rather than keeping their old value. The looped tests
    // write the same ids again for each case and rely on this.
    for (size_t i = 0; i < 8; ++i) r.levels[i] = i < levels.size() ? levels[i] : 0;
    r.name = name;
    return r;
  }
  void Wear(int32_t member, int32_t slot, int32_t id) {
    main.members[member].equipIds[slot] = static_cast<int16_t>(id);
  }

  // Sets the decision on the temper button as the top menu's pending event instead of tapping it,
  // then ticks until the new screen is up. Records, counts and worn items have to be in place
  // before the call, since the list is filled while the screen opens. Returns null when the top
  // menu did not open, so callers assert on the result.
  CKrQuiShopTemperMenu* OpenTemper() {
    Sort();
    auto* top = Opened<CKrQuiShopTopMenu>("SHOPTOPMENU");
    if (top == nullptr) return nullptr;
    CKrQuiWindowBase* button = top->FindByName("TEMPERBTN", 0);
    top->pending.Set(button->params.partId, 3, button);
    Tick(8);
    return Screen<CKrQuiShopTemperMenu>();
  }
  // The cursor on the entry (one of the first four), taken by the screen.
  void Point(CKrQuiShopTemperMenu* screen, int32_t entry) {
    screen->itemList->SetCursorToEntry(entry, 1);
    Tick(2);
  }
  void Pick(CKrQuiShopTemperMenu* screen, int32_t entry) {
    Point(screen, entry);
    // DecideEntry takes a row as seen on screen, so the top entry is subtracted: with the list
    // scrolled to entry 2, entry 3 is row 1.
    DecideEntry(screen->itemList, entry - screen->itemList->topEntry);
    Tick(8);
  }
  void Confirm() {
    PressAction("Enter");
    Tick(8);
  }
  void Back() {
    PressAction("Back");
    Tick(8);
  }
  static std::vector<int32_t> Tabs(const CKrQuiShopTab* tab) {
    return {tab->categories, tab->categories + tab->tabCount};
  }
  // One mark for each listed entry: 1 for a worn item, 0 for a carried one. An id can stand in the
  // list both ways, and then the mark is what tells the two apart.
  static std::vector<int32_t> Marks(const CKrQuiItemListMenu* list) {
    return {list->marks, list->marks + list->entryCount};
  }
  Levels LevelsOf(int32_t id) {
    const ItemRecord& r = game.items.records[id];
    return {r.levels, r.levels + 8};
  }
  // Counts every occurrence, so an achievement queued twice shows up as 2 instead of passing as
  // present.
  int32_t Queued(int32_t number) const {
    return static_cast<int32_t>(std::count(std::begin(game.achievementQueue), std::end(game.achievementQueue), number));
  }
};

// A piece needs a positive cost, a material something to give. 21 stays out of both lists because
// of its cost of 0, although its level of 5 would be enough for a material. 26 is listed as a
// piece, but its levels of 1 keep it from being a material.
TEST_F(ShopTemperTest, PiecesAreListedWornFirstThenCarriedAndMaterialsMustCarrySomething) {
  Piece(20, 2, 1000, 1, {2, 1, 1, 1});  // upgrade total 5: costs 200
  Piece(21, 2, 0, 1, {5});              // no cost
  Piece(22, 2, 300, 0, {3});            // worn only
  Piece(23, 32, 100, 1, {});            // armour
  Piece(24, 135, 50, 2, {3});           // a mineral
  Piece(25, 2, 100, 1, {2});            // a weapon material
  Piece(26, 2, 100, 1, {1, 1, 1, 1});   // a weapon of levels at most 1: no material
  Piece(27, 32, 100, 1, {5});           // armour never tempers a weapon
  Piece(28, 137, 40, 1, {});            // a beast material with nothing to give
  Wear(0, 0, 22);
  Wear(1, 0, 20);
  CKrQuiShopTemperMenu* screen = OpenTemper();
  ASSERT_NE(screen, nullptr) << Dump();
  EXPECT_EQ(Tabs(screen->tab), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Listed(screen->itemList), (std::vector<int32_t>{22, 20, 20, 25, 26})) << "worn and carried twice";
  EXPECT_EQ(Marks(screen->itemList), (std::vector<int32_t>{1, 1, 0, 0, 0}));
  // Category 5 without a chosen piece (-1) has to come back empty although mineral 24 is carried.
  // The call replaces the list, so category 1 is filled again before the cursor is moved.
  screen->temperMenu->FillList(5, -1);
  EXPECT_TRUE(Listed(screen->itemList).empty()) << "no materials among the pieces";
  screen->temperMenu->FillList(1, -1);
  Point(screen, 1);
  EXPECT_EQ(screen->cursorItem, 20);
  // The levels 2 + 1 + 1 + 1 add up to 5, and the price is cost x sum / 50 plus a tenth of the
  // cost: 1000 x 5 / 50 + 100 = 200.
  EXPECT_EQ(screen->money->price, 200);

  Pick(screen, 1);
  ASSERT_EQ(screen->step, kTemperMaterial);
  // Entry 1 is the copy worn by member 1 and entry 2 the carried one of the same id, so the screen
  // has to remember the mark along with the id.
  EXPECT_EQ(screen->equipmentMark, 1);
  EXPECT_EQ(Tabs(screen->tab), (std::vector<int32_t>{1, 5}));
  // Both copies of 20 are gone, the worn and the carried one, because the piece is left out by its
  // id.
  EXPECT_EQ(Listed(screen->itemList), (std::vector<int32_t>{22, 25})) << "the piece itself is left out";
  EXPECT_EQ(Marks(screen->itemList), (std::vector<int32_t>{1, 0}));
  screen->temperMenu->FillList(5, 20);
  EXPECT_EQ(Listed(screen->itemList), std::vector<int32_t>{24});
  screen->temperMenu->FillList(6, 20);
  EXPECT_TRUE(Listed(screen->itemList).empty());

  // Setting the restriction does not touch the open list. ChooseMaterial enters the material step
  // again, which builds the tabs and the list anew under it.
  game.materialRestriction = 1;
  screen->ChooseMaterial();
  EXPECT_EQ(Tabs(screen->tab), std::vector<int32_t>{5}) << "minerals only";
  EXPECT_EQ(Listed(screen->itemList), std::vector<int32_t>{24});
}

// Moving the cursor onto a material is enough to build the result in record 2000; the decision
// after it only moves on to the confirm step. Piece and result are separate records, which is why
// the piece's own levels are compared again at the end.
TEST_F(ShopTemperTest, TheResultIsShownBesideThePieceBeforeConfirming) {
  struct Case {
    const char* what;
    Levels piece;
    uint8_t materialKind;
    Levels material;
    Levels result;
    const char* attack;  // as the information pane compares them
    const char* poison;
  };
  // Minerals add their levels as they are, kept within 0 to 9: 7 + 3 stops at 9, and 2 - 3 stops
  // at 0. For the weapon, 6, 4 and 2 are halved to 3, 2 and 1, the other 2 gives 1 and the zeros
  // give -1, so eight levels of 1 become 4, 3, 2, 2 and four zeros. In the expected texts a raised
  // level and a lowered one carry different prefixes, and an unchanged one is the bare number.
  const Case cases[] = {
      {"a mineral's 3 on attack", {7}, 135, {3}, {9}, "#595c9", "0"},
      {"a level never below 0", {0, 2}, 139, {1, -3}, {1, 0}, "#595c1", "0"},
      {"a weapon's three strongest halved, the others one less", {1, 1, 1, 1, 1, 1, 1, 1}, 2, {6, 4, 2, 2},
       {4, 3, 2, 2, 0, 0, 0, 0}, "#595c4", "#900c0"},
  };
  for (const Case& c : cases) {
    Piece(30, 2, 100, 1, c.piece);
    Piece(31, c.materialKind, 100, 1, c.material);
    CKrQuiShopTemperMenu* screen = OpenTemper();
    ASSERT_NE(screen, nullptr) << c.what;
    Pick(screen, 0);
    ASSERT_EQ(screen->step, kTemperMaterial) << c.what;
    // Puts the cursor on the material without deciding it, so the checks up to the next Pick see
    // the result while the screen is still in the material step.
    Point(screen, 0);
    Levels want = c.result;
    want.resize(8, 0);
    EXPECT_EQ(LevelsOf(2000), want) << c.what;
    EXPECT_EQ(game.items.records[2001].id, -1) << c.what << ": the other previews cleared";
    EXPECT_EQ(camp_screens::TextOf(screen->itemInfo->newAttributes[0]), c.attack) << c.what;
    EXPECT_EQ(camp_screens::TextOf(screen->itemInfo->newAttributes[4]), c.poison) << c.what;
    Pick(screen, 0);
    EXPECT_EQ(screen->step, kTemperConfirm) << c.what;
    EXPECT_EQ(screen->resultItemButton->entryId, 2000) << c.what;
    EXPECT_EQ(screen->resultItemButton->compareItem, 30) << c.what;
    EXPECT_EQ(screen->itemCaption->itemId, 2000) << c.what;
    Levels piece = c.piece;
    piece.resize(8, 0);
    EXPECT_EQ(LevelsOf(30), piece) << c.what << ": the piece itself unchanged";
    // The next case writes records 30 and 31 again and opens its own menus, so this case's windows
    // go first.
    WindowDestroyAll();
  }
}

// Follows a worn piece through the whole exchange: 60 of 1000 money is paid, one of two ores is
// used, and the copy in record 1000 takes the place of 40 in the same slot. The copy must not be
// counted as carried too, or the member's weapon would exist twice.
TEST_F(ShopTemperTest, AWornWeaponBecomesANewCopyOnTheSameMemberAndSlot) {
  Piece(40, 2, 500, 0, {1}, "Blade");  // 500 x 1 / 50 + 50 = 60
  Piece(41, 135, 50, 2, {3}, "Ore");
  Wear(1, 0, 40);
  Sort();
  auto* top = Opened<CKrQuiShopTopMenu>("SHOPTOPMENU");
  ASSERT_NE(top, nullptr);
  main.PartyMoney = 1000;
  auto* preview = dynamic_cast<CKrQuiShopTemperMenuSub*>(top->FindByName("TEMPERMENU", 0));
  ASSERT_NE(preview, nullptr);
  top->currentService = top->FindByName("TEMPERBTN", 0);
  // The top menu shows the same list part as a preview of the service under the cursor, so the
  // worn blade has to be listed before the temper screen is even open.
  top->ShowServicePreview();
  EXPECT_EQ(Listed(preview->itemList), std::vector<int32_t>{40});
  // Goes through the button's touch region, the way a player's tap arrives, where OpenTemper sets
  // the pending event by hand.
  Tap(top->FindByName("TEMPERBTN", 0)->TouchRegionId());
  Tick(8);
  auto* screen = Screen<CKrQuiShopTemperMenu>();
  ASSERT_NE(screen, nullptr) << Dump();
  Pick(screen, 0);
  Pick(screen, 0);
  ASSERT_EQ(screen->step, kTemperConfirm);
  ClearLogs();
  Confirm();
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].message, "Temper Blade for 60G?");
  const std::vector<int32_t> sounds = SoundIds();
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.back(), 14);
  // Sound 14 has to be the last one and to play a single time, so neither a repeated sound nor a
  // later one covering it would pass.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 14), 1);
  EXPECT_EQ(main.PartyMoney, 940u);
  EXPECT_EQ(screen->money->money, 940);
  EXPECT_EQ(main.itemCounts[41], 1);
  EXPECT_EQ(main.members[1].equipIds[0], 1000);
  EXPECT_EQ(main.members[1].equipIds[1], -1) << "the armour slot untouched";
  // The copy keeps the id of its original inside the record, while its place in the table, 1000,
  // is what the member and the list refer to.
  EXPECT_EQ(game.items.records[1000].id, 40) << "a copy of the blade";
  EXPECT_EQ(LevelsOf(1000), (Levels{4, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(main.itemCounts[40], 0);
  EXPECT_EQ(main.itemCounts[1000], 0) << "worn, not carried";
  for (const MemberBlock& m : main.members) EXPECT_NE(m.equipIds[0], 40);
  EXPECT_EQ(screen->step, kTemperEquipment);
  EXPECT_EQ(Listed(screen->itemList), std::vector<int32_t>{1000});
  Back();
  EXPECT_EQ(Current(), top);
}

// With a worn material two questions can come, first about taking it off and then about the price.
// Answering no to either leaves money, counts, the wearer and the extra records as they were, and
// the screen returns to choosing a piece instead of staying at the confirm step.
TEST_F(ShopTemperTest, AWornMaterialIsAskedAboutFirstAndDecliningChangesNothing) {
  struct Case {
    bool worn;
    const char* declined;  // the question answered no
  };
  for (const Case& c : {Case{true, "Use the worn Sword?"}, Case{false, "Temper Axe for 10G?"}}) {
    Piece(50, 2, 100, 1, {}, "Axe");
    Piece(51, 2, 100, c.worn ? 0 : 1, {4}, "Sword");
    // The second case writes -1 here, otherwise the sword would still be worn from the first.
    Wear(2, 0, c.worn ? 51 : -1);
    main.PartyMoney = 500;
    CKrQuiShopTemperMenu* screen = OpenTemper();
    ASSERT_NE(screen, nullptr);
    // Worn entries come before carried ones, so a worn sword takes entry 0 and moves the axe to
    // entry 1.
    const int32_t axe = c.worn ? 1 : 0;
    ASSERT_EQ(screen->itemList->ids[axe], 50) << c.declined;
    Pick(screen, axe);
    ASSERT_EQ(Listed(screen->itemList), std::vector<int32_t>{51}) << c.declined;
    Pick(screen, 0);
    ASSERT_EQ(screen->step, kTemperConfirm);
    EXPECT_EQ(screen->materialMark, c.worn ? 1 : 0);
    ClearLogs();
    // An answer of 0 is no. In the worn case it meets the question about the sword, and the single
    // dialog expected below shows that the price is then no longer asked.
    AnswerDialogs({0});
    Confirm();
    ASSERT_EQ(Dialogs().size(), 1u) << c.declined;
    EXPECT_EQ(Dialogs()[0].message, c.declined);
    EXPECT_EQ(main.PartyMoney, 500u) << c.declined;
    EXPECT_EQ(main.members[2].equipIds[0], c.worn ? 51 : -1) << c.declined;
    EXPECT_EQ(main.itemCounts[50], 1) << c.declined;
    EXPECT_EQ(main.itemCounts[51], c.worn ? 0 : 1) << c.declined;
    EXPECT_EQ(game.items.records[1000].id, -1) << c.declined;
    EXPECT_EQ(screen->step, kTemperEquipment) << c.declined;
    WindowDestroyAll();
  }
}

// The accepted side of the worn question. The sword is carried 0 times, so it has to leave the
// wearer's slot and its count must stay at 0. Its level of 4 is halved, which gives the axe 2.
TEST_F(ShopTemperTest, AWornMaterialComesOffItsWearerAndIsUsedUp) {
  Piece(50, 2, 100, 1, {});
  Piece(51, 2, 100, 0, {4});
  Wear(2, 0, 51);
  CKrQuiShopTemperMenu* screen = OpenTemper();
  ASSERT_NE(screen, nullptr);
  // Entry 1 is the carried piece, as the worn 51 is listed ahead of it.
  Pick(screen, 1);
  Pick(screen, 0);
  Confirm();
  ASSERT_FALSE(Dialogs().empty());
  // The price comes from the piece, not the material: with no levels it is 100 x 0 / 50 + 10 = 10,
  // while 51 with its level of 4 would make 18.
  EXPECT_EQ(Dialogs().back().message, "Temper Thing for 10G?") << "the worn material was accepted";
  EXPECT_EQ(main.members[2].equipIds[0], -1);
  EXPECT_EQ(main.itemCounts[51], 0);
  EXPECT_EQ(main.itemCounts[50], 0);
  EXPECT_EQ(main.itemCounts[1000], 1) << "a carried piece's copy is carried";
  EXPECT_EQ(LevelsOf(1000), (Levels{2, 0, 0, 0, 0, 0, 0, 0}));
}

// The first seven levels are at 9 already, so the last decides: 6 + 3 = 9 queues the achievement,
// 6 + 2 = 8 does not. The first case tempers twice, each time to eight nines, and still expects a
// single entry in the queue.
TEST_F(ShopTemperTest, AllEightLevelsAtNineQueueTheForgingAchievementOnce) {
  struct Case {
    int8_t sp;
    int32_t rounds;
    int32_t queued;
  };
  for (const Case& c : {Case{3, 2, 1}, Case{2, 1, 0}}) {
    std::memset(game.achievementQueue, kAchievementQueueFree, sizeof game.achievementQueue);
    Piece(60, 2, 100, 2, {9, 9, 9, 9, 9, 9, 9, 6});
    Piece(61, 135, 10, 2, {0, 0, 0, 0, 0, 0, 0, c.sp});
    CKrQuiShopTemperMenu* screen = OpenTemper();
    ASSERT_NE(screen, nullptr);
    for (int32_t round = 0; round < c.rounds; ++round) {
      Pick(screen, 0);
      Pick(screen, 0);
      Confirm();
    }
    EXPECT_EQ(Queued(12), c.queued) << int{c.sp};
    WindowDestroyAll();
    // Frees the copies made by this case, so that the next one does not find them among its
    // pieces.
    for (int32_t id = 1000; id < 2000; ++id) ClearExtraItemRecord(&game.items.records[id]);
  }
}

// The check comes when the piece is decided, before a material is asked for. Money equal to the
// price is enough: 200 goes on to the materials, 199 gives the notice and stays at the pieces.
TEST_F(ShopTemperTest, TooLittleMoneyIsRefusedWhenThePieceIsDecided) {
  struct Case {
    uint32_t money;
    int32_t step;
    std::vector<int32_t> sounds;
    size_t notices;
  };
  // 1000 x 5 / 50 + 100 = 200.
  for (const Case& c : {Case{199, kTemperEquipment, {6}, 1}, Case{200, kTemperMaterial, {0}, 0}}) {
    Piece(70, 2, 1000, 1, {5});
    Piece(71, 135, 10, 1, {1});
    main.PartyMoney = c.money;
    CKrQuiShopTemperMenu* screen = OpenTemper();
    ASSERT_NE(screen, nullptr);
    // Moves the cursor before the logs are cleared, so the exact sound lists below hold what
    // deciding plays and not the move.
    Point(screen, 0);
    ClearLogs();
    Pick(screen, 0);
    EXPECT_EQ(screen->step, c.step) << c.money;
    EXPECT_EQ(SoundIds(), c.sounds) << c.money;
    ASSERT_EQ(Dialogs().size(), c.notices) << c.money;
    if (c.notices != 0) {
      EXPECT_EQ(Dialogs()[0].message, "No money");
    }
    WindowDestroyAll();
  }
}

// Tempering keeps the money within 0 to 9,999,999 as buying does: a price
// below 0, from negative levels or a product of cost and level sum that
// wraps, would otherwise add money without limit. (A piece without a
// positive cost is not offered.)
TEST_F(ShopTemperTest, ThePriceLeavesTheMoneyWithinItsRange) {
  struct Case {
    int32_t cost;
    int8_t level;
    uint32_t before, after;
  };
  // In the wrapped rows 2,700,000,000 becomes -1,594,967,296 in 32 bits; divided by 50 that is
  // -31,899,345, and a tenth of the cost, 30,000,000, brings it to -1,899,345. Paying it adds
  // money: 9,000,000 would reach 10,899,345 and is held at 9,999,999, while 1000 has room for the
  // full amount.
  const Case cases[] = {
      {1000, 5, 1000, 800},                  // 1000 x 5 / 50 + 100 = 200
      {1000, -100, 9999000, 9999999},        // -100000 / 50 + 100 = -1900
      {300000000, 9, 9000000, 9999999},      // 2,700,000,000 wraps: -1,899,345
      {300000000, 9, 1000, 1000 + 1899345},  // the same below the limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cost << " " << int{c.level});
    Piece(70, 2, c.cost, 1, {c.level}, "Blade");
    Piece(71, 135, 10, 1, {1}, "Ore");
    main.PartyMoney = c.before;
    CKrQuiShopTemperMenu* screen = OpenTemper();
    ASSERT_NE(screen, nullptr);
    Pick(screen, 0);
    Pick(screen, 0);
    ASSERT_EQ(screen->step, kTemperConfirm);
    Confirm();
    EXPECT_EQ(main.PartyMoney, c.after);
    EXPECT_EQ(screen->money->money, static_cast<int32_t>(c.after));
    EXPECT_EQ(game.items.records[1000].id, 70) << "the piece was tempered";
    // Each case looks for its copy in record 1000, so the record has to be free again before the
    // next one.
    ClearExtraItemRecord(&game.items.records[1000]);
    WindowDestroyAll();
  }
}

// The room is checked on confirming, ahead of the question, so the one dialog is the notice and
// neither money nor items have moved by then.
TEST_F(ShopTemperTest, WithoutAFreeExtraRecordNothingIsTaken) {
  Piece(80, 2, 100, 1, {}, "Axe");
  Piece(81, 135, 10, 1, {2});
  for (int32_t id = 1000; id < 2000; ++id) {
    // A record whose id is not -1 is taken. Copying the axe occupies every extra record, and the
    // count of 0 beside it keeps these copies out of the list.
    game.items.records[id] = game.items.records[80];
    main.itemCounts[id] = 0;
  }
  CKrQuiShopTemperMenu* screen = OpenTemper();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(Listed(screen->itemList), (std::vector<int32_t>{80}));
  Pick(screen, 0);
  Pick(screen, 0);
  ASSERT_EQ(screen->step, kTemperConfirm);
  ClearLogs();
  Confirm();
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{6});
  ASSERT_EQ(Dialogs().size(), 1u) << "no question";
  EXPECT_EQ(Dialogs()[0].message, "No room");
  EXPECT_EQ(main.PartyMoney, 100000u);
  EXPECT_EQ(main.itemCounts[80], 1);
  EXPECT_EQ(main.itemCounts[81], 1);
  EXPECT_EQ(screen->step, kTemperEquipment);
}

// The weapons have no levels and so cannot serve as materials, which leaves the mineral tab alone
// in the second step. Both choices are remembered: Back finds the cursor on 94 and then on 92, and
// deciding 92 again offers 94 once more.
TEST_F(ShopTemperTest, BackGoesOneStepAtATimeWithTheCursorOnTheEarlierChoice) {
  for (int32_t id = 90; id <= 92; ++id) Piece(id, 2, 100, 1, {});
  for (int32_t id = 93; id <= 95; ++id) Piece(id, 135, 10, 1, {1});
  CKrQuiShopTemperMenu* screen = OpenTemper();
  ASSERT_NE(screen, nullptr);
  Pick(screen, 2);
  ASSERT_EQ(screen->equipment, 92);
  EXPECT_EQ(screen->selItemButton->entryId, 92);
  EXPECT_EQ(Tabs(screen->tab), std::vector<int32_t>{5});
  Pick(screen, 1);
  ASSERT_EQ(screen->step, kTemperConfirm);
  EXPECT_EQ(screen->material, 94);
  EXPECT_EQ(screen->selMatButton->entryId, 94);

  Back();
  EXPECT_EQ(screen->step, kTemperMaterial);
  EXPECT_EQ(screen->itemList->GetCursorItem(), 94);
  EXPECT_EQ(screen->temperCheck->visible, 0);
  Back();
  EXPECT_EQ(screen->step, kTemperEquipment);
  EXPECT_EQ(Tabs(screen->tab), std::vector<int32_t>{1});
  EXPECT_EQ(Listed(screen->itemList), (std::vector<int32_t>{90, 91, 92}));
  EXPECT_EQ(screen->itemList->GetCursorItem(), 92);
  Pick(screen, 2);
  EXPECT_EQ(screen->step, kTemperMaterial);
  EXPECT_EQ(screen->itemList->GetCursorItem(), 94) << "the material offered again";
  Back();
  Back();
  EXPECT_NE(dynamic_cast<CKrQuiShopTopMenu*>(Current()), nullptr) << "closed from the first step";
}

// Twenty worn and 2000 carried entries would make 2020, but the list ends at 2017. The worn ones
// come first, so entry 20 starts the carried ids at 0 and entry 2016 is 1996; ids 1997 to 1999 no
// longer fit.
TEST_F(ShopTemperTest, TheListStopsAtWhatTheItemListHolds) {
  // Twenty worn weapons and 2000 carried, the worn ones among them.
  for (int32_t id = 0; id < 2000; ++id) Piece(id, 2, 10, 1, {});
  for (int32_t m = 0; m < 10; ++m) {
    Wear(m, 0, 2 * m);
    Wear(m, 1, 2 * m + 1);
  }
  CKrQuiShopTemperMenu* screen = OpenTemper();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->itemList->entryCount, 2017);
  const std::vector<int32_t> marks = Marks(screen->itemList);
  EXPECT_EQ(std::count(marks.begin(), marks.end(), 1), 20);
  EXPECT_EQ(screen->itemList->ids[20], 0);
  EXPECT_EQ(screen->itemList->ids[2016], 1996);
}

}  // namespace

namespace {

namespace L = LayoutCol;

// The layout's class keys build the temper screen and its list part.
TEST_F(ShopTemperTest, TheLayoutBuildsTheTemperScreenOfItsClasses) {
  game.menuBlocks = &game.menuLayout;
  RegisterShopClasses();
  MenuLayout layout{};
  std::swap(game.menuLayout, layout);
  MenuLayoutWriter w;
  w.Menu("SHOPTEMPERMENU", "CShopTemper")
      .Part("SUBMENU", "TEMPERMENU", {{L::kTexture, "TEMPERSUB"}})
      .End()
      .Menu("TEMPERSUB", "CShopTemperSub")
      .End();
  shopDir_.Write("text/menudef.tbb", w.Image().Bytes());
  ASSERT_TRUE(game.menuLayout.Load((shopDir_.Path() + "/text/menudef.csv").c_str(), game.global, game.texMgr));
  auto* screen = dynamic_cast<CKrQuiShopTemperMenu*>(Open("SHOPTEMPERMENU"));
  ASSERT_NE(screen, nullptr);
  // Set when the SUBMENU part has been built from TEMPERSUB and found by its screen.
  EXPECT_NE(screen->temperMenu, nullptr);

  main.CloseMenuWindow();
  // The windows were built from the loaded layout, so they are destroyed before it is released.
  WindowDestroyAll();
  game.menuLayout.Release();
  std::swap(game.menuLayout, layout);
  // Takes the registered shop classes out again, so that menus opened later do not build them.
  for (int32_t type : {34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 48, 50}) RegisterMenuClass(type, nullptr);
}

}  // namespace
