// The member views: the large status window's texts and bars, the status
// panel's comparison, the portrait's tint and the preview's blink and view.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "actor/player.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "menu/chara_status.h"
#include "platform/crt.h"
#include "tests/menu/camp_menu_fixture.h"
#include "tests/support/object_set_builder.h"
#include "tests/support/picture_textures.h"
#include "tests/support/temp_dir.h"

namespace {

// Member 4 has no character on the field: its values come from the stored
// record. Its curve with EXPMIN = EXPMAX = 100 reaches level L at 100 x L.
constexpr int32_t kStored = 4;

class CharaStatusTest : public CampMenuTest {
protected:
  // Writes the stored level record of member 4 and the two curve entries behind it, and touches
  // nothing else, so equipment, shortcuts and ailments keep what a test set earlier. With the
  // default curve level L spans 100 x (L - 1) to 100 x L: level 5 with 450 experience is 50 into a
  // span of 100.
  void Stored(int16_t level, float exp, float hp, float maxHp, float expMin = 100.0f, float expMax = 100.0f) {
    LevelRecord& r = main.MemberStatusStore.levelRecords[kStored];
    r.level = level;
    r.experience = exp;
    r.hp = hp;
    r.maxHp = maxHp;
    // Entries 6 and 7 are the two ends of the member's experience curve. Equal values make each
    // level cost the same amount, which keeps the expected texts easy to work out.
    main.statusRanges[kStored][6] = expMin;
    main.statusRanges[kStored][7] = expMax;
  }
};

TEST_F(CharaStatusTest, LargeStatusBarsAndNumbers) {
  struct Case {
    int16_t level;
    float exp, hp, maxHp, expMin;
    const char* levelText;
    const char* hpText;
    const char* expText;
    int32_t hpBar, expBar;
  };
  // A full bar is 94 wide and fractions are cut off: 500 of 1000 HP gives 47, and 25 of 100
  // experience gives 23.5 and so 23. An HP of 10 in 1000 comes to 0.94 and is still raised to 1,
  // while 0 HP stays at 0. A bar of -1 means none at all, as opposed to an empty one.
  const Case cases[] = {
      {5, 450.0f, 500.0f, 1000.0f, 100.0f, "Lv  5", "500/1000", "50/100", 47, 47},
      {1, 25.0f, 1000.0f, 1000.0f, 100.0f, "Lv  1", "1000/1000", "25/100", 94, 23},
      // One HP still shows a pixel.
      {5, 400.0f, 1.0f, 1000.0f, 100.0f, "Lv  5", "1/1000", "0/100", 1, 0},
      {59, 5850.0f, 0.0f, 1000.0f, 100.0f, "Lv 59", "0/1000", "50/100", 0, 47},
      // The last level: dashes and no bar.
      {60, 6050.0f, 10.0f, 1000.0f, 100.0f, "Lv 60", "10/1000", "--------", 1, -1},
      {75, 0.0f, 500.0f, 1000.0f, 100.0f, "Lv 75", "500/1000", "--------", 47, -1},
      // Level 1 on a curve starting at 0 has an empty span, and a maximum HP
      // of 0 nothing to divide by: both bars are empty.
      {1, 0.0f, 0.0f, 0.0f, 0.0f, "Lv  1", "0/0", "0/0", 0, 0},
  };
  for (const Case& c : cases) {
    // Only the lower curve end varies between the rows; the upper one stays at 100, so the last
    // row alone gets the empty span at level 1.
    Stored(c.level, c.exp, c.hp, c.maxHp, c.expMin, 100.0f);
    LargeStatusLook look;
    LookLargeStatus(main, kStored, &look);
    EXPECT_STREQ(look.level, c.levelText) << c.level;
    EXPECT_STREQ(look.hp, c.hpText) << c.level;
    EXPECT_STREQ(look.exp, c.expText) << c.level;
    EXPECT_EQ(look.hpBar, c.hpBar) << c.level << " " << c.hp;
    EXPECT_EQ(look.expBar, c.expBar) << c.level << " " << c.exp;
  }
}

// The extra skill's name is found through the id in shortcut 4, or in shortcut 5 while item 197 is
// worn in equipment slot 2 or 3.
TEST_F(CharaStatusTest, LargeStatusExtraSkillAndAilments) {
  Stored(5, 450.0f, 10.0f, 10.0f);
  // Skills sorted by id, each at its own index.
  for (int32_t id = 0; id < kSkillCount; ++id) {
    game.skills.records[id] = SkillRecord{};
    game.skills.records[id].id = id;
  }
  std::snprintf(game.skills.records[7].name, sizeof game.skills.records[7].name, "First");
  std::snprintf(game.skills.records[8].name, sizeof game.skills.records[8].name, "Second");
  // The reference is bound to the member's live block, so the equipment changed in the loop below
  // reaches the next call without being written back.
  MemberBlock& block = main.members[kStored];
  block.shortcuts[4] = 7;
  block.shortcuts[5] = 8;
  // A positive amount is enough for an icon at indices 0, 5 and 11, even the 0.5 at 11, while the
  // -1 at index 3 gives none. The icons come out in index order.
  float ailments[15] = {};
  ailments[0] = 3.0f;
  ailments[5] = 1.0f;
  ailments[11] = 0.5f;
  ailments[12] = 9.0f;  // no icon
  ailments[3] = -1.0f;
  std::memcpy(block.ailments, ailments, sizeof ailments);
  LargeStatusLook look;
  LookLargeStatus(main, kStored, &look);
  EXPECT_STREQ(look.extraSkill, "First");
  EXPECT_EQ(std::vector<int32_t>(look.ailmentIcons, look.ailmentIcons + look.ailmentCount),
            (std::vector<int32_t>{0, 5, 11}));
  for (int32_t slot : {2, 3}) {
    // Both slots are emptied first so that item 197 sits in just one of them per round; otherwise
    // slot 3 would pass because of the item left in slot 2.
    block.equipIds[2] = block.equipIds[3] = -1;
    block.equipIds[slot] = 197;
    LookLargeStatus(main, kStored, &look);
    EXPECT_STREQ(look.extraSkill, "Second") << slot;
  }
}

// Fills the panel's fields by hand and checks what the look function makes of them. Items 30 and
// 31 are the worn ones, in equipment slots 0 and 3; slot kind 4 reaches slot 3 when the accessory
// index is 1.
TEST_F(CharaStatusTest, PanelComparisonRows) {
  Stored(7, 700.0f, 40.0f, 250.0f);
  CKrQuiCharaStatus panel;
  panel.member = kStored;
  main.members[kStored].equipIds[0] = 30;
  main.members[kStored].equipIds[3] = 31;
  struct Case {
    int32_t item, kind, accessory;
    int32_t words[6];
    CharaStatusLook::Mode mode;
    bool dimmed;
    int32_t notice;
    std::string rows;  // kind:total change colour per row
  };
  // The first word says whether the item can be worn. The next two are the base values of row
  // kinds 0 and 1, and the last three the changes of kinds 0, 1 and 2. A row needs a base or a
  // change other than zero: {1, 0, 3, 0, -2, 0} gives kind 1 alone with -2. Gains are pale green,
  // losses red.
  const Case cases[] = {
      {-1, 0, 0, {0, 0, 0, 0, 0, 0}, CharaStatusLook::kPlain, false, -1, ""},
      {40, 8, 0, {0, 0, 0, 0, 0, 0}, CharaStatusLook::kPlain, true, -1, ""},
      {30, 1, 0, {1, 5, 0, 0, 0, 0}, CharaStatusLook::kWorn, false, 191, ""},
      {31, 4, 1, {1, 5, 0, 0, 0, 0}, CharaStatusLook::kWorn, false, 191, ""},
      {31, 4, 0, {0, 5, 0, 0, 0, 0}, CharaStatusLook::kNotWearable, true, 192, ""},
      // A base value with no change shows "+0" in white.
      {41, 1, 0, {1, 6, 0, 0, 0, 0}, CharaStatusLook::kRows, false, -1, "0:+0:FFFFFFFF|"},
      {41, 2, 0, {1, 0, 3, 0, -2, 0}, CharaStatusLook::kRows, false, -1, "1:-2:FFFF0000|"},
      {41, 4, 0, {1, 0, 0, 4, 0, 30}, CharaStatusLook::kRows, false, -1, "0:+4:FFAFFFAF|2:+30:FFAFFFAF|"},
      // Two rows leave no room for maximum HP.
      {41, 4, 0, {1, 1, 1, 4, -1, 30}, CharaStatusLook::kRows, false, -1, "0:+4:FFAFFFAF|1:-1:FFFF0000|"},
      {41, 1, 0, {1, 0, 0, 0, 0, 0}, CharaStatusLook::kRows, false, -1, ""},
  };
  for (const Case& c : cases) {
    panel.item = c.item;
    panel.slotKind = c.kind;
    panel.accessory = c.accessory;
    std::memcpy(panel.compare, c.words, sizeof c.words);
    CharaStatusLook look;
    LookCharaStatus(main, panel, &look);
    EXPECT_EQ(look.mode, c.mode) << c.item << " " << c.kind;
    EXPECT_EQ(look.dimmed, c.dimmed) << c.item << " " << c.kind;
    EXPECT_EQ(look.notice, c.notice) << c.item << " " << c.kind;
    std::string rows;
    // Only the first rowCount rows carry a result. Flattening them into one string lets a single
    // comparison cover their number, order, text and colour.
    for (int32_t i = 0; i < look.rowCount; ++i) {
      char colour[16];
      std::snprintf(colour, sizeof colour, "%08X", look.rows[i].changeColour);
      rows += std::to_string(look.rows[i].kind) + ":" + look.rows[i].change + ":" + colour + "|";
    }
    EXPECT_EQ(rows, c.rows) << c.item << " " << c.kind;
  }
  panel.item = 41;
  panel.slotKind = 4;
  // A change of maximum HP by itself. The total stays at the stored 250 and is not lowered to 238
  // by the -12.
  const int32_t hpOnly[6] = {1, 0, 0, 0, 0, -12};
  std::memcpy(panel.compare, hpOnly, sizeof hpOnly);
  CharaStatusLook look;
  LookCharaStatus(main, panel, &look);
  ASSERT_EQ(look.rowCount, 1);
  EXPECT_STREQ(look.rows[0].total, "HP  250");
  EXPECT_STREQ(look.level, "LV 7");
}

TEST_F(CharaStatusTest, PanelHpGauge) {
  struct Case {
    float hp, maxHp;
    int32_t width;
    uint32_t colour;
  };
  // A full gauge is 85 wide with fractions cut: 249 of 250 gives 84.66 and so 84, while 1 of 250
  // gives 0.34 and is raised to 1. The colour is yellow when full, white at half, orange at 62 of
  // 250 and red at 0. For 0 of 0 the empty colour wins over the full one.
  const Case cases[] = {
      {250.0f, 250.0f, 85, 0xFFFFFF00u}, {249.0f, 250.0f, 84, 0xFFFFFFFFu}, {125.0f, 250.0f, 42, 0xFFFFFFFFu},
      {62.0f, 250.0f, 21, 0xFFFF7F00u},  {1.0f, 250.0f, 1, 0xFFFF7F00u},    {0.0f, 250.0f, 0, 0xFFFF0000u},
      {0.0f, 0.0f, 0, 0xFFFF0000u},
  };
  for (const Case& c : cases) {
    // Neither start value is an expected result, so an output that StatusGauge left unwritten
    // would be noticed.
    int32_t width = -1;
    uint32_t colour = 0;
    StatusGauge(c.hp, c.maxHp, &width, &colour);
    EXPECT_EQ(width, c.width) << c.hp << "/" << c.maxHp;
    EXPECT_EQ(colour, c.colour) << c.hp << "/" << c.maxHp;
  }
  Stored(3, 300.0f, 40.0f, 250.0f);
  CKrQuiCharaStatus panel;
  panel.member = kStored;
  CharaStatusLook look;
  LookCharaStatus(main, panel, &look);
  // Both numbers are padded to four places. The gauge follows the same rule as above: 40 of 250 is
  // 0.16, and 85 x 0.16 = 13.6 is cut to 13.
  EXPECT_STREQ(look.hp, "  40");
  EXPECT_STREQ(look.maxHp, "/ 250");
  EXPECT_EQ(look.gaugeWidth, 13);
}

TEST_F(CharaStatusTest, PortraitTint) {
  struct Case {
    float hp;
    int32_t greyed;
    uint32_t tint;
  };
  // HP below 1 decides first: 0 and 0.5 give the reddish tint whatever the greyed flag says. At 1
  // HP the flag matters, giving grey when set and 0 when not.
  const Case cases[] = {{0.0f, 1, 0xFF7F3F3Fu}, {0.5f, 0, 0xFF7F3F3Fu}, {1.0f, 1, 0xFF7F7F7Fu}, {1.0f, 0, 0u}};
  for (const Case& c : cases) EXPECT_EQ(PortraitTint(c.hp, c.greyed), c.tint) << c.hp << " " << c.greyed;
}

class CharaPreviewTest : public CharaStatusTest {
protected:
  // Reaches the preview through the equipment menu. The result is null when the menu did not open,
  // so callers assert on it before use.
  CKrQuiCharaPreview* OpenPreview() {
    DefineCampMenus();
    auto* menu = Opened<CKrQuiEquipMenu>("EQUIPMENU");
    return menu != nullptr ? menu->preview : nullptr;
  }
};

TEST_F(CharaPreviewTest, ZoomAndPitchStopAtTheirLimits) {
  CKrQuiCharaPreview* preview = OpenPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_FLOAT_EQ(preview->zoom, 1.5f);
  EXPECT_FLOAT_EQ(preview->pitch, 0.12217f);
  EXPECT_FLOAT_EQ(preview->yaw, -0.5236f);
  struct Case {
    std::vector<const char*> held;
    float zoom, pitch;
  };
  // The rows run on one preview and build on each other: the zoom of 0.75 left by ZoomOut is still
  // expected in both pitch rows, and the last row takes the pitch from -0.3 up to 0.75. Reordering
  // them changes the expected values.
  const Case cases[] = {
      {{"ZoomIn"}, 3.0f, 0.12217f},
      {{"ZoomOut"}, 0.75f, 0.12217f},
      {{"Information2", "Up"}, 0.75f, -0.3f},
      {{"Information2", "Down"}, 0.75f, 0.75f},
  };
  for (const Case& c : cases) {
    for (const char* a : c.held) HoldAction(a);
    Tick(60);
    // Released before the next row, or Up and Down would be held together in the last one.
    for (const char* a : c.held) ReleaseAction(a);
    EXPECT_FLOAT_EQ(preview->zoom, c.zoom) << c.held.back();
    EXPECT_FLOAT_EQ(preview->pitch, c.pitch) << c.held.back();
  }
  // Yaw has no bound: 60 ticks of 0.1 turn it by 6.
  const float yaw = preview->yaw;
  HoldAction("Information2");
  HoldAction("Left");
  Tick(60);
  // Sixty float additions of 0.1 may drift slightly, hence the wider tolerance here.
  EXPECT_NEAR(preview->yaw - yaw, 6.0f, 1e-3f);
}

TEST_F(CharaPreviewTest, BlinksThroughItsThreeStates) {
  CKrQuiCharaPreview* preview = OpenPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->member, 0);
  EXPECT_EQ(preview->EyeFace(), 5);
  // State, timer and counter start from zero so that the tick counts below do not depend on what
  // opening the menu did to them.
  preview->eyeState = 0;
  preview->eyeTimer = 0.0f;
  preview->blinkCounter = 0.0f;
  // On a whole second that is a multiple of 4 the random blink waits: the
  // eyes close when the counter passes 4, after five rounds of 21 ticks.
  std::vector<int32_t> states;
  for (int32_t t = 0; t < 112; ++t) {
    // Set before each tick so that the second stays 0 for the whole run and no random blink cuts
    // in.
    game.time.tick_count = 0;
    Tick();
    states.push_back(preview->eyeState);
  }
  EXPECT_EQ(states[103], 0);
  // Index 104 is tick 105. The eyes spend two ticks in state 1, three in state 2 and two in state
  // 3, then open again at index 111, the last one recorded.
  EXPECT_EQ(std::vector<int32_t>(states.begin() + 104, states.end()),
            (std::vector<int32_t>{1, 1, 2, 2, 2, 3, 3, 0}));
  // Half shut, shut, half shut.
  const int32_t faces[4] = {5, 6, 8, 6};
  for (int32_t s = 0; s < 4; ++s) {
    preview->eyeState = s;
    EXPECT_EQ(preview->EyeFace(), faces[s]) << s;
  }
}

