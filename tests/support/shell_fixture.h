// A clean program state for the shell's tests: the saved-games folder in a
// temporary folder (XDG_DATA_HOME), the headless platform defaults, and the
// process-wide settings, display values, frame rate, input manager and model
// draw list reset before and after each test, which must leave no gpu object alive.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "input/input_mgr.h"
#include "model/model_draw.h"
#include "platform/achievements/achievements.h"
#include "platform/input/input.h"
#include "platform/launcher/launcher.h"
#include "platform/window/window.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/run_options.h"
#include "shell/startup_trace.h"
#include "shell/system_data.h"
#include "tests/support/env_var.h"
#include "tests/support/gpu_objects_left.h"
#include "tests/support/temp_dir.h"

class ShellTest : public ::testing::Test {
protected:
  void SetUp() override { Reset(); }
  // The fixtures built on this one end the program first.
  void TearDown() override {
    ExpectNoGpuObjectsLeft();
    Reset();
  }

  static void Reset() {
    DestroyInput();
    std::memset(GetSystemData().bytes, 0, kSystemDataBytes);
    ClearDisplayModes();
    platform::window::HeadlessReset();
    platform::window::SetHeadlessDisplayModes({{1920, 1080}});
    platform::input::ResetHeadless();
    platform::launcher::ResetHeadless();
    platform::achievements::SetHeadlessInitResult(true);
    GetRunOptions() = RunOptions{};
    // A run ends before its first frame unless a test asks for frames.
    GetRunOptions().frames = 0;
    SetLanguage(0);
    SetStartupStepHook(nullptr, nullptr);
    // Models queued for drawing and never flushed live in the arena of the
    // program that queued them.
    ResetModelDrawList();
    // A started program's global object lives in its arena, which is gone
    // or reused by now.
    SetGlobalObject(nullptr);
    // A run's measured frame rate would steer every later step.
    ResetFrameStepValues();
    DecodeFrameRate();
  }

  // Where the settings file of the run lies, relative to dir_.
  static constexpr const char* kSettings = "OSTREL/Quilmarion/systemdata.dat";

  TempDir dir_;
  EnvVar data_home_{"XDG_DATA_HOME", dir_.Path().c_str()};
};
