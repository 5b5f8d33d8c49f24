// The party, equipment and skill commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/table/item_table.h"
#include "script/event_words.h"
#include "tests/script/commands/command_call.h"
#include "tests/script/commands/ordinary_items.h"
#include "tests/support/game_scene_fixture.h"

namespace {

class PartyCommandTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    items = OrdinaryItemRecords();
    game.items.records = items.data();
  }
  void TearDown() override {
    game.items.records = nullptr;
    GameSceneTest::TearDown();
  }

  CommandTable commands;
  std::vector<ItemRecord> items;
};

TEST_F(PartyCommandTest, RemovePartyEquipTakesFromTheFirstWearersWeaponFirst) {
  for (int32_t m : {2, 4}) main.memberStates[m] = 1;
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
  commands.Run(kEvRemovePartyEquip, {30, 0});
  EXPECT_EQ(main.members[2].equipIds[2], 30);
  commands.Run(kEvRemovePartyEquip, {30, 5});
  EXPECT_EQ(main.members[2].equipIds[2], -1);
  EXPECT_EQ(main.members[4].equipIds[1], -1);
}

TEST_F(PartyCommandTest, GetSkillRaisesToTheLevelAtMostTen) {
  struct Case {
    int32_t from;
    int32_t asked;
    int32_t level;
  };
  for (const Case& c : {Case{2, 15, 10}, Case{2, 5, 5}, Case{6, 4, 6}, Case{6, 6, 6}}) {
    SkillSlot& slot = main.members[1].skills[3];
    slot = SkillSlot{44, 0, c.from, 7};
    commands.Run(kEvGetSkill, {1, 44, c.asked});
    EXPECT_EQ(slot.level, c.level) << c.from << " " << c.asked;
    if (c.level == c.from) EXPECT_EQ(slot.gathered, 7);
  }
}

TEST_F(PartyCommandTest, SavedTrioComesBack) {
  const int32_t trio[4] = {0, 3, 5, -1};
  std::memcpy(main.activeParty, trio, sizeof trio);
  commands.Run(kEvSavePartyMember, {});
  EXPECT_EQ(main.extraPartySlots[0], 0);
  EXPECT_EQ(main.extraPartySlots[1], 3);
  EXPECT_EQ(main.extraPartySlots[2], 5);
  const CommandAnswer set = commands.Run(kEvSetPartyMember, {1, 2, -1});
  EXPECT_EQ(set.goOn, 0u);
  EXPECT_EQ(main.activeParty[0], 1);
  const CommandAnswer back = commands.Run(kEvRestorePartyMember, {});
  EXPECT_EQ(back.goOn, 0u);
  EXPECT_EQ(std::vector<int32_t>(main.activeParty, main.activeParty + 3), (std::vector<int32_t>{0, 3, 5}));
}

TEST_F(PartyCommandTest, MembersOutsideTheTableChangeNothing) {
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
  EXPECT_EQ(main.activeParty[0], 2);
  for (int32_t s = 0; s < 3; ++s) EXPECT_LT(main.activeParty[s], kPartyMemberCount);
}

TEST_F(PartyCommandTest, SetLevelOfAnAbsentMemberGoesDownOnlyWithFlag560) {
  std::strncpy(reinterpret_cast<char*>(game.partyChars.entries[3].params), "DOGI", 31);
  struct Case {
    uint32_t flag560;
    int32_t asked;
    int16_t level;
  };
  for (const Case& c : {Case{0, 5, 10}, Case{0, 10, 10}, Case{1, 5, 5}, Case{0, 12, 12}}) {
    main.levelRecords[3].level = 10;
    game.flags.words[560] = c.flag560;
    commands.Run(kEvSetLevel, {"DOGI", c.asked});
    EXPECT_EQ(main.levelRecords[3].level, c.level) << c.flag560 << " " << c.asked;
  }
  // No member of the name: nothing.
  main.levelRecords[3].level = 10;
  commands.Run(kEvSetLevel, {"NOBODY", 30});
  EXPECT_EQ(main.levelRecords[3].level, 10);
}

TEST_F(PartyCommandTest, CopyStatusMovesEquipmentAndData) {
  MemberBlock& from = main.members[1];
  const int16_t worn[4] = {10, 11, 12, 13};
  std::copy_n(worn, 4, from.equipIds);
  from.skills[0] = SkillSlot{44, 0, 3, 9};
  from.equipEffects[5] = 7;
  from.attackType = 25;
  main.levelRecords[1].level = 20;
  const CommandAnswer a = commands.Run(kEvCopyStatus, {4, 1});
  EXPECT_EQ(a.goOn, 0u);
  const MemberBlock& to = main.members[4];
  EXPECT_EQ(std::vector<int16_t>(to.equipIds, to.equipIds + 4), (std::vector<int16_t>{10, 11, 12, 13}));
  EXPECT_EQ(std::vector<int16_t>(from.equipIds, from.equipIds + 4), (std::vector<int16_t>{-1, -1, -1, -1}));
  EXPECT_EQ(to.skills[0].id, 44);
  EXPECT_EQ(to.attackType, 25);
  EXPECT_EQ(to.equipEffects[5], 7);
  EXPECT_EQ(from.equipEffects[5], 0);
  EXPECT_EQ(main.levelRecords[4].level, 20);
  // Members outside the table: nothing moves.
  main.members[2].equipIds[0] = 30;
  for (const auto& [t, s] : {std::pair{-1, 2}, {2, -1}, {10, 2}})
    commands.Run(kEvCopyStatus, {t, s});
  EXPECT_EQ(main.members[2].equipIds[0], 30);
}

}  // namespace