// A random blink needs three things at the end of a round: a draw below the limit, a second that
// is no multiple of 4, and a second that differs from the marker. The rows break one condition at
// a time.
TEST_F(CharaPreviewTest, ARandomBlinkNeedsTheDrawAndANewSecondNotAMultipleOfFour) {
  CKrQuiCharaPreview* preview = OpenPreview();
  ASSERT_NE(preview, nullptr);
  struct Case {
    uint32_t seed;  // seed 1 draws 41 first, seed 0x10000 draws 443
    uint32_t tickCount;
    int32_t marker;
    int32_t state;
  };
  const Case cases[] = {
      {1, 30, 0, 1},        // second 1: the draw below 330 blinks
      {0x10000, 30, 0, 0},  // a draw of 443 does not
      {1, 120, 0, 0},       // second 4
      {1, 30, 1, 0},        // the second of the last blink
  };
  for (const Case& c : cases) {
    preview->eyeState = 0;
    preview->eyeTimer = 0.0f;
    preview->blinkCounter = 0.0f;
    preview->lastBlinkMarker = c.marker;
    // Seeded directly before the ticks, so that the round's draw is the number listed for the
    // seed.
    crt::srand(c.seed);
    // One round is 21 ticks, and 30 ticks of the game clock make a second. The clock is written
    // before each tick to hold it in the row's second. At the end of the round the counter is 1
    // without a blink and 0 after one.
    for (int32_t t = 0; t < 21; ++t) {
      game.time.tick_count = c.tickCount;
      Tick();
    }
    EXPECT_EQ(preview->eyeState, c.state) << c.seed << " " << c.tickCount << " " << c.marker;
    EXPECT_FLOAT_EQ(preview->blinkCounter, c.state != 0 ? 0.0f : 1.0f) << c.seed << " " << c.tickCount;
    if (c.state != 0) {
      EXPECT_EQ(preview->lastBlinkMarker, 1);
    }
  }
}

