// The skill menu on the camp's harness: choosing a shortcut and a skill,
// the remove entry, Back in both steps, the page-key latch, and what the
// skill rows and the info pane show.
#include <string>
#include <vector>

#include "shell/system_data.h"
#include "tests/menu/camp_menu_fixture.h"

namespace {

// Runs the skill menu on the camp harness, from choosing a shortcut to choosing the skill that
// goes on it, and checks what rows, caption and info pane show. SetUp gives member 0 two learned
// skills and leaves the other slots empty, so the expected lists and numbers below come from
// there. The Decide helpers write a pending event into a list and tick, which makes the menu act
// as on a player's decision. Shortcuts and list entries hold slot numbers of the member, not skill
// ids.
class SkillMenuTest : public CampMenuTest {
protected:
  void SetUp() override {
    CampMenuTest::SetUp();
    DefineCampMenus();
    for (int32_t id = 0; id < kSkillCount; ++id) {
      SkillRecord& s = game.skills.records[id];
      s = SkillRecord{};
      s.id = id;
      s.levelIds[0] = s.levelIds[1] = -1;
      std::snprintf(s.name, sizeof s.name, "Skill%d", id);
    }
    // Skill 5 is the one record with numbers of its own; the others stay at 0. That is why skill 6
    // later shows a power of 0.
    SkillRecord& slash = game.skills.records[5];
    slash.nextExp[1] = 50;
    slash.spCost = 12;
    slash.iconNo = 33;
    slash.ratings[0] = 0;
    slash.ratings[1] = 10;
    slash.ratings[2] = 3;
    slash.ratings[3] = 7;
    for (MemberBlock& m : main.members) {
      // A first value of -1 marks the slot as empty. Slots without it would count as learned and
      // turn up in the skill list.
      for (SkillSlot& s : m.skills) s = {-1, 0, 0, -1};
    }
    main.members[0].skills[0] = {5, 0, 1, 10};  // level 1, 40 to go
    main.members[0].skills[2] = {6, 0, 3, 0};   // the top level
    // The pad type is reached through GetSystemData and not through the fixture, so it is kept
    // here and TearDown puts it back for the tests that follow.
    padType_ = GetSystemData().UByte(kSysPadType);
  }
  void TearDown() override {
    GetSystemData().SetByte(kSysPadType, padType_);
    CampMenuTest::TearDown();
  }
  CKrQuiSkillMenu* OpenSkills() { return Opened<CKrQuiSkillMenu>("SKILLMENU"); }
  // The shortcut buttons are parts 108 and up, so shortcut 1 is part 109. The eight ticks carry
  // the menu into its second step.
  void DecideShortcut(CKrQuiSkillMenu* menu, int32_t k) {
    menu->shortcuts->pendingPart = 108 + k;
    menu->shortcuts->pendingState = 3;
    Tick(8);
  }
  // Takes the place in the list, not the slot: entry 0 is the remove entry, and with slots 0 and 2
  // learned, entry 1 stands for slot 0.
  void DecideEntry(CKrQuiSkillMenu* menu, int32_t entry) {
    menu->skillList->pendingRow = 40 + entry;
    menu->skillList->pendingCode = 3;
    Tick();
  }

  uint8_t padType_ = 0;
};

// The list holds -2 for the remove entry followed by the learned slots, here 0 and 2. Deciding a
// slot stores its number in the member's shortcut, deciding -2 stores -1, and both return to the
// shortcuts with the button already updated.
TEST_F(SkillMenuTest, ASkillGoesOnTheShortcutAndTheRemoveEntryClearsIt) {
  CKrQuiSkillMenu* menu = OpenSkills();
  ASSERT_NE(menu, nullptr);
  DecideShortcut(menu, 1);
  ASSERT_EQ(menu->step, 1);
  EXPECT_EQ(std::vector<int32_t>(menu->skillList->ids, menu->skillList->ids + menu->skillList->entryCount),
            (std::vector<int32_t>{-2, 0, 2}));
  ASSERT_EQ(menu->skillList->subDataSize, 4);
  EXPECT_EQ(*static_cast<int32_t*>(menu->skillList->subData), 0) << "the member";
  EXPECT_EQ(menu->equipped->markWord, 1);
  EXPECT_EQ(menu->equipped->shortcut, 1);
  ClearLogs();
  DecideEntry(menu, 2);
  EXPECT_EQ(main.members[0].shortcuts[1], 2);
  EXPECT_EQ(menu->step, 0);
  auto* button = dynamic_cast<CKrQuiSkillListBtn*>(menu->shortcuts->slots[1]);
  EXPECT_EQ(button->slot, 2) << "the button shows the new shortcut at once";
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{13});

