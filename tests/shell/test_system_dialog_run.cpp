// The system dialog in the started program on the headless backends: its
// frames are drawn and presented while it waits, a message draws its panel,
// and the quit request of "--frames N" ends it
// from inside its own loop.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "field/system_dialog.h"
#include "game/scene/game_main.h"
#include "graphics/device/game_window.h"
#include "input/list_scroll.h"
#include "platform/gpu/gpu.h"
#include "platform/input/input.h"
#include "platform/window/window.h"
#include "shell/display.h"
#include "shell/run_frames.h"
#include "shell/run_options.h"
#include "tests/shell/scene_fixture.h"
#include "tests/support/dialog_answer.h"

namespace {

namespace hl = platform::gpu::headless;

class SystemDialogRunTest : public SceneTest {
protected:
  void SetUp() override {
    SceneTest::SetUp();
    if (HasFatalFailure()) return;
    scene = std::make_unique<GameMain>();
    scene->game = game;
    game->gameMain = scene.get();
    // The dialog alone draws: no scene beneath it.
    savedScene_ = global->scene;
    global->scene = SceneFuncs{};
    savedFrames_ = GetRunOptions().frames;
    GetRunOptions().frames = -1;
    StartRunFrames();
  }
  void TearDown() override {
    StopDialogAnswers();
    SetQuitRequest(0);
    hl::SetTracing(false);
    GetRunOptions().frames = savedFrames_;
    if (game != nullptr) {
      global->scene = savedScene_;
      game->gameMain = nullptr;
    }
    SceneTest::TearDown();
  }

  struct Run {
    int32_t answer;
    size_t draws;
    size_t presents;
  };
  // The dialog answered with "Enter" (or left alone when answer is -1).
  Run Show(const char* message, int32_t mode, int32_t answer = 1) {
    if (answer >= 0) ScriptDialogAnswers(answer);
    hl::ClearTrace();
    hl::SetTracing(true);
    Run run{};
    run.answer = scene->ShowSystemDialog(message, nullptr, nullptr, 4, 0, 0, mode, 0, 2, 0, 0, 0);
    hl::SetTracing(false);
    for (const std::string& call : hl::TraceCalls()) {
      if (call.rfind("Draw", 0) == 0) ++run.draws;
      if (call == "Present") ++run.presents;
    }
    StopDialogAnswers();
    return run;
  }

  std::unique_ptr<GameMain> scene;

private:
  SceneFuncs savedScene_{};
  int32_t savedFrames_ = -1;
};

TEST_F(SystemDialogRunTest, FramesArePresentedWhileItWaitsAndThePanelIsDrawn) {
  const Run full = Show("Save here?", 0);
  const Run buttons = Show("", 0);
  const Run nothing = Show("", 1);
  EXPECT_EQ(full.answer, 1);
  EXPECT_EQ(nothing.answer, 0) << "a message acknowledged with Enter";
  EXPECT_GE(full.presents, 3u) << "the fade in, the wait and the fade out each present frames";
  EXPECT_GT(full.draws, buttons.draws) << "the panel and its text";
  // The sample data has no button sheet: the buttons draw nothing there.
  EXPECT_GE(buttons.draws, nothing.draws);
  EXPECT_EQ(game->EventStateBits & kStateSystemDialog, 0u);
  EXPECT_EQ(scene->systemDialog, nullptr);
}

TEST_F(SystemDialogRunTest, TheFrameLimitEndsTheRunInsideTheDialog) {
  GetRunOptions().frames = 5;
  StartRunFrames();
  const Run run = Show("Wait", 0, -1);
  EXPECT_EQ(run.answer, 4) << "abandoned";
  EXPECT_EQ(RunFrameCount(), 5);
  EXPECT_NE(GetQuitRequest(), 0);
}

// The events a list under the dialog hears.
std::vector<int32_t>& ListEvents() {
  static std::vector<int32_t> kinds;
  return kinds;
}
void RecordListEvent(const ListEvent& e) { ListEvents().push_back(e.kind); }

// The screen point of a point of the 480-wide virtual screen in the game
// window.
platform::window::Point ScreenPointOf(float x, float y) {
  const platform::window::Rect client = platform::window::GetClientRect(GameWindow().handle);
  const float units = 480.0f / static_cast<float>(GetScreenWidth());
  const float toClient = static_cast<float>(client.Width()) / static_cast<float>(GetScreenWidth());
  const platform::window::Point p{static_cast<int32_t>(std::lround(x / units * toClient)),
                                  static_cast<int32_t>(std::lround(y / units * toClient))};
  return platform::window::ClientToScreen(GameWindow().handle, p);
}

// A click on the first choice decides the dialog; a list open under that
// button hears nothing of it, and the lists take touches again afterwards.
TEST_F(SystemDialogRunTest, AClickOnTheDialogDecidesItAndNeverReachesAListUnderIt) {
  ListController& lists = global->touch.lists;
  const int32_t ch = lists.OpenListChannel();
  ASSERT_GE(ch, 0);
  const ListItem items[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  // Under the first choice's button (248..480 x 184..232).
  lists.SetListPosition(ch, 248, 160);
  lists.SetListSize(ch, 232, 96);
  lists.SetListItems(ch, items, 4, 48, 48);
  lists.SetListEventCallback(ch, RecordListEvent);
  lists.ActivateList(ch, 1);
  ListEvents().clear();

  // Pressed after the dialog's fade-in and held for a few frames; "Back"
  // (another answer) only when the click went unheard.
  const platform::window::Point at = ScreenPointOf(364.0f, 208.0f);
  const uint32_t from = platform::input::HeadlessPollCount();
  std::string text = std::to_string(from) + " cursor " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
  text += std::to_string(from + 6) + " mouse 1 down\n" + std::to_string(from + 10) + " mouse 1 up\n";
  for (uint32_t poll = from + 30; poll < from + 60; poll += 2)
    text += std::to_string(poll) + " ESCAPE down\n" + std::to_string(poll + 1) + " ESCAPE up\n";
  std::string error;
  ASSERT_TRUE(platform::input::LoadScriptText(text, "click", &error)) << error;
  EXPECT_EQ(Show("Save here?", 0, -1).answer, 1) << "the click chose the first button";
  EXPECT_EQ(ListEvents(), std::vector<int32_t>{}) << "the list under it heard nothing";
  EXPECT_EQ(lists.SetListTouchLock(0), 0) << "the lists take touches again";
  lists.CloseListChannel(-1);
}

}  // namespace
