// The sound-option menu (its difficulty offer and questions, the sliders'
// levels reaching the channels and the settings record, the samples, its
// reset, the file written on leaving and the sample data's sliders) and the
// extra-option menu (its lines' steps and apply operations, the window
// sizes, its reset, the line it reopens on, its caption and its value
// cells, and the sample data's lines on the screen).
#include <cstring>
#include <string>
#include <vector>

#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/game_window.h"
#include "graphics/device/graphics_host.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "platform/crt.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/shell_host.h"
#include "tests/ui/option_menus_fixture.h"

namespace {

// These tests start from three different channel levels, 4, 7 and 8, so a slider that works on the
// wrong channel shows up by its number. The top level is 9, which leaves the voice one step of
// room.
class SoundOptionTest : public OptionMenuTest {
protected:
  void SetUp() override {
    // The base fixture goes first, since the levels and the flag below are written over whatever
    // state it leaves.
    OptionMenuTest::SetUp();
    SetLevels(4, 7, 8);
    game.flags.words[kDifficultyFlag] = 0;  // difficulty 2
  }
  // Sets the channels themselves and not the settings record. A test that needs bytes 5, 6 and 13
  // at known values writes them as well.
  void SetLevels(int32_t bgm, int32_t se, int32_t voice) {
    game.bgm.SetBGMVolumeLevel(bgm);
    game.soundTable.SetSEVolumeLevel(se);
    game.soundTable.SetVoiceVolumeLevel(voice);
  }
  CKrQuiSoundOptionMenu* OpenSound() { return Opened<CKrQuiSoundOptionMenu>("SOUNDOPTMENU"); }
  // The focus on the part, as the cursor leaves it.
  void FocusOn(CKrQuiSoundOptionMenu* menu, CKrQuiWindowBase* part) {
    // The focus is set by hand, without cursor keys. The tick lets the menu run once with it, and
    // clearing the logs afterwards means that later checks count just what the test's own key
    // causes.
    menu->focus = part;
    Tick();
    ClearLogs();
  }
};

// The state part counts from 0 while the difficulty counts from 1, so difficulty 2 is shown as
// state 1, and a limit of 2 offers difficulties 1 and 2.
TEST_F(SoundOptionTest, DifficultyTwoOffersOneAndTwoAndAsksOnlyUntilConfirmed) {
  CKrQuiSoundOptionMenu* menu = OpenSound();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->difficultyState, nullptr);
  EXPECT_EQ(menu->difficultyState->stateLimit, 2);
  EXPECT_EQ(menu->difficultyState->stateCurrent, 1);
  FocusOn(menu, menu->difficultyState);

  // One key press: the answer waiting for a question, the dialog texts expected, then the
  // difficulty and the state shown afterwards, which is the difficulty less one.
  struct Step {
    const char* key;
    int32_t answer;
    std::vector<std::string> dialogs;
    int32_t difficulty;
    int32_t shown;
  };
  // The rows run on one open menu and build on each other. The first leaves difficulty 2, the
  // second lowers it to 1, the third raises it again, and the fourth pushes against the limit.
  // Reordering them changes the expected values.
  const Step steps[] = {
      {"Left", 0, {"T170"}, 2, 1},  // declined: the shown difficulty goes back
      {"Left", 1, {"T170"}, 1, 0},  // confirmed
      {"Right", 1, {}, 2, 1},       // no second question
      {"Right", 1, {}, 2, 1},       // 3 is not offered
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.key) + " answered " + std::to_string(s.answer));
    // The answer is laid ready before the key, so that a question raised by the key finds it. The
    // last two rows also lay one ready, though no question is expected there.
    AnswerDialogs({s.answer});
    PressAction(s.key);
    Tick();
    EXPECT_EQ(DialogTexts(), s.dialogs);
    EXPECT_EQ(game.GetDifficulty(), s.difficulty);
    EXPECT_EQ(menu->difficultyState->stateCurrent, s.shown);
    ClearLogs();
    // The logs are already cleared here, so a question that came up late during these ticks would
    // be counted against the next row and fail it.
    Tick(8);
  }
  EXPECT_EQ(main.difficultyConfirmed, 1) << "kept with the game";
}