TEST_F(CharaStatusTest, TheWaitMotionFrameWrapsIntoItsLength) {
  TestKind kind(game, "eqwait.txt", "EQWAIT");
  // Another motion comes first, so frame 0 is checked for a kind that has motions but lacks the
  // wait motion.
  kind.Motion("MOT_RUN", 0, 5);
  ObjectSetTable& sets = game.objectSets;
  EXPECT_FLOAT_EQ(EquipWaitFrame(sets, kind.kind, 3.0f), 0.0f) << "no wait motion: frame 0";
  MotionSet& wait = kind.Motion("MOT_EQWAIT", 10, 40);
  struct Case {
    int16_t first, last;
    float time, frame;
  };
  // The result is the first frame plus the time wrapped into the length: 65 in 10..40 wraps at 30
  // to 5 and gives 15. The lengths 0 and -1 count as 1, so 3.5 in 7..6 leaves 0.5 and gives 7.5.
  const Case cases[] = {
      {10, 40, 0.0f, 10.0f},  {10, 40, 29.5f, 39.5f}, {10, 40, 30.0f, 10.0f},
      {10, 40, 65.0f, 15.0f}, {7, 7, 2.25f, 7.25f},   {7, 6, 3.5f, 7.5f},
  };
  for (const Case& c : cases) {
    wait.first = c.first;
    wait.last = c.last;
    EXPECT_FLOAT_EQ(EquipWaitFrame(sets, kind.kind, c.time), c.frame) << c.first << ".." << c.last << " " << c.time;
  }
  EXPECT_FLOAT_EQ(EquipWaitFrame(sets, -1, 3.0f), 0.0f);
}