  // Lets the change back to the first step finish before the same shortcut is decided again.
  Tick(8);
  DecideShortcut(menu, 1);
  EXPECT_EQ(menu->equipped->slot, 2);
  ClearLogs();
  DecideEntry(menu, 0);
  EXPECT_EQ(main.members[0].shortcuts[1], -1);
  EXPECT_EQ(button->slot, -1);
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{13});
}

TEST_F(SkillMenuTest, AMemberWithoutLearnedSkillsGetsTheRemoveEntryOnly) {
  // Has to be set before the menu opens, as the menu starts on the first member of the party.
  // Member 3 has nothing but the empty slots from SetUp.
  party_ = {3};
  CKrQuiSkillMenu* menu = OpenSkills();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->member, 3);
  DecideShortcut(menu, 0);
  ASSERT_EQ(menu->skillList->entryCount, 1);
  EXPECT_EQ(menu->skillList->ids[0], -2);
}

TEST_F(SkillMenuTest, BackInTheSkillListChangesNothingAndBackAtTheShortcutsCloses) {
  main.members[0].shortcuts[2] = 0;
  // Counted before the menu opens, so that the last check can tell whether the screen and the item
  // list it made have both gone back to the pool.
  const uint32_t pooled = WindowPoolCount();
  CKrQuiSkillMenu* menu = OpenSkills();
  ASSERT_NE(menu, nullptr);
  DecideShortcut(menu, 2);
  ASSERT_EQ(menu->step, 1);
  ClearLogs();
  PressAction("Back");
  Tick(8);
  EXPECT_EQ(menu->step, 0);
  EXPECT_EQ(main.members[0].shortcuts[2], 0);
  EXPECT_EQ(menu->closeRequest, 0);
  EXPECT_EQ(menu->shortcuts->visible, 1);
  EXPECT_EQ(menu->skillList->visible, 0);
  PressAction("Back");
  Tick();
  EXPECT_NE(menu->closeRequest, 0);
  // The logs were cleared after the shortcut was decided, so this is one sound for each of the two
  // Backs.
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(TickUntilPoolHolds(pooled), pooled) << "the screen goes with its item list" << Dump();
}

// The key is already down when the menu opens, so ten ticks must not turn the page. After a
// release has been seen for a tick, a new press moves on to member 1, and the shortcut buttons
// follow.
TEST_F(SkillMenuTest, APageKeyHeldOnEntrySwitchesNobodyUntilReleased) {
  HoldAction("PageR");
  CKrQuiSkillMenu* menu = OpenSkills();
  ASSERT_NE(menu, nullptr);
  Tick(10);
  EXPECT_EQ(menu->member, 0);
  ReleaseAction("PageR");
  Tick();
  PressAction("PageR");
  Tick(2);
  EXPECT_EQ(menu->member, 1);
  EXPECT_EQ(dynamic_cast<CKrQuiSkillListBtn*>(menu->shortcuts->slots[0])->member, 1);
}

TEST_F(SkillMenuTest, TheFocusedShortcutWithoutASkillTitlesTheCaption) {
  main.members[0].shortcuts[0] = 0;
  CKrQuiSkillMenu* menu = OpenSkills();
  ASSERT_NE(menu, nullptr);
  struct Case {
    int32_t k;
    int32_t mode;
  };
  for (const Case& c : {Case{0, CKrQuiItemCaption::kModeSkill}, Case{1, CKrQuiItemCaption::kModeFree}}) {
    menu->shortcuts->slots[c.k]->SetFocused(1, 1);
    // The focus is set by hand on the button and in its list, and the next tick has the menu
    // notice the change and refresh the caption.
    menu->shortcuts->focus = menu->shortcuts->slots[c.k];
    Tick();
    EXPECT_EQ(menu->lastShown, 108 + c.k);
    EXPECT_EQ(menu->caption->mode, c.mode) << c.k;
    if (c.mode == CKrQuiItemCaption::kModeFree) { EXPECT_STREQ(menu->caption->title, "No skill"); }
    if (c.mode == CKrQuiItemCaption::kModeSkill) { EXPECT_EQ(TextOf(menu->info->name), "Skill5"); }
    // Taken off again so that the next case has a single focused button.
    menu->shortcuts->slots[c.k]->SetFocused(0, 1);
  }
}

