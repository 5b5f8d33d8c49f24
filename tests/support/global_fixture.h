// A started program without its run function: the engine core, the input
// manager with its devices open, the display values, the global object after
// GlobalInit and the game window shown, on the headless backends and the
// manual clock. The game object is replaced by a LoggingGame, whose scene
// callbacks tests install; they log what the frame step does. TearDown runs
// the run function's shut-down.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphic_system.h"
#include "input/input_mgr.h"
#include "platform/gpu/gpu.h"
#include "platform/input/input.h"
#include "platform/os.h"
#include "platform/window/window.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/started_program.h"

// What the frame step did, in order, as short words: "3d", "2d",
// "calc <last><first>", "rcalc", "rs<state>" for the render states that
// drive the scene pass, "message <kind>:<value>".
struct FrameLog {
  std::vector<std::string> events;
  // The update's answer for each call, in order; true once they run out.
  std::vector<bool> answers;
  size_t calls = 0;
  std::function<void()> on_calc;  // runs inside each update

  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(events);
    return taken;
  }
};

inline FrameLog*& CurrentFrameLog() {
  static FrameLog* log = nullptr;
  return log;
}

class LoggingGame : public CGame {
public:
  explicit LoggingGame(const CGame& base) : CGame(base) {}

  uint8_t Calc(int32_t last_tick, int32_t first_tick) {
    FrameLog& log = *CurrentFrameLog();
    log.events.push_back("calc " + std::to_string(last_tick) + std::to_string(first_tick));
    if (log.on_calc) log.on_calc();
    const size_t n = log.calls++;
    return n < log.answers.size() ? (log.answers[n] ? 1 : 0) : 1;
  }
  void RCalc(int32_t) { CurrentFrameLog()->events.push_back("rcalc"); }
  void Draw3D() { CurrentFrameLog()->events.push_back("3d"); }
  void Draw2D() { CurrentFrameLog()->events.push_back("2d"); }

  void InstallTestScene() {
    SetFunction(static_cast<SceneCalc>(&LoggingGame::Calc), static_cast<SceneRCalc>(&LoggingGame::RCalc),
                static_cast<SceneDraw>(&LoggingGame::Draw3D), static_cast<SceneDraw>(&LoggingGame::Draw2D));
  }
};

class GlobalTest : public ShellTest {
protected:
  // The render states that open, end and mark closed a scene pass, and the
  // alpha test that each pass resets.
  static constexpr int32_t kLoggedStates[] = {2, 24, 29, 33};
  // Microseconds of one frame at 30 frames per second on the manual clock.
  static constexpr uint64_t kFrameMicro = 33334;

  void SetUp() override {
    ShellTest::SetUp();
    platform::window::HeadlessReset();
    platform::gpu::headless::Reset();
    platform::UseManualClock(true, 1000000);
    global = StartProgram();
    ASSERT_NE(global, nullptr);
    // The devices open, and the window shows, as the run function has them.
    StartInput(nullptr, nullptr);
    global->kernel.ShowGameWindow();
    game = AdoptGame<LoggingGame>(global);
    CurrentFrameLog() = &log;
    for (int32_t state : kLoggedStates) {
      saved_handlers()[state] = global->kernel.render_state_handlers[state];
      global->kernel.render_state_handlers[state] = &LogState;
    }
  }

  void TearDown() override {
    // The test's scene is no arena block: the shut-down must not free it.
    if (global != nullptr && global->game != nullptr) global->game->gameMain = nullptr;
    if (global != nullptr) global->ShutDown();
    CurrentFrameLog() = nullptr;
    platform::UseManualClock(false);
    platform::window::HeadlessReset();
    ShellTest::TearDown();
  }

  // One frame of 1/30 second.
  bool Frame() {
    platform::AdvanceManualClock(kFrameMicro);
    return global->FrameStep();
  }

  // A pad plugged in on user 0, found when the devices open again.
  static void ConnectPad() {
    platform::input::Headless().pads[0].connected = true;
    StartInput(nullptr, nullptr);
  }

  // A game scene with the fast-forward state bits set or not.
  GameMain& StartPlay(uint32_t state_bits) {
    scene = std::make_unique<GameMain>();
    game->gameMain = scene.get();
    game->EventStateBits = state_bits;
    return *scene;
  }

  // The events of the log that begin with the prefix.
  std::vector<std::string> Only(const std::vector<std::string>& events, const std::string& prefix) {
    std::vector<std::string> kept;
    for (const std::string& e : events)
      if (e.compare(0, prefix.size(), prefix) == 0) kept.push_back(e);
    return kept;
  }

  CGLOBAL* global = nullptr;
  LoggingGame* game = nullptr;
  std::unique_ptr<GameMain> scene;
  FrameLog log;

private:
  static RenderStateHandler (&saved_handlers())[kRenderStates] {
    static RenderStateHandler handlers[kRenderStates] = {};
    return handlers;
  }

  static int32_t LogState(GraphicSystem& gs, int32_t state, int32_t value1, int32_t value2) {
    if (FrameLog* log = CurrentFrameLog()) log->events.push_back("rs" + std::to_string(state));
    return saved_handlers()[state](gs, state, value1, value2);
  }
};
