// The whole program on the sample data's "camp_option_save.input", in this
// process: the camp's system menu lowers the music, steps the window size,
// writes the settings file, saves into a slot and goes back to the title.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/save/save_slot.h"
#include "graphics/device/game_window.h"
#include "platform/input/input.h"
#include "platform/os.h"
#include "platform/window/window.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/global.h"
#include "shell/system_data.h"
#include "shell/title.h"
#include "tests/support/run_fixture.h"
#include "tests/support/sample_data.h"
#include "tests/support/sample_folder.h"

namespace {

class CampOptionRunTest : public RunTest {
protected:
  void SetUp() override {
    RunTest::SetUp();
    ASSERT_FALSE(SampleDataFolder().empty());
    GetRunOptions().data_folder = SampleDataFolder();
    platform::UseManualClock(true, 1000000);
  }
  void TearDown() override {
    platform::input::ResetHeadless();
    SetQuitRequest(0);
    platform::UseManualClock(false);
    RunTest::TearDown();
  }

  int RunInput(int32_t frames) {
    std::string error;
    EXPECT_TRUE(platform::input::LoadScript((SampleDataFolder() + "/" + kCampOptionSaveInput).c_str(), &error))
        << error;
    return Run(frames);
  }

  std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// Started in a 256 x 144 window with the display modes 256 x 144 and
// 1920 x 1080 besides the standard ones from 640 x 480: the music goes from
// 4 to 2, the window to the next mode by width (640 x 480), the
// file is written on leaving the options, a save fills slot 1, the title
// comes back and the program quits from its menu.
TEST_F(CampOptionRunTest, TheSystemMenuChangesTheSettingsSavesAndReturnsToTheTitle) {
  struct Seen {
    int32_t musicLevel = -1, musicAttenuation = -1;
    int32_t windowWidth = 0, windowHeight = 0, clientWidth = 0, clientHeight = 0;
  } inPlay;
  bool titleAfterPlay = false;
  uint8_t quit = 0;
  int32_t frames = 0;
  At("FrameEnd", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    if (g.game->gameMain == nullptr) {
      titleAfterPlay = titleAfterPlay || (inPlay.musicLevel >= 0 && g.game->title != nullptr);
      return;
    }
    const platform::window::HeadlessWindowState window = platform::window::HeadlessWindow(GameWindow().handle);
    inPlay.clientWidth = window.client_width;
    inPlay.clientHeight = window.client_height;
    inPlay.musicLevel = g.game->bgm.GetBGMVolumeLevel();
    inPlay.musicAttenuation = g.game->bgm.base_;
    inPlay.windowWidth = GetWindowWidth();
    inPlay.windowHeight = GetWindowHeight();
  });
  At("FlushCues", [&] {
    quit = GetQuitRequest();
    frames = GetGlobalObject()->kernel.display_frames;
  });
  EXPECT_EQ(RunInput(1200), 0);

  EXPECT_EQ(inPlay.musicLevel, 2);
  EXPECT_EQ(inPlay.musicAttenuation, 7777) << "(9 - 2) x 10000 / 9";
  EXPECT_EQ(inPlay.windowWidth, 640);
  EXPECT_EQ(inPlay.windowHeight, 480);
  EXPECT_EQ(inPlay.clientWidth, 640) << "the headless window resized through the mode change";
  EXPECT_EQ(inPlay.clientHeight, 480);
  EXPECT_TRUE(titleAfterPlay);
  EXPECT_NE(quit, 0);
  EXPECT_LT(frames, 1000) << "quit from the title's menu, not at the frame limit";

  const std::vector<uint8_t> settings = ReadFile(dir_ / kSettings);
  ASSERT_EQ(settings.size(), 972u);
  EXPECT_EQ(settings[5], 2);
  const auto word = [&settings](size_t at) {
    return static_cast<int32_t>(settings[at] | settings[at + 1] << 8 | settings[at + 2] << 16 |
                                static_cast<uint32_t>(settings[at + 3]) << 24);
  };
  EXPECT_EQ(word(356), 640);
  EXPECT_EQ(word(360), 480);

  // A second start reads them back: the window and the music as left.
  settings_ = settings;
  platform::input::ResetHeadless();
  SetQuitRequest(0);
  At("FrameEnd", [] {});
  int32_t restartedLevel = -1, restartedWidth = 0, restartedClient = 0;
  At("FlushCues", [&] {
    const CGLOBAL& g = *GetGlobalObject();
    restartedLevel = g.game->bgm.GetBGMVolumeLevel();
    restartedWidth = GetWindowWidth();
    restartedClient = platform::window::HeadlessWindow(GameWindow().handle).client_width;
  });
  EXPECT_EQ(Run(10), 0);
  EXPECT_EQ(restartedLevel, 2);
  EXPECT_EQ(restartedWidth, 640);
  EXPECT_EQ(restartedClient, 640);

  const std::vector<uint8_t> save = ReadFile(dir_ / "OSTREL/Quilmarion/game/slot0001/SAVEDATA.DAT");
  ASSERT_EQ(save.size(), 819200u);
  EXPECT_TRUE(SaveSumsMatch(save.data(), static_cast<uint32_t>(save.size())));
}

}  // namespace
