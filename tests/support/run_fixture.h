// The whole program run through its entry function on the headless
// backends, with a data folder of the test's own, and actions at named
// start-up and shut-down steps.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "graphics/device/game_window.h"
#include "platform/gpu/gpu.h"
#include "platform/window/window.h"
#include "shell/entry.h"
#include "shell/run_options.h"
#include "shell/startup_trace.h"
#include "shell/system_data.h"
#include "tests/support/settings_image.h"
#include "tests/support/shell_fixture.h"

// Runs the whole program with actions at named steps; an action runs before
// the step it names.
class RunTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    platform::gpu::headless::Reset();
    GetRunOptions().data_folder = Data();
    // A small window keeps the headless screen targets small.
    PutLe32(settings_, kSysWindowWidth, 256);
    PutLe32(settings_, kSysWindowHeight, 144);
  }

  std::string Data() const { return dir_ / "data"; }

  int Run(int32_t frames) {
    // The window a run destroys leaves its quit message behind, and the
    // game window its last mouse position: each run starts as a new program.
    platform::window::HeadlessReset();
    ResetWindowValues();
    platform::window::SetHeadlessDisplayModes({{256, 144}, {1920, 1080}});
    dir_.Write(kSettings, settings_);
    GetRunOptions().frames = frames;
    SetStartupStepHook(&OnStep, this);
    const int result = WinMain(nullptr, nullptr, "nlc", 1);
    SetStartupStepHook(nullptr, nullptr);
    return result;
  }

  void At(const std::string& step, std::function<void()> action) { actions_[step] = std::move(action); }

  SettingsImage settings_ = FirstRunImage();

private:
  static void PutLe32(SettingsImage& image, uint32_t at, int32_t value) { ::PutLe32(image, at, value); }

  static void OnStep(const char* step, void* user) {
    auto& actions = static_cast<RunTest*>(user)->actions_;
    const auto found = actions.find(step);
    if (found != actions.end()) found->second();
  }

  std::map<std::string, std::function<void()>> actions_;
};
