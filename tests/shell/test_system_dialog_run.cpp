// The system dialog in the started program on the headless backends: its
// frames are drawn and presented while it waits, a message draws its panel,
// and the quit request of "--frames N" ends it
// from inside its own loop.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "field/system_dialog.h"
#include "game/scene/game_main.h"
#include "platform/gpu/gpu.h"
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

}  // namespace
