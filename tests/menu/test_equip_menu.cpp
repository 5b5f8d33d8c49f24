// The equipment menu on the camp's harness: the candidate list, deciding a
// slot and an item, auto-equip, the page-key latch, the caption and the
// panes that follow the cursor.
#include <string>
#include <vector>

#include "tests/menu/camp_menu_fixture.h"

namespace {

// Drives the equipment menu through the camp harness and checks what it leaves in the member data,
// item counts, sounds, dialogs and side panes. Tests put items and worn pieces into the shared
// game and main state, open the menu, then press actions or write a pending decision straight into
// one of its two lists. Input takes effect when Tick runs, so a tick has to stand between an
// action and its check. Slots 0 to 3 are weapon, armour and two accessories, with part ids 34 to
// 37. Mode 0 chooses a slot, mode 1 an item for it.
class EquipMenuTest : public CampMenuTest {
protected:
  void SetUp() override {
    CampMenuTest::SetUp();
    DefineCampMenus();
  }
  CKrQuiEquipMenu* OpenEquip() { return Opened<CKrQuiEquipMenu>("EQUIPMENU"); }
  // Decides the slot button of the part id as "Enter" on it would.
  void DecideSlot(CKrQuiEquipMenu* menu, int32_t part) {
    // The decision goes into the list's pending fields and is picked up by the ticks that follow,
    // so the cursor need not be moved first. The part id is 34 plus the slot index: 35 decides
    // slot 1, the armour.
    menu->slotList->pendingPart = part;
    menu->slotList->pendingState = 3;
    Tick(8);
  }
  // Decides the candidate list's entry (one of the first four).
  void DecideEntry(CKrQuiEquipMenu* menu, int32_t entry) {
    // Rows count from 40, so row 40 is the empty entry and row 41 the first real candidate. One
    // tick is enough here, and callers check the result right after it.
    menu->itemList->pendingRow = 40 + entry;
    menu->itemList->pendingCode = 3;
    Tick();
  }
  // The copy ends at entryCount, so comparing it with an expected list also checks the length. Id
  // -2 is the empty entry.
  static std::vector<int32_t> Candidates(const CKrQuiEquipMenu* menu) {
    return {menu->itemList->ids, menu->itemList->ids + menu->itemList->entryCount};
  }
};

TEST_F(EquipMenuTest, CandidatesStartWithTheEmptyEntryAndLeaveOutTheOtherAccessorysIcon) {
  Own(10, 1, 20, 0);
  Own(11, 1, 25, 0, 0);  // not owned
  Own(12, 32, 0, 9);
  Own(60, 56, 0, 0).iconNo = 7;  // worn as the first accessory
  Own(61, 56, 0, 0).iconNo = 7;  // the same icon: a copy of the worn one
  Own(62, 56, 0, 0).iconNo = 8;
  Sort();
  // The first accessory slot is filled before the menu opens because the second slot's list is
  // filtered against what is worn here.
  main.members[0].equipIds[kEquipSlotAccessory1] = 60;
  CKrQuiEquipMenu* menu = OpenEquip();
  ASSERT_NE(menu, nullptr);
  struct Case {
    int32_t part;
    std::vector<int32_t> ids;
  };
  // For part 37 the worn piece is 60, and 60 and 61 share its icon 7, which leaves 62 with icon 8.
  // For part 36 the other accessory slot is empty, so all three stay, the worn 60 included. Item
  // 11 has a count of 0 and is missing from the weapon list.
  for (const Case& c : {Case{34, {-2, 10}}, Case{35, {-2, 12}}, Case{37, {-2, 62}}, Case{36, {-2, 60, 61, 62}}}) {
    DecideSlot(menu, c.part);
    ASSERT_EQ(menu->mode, 1) << c.part;
    EXPECT_EQ(Candidates(menu), c.ids) << c.part;
    EXPECT_EQ(menu->chosenSlot, menu->slotList->slots[c.part - 34]);
    PressAction("Back");
    Tick(8);
    EXPECT_EQ(menu->mode, 0);
  }
}

// Each round puts a piece on and takes it off again through the same slot, so both directions are
// checked for all four slots.
TEST_F(EquipMenuTest, DecidingAnEntryCallsTheSlotsSetterAndTheEmptyEntryTakesThePieceOff) {
  Own(10, 1, 20, 0);
  Own(12, 32, 0, 9);
  Own(60, 56, 0, 0).iconNo = 1;
  Sort();
  CKrQuiEquipMenu* menu = OpenEquip();
  ASSERT_NE(menu, nullptr);
  struct Case {
    int32_t part;
    int32_t item;
  };
  for (const Case& c : {Case{34, 10}, Case{35, 12}, Case{36, 60}, Case{37, 60}}) {
    const int32_t slot = c.part - 34;
    // Parts 36 and 37 share item 60. Clearing both accessory slots and restoring one copy keeps a
    // leftover from one round from filtering out or using up the candidate in the next.
    for (MemberBlock& m : main.members) m.equipIds[2] = m.equipIds[3] = -1;
    main.itemCounts[60] = 1;
    // Zeroed so that a reload asked for in an earlier round is not counted in this one.
    menu->preview->reload = 0;
    ClearLogs();
    DecideSlot(menu, c.part);
    DecideEntry(menu, 1);
    EXPECT_EQ(main.members[0].equipIds[slot], c.item) << c.part;
    EXPECT_EQ(menu->mode, 0);
    // Sound 0 belongs to deciding the slot and 13 to putting the piece on; the log was cleared
    // just before both.
    EXPECT_EQ(SoundIds(), (std::vector<int32_t>{0, 13})) << c.part;
    EXPECT_EQ(menu->preview->reload, c.part == 34 ? 1 : 0) << "the preview reloads after a weapon only";
    auto* row = dynamic_cast<CKrQuiItemListBtn*>(menu->slotList->slots[slot]);
    EXPECT_EQ(row->entryId, c.item) << "the slot rows are filled again";

    Tick(8);
    DecideSlot(menu, c.part);
    EXPECT_EQ(menu->equipped->entryId, c.item);
    EXPECT_EQ(menu->equipped->markWord, 1);
    // The empty entry has id -2 in the list, but the member's slot must end up as -1. The count
    // has to be 1 afterwards, so the piece is neither lost nor doubled.
    DecideEntry(menu, 0);
    EXPECT_EQ(main.members[0].equipIds[slot], -1) << "the empty entry, part " << c.part;
    EXPECT_EQ(main.itemCounts[c.item], 1);
    Tick(8);
  }
}

// The ranking is by base value first, then by upgrade level between copies of one weapon, then by
// lower id. In the first case item 11 with 30 wins over copy 1000, which has 20 and level 5; in
// the second, copy 1000 with level 3 replaces its own base item 10.
TEST_F(EquipMenuTest, AutoEquipTakesTheBestBasesThenTheMoreTemperedCopyAndLeavesAccessories) {
  struct Piece {
    int32_t id;
    uint8_t kind;
    int16_t str, def;
    int32_t base;    // -1 its own id
    int8_t temper;   // the first upgrade level
  };
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    int32_t worn;  // the weapon worn before
    int32_t weapon, armour;
  };
  const Case cases[] = {
      {"a higher base beats a tempered weaker copy", {{10, 1, 20, 0, -1, 0}, {1000, 1, 20, 0, 10, 5}, {11, 1, 30, 0, -1, 0}}, -1, 11, -1},
      {"the more tempered copy of the same weapon", {{10, 1, 20, 0, -1, 0}, {1000, 1, 20, 0, 10, 3}}, 10, 1000, -1},
      {"the lower id on equal values", {{12, 1, 25, 0, -1, 0}, {13, 1, 25, 0, -1, 0}, {30, 32, 0, 4, -1, 0}, {31, 33, 0, 4, -1, 0}}, -1, 12, 30},
      {"nothing better: nothing changes", {{10, 1, 20, 0, -1, 0}}, 10, 10, -1},
  };
  for (const Case& c : cases) {
    // All cases share one set of records and counts, so both are rebuilt first. Without this, item
    // 11 from the first case would still win in the second.
    for (int32_t id = 0; id < kCatalogueItemCount; ++id) game.items.records[id] = CatalogueRecord(id);
    for (int32_t id = kCatalogueItemCount; id < kItemRecordCount; ++id) ClearExtraItemRecord(&game.items.records[id]);
    for (int16_t& n : main.itemCounts) n = 0;
    for (const Piece& p : c.pieces) Own(p.id, p.kind, p.str, p.def, 1, p.base).levels[0] = p.temper;
    Own(70, 56, 0, 0);  // an accessory is never chosen
    Sort();
    main.members[0].equipIds[kEquipSlotWeapon] = static_cast<int16_t>(c.worn);
    // A worn weapon is given no copy in the bag, so in the last case item 10 can be kept only
    // because it is already worn.
    if (c.worn >= 0) main.itemCounts[c.worn] = 0;
    main.members[0].equipIds[kEquipSlotArmour] = -1;
    main.members[0].equipIds[kEquipSlotAccessory1] = -1;
    CKrQuiEquipMenu* menu = OpenEquip();
    ASSERT_NE(menu, nullptr) << c.what;
    ClearLogs();
    PressAction("Minimap");
    Tick();
    EXPECT_EQ(main.members[0].equipIds[kEquipSlotWeapon], c.weapon) << c.what;
    EXPECT_EQ(main.members[0].equipIds[kEquipSlotArmour], c.armour) << c.what;
    EXPECT_EQ(main.members[0].equipIds[kEquipSlotAccessory1], -1) << c.what;
    // The dialog and sound 13 are expected in all cases, even the one where the best weapon was
    // already on.
    ASSERT_EQ(Dialogs().size(), 1u) << c.what;
    EXPECT_EQ(Dialogs()[0].message, "Equipped the best") << c.what;
    EXPECT_EQ(SoundIds(), std::vector<int32_t>{13}) << c.what;
    EXPECT_NE(menu->autoEquipButton->GetFocusCount(), 0) << "the auto-equip button is marked";
    EXPECT_EQ(menu->FindById(1)->GetFocusCount(), 0) << "not the exit button";
    // The next round opens a fresh menu, so the windows are destroyed and main's window kind,
    // pointer and stack count are reset by hand to match.
    WindowDestroyAll();
    main.windowKind = 0;
    main.window = nullptr;
    main.windowStackCount = 0;
  }
}

