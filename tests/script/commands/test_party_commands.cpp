// The party, equipment and skill commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/table/item_table.h"
#include "script/event_words.h"
#include "tests/actor/status_entries.h"
#include "tests/script/commands/command_call.h"
#include "tests/script/commands/ordinary_items.h"
#include "tests/support/game_scene_fixture.h"

namespace {

// Runs script commands by opcode and then reads the scene's party state directly: the member
// blocks, the level records and the active trio. The fixture lends the game a vector of item
// records, which equipment code can look up by id. Member arguments are table indices, while the
// level command finds its target by name. A name may belong to a party member, whose level record
// changes, or to another character, whose status is computed from its kind. Cases that should do
// nothing start from recognisable values, so an unwanted write shows.
class PartyCommandTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    items = OrdinaryItemRecords();
    // The game borrows this pointer from the fixture's vector, so the vector must not grow or be
    // reassigned while a test runs.
    game.items.records = items.data();
  }
  void TearDown() override {
    // The borrowed pointer goes before the base teardown, so the scene is never taken down while
    // pointing at the fixture's items.
    game.items.records = nullptr;
    GameSceneTest::TearDown();
  }

  CommandTable commands;
  std::vector<ItemRecord> items;
};

// The arguments are the item and how many to take. Member 2 wears item 30 in slots 0 and 2, and a
// count of 1 empties slot 0 only.
TEST_F(PartyCommandTest, RemovePartyEquipTakesFromTheFirstWearersWeaponFirst) {
  for (int32_t m : {2, 4}) main.MemberState[m] = 1;
  // Member 1 wears it too but is not in the party.
  main.members[1].equipIds[0] = 30;
  main.members[2].equipIds[2] = 30;
  main.members[2].equipIds[0] = 30;
  main.members[4].equipIds[1] = 30;
  commands.Run(kEvRemovePartyEquip, {30, 1});
  EXPECT_EQ(main.members[1].equipIds[0], 30);
  EXPECT_EQ(main.members[2].equipIds[0], -1);
  EXPECT_EQ(main.members[2].equipIds[2], 30);
  EXPECT_EQ(main.members[4].equipIds[1], 30);
  // A count of zero takes nothing; it does not stand for the whole stock.
  commands.Run(kEvRemovePartyEquip, {30, 0});
  EXPECT_EQ(main.members[2].equipIds[2], 30);
  // Five are asked for but two are left in the party, so the command goes on from member 2 to
  // member 4 and stops without them.
  commands.Run(kEvRemovePartyEquip, {30, 5});
  EXPECT_EQ(main.members[2].equipIds[2], -1);
  EXPECT_EQ(main.members[4].equipIds[1], -1);
}

// The new level is the larger of the old one and the asked one capped at 10: from 2, asking 15
// gives 10, while from 6, asking 4 leaves 6.
TEST_F(PartyCommandTest, GetSkillRaisesToTheLevelAtMostTen) {
  struct Case {
    int32_t from;
    int32_t asked;
    int32_t level;
  };
  for (const Case& c : {Case{2, 15, 10}, Case{2, 5, 5}, Case{6, 4, 6}, Case{6, 6, 6}}) {
    SkillSlot& slot = main.members[1].skills[3];
    // The skill sits in slot 3, so the command has to find it by its id 44 and not by position.
    // The 7 marks the gathered value.
    slot = SkillSlot{44, 0, c.from, 7};
    commands.Run(kEvGetSkill, {1, 44, c.asked});
    EXPECT_EQ(slot.level, c.level) << c.from << " " << c.asked;
    // Asking for a level that is not higher must leave the gathered value alone. For a real rise
    // the test says nothing about it.
    if (c.level == c.from) { EXPECT_EQ(slot.gathered, 7); }
  }
}

