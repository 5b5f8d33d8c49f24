// Party members and their skill slots: member indices, the party characters,
// promotion, slot bounds, costs, thresholds and shortcuts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "actor/char_mgr.h"
#include "tests/game/scene/work_area_fixture.h"

namespace {

// Gives every skill record an id equal to its index, which keeps the table sorted for FindSkill
// and lets a test name the record it expects. Tests then change single records and fill member
// slots through SetSlot.
class PartyTest : public WorkAreaTest {
protected:
  // Skill records with the ids 0 to 198 (sorted), forms and thresholds set
  // by the test.
  void SetUp() override {
    WorkAreaTest::SetUp();
    for (int32_t id = 0; id < kSkillCount; ++id) {
      SkillRecord& s = game.skills.records[id];
      s.id = id;
      // A form id of -1 means there is no such form. Left at 0, it would name skill 0 and promote
      // slots to it.
      s.levelIds[0] = -1;
      s.levelIds[1] = -1;
      s.spCost = 30;
      // The icon differs for each record, so an icon number shows which record was read: 112 can
      // only come from skill 12.
      s.iconNo = 100 + id;
    }
  }

  SkillRecord& Skill(int32_t id) { return game.skills.records[id]; }

  SkillSlot& SetSlot(int32_t member, int32_t slot, int16_t id, int32_t level, int32_t gathered = 0) {
    SkillSlot& s = main.members[member].skills[slot];
    s = {id, 0, level, gathered};
    return s;
  }
};

TEST_F(PartyTest, CharacterKindsMapToMemberIndices) {
  // Kinds 1 to 6 map to one less, while 7 and 8 map to themselves, so no kind gives member index
  // 6. Kinds 0, 9 and 10 have no member.
  const int32_t want[] = {-1, 0, 1, 2, 3, 4, 5, 7, 8, -1, -1};
  for (uint32_t kind = 0; kind <= 10; ++kind) EXPECT_EQ(GetPartyMemberIndex(kind), want[kind]) << kind;
  // The high bit is not masked away: 0x100001 is not taken for kind 1.
  EXPECT_EQ(GetPartyMemberIndex(0x100001), -1);
}

TEST_F(PartyTest, PartyCharactersAreFoundThroughTheActiveSlots) {
  CCharMgr hero, mage, guest, stranger;
  hero.kind = mage.kind = guest.kind = stranger.kind = 1;
  hero.typeCode = 1;
  mage.typeCode = 3;
  guest.typeCode = 7;
  stranger.typeCode = 5;
  game.partyChars.entries[0].character = &hero;
  // Kind 3 would map to member 2, so an answer of 9 proves that the lookup goes from the active
  // slot to its entry and compares the character pointer before it falls back on the kind.
  game.partyChars.entries[9].character = &mage;  // a member index other than its kind's
  game.partyChars.entries[7].character = &guest;
  main.ActiveParty[0] = 9;
  main.ActiveParty[1] = 0;
  main.ActiveParty[kGuestSlot] = 7;
  main.MemberState[7] = kMemberGuest;
  main.MemberState[0] = kMemberGuest;  // the state alone does not make a guest

  EXPECT_EQ(main.GetMemberIdOfChar(&mage), 9);
  EXPECT_EQ(main.GetPartySlotOfChar(&mage), 0);
  EXPECT_EQ(main.GetMemberIdOfChar(&guest), 7);
  EXPECT_EQ(main.GetPartySlotOfChar(&guest), kGuestSlot);
  EXPECT_EQ(main.GetMemberIdOfChar(&stranger), 4) << "a playable character outside the party: its kind less one";
  EXPECT_EQ(main.GetPartySlotOfChar(&stranger), -1);
  // The fallback from type code to member index holds only for characters whose kind is 1.
  stranger.kind = 4;
  EXPECT_EQ(main.GetMemberIdOfChar(&stranger), -1);
  EXPECT_EQ(main.GetMemberIdOfChar(nullptr), -1);
  EXPECT_EQ(main.GetPartySlotOfChar(nullptr), -1) << "not matched with empty party characters";

  EXPECT_TRUE(main.IsGuestInParty(7));
  // Member 7 keeps its guest state but loses its slot, so the state by itself is not enough.
  main.ActiveParty[kGuestSlot] = -1;
  EXPECT_FALSE(main.IsGuestInParty(7));
  main.ActiveParty[2] = 0;
  EXPECT_TRUE(main.IsGuestInParty(0));
  for (int32_t member : {-1, 10, 1000}) EXPECT_FALSE(main.IsGuestInParty(member)) << member;
}

TEST_F(PartyTest, PartyStatusGoesBackIntoTheCharacters) {
  CCharMgr hero;
  hero.memberWord = 5;
  hero.status.hp = 2.5f;
  game.partyChars.entries[2].character = &hero;
  MemberBlock& block = main.members[2];
  const float timers[15] = {1.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7.0f, 0, 3.0f};
  // The block keeps the timers as raw bytes, hence the copy by memcpy instead of an assignment of
  // floats.
  std::memcpy(block.ailments, timers, sizeof timers);
  block.storedWord = 0xDEADBEEF;
  block.storedValue = 65535;

  // An argument of 0 restores the ailment timers only; 1 restores the stored word and HP as well.
  // The first call must leave both at their old values, 5 and 2.5.
  main.ApplyPartyStatus(0);
  EXPECT_EQ(hero.motion.ailments.timers[0], 1.5f);
  EXPECT_EQ(hero.motion.ailments.timers[12], 7.0f);
  EXPECT_EQ(hero.motion.ailments.timers[14], 3.0f);
  EXPECT_EQ(hero.memberWord, 5u) << "without HP the word stays";
  EXPECT_EQ(hero.status.hp, 2.5f);
  main.ApplyPartyStatus(1);
  EXPECT_EQ(hero.memberWord, 0xDEADBEEFu);
  EXPECT_EQ(hero.status.hp, 65535.0f) << "the stored HP is unsigned";
}

TEST_F(PartyTest, SlotsPromoteByLevelAndTheirSkillsForms) {
  Skill(10).levelIds[0] = 11;
  Skill(10).levelIds[1] = 12;
  Skill(20).levelIds[0] = 21;
  Skill(30).levelIds[1] = 32;  // a third form without a second
  struct Row {
    int16_t id;
    int32_t level;
    int32_t want;
  } const rows[] = {
      {10, 0, 10}, {10, 1, 10}, {10, 2, 11}, {10, 3, 12}, {10, 7, 12}, {10, -1, 10},
      {20, 1, 20}, {20, 2, 21}, {20, 3, 21}, {30, 2, -1}, {30, 3, 32}, {30, 1, 30},
      {40, 3, 40}, {-1, 3, -1}, {250, 3, 250},  // no record: the slot's own id
  };
  // Level 3 and above takes the third form if there is one, otherwise the second; level 2 takes
  // the second. Skill 20 at level 3 therefore stays at 21. Skill 30 has only a third form, so
  // level 2 reads the empty second entry and gives -1. Skill 40 has neither and keeps its own id
  // at every level.
  for (const Row& r : rows) {
    const SkillSlot slot{r.id, 0, r.level, 0};
    EXPECT_EQ(main.ResolveSkillId(slot), r.want) << r.id << " at level " << r.level;
  }
  SetSlot(1, 4, 10, 3);
  EXPECT_EQ(main.GetSlotSkillId(1, 4), 12);
  EXPECT_EQ(main.GetSlotSkill(1, 4), &Skill(12));
  EXPECT_EQ(main.GetSlotSkillIcon(1, 4), 112) << "read from the promoted skill";
}

TEST_F(PartyTest, SlotBoundsOfEachQuery) {
  for (int32_t member = 0; member < kPartyMemberCount; ++member) {
    // Slot n holds skill n + 1, so the record that comes back tells which slot was read.
    for (int32_t slot = 0; slot < kSkillSlotCount; ++slot) SetSlot(member, slot, static_cast<int16_t>(slot + 1), 1, 5);
  }
  EXPECT_EQ(main.GetSlotSkill(0, 11), &Skill(12));
  // Member 0 has twelve slots for this query although the block holds thirteen. The id, level and
  // exp queries below do reach slot 12, so the bounds of the queries must not be merged into one.
  EXPECT_EQ(main.GetSlotSkill(0, 12), nullptr);
  EXPECT_EQ(main.GetSlotSkill(1, 9), &Skill(10));
  EXPECT_EQ(main.GetSlotSkill(1, 10), nullptr) << "members 1 to 5 use ten slots";
  EXPECT_EQ(main.GetSlotSkill(5, 0), &Skill(1));
  EXPECT_EQ(main.GetSlotSkill(6, 0), nullptr);
  EXPECT_EQ(main.GetSlotSkill(0, -1), nullptr);
  EXPECT_EQ(main.GetSlotSkillId(9, 12), 13) << "every member block has its slots";
  EXPECT_EQ(main.GetSlotSkillLevel(1, 12), 1);
  EXPECT_EQ(main.GetSlotSkillExp(1, 12), 5);

  // Out of range: members -1, 6 and 10; slots -1 and 13.
  const int32_t cases[][2] = {{-1, 0}, {6, 0}, {10, 0}, {0, -1}, {0, 13}, {2, 0x7FFFFFFF}};
  for (const auto& c : cases) {
    const int32_t member = c[0];
    const int32_t slot = c[1];
    SCOPED_TRACE(testing::Message() << member << ", " << slot);
    EXPECT_EQ(main.GetSlotSkill(member, slot), nullptr);
    EXPECT_EQ(main.GetSlotSkillLevel(member, slot), -1);
    EXPECT_EQ(main.GetSlotSkillExp(member, slot), -1);
    EXPECT_EQ(main.GetSlotSkillNextExp(member, slot), -1);
    EXPECT_EQ(main.GetSlotSkillCost(member, slot), 0);
    EXPECT_EQ(main.GetSlotSkillIcon(member, slot), -1);
    EXPECT_EQ(main.GetSlotSkillDesc(member, slot), nullptr);
    EXPECT_EQ(main.GetSlotSkillPowerRating(member, slot), 0);
    EXPECT_EQ(main.GetSlotSkillStunRating(member, slot), 0);
    EXPECT_EQ(main.GetSlotSkillRangeRating(member, slot), 0);
    EXPECT_EQ(main.GetSlotSkillAreaRating(member, slot), 0);
  }
  // GetSlotSkillId accepts all ten member blocks, so member 6, refused by the queries above, is
  // not in this list.
  const int32_t idCases[][2] = {{-1, 0}, {10, 0}, {0, -1}, {0, 13}};
  for (const auto& c : idCases) EXPECT_EQ(main.GetSlotSkillId(c[0], c[1]), -1) << c[0] << ", " << c[1];
}

TEST_F(PartyTest, CostsThresholdsAndMenuValuesOfASlot) {
  SkillRecord& s = Skill(50);
  s.nextExp[0] = 10;
  s.nextExp[1] = 40;
  s.nextExp[2] = 90;
  s.levelIds[0] = 51;
  s.ratings[0] = 7;
  s.ratings[3] = 2;
  std::strcpy(s.description, "Strikes twice.");
  Skill(51).spCost = 40;
  Skill(51).ratings[0] = 9;

  // Gathered points of -1 mark a skill that is not learned. Level and exp then both answer -1,
  // although the stored level is 0, while the next threshold is still the first one, 10.
  SetSlot(2, 0, 50, 0, -1);  // not learned yet
  EXPECT_EQ(main.GetSlotSkillLevel(2, 0), -1);
  EXPECT_EQ(main.GetSlotSkillExp(2, 0), -1);
  EXPECT_EQ(main.GetSlotSkillNextExp(2, 0), 10);
  SetSlot(2, 0, 50, 1, 12);
  EXPECT_EQ(main.GetSlotSkillLevel(2, 0), 1);
  EXPECT_EQ(main.GetSlotSkillNextExp(2, 0), 40);
  // A negative level is treated as 0 and reads the first threshold, not an entry before the table.
  SetSlot(2, 0, 50, -2, 0);
  EXPECT_EQ(main.GetSlotSkillNextExp(2, 0), 10);
  SetSlot(2, 0, 50, 3, 0);
  EXPECT_EQ(main.GetSlotSkillNextExp(2, 0), -1) << "the last step";
  // Level 2 promotes the slot to skill 51, whose thresholds were never set here. The 90 is
  // nextExp[2] of skill 50, while the rating of 9 comes from 51.
  SetSlot(2, 0, 50, 2, 0);
  EXPECT_EQ(main.GetSlotSkillNextExp(2, 0), 90) << "thresholds follow the slot's own skill";
  EXPECT_EQ(main.GetSlotSkillPowerRating(2, 0), 9) << "values follow the promoted skill";
  SetSlot(2, 0, 50, 1, 0);
  EXPECT_EQ(main.GetSlotSkillPowerRating(2, 0), 7);
  EXPECT_EQ(main.GetSlotSkillAreaRating(2, 0), 2);
  EXPECT_STREQ(main.GetSlotSkillDesc(2, 0), "Strikes twice.");

  struct Row {
    int8_t cut;
    int32_t cost;
    int32_t want;
  } const rows[] = {{25, 30, 23}, {0, 30, 30}, {-50, 30, 30}, {100, 30, 0}, {10, 7, 7}, {127, 100, -27}};
  // The reduction is rounded down before it is taken off: 25% of 30 is 7, leaving 23, and 10% of 7
  // is 0, leaving 7. A negative cut does not raise the cost, but a cut above 100 is not limited,
  // so 127% of 100 gives -27. The slot is at level 1, so the cost is read from skill 50 itself.
  for (const Row& r : rows) {
    main.members[2].equipEffects[kEffectSpCostCut] = r.cut;
    Skill(50).spCost = r.cost;
    EXPECT_EQ(main.GetSlotSkillCost(2, 0), r.want) << int{r.cut} << "% of " << r.cost;
  }
  // Fixes the position of this effect in the member block. The 127 is what the last row above left
  // behind.
  EXPECT_EQ(reinterpret_cast<const int8_t*>(&main.members[2])[227], 127) << "the reduction is the block's byte 227";
}

TEST_F(PartyTest, FindingSkillSlotsAndShortcuts) {
  Skill(60).levelIds[0] = 61;
  SetSlot(3, 0, 5, 0);
  SetSlot(3, 4, 61, 2);
  // Slot 6 holds skill 60 under its own id, but slot 4 comes earlier and holds 61, its second
  // form. A search for 60 accepts either, so it stops at slot 4.
  SetSlot(3, 6, 60, 0);
  SetSlot(3, 12, -1, 0);
  for (int32_t slot : {1, 2, 3, 5, 7, 8, 9, 10, 11}) SetSlot(3, slot, -1, 0);

  struct Row {
    int32_t member, skill, slot;
    const SkillRecord* record;
  } const rows[] = {
      {3, 60, 4, &Skill(60)},    // the second form is held first
      {3, 5, 0, &Skill(5)},      {3, 61, 4, &Skill(61)},
      {3, 70, -1, &Skill(70)},   // no slot holds it: still the record
      {3, -1, -1, nullptr},      // no skill is in no slot, though empty slots hold -1
      {3, 250, -1, nullptr},     {10, 5, -1, &Skill(5)},  {-1, 5, -1, &Skill(5)},
  };
  for (const Row& r : rows) {
    const SkillSlotMatch m = main.FindSkillSlot(r.member, r.skill);
    EXPECT_EQ(m.slot, r.slot) << r.member << " " << r.skill;
    EXPECT_EQ(m.skill, r.record) << r.member << " " << r.skill;
  }

  MemberBlock& block = main.members[3];
  const int16_t shortcuts[] = {6, -1, 0, 12, 60, 70, -1};
  std::memcpy(block.shortcuts, shortcuts, sizeof shortcuts);
  CCharMgr c;
  c.kind = 1;
  c.typeCode = 4;  // member 3
  // Entries 0, 6 and 12 are slot numbers and come back unchanged. The 60 is a skill id and is
  // looked up, giving slot 4; 70 is held by no slot and gives -1.
  const int32_t want[] = {6, -1, 0, 12, 4, -1, -1};
  for (int32_t entry = 0; entry < 7; ++entry) EXPECT_EQ(main.GetSkillShortcut(&c, entry), want[entry]) << entry;
  EXPECT_EQ(main.GetSkillShortcut(&c, 7), -1);
  EXPECT_EQ(main.GetSkillShortcut(&c, -1), -1);
  c.typeCode = 0x100004;
  EXPECT_EQ(main.GetSkillShortcut(&c, 0), -1);
  EXPECT_EQ(main.GetSkillShortcut(nullptr, 0), -1);
}

TEST_F(PartyTest, SkillKeysCompareUnsigned) {
  SkillRecord a{}, b{};
  a.id = 5;
  // Read as unsigned, -1 is the largest key, so a record with that id sorts after every real one
  // and the search by id stays in order.
  b.id = -1;
  EXPECT_EQ(CompareSkillKeys(a, b), -1);
  EXPECT_EQ(CompareSkillKeys(b, a), 1);
  EXPECT_EQ(CompareSkillKeys(a, a), 0);
  EXPECT_EQ(main.FindSkill(198), &Skill(198));
  EXPECT_EQ(main.FindSkill(199), nullptr);
}

}  // namespace