// The latch reads the other way round from what its name suggests: 1 means a page key held since
// entry is still being ignored, and 0 means the next press counts. Ten ticks with the key down
// must not move the selector.
TEST_F(EquipMenuTest, APageKeyHeldOnEntrySwitchesNobodyUntilReleased) {
  HoldAction("PageR");
  CKrQuiEquipMenu* menu = OpenEquip();
  ASSERT_NE(menu, nullptr);
  Tick(10);
  EXPECT_EQ(menu->select->Selected(), 0);
  EXPECT_EQ(menu->pageKeysArmed, 1);
  ReleaseAction("PageR");
  Tick();
  EXPECT_EQ(menu->pageKeysArmed, 0);
  ClearLogs();
  PressAction("PageR");
  Tick(2);
  EXPECT_EQ(menu->select->Selected(), 1);
  EXPECT_EQ(menu->member, 1) << "the menu follows the selector";
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{2});
}

// Slot 0 wears item 10 and gives an item caption, while the empty slots give a free text naming
// what is missing. lastShown holds the part id in this mode, for example 37 for slot 3.
TEST_F(EquipMenuTest, TheCaptionFollowsTheFocusedSlotAndIsClearedWithoutAMark) {
  Own(10, 1, 20, 0);
  main.members[0].equipIds[kEquipSlotWeapon] = 10;
  CKrQuiEquipMenu* menu = OpenEquip();
  ASSERT_NE(menu, nullptr);
  struct Case {
    int32_t slot;
    int32_t mode;
    int32_t item;
    const char* title;
  };
  for (const Case& c : {Case{0, CKrQuiItemCaption::kModeItem, 10, ""}, Case{1, CKrQuiItemCaption::kModeFree, -1, "No armour"},
                        Case{3, CKrQuiItemCaption::kModeFree, -1, "No accessory"}}) {
    // Both the button's mark and the list's focus pointer are set, and the mark is taken off at
    // the end of the round so that two slots are not marked at once.
    menu->slotList->slots[c.slot]->SetFocused(1, 1);
    menu->slotList->focus = menu->slotList->slots[c.slot];
    Tick();
    EXPECT_EQ(menu->caption->mode, c.mode) << c.slot;
    if (c.mode == CKrQuiItemCaption::kModeItem) { EXPECT_EQ(menu->caption->itemId, c.item); }
    if (c.mode == CKrQuiItemCaption::kModeFree) { EXPECT_STREQ(menu->caption->title, c.title); }
    EXPECT_EQ(menu->lastShown, 34 + c.slot);
    menu->slotList->slots[c.slot]->SetFocused(0, 1);
  }
  // The pointer takes over: no button keeps a mark.
  SetPointerMode(true);
  Tick(3);
  // Clearing in slot mode leaves the caption in item mode with id -1. Losing the mark in the
  // candidate list gives kModeNone instead.
  EXPECT_EQ(menu->caption->mode, CKrQuiItemCaption::kModeItem);
  EXPECT_EQ(menu->caption->itemId, -1);
  EXPECT_EQ(menu->lastShown, -1);
}

