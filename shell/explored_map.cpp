// The explored-area image of the minimap. The explored cells come with the
// map markers and exploration; until then the image shows nothing explored.
#include <cstring>

#include "shell/game_main.h"

namespace {

constexpr size_t kImageBytes = 512 * 512;

}  // namespace

void GameMain::BuildExploredMapImage(int32_t, int32_t, int32_t, int32_t) {
  if (minimapBuffer != nullptr) std::memset(minimapBuffer, 0, kImageBytes);
}
