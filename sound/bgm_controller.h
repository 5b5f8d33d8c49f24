// The music controller: plays the background music by track id. A new track
// starts on one of the two stream channels while the old one fades out on
// the other; each tick the music level moves toward where it should rest:
// the option level, a fade an event script asked for, or a quarter of the
// option level's loudness while the game scene ducks the music.
//
// One controller lives in the game object; everything runs on the game
// thread. Until LoadBGMTable has run it plays nothing.
#pragma once

#include <cstdint>

#include "sound/sound_table.h"

class SoundInterface;

constexpr int32_t kBGMCount = 64;
constexpr int32_t kBGMFadeSlots = 8;
// Track ids with a meaning of their own.
constexpr int32_t kBGMStop = 0;
constexpr int32_t kBGMKeep = 999;

// The music table's file: a u32 record count, then one packed block.
constexpr const char* kBGMTablePath = "text/bgmtbl.tbl";
constexpr uint32_t kBGMRecordBytes = 24;

struct BGMRecord {
  uint32_t loopStart;          // sample frames at 48,000 Hz
  char name[kSoundNameBytes];  // "bgm/" + name + ".ogg", or ".wav" when there is no Ogg file
  int16_t id;
  uint16_t loop;               // 0 plays the track once
  uint32_t loopEnd;            // sample frames at 48,000 Hz
};

struct BGMFadeSlot {
  int32_t target;     // attenuation
  int32_t length;     // ticks
  int32_t from;       // attenuation
  int32_t startTick;  // a value of the tick counter
};

// Reads the music table file (the ".tbl" name read as ".tbb") into records:
// min(count, records unpacked, 64) of them, the rest zeroed. The number
// read; 0 when the file is missing or damaged.
int32_t ReadBGMTable(const char* path, BGMRecord* records);

// A track whose name holds "6999" from its third character on is silence:
// starting it stops the music and plays nothing.
bool IsSilentTrack(const BGMRecord& record);

class BGMController {
public:
  // Takes the global object's music channel byte and sound interface from
  // the sound host, clears the fades and reads the music table; the current
  // id becomes 0.
  void LoadBGMTable();

  // Id 0 stops the music, 999 changes nothing, the playing id keeps
  // playing. startSample is where in the file the track begins; immediate
  // starts it at once rather than through the request ring; fade is the
  // fade-out of the old track in ticks (30 when 0).
  void StartBGM(int32_t id, int32_t startSample, int32_t immediate, int32_t fade);
  // Fade in ticks; 0 stops at once.
  void StopBGM(int32_t fade);
  // Fades the music to percent of its option level over ticks; a fade of 0
  // ticks or less gets there at once.
  void StartBGMFade(int32_t percent, int32_t ticks);
  // Once per tick. Returns 0.
  int32_t UpdateBGM();

  void SetBGMVolumeLevel(int32_t level);
  int32_t GetBGMVolumeLevel() const;
  // The playing track, or -1.
  int32_t GetCurrentBGM() const { return current_; }
  // The music channel's play position in sample frames; 0 when it is quiet.
  int32_t IsBGMPlaying() const;

  BGMRecord records_[kBGMCount]{};
  uint8_t* musicChannel_ = nullptr;  // the global object's music channel byte
  SoundInterface* sound_ = nullptr;  // null until the table is built
  BGMFadeSlot fades_[kBGMFadeSlots]{};
  uint8_t fadeStates_[kBGMFadeSlots]{};  // 0 free, 1 fading
  int32_t base_ = 0;         // attenuation of the option level
  int32_t attenuation_ = 0;  // the level last sent to the stream channels
  int32_t current_ = 0;      // the track playing, -1 for none
  int32_t tick_count_ = 0;   // advanced by every UpdateBGM

private:
  int32_t MusicChannel() const;
  void SendLevel(int32_t attenuation);
};
