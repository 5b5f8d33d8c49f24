// The launcher's backends; launcher.cpp chooses between them.
#pragma once

namespace platform::launcher {

bool PosixStartProgram(const char* path);
bool HeadlessStartProgram(const char* path);

}  // namespace platform::launcher