// With the lock set, the same Left key that would ask T170 brings the notice T171. The sounds are
// 2 and then 6, and both the difficulty and the shown state stay where they were.
TEST_F(SoundOptionTest, ALockedDifficultyIsRefusedWithItsNotice) {
  DifficultyLockWord = 1;
  CKrQuiSoundOptionMenu* menu = OpenSound();
  ASSERT_NE(menu, nullptr);
  FocusOn(menu, menu->difficultyState);
  PressAction("Left");
  Tick();
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{"T171"});
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{2, 6}));
  EXPECT_EQ(game.GetDifficulty(), 2);
  EXPECT_EQ(menu->difficultyState->stateCurrent, 1);
}

// A slider step must reach two places: the byte of the settings record, checked inside the loop,
// and the channel, checked after it. Two presses of Left take the music from 4 to 2.
TEST_F(SoundOptionTest, SlidersGiveTheirLevelsToTheChannelsAndTheRecord) {
  struct Case {
    const char* slider;
    const char* key;
    int32_t presses;
    uint32_t byte;
    int32_t level;  // afterwards
    std::vector<int32_t> sounds;
  };
  // Levels carry over from row to row although the menu is opened anew. The last row relies on
  // this: the row before it brought the voice from 8 to 9, so Right now has nowhere to go.
  const Case cases[] = {
      {"BGMSLIDER", "Left", 2, 5, 2, {2, 2}},
      {"SESLIDER", "Right", 1, 6, 8, {2}},
      {"VOICESLIDER", "Right", 1, 13, 9, {2}},
      {"VOICESLIDER", "Right", 1, 13, 9, {}},  // at 9: nothing moves, nothing sounds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slider);
    CKrQuiSoundOptionMenu* menu = OpenSound();
    ASSERT_NE(menu, nullptr);
    FocusOn(menu, menu->FindByName(c.slider, 0));
    for (int32_t i = 0; i < c.presses; ++i) {
      PressAction(c.key);
      // Two ticks pass for each press, so that two presses count as two steps. The music row
      // proves it with its two sounds.
      Tick(2);
    }
    EXPECT_EQ(SoundIds(), c.sounds);
    EXPECT_EQ(GetSystemData().Byte(c.byte), c.level);
    // The menu is closed and given time to go before the next row opens another. The old pointer
    // is not used after this.
    main.CloseMenuWindow();
    Tick(12);
  }
  // Read once all the menus are closed, so these are the levels the channels keep, not just values
  // shown by a slider.
  EXPECT_EQ(game.bgm.GetBGMVolumeLevel(), 2);
  EXPECT_EQ(game.soundTable.GetSEVolumeLevel(), 8);
  EXPECT_EQ(game.soundTable.GetVoiceVolumeLevel(), 9);
}

// The effect slider is tested through the Enter key and its sound number. The voice is tested
// through the random generator: a reference run finds the second number after seed 7, and the
// sample must use up exactly the first.
TEST_F(SoundOptionTest, EnterPlaysTheFocusedSlidersSampleAndTheVoiceDrawsFromTheGenerator) {
  CKrQuiSoundOptionMenu* menu = OpenSound();
  ASSERT_NE(menu, nullptr);
  FocusOn(menu, menu->seSlider);
  PressAction("Enter");
  Tick();
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{0});

  // The voice sample takes one number of the generator.
  FocusOn(menu, menu->voiceSlider);
  crt::srand(7);
  crt::rand();
  const int32_t second = crt::rand();
  crt::srand(7);
  // Called directly, without a key or a tick, so that nothing else can draw from the generator
  // between the seeding and the check.
  menu->PlayOptionSample(kSoundOptVoice);
  EXPECT_EQ(crt::rand(), second);
}

