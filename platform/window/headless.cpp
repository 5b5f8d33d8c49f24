#include <cstddef>
#include <utility>
#include <vector>

#include "platform/window/window.h"

namespace platform::window {
namespace {

std::vector<std::pair<int, int>>& Modes() {
  static std::vector<std::pair<int, int>> modes{{1920, 1080}};
  return modes;
}

}  // namespace

bool GetDisplayMode(int index, int* width, int* height) {
  const std::vector<std::pair<int, int>>& modes = Modes();
  if (index < 0 || static_cast<size_t>(index) >= modes.size()) return false;
  if (width != nullptr) *width = modes[static_cast<size_t>(index)].first;
  if (height != nullptr) *height = modes[static_cast<size_t>(index)].second;
  return true;
}

void SetHeadlessDisplayModes(const std::vector<std::pair<int, int>>& modes) { Modes() = modes; }

}  // namespace platform::window