TEST_F(EquipMenuTest, TheCursorItemFillsTheInfoAndStatusAndLosingTheMarkClearsThem) {
  ItemRecord& sword = Own(10, 1, 20, 0);
  sword.levels[0] = 3;
  sword.levels[1] = -2;
  Sort();
  CKrQuiEquipMenu* menu = OpenEquip();
  ASSERT_NE(menu, nullptr);
  // The HP is noted before the comparison so that a change to the live character's status by the
  // trial values would show.
  const float hp = game.partyChars.entries[0].character->status.hp;
  DecideSlot(menu, 34);
  CKrQuiItemListMenu* list = menu->itemList;
  list->SetCursorToItem(10, 1);
  Tick(2);
  // With the candidate list in use lastShown holds an item id, not a part id as in slot mode.
  EXPECT_EQ(menu->lastShown, 10);
  EXPECT_EQ(menu->caption->itemId, 10);
  EXPECT_EQ(menu->status->item, 10);
  EXPECT_EQ(menu->status->slotKind, 1);
  EXPECT_EQ(menu->status->compare[1], 20) << "the item's StrBase";
  EXPECT_EQ(game.partyChars.entries[0].character->status.hp, hp) << "comparing keeps the HP";
  EXPECT_EQ(TextOf(menu->info->newStrength), " 20");
  EXPECT_EQ(TextOf(menu->info->newAttributes[0]), "3") << "no prefix without a compared item";
  EXPECT_EQ(TextOf(menu->info->newAttributes[1]), "-2");

  // An inactive list keeps no cursor.
  list->SetActive(0, 1, 0);
  for (int32_t i = 0; i < list->childCount; ++i) list->children[i]->SetFocused(0, 1);
  list->focus = nullptr;
  Tick(2);
  EXPECT_EQ(menu->lastShown, -1);
  EXPECT_EQ(menu->caption->mode, CKrQuiItemCaption::kModeNone);
  EXPECT_EQ(menu->status->item, -1);
  EXPECT_EQ(menu->status->compare[1], 0);
  EXPECT_EQ(TextOf(menu->info->newStrength), "---");
}

