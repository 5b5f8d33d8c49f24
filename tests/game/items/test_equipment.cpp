// Equipment: wearable kinds, the setters with the inventory and the model
// refresh, the weapon's skill and attack type, the effect table, the
// equipment totals with their bonuses, the preview, and the parameters the
// totals feed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "actor/player.h"
#include "menu/memory_battle.h"
#include "tests/game/scene/work_area_fixture.h"

namespace {

// Fixture for equipment: the tests define item records, dress party members through the setters or
// by writing their blocks, then read the slots, inventory counts, effect tables, totals and queued
// engine messages.
class EquipTest : public WorkAreaTest {
protected:
  void SetUp() override {
    WorkAreaTest::SetUp();
    MakeItems();
  }
  // One test switches a memory battle on and leaves it so; without this the missing bonuses would
  // carry over into later tests.
  void TearDown() override {
    ClearMemoryBattle();
    WorkAreaTest::TearDown();
  }

  // Writes the record and returns it so that a test can add attributes. Calling it again with the
  // same id redefines that item, which the kind table below relies on.
  ItemRecord& Piece(int32_t id, uint8_t kind, int16_t str = 0, int16_t def = 0) {
    ItemRecord& r = SetItem(id, kind);
    r.strBase = str;
    r.defBase = def;
    return r;
  }

  // The engine messages queued since the queue was last cleared.
  static std::vector<std::pair<uint32_t, uintptr_t>> Queued() {
    std::vector<std::pair<uint32_t, uintptr_t>> out;
    const CGLOBAL& g = *GetGlobalObject();
    for (int32_t slot = 0; slot < kAtodeSlots; ++slot) {
      for (int32_t e = 0; e < kAtodeEntries; ++e) {
        // Entries below the first message kind, and kAtodeRun, are other deferred work and are
        // left out. The list is in slot order, then entry order.
        if (g.atode_kinds[slot][e] >= kAtodeFirstMessage && g.atode_kinds[slot][e] != kAtodeRun)
          out.emplace_back(g.atode_kinds[slot][e], g.atode_values[slot][e]);
      }
    }
    return out;
  }
  // Zeroing the kinds marks the entries as empty without carrying out what was queued; the old
  // values stay but are no longer looked at.
  static void ClearQueue() {
    CGLOBAL& g = *GetGlobalObject();
    std::memset(g.atode_kinds, 0, sizeof g.atode_kinds);
    std::memset(g.slot_frames, 0, sizeof g.slot_frames);
  }
};

TEST_F(EquipTest, WearableKindsByMember) {
  // Kind, then for members 0 to 9 the answer with weapon, armour and
  // accessory bits all set.
  struct Row {
    uint8_t kind;
    int32_t fits[10];
  } const rows[] = {
      {1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},   {3, {0, 0, 1, 0, 0, 0, 0, 1, 0, 0}},
      {6, {0, 0, 0, 0, 0, 1, 0, 0, 0, 1}},   {32, {1, 1, 1, 1, 1, 1, 1, 1, 0, 1}},
      {48, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0}},  {56, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {58, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0}},  {61, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},   {33, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    Piece(50, row.kind);
    for (int32_t m = 0; m < kPartyMemberCount; ++m)
      EXPECT_EQ(main.CanEquip(m, 50, 7), row.fits[m]) << "kind " << int{row.kind} << " member " << m;
  }
  // The third argument limits which sorts of equipment may answer. Kind 32 is armour, so it fits
  // member 0 with the armour bit and fails when just the other two are given.
  Piece(50, 32);
  EXPECT_EQ(main.CanEquip(0, 50, kEquipWeapon | kEquipAccessory), 0) << "armour under other bits";
  EXPECT_EQ(main.CanEquip(0, 50, kEquipArmour), 1);
  EXPECT_EQ(main.CanEquip(8, 50, 7), 0) << "member 8 wears nothing";
  // A special kind answers 2 instead of 1, and needs bit 8 in the mask: 15 includes it, 7 does
  // not.
  Piece(50, 90);
  EXPECT_EQ(main.CanEquip(8, 50, 15), 2) << "special kinds with bit 8";
  EXPECT_EQ(main.CanEquip(8, 50, 7), 0);
  Piece(50, 86);
  EXPECT_EQ(main.CanEquip(3, 50, 15), 0);
  // Any member above 9 asks whether some member fits; special kinds do not count.
  Piece(50, 63);
  EXPECT_EQ(main.CanEquip(10, 50, kEquipAccessory), 1);
  EXPECT_EQ(main.CanEquip(77, 50, kEquipWeapon), 0);
  Piece(50, 90);
  EXPECT_EQ(main.CanEquip(10, 50, 15), 0);
  Piece(50, 32);
  // None of these ids names an item record, so the answer is 0 even though member and mask would
  // fit.
  for (int32_t id : {-1, -2, -3000, 2016}) EXPECT_EQ(main.CanEquip(0, id, 15), 0) << id;
  EXPECT_EQ(main.CanEquip(-1, 50, 15), 0);
}

TEST_F(EquipTest, EquippingMovesPiecesThroughTheInventory) {
  Piece(60, 32);
  Piece(61, 40);
  // The last two arguments are refresh and keep-inventory. With both 0, wearing item 60 takes one
  // of the two owned and leaves 1.
  main.itemCounts[60] = 2;
  EXPECT_EQ(main.SetEquipArmor(3, 60, 0, 0), 1);
  EXPECT_EQ(main.members[3].equipIds[kEquipSlotArmour], 60);
  EXPECT_EQ(main.itemCounts[60], 1);
  // The old piece is returned first, so item 60 goes from 1 back to 2. Item 61 was not owned, and
  // its count stays at 0 instead of going negative; it is worn all the same.
  EXPECT_EQ(main.SetEquipArmor(3, 61, 0, 0), 1);
  EXPECT_EQ(main.itemCounts[60], 2) << "the old piece went back";
  EXPECT_EQ(main.itemCounts[61], 0) << "none owned: nothing to take";
  // An id of -1 takes the piece off. It goes to the inventory like any other, so item 61 now
  // counts 1 although none was owned at the start.
  EXPECT_EQ(main.SetEquipArmor(3, -1, 0, 0), 1);
  EXPECT_EQ(main.members[3].equipIds[kEquipSlotArmour], -1);
  EXPECT_EQ(main.itemCounts[61], 1);
  EXPECT_EQ(main.SetEquipArmor(3, 60, 0, 1), 1);
  EXPECT_EQ(main.itemCounts[60], 2) << "kept inventory";

  // Kind 56 fits every member in either accessory slot.
  Piece(62, 56);
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    for (int32_t index : {0, 1}) {
      EXPECT_EQ(main.SetEquipAccessory(m, 62, index, 0, 1), 1);
      EXPECT_EQ(main.members[m].equipIds[kEquipSlotAccessory1 + index], 62);
    }
  }
  EXPECT_EQ(main.SetEquipAccessory(0, 62, 2, 0, 1), 0) << "no third accessory";
}

