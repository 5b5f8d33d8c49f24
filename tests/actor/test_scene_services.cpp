// Game-state services, voices, prompts and slow motion on a test game.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "actor/actor_services.h"
#include "actor/char_mgr.h"
#include "actor/field_touch.h"
#include "actor/player.h"
#include "actor/touch_handler.h"
#include "actor/game_state.h"
#include "actor/prompts.h"
#include "actor/voices.h"
#include "input/button_assign.h"
#include "platform/crt.h"
#include "core/table/text_db.h"
#include "field/system_dialog.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "tests/actor/actor_fixture.h"

namespace {

using SceneServiceTest = ActorTest;

// Indices 5000 and -1 go in right after the valid 4999. Word 0 is read back because a negative
// index that wrapped or was clamped would show there.
TEST_F(SceneServiceTest, FlagsCheckPointsDifficultyAndHour) {
  SetFlag(4999, 7);
  SetFlag(5000, 1);
  SetFlag(-1, 1);
  EXPECT_EQ(game.flags.words[4999], 7u);
  EXPECT_EQ(game.flags.words[0], 0u) << "-1 must not wrap into the table";

  // Check points fill 31 bits of each word: 0 to 30 go to word 401 and 31 to 61 to word 402 as bit
  // n - 31, so 61 becomes bit 30. The numbers 62 and -1 have no place and leave both words at 0.
  const struct {
    int32_t n;
    uint32_t first, second;
  } points[] = {{30, 1u << 30, 0}, {31, 0, 1u}, {61, 0, 1u << 30}, {62, 0, 0}, {-1, 0, 0}};
  for (const auto& p : points) {
    // Both words are cleared for every row, so a bit left by the row before cannot pass for this
    // row's result.
    game.flags.words[401] = game.flags.words[402] = 0;
    SetCheckPointBit(p.n, 99);
    EXPECT_EQ(game.flags.words[401], p.first) << p.n;
    EXPECT_EQ(game.flags.words[402], p.second) << p.n;
  }

  // Level 2 has no bit of its own. It is the state with all three bits clear, so levels out of
  // range, such as 0 and 7, also read back as 2.
  const struct {
    int32_t level;
    uint32_t bits;
  } levels[] = {{1, 0x4}, {3, 0x1}, {4, 0x2}, {2, 0}, {0, 0}, {7, 0}};
  for (const auto& l : levels) {
    // Starting with all three bits set proves that the old level's bit is cleared: without that,
    // setting level 2 would leave 0x7 instead of 0.
    game.flags.words[404] = 0x7;
    SetDifficulty(l.level);
    EXPECT_EQ(game.flags.words[404], l.bits) << l.level;
    EXPECT_EQ(game.GetDifficulty(), l.bits == 0 ? 2 : l.level);
  }

  // The counter runs 900 to the hour and is zero at 8:00. 26.5 wraps to 2.5, giving (2.5 - 8) *
  // 900 = -4950, and 20.0 gives 12 * 900 = 10800. Hours before eight are therefore negative, and
  // the flag word, being unsigned, has to be cast back before comparing.
  EXPECT_EQ(SetGameHour(26.5f), -4950);
  EXPECT_EQ(static_cast<int32_t>(game.flags.words[514]), -4950);
  EXPECT_EQ(game.clockCounter, -4950);
  EXPECT_FLOAT_EQ(GetDayHour(game), 2.5f);
  EXPECT_EQ(SetGameHour(8.0f), 0);
  EXPECT_EQ(SetGameHour(20.0f), 10800);
}

TEST_F(SceneServiceTest, SkillShortcutsMarkTheActionSlotsLearned) {
  MemberBlock& block = main.members[2];
  // Every slot starts at -1, the unlearned mark, so a change to 0 can come only from the
  // assignment under test.
  for (SkillSlot& s : block.skills) s.gathered = -1;
  AssignSkillShortCut(2, 1, 5);
  EXPECT_EQ(block.shortcuts[1], 5);
  EXPECT_EQ(block.skills[5].gathered, 0);

  AssignSkillShortCut(2, 4, 6);
  EXPECT_EQ(block.shortcuts[4], 6);
  EXPECT_EQ(block.skills[6].gathered, -1) << "only shortcuts 0 to 3 mark the slot learned";

  AssignSkillShortCut(2, 3, 40);
  EXPECT_EQ(block.shortcuts[3], 40) << "a number past the slots is stored and marks nothing";

  // A negative number is stored as -1, whatever its value: -3 kept as it is would read 0xFFFD
  // here.
  AssignSkillShortCut(2, 1, -3);
  EXPECT_EQ(static_cast<uint16_t>(block.shortcuts[1]), 0xFFFF);

  // Shortcut 7 is the last index accepted. Its 16 bits land in the first two bytes of reserved170,
  // so that field cannot be moved or reused without losing the eighth shortcut.
  AssignSkillShortCut(2, 7, 9);
  uint16_t eighth = 0;
  std::memcpy(&eighth, block.reserved170, sizeof eighth);
  EXPECT_EQ(eighth, 9);

  // Member 10, shortcut 8 and member -1 are each one step out of range. The byte comparison of
  // member 9 catches a shortcut 8 that spills past the eighth place.
  const MemberBlock before = main.members[9];
  AssignSkillShortCut(10, 0, 1);
  AssignSkillShortCut(9, 8, 1);
  AssignSkillShortCut(-1, 0, 1);
  EXPECT_EQ(std::memcmp(&before, &main.members[9], sizeof before), 0);
}

TEST_F(SceneServiceTest, ShopRecordsAreClearedAndSetInTheirSixteenPlaces) {
  std::vector<ItemRecord> records(kItemRecordCount);
  // The game borrows the vector's storage, so the pointer is set back to null before the vector
  // goes out of scope.
  game.items.records = records.data();
  ResetSpecialItemRecords();
  EXPECT_EQ(records[1999].id, 0);
  for (int32_t i = 2000; i < 2016; ++i) EXPECT_EQ(records[i].id, -1) << i;

  ItemRecord shop{};
  shop.id = 321;
  shop.cost = 55;
  // Place n is record 2000 + n, so 15 reaches 2015. Place -1 would hit the ordinary record 1999,
  // which is checked again below.
  SetSpecialItemRecord(15, shop);
  SetSpecialItemRecord(16, shop);
  SetSpecialItemRecord(-1, shop);
  EXPECT_EQ(records[2015].id, 321);
  EXPECT_EQ(records[2015].cost, 55);
  EXPECT_EQ(records[1999].id, 0);
  game.items.records = nullptr;
}

// Puts one living speaker in party entry 0, which the tests address as member 0. A test that
// changes the speaker's health, position or ailments must put them back before it expects speech
// again.
class VoiceTest : public SceneServiceTest {
protected:
  void SetUp() override {
    SceneServiceTest::SetUp();
    speaker.status.hp = 50.0f;
    game.partyChars.entries[0].character = &speaker;
    // A fixed seed makes the random draws repeat from run to run, so the counts checked below are
    // stable.
    crt::srand(1);
  }
  void TearDown() override {
    // The speaker belongs to this fixture, so the party lets go of it before the base fixture
    // tears the game down.
    game.partyChars.entries[0].character = nullptr;
    SceneServiceTest::TearDown();
  }
  // The scene's countdown of the cooldowns.
  void Ticks(int32_t n) {
    // Counts stop at 0 and do not go negative. A cooldown of 30 is 1 after Ticks(29), which still
    // blocks the line, and 0 after one more.
    for (auto& member : main.voiceCooldowns)
      for (int32_t& t : member) t = t > n ? t - n : 0;
  }
  CCharMgr speaker;
};

TEST_F(VoiceTest, ChanceAndCooldownLimitTheMembersLines) {
  int32_t spoken = 0;
  for (int i = 0; i < 1000; ++i) {
    // Clearing the cooldown before each try leaves chance as the one thing that can silence the
    // line. Otherwise the 300 set by a spoken line would block the tries after it.
    main.voiceCooldowns[0][8] = 0;
    const int32_t id = PlayMemberVoiceLine(main, 0, 8);
    if (id >= 0) {
      EXPECT_TRUE(id == 77 || id == 78) << id;
      EXPECT_EQ(main.voiceCooldowns[0][8], 300);
      ++spoken;
    }
  }
  // About 200 spoken lines in 1000 tries fit a chance of one in five, with a margin of 50 either
  // way.
  EXPECT_GT(spoken, 150);
  EXPECT_LT(spoken, 250);

  EXPECT_GE(PlayMemberVoiceLine(main, 0, 0), 58);
  EXPECT_EQ(PlayMemberVoiceLine(main, 0, 0), -1) << "within the cooldown";
  Ticks(29);
  EXPECT_EQ(PlayMemberVoiceLine(main, 0, 0), -1);
  Ticks(1);
  EXPECT_GE(PlayMemberVoiceLine(main, 0, 0), 58);
}

TEST_F(VoiceTest, SilentSpeakersAndLinesOutsideTheTable) {
  CCharMgr boss;
  game.currentBoss = &boss;
  for (int i = 0; i < 50; ++i) {
    std::memset(main.voiceCooldowns, 0, sizeof main.voiceCooldowns);
    EXPECT_EQ(PlayMemberVoiceLine(main, 0, 2), -1);
    EXPECT_EQ(PlayMemberVoiceLine(main, 0, 3), -1);
  }
  EXPECT_GE(PlayMemberVoiceLine(main, 0, 9), 14) << "other kinds still speak with a boss";
  game.currentBoss = nullptr;

  // Each row breaks one condition and keeps the others good, so the silence has a single cause.
  // Health of 0.5 already counts as fallen although it is above zero.
  const struct {
    const char* what;
    float hp, x, halt;
  } silent[] = {{"fallen", 0.5f, 0.0f, 0.0f}, {"parked", 50.0f, -20001.0f, 0.0f}, {"halted", 50.0f, 0.0f, 1.0f}};
  for (const auto& s : silent) {
    std::memset(main.voiceCooldowns, 0, sizeof main.voiceCooldowns);
    speaker.status.hp = s.hp;
    speaker.GetPos()->x = s.x;
    speaker.motion.ailments.timers[kAilmentHalt] = s.halt;
    EXPECT_EQ(PlayMemberVoiceLine(main, 0, 0), -1) << s.what;
  }

  // The speaker is made fit to talk again, so that in the next loop only the indices can cause the
  // silence.
  speaker.status.hp = 50.0f;
  speaker.GetPos()->x = 0.0f;
  speaker.motion.ailments.timers[kAilmentHalt] = 0.0f;
  // Members run from 0 to 5 and lines from 0 to 11, so the first four pairs lie just outside. The
  // last pair is in range, but this fixture puts no character in entry 1.
  for (const auto& bad : {std::pair{-1, 0}, std::pair{6, 0}, std::pair{0, 12}, std::pair{0, -1}, std::pair{1, 0}})
    EXPECT_EQ(PlayMemberVoiceLine(main, bad.first, bad.second), -1) << bad.first << "," << bad.second;

  // Five calls in a row all speak, so a direct request is not held by the cooldown that limits the
  // members' own lines.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(PlayCharVoice(&speaker, 12, -1, -1), 12);
  EXPECT_EQ(PlayCharVoice(&speaker, -1, -1, -1), -1);
  EXPECT_EQ(PlayCharVoice(nullptr, 12, -1, -1), -1);
  speaker.kind = 1;
  main.areaItemMark = 1;
  EXPECT_EQ(PlayCharVoice(&speaker, 12, -1, -1), -1) << "party characters are quiet under item 735";
}

TEST_F(SceneServiceTest, KeyPromptsFollowTheButtonAssignment) {
  InitButtonAssign(&game.buttonAssign, nullptr);
  // Prompt 4 looks up assignment 0, and the value found there plus 4 is the icon: 2 gives 4 + 2 =
  // 6. Entry 4 itself must stay untouched.
  SetButtonAssign0(&game.buttonAssign, 2);
  KeyPrompts keys{};
  SetKeyPrompt(keys, 4, 10, 20.0f);
  EXPECT_EQ(keys.time[6], 10.0f);
  EXPECT_EQ(keys.size[6], 20.0f);
  EXPECT_EQ(keys.time[4], 0.0f);

  SetButtonAssign0(&game.buttonAssign, 6);
  SetKeyPrompt(keys, 4, 5, 1.0f);
  EXPECT_EQ(keys.time[4], 0.0f) << "value 6 drops the request";
  // Prompt 2 lies below the assigned range and goes straight to its own entry.
  SetKeyPrompt(keys, 2, 7, 3.0f);
  EXPECT_EQ(keys.time[2], 7.0f);

  // Indices without an icon are dropped rather than written past the table.
  SetButtonAssign6(&game.buttonAssign, 9);
  // The whole record is compared, because a wrong index could write to any entry and not just the
  // one asked for. Assignment 6 holds 9 here, which would point prompt 10 past the icons.
  const KeyPrompts before = keys;
  for (const int32_t index : {8, 9, 10, -1}) SetKeyPrompt(keys, index, 10, 20.0f);
  EXPECT_EQ(std::memcmp(&before, &keys, sizeof keys), 0);
  // With a valid value in the same assignment, prompt 10 gets through to 4 + 1 = 5, so it was the
  // value 9 that stopped it before.
  SetButtonAssign6(&game.buttonAssign, 1);
  SetKeyPrompt(keys, 10, 10, 20.0f);
  EXPECT_EQ(keys.time[5], 10.0f);
}

TEST_F(SceneServiceTest, SlowMotionReplacesTheShortestSlotOnlyForALongerRequest) {
  // The slots are global and outlive a test, so they are cleared both before use and at the end.
  ClearSlowMotion();
  RequestTimeScale(0.5f, 12);
  EXPECT_EQ(SlowMotionSlots[0].framesLeft, 12.0f);
  // The shortest time, 4, is in slots 1 and 3, and the first of them is taken. A request for 6
  // frames beats 4 and replaces slot 1. A later one for 3 frames is shorter than every slot and is
  // dropped, however strong its slowdown.
  const float running[5] = {10, 4, 8, 4, 9};
  for (int i = 0; i < 5; ++i) SlowMotionSlots[i] = {1.0f, running[i]};
  RequestTimeScale(0.25f, 6);
  EXPECT_EQ(SlowMotionSlots[1].scale, 0.25f);
  EXPECT_EQ(SlowMotionSlots[1].framesLeft, 6.0f);
  EXPECT_EQ(SlowMotionSlots[3].framesLeft, 4.0f);
  RequestTimeScale(0.05f, 3);
  for (int i = 0; i < 5; ++i) EXPECT_NE(SlowMotionSlots[i].scale, 0.05f) << i;
  EXPECT_EQ(GetTimeScale(), 0.25f);
  ClearSlowMotion();
}

TEST_F(SceneServiceTest, TapsTargetLiveMonstersAndSendThePartyToDroppedItems) {
  CCharMgr monster;
  monster.kind = 4;
  monster.status.hp = 0.5f;
  monster.motion.activityLevel = 5.0f;
  // The touch parameter carries the address of the CArrangeBase part, so the cast to the base
  // comes before the cast to an integer; the two addresses need not be equal.
  const auto monsterParam = reinterpret_cast<uintptr_t>(static_cast<CArrangeBase*>(&monster));
  DispatchTouch(2005, monsterParam, 2, 1, 0);
  EXPECT_EQ(main.fieldTouch.tapTarget, nullptr) << "a dead monster";
  monster.status.hp = 1.0f;
  game.EventStateBits = 0x400;
  DispatchTouch(2005, monsterParam, 2, 1, 0);
  EXPECT_EQ(main.fieldTouch.tapTarget, nullptr) << "an event holds the field";
  game.EventStateBits = 0;
  DispatchTouch(2005, monsterParam, 2, 1, 0);
  EXPECT_EQ(main.fieldTouch.tapTarget, &monster);
  DispatchTouch(6507, 0, 2, 3, 0);
  EXPECT_EQ(main.fieldTouch.tapTarget, nullptr);

  // The followers are sent and the controlled character is not, so the test needs a full active
  // party of three with the leader set as controlled.
  CPlayer leader, second, third;
  CPlayer* members[3] = {&leader, &second, &third};
  for (int32_t m = 0; m < 3; ++m) {
    members[m]->kind = 1;
    game.partyChars.entries[m].character = members[m];
    main.ActiveParty[m] = m;
  }
  game.ControlledCharacter = &leader;
  CArrangeBase item;
  item.kind = 0x10000;
  DispatchTouch(2400, reinterpret_cast<uintptr_t>(&item), 2, 1, 0);
  EXPECT_EQ(leader.aiState, 0);
  EXPECT_EQ(leader.motion.target, nullptr);
  for (CPlayer* p : {&second, &third}) {
    EXPECT_EQ(p->aiState, 11);
    // The target and the item have different pointer types, so both go to void pointers to compare
    // plain addresses.
    EXPECT_EQ(static_cast<void*>(p->motion.target), static_cast<void*>(&item));
  }
  for (int32_t m = 0; m < 3; ++m) game.partyChars.entries[m].character = nullptr;
  game.ControlledCharacter = nullptr;
}

TEST_F(SceneServiceTest, TouchButtonsPressAndTheTiltBarTilts) {
  // The rows fit (touchX - 240) / 280 held between -0.2 and 0.3. 296 gives 56 / 280 = 0.2, 336
  // would give 0.34 and stops at 0.3, and 100 would give -0.5 and stops at -0.2.
  const struct {
    float touchX, tilt;
  } bar[] = {{184, -0.2f}, {296, 0.2f}, {336, 0.3f}, {240, 0.0f}, {100, -0.2f}, {400, 0.3f}};
  for (const auto& b : bar) {
    GetGlobalObject()->gesture.touchX = b.touchX;
    DispatchTouch(6506, 0, 8, 2, 1);
    EXPECT_NEAR(main.camera.tilt, b.tilt, 1e-6f) << b.touchX;
  }
  // The last row left the tilt at 0.3, so the zero comes from this press.
  DispatchTouch(6505, 0, 2, 1, 0);
  EXPECT_EQ(main.camera.tilt, 0.0f);

  DispatchTouch(6501, 0, 2, 1, 1);
  EXPECT_EQ(main.fieldTouch.hudTouchAction[0], 0) << "a moved drag presses nothing";
  DispatchTouch(6503, 0, 2, 3, 0);
  EXPECT_EQ(main.fieldTouch.hudTouchAction[2], 1);
  // Button 6502 acts on release: the touch going on sets held, and its end clears held and records
  // the press. Region 6501 + n writes hudTouchAction[n].
  DispatchTouch(6502, 0, 4, 2, 0);
  EXPECT_EQ(main.fieldTouch.held, 1);
  DispatchTouch(6502, 0, 4, 3, 0);
  EXPECT_EQ(main.fieldTouch.held, 0);
  EXPECT_EQ(main.fieldTouch.hudTouchAction[1], 1);
  DispatchTouch(6504, 0, 2, 2, 0);
  EXPECT_EQ(main.fieldTouch.hudTouchAction[3], 0);
  DispatchTouch(6504, 0, 2, 1, 0);
  EXPECT_EQ(main.fieldTouch.hudTouchAction[3], 1);
}

TEST_F(SceneServiceTest, UsingItemsChecksTheUserAndSwitchesKeyItems) {
  std::vector<ItemRecord> records(kItemRecordCount);
  game.items.records = records.data();
  records[10].kind = 124;   // a healing item
  records[678].kind = 124;  // usable by a fallen member
  records[20].kind = 127;   // a key item switching field item 740
  // The pair with 45 names the field item to switch. It sits at place 2 here and at place 0 for
  // item 21, so its position must not matter.
  records[20].attrs[2] = {45, 740};
  records[21].kind = 127;
  // This pair names the item itself, 21, and using it must switch nothing on.
  records[21].attrs[0] = {45, 21};
  for (const int32_t id : {10, 678, 20, 21}) main.itemCounts[id] = 1;
  CCharMgr leader;
  leader.status.hp = 0.0f;
  game.ControlledCharacter = &leader;

  EXPECT_EQ(UseItem(main, 10, nullptr), 0);
  EXPECT_EQ(main.noticeWord, 0u) << "a fallen leader uses nothing";
  EXPECT_EQ(UseItem(main, 678, nullptr), 0);
  EXPECT_EQ(main.noticeWord, 1u) << "678 gets as far as looking for its script";
  EXPECT_EQ(main.itemCounts[678], 1) << "nothing is consumed without a script";
  EXPECT_EQ(UseItem(main, 3000, nullptr), 0);
  EXPECT_EQ(UseItem(main, -1, nullptr), 0);

  leader.status.hp = 10.0f;
  // UseItem returns 0 in every call of this test, so success shows only in the fields it changes.
  // The same key item used twice goes on and then off, with -1 for no field item.
  EXPECT_EQ(UseItem(main, 20, nullptr), 0);
  EXPECT_EQ(main.ActiveFieldItem, 740);
  EXPECT_EQ(main.ActiveItemFlag, 1);
  EXPECT_EQ(UseItem(main, 20, nullptr), 0);
  EXPECT_EQ(main.ActiveFieldItem, -1);
  EXPECT_EQ(main.ActiveItemFlag, 0);
  EXPECT_EQ(UseItem(main, 21, nullptr), 0);
  EXPECT_EQ(main.ActiveItemFlag, 0) << "the item's own number";

  // The shrinking item stays on while a member stands in a low passage.
  EventBoxRecord passage{};
  passage.kind = 12;
  passage.enabled = 1;
  passage.sizeX = passage.sizeY = 10.0f;
  passage.height = 10.0f;
  main.evBox.records = &passage;
  main.evBox.count = 1;
  // The leader must be in the active party for the passage to find him. He stands at the origin,
  // inside the box.
  game.partyChars.entries[0].character = &leader;
  main.ActiveParty[0] = 0;
  main.ActiveFieldItem = 736;
  records[22].kind = 127;
  records[22].attrs[0] = {45, 736};
  main.itemCounts[22] = 1;
  // No input runs here: the quit request ends the dialog at once.
  SetQuitRequest(1);
  // The last dialog text is emptied before each use, so text found afterwards can only come from
  // that call.
  SystemDialogLastText[0] = '\0';
  EXPECT_EQ(UseItem(main, 22, nullptr), 0);
  EXPECT_EQ(main.ActiveFieldItem, 736);
  EXPECT_STREQ(SystemDialogLastText, GetText(221)) << "the system dialog says why";
  EXPECT_EQ(main.lastDialogMessage, GetText(221));
  // At x = 50 the leader is well outside the passage, so the same item now switches off without a
  // dialog.
  leader.GetPos()->x = 50.0f;
  SystemDialogLastText[0] = '\0';
  EXPECT_EQ(UseItem(main, 22, nullptr), 0);
  EXPECT_EQ(main.ActiveFieldItem, -1);
  EXPECT_STREQ(SystemDialogLastText, "");
  SetQuitRequest(0);

  // The passage, the leader and the records are locals of this test, so every pointer to them is
  // cleared before they go.
  main.evBox.records = nullptr;
  main.evBox.count = 0;
  game.partyChars.entries[0].character = nullptr;
  game.ControlledCharacter = nullptr;
  game.items.records = nullptr;
}

}  // namespace
