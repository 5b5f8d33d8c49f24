#include "platform/achievements/achievements.h"
#include "platform/achievements/backends.h"

namespace platform::achievements {
namespace {

bool g_init_succeeds = true;
bool g_open = false;

bool HeadlessInit() {
  g_open = g_init_succeeds;
  return g_open;
}

void HeadlessShutdown() { g_open = false; }

// Nothing is ever pending without a service behind it.
void HeadlessRunCallbacks() {}

}  // namespace

const Backend& HeadlessBackend() {
  static const Backend backend{HeadlessInit, HeadlessShutdown, HeadlessRunCallbacks};
  return backend;
}

void SetHeadlessInitResult(bool succeeds) { g_init_succeeds = succeeds; }

bool IsHeadlessOpen() { return g_open; }

}  // namespace platform::achievements
