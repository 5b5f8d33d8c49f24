// Starting an outside program and leaving it to run: the game hands over to
// its launcher this way. The program is named by its exact path; no shell
// reads the path and no search path is tried, so blanks or other characters
// in a folder name can never start a different program.
#pragma once

#include <string>
#include <vector>

namespace platform::launcher {

// Starts the program at the path with no arguments and does not wait for it.
// True when it started. The backend is chosen by BackendName("launcher"):
// "headless" records the path; the desktop default (or "posix") spawns it;
// any other name starts nothing.
bool StartProgram(const char* path);

// The headless backend, for tests: whether a start succeeds (false until
// set: by default nothing can be started) and every path asked for, in order.
void SetHeadlessStartResult(bool starts);
const std::vector<std::string>& HeadlessStartedPaths();
// Back to the default result, and forgets the paths.
void ResetHeadless();

}  // namespace platform::launcher
