// Item services: upgrade totals, taking items out of the inventory with the
// freeing of extra records, and the recent-gathering lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/game/scene/work_area_fixture.h"

namespace {

// Items are filled in after the base set-up, and tests then add extra records on top with
// MakeCopy. GatheringTest builds on this fixture too, so a change to the set-up reaches the
// recent-map tests as well.
class ItemServiceTest : public WorkAreaTest {
protected:
  void SetUp() override {
    WorkAreaTest::SetUp();
    MakeItems();
  }

  // An extra record copied from the catalogue item, owned count times.
  void MakeCopy(int32_t id, int32_t base, int16_t count) {
    // The whole record is copied, its id included, so Item(1000).id reads 7 after a copy of item
    // 7. The tests tell a live record from a freed one by that id, which turns to -1. The owned
    // count is kept under the record's own index, not under the base id.
    Item(id) = Item(base);
    main.itemCounts[id] = count;
  }
};

TEST_F(ItemServiceTest, UpgradeTotalSumsSignedLevels) {
  // Three of the levels are negative, so reading the bytes as unsigned would add 3 * 256 and give
  // 777 instead of 9.
  SetLevels(Item(12), {3, -2, 0, 9, -128, 127, 1, -1});
  EXPECT_EQ(main.GetItemUpgradeTotal(12), 9);
  EXPECT_EQ(main.GetItemUpgradeTotal(1500), -8) << "a free record's levels are all one bits";
  EXPECT_EQ(main.GetItemUpgradeTotal(2016), 0);
  EXPECT_EQ(main.GetItemUpgradeTotal(-3), 0);
}

TEST_F(ItemServiceTest, ConsumingStopsAtZeroAndAnswersWhatIsLeft) {
  main.itemCounts[40] = 3;
  EXPECT_EQ(main.ConsumeItem(40, 2), 1);
  EXPECT_EQ(main.ConsumeItem(40, 5), 0) << "beyond the stock";
  EXPECT_EQ(main.itemCounts[40], 0);
  main.itemCounts[41] = 7;
  EXPECT_EQ(main.ConsumeItem(41, 0), 7) << "a count below 1 only answers";
  EXPECT_EQ(main.ConsumeItem(41, -4), 7);
  main.itemCounts[42] = -2;
  EXPECT_EQ(main.ConsumeItem(42, 1), -2) << "a negative stock is left alone";
  for (int32_t id : {-1, -200, 2016, 40000}) EXPECT_EQ(main.ConsumeItem(id, 1), 0) << id;
}

TEST_F(ItemServiceTest, TheLastCopyGoneFreesItsRecordUnlessWorn) {
  SetItem(7, 32);
  MakeCopy(1000, 7, 1);  // loose
  MakeCopy(1001, 7, 1);  // worn as armour by member 9
  MakeCopy(1002, 7, 1);  // worn as second accessory by member 4
  MakeCopy(2005, 7, 2);  // a special record, two owned
  // The equipment slots hold the record index 1001, not the item id 7, so wearing one copy
  // protects that copy alone. Members 9 and 4 are used to show that the search covers member
  // blocks outside a leading trio.
  main.members[9].equipIds[kEquipSlotArmour] = 1001;
  main.members[4].equipIds[kEquipSlotAccessory2] = 1002;
  game.items.list[0] = {nullptr, -7};  // shows whether the list is built again

  EXPECT_EQ(main.ConsumeItem(1000, 1), 0);
  EXPECT_EQ(Item(1000).id, -1) << "freed";
  EXPECT_NE(game.items.list[0].record, nullptr) << "the sorted list was built again";
  EXPECT_EQ(main.ConsumeItem(1001, 1), 0);
  EXPECT_EQ(Item(1001).id, 7) << "worn armour stays";
  EXPECT_EQ(main.ConsumeItem(1002, 1), 0);
  EXPECT_EQ(Item(1002).id, 7) << "a worn accessory stays too";
  EXPECT_EQ(main.ConsumeItem(2005, 1), 1);
  EXPECT_EQ(Item(2005).id, 7) << "one is still owned";
  EXPECT_EQ(main.ConsumeItem(2005, 1), 0);
  EXPECT_EQ(Item(2005).id, -1);
  EXPECT_EQ(Item(7).id, 7);

  // The release on its own: catalogue items never, owned or worn copies not.
  main.itemCounts[7] = 0;
  EXPECT_EQ(main.ReleaseItemRecord(7), 0);
  MakeCopy(1003, 7, 1);
  EXPECT_EQ(main.ReleaseItemRecord(1003), 0);
  main.itemCounts[1003] = 0;
  // Record 1001 was consumed down to a count of 0 above, so only the armour slot of member 9 still
  // keeps it. Record 1003 is worn by nobody and goes as soon as its count is 0.
  EXPECT_EQ(main.ReleaseItemRecord(1001), 0);
  EXPECT_EQ(main.ReleaseItemRecord(1003), 1);
  EXPECT_EQ(Item(1003).id, -1);
  EXPECT_EQ(main.ReleaseItemRecord(2016), 0);
}

class GatheringTest : public ItemServiceTest {
protected:
  void SetUp() override {
    ItemServiceTest::SetUp();
    game.gatherGroups.groups[300] = 17;
    game.mapNames.records = names_;
    game.mapNames.count = sizeof names_ / sizeof names_[0];
  }
  void TearDown() override {
    // The name table is a member of this fixture, so the game's pointer to it is dropped before
    // the fixture is destroyed.
    game.mapNames = {};
    ItemServiceTest::TearDown();
  }

