// The sound-effect and voice tables: game code plays sounds by number through
// them. So far only the per-tick step the frame step runs; the tables and
// their requests come with the rest of the sound system.
#pragma once

#include <cstdint>

class SoundTable {
public:
  // Once per tick.
  void UpdateSE();

  int32_t tick_count_;
};