TEST_F(EquipTest, APieceTheInventoryCannotTakeBackStopsTheExchange) {
  Piece(63, 0);  // kind 0: GainItem answers 0
  Piece(64, 40);
  // Put on by writing the slot, since this piece serves as one that the inventory will refuse to
  // take back.
  main.members[0].equipIds[kEquipSlotArmour] = 63;
  main.itemCounts[64] = 1;
  // The exchange fails as a whole: when the old piece cannot go back, neither the slot nor the
  // count of the new piece changes.
  EXPECT_EQ(main.SetEquipArmor(0, 64, 0, 0), 0);
  EXPECT_EQ(main.members[0].equipIds[kEquipSlotArmour], 63);
  EXPECT_EQ(main.itemCounts[64], 1);
  EXPECT_EQ(main.SetEquipArmor(0, 64, 0, 1), 1) << "with the inventory kept nothing goes back";

  // Member indices and ids without a record change nothing.
  const MemberBlock kept = main.members[0];
  // -1 is missing from this list on purpose of meaning: it is a valid request to take the piece
  // off, while other negative ids and ids past the records are refused.
  for (int32_t id : {-2, -40, 2016, 3000}) {
    EXPECT_EQ(main.SetEquipWeapon(0, id, 0, 0), 0) << id;
    EXPECT_EQ(main.SetEquipArmor(0, id, 0, 0), 0) << id;
    EXPECT_EQ(main.SetEquipAccessory(0, id, 1, 0, 0), 0) << id;
  }
  for (int32_t member : {-1, 10, 1000}) EXPECT_EQ(main.SetEquipArmor(member, 64, 0, 1), 0) << member;
  // Comparing the whole block byte by byte also covers skills, shortcuts and the effect table, not
  // just the equipment slots.
  EXPECT_EQ(std::memcmp(&kept, &main.members[0], sizeof kept), 0);
}