TEST_F(CharaPreviewTest, TheDrawPosesTheModelForItselfAndPutsBackTheFieldPose) {
  CKrQuiCharaPreview* preview = OpenPreview();
  ASSERT_NE(preview, nullptr);
  TestKind kind(game, "eqwait.txt", "EQWAIT");
  kind.Motion("MOT_EQWAIT", 10, 40);
  CPlayer member;
  member.objectSetTable = &game.objectSets;
  member.motion.objectSetIndex = kind.kind;
  member.motion.model = model_tree::Root("PC");
  member.motion.worldCopy.SetIdentity();
  member.motion.worldCopy.m[12] = 25.0f;
  member.layers[0].motionFrame = 3.0f;
  member.layers[1].motionFrame = 4.0f;
  member.layers[0].animTime = 6.0f;
  // From here the party list points at a local object. The checks before the clean-up are
  // non-fatal ones, so a failing check does not leave the test with the entry still set.
  game.partyChars.entries[0].character = &member;
  preview->member = 0;
  for (const int32_t due : {0, 1}) {
    // Bit 0x20 is set by hand: a draw that is due clears it and leaves 0x01, and one that is not
    // due leaves 0x21 alone. The reload flag is used up in the same way.
    member.motion.model->m_attr = 0x21u;
    preview->reload = 1;
    preview->alpha = 1.0f;
    preview->drawPending = due;
    game.drawMode = 5;
    preview->Draw(nullptr, nullptr, nullptr);
    EXPECT_EQ(member.motion.model->m_attr, due != 0 ? 0x01u : 0x21u) << due;
    EXPECT_EQ(preview->reload, due != 0 ? 0 : 1);
    EXPECT_EQ(game.drawMode, 5) << "the draw mode is put back";
    EXPECT_FLOAT_EQ(member.layers[0].motionFrame, 3.0f);
    EXPECT_FLOAT_EQ(member.layers[1].motionFrame, 4.0f);
  }
  // Posed last for the field: at the field's time and place.
  EXPECT_FLOAT_EQ(member.motion.model->m_time, 6.0f);
  EXPECT_FLOAT_EQ(member.motion.model->m_world.m[12], 25.0f);
  // The party entry lets go of the player first, then the model tree is freed and its pointer
  // cleared, so nothing stays aimed at freed memory.
  game.partyChars.entries[0].character = nullptr;
  model_tree::Free(member.motion.model);
  member.motion.model = nullptr;
}

