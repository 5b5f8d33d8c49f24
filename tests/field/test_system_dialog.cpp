// The system dialog: its answers and sounds by mode and key, the fade that
// ignores early input, the quit request and a second dialog from inside the
// first, the panel's geometry, and the icon-sheet positions.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/table/text_db.h"
#include "field/icon_grid.h"
#include "field/system_dialog.h"
#include "shell/frame_step.h"
#include "tests/support/dialog_answer.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/played_sounds.h"
#include "tests/support/table_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_lang_path.h"

namespace {

constexpr uint8_t kReturn = 0x1C;

class SystemDialogTest : public GameSceneTest {
protected:
  // The sound log is built on the game's sound table, so it has to wait until the base set-up is
  // done.
  void SetUp() override {
    GameSceneTest::SetUp();
    sounds_.emplace(game.soundTable);
  }
  // Scripted answers and the quit request are not held by the fixture and could reach the next
  // test, so both are undone here. The log goes before the base tear-down, while the game it was
  // built on still exists.
  void TearDown() override {
    StopDialogAnswers();
    SetQuitRequest(0);
    sounds_.reset();
    GameSceneTest::TearDown();
  }
  // Sound ids played since the last call.
  std::vector<int32_t> Sounds() {
    std::vector<int32_t> ids = sounds_->Ids();
    sounds_->Clear();
    return ids;
  }
  // The default abandoned value 7 is neither answer 1 nor answer 0, so a dialog that gave up
  // cannot be mistaken for one that was answered.
  int32_t Show(int32_t mode, int32_t confirm, int32_t cancel, int32_t abandoned = 7, int32_t hold = 0) {
    return main.ShowSystemDialog("Go on?", nullptr, nullptr, abandoned, 0, 5, mode, hold, 10, confirm, cancel, 0);
  }