// SetItemInfo is called directly with no tick in between, so the menu's own cursor handling cannot
// replace the shown item before it is checked.
TEST_F(EquipMenuTest, TheInfoPaneLabelsByKindAndPrefixesAgainstAComparedItem) {
  ItemRecord& a = Own(10, 1, 20, 0);
  ItemRecord& b = Own(11, 1, 0, 0);
  ItemRecord& coat = Own(20, 40, 0, 7);
  Own(30, 70, 0, 0);  // neither weapon nor armour
  ItemRecord& copy = Own(1000, 1, 20, 0, 1, 10);
  copy.name = "Blade";
  copy.levels[0] = 2;
  copy.levels[2] = 1;
  a.levels[0] = 3;
  a.levels[1] = 1;
  b.levels[0] = 5;
  b.levels[1] = 0;
  coat.levels[7] = 4;
  CKrQuiEquipMenu* menu = OpenEquip();
  ASSERT_NE(menu, nullptr);
  CKrQuiItemInfo* info = menu->info;
  struct Case {
    int32_t item, compared;
    const char* name;
    const char* str;
    const char* def;
    const char* label0;
    const char* value0;
    const char* value1;
    const char* value7;
  };
  // Against item 11, level 3 is below 5 and gets the prefix #900c, while 1 is above 0 and gets
  // #595c. Copy 1000 has levels 2 and 1, which add up to the +3 in its name; item 10 has levels
  // too but no base item, and its name stays plain. Kind 70 and id -1 leave labels and values
  // empty.
  const Case cases[] = {
      {10, -1, "Piece", " 20", "---", "L97", "3", "1", "0"},
      {10, 11, "Piece", " 20", "---", "L97", "#900c3", "#595c1", "0"},
      {20, -1, "Piece", "---", "  7", "L105", "0", "0", "4"},
      {30, -1, "Piece", "---", "---", "", "", "", ""},
      {1000, -1, "Blade +3", " 20", "---", "L97", "2", "0", "0"},
      {-1, -1, "", "---", "---", "", "", "", ""},
  };
  for (const Case& c : cases) {
    info->SetItemInfo(c.item, c.compared);
    EXPECT_EQ(TextOf(info->name), c.name) << c.item;
    EXPECT_EQ(TextOf(info->newStrength), c.str) << c.item;
    EXPECT_EQ(TextOf(info->newDefence), c.def) << c.item;
    EXPECT_EQ(TextOf(info->attributes[0]), c.label0) << c.item;
    EXPECT_EQ(TextOf(info->newAttributes[0]), c.value0) << c.item;
    EXPECT_EQ(TextOf(info->newAttributes[1]), c.value1) << c.item;
    EXPECT_EQ(TextOf(info->newAttributes[7]), c.value7) << c.item;
  }
  // The armour labels run on from L105 for attribute 0, so attribute 7 has L112.
  info->SetItemInfo(20, -1);
  EXPECT_EQ(TextOf(info->attributes[7]), "L112");
}

