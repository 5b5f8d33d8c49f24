#include <spawn.h>
#include <sys/types.h>

#include "platform/launcher/backends.h"

extern char** environ;

namespace platform::launcher {

// posix_spawn runs the file at the path itself (never a shell, never a
// search of PATH) and reports a file that cannot be run as an error.
bool PosixStartProgram(const char* path) {
  char* argv[] = {const_cast<char*>(path), nullptr};
  pid_t pid;
  return posix_spawn(&pid, path, nullptr, nullptr, argv, environ) == 0;
}

}  // namespace platform::launcher
