// The achievements service's backends; achievements.cpp chooses between them.
#pragma once

namespace platform::achievements {

struct Backend {
  bool (*init)();
  void (*shutdown)();
  void (*run_callbacks)();
};

const Backend& HeadlessBackend();

}  // namespace platform::achievements
