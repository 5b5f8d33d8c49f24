// The program "quilmarion". Beside the command line the game reads, a run
// takes test switches (run_options.h); the platform backends are chosen once,
// before anything starts.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/input/input.h"
#include "platform/os.h"
#include "shell/entry.h"
#include "shell/run_log.h"
#include "shell/run_options.h"

int main(int argc, char** argv) {
  RunOptions& options = GetRunOptions();
  std::string command_line;
  std::string error;
  if (!ParseRunOptions(argc, argv, &options, &command_line, &error)) {
    std::fprintf(stderr, "quilmarion: %s\n", error.c_str());
    return 2;
  }
  platform::SelectBackends(options.headless);
  // Headless runs are deterministic: time moves one frame time per frame.
  const bool headless = std::strcmp(platform::BackendName("window"), "headless") == 0;
  if (headless) platform::UseManualClock(true);
  // A run nobody sees says what it does.
  SetRunLog(headless || options.verbose);
  // A replay that cannot be read as written must not run as something else.
  if (!options.input_file.empty()) {
    if (!platform::input::LoadScript(options.input_file.c_str(), &error)) {
      std::fprintf(stderr, "quilmarion: %s\n", error.c_str());
      return 2;
    }
    uint32_t last_poll = 0;
    if (platform::input::ScriptLastPoll(&last_poll)) {
      RunLog("input %s, last poll %u", options.input_file.c_str(), last_poll);
    } else {
      RunLog("input %s, no lines", options.input_file.c_str());
    }
  }
  return WinMain(nullptr, nullptr, command_line.c_str(), 1);
}