  std::optional<PlayedSounds> sounds_;
};

// In mode 0 "Enter" answers 1 and "Back" answers 0; mode 1 turns the two round and is silent with
// both sound choices at 0. Mode 2 answers 1 with no key at all. In mode 0 the confirm choice 0
// plays sound 0, 2 plays sound 12 and 5 plays nothing, while the cancel choice 0 plays sound 1 and
// 3 plays nothing.
TEST_F(SystemDialogTest, AnswersAndSoundsByModeKeyAndSoundChoice) {
  struct Case {
    int32_t mode;
    int32_t key;  // scripted answer: 1 "Enter", 0 "Back", -1 none
    int32_t confirm, cancel;
    int32_t answer;
    std::vector<int32_t> sounds;
  };
  const Case cases[] = {
      {0, 1, 0, 0, 1, {0}},    {0, 0, 0, 0, 0, {1}},  {0, 1, 2, 0, 1, {12}}, {0, 1, 5, 0, 1, {}},
      {0, 0, 0, 3, 0, {}},     {1, 1, 0, 0, 0, {}},   {1, 0, 0, 0, 1, {}},   {2, -1, 0, 0, 1, {}},
  };
  for (const Case& c : cases) {
    // The mode 2 row gets no script, so its dialog has to end by itself.
    if (c.key >= 0) ScriptDialogAnswers(c.key);
    Sounds();
    EXPECT_EQ(Show(c.mode, c.confirm, c.cancel), c.answer) << c.mode << " " << c.key << " " << c.confirm;
    EXPECT_EQ(Sounds(), c.sounds) << c.mode << " " << c.key << " " << c.confirm;
    // A state bit left behind would make the next row's dialog return its abandoned value at once.
    EXPECT_EQ(game.EventStateBits & kStateSystemDialog, 0u);
    EXPECT_EQ(main.systemDialog, nullptr);
    EXPECT_EQ(game.global->gesture.FindTouchRegion(kDialogFirstRegion), nullptr) << "regions removed";
    StopDialogAnswers();
  }
  EXPECT_STREQ(SystemDialogLastText, "Go on?");
}

// Labels are stored behind a three-byte prefix, "#0P" for the first choice and "#1P" for the
// second. The prefix does not count towards the 60 bytes a label may have.
TEST_F(SystemDialogTest, TextsAreCutWholeAndNullLabelsTakeTextsFortyAndFortyOne) {
  TempDir dir;
  TestLangPath lang(dir.Path());
  std::vector<std::string> texts(42, "T");
  texts[40] = "Yes";
  texts[41] = "No";
  std::vector<const char*> rows;
  for (const std::string& t : texts) rows.push_back(t.c_str());
  dir.Write(lang.Relative("text/strSystem.dbin"), MakeTextDbin(rows, true));
  LoadSystemText(lang);
  SystemDialogState d{};
  InitSystemDialog(&d, nullptr, nullptr, nullptr, 0, 0, 10, 0);
  EXPECT_STREQ(d.message, "");
  EXPECT_STREQ(d.choice1, "#0PYes");
  EXPECT_STREQ(d.choice2, "#1PNo");
  EXPECT_EQ(d.selection, -1);
  EXPECT_EQ(d.shownSelection, -1);
  // 126 bytes and a pair that would end past 127; 59 and a pair past 60.
  const std::string message = std::string(126, 'm') + "\x82\xa0";
  const std::string label = std::string(59, 'l') + "\x82\xa0";
  const std::string whole = std::string(60, 'w');
  // With its two-byte character the message would be 128 bytes, so the pair is dropped whole and
  // 126 remain. The label would reach 61 and falls back to 59. Half a character never stays at the
  // end.
  InitSystemDialog(&d, message.c_str(), label.c_str(), whole.c_str(), 1, 3, 10, 1);
  EXPECT_EQ(std::string(d.message), std::string(126, 'm'));
  EXPECT_EQ(std::string(d.choice1), "#0P" + std::string(59, 'l'));
  EXPECT_EQ(std::string(d.choice2), "#1P" + whole) << "60 bytes fit";
  EXPECT_EQ(d.mode, 1);
  EXPECT_EQ(d.holdTicks, 3);
  EXPECT_EQ(d.tallPanel, 1);
  FreeTextDbs();
}

// Two different abandoned values are passed under the quit request, 4 and 0, to show that the
// caller's own value comes back and not a fixed one.
TEST_F(SystemDialogTest, TheQuitRequestAndARunningDialogAnswerTheAbandonedValueAtOnce) {
  SetQuitRequest(1);
  EXPECT_EQ(Show(0, 0, 0, 4), 4);
  EXPECT_EQ(Show(0, 0, 0, 0), 0);
  EXPECT_EQ(main.systemDialog, nullptr);
  SetQuitRequest(0);
  game.EventStateBits |= kStateSystemDialog;
  // If a second dialog did run, this script would make it answer 1, so the 9 proves that none was
  // opened.
  ScriptDialogAnswers(1);
  EXPECT_EQ(Show(0, 0, 0, 9), 9) << "no second dialog while one runs";
  EXPECT_EQ(Sounds(), std::vector<int32_t>{});
}

// Steps a dialog record by hand: input in the fade-in is not seen, the
// answer comes after the fade-out.
TEST_F(SystemDialogTest, InputDuringTheFadeInIsIgnoredAndTheAnswerWaitsForTheFadeOut) {
  SystemDialogState d{};
  d.selection = d.shownSelection = -1;
  // With three fade ticks the third step moves from phase 0 to phase 1. The press at tick 4 moves
  // to phase 2, and the answer comes three steps later, at tick 7.
  d.fadeTicks = 3;
  // The value 2 means the dialog is still running. The limit of 12 ticks below keeps a dialog that
  // never answers from hanging the test.
  int32_t result = 2;
  std::vector<int32_t> phases;
  for (int tick = 0; tick < 12 && result == 2; ++tick) {
    Hold(kReturn, tick == 0 || tick == 4);  // new presses at ticks 0 and 4
    // The key change has to be polled before the step, or the step would work on the previous
    // tick's input.
    PollInput();
    result = StepSystemDialog(&d, 0, 0);
    phases.push_back(d.phase);
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(phases, (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 2, 2})) << "the fade-in's press is not seen";
  Hold(kReturn, false);
}

// The panel is centred on x 480 and the text on 240: a width of 100 gives half a panel of 172 and
// a text start of 190. Widths below 40 count as 40, hence 112 and 220. Content is 14 plus 18 a
// line, so 32, 50 and 194 for one, two and ten lines, and only the last passes the minimum height
// of 160. Its top then goes negative.
TEST_F(SystemDialogTest, PanelGeometryFollowsLinesModeAndTallFlag) {
  struct Case {
    int32_t mode, tall, width, lines;
    SystemDialogPanel panel;
  };
  const Case cases[] = {
      // width 100 + 72 = 172: x 154; y 88 - 10 = 78; content 32, height 160.
      {0, 0, 100, 1, {308, 92, 652, 252, 190, 69}},
      // a narrow text keeps 112; mode 1: y 136 - 10 = 126; content 50.
      {1, 0, 10, 2, {368, 197, 592, 357, 220, 117}},
      // tall: height 175, text 10 higher.
      {0, 1, 100, 1, {308, 85, 652, 260, 190, 59}},
      // ten lines: content 194 above the minimum.
      {0, 0, 200, 10, {208, -24, 752, 170, 140, -21}},
  };
  for (const Case& c : cases) {
    SystemDialogState d{};
    d.mode = c.mode;
    d.tallPanel = c.tall;
    const SystemDialogPanel p = SystemDialogPanelFor(d, c.width, c.lines);
    EXPECT_EQ((std::vector<int32_t>{p.left, p.top, p.right, p.bottom, p.textX, p.textY}),
              (std::vector<int32_t>{c.panel.left, c.panel.top, c.panel.right, c.panel.bottom, c.panel.textX,
                                    c.panel.textY}))
        << c.mode << " " << c.tall << " " << c.lines;
  }
}

// The dim level is whole ticks times the second argument times 255, divided by 100 and cut to an
// integer: 10 * 5 * 255 / 100 is 127.5, so 127.
TEST(SystemDialogDraw, DimmingAndHighlightLevels) {
  SystemDialogState d{};
  d.fadeTicks = 10;
  d.phaseTimer = 10.0f;
  EXPECT_EQ(SystemDialogDimAlpha(d, 5), 127) << "half black";
  EXPECT_EQ(SystemDialogDimAlpha(d, 0), 0);
  d.phaseTimer = 4.9f;
  EXPECT_EQ(SystemDialogDimAlpha(d, 10), 102) << "whole ticks only: 4 * 10 * 255 / 100";
  d.phaseTimer = 0.0f;
  EXPECT_EQ(SystemDialogDimAlpha(d, 10), 0);
  // |(t & 63) - 31| / 32 * 0.3 + 0.25 of 255.
  EXPECT_EQ(SystemDialogHighlight(31.0f), 63);
  // At 0 the distance from 31 is 31, so 31 / 32 * 0.3 + 0.25 is about 0.541, and 255 times that is
  // cut to 137. At 127.5 the fraction is dropped first; 127 & 63 is 63, which gives the full 0.55
  // and 140.
  EXPECT_EQ(SystemDialogHighlight(0.0f), 137);
  EXPECT_EQ(SystemDialogHighlight(64.0f + 63.5f), 140);
}

TEST(IconGrid, CellsOfTheSheets) {
  float x = 0.0f, y = 0.0f;
  // Ten cells a row and 48 units a cell: 23 is column 3 of row 2, so 144 and 96.
  GetIconGridPos10(23, &x, &y);
  EXPECT_EQ(x, 144.0f);
  EXPECT_EQ(y, 96.0f);
  // Sixteen cells a row, each 1/16 wide: 0x21 is column 1 of row 2. Below, 0x1234 is column 4 of
  // row 291, and 291 / 16 is 18.1875.
  GetIconUV16(0x21, &x, &y);
  EXPECT_EQ(x, 0.0625f);
  EXPECT_EQ(y, 0.125f);
  GetIconUV16(0x1234, &x, &y);
  EXPECT_EQ(x, 0.25f);
  EXPECT_EQ(y, 18.1875f) << "the row is not wrapped";
}

}  // namespace

// The id is the first word of a record. With ids 5, 9 and 9, asking for 9 has to give index 1 and
// not 2, and the unknown 7 falls back to index 0.
TEST(SelectShopTest, TheFirstRecordOfTheIdElseTheFirstRecordElseNone) {
  TestGame world;
  ShopRecord records[3] = {};
  records[0].words[0] = 5;
  records[1].words[0] = 9;
  records[2].words[0] = 9;
  const struct {
    int32_t count, id, expected;  // expected: the record's index, -1 none
  } rows[] = {{3, 9, 1}, {3, 5, 0}, {3, 7, 0}, {0, 5, -1}};
  for (const auto& r : rows) {
    world.game->shops.records = r.count > 0 ? records : nullptr;
    world.game->shops.count = r.count;
    // No row expects the third record, so a call that leaves the old shop in place fails in all
    // rows, the empty table included.
    world.main->currentShop = &records[2];
    world.main->SelectShop(r.id);
    EXPECT_EQ(world.main->currentShop, r.expected < 0 ? nullptr : &records[r.expected]) << r.count << " " << r.id;
  }
  // The records are a local array that is destroyed before the world declared above it, so the
  // table must not keep pointing at it.
  world.game->shops.records = nullptr;
  world.game->shops.count = 0;
}
