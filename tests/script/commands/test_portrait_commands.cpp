// The portrait and picture-panel commands: where pictures are read from,
// the opacity and colour packing, animations at once and in the full
// tables, the panel flags and a panel's close.
#include <gtest/gtest.h>

#include <string>

#include "game/scene/game.h"
#include "script/commands/portrait_commands.h"
#include "script/event_words.h"
#include "shell/display.h"
#include "shell/paths.h"
#include "tests/script/commands/command_call.h"
#include "tests/support/test_game.h"
#include "ui/picture_layers.h"
#include "ui/portrait.h"

namespace {

// Drives the portrait and panel commands on a bare test game and reads the portrait table and
// picture layers they write to. Portrait slots are numbered from 0, but panel numbers start at 1,
// so panel 5 is entry 4 of the array. Animations with a length wait in fixed tables shared by the
// slots, and those without one write their values at once. Panels open and close by ticks, which a
// test has to step itself.
class PortraitCommandTest : public ::testing::Test {
protected:
  // The portrait table is set up first because the layers are initialised with a pointer to it.
  void SetUp() override {
    PortraitTableInit(&world.game->portraits);
    PictureLayersInit(&layers(), &portraits());
  }
  PortraitTable& portraits() { return world.game->portraits; }
  PictureLayers& layers() { return world.game->pictureLayers; }
  Portrait& slot(int32_t n) { return portraits().portraits[n]; }
  // A kind of 0 marks a free entry, so this counts the animations still waiting to run.
  int32_t UsedPortraitAnims() {
    int32_t n = 0;
    for (const PortraitAnim& a : portraits().anims) n += a.kind != 0 ? 1 : 0;
    return n;
  }
  // A shown portrait in the slot, opaque white.
  void Create(int32_t n) { commands.Run(kEvPortrait_Create, {n, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0xFFFFFF, 0}); }
  // The eight numbers after the panel are a 100 by 100 square as x, y pairs, and the duration
  // follows them. A nonzero duration is also what marks the panel as in use.
  void CreatePanel(int32_t panel, int32_t duration) {
    commands.Run(kEvCreateKoma, {panel, 0, 0, 100, 0, 100, 100, 0, 100, duration, 0, 0, 0.0f, 0.0f});
  }

