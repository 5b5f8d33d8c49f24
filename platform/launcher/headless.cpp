/*
 * Records each requested path and returns a preset answer instead of running anything. The answer
 * and the list are shared by the whole process until ResetHeadless.
 */
#include <string>
#include <vector>

#include "platform/launcher/backends.h"
#include "platform/launcher/launcher.h"

namespace platform::launcher {
namespace {

bool g_starts = false;
std::vector<std::string>& Started() {
  static std::vector<std::string> paths;
  return paths;
}

}  // namespace

bool HeadlessStartProgram(const char* path) {
  // Recorded even when the answer is that the start failed.
  Started().emplace_back(path);
  return g_starts;
}

void SetHeadlessStartResult(bool starts) { g_starts = starts; }

const std::vector<std::string>& HeadlessStartedPaths() { return Started(); }

void ResetHeadless() {
  g_starts = false;
  Started().clear();
}

}  // namespace platform::launcher