TEST_F(SoundOptionTest, TheResetSetsItsLevelsAndLeavingStoresWhatIsHeard) {
  // Both ways of leaving run through the same reset and must write the same file, so the whole
  // setup is repeated for each.
  for (const bool byTap : {false, true}) {
    SCOPED_TRACE(byTap ? "left by a tap on EXITBTN" : "left by Back");
    // The starting levels 1, 2 and 3 differ from the reset's 4, 6 and 6 in each channel, and the
    // record gets the same numbers. A value the reset missed therefore cannot pass by chance.
    SetLevels(1, 2, 3);
    GetSystemData().SetByte(5, 1);
    GetSystemData().SetByte(6, 2);
    GetSystemData().SetByte(13, 3);
    // Without this the second pass could read the file left by the first and pass without any
    // writing. Removing a file that does not exist is no error, so the first pass may come here
    // without one.
    std::filesystem::remove(SettingsPath());
    CKrQuiSoundOptionMenu* menu = OpenSound();
    ASSERT_NE(menu, nullptr);
    ClearLogs();
    // This action is the menu's reset key. It shows the notice T167, and the new levels must then
    // agree in three places: channel, slider and record.
    PressAction("Minimap");
    Tick();
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{"T167"});
    EXPECT_EQ(game.bgm.GetBGMVolumeLevel(), 4);
    EXPECT_EQ(game.soundTable.GetSEVolumeLevel(), 6);
    EXPECT_EQ(game.soundTable.GetVoiceVolumeLevel(), 6);
    EXPECT_EQ(menu->bgmSlider->value, 4);
    EXPECT_EQ(menu->seSlider->value, 6);
    EXPECT_EQ(menu->voiceSlider->value, 6);
    EXPECT_EQ(GetSystemData().Byte(5), 4);
    EXPECT_EQ(GetSystemData().Byte(6), 6);
    EXPECT_EQ(GetSystemData().Byte(13), 6);
    Tick(8);
    if (byTap) {
      Tap(menu->FindByName("EXITBTN", 0)->TouchRegionId());
      Tick(2);
    } else {
      PressAction("Back");
      Tick();
    }
    // Leaving only raises a request at this point, and the test closes the window itself further
    // down. The file is read in between, so it must have been written on leaving and not on
    // closing.
    EXPECT_NE(menu->closeRequest, 0);
    const std::vector<uint8_t> file = SettingsFile();
    // The size is asserted before the indexing below, which would otherwise read past the end of a
    // short or missing file. The offsets in the file are the same as the record's byte numbers.
    ASSERT_EQ(file.size(), 972u);
    EXPECT_EQ(file[5], 4);
    EXPECT_EQ(file[6], 6);
    EXPECT_EQ(file[13], 6);
    main.CloseMenuWindow();
    Tick(12);
  }
}

// Byte 1 starts at 0, so one step to the right must give 1, the second of the two states.
TEST_F(SoundOptionTest, TheCommandStateSetsByteOne) {
  GetSystemData().SetByte(1, 0);
  CKrQuiSoundOptionMenu* menu = OpenSound();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->commandState->stateLimit, 2);
  FocusOn(menu, menu->commandState);
  PressAction("Right");
  Tick();
  EXPECT_EQ(GetSystemData().Byte(1), 1);
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{2});
}

