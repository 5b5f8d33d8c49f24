// The sound-data cache: sound effects and voices are decoded whole into one
// of 48 slots and kept, so that a sound played again is not read again.
#pragma once

#include <cstdint>

#include "sound/sound_source.h"

constexpr int kSoundCacheSlots = 48;

struct SoundDataCache {
  struct Slot {
    char name[256];
    uint8_t header[kSoundHeaderBytes];  // its last word: the bytes of data
    uint8_t* data;  // the data chunk's bytes; null while the slot is empty
    uint32_t age;   // loads since the slot was last used
  };
  Slot slots[kSoundCacheSlots];
};

// Guarded by the engine's load lock.
SoundDataCache& GetSoundDataCache();

// The slot holding the file's data, loading it into the slot used longest
// ago when no slot holds that name; -1 when the file cannot be opened. When
// its block cannot be allocated the slot is returned empty. The slot's
// header states the bytes its block holds: a stream that delivers less than
// its header claimed keeps what it delivered.
int SndLoadFile(const char* name);

// Empties every slot without freeing its block (engine start) / frees the
// blocks (engine stop).
void SndClearCache();
void SndFreeCache();
