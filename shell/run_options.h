// The switches a run of the program takes beside its command line, for tests
// and replays: which backends, how many frames, scripted input, which data.
#pragma once

#include <cstdint>
#include <string>

struct RunOptions {
  bool headless = false;    // every platform service's headless backend
  bool verbose = false;     // say what the run does (run_log.h) also in a window
  int32_t frames = -1;      // quit after this frame, with the whole shut-down; -1: run until quit
  std::string input_file;   // scripted input; "" for the devices
  std::string data_folder;  // the base folder; "" for the executable's folder
};

// The switches of this run; main fills them before start-up.
RunOptions& GetRunOptions();

// Takes "--headless", "--verbose", "--frames N", "--input FILE" and "--data DIR" out of
// the program's arguments (argv[0] is the program) and joins the others, one
// blank between each, into the command line. False, with the reason, for a
// switch without its value or a frame count that is not a whole number of 0
// or more.
bool ParseRunOptions(int argc, const char* const* argv, RunOptions* options, std::string* command_line,
                     std::string* error);