// The sample data's sound options: each of the three sliders shows its own
// groove, fill and knob, the knob at the channel's level; each choice of the
// two text states shows its word; and the cursor's first step lands on the
// music, the top-left row.
TEST_F(SoundOptionTest, TheSampleLayoutShowsEachSliderWithItsOwnKnob) {
  // The layout has to be chosen before the menu opens, for the menu to be built from it.
  UseSampleLayout();
  CKrQuiSoundOptionMenu* menu = OpenSound();
  ASSERT_NE(menu, nullptr);
  const struct {
    const char* name;
    int32_t level;
  } sliders[] = {{"BGMSLIDER", 4}, {"SESLIDER", 7}, {"VOICESLIDER", 8}};
  for (const auto& s : sliders) {
    SCOPED_TRACE(s.name);
    // The cast gives null both when the part is missing and when the layout built it as another
    // class, so the assert below covers both.
    auto* slider = dynamic_cast<CKrQuiSlider*>(menu->FindByName(s.name, 0));
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(slider->knob, nullptr);
    ASSERT_NE(slider->fill, nullptr);
    for (int32_t i = 0; i < slider->ChildCount(); ++i) EXPECT_GT(slider->GetChild(i)->alpha, 0.99f) << i;
    // An empty track would put the knob at the same place for all levels, and the position check
    // below would prove nothing.
    ASSERT_GT(slider->trackEnd, slider->trackStart);
    const auto span = static_cast<float>(slider->trackEnd - slider->trackStart);
    // The track is divided into nine steps. On a track from 0 to 90, level 4 would put the knob at
    // 40 and level 8 at 80.
    EXPECT_FLOAT_EQ(slider->knob->params.x,
                    static_cast<float>(slider->trackStart) + static_cast<float>(s.level) / 9.0f * span);
  }
  for (const char* name : {"AISTATE", "DIFFICULTSTATE"}) {
    const CKrQuiWindowBase* state = menu->FindByName(name, 0);
    ASSERT_NE(state, nullptr) << name;
    EXPECT_GE(state->ChildCount(), 2) << name;
    for (int32_t i = 0; i < state->ChildCount(); ++i) {
      EXPECT_GT(state->GetChild(i)->alpha, 0.99f) << name << " " << i;
      EXPECT_GT(std::strlen(state->GetChild(i)->params.text), 0u) << name << " " << i;
    }
  }
  // The test itself has pressed no key, so this is the focus the menu has from its opening.
  EXPECT_EQ(menu->GetFocus(), menu->FindByName("BGMSLIDER", 0));
}

// Window size, screen size and the display mode list are reached through free functions and
// outlive a test. They are saved before each test and put back after it, so that no test passes
// its sizes on to the next.
class ExOptionTest : public OptionMenuTest {
protected:
  void SetUp() override {
    OptionMenuTest::SetUp();
    windowWidth_ = GetWindowWidth();
    windowHeight_ = GetWindowHeight();
    screenWidth_ = GetScreenWidth();
    screenHeight_ = GetScreenHeight();
    for (uint32_t i = 0; i < GetDisplayModeCount(); ++i) {
      uint32_t w = 0, h = 0;
      GetDisplayMode(i, &w, &h);
      modes_.push_back({w, h});
    }
    // The menu reopens on the line it was left on. Starting from 0 makes each test independent of
    // the one before, and CursorTo needs it because it only moves down.
    ExOptionLastLine = 0;
  }
  void TearDown() override {
    // The list is emptied first, since adding to it would otherwise leave the test's own modes in
    // front of the saved ones.
    ClearDisplayModes();
    for (const auto& m : modes_) AddDisplayMode(m.first, m.second, 100000, 100000);
    SetWindowWidth(windowWidth_);
    SetWindowHeight(windowHeight_);
    SetScreenWidth(screenWidth_);
    SetScreenHeight(screenHeight_);
    RequestModeChange(0);
    OptionMenuTest::TearDown();
  }
  CKrQuiExOptionMenu* OpenEx() { return Opened<CKrQuiExOptionMenu>("EXOPTIONMENU"); }
  // The cursor on the line, by keys from the top.
  void CursorTo(CKrQuiExOptionMenu* menu, int32_t line) {
    // Presses nothing when the cursor is already on the line. The limit of 40 presses ends the
    // search with a failed assert instead of an endless loop when the line cannot be reached.
    for (int32_t i = 0; i < 40 && menu->list->GetCursorId() != line; ++i) {
      PressAction("Down");
      Tick(2);
    }
    ASSERT_EQ(menu->list->GetCursorId(), line);
    ClearLogs();
  }
  // Replaces the whole list. The order given here matters, because the window size line steps
  // through the modes in list order.
  static void Modes(std::vector<std::pair<uint32_t, uint32_t>> modes) {
    ClearDisplayModes();
    for (const auto& m : modes) AddDisplayMode(m.first, m.second, 100000, 100000);
  }
  // The size goes into the settings record first, and ApplyWindowSize then carries it to the
  // window.
  static void WindowSize(int32_t w, int32_t h) {
    GetSystemData().SetInt32(kSysWindowWidth, w);
    GetSystemData().SetInt32(kSysWindowHeight, h);
    ApplyWindowSize();
  }

private:
  int32_t windowWidth_ = 0, windowHeight_ = 0, screenWidth_ = 0, screenHeight_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> modes_;
};

