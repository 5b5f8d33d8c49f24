// The item, recovery and condition commands.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "core/table/item_table.h"
#include "script/event_words.h"
#include "tests/script/commands/command_call.h"
#include "tests/script/commands/ordinary_items.h"
#include "tests/support/game_scene_fixture.h"

namespace {

// Runs one item, recovery or condition command at a time through the command table and checks what
// it leaves in the game state. A member is set up in one of two ways: Member puts a living
// character on the map under a name, while NameSlot alone leaves a member who exists only in the
// stored records. Item tests call MakeItems first, and the table then borrows the fixture's vector
// until TearDown.
class ItemCommandTest : public GameSceneTest {
protected:
  void TearDown() override {
    // The table points into the fixture's own vector, so the pointer is dropped before the scene
    // is torn down and the vector destroyed.
    game.items.records = nullptr;
    GameSceneTest::TearDown();
  }
  void MakeItems() {
    items = OrdinaryItemRecords();
    game.items.records = items.data();
  }
  // A shorter name is padded with zeros to 31 bytes, which wipes an older one; a name of 31 bytes
  // or more gets no terminator from this copy.
  void NameSlot(int32_t slot, const char* name) {
    std::strncpy(reinterpret_cast<char*>(game.partyChars.entries[slot].params), name, 31);
  }
  // Member m's character on the map under the name.
  TickChar* Member(int32_t m, const char* name, float hp) {
    TickChar* c = AddMember(m, -1);
    NameSlot(m, name);
    std::strncpy(c->name, name, sizeof c->name - 1);
    c->status.hp = hp;
    return c;
  }
  // Markers stay from one command to the next, so tests compare running totals.
  int32_t HealMarkers() const {
    int32_t n = 0;
    for (const TimedMarker& m : main.timedMarkers.entries) n += m.kind == 8 ? 1 : 0;
    return n;
  }

