#include "sound/sound_table.h"

void SoundTable::UpdateSE() { ++tick_count_; }