  // Sets the current map, notes one gathered item and returns the first three entries of group 17,
  // the group given to item 300. The lists keep their state between calls, so the order of calls
  // within a test matters.
  std::vector<int32_t> Gather(int32_t map, int32_t item = 300) {
    main.mapNumber = map;
    main.NoteGatheringMap(item);
    const uint8_t* list = main.gatherMaps[17];
    return {list[0], list[1], list[2]};
  }

  // Maps 40 and 41 are two parts of one place.
  MapNameRecord names_[6] = {{10, "A", ""}, {11, "B", ""}, {12, "C", ""},
                             {13, "D", ""}, {40, "Cave", ""}, {41, "Cave", ""}};
};

TEST_F(GatheringTest, RecentMapsComeFirstAndRepeatsMoveToTheFront) {
  using V = std::vector<int32_t>;
  EXPECT_EQ(Gather(10), (V{10, 0, 0}));
  Gather(11);
  Gather(12);
  EXPECT_EQ(Gather(13), (V{13, 12, 11})) << "the oldest falls out";
  // Map 11 stood last in {13, 12, 11} and trades places with 13. Shifting the others down instead
  // would have given {11, 13, 12}.
  EXPECT_EQ(Gather(11), (V{11, 12, 13})) << "swapped with the first";
  EXPECT_EQ(Gather(11), (V{11, 12, 13}));
  EXPECT_EQ(Gather(12), (V{12, 11, 13}));

  EXPECT_EQ(Gather(40), (V{40, 12, 11}));
  EXPECT_EQ(Gather(13), (V{13, 40, 12}));
  // Map 41 shares its name with the listed 40, so entry 40 is swapped to the front of {13, 40, 12}
  // and keeps its own number.
  EXPECT_EQ(Gather(41), (V{40, 13, 12})) << "a map of the same name counts as listed";
}

TEST_F(GatheringTest, NothingChangesWithoutAGroupOrAMapName) {
  using V = std::vector<int32_t>;
  Gather(10);
  EXPECT_EQ(Gather(99), (V{10, 0, 0})) << "no map-name entry";
  game.gatherGroups.groups[301] = 100;
  game.gatherGroups.groups[302] = -1;
  for (int32_t item : {301, 302, 1000, -1, 5000}) {
    // Map 11 has a name entry, so only the item or its group can stop the note here.
    main.mapNumber = 11;
    main.NoteGatheringMap(item);
  }
  for (int32_t g = 0; g < kGatherGroups; ++g) {
    for (int32_t i = 0; i < kGatherMapsKept; ++i) {
      if (g != 17 || i != 0) { EXPECT_EQ(main.gatherMaps[g][i], 0) << g << " " << i; }
    }
  }
  EXPECT_EQ(game.gatherGroups.groups[999], -1) << "no item has a group until one is given";
}

}  // namespace