TEST_F(ExOptionTest, StepsWrapWithinTheRowsValuesAndRunTheirApply) {
  struct Case {
    int32_t line;
    uint32_t byte;
    int8_t before;
    const char* key;  // null: the line is decided
    int8_t after;
  };
  const Case cases[] = {
      {3, 18, 1, "Right", 0}, {3, 18, 1, nullptr, 0}, {3, 18, 0, "Left", 1},
      {2, 10, 0, "Left", 3},  {2, 10, 3, "Right", 0}, {5, 15, 7, "Right", 0},
      {5, 15, -2, "Left", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " from " + std::to_string(c.before));
    // The cast keeps the bits of a negative start value, so -2 is stored as 254.
    GetSystemData().SetByte(c.byte, static_cast<uint8_t>(c.before));
    CKrQuiExOptionMenu* menu = OpenEx();
    ASSERT_NE(menu, nullptr);
    CursorTo(menu, c.line);
    if (c.key != nullptr) {
      PressAction(c.key);
    } else {
      PressAction("Enter");
    }
    Tick();
    EXPECT_EQ(GetSystemData().Byte(c.byte), c.after);
    EXPECT_EQ(SoundIds(), std::vector<int32_t>{0});
    if (c.line == 3) { EXPECT_EQ(game.global->kernel.vsync, c.after); }
    if (c.line == 2) { EXPECT_EQ(FrameRateCode(), c.after == 3 ? 0 : 4); }
    main.CloseMenuWindow();
    Tick(12);
  }
}

TEST_F(ExOptionTest, AStepWithoutACursorEntryDoesNothing) {
  GetSystemData().SetByte(18, 1);
  CKrQuiExOptionMenu* menu = OpenEx();
  ASSERT_NE(menu, nullptr);
  // A list that keeps no cursor names no line.
  menu->list->focusEnabled = 0;
  menu->list->focus = nullptr;
  ASSERT_EQ(menu->list->GetCursorId(), -1);
  ClearLogs();
  PressAction("Right");
  Tick();
  // Asked again after the tick: had the list taken up a cursor in the meantime, the key would have
  // had a line to act on and the checks below would mean something else.
  ASSERT_EQ(menu->list->GetCursorId(), -1);
  EXPECT_TRUE(SoundIds().empty());
  EXPECT_EQ(GetSystemData().Byte(18), 1);
}

TEST_F(ExOptionTest, WindowSizesStepThroughTheDisplayModes) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> modes;
    std::pair<int32_t, int32_t> current;
    const char* key;
    std::pair<int32_t, int32_t> stored;
    int32_t modeCode;
  };
  // A size missing from the list has no neighbours, so Right takes the first mode and Left the
  // last. In the last row Right wraps from the second mode to the first, whose size is zero: the
  // stored size stays and no mode change is asked for.
  const Case cases[] = {
      {"next mode", {{1280, 720}, {1600, 900}, {1920, 1080}}, {1600, 900}, "Right", {1920, 1080}, 1},
      {"wrap past the last", {{1280, 720}, {1600, 900}}, {1600, 900}, "Right", {1280, 720}, 1},
      {"not listed, right", {{1280, 720}, {1920, 1080}}, {1600, 900}, "Right", {1280, 720}, 1},
      {"not listed, left", {{1280, 720}, {1920, 1080}}, {1600, 900}, "Left", {1920, 1080}, 1},
      {"a mode of zero", {{0, 0}, {1600, 900}}, {1600, 900}, "Right", {1600, 900}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Modes(c.modes);
    WindowSize(c.current.first, c.current.second);
    // Cleared after the size has been applied and before the key, so that a code found later comes
    // from the step.
    RequestModeChange(0);
    CKrQuiExOptionMenu* menu = OpenEx();
    ASSERT_NE(menu, nullptr);
    CursorTo(menu, 0);
    PressAction(c.key);
    Tick();
    EXPECT_EQ(GetSystemData().Int32(kSysWindowWidth), c.stored.first);
    EXPECT_EQ(GetSystemData().Int32(kSysWindowHeight), c.stored.second);
    EXPECT_EQ(GetWindowWidth(), c.stored.first);
    EXPECT_EQ(GetPendingModeCode(), c.modeCode);
    main.CloseMenuWindow();
    Tick(12);
  }
}

