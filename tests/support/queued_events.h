// The names waiting in the game object's event ring, oldest first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/scene/game.h"

inline std::vector<std::string> QueuedEvents(const CGame& game) {
  std::vector<std::string> names;
  for (uint32_t i = game.eventRead, n = 0; n < game.eventPending; ++n, i = (i + 1) % kEventRingEntries)
    names.emplace_back(game.eventNames[i]);
  return names;
}