TEST_F(EquipTest, AWeaponTeachesItsSkillAndSetsTheAttackType) {
  ItemRecord& plain = Piece(70, 6);
  plain.attrs[1] = {12, 5};
  Piece(71, 4);
  // Attribute 12 names no attack type, so the default applies, and that goes by the member: weapon
  // 70 gives 24 on member 5 but 0 on member 9.
  main.SetEquipWeapon(5, 70, 0, 1);
  EXPECT_EQ(main.members[5].attackType, 24);
  main.SetEquipWeapon(3, 71, 0, 1);
  EXPECT_EQ(main.members[3].attackType, 26);
  main.SetEquipWeapon(9, 70, 0, 1);
  EXPECT_EQ(main.members[9].attackType, 0);
  ItemRecord& typed = Piece(72, 6);
  // Attributes are taken in order and each type found replaces the one before, so 25 is
  // overwritten by 60.
  typed.attrs[2] = {25, 1};
  typed.attrs[4] = {60, 1};
  main.SetEquipWeapon(5, 72, 0, 1);
  EXPECT_EQ(main.members[5].attackType, 60) << "the last type named wins";
  main.SetEquipWeapon(5, -1, 0, 1);
  EXPECT_EQ(main.members[5].attackType, 60) << "taking the weapon off keeps it";

  // The weapon's first attribute names skill 30, in member 1's slot 4,
  // locked. Set skills stay only on learned slots of level 1 or more, or on
  // the weapon's slot.
  MemberBlock& b = main.members[1];
  // Empties every slot first, so that the four filled in next are the whole of what the member
  // knows. In the last field -1 means locked.
  for (SkillSlot& s : b.skills) s = {-1, 0, 0, -1};
  b.skills[4] = {30, 0, 0, -1};
  b.skills[2] = {31, 0, 2, 5};
  b.skills[3] = {32, 0, 0, 0};
  b.skills[6] = {33, 0, 1, -1};
  // Shortcuts hold slot numbers, not skill ids. Slot 4 stays as the weapon's and slot 2 as learned
  // at level 2; slot 3 has level 0 and slot 6 is locked, so both become -1.
  const int16_t set[4] = {4, 2, 3, 6};
  std::memcpy(b.shortcuts, set, sizeof set);
  ItemRecord& teacher = Piece(73, 2);
  teacher.attrs[0] = {30, 0};
  EXPECT_EQ(main.SetEquipWeapon(1, 73, 0, 1), 1);
  EXPECT_EQ(b.skills[4].gathered, 0) << "unlocked";
  EXPECT_EQ(b.skills[6].gathered, -1);
  const int16_t want[4] = {4, 2, -1, -1};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(b.shortcuts[i], want[i]) << i;
  // Skill 30 in the weapon's attribute is not read as an attack type, which leaves member 1 with
  // the default.
  EXPECT_EQ(b.attackType, 25);
}

TEST_F(EquipTest, AChangedLookQueuesTheCharactersRebuild) {
  // Member 0's character: armour 80 has a look of its own, armour 81 the
  // default one.
  CPlayer player;
  player.kind = 1;
  player.typeCode = 1;
  player.memberBlock = &main.members[0];
  // The entry points at a local object, so it must be set back to null before the test returns.
  game.partyChars.entries[0].character = &player;
  Piece(80, 32);
  Piece(81, 40);
  EquipRecord* records = game.equipment.records;
  records[0] = {80, 1, 0, {}, {}};
  std::strcpy(reinterpret_cast<char*>(records[0].data), "mail");
  // Item id 0xFFFF marks the default look, used for armour without a record of its own, such as
  // 81.
  records[1] = {0xFFFF, 1, 0, {}, {}};
  std::strcpy(reinterpret_cast<char*>(records[1].data), "tunic");
  ClearQueue();

  EXPECT_EQ(main.SetEquipArmor(0, 81, 1, 1), 1);
  EXPECT_TRUE(Queued().empty()) << "the default look both before and after";
  // The look does change here, to mail, but refresh is 0 and nothing is queued. It also sets up
  // the next step, where going back to the default with refresh on queues exactly one message.
  EXPECT_EQ(main.SetEquipArmor(0, 80, 0, 1), 1);
  EXPECT_TRUE(Queued().empty()) << "without refresh";
  EXPECT_EQ(main.SetEquipArmor(0, 81, 1, 1), 1);
  EXPECT_EQ(Queued(), (std::vector<std::pair<uint32_t, uintptr_t>>{{31, 0}}));
  EXPECT_EQ(GetGlobalObject()->cue_flush_request, 1) << "after the cues are drained";
  game.partyChars.entries[0].character = nullptr;
  ClearQueue();
  // The global object outlives this test, so the request flag is cleared by hand.
  GetGlobalObject()->cue_flush_request = 0;
}