TEST_F(EquipMenuTest, UsingAnItemFollowsItsRuleAndTheMembersCharacter) {
  CKrQuiEquipMenu* menu = OpenEquip();
  ASSERT_NE(menu, nullptr);
  CKrQuiCharaStatus* status = menu->status;
  struct Case {
    uint8_t always;
    float hp;
    int32_t member;
    int32_t usable;
    int32_t lying = 0;  // the character is down
  };
  // With always at 2 the item can be used even at 0 HP or while lying. With 1 the HP must be above
  // 0 and lying does not matter. With 0 the revive counter must be 0 and the HP does not matter.
  // Member 4 gets 0 even with the rule 2 and 5 HP.
  const Case cases[] = {{2, 0.0f, 0, 1},    {1, 0.0f, 0, 0},    {1, 1.0f, 0, 1}, {0, 0.0f, 0, 1},
                        {2, 5.0f, 4, 0},    {0, 0.0f, 0, 0, 1}, {0, 5.0f, 0, 0, 900},
                        {2, 0.0f, 0, 1, 1}, {1, 5.0f, 0, 1, 1}};
  for (const Case& c : cases) {
    Own(90, 100, 0, 0).always = c.always;
    game.partyChars.entries[0].character->status.hp = c.hp;
    game.partyChars.entries[0].character->motion.reviveCounter = c.lying;
    status->member = c.member;
    // A nonzero value is planted so that the check for 0 shows SetCompare resets it.
    status->compare[1] = 9;
    status->SetCompare(90, 8, 0);
    EXPECT_EQ(status->compare[0], c.usable) << int{c.always} << " " << c.hp << " " << c.member << " " << c.lying;
    EXPECT_EQ(status->compare[1], 0);
    EXPECT_EQ(status->slotKind, 8);
    EXPECT_EQ(status->item, 90);
  }
}

