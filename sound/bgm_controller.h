// The music controller: plays the background music by track id, one track
// fading out on one stream channel while the next starts on the other. So far
// it keeps the track asked for; the music table and the crossfade come with
// the rest of the sound system.
#pragma once

#include <cstdint>

class BGMController {
public:
  // Builds the controller: no track, the music table read.
  void LoadBGMTable();
  // The option level 0..9 of the music.
  void SetBGMVolumeLevel(int32_t level) { level_ = level; }
  int32_t GetBGMVolumeLevel() const { return level_; }
  // Id 0 stops the music, 999 changes nothing; fade is a count of ticks.
  void StartBGM(int32_t id, int32_t start_sample, int32_t immediate, int32_t fade);
  // The playing track, or -1.
  int32_t GetCurrentBGM() const { return current_; }
  // Once per tick. Returns 0.
  int32_t UpdateBGM();

  int32_t current_;
  int32_t tick_count_;
  int32_t level_;
};