// The bytes all start away from their defaults, so a reset that skips one shows. Bytes 12 and 17
// must keep 3 and 2, while 10, 18 and 52 go to 1, 1 and 0. Frame rate, vsync and display mode must
// follow at once.
TEST_F(ExOptionTest, TheResetRestoresDefaultsButKeepsThePadTypeAndWindowMode) {
  SystemData& data = GetSystemData();
  data.SetByte(12, 3);
  data.SetByte(17, 2);
  data.SetByte(10, 3);
  data.SetByte(18, 0);
  data.SetByte(52, 1);
  CKrQuiExOptionMenu* menu = OpenEx();
  ASSERT_NE(menu, nullptr);
  ClearLogs();
  PressAction("Minimap");
  Tick();
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{"T168"});
  EXPECT_EQ(data.Byte(12), 3);
  EXPECT_EQ(data.Byte(17), 2);
  EXPECT_EQ(data.Byte(10), 1);
  EXPECT_EQ(data.Byte(18), 1);
  EXPECT_EQ(data.Byte(52), 0);
  EXPECT_EQ(FrameRateCode(), 2) << "60 frames a second applied";
  EXPECT_EQ(game.global->kernel.vsync, 1);
  EXPECT_EQ(GetPendingModeCode(), 4);
}

TEST_F(ExOptionTest, ReopensOnTheLineItWasLeftOnAndItsListLeavesThePool) {
  // Counted before the menu exists. Once it is closed the pool must come back to this number,
  // which it cannot do while the menu's list still holds a window.
  const uint32_t pooled = WindowPoolCount();
  CKrQuiExOptionMenu* menu = OpenEx();
  ASSERT_NE(menu, nullptr);
  CursorTo(menu, 4);
  PressAction("Back");
  Tick();
  EXPECT_NE(menu->closeRequest, 0);
  main.CloseMenuWindow();
  EXPECT_EQ(TickUntilPoolHolds(pooled), pooled) << Dump();
  menu = OpenEx();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->list->GetCursorId(), 4);
}

TEST_F(ExOptionTest, TheCaptionShowsTheLinesHelpAndRowTwentysFollowsItsValue) {
  GetSystemData().SetByte(52, 0);
  CKrQuiExOptionMenu* menu = OpenEx();
  ASSERT_NE(menu, nullptr);
  CKrQuiItemCaption* caption = CaptionOf(menu);
  ASSERT_NE(caption, nullptr);
  CursorTo(menu, 2);
  EXPECT_STREQ(caption->title, "T263");
  EXPECT_STREQ(caption->text, "");
  CursorTo(menu, 20);
  EXPECT_STREQ(caption->title, "T266");
  PressAction("Right");
  Tick();
  EXPECT_EQ(menu->list->GetCursorId(), 20);
  EXPECT_STREQ(caption->title, "T267");
  Tick();
  PressAction("Right");
  Tick();
  EXPECT_STREQ(caption->title, "T266");
}

