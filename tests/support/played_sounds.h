// The game's SE table set up so that every SE it takes leaves its id in the
// next replay-guard slot: each SE may play once a tick, and a tick passes
// after each step. Without a running sound engine the requests themselves
// go nowhere.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/paths.h"
#include "sound/sound_interface.h"
#include "sound/sound_table.h"

class PlayedSounds {
public:
  explicit PlayedSounds(SoundTable& table) : table_(table) {
    table_.sound = &interface_;
    table_.paths = &GetPathRing();
    for (SERecord& r : table_.se) r.replayLimit = 1;
    for (SEGuardSlot& g : table_.guards) g = {-1, 0};
  }
  ~PlayedSounds() {
    table_.sound = nullptr;
    table_.paths = nullptr;
    for (SERecord& r : table_.se) r.replayLimit = 0;
  }
  PlayedSounds(const PlayedSounds&) = delete;
  PlayedSounds& operator=(const PlayedSounds&) = delete;

  // The guards run out, as they do once their tick has passed.
  void Tick() {
    for (SEGuardSlot& g : table_.guards) g.ticksLeft = 0;
  }
  std::vector<int32_t> Ids() const {
    std::vector<int32_t> ids;
    for (const SEGuardSlot& g : table_.guards)
      if (g.id != -1) ids.push_back(g.id);
    return ids;
  }
  // Forgets what played.
  void Clear() {
    for (SEGuardSlot& g : table_.guards) g = {-1, 0};
  }

private:
  SoundTable& table_;
  SoundInterface interface_;
};
