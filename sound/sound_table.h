// The sound-effect and voice tables: game code plays sounds by number through
// them. So far only the per-tick step the frame step runs; the tables and
// their requests come with the rest of the sound system.
#pragma once

#include <cstdint>

class SoundTable {
public:
  // Builds the tables with the distance factor of placed sounds. 1.
  int32_t GetVoiceTable(float distance_factor);
  // The option levels 0..9 of sound effects and voices.
  void SetSEVolumeLevel(int32_t level) { se_level_ = level; }
  void SetVoiceVolumeLevel(int32_t level) { voice_level_ = level; }
  int32_t GetSEVolumeLevel() const { return se_level_; }
  int32_t GetVoiceVolumeLevel() const { return voice_level_; }
  // Once per tick.
  void UpdateSE();

  int32_t tick_count_;
  float distance_factor_;
  int32_t se_level_;
  int32_t voice_level_;
};
