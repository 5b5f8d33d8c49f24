// Environment sounds: looping sounds of the map, heard everywhere, at a
// point, along a path or inside an area. So far the controller's start-up
// and its option level; the sources come with the rest of the sound system.
#pragma once

#include <cstdint>

class SoundTable;

class EnvSEController {
public:
  // No source; two may sound at once, fades of 30 ticks, full volume.
  void InitEnvSE(SoundTable* table);
  // The option factor: the level 0..9 (clamped) over 9.
  void SetEnvSEVolumeLevel(int32_t level);

  int32_t max_active_;
  int32_t ramp_length_;
  int32_t volume_percent_;
  float option_factor_;
  SoundTable* table_;
};