TEST_F(EquipTest, EffectsAreClampedSumsWithTheCharactersOwnPairsOnTop) {
  ItemRecord& a = Piece(90, 1);
  a.attrs[0] = {20, 60};
  a.attrs[1] = {21, -70};
  a.attrs[2] = {67, 0x01FF};  // the low byte counts: -1
  a.attrs[3] = {68, 50};      // beyond the table
  a.attrs[4] = {-4, 50};
  Piece(91, 32).attrs[5] = {20, 60};
  Piece(92, 56).attrs[0] = {20, 60};
  Piece(93, 56).attrs[0] = {21, -70};
  // The four ids are weapon, armour and the two accessories. Three of them give effect 20 at 60
  // each, 180 in all, which would not fit in an int8_t and is held at 100.
  main.members[2] = WearingBlock(90, 91, 92, 93);
  int8_t table[kEquipEffectKinds];
  main.ComputeEquipEffects(2, table, nullptr);
  EXPECT_EQ(table[20], 100) << "three of 60";
  EXPECT_EQ(table[21], -100);
  EXPECT_EQ(table[67], -1);
  int32_t others = 0;
  for (int32_t k = 0; k < kEquipEffectKinds; ++k) others += (k == 20 || k == 21 || k == 67) ? 0 : table[k];
  EXPECT_EQ(others, 0);

  // The character's block and pairs; a pair's kind beyond the table is left out.
  CPlayer player;
  player.kind = 1;
  player.memberBlock = &main.members[2];
  // The character's own pair replaces the sum from the equipment: the result is -5, not 100 - 5 =
  // 95. The value is stored as an unsigned byte and read back signed.
  player.status.attrs[0] = {20, static_cast<uint8_t>(-5)};
  player.status.attrs[1] = {200, 9};
  player.status.attrs[2] = {30, 7};
  // The index 7 is overruled by the character, whose block is member 2's; effect 21 still at -100
  // shows whose equipment was read.
  main.ComputeEquipEffects(7, table, &player);
  EXPECT_EQ(table[20], -5);
  EXPECT_EQ(table[21], -100);
  EXPECT_EQ(table[30], 7);

  // Filling the table first shows that an index outside the party clears it rather than leaving it
  // untouched.
  std::memset(table, 0x55, sizeof table);
  main.ComputeEquipEffects(10, table, nullptr);
  for (int8_t v : table) EXPECT_EQ(v, 0);
  // Item 90 is a weapon kind worn here as an accessory and still counts: the sum goes by the
  // slot's id and does not check the kind.
  main.members[4] = WearingBlock(-7, 2016, -1, 90);
  main.ComputeEquipEffects(4, table, nullptr);
  EXPECT_EQ(table[20], 60) << "ids without a record add nothing";

  // The setters keep the block's table up to date.
  main.SetEquipArmor(4, 91, 0, 1);
  // Armour 91 adds its 60 to the 60 of item 90, and the 120 is cut to 100.
  EXPECT_EQ(main.members[4].equipEffects[20], 100);
}

