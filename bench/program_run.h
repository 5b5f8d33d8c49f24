// One run of the whole program, headless, as tools/run runs it: its entry
// function on a data folder, with scripted input or none, up to a frame
// limit, reporting every step it takes (the end of each frame among them)
// to a hook. What the run leaves behind does not steer what runs next: the
// quit that the frame limit asked for, the closed window's quit message and
// the measured frame times.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/input/input.h"
#include "platform/os.h"
#include "platform/window/window.h"
#include "shell/entry.h"
#include "shell/frame_step.h"
#include "shell/run_options.h"
#include "shell/startup_trace.h"

// The benchmarks time the processor's work on this thread, which the other
// programs of a shared machine do not stretch as they stretch the wall clock.
inline double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// False when the input cannot be read.
inline bool RunWholeProgram(const std::string& data, const std::string& input, int32_t frames, StartupStepHook hook,
                            void* user) {
  platform::window::HeadlessReset();
  platform::input::ResetHeadless();
  std::string error;
  if (!input.empty() && !platform::input::LoadScript(input.c_str(), &error)) return false;
  platform::UseManualClock(true, 1000000);
  RunOptions& options = GetRunOptions();
  options = RunOptions{};
  options.data_folder = data;
  options.frames = frames;
  SetStartupStepHook(hook, user);
  WinMain(nullptr, nullptr, "nlc", 1);
  SetStartupStepHook(nullptr, nullptr);
  SetQuitRequest(0);
  platform::window::HeadlessReset();
  platform::input::ResetHeadless();
  ResetFrameStepValues();
  options = RunOptions{};
  platform::UseManualClock(false);
  return true;
}
