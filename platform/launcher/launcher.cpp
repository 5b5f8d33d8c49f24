/*
 * Turns away a null or empty path before choosing a backend; backend names are matched with case,
 * and an empty name means the posix one.
 */
#include "platform/launcher/launcher.h"

#include <cstring>

#include "platform/backend.h"
#include "platform/launcher/backends.h"

namespace platform::launcher {

bool StartProgram(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  const char* backend = BackendName("launcher");
  if (std::strcmp(backend, "headless") == 0) return HeadlessStartProgram(path);
  if (backend[0] == '\0' || std::strcmp(backend, "posix") == 0) return PosixStartProgram(path);
  return false;
}

}  // namespace platform::launcher