TEST_F(PartyCommandTest, SavedTrioComesBack) {
  const int32_t trio[4] = {0, 3, 5, -1};
  std::memcpy(main.ActiveParty, trio, sizeof trio);
  commands.Run(kEvSavePartyMember, {});
  EXPECT_EQ(main.extraPartySlots[0], 0);
  EXPECT_EQ(main.extraPartySlots[1], 3);
  EXPECT_EQ(main.extraPartySlots[2], 5);
  // Overwrites the trio, so that the restore below has something to undo and can't pass by leaving
  // the party as it was.
  const CommandAnswer set = commands.Run(kEvSetPartyMember, {1, 2, -1});
  EXPECT_EQ(set.goOn, 0u);
  EXPECT_EQ(main.ActiveParty[0], 1);
  const CommandAnswer back = commands.Run(kEvRestorePartyMember, {});
  EXPECT_EQ(back.goOn, 0u);
  EXPECT_EQ(std::vector<int32_t>(main.ActiveParty, main.ActiveParty + 3), (std::vector<int32_t>{0, 3, 5}));
}

TEST_F(PartyCommandTest, MembersOutsideTheTableChangeNothing) {
  // A raw byte copy of the whole table catches a change to any field of any member, not just the
  // fields these commands are known to touch.
  const std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(main.members),
                                    reinterpret_cast<const uint8_t*>(main.members + kPartyMemberCount));
  for (int32_t m : {-1, -5, 10}) {
    commands.Run(kEvGetSkill, {m, 44, 5});
    commands.Run(kEvSetSkillShortCut, {m, 0, 44});
    commands.Run(kEvJoinParty, {m});
    commands.Run(kEvJoinGuest, {m});
    commands.Run(kEvSeparateParty, {m});
  }
  const std::vector<uint8_t> after(reinterpret_cast<const uint8_t*>(main.members),
                                   reinterpret_cast<const uint8_t*>(main.members + kPartyMemberCount));
  EXPECT_EQ(before, after);
  // In a trio such a number is an empty slot.
  commands.Run(kEvSetPartyMember, {2, -1, 12});
  EXPECT_EQ(main.ActiveParty[0], 2);
  // The 12 must not be stored as it came, since code indexing the member table with it would run
  // past the end. Negative values pass as empty slots.
  for (int32_t s = 0; s < 3; ++s) EXPECT_LT(main.ActiveParty[s], kPartyMemberCount);
}

// Raising needs no flag: 10 to 12 works with the flag at 0. Lowering 10 to 5 is ignored at 0 and
// done at 1.
TEST_F(PartyCommandTest, SetLevelOfAnAbsentMemberGoesDownOnlyWithFlag560) {
  // The name is stored as bytes in entry 3, and that same index selects the level record the
  // command changes.
  std::strncpy(reinterpret_cast<char*>(game.partyChars.entries[3].params), "DOGI", 31);
  struct Case {
    uint32_t flag560;
    int32_t asked;
    int16_t level;
  };
  for (const Case& c : {Case{0, 5, 10}, Case{0, 10, 10}, Case{1, 5, 5}, Case{0, 12, 12}}) {
    main.MemberStatusStore.levelRecords[3].level = 10;
    game.flags.words[560] = c.flag560;
    commands.Run(kEvSetLevel, {"DOGI", c.asked});
    EXPECT_EQ(main.MemberStatusStore.levelRecords[3].level, c.level) << c.flag560 << " " << c.asked;
  }
  // No member of the name: nothing.
  main.MemberStatusStore.levelRecords[3].level = 10;
  // With a matching name, 30 would be a raise and would go through even without the flag, so an
  // unchanged 10 shows that the lookup failed quietly.
  commands.Run(kEvSetLevel, {"NOBODY", 30});
  EXPECT_EQ(main.MemberStatusStore.levelRecords[3].level, 10);
}