TEST_F(EquipTest, TotalsAddTheBasesAndTheKillAndWalkingBonuses) {
  Piece(100, 1, 40, 3);
  Piece(101, 32, 2, 25);
  Piece(102, 56, -5, 1).attrs[0] = {kEffectKillBonus, 1};
  Piece(103, 57).attrs[0] = {kEffectWalkBonus, 1};
  main.members[0] = WearingBlock(100, 101, -1, -1);
  // Puts on the armour already worn, so that the setter brings the block's effect table up to date
  // after the block was written directly.
  main.SetEquipArmor(0, 101, 0, 1);
  EXPECT_EQ(main.GetEquipStr(0), 42.0f);
  EXPECT_EQ(main.GetEquipDef(0), 28.0f);

  main.SetEquipAccessory(0, 102, 0, 0, 1);
  // The kill bonus is 1 + kills / 100 in whole numbers, at most 100. So 250 gives 3, 9899 gives
  // 99, and 12000 would give 121 and is cut. It is added to strength and defence alike.
  const struct {
    uint32_t kills;
    float bonus;
  } rows[] = {{0, 1}, {99, 1}, {250, 3}, {9899, 99}, {9900, 100}, {12000, 100}};
  for (const auto& row : rows) {
    game.flags.words[528] = row.kills;
    EXPECT_EQ(main.GetEquipStr(0), 37.0f + row.bonus) << row.kills;
    EXPECT_EQ(main.GetEquipDef(0), 29.0f + row.bonus) << row.kills;
  }
  game.flags.words[528] = 250;
  main.SetEquipAccessory(0, 103, 1, 0, 1);
  game.flags.words[4976] = 2500000;
  // Bases of 40 + 2 - 5 = 37, then 3 for 250 kills and 3 for the distance walked.
  EXPECT_EQ(main.GetEquipStr(0), 37.0f + 3 + 3);
  game.flags.words[528] = 12000;
  EXPECT_EQ(main.GetEquipStr(0), 137.0f) << "both together at most 100";
  SetMemoryBattle();
  EXPECT_EQ(main.GetEquipStr(0), 37.0f) << "no bonus in a memory battle";
  EXPECT_EQ(main.GetEquipStr(10), 0.0f);
  EXPECT_EQ(main.GetEquipDef(-1), 0.0f);
}

TEST_F(EquipTest, AMembersParametersWithAndWithoutItsCharacter) {
  Piece(110, 3, 30, 4);
  Piece(111, 32, 0, 12).attrs[0] = {kEffectMaxHpSteps, 4};
  main.members[2] = WearingBlock(110, -1, -1, -1);
  main.SetEquipArmor(2, 111, 0, 1);
  main.MemberStatusStore.levelRecords[2] = {7, 0, 500.0f, 560.0f, 20.0f, 10.0f, 300.0f, 9.0f, {}};
  EXPECT_EQ(main.GetPartyMemberParam(2, 0), 7.0f);
  // Must be read before parameter 1. HP still shows 560 here; asking for the maximum, 500 + 4 * 10
  // = 540, also lowers the stored HP to it.
  EXPECT_EQ(main.GetPartyMemberParam(2, 2), 560.0f);
  EXPECT_EQ(main.GetPartyMemberParam(2, 1), 540.0f) << "four steps of 10";
  EXPECT_EQ(main.MemberStatusStore.levelRecords[2].hp, 540.0f) << "settled under the maximum";
  EXPECT_EQ(main.GetPartyMemberParam(2, 13), 30.0f);
  // Strength 20 plus the weapon's 30. Defence below is 10 plus 4 from the weapon and 12 from the
  // armour, 26.
  EXPECT_EQ(main.GetPartyMemberParam(2, 19), 50.0f);
  EXPECT_EQ(main.GetPartyMemberParam(2, 20), 26.0f);
  EXPECT_EQ(main.GetPartyMemberParam(2, 26), 0.0f);
  EXPECT_EQ(main.GetPartyMemberParam(2, 33), 0.0f);
  EXPECT_EQ(main.GetPartyMemberParam(10, 0), 0.0f);
  main.MemberStatusStore.levelRecords[2].strength = 12000.0f;
  EXPECT_EQ(main.GetPartyMemberParam(2, 19), 9999.0f);

  // On the field the character answers; a party character's values stop at
  // 9999, a monster's do not.
  CPlayer player;
  player.kind = 1;
  // The type code is the member index plus one: 3 for member 2, just as 1 stands for member 0 in
  // the look test.
  player.typeCode = 3;
  player.status.level = 120;
  player.status.maxHp = 500.0f;
  player.status.strength = 12000.0f;
  player.status.defence = 15.0f;
  game.partyChars.entries[2].character = &player;
  main.ActiveParty[0] = 2;
  // Level 120 is cut to 99 for a party character. The equipment keeps counting on the field: the
  // maximum HP is again 500 + 40, and defence is 15 + 16 = 31.
  EXPECT_EQ(main.GetPartyMemberParam(2, 0), 99.0f);
  EXPECT_EQ(main.GetPartyMemberParam(2, 1), 540.0f);
  EXPECT_EQ(main.GetPartyMemberParam(2, 7), 9999.0f);
  EXPECT_EQ(main.GetPartyMemberParam(2, 14), 16.0f);
  EXPECT_EQ(main.GetPartyMemberParam(2, 20), 31.0f);
  CCharMgr monster;
  monster.kind = 4;
  monster.status.strength = 12000.0f;
  EXPECT_EQ(monster.GetParam(7), 12000.0f);
  EXPECT_EQ(monster.GetParam(13), 0.0f) << "no equipment outside the party";
  EXPECT_EQ(monster.GetParam(-1), 0.0f);
  game.partyChars.entries[2].character = nullptr;
}

