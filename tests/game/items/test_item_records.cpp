// Item records and the inventory: limits, gains, copies, totals, prices,
// attributes, the collection cells, tempering and the upgrade accessors.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "actor/actor_services.h"
#include "game/items/preview_items.h"
#include "platform/crt.h"
#include "tests/game/scene/work_area_fixture.h"
#include "tests/support/script_fake.h"

namespace {

// Sets up the item table on top of the work area. Ids below 1000 are the catalogue, 1000 to 1999
// hold extra copies, 2000 to 2015 are preview records, and a record whose id is -1 is free.
class ItemWorkTest : public WorkAreaTest {
protected:
  void SetUp() override {
    WorkAreaTest::SetUp();
    MakeItems();
  }

  // An extra copy of the base item in the given extra record.
  ItemRecord& SetCopy(int32_t id, int32_t base) {
    // The whole record is taken over, including its id, which goes on naming the base item. That
    // is how a copy leads back to its catalogue entry.
    ItemRecord& r = Item(id);
    r = Item(base);
    return r;
  }

  // How many numbers the generator has drawn since it was seeded with 1.
  static int32_t DrawsSinceSeed() {
    // The next number is matched against the sequence that seed 1 gives: equal to the first means
    // no draws, equal to the second means one. It looks at 8 numbers at most and gives -1 if none
    // fits. It also reseeds and moves the generator, so callers must seed again before the next
    // check.
    const int next = crt::rand();
    crt::srand(1);
    for (int32_t n = 0; n < 8; ++n) {
      if (crt::rand() == next) return n;
    }
    return -1;
  }
};

// Pairs such as 6 and 7, 32 and 33, or 64 and 65 stand on either side of a change in the limit, so
// a range that is off by one shows up here.
TEST_F(ItemWorkTest, CarryLimitsByKindAndId) {
  struct Row {
    uint8_t kind;
    int32_t limit;
  } const rows[] = {
      {1, 9},    {6, 9},    {7, 999},  {32, 9},   {33, 999}, {40, 9},   {48, 9},   {56, 9},   {64, 9},
      {65, 999}, {131, 9},  {124, 30}, {126, 3},  {130, 99}, {132, 1},  {134, 1},  {127, 999}, {0, 999},
  };
  for (const Row& r : rows) {
    SetItem(5, r.kind);
    EXPECT_EQ(main.GetItemMax(5), r.limit) << "kind " << int{r.kind};
  }
  // Kind 124 would allow 30, but an id from 1000 up is held to 1. This applies past the end of the
  // table as well, while -1 gives 1000.
  SetItem(1500, 124);
  EXPECT_EQ(main.GetItemMax(1500), 1) << "a copy is one of a kind, whatever its record holds";
  EXPECT_EQ(main.GetItemMax(1000), 1);
  EXPECT_EQ(main.GetItemMax(99999), 1);
  EXPECT_EQ(main.GetItemMax(-1), 1000);
}

// GainItem returns the id plus one, so that item 0 can be told from the 0 that means nothing was
// kept.
TEST_F(ItemWorkTest, GainingRaisesTheCountUpToTheLimitAndMarksTheItem) {
  SetItem(10, 126);  // limit 3
  // A negative count is taken as 0 before the gain, so the result is 1 and not -3.
  main.itemCounts[10] = -4;  // reads as 0
  EXPECT_EQ(main.GainItem(10), 11);
  EXPECT_EQ(main.GetItemCount(10), 1);
  EXPECT_EQ(main.IsItemSeen(10), 1);
  main.itemCounts[10] = 3;
  EXPECT_EQ(main.GainItem(10), 11) << "at the limit the gain still succeeds";
  EXPECT_EQ(main.GetItemCount(10), 3);

  SetItem(20, 127, 500);  // a key item
  // The first gain reaches the limit of 999 and the second must stay there, though both report
  // success.
  main.itemCounts[20] = 998;
  EXPECT_EQ(main.GainItem(20), 21);
  EXPECT_EQ(main.GainItem(20), 21);
  EXPECT_EQ(main.GetItemCount(20), 999);
  EXPECT_EQ(main.IsItemSellable(20), 0) << "key items are not sold, whatever they cost";

  SetItem(30, 0);
  // The item is not counted, yet it is marked as seen. The mark therefore does not depend on the
  // gain having succeeded.
  EXPECT_EQ(main.GainItem(30), 0) << "kind 0 is no item";
  EXPECT_EQ(main.GetItemCount(30), 0);
  EXPECT_EQ(main.IsItemSeen(30), 1);
  SetItem(31, 133);
  EXPECT_EQ(main.GainItem(31), 0) << "handed to the pick-up";
  EXPECT_EQ(main.GetItemCount(31), 0);
  EXPECT_EQ(main.IsItemSeen(31), 1);

  // A copy marks its base item, and counts one at most.
  SetItem(40, 1);
  SetCopy(1200, 40).levels[0] = 3;
  EXPECT_EQ(main.GainItem(1200), 1201);
  EXPECT_EQ(main.GainItem(1200), 1201);
  EXPECT_EQ(main.GetItemCount(1200), 1);
  EXPECT_EQ(main.IsItemSeen(40), 1);
  // The marks take 2 bits per item, four items to a byte, so item 40 starts byte 10. The mark
  // falls on the base item because the copy's own number lies beyond the catalogue.
  EXPECT_EQ(main.obtained.bytes[10], 0x01) << "item 40 is the first pair of byte 10";
}

// An item of kind 133 is not kept: gaining one uses it at once, queueing
// its script for the leader whether the party holds it or not.
TEST_F(ItemWorkTest, GainingAKind133ItemQueuesItsScript) {
  ScriptFiles scripts;
  ASSERT_GE(scripts.Add("item", {{"item_031", StatementBytes().End()}, {"map", StatementBytes().End()}}), 0);
  // Emptying the queue first makes the difference of the two indices below count just the requests
  // of this test.
  main.scriptRequests.ClearEventQueue();
  static const char kMap[] = "map";
  SetItem(31, 133);
  SetItem(32, 133).script = kMap;
  SetItem(33, 133);  // no script of its own
  EXPECT_EQ(main.GainItem(31), 0);
  EXPECT_EQ(main.GainItem(32), 0);
  EXPECT_EQ(main.GainItem(33), 0);
  for (const int32_t id : {31, 32, 33}) EXPECT_EQ(main.GetItemCount(id), 0) << id;
  const ScriptRequestQueue& q = main.scriptRequests;
  ASSERT_EQ(q.writeIndex - q.readIndex, 2);
  EXPECT_STREQ(q.texts[q.readIndex], "item:item_031");
  EXPECT_STREQ(q.texts[q.readIndex + 1], "item:map");
  main.scriptRequests.ClearEventQueue();
}

TEST_F(ItemWorkTest, IdsOutsideTheTableChangeNothing) {
  // Kept to show afterwards that none of the refused calls changed a count or a mark.
  const GameMain before = main;
  // 2016 is the first id past the table. The largest int is tried as well because adding one to it
  // would overflow, so the range check has to come before the id plus one is formed.
  for (int32_t id : {-1, -1000, 2016, 0x7FFFFFFF}) {
    EXPECT_EQ(main.GainItem(id), 0) << id;
    EXPECT_EQ(main.GetItemRecord(id), nullptr) << id;
    EXPECT_EQ(main.GetItemCount(id), 0) << id;
    EXPECT_EQ(main.GetItemTotal(id, 0), 0) << id;
    EXPECT_EQ(main.GetItemTotal(id, 1), 0) << id;
    EXPECT_EQ(main.GetItemPrice(id, 2), 0) << id;
    EXPECT_EQ(main.GetItemPrice(id, 5), 0) << id;
    EXPECT_EQ(main.IsItemSellable(id), 0) << id;
    EXPECT_EQ(main.IsItemSeen(id), 0) << id;
    EXPECT_EQ(main.GetItemCategory(id), 0) << id;
    EXPECT_EQ(main.GetItemSortEntry(id), nullptr) << id;
    // The 7 must still be there after the call: a failed lookup leaves the caller's value alone.
    int32_t value = 7;
    EXPECT_EQ(main.GetItemAttr(id, 0, &value), 0) << id;
    EXPECT_EQ(value, 7);
  }
  EXPECT_EQ(std::memcmp(main.itemCounts, before.itemCounts, sizeof main.itemCounts), 0);
  EXPECT_EQ(std::memcmp(&main.obtained, &before.obtained, sizeof main.obtained), 0);
  EXPECT_EQ(main.IsItemSeen(1000), 0) << "marks beyond the catalogue are not read as seen";
}

// The voice itself is not observed here. The test counts random draws in its place: one draw when
// a member may speak, none when the voice is held back.
TEST_F(ItemWorkTest, AnItemVoiceComesFromAMemberOfTheParty) {
  SetItem(50, 130).attrs[0] = {62, 1};
  crt::srand(1);
  main.GainItem(50);
  EXPECT_EQ(DrawsSinceSeed(), 0) << "nobody in the party: no voice, nothing drawn";

  // Slot 1 holds a member who may speak, which is enough for a draw. The guest is there as well
  // and must not lead to a second one.
  main.ActiveParty[1] = 3;
  main.ActiveParty[kGuestSlot] = 4;  // the guest does not speak
  crt::srand(1);
  main.GainItem(50);
  EXPECT_EQ(DrawsSinceSeed(), 1);

  game.EventStateBits = 0x8;
  crt::srand(1);
  main.GainItem(50);
  EXPECT_EQ(DrawsSinceSeed(), 0) << "held back by the state bits";
  game.EventStateBits = 0;
  // The first pair is now kind 0 with the value 62, so the number is present but not as a kind.
  // The matching pair stands second, where it is not looked at.
  Item(50).attrs[0] = {0, 62};
  Item(50).attrs[1] = {62, 1};
  crt::srand(1);
  main.GainItem(50);
  EXPECT_EQ(DrawsSinceSeed(), 0) << "only the first attribute counts";
}

TEST_F(ItemWorkTest, ExtraCopiesTakeTheFirstFreeRecordAndJoinTheSortedList) {
  // Where an id stands in the sorted list.
  auto position = [&](int32_t id) {
    for (int32_t pos = 0; pos < kItemRecordCount; ++pos) {
      if (game.items.list[pos].id == id) return pos;
    }
    return -1;
  };
  SetItem(7, 3, 100);
  ItemRecord copy = Item(7);
  SetLevels(copy, {2, 0, 0, 0, 0, 0, 0, 1});
  // Record 1000 is taken, so the first free one is 1001, and the call reports it as 1002, the id
  // plus one.
  SetCopy(1000, 7);
  EXPECT_EQ(main.AddExtraItem(copy, 0), 1002);
  EXPECT_EQ(Item(1001).levels[0], 2);
  EXPECT_EQ(main.GetItemCount(1001), 1);
  EXPECT_LT(position(1001), position(999)) << "sorted again: a weapon goes before the records of kind 0";

  // A second argument of 1 skips the sort. Record 1002 gets its contents but keeps its old place
  // in the list, so a caller who passes 1 must sort later.
  EXPECT_EQ(main.AddExtraItem(copy, 1), 1003);
  EXPECT_GT(position(1002), position(999)) << "no sort asked";

  // Any id other than -1 marks a record as used, so this fills the whole area for copies without
  // building real items.
  for (int32_t id = 1000; id < 2000; ++id) Item(id).id = 7;
  EXPECT_EQ(main.AddExtraItem(copy, 0), 0) << "a full area";
  EXPECT_EQ(Item(2000).id, -1) << "records from 2000 on are never handed out";
  EXPECT_EQ(main.GetItemCount(1999), 0);
}

// The second argument chooses what is counted. With 0 it is the stock and worn pieces of exactly
// this id; with 1 the copies of the same base item are added.
TEST_F(ItemWorkTest, TotalsCountCopiesAndWhatPartyMembersWear) {
  SetItem(8, 1);
  main.itemCounts[8] = 2;
  SetCopy(1000, 8);
  main.itemCounts[1000] = 1;
  SetCopy(1600, 8);  // worn by a member of the party: out of stock, still held
  SetCopy(1601, 8);  // worn by one outside the party
  SetCopy(1999, 8);  // a record nobody holds, as a shop offers it
  SetCopy(2000, 8);  // records from 2000 on are not copies in the inventory
  main.members[0].equipIds[0] = 8;
  main.members[0].equipIds[1] = 1600;
  main.members[3].equipIds[2] = 8;
  main.members[3].equipIds[3] = 8;
  main.members[5].equipIds[0] = 8;  // not in the party
  main.members[5].equipIds[1] = 1601;
  // These two flags bring members 0 and 3 into the party, so what they wear counts while the gear
  // of member 5 does not.
  SetFlag(413, 1);
  SetFlag(416, 1);

  // Two in stock, one worn by member 0 and two by member 3 make 5.
  EXPECT_EQ(main.GetItemTotal(8, 0), 2 + 3);
  // Two copies join the 5: record 1000 from the stock and record 1600 worn by member 0. Record
  // 1601 is worn outside the party, nobody holds 1999, and 2000 is a preview, so the total is 7.
  EXPECT_EQ(main.GetItemTotal(8, 1), 2 + 2 + 3);
  EXPECT_EQ(main.GetItemTotal(1000, 1), 2 + 2 + 3) << "a copy counts as its base item";
  EXPECT_EQ(main.GetItemTotal(1000, 0), 1);
  EXPECT_EQ(main.GetItemTotal(1999, 1), 2 + 2 + 3);
  EXPECT_EQ(main.GetItemRoom(8), 9 - 7);
  // Room is the limit less the total and is not held at zero. A caller must be ready for a
  // negative answer, here -6.
  EXPECT_EQ(main.GetItemRoom(1000), 1 - 7);

  // A record offered of an item nobody holds leaves room for it.
  SetItem(9, 1);
  SetCopy(1998, 9);
  EXPECT_EQ(main.GetItemTotal(1998, 1), 0);
  EXPECT_EQ(main.GetItemRoom(1998), 1);

  // A free record counts nothing, though free records and empty slots hold -1.
  main.itemCounts[1500] = 1;
  EXPECT_EQ(main.GetItemTotal(1500, 1), 0);
  EXPECT_EQ(main.GetItemTotal(1500, 0), 1);
}

TEST_F(ItemWorkTest, PricesByMode) {
  SetItem(1, 1, 7);
  SetLevels(SetItem(2, 1, 100), {1, 1, 1, 1, 1, 0, 0, 0});
  SetItem(3, 124, -9);
  SetItem(4, 124, 2);
  SetCopy(1010, 2);
  // The recipes in a block of their own, so that the sanitizer sees a read
  // outside them.
  auto recipes = std::make_unique<MixRecipe[]>(kMixRecipeCount);
  recipes[2].cost = 450;
  game.mixes.recipes = recipes.get();

  struct Row {
    int32_t id, mode, want;
  } const rows[] = {
      {1, 2, 7},   {1, 3, 1},   {1, 4, 0},    {1, 0, 7},    {1, 5, 0},     {2, 3, 25},
      {2, 4, 20},  {2, 5, 450}, {1010, 5, 450}, {1011, 5, 0}, {1011, 2, -1}, {3, 3, -3},
      {4, 4, 0},   {2, 99, 100},
  };
  // Mode 3 is a quarter rounded down: 100 gives 25, 7 gives 1 and -9 gives -3, where dividing
  // towards zero would give -2. Mode 5 reads the recipe of the base item, so copy 1010 also gives
  // 450, while the free record 1011 gives 0. An unknown mode such as 99 returns the plain cost.
  for (const Row& r : rows) EXPECT_EQ(main.GetItemPrice(r.id, r.mode), r.want) << r.id << " mode " << r.mode;
  EXPECT_EQ(main.IsItemSellable(1), 1);
  // A quarter of 2 rounds to 0, yet the item can be sold. The test is on the cost being above
  // zero, not on the price paid.
  EXPECT_EQ(main.IsItemSellable(4), 1);
  EXPECT_EQ(main.IsItemSellable(3), 0);
  EXPECT_EQ(main.IsItemSellable(5), 0) << "no cost";
  // The block of recipes is freed when the test returns, so the shared table must not go on
  // pointing at it.
  game.mixes.recipes = nullptr;
}

TEST_F(ItemWorkTest, AttributesCategoriesAndPointRecords) {
  ItemRecord& r = SetItem(9, 56);
  r.attrs[1] = {12, -40};
  // A second pair of the same kind with another value. The search stops at the first match, so the
  // 5 must not be found or added in.
  r.attrs[4] = {12, 5};
  int32_t value = 0;
  EXPECT_EQ(main.GetItemAttr(9, 12, &value), 1);
  EXPECT_EQ(value, -40) << "the first pair of the kind";
  EXPECT_EQ(main.GetItemAttr(9, 13, &value), 0);
  SetCopy(1300, 9);
  // The copy carries the same pairs as item 9, so the refusal comes from its id and not from
  // missing data.
  EXPECT_EQ(main.GetItemAttr(1300, 12, &value), 0) << "copies are not asked";

  struct Row {
    uint8_t kind;
    int32_t category;
  } const rows[] = {
      {1, 1},    {7, 1},    {8, 256},  {32, 2},   {55, 2},   {56, 4},   {66, 4},  {67, 256},
      {124, 8},  {125, 256}, {126, 8}, {127, 16}, {128, 256}, {129, 8}, {134, 8}, {133, 256},
      {135, 32}, {136, 32}, {137, 64}, {138, 64}, {139, 128}, {140, 128}, {0, 256}, {255, 256},
  };
  for (const Row& c : rows) {
    SetItem(9, c.kind);
    EXPECT_EQ(main.GetItemCategory(9), c.category) << "kind " << int{c.kind};
  }

  ASSERT_TRUE(game.itemPts.Allocate(289, "ItemPt"));
  game.itemPts.records[5].valueA = 55;
  EXPECT_EQ(main.GetItemPtRecord(5)->valueA, 55u);
  EXPECT_EQ(main.GetItemPtRecord(0xFF000005u), &game.itemPts.records[5]) << "only the low 24 bits count";
  // An index one past the 289 records falls back to record 0, so the caller gets a usable pointer
  // and not null.
  EXPECT_EQ(main.GetItemPtRecord(289), &game.itemPts.records[0]);
  EXPECT_EQ(main.GetItemSortEntry(2015), &game.items.list[2015]);
}

// The third strongest level is the bar, and ties with it pass, which is why four nines all survive
// as 4. Kept levels are halved towards zero. A slot that falls below the bar or ends at 0 becomes
// -1, so in the first row the 1 is among the strongest three but still turns into -1.
TEST_F(ItemWorkTest, MaterialTransferKeepsTheThreeStrongestAtHalfStrength) {
  struct Row {
    int8_t in[8];
    int8_t out[8];
  } const rows[] = {
      {{5, 3, 1, 0, 0, 0, 0, 0}, {2, 1, -1, -1, -1, -1, -1, -1}},
      {{9, 9, 9, 9, 0, 0, 0, 0}, {4, 4, 4, 4, -1, -1, -1, -1}},
      {{2, 7, 0, 0, 4, 0, 0, 1}, {1, 3, -1, -1, 2, -1, -1, -1}},
      {{6, 6, 2, 3, 0, 0, 0, 9}, {3, 3, -1, -1, -1, -1, -1, 4}},
      {{-3, 4, 0, 0, 0, 0, 0, 0}, {-1, 2, -1, -1, -1, -1, -1, -1}},
      {{0, 0, 0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1, -1, -1, -1}},
  };
  for (const Row& r : rows) {
    int8_t levels[8];
    // The function changes the levels in place, so it works on a copy and the table row stays as
    // written.
    std::memcpy(levels, r.in, sizeof levels);
    ApplyMaterialTransfer(levels);
    EXPECT_EQ(std::vector<int8_t>(levels, levels + 8), std::vector<int8_t>(r.out, r.out + 8));
  }
}

TEST_F(ItemWorkTest, TemperPreviewAddsTheMaterialsLevelsWithinZeroToNine) {
  SetLevels(SetItem(60, 1, 300), {0, 9, 5, 1, 0, 0, 0, 8});
  SetLevels(SetItem(61, 2), {5, 3, 1, 0, 0, 0, 0, 0});    // a weapon passes its three strongest on
  SetLevels(SetItem(62, 124), {3, 4, -6, 0, 0, 0, 0, 2});  // a consumable passes its levels as they are
  ItemRecord out{};
  main.BuildTemperPreview(&out, 60, 61);
  // The weapon's levels 5, 3, 1 first become 2, 1, -1 with -1 in the rest. Added to the item: 0 +
  // 2 = 2, 9 + 1 is held at 9, 5 - 1 = 4, 1 - 1 = 0, and the last 8 - 1 = 7. The empty slots would
  // reach -1 and are held at 0.
  EXPECT_EQ(std::vector<int8_t>(out.levels, out.levels + 8), (std::vector<int8_t>{2, 9, 4, 0, 0, 0, 0, 7}));
  EXPECT_EQ(out.cost, 300);
  EXPECT_EQ(Item(60).levels[0], 0) << "the item itself is unchanged";
  // Nothing is halved for a consumable: 9 + 4 is held at 9, 5 - 6 is raised to 0, and 8 + 2 is
  // held at 9.
  main.BuildTemperPreview(&out, 60, 62);
  EXPECT_EQ(std::vector<int8_t>(out.levels, out.levels + 8), (std::vector<int8_t>{3, 9, 0, 1, 0, 0, 0, 9}));
  // A material past the end of the table adds nothing, so the item's own levels come back
  // unchanged.
  main.BuildTemperPreview(&out, 60, 2016);
  EXPECT_EQ(std::vector<int8_t>(out.levels, out.levels + 8), (std::vector<int8_t>{0, 9, 5, 1, 0, 0, 0, 8}));
  SetItem(0, 1, 11);
  main.BuildTemperPreview(&out, 5000, 62);
  EXPECT_EQ(out.cost, 11) << "an item beyond the table previews record 0";
  EXPECT_EQ(std::vector<int8_t>(out.levels, out.levels + 8), (std::vector<int8_t>{3, 4, 0, 0, 0, 0, 0, 2}));
}

TEST_F(ItemWorkTest, PreviewRecordsAreSixteenFromTwoThousand) {
  ItemRecord record = Item(60);
  record.cost = 77;
  struct Row {
    int32_t n;
    int32_t id;  // -1: nothing written
  } const rows[] = {{0, 2000}, {15, 2015}, {16, -1}, {-1, -1}};
  for (const Row& r : rows) {
    // Emptying the previews for each row makes sure that a cost of 77 comes from this row's call.
    ClearPreviewItems(&main);
    SetPreviewItem(&main, r.n, record);
    // The scan starts one record early, since an unchecked index of -1 would land on 1999, a
    // record for inventory copies.
    for (int32_t id = 1999; id <= 2015; ++id) {
      EXPECT_EQ(Item(id).cost, id == r.id ? 77 : -1) << r.n << " at " << id;
    }
  }
  ClearPreviewItems(&main);
  EXPECT_EQ(Item(2000).id, -1);
  EXPECT_EQ(Item(2000).name, nullptr);
}

TEST_F(ItemWorkTest, CollectionCellsByInventoryCategory) {
  // Two categories: weapons 1 and 2, and kind 124. Kinds 56 and 133 belong
  // to none; 133 is never counted.
  ASSERT_TRUE(game.invTable.Allocate(2, "invlist"));
  uint32_t weapons[] = {1, 2};
  uint32_t potions[] = {124};
  game.invTable.records[0].values = weapons;
  game.invTable.records[0].count = 2;
  game.invTable.records[1].values = potions;
  game.invTable.records[1].count = 1;
  for (int32_t id = 100; id < 112; ++id) SetItem(id, 1);
  SetItem(112, 2);
  SetItem(120, 124);
  SetItem(130, 56);
  SetItem(131, 133);
  SetItem(950, 1);  // ids from 900 on are not collected
  SetItem(1100, 1);
  // The items were written straight into the records, so the list has to be sorted before the
  // cells are gathered in its order.
  SortItemTable(game.items.list, game.items.records);
  for (int32_t id : {101, 112, 130, 131}) main.obtained.Set(id);

  // The nines stand for leftovers in the caller's arrays; the call must overwrite the totals and
  // not add to them.
  int32_t totals[3] = {9, 9, 9};
  int32_t owned[3] = {9, 9, 9};
  int32_t shown = 9;
  const int32_t capacity = 14;
  auto ids = std::make_unique<int32_t[]>(capacity);  // the sanitizer sees any cell past it
  int32_t idCount = -1;
  const int32_t cells = main.GetItemCollectionCount(totals, owned, &shown, ids.get(), capacity, &idCount);
  EXPECT_EQ(totals[0], 13);
  EXPECT_EQ(owned[0], 2);
  EXPECT_EQ(totals[1], 1);
  EXPECT_EQ(owned[1], 0);
  EXPECT_EQ(totals[2], 1);
  EXPECT_EQ(owned[2], 1);
  EXPECT_EQ(shown, 2) << "the potions have no owned item; the last category always shows";
  // A shown category is filled up to whole rows of 10 and gets 10 more. The weapons have 13 items,
  // so 20 + 10; the last category has one, so 10 + 10. The hidden potions add nothing.
  EXPECT_EQ(cells, (20 + 10) + (10 + 10));
  // Ids are written for the hidden category too: 13 weapons, 1 potion and 1 last item make 15.
  // Writing stops at the capacity and the count reports what was stored. An item not yet obtained
  // is stored as -1.
  EXPECT_EQ(idCount, capacity) << "15 cells, room for 14";
  EXPECT_EQ(ids[0], -1);
  EXPECT_EQ(ids[1], 101);
  EXPECT_EQ(ids[12], 112);
  EXPECT_EQ(ids[13], -1) << "the potion";

  // Without categories everything falls to the one last entry, uncounted.
  for (int32_t c = 0; c < game.invTable.count; ++c) game.invTable.records[c].values = nullptr;
  game.invTable.Release();
  // A null id array is accepted with a capacity of 0. The empty last category still shows, and its
  // 10 extra cells are the whole result.
  EXPECT_EQ(main.GetItemCollectionCount(totals, owned, &shown, nullptr, 0, &idCount), 10);
  EXPECT_EQ(totals[0], 0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(idCount, 0);
}

// The scales change by level, but the bonuses do not grow in proportion to it: burn is 30 at level
// 1 and 60 at level 3. A level of 0 or below, and an id past the table, give the neutral answers
// of 1.0 and 0.
TEST_F(ItemWorkTest, UpgradeAccessorsByLevel) {
  SetLevels(SetItem(70, 1), {3, 3, 3, 3, 3, 3, 3, 3});
  SetLevels(SetItem(71, 1), {0, -2, 0, 0, 0, 0, 0, 0});
  SetLevels(SetItem(72, 1), {1, 1, 1, 1, 1, 1, 1, 1});
  struct Row {
    int32_t id;
    float param, burnScale, freezeScale, paralyzeScale, poisonScale, spScale;
    int32_t burn, freeze, paralyze, poison, hp, criHit, criDefence, sp;
  } const rows[] = {
      {70, 0.92f, 0.7f, 0.7f, 0.7f, 0.7f, 1.1f, 60, 60, 80, 80, 8, 40, 120, 40},
      {71, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0},
      {72, 0.96f, 0.9f, 0.9f, 0.9f, 0.9f, 1.05f, 30, 30, 40, 40, 4, 20, 60, 20},  // level 1 counts
      {2016, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_FLOAT_EQ(main.GetParamScale(r.id), r.param);
    EXPECT_FLOAT_EQ(main.GetBurnScale(r.id), r.burnScale);
    EXPECT_FLOAT_EQ(main.GetFreezeScale(r.id), r.freezeScale);
    EXPECT_FLOAT_EQ(main.GetParalyzeScale(r.id), r.paralyzeScale);
    EXPECT_FLOAT_EQ(main.GetPoisonScale(r.id), r.poisonScale);
    EXPECT_FLOAT_EQ(main.GetSpScale(r.id), r.spScale);
    EXPECT_EQ(main.GetBurnBonus(r.id), r.burn);
    EXPECT_EQ(main.GetFreezeBonus(r.id), r.freeze);
    EXPECT_EQ(main.GetParalyzeBonus(r.id), r.paralyze);
    EXPECT_EQ(main.GetPoisonBonus(r.id), r.poison);
    EXPECT_EQ(main.GetHpBonus(r.id), r.hp);
    EXPECT_EQ(main.GetCriHitBonus(r.id), r.criHit);
    EXPECT_EQ(main.GetCriDefenceBonus(r.id), r.criDefence);
    EXPECT_EQ(main.GetSpBonus(r.id), r.sp);
  }
  // The drain is 2 percent of the amount or the level, whichever is larger. For 100 that is 2
  // against 3, so 3; for 225 it is 4.5, which rounds to 5. Without a level there is no drain,
  // however large the amount.
  EXPECT_EQ(main.GetHpDrain(70, 100.0f), 3.0f) << "the level when larger";
  EXPECT_EQ(main.GetHpDrain(70, 225.0f), 5.0f) << "4.5 rounds away from zero";
  EXPECT_EQ(main.GetHpDrain(71, 1000.0f), 0.0f);
}

TEST_F(ItemWorkTest, CopiesTakeTheirBaseItemsTextsAgain) {
  static const char kName[] = "Sword";
  static const char kScript[] = "item:sword";
  ItemRecord& base = SetItem(12, 1);
  base.name = kName;
  base.script = kScript;
  SetCopy(1400, 12);
  Item(1400).name = nullptr;
  Item(1400).script = nullptr;
  SetCopy(2010, 12).name = nullptr;
  // 1600 lies beyond the catalogue, so it cannot name a base item. The pass must not follow it to
  // another copy, and it clears the old name instead of leaving it.
  Item(1500).id = 1600;  // damaged: no catalogue item
  Item(1500).name = kScript;
  game.CopyBaseItemFields();
  // These compare pointers, not text: the copy shares its base item's strings. The preview record
  // 2010 is refreshed in the same pass as the inventory copies.
  EXPECT_EQ(Item(1400).name, kName);
  EXPECT_EQ(Item(1400).script, kScript);
  EXPECT_EQ(Item(2010).name, kName);
  EXPECT_EQ(Item(1500).name, nullptr);
  EXPECT_EQ(Item(1401).name, nullptr) << "free records stay free";
  EXPECT_EQ(Item(1401).id, -1);
}

}  // namespace