TEST_F(CharaPreviewTest, SettingAMemberRestartsItsBlinkAndPosesItsModelForTheField) {
  CKrQuiCharaPreview* preview = OpenPreview();
  ASSERT_NE(preview, nullptr);
  CPlayer member;
  member.motion.model = model_tree::Root("PC");
  member.motion.worldCopy.SetIdentity();
  member.motion.worldCopy.m[12] = 25.0f;
  member.layers[0].animTime = 6.0f;
  game.partyChars.entries[2].character = &member;
  struct Case {
    int32_t from, to, force;
    int32_t reload;
    float motionTime;  // kept when the member stays
    bool posed;
  };
  // Going from -1 to 2 restarts blink and motion without a reload. Staying on 2 leaves them alone,
  // and staying with force asks for a reload and restarts the blink but keeps the motion time of
  // 9.
  const Case cases[] = {
      {-1, 2, 0, 0, 0.0f, true},  // the first member: no reload asked
      {0, 2, 0, 1, 0.0f, true},   {2, 2, 0, 0, 9.0f, true}, {2, 2, 1, 1, 9.0f, true},
      {2, 0, 0, 1, 0.0f, false},  // member 0 has no character
  };
  for (const Case& c : cases) {
    preview->member = c.from;
    preview->reload = 0;
    preview->eyeState = 2;
    preview->eyeTimer = 1.5f;
    preview->motionTime = 9.0f;
    // A time of -1 and an identity matrix are not the field's pose, so a model that was left alone
    // can be told from one posed at time 6 and x = 25.
    member.motion.model->m_time = -1.0f;
    member.motion.model->m_world.SetIdentity();
    preview->SetPreviewMember(c.to, c.force);
    EXPECT_EQ(preview->member, c.to);
    EXPECT_EQ(preview->reload, c.reload) << c.from << ">" << c.to << " " << c.force;
    // The blink restarts on a change of member as well as on a reload; the first row needs the
    // second half, since its reload stays 0.
    const bool restarted = c.reload != 0 || c.from != c.to;
    EXPECT_EQ(preview->eyeState, restarted ? 0 : 2) << c.from << ">" << c.to << " " << c.force;
    EXPECT_FLOAT_EQ(preview->eyeTimer, restarted ? 0.0f : 1.5f) << c.from << ">" << c.to;
    EXPECT_FLOAT_EQ(preview->motionTime, c.motionTime) << c.from << ">" << c.to << " " << c.force;
    EXPECT_FLOAT_EQ(member.motion.model->m_time, c.posed ? 6.0f : -1.0f) << c.from << ">" << c.to;
    EXPECT_FLOAT_EQ(member.motion.model->m_world.m[12], c.posed ? 25.0f : 0.0f) << c.from << ">" << c.to;
  }
  game.partyChars.entries[2].character = nullptr;
  model_tree::Free(member.motion.model);
  member.motion.model = nullptr;
}