TEST_F(EquipTest, APreviewMeasuresTheChangeAndPutsEverythingBack) {
  Piece(120, 32, 1, 10);
  ItemRecord& vest = Piece(121, 40, 3, 14);
  vest.attrs[0] = {kEffectMaxHpSteps, 5};
  ItemRecord& cursed = Piece(122, 40, 0, 2);
  cursed.attrs[0] = {kEffectMaxHpSteps, -5};
  main.members[1] = WearingBlock(-1, 120, -1, -1);
  // HP is full at 100 of 100, so a trial that settled HP under a lowered maximum and did not
  // restore it would be noticed.
  main.MemberStatusStore.levelRecords[1] = {3, 0, 100.0f, 100.0f, 10.0f, 5.0f, 0.0f, 0.0f, {}};
  main.itemCounts[121] = 1;
  const MemberBlock kept = main.members[1];

  int32_t r[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(main.PreviewEquipItem(1, 121, 2, r, 0), 1);
  // After the answer come the new strength 3 and defence 14, then the changes against armour 120:
  // 3 - 1 = 2, 14 - 10 = 4, and five steps of 10 HP.
  EXPECT_EQ(std::vector<int32_t>(r, r + 6), (std::vector<int32_t>{1, 3, 14, 2, 4, 50}));
  EXPECT_EQ(main.GetPartyMemberParam(1, 2), 100.0f) << "HP as it was";
  EXPECT_EQ(main.itemCounts[121], 1);
  EXPECT_EQ(std::memcmp(&kept, &main.members[1], sizeof kept), 0);

  // Wearing this piece would bring the maximum down to 50. The HP of 100 has to survive the trial,
  // not be cut to 50.
  EXPECT_EQ(main.PreviewEquipItem(1, 122, 2, r, 0), 1);
  EXPECT_EQ(r[5], -50);
  EXPECT_EQ(main.MemberStatusStore.levelRecords[1].hp, 100.0f) << "a lower maximum does not cost HP";

  // With id -1 this entry is left as the caller had it, while defence is written as 0. The changes
  // are the loss of armour 120: -1 and -10.
  r[1] = 77;
  EXPECT_EQ(main.PreviewEquipItem(1, -1, 2, r, 0), 1);
  EXPECT_EQ(std::vector<int32_t>(r, r + 6), (std::vector<int32_t>{1, 77, 0, -1, -10, 0}));

  const struct {
    int32_t member, id, kind, accessory;
  } refused[] = {{10, 121, 2, 0}, {-1, 121, 2, 0}, {1, 121, 3, 0}, {1, 121, 4, 2}, {8, 121, 2, 0}, {1, -5, 2, 0}};
  for (const auto& c : refused) {
    // Set to 1 beforehand so that the 0 read afterwards must have been written by the refusal.
    // Refused are bad members and ids, a slot kind that does not suit the piece, and a member it
    // does not fit.
    r[0] = 1;
    EXPECT_EQ(main.PreviewEquipItem(c.member, c.id, c.kind, r, c.accessory), 0) << c.member << " " << c.id;
    EXPECT_EQ(r[0], 0);
  }
  EXPECT_EQ(std::memcmp(&kept, &main.members[1], sizeof kept), 0);
}

}  // namespace