TEST_F(SkillMenuTest, RowsShowTheTagTheirTextsAndTheNextAmount) {
  struct Case {
    int32_t slot;
    int32_t shortcut;
    int32_t pad;
    const char* tag;
    const char* title;
    const char* next;
    bool details;
  };
  // The tag depends on shortcut and pad type together and is empty without a shortcut. The next
  // amount is 50 - 10 = 40, set to four places, and dashes at the top level. Slot 7 holds nothing
  // and has to look the same as slot -1.
  const Case cases[] = {
      {0, 1, 0, "#104P#106P", "Skill5", "\x81\x46  40", true},
      {0, 3, 2, "#105P", "Skill5", "\x81\x46  40", true},
      {2, -1, 0, "", "Skill6", "\x81\x46----", true},
      {-2, 0, 0, "#104P#108P", "Remove", "", false},
      {-1, -1, 0, "", "Empty", "", false},
      {7, -1, 0, "", "Empty", "", false},
  };
  for (const Case& c : cases) {
    CKrQuiSkillListBtn row;
    row.member = 0;
    row.slot = c.slot;
    row.shortcut = c.shortcut;
    SkillRowLook look;
    LookSkillRow(main, row, c.pad, &look);
    EXPECT_STREQ(look.tag, c.tag) << c.slot << " " << c.shortcut;
    EXPECT_STREQ(look.title, c.title) << c.slot;
    EXPECT_STREQ(look.next, c.next) << c.slot;
    EXPECT_EQ(look.details, c.details) << c.slot;
  }
  CKrQuiSkillListBtn row;
  SkillRowLook look;
  // This call has a row on which nothing has been set yet, and it has to get through that. The
  // same look is then filled again for a real skill, so the checks below also show that nothing of
  // the first call remains.
  LookSkillRow(main, row, 0, &look);
  row.member = 0;
  row.slot = 0;
  LookSkillRow(main, row, 0, &look);
  EXPECT_STREQ(look.level, "LV 1");
  EXPECT_STREQ(look.power, "\x81\x46  12");
  EXPECT_EQ(look.icon, 33);
  EXPECT_EQ(std::vector<int32_t>(look.ratings, look.ratings + 4), (std::vector<int32_t>{0, 10, 3, 7}));

  // The list's one-word sub-data names the member; 10 or more changes nothing.
  for (const int32_t word : {2, 10, -1}) {
    // Set back to 1 each time, so a refused word is seen as 1 and not as the 2 taken over before.
    // A word of -1 is refused just as 10 is.
    row.member = 1;
    row.SetItem(0, 0, reinterpret_cast<intptr_t>(&word), sizeof word);
    EXPECT_EQ(row.member, word == 2 ? 2 : 1) << word;
    EXPECT_EQ(row.shortcut, -1);
  }
}

// One pane is used for all cases, so the later ones also show that the stun rating of 10 and the
// texts of Skill5 are cleared again. Member 10 lies outside the members and gives the same blanks
// as an empty slot, while the top level replaces the next amount alone.
TEST_F(SkillMenuTest, TheInfoPaneShowsDashesAtTheTopLevelAndForNoSkill) {
  CKrQuiSkillMenu* menu = OpenSkills();
  ASSERT_NE(menu, nullptr);
  CKrQuiSkillInfo* info = menu->info;
  struct Case {
    int32_t member, slot;
    const char* name;
    const char* level;
    const char* next;
    const char* power;
    int32_t stun;
  };
  const Case cases[] = {
      {0, 0, "Skill5", "   1", "  40", "  12", 10},
      {0, 2, "Skill6", "   3", "----", "   0", 0},
      {0, 1, "", "----", "----", "----", 0},
      {10, 0, "", "----", "----", "----", 0},
  };
  for (const Case& c : cases) {
    info->SetSkill(c.member, c.slot);
    EXPECT_EQ(TextOf(info->name), c.name) << c.member << " " << c.slot;
    EXPECT_EQ(TextOf(info->level), c.level) << c.slot;
    EXPECT_EQ(TextOf(info->next), c.next) << c.slot;
    EXPECT_EQ(TextOf(info->power), c.power) << c.slot;
    EXPECT_EQ(info->ratings[0], 0);
    EXPECT_EQ(info->ratings[1], c.stun) << c.slot;
  }
}

}  // namespace