class PortraitTest : public MenuHarness {
protected:
  void SetUp() override {
    MenuHarness::SetUp();
    pictures_.emplace(*game.global, dir_.Path());
  }
  void TearDown() override {
    // Windows go first, while the picture scope still exists; the scope goes next, while the game
    // it was built on is still set up.
    WindowDestroyAll();
    pictures_.reset();
    MenuHarness::TearDown();
  }
  // A portrait window over play showing the member.
  CKrQuiChara2DView* OpenPortrait(int32_t member) {
    DefineMenu("VIEW", [](float x, float y) -> CKrQuiWindowBase* {
      return MakeWindow<CKrQuiChara2DView>(WindowBlock().At(x, y).Size(150, 300));
    });
    auto* view = static_cast<CKrQuiChara2DView*>(Open("VIEW"));
    if (view != nullptr) view->SetChara(member, 0);
    return view;
  }
  FakePictureTextures& Textures() { return pictures_->textures; }

  TempDir dir_;

private:
  std::optional<PictureScope> pictures_;
};

TEST_F(PortraitTest, ReadsThePictureFadesItInAndDropsAStaleRead) {
  dir_.Write("system/sys_ch02.itp", std::vector<uint8_t>(40, 0x5A));
  CKrQuiChara2DView* view = OpenPortrait(2);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->readRequest, nullptr);
  EXPECT_EQ(view->generation, 3u);
  // A read carries the generation it was started with, here 4. Raising the generation to 5 makes
  // it stale, so the next tick drops it without loading a texture, and the tick after that asks
  // again with 6.
  Tick();
  EXPECT_EQ(view->generation, 4u);
  EXPECT_EQ(view->readRequest->user_value, 4u) << "a read in flight";
  ++view->generation;  // a newer request stands
  Tick();
  EXPECT_EQ(view->pictureSlot, -1) << "dropped";
  EXPECT_EQ(view->readRequest->user_value, 0u);
  EXPECT_TRUE(Textures().paths.empty());
  Tick();
  EXPECT_EQ(view->generation, 6u);
  Tick();
  EXPECT_EQ(view->pictureSlot, 40);
  EXPECT_EQ(Textures().paths, std::vector<std::string>{"sys_ch02.itp"}) << "from the file cache";
  EXPECT_EQ(Textures().cachedSizes, std::vector<uint32_t>{40});
  EXPECT_EQ(view->params.width, 512.0f);
  EXPECT_EQ(view->params.height, 512.0f);
  EXPECT_EQ(view->params.texRight, 800.0f);
  EXPECT_EQ(view->params.texBottom, 600.0f);
  std::vector<float> fades;
  // The fade climbs by 1 per tick and stops at 7, so the eighth tick repeats the last value.
  for (int32_t i = 0; i < 8; ++i) {
    Tick();
    fades.push_back(view->fade);
  }
  EXPECT_EQ(fades, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 7}));
  EXPECT_EQ(view->texture, 40);

  // The same member keeps the picture; another drops it at once.
  view->SetChara(2, 1);
  EXPECT_EQ(view->pictureSlot, 40);
  // The greyed argument of 1 is not taken over while the member stays the same.
  EXPECT_EQ(view->greyed, 0);
  EXPECT_TRUE(QueuedTextureReleases(*game.global).empty());
  view->SetChara(3, 1);
  EXPECT_EQ(view->pictureSlot, -1);
  EXPECT_EQ(view->texture, -1);
  EXPECT_EQ(view->greyed, 1);
  // The old texture is queued for release when the member changes.
  EXPECT_EQ(QueuedTextureReleases(*game.global), std::vector<int32_t>{40});
  // A missing picture is asked for again.
  const uint32_t before = view->generation;
  Tick(2);
  EXPECT_EQ(view->pictureSlot, -1);
  EXPECT_GT(view->generation, before);
}

TEST_F(PortraitTest, APictureAlreadyLoadedShowsAtOnce) {
  // Named before the window opens, so the lookup by path finds slot 7 on the first tick. The fade
  // then begins at its end value.
  Textures().SetName(7, "sys_ch05");
  CKrQuiChara2DView* view = OpenPortrait(5);
  ASSERT_NE(view, nullptr);
  Tick();
  EXPECT_EQ(view->pictureSlot, 7);
  EXPECT_EQ(view->fade, 7.0f);
  EXPECT_EQ(Textures().paths, std::vector<std::string>{"system/sys_ch05.itp"});
  EXPECT_EQ(view->readRequest->user_value, 0u) << "nothing was read";
}

}  // namespace