TEST_F(EquipMenuTest, BackInItemModeReturnsAndInSlotModeCloses) {
  // Counted before opening, so the last check can tell whether closing gives back all the windows
  // the menu took.
  const uint32_t pooled = WindowPoolCount();
  CKrQuiEquipMenu* menu = OpenEquip();
  ASSERT_NE(menu, nullptr);
  DecideSlot(menu, 35);
  ASSERT_EQ(menu->mode, 1);
  EXPECT_EQ(menu->slotList->visible, 0);
  ClearLogs();
  PressAction("Back");
  Tick(8);
  EXPECT_EQ(menu->mode, 0);
  EXPECT_EQ(menu->slotList->visible, 1);
  EXPECT_EQ(menu->itemList->visible, 0);
  // The first Back must be used up by leaving the item list; a close request here would mean one
  // press did both.
  EXPECT_EQ(menu->closeRequest, 0);
  PressAction("Back");
  Tick();
  EXPECT_NE(menu->closeRequest, 0);
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(TickUntilPoolHolds(pooled), pooled) << "the screen goes with its item list" << Dump();
}

TEST_F(EquipMenuTest, EnterOnTheFocusedSlotOpensItsChoiceAndTheInformationKeyHoldsTheCursor) {
  CKrQuiEquipMenu* menu = OpenEquip();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->slotList->focus, nullptr);
  EXPECT_EQ(menu->slotList->focus->params.partId, 34) << "the cursor starts on the weapon";
  // While this key is held, Down must leave the focus on part 34. The same press after the release
  // moves it to 35, which shows the key was what blocked it.
  HoldAction("Information2");
  PressAction("Down");
  Tick(2);
  EXPECT_EQ(menu->slotList->focus->params.partId, 34) << "held still";
  ReleaseAction("Information2");
  PressAction("Down");
  Tick(2);
  EXPECT_EQ(menu->slotList->focus->params.partId, 35);
  ClearLogs();
  PressAction("Enter");
  Tick(8);
  EXPECT_EQ(menu->mode, 1);
  EXPECT_EQ(menu->slotKind, 2);
  EXPECT_EQ(menu->chosenSlot, menu->slotList->slots[1]);
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{0});
}

TEST_F(EquipMenuTest, ASlotDecidedForAnotherMemberSwitchesFirstAndTappingAutoEquipActs) {
  Own(10, 1, 20, 0);
  Sort();
  CKrQuiEquipMenu* menu = OpenEquip();
  ASSERT_NE(menu, nullptr);
  // The selector is moved without a tick, so the menu still has the old member when the slot
  // decision arrives.
  menu->select->position = 2;
  DecideSlot(menu, 34);
  EXPECT_EQ(menu->mode, 0) << "the decision switches the member instead";
  EXPECT_EQ(menu->member, 2);
  menu->select->position = 0;
  Tick();

  Tap(menu->autoEquipButton->TouchRegionId());
  Tick();
  // The pointer's handlers run before the tick's dialog answers are set.
  ScriptDialogAnswers(1);
  Tick();
  EXPECT_EQ(main.members[0].equipIds[kEquipSlotWeapon], 10);
  EXPECT_STREQ(SystemDialogLastText, "Equipped the best");
}

// Item 10 is given to member 1 as a marker: if an index of 10 or 12 were taken over, the weapon
// row or the member fields would no longer match.
TEST_F(EquipMenuTest, MembersOfTenOrMoreChangeNeitherTheSlotsNorTheStatus) {
  Own(10, 1, 20, 0);
  main.members[1].equipIds[kEquipSlotWeapon] = 10;
  CKrQuiEquipMenu* menu = OpenEquip();
  ASSERT_NE(menu, nullptr);
  menu->slotList->SetMember(1);
  menu->status->SetMemberPlain(1);
  for (const int32_t m : {10, 12}) {
    menu->slotList->SetMember(m);
    menu->SelectMember(m);
    EXPECT_EQ(menu->slotList->member, 1) << m;
    EXPECT_EQ(dynamic_cast<CKrQuiItemListBtn*>(menu->slotList->slots[0])->entryId, 10) << m;
    EXPECT_EQ(menu->status->member, 1) << m;
  }
}

}  // namespace
