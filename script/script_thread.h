// The script threads: event functions, command texts and blocks that run
// beside the main event. So far the start-up and the stop the game object
// calls; the threads come with the script interpreter.
#pragma once

#include <cstdint>

struct ScriptThreadSet {
  int32_t running;  // threads in use

  // No thread runs.
  void Init();
  // Ends every thread and releases what it holds.
  void StopAll();
};
