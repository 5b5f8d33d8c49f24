#include "sound/sound_table.h"

void SoundTable::UpdateSE() { ++tick_count_; }

// The sound-effect and voice records are read with the rest of the tables.
int32_t SoundTable::GetVoiceTable(float distance_factor) {
  distance_factor_ = distance_factor;
  return 1;
}