TEST_F(PartyCommandTest, CopyStatusMovesEquipmentAndData) {
  MemberBlock& from = main.members[1];
  const int16_t worn[4] = {10, 11, 12, 13};
  std::copy_n(worn, 4, from.equipIds);
  from.skills[0] = SkillSlot{44, 0, 3, 9};
  from.equipEffects[5] = 7;
  from.attackType = 25;
  main.MemberStatusStore.levelRecords[1].level = 20;
  // The destination comes first: member 4 receives from member 1. Worn items and their effects
  // leave the source, so one item is never worn twice.
  const CommandAnswer a = commands.Run(kEvCopyStatus, {4, 1});
  EXPECT_EQ(a.goOn, 0u);
  const MemberBlock& to = main.members[4];
  EXPECT_EQ(std::vector<int16_t>(to.equipIds, to.equipIds + 4), (std::vector<int16_t>{10, 11, 12, 13}));
  EXPECT_EQ(std::vector<int16_t>(from.equipIds, from.equipIds + 4), (std::vector<int16_t>{-1, -1, -1, -1}));
  EXPECT_EQ(to.skills[0].id, 44);
  EXPECT_EQ(to.attackType, 25);
  EXPECT_EQ(to.equipEffects[5], 7);
  EXPECT_EQ(from.equipEffects[5], 0);
  EXPECT_EQ(main.MemberStatusStore.levelRecords[4].level, 20);
  // Members outside the table: nothing moves.
  main.members[2].equipIds[0] = 30;
  // Member 2 is the source in two pairs and the destination in one, so its item 30 would vanish if
  // either direction were carried out halfway. The first pair fixes the type of the braced ones.
  for (const auto& [t, s] : {std::pair{-1, 2}, {2, -1}, {10, 2}})
    commands.Run(kEvCopyStatus, {t, s});
  EXPECT_EQ(main.members[2].equipIds[0], 30);
}

}  // namespace

// A character that is no party member takes its kind's status at the level
// asked, neither pulled toward the party nor raised by the night.
TEST_F(PartyCommandTest, SetLevelOfAnotherCharacterComputesItsKindsStatus) {
  ASSERT_TRUE(game.status.Allocate(3, "status"));
  StatusRecord* records = game.status.records;
  records[0].charId = 1;  // the reference kind
  records[1].charId = 500;
  records[2].charId = 501;
  for (StatusRecord* r : {&records[1], &records[2]}) {
    r->hpMin = r->hpMax = r->strMin = r->strMax = r->defMin = r->defMax = r->expMin = r->expMax = 50.0f;
    r->reactDistance = 10.0f;
  }
  // Only hpMin is raised and hpMax stays at 50, so a result of 200 shows that fixed stats take
  // hpMin as it stands.
  records[2].hpMin = 200.0f;
  records[2].reactDistance = 0.0f;  // fixed stats
  AddStatusEntry("slime", 500, 1.0f);
  AddStatusEntry("rock", 501, 1.0f);
  game.flags.words[514] = static_cast<uint32_t>(12 * 900);  // 20:00
  // A party member at level 60 stands far from the levels asked, so any pull toward the party
  // would show in the results.
  AddMember(0, 0)->status.level = 60;

  struct Case {
    const char* what;
    int32_t kind;
    int16_t levelBefore;
    int32_t asked;
    int16_t level;
    float maxHp;
  };
  // For level 10 the curve uses (10 - 1) / 98, which gives about 128.9 HP. The 77 is the marker
  // set below, kept when nothing is computed.
  const Case cases[] = {
      {"scaled at the level asked", 500, 3, 10, 10, std::pow(9.0f / 98.0f, 1.15f) * 1572.0f + 28.0f},
      {"lower works too", 500, 30, 10, 10, std::pow(9.0f / 98.0f, 1.15f) * 1572.0f + 28.0f},
      {"fixed stats of the kind", 501, 3, 30, 30, 200.0f},
      {"the same level: nothing", 500, 10, 10, 10, 77.0f},
      {"a kind not loaded: nothing", 502, 3, 10, 3, 77.0f},
  };
  for (const Case& c : cases) {
    TickChar* other = AddChar(4);
    std::strcpy(other->name, "slime1");
    other->typeCode = c.kind;
    other->motion.modelScaleH = 1.0f;
    other->status.level = c.levelBefore;
    other->status.maxHp = other->status.hp = 77.0f;
    // Recomputing the status must not wipe the bonuses, so one is planted here and read back.
    other->status.bonus[9] = 5;
    commands.Run(kEvSetLevel, {"slime1", c.asked});
    EXPECT_EQ(other->status.level, c.level) << c.what;
    EXPECT_NEAR(other->status.maxHp, c.maxHp, 1e-3f) << c.what;
    // A recomputed character ends at full HP; an untouched one still has 77 for both.
    EXPECT_EQ(other->status.hp, other->status.maxHp) << c.what;
    EXPECT_EQ(other->status.bonus[9], 5u) << c.what;
    // The character is retired and renamed, or the next case's lookup of the same name could find
    // this one instead of the new one.
    other->kind = 0;
    std::strcpy(other->name, "gone");
  }
  game.status.Release();
}
