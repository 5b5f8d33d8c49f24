#include "platform/achievements/achievements.h"

#include "platform/achievements/backends.h"
#include "platform/backend.h"

namespace platform::achievements {
namespace {

// The backend chosen when the service opened; closing and pumping go to it.
const Backend* g_open = nullptr;

// The backend a name chooses. The desktop's local store is not written yet;
// until it is, the desktop default runs the headless backend too.
const Backend& Choose(const char* /*name*/) { return HeadlessBackend(); }

}  // namespace

bool Init() {
  const Backend& backend = Choose(BackendName("achievements"));
  if (!backend.init()) return false;
  g_open = &backend;
  return true;
}

void Shutdown() {
  if (g_open == nullptr) return;
  g_open->shutdown();
  g_open = nullptr;
}

void RunCallbacks() {
  if (g_open != nullptr) g_open->run_callbacks();
}

}  // namespace platform::achievements