TEST_F(ExOptionTest, ValueCellsShowTheValueTextTheWindowSizeOrQuestionMarks) {
  // No menu is opened in this test, so the values are counted here before any text is asked for.
  CountExOptionValues();
  WindowSize(1600, 900);
  struct Case {
    int32_t line;
    uint32_t byte;
    int8_t value;
    const char* text;
  };
  const Case cases[] = {
      {5, 15, 3, "T435"}, {5, 15, 6, "T438"}, {5, 15, 7, "???"}, {5, 15, -1, "???"},
      {1, 17, 2, "T426"}, {20, 52, 1, "T481"}, {0, 0, 0, "1600 x 900"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    if (c.line != 0) GetSystemData().SetByte(c.byte, static_cast<uint8_t>(c.value));
    char out[64];
    ExOptionValueText(c.line, out, sizeof out);
    EXPECT_STREQ(out, c.text);
  }
  // The buffer starts with a letter, so the check shows that a line number past the last one
  // writes an empty text and does not just leave the buffer as it was.
  char out[8] = "x";
  ExOptionValueText(21, out, sizeof out);
  EXPECT_STREQ(out, "");
}

// The shadow-mode line hands its value to the scene's map models at once:
// with 1 a map node receives shadows, with 2 it casts them too.
TEST_F(ExOptionTest, TheShadowModeLineReachesTheScenesModels) {
  ModelNode floor;
  std::memset(static_cast<void*>(&floor), 0, sizeof(floor));
  InitModelNode(&floor);
  CopyCut(floor.m_file, "mp1000");
  CopyCut(floor.m_name, "floor");
  floor.m_lightkind = 0;  // no cast or receive bits of its own
  // The record holds a plain pointer to a node on this test's stack, so it is taken out again
  // before the test ends.
  main.mapRecord.models[0] = &floor;
  // The models read the shadow mode from the program's settings record.
  SetGraphicsHost(&ShellGraphicsHost());
  GetSystemData().SetByte(28, 0);
  CKrQuiExOptionMenu* menu = OpenEx();
  ASSERT_NE(menu, nullptr);
  CursorTo(menu, 11);
  // Three presses take byte 28 from 0 to 1, to 2 and round to 0. Bit 0x8000 is receiving and
  // 0x40000000 is casting, and the wrap must clear both again.
  const uint32_t attrs[] = {0x8000, 0x40008000, 0};
  for (uint32_t attr : attrs) {
    PressAction("Right");
    Tick();
    EXPECT_EQ(floor.m_attr & 0x40008000u, attr) << "shadow mode " << int{GetSystemData().Byte(28)};
    Tick();
  }
  main.mapRecord.models[0] = nullptr;
  SetGraphicsHost(nullptr);
}

// The sample data's layout table builds the extra options of their classes:
// the seven lines in view each show their band at full strength, 48 below
// the one before, the lines outside the view none; each line's name starts
// on its band, and the cursor's corners round the first line stay on the
// 960-unit screen.
TEST_F(ExOptionTest, TheSampleLayoutShowsTheLinesInViewEachOnItsBand) {
  UseSampleLayout();
  CKrQuiExOptionMenu* menu = OpenEx();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->list, nullptr);
  std::vector<float> tops;
  for (int32_t slot = 0; slot < 10; ++slot) {
    SCOPED_TRACE(::testing::Message() << "row slot " << slot);
    const auto* row = dynamic_cast<const CKrQuiDiaryListBtn*>(menu->list->GetChild(slot));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->button, nullptr);
    const CKrQuiWindowBase* band = row->button;
    // The list has ten row slots. Slots 2 to 8 are the seven in view, and 0, 1 and 9 lie outside
    // it and must be as good as invisible.
    if (slot < 2 || slot > 8) {
      EXPECT_LT(band->alpha, 0.01f) << "outside the view";
      continue;
    }
    EXPECT_GT(band->alpha, 0.99f);
    tops.push_back(Top(band));
    EXPECT_GE(Left(row) - 32.0f, Left(band)) << "the name starts 32 left of the row";
    EXPECT_GE(Left(band), 0.0f);
    EXPECT_LE(Left(band) + band->params.width, 960.0f);
  }
  for (size_t i = 1; i < tops.size(); ++i) EXPECT_FLOAT_EQ(tops[i] - tops[i - 1], 48.0f) << i;
  const CKrQuiWindowBase* focus = menu->list->GetFocus();
  ASSERT_NE(focus, nullptr);
  // Slot 2 is the first one in view, so the cursor opens on the top visible line.
  EXPECT_EQ(focus, menu->list->GetChild(2));
  // The cursor offsets are added to the part's own edges. A negative left or top offset reaches
  // outside the part, and the sum must still lie on the screen.
  EXPECT_GE(Left(focus) + focus->params.cursorLeft, 0.0f);
  EXPECT_LE(Left(focus) + focus->params.width + focus->params.cursorRight, 960.0f);
  EXPECT_GE(Top(focus) + focus->params.cursorTop, 0.0f);
}

}  // namespace