  CommandTable commands;
  std::vector<ItemRecord> items;
};

TEST_F(ItemCommandTest, GetAndDeleteItemCounts) {
  MakeItems();
  struct Case {
    uint16_t op;
    int32_t count;
    int16_t before;
    int16_t after;
  };
  // A count of zero or less gives no item, but deleting -1 removes the whole stock: 40 becomes 0.
  for (const Case& c : {Case{kEvGetItem, 3, 1, 4}, Case{kEvGetItem, 0, 1, 1}, Case{kEvGetItem, -2, 1, 1},
                        Case{kEvDeleteItem, 2, 5, 3}, Case{kEvDeleteItem, -1, 40, 0}}) {
    main.itemCounts[20] = c.before;
    const CommandAnswer a = commands.Run(c.op, {20, c.count});
    EXPECT_EQ(a.goOn, 1u);
    EXPECT_EQ(main.itemCounts[20], c.after) << c.op << " " << c.count;
  }
}

TEST_F(ItemCommandTest, ChangeItemStateSelectsThenDeselects) {
  MakeItems();
  main.ActiveFieldItem = -1;
  commands.Run(kEvChangeItemState, {6});
  EXPECT_EQ(main.ActiveFieldItem, 6);
  EXPECT_EQ(main.ActiveItemFlag, 0);
  // Naming the selected item again deselects it; a negative index clears whatever is selected, so
  // item 6 is selected once more before -3.
  commands.Run(kEvChangeItemState, {6});
  EXPECT_EQ(main.ActiveFieldItem, -1);
  commands.Run(kEvChangeItemState, {6});
  commands.Run(kEvChangeItemState, {-3});
  EXPECT_EQ(main.ActiveFieldItem, -1);
}

TEST_F(ItemCommandTest, HealLeavesTheFallenWhileORecoverRaisesThem) {
  struct Case {
    uint16_t op;
    float hp;
    int32_t heals;
  };
  for (const Case& c : {Case{kEvHP_Heal, 0.0f, 0}, Case{kEvHP_ORecover, 0.0f, 1}, Case{kEvHP_Heal, 50.0f, 1}}) {
    TickChar* ch = Member(1, "ADOL", c.hp);
    commands.Run(c.op, {"ADOL", 30.0f});
    EXPECT_EQ(ch->heals, c.heals) << c.op << " " << c.hp;
    // The slot and the name are cleared so that the next case's new character is the one found as
    // "ADOL".
    game.partyChars.entries[1].character = nullptr;
    ch->name[0] = '\0';
  }
}

TEST_F(ItemCommandTest, HealMarkerOnlyFromAWholePointButAlwaysForPartyRecovery) {
  Member(1, "ADOL", 50.0f);
  commands.Run(kEvHP_Heal, {"ADOL", 0.5f});
  EXPECT_EQ(HealMarkers(), 0);
  commands.Run(kEvHP_Recover, {0.5f});
  EXPECT_EQ(HealMarkers(), 1);
  commands.Run(kEvHP_Heal, {"ADOL", 1.0f});
  EXPECT_EQ(HealMarkers(), 2);
}

TEST_F(ItemCommandTest, StoredHpOfAnAbsentMemberStaysWithinItsMaximum) {
  NameSlot(4, "DOGI");
  main.MemberStatusStore.levelRecords[4].maxHp = 100.0f;
  // 90 + 50 is held to the maximum of 100. A stored 0.5 counts as fallen: the plain heal leaves
  // it, while kEvHP_ORecover gives 50.5.
  for (const auto& [op, before, after] : {std::tuple{kEvHP_Recover, 90.0f, 100.0f},
                                          {kEvHP_Heal, 0.5f, 0.5f}, {kEvHP_ORecover, 0.5f, 50.5f}}) {
    main.MemberStatusStore.levelRecords[4].hp = before;
    if (op == kEvHP_Recover)
      commands.Run(op, {50.0f});
    else
      commands.Run(op, {"DOGI", 50.0f});
    EXPECT_FLOAT_EQ(main.MemberStatusStore.levelRecords[4].hp, after) << op;
  }
}

TEST_F(ItemCommandTest, CureClearsTheWordsOfTheMask) {
  TickChar* c = AddChar(1);
  struct Case {
    int32_t mask;
    std::vector<int32_t> cleared;
  };
  for (const Case& k : {Case{0x10000, {7, 8, 9, 10, 11}}, Case{0x40 | 0x8000, {0, 6}}, Case{0x20000 | 0x1, {1, 5}},
                        Case{0x8 | 0x80 | 0x2, {2, 3, 4}}}) {
    // All timers start above zero, so a zero afterwards can only come from the command.
    for (float& t : c->motion.ailments.timers) t = 5.0f;
    commands.Run(kEvCure, {k.mask}, c);
    std::vector<int32_t> cleared;
    for (int32_t w = 0; w < kAilmentCount; ++w)
      if (c->motion.ailments.timers[w] == 0.0f) cleared.push_back(w);
    EXPECT_EQ(cleared, k.cleared) << k.mask;
  }
}

TEST_F(ItemCommandTest, SetConditionTable) {
  TickChar* c = Member(2, "ADOL", 50.0f);
  commands.Run(kEvSetCondition, {"ADOL", 3});
  EXPECT_EQ(c->motion.ailments.timers[kAilmentFlame], 90.0f);
  commands.Run(kEvSetCondition, {"ADOL", 7});
  EXPECT_EQ(c->motion.ailments.timers[kAilmentStrengthUp], 900.0f);
  const AilmentState before = c->motion.ailments;
  // 11 and -1 lie outside the conditions; comparing the whole state shows a write to any timer.
  for (int32_t index : {11, -1}) commands.Run(kEvSetCondition, {"ADOL", index});
  EXPECT_EQ(std::memcmp(&before, &c->motion.ailments, sizeof before), 0);
  // The fallen get nothing.
  c->status.hp = 0.5f;
  commands.Run(kEvSetCondition, {"ADOL", 4});
  EXPECT_EQ(c->motion.ailments.timers[kAilmentFreeze], 0.0f);
}

TEST_F(ItemCommandTest, CureAllClearsLiveAndStoredAilments) {
  TickChar* c = Member(0, "ADOL", 50.0f);
  c->motion.ailments.timers[2] = 4.0f;
  // No byte of the stored block starts at zero, so the check catches a partly cleared block.
  std::memset(main.members[3].ailments, 0x3F, sizeof main.members[3].ailments);
  commands.Run(kEvCureAll, {});
  EXPECT_EQ(c->motion.ailments.timers[2], 0.0f);
  for (uint8_t b : main.members[3].ailments) EXPECT_EQ(b, 0);
}

TEST_F(ItemCommandTest, AddStatusOutsideTheMembersOrKindsChangesNothing) {
  // The copy spans 100 words from the first bonus, so a write to a neighbouring member or kind
  // shows too.
  const auto before = std::vector<uint32_t>(&main.MemberStatusStore.statusBonus[0][0], &main.MemberStatusStore.statusBonus[0][0] + 100);
  for (const auto& [member, kind] : {std::pair{-1, 10}, {10, 10}, {3, 9}, {3, 13}})
    commands.Run(kEvAddStatus, {member, kind, 5});
  EXPECT_EQ(std::vector<uint32_t>(&main.MemberStatusStore.statusBonus[0][0], &main.MemberStatusStore.statusBonus[0][0] + 100), before);
  commands.Run(kEvAddStatus, {3, 11, 5});
  float f;
  // The bonus word holds the bits of a float, so they are copied out rather than converted.
  std::memcpy(&f, &main.MemberStatusStore.statusBonus[3][2], sizeof f);
  EXPECT_EQ(f, 5.0f);
}

}  // namespace