  TestGame world;
  CommandTable commands{&InstallPortraitCommands};
};

// The file name decides the folder, not the directory: names such as bossname, mapname and topic
// go to the language folder. A path that climbs with two dots gives an empty result even when its
// name, like topic, would be a translated one.
TEST_F(PortraitCommandTest, TranslatedPicturesComeFromTheLanguageFolderAndOthersFromTheData) {
  // The expected paths contain the folder of language 0, so the language is fixed before any path
  // is built.
  SetLanguage(0);
  const std::string base = GetPathRing().BaseFolder();
  struct Case {
    const char* text;
    std::string path;
  } cases[] = {
      {"visual/portrait/b_rein.itp", base + "/visual/portrait/b_rein.itp"},
      {"visual/bossname_03.itp", base + "/lang/ja/visual/bossname_03.itp"},
      {"visual/p_1000_a.itp", base + "/lang/ja/visual/p_1000_a.itp"},
      {"visual/mapname.itp", base + "/lang/ja/visual/mapname.itp"},
      {"visual/topic7.itp", base + "/lang/ja/visual/topic7.itp"},
      {"../outside/b_x.itp", ""},
      {"visual/../../topic.itp", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PortraitPicturePath(c.text), c.path) << c.text;
}

// The mark comes from the prefix b_ of the file name, so bossname.itp does not count although it
// starts with b.
TEST_F(PortraitCommandTest, LoadAndChangeMarkBustPictures) {
  struct Case {
    uint16_t opcode;
    const char* text;
    uint8_t bust;
  } cases[] = {
      {kEvPortrait_Load, "visual/portrait/b_rein.itp", 1},
      {kEvPortrait_Load, "visual/portrait/bossname.itp", 0},
      {kEvPortrait_Change, "visual/portrait/b_eld.itp", 1},
      {kEvPortrait_Change, "visual/portrait/f_eld.itp", 0},
  };
  for (const Case& c : cases) {
    // Starts from the opposite value, so the command has to write the flag in both directions. It
    // does so even though no picture gets loaded.
    slot(4).bigPicture = 1 - c.bust;
    const CommandAnswer a = commands.Run(c.opcode, {4, c.text, 0});
    EXPECT_EQ(slot(4).bigPicture, c.bust) << c.text;
    EXPECT_EQ(slot(4).picture, -1) << "no texture manager loads nothing";
    EXPECT_EQ(a.advance, 1);
    EXPECT_EQ(a.goOn, 1u);
  }
}

// Opacity is clamped to 0 to 1, multiplied by 255 and cut: 0.5 gives 127, or 0x7F. The colour is
// then OR-ed in whole, so with opacity 0 the colour 0x40000001 keeps its own top byte.
TEST_F(PortraitCommandTest, OpacityIsClampedIntoTheTopByteAndColourBitsAboveItOrIn) {
  struct Case {
    float opacity;
    int32_t colourA;
    uint32_t tint;
  } cases[] = {
      {1.5f, 0x123456, 0xFF123456u},
      {-0.2f, 0x123456, 0x00123456u},
      {0.5f, 0x00FF00, 0x7F00FF00u},
      {0.0f, 0x40000001, 0x40000001u},
  };
  for (const Case& c : cases) {
    commands.Run(kEvPortrait_Create, {2, 10.0f, 20.0f, 1.0f, 2.0f, 3.0f, 4.0f, c.opacity, c.colourA, 0x102030});
    EXPECT_EQ(slot(2).tint, c.tint) << c.opacity;
  }
  // The glow colour has no opacity argument and gets a full top byte.
  EXPECT_EQ(slot(2).glow, 0xFF102030u);
  EXPECT_EQ(slot(2).shown, 1u);
  EXPECT_EQ(slot(2).layer, 999);
  EXPECT_EQ(slot(2).x, 10.0f);
  EXPECT_EQ(slot(2).texBottom, 4.0f);
}

// A length of zero or less applies the values directly. Kind 3 writes the tint, 4 the glow, 10 the
// opacity alone and 1 the position.
TEST_F(PortraitCommandTest, AnimationsAtOnceSetTheirValues) {
  Create(1);
  commands.Run(kEvPortrait_Anime, {1, 3, 1.0f, 0.5f, 0.0f, 1.0f, 0});
  EXPECT_EQ(slot(1).tint, 0xFFFF7F00u);
  // The blue of 2.0 is clamped to 0xFF and the alpha of 0.2 becomes 51, or 0x33. The length of -5
  // acts like zero.
  commands.Run(kEvPortrait_Anime, {1, 4, 0.0f, 0.0f, 2.0f, 0.2f, -5});
  EXPECT_EQ(slot(1).glow, 0x330000FFu);
  commands.Run(kEvPortrait_Anime, {1, 10, 0.5f, 0.0f, 0.0f, 0.0f, 0});
  // Only the top byte changes; the colour from the first animation stays.
  EXPECT_EQ(slot(1).tint, 0x7FFF7F00u);
  commands.Run(kEvPortrait_Anime, {1, 1, 30.0f, 40.0f, 0.0f, 0.0f, 0});
  EXPECT_EQ(slot(1).x, 30.0f);
  EXPECT_EQ(slot(1).y, 40.0f);
  EXPECT_EQ(UsedPortraitAnims(), 0);
}

TEST_F(PortraitCommandTest, FullAnimationTablesDropFurtherAnimations) {
  // Two rounds over 32 slots fill the 64 entries, which shows that the limit belongs to the shared
  // table and not to one portrait.
  for (int32_t n = 0; n < 64; ++n) commands.Run(kEvPortrait_Anime, {n % 32, 1, 1.0f, 1.0f, 0.0f, 0.0f, 10});
  ASSERT_EQ(UsedPortraitAnims(), 64);
  // A different kind is used for the extra one, so it would be seen if it replaced an earlier
  // entry.
  commands.Run(kEvPortrait_Anime, {5, 2, 9.0f, 9.0f, 0.0f, 0.0f, 10});
  for (const PortraitAnim& a : portraits().anims) EXPECT_EQ(a.kind, 1) << "the 65th is dropped";

  CreatePanel(3, 10);
  for (int32_t n = 0; n < 8; ++n) commands.Run(kEvMoveKoma, {3, 1, 1.0f, 0.0f, 0.0f, 10});
  commands.Run(kEvMoveKoma, {3, 2, 50.0f, 0.0f, 0.0f, 10});
  for (const PanelAnim& a : layers().anims) {
    EXPECT_EQ(a.kind, 1) << "the 9th is dropped";
    EXPECT_EQ(a.panel, 2);
    EXPECT_EQ(a.target[0], 1.0f);
  }
}

// Any nonzero shown value sets bit 0, so 4 gives 1. Style 2 adds 2, style 0 adds nothing, and 5
// and -1 both add 6.
TEST_F(PortraitCommandTest, SetKomaInfoSetsTheShownBitAndTheFrameStyle) {
  CreatePanel(5, 10);
  struct Case {
    int32_t shown, style;
    uint32_t flags;
  } cases[] = {{1, 2, 3}, {1, 5, 7}, {1, 0, 1}, {0, 2, 2}, {4, 0, 1}, {0, -1, 6}};
  // The cases share one panel, so bits left by the case before have to be cleared: 7 is followed
  // by 1.
  for (const Case& c : cases) {
    commands.Run(kEvSetKomaInfo, {5, c.shown, c.style});
    EXPECT_EQ(layers().panels[4].panelFlags, c.flags) << c.shown << " " << c.style;
  }
}

TEST_F(PortraitCommandTest, CreateKomaTakesCornersAsPairsAndCloseKomaRemovesThePanelAfterItsTicks) {
  commands.Run(kEvCreateKoma, {7, 1, 2, 3, 4, 5, 6, 7, 8, 10, 0x103, 2, 1.5f, 2.5f});
  // A reference, so the later checks see the panel change as it is stepped.
  const PicturePanel& p = layers().panels[6];
  const float corners[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(p.corners[i], corners[i]) << i;
  EXPECT_EQ(p.borderDir, 3) << "the low byte";
  EXPECT_EQ(p.borderColour, 0xFF000000u);
  EXPECT_EQ(p.fillColour, 0xFFFFFFFFu);
  EXPECT_EQ(p.panelFlags, 7u);
  EXPECT_EQ(p.openLength, 10);
  // Ten ticks finish the opening, so the close below starts from a fully open panel.
  for (int i = 0; i < 10; ++i) PanelStep(&layers());

  commands.Run(kEvCloseKoma, {7, 30, 1, 1, 0.0f, 0.0f});
  // Stopping one tick short pins the exact end: the panel is still in use after 29 and free after
  // the 30th.
  for (int i = 0; i < 29; ++i) PanelStep(&layers());
  EXPECT_NE(p.openLength, 0) << "still closing after 29 ticks";
  PanelStep(&layers());
  EXPECT_EQ(p.openLength, 0) << "gone after 30";
}

TEST_F(PortraitCommandTest, CommandsOutsideTheSlotsAndPanelsDoNothing) {
  Create(0);
  // A copy and not a reference; otherwise the later comparison would hold the slot against itself.
  const Portrait before = slot(0);
  for (int32_t bad : {-1, 32, 1000}) {
    commands.Run(kEvPortrait_SetKoma, {bad, 3});
    commands.Run(kEvPortrait_Anime, {bad, 1, 5.0f, 5.0f, 0.0f, 0.0f, 0});
    // Panel numbers tried here are -2, 31 and 999, which miss the panels on both sides.
    commands.Run(kEvCreateKoma, {bad - 1, 0, 0, 1, 0, 1, 1, 0, 1, 10, 0, 0, 0.0f, 0.0f});
  }
  // A valid slot still obeys, so the silence above comes from the range check and not from a dead
  // command.
  commands.Run(kEvPortrait_SetKoma, {0, 4});
  EXPECT_EQ(slot(0).layer, 4);
  EXPECT_EQ(slot(0).x, before.x);
  for (const PicturePanel& p : layers().panels) EXPECT_EQ(p.openLength, 0);
}

TEST_F(PortraitCommandTest, VibrateShakesTheChosenShownPortraitsAndPanels) {
  Create(3);
  // The factors 2 and 1 come out as amplitudes 20 and 10, and the step starts equal to the
  // amplitude. The last argument is the length in ticks.
  commands.Run(kEvVibratePortrait, {3, 0, 2, 1, 5, 5, 0, 0, 20});
  EXPECT_EQ(slot(3).shakeAmpX, 20);
  EXPECT_EQ(slot(3).shakeStepX, 20);
  EXPECT_EQ(slot(3).shakeAmpY, 10);
  EXPECT_EQ(slot(3).shakeStepY, 10);
  EXPECT_EQ(slot(3).shakeTicks, 20);
  commands.Run(kEvVibratePortrait, {6, 0, 2, 1, 5, 5, 0, 0, 20});
  EXPECT_EQ(slot(6).shakeTicks, 0) << "a portrait not shown";

  CreatePanel(2, 10);
  commands.Run(kEvVibrateKoma, {2, 1, 1, 5, 5, 0, 0, 12});
  EXPECT_EQ(layers().panels[1].shakeTicks, 12);
  EXPECT_EQ(layers().panels[1].shakeAmpX, 10);
  // Panel 9 was never created, so its open length is 0 and the command passes it by.
  commands.Run(kEvVibrateKoma, {9, 1, 1, 5, 5, 0, 0, 12});
  EXPECT_EQ(layers().panels[8].shakeTicks, 0) << "a panel not in use";
}

}  // namespace
