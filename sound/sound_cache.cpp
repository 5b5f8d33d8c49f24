#include "sound/sound_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sound/sound_engine.h"

namespace {

SoundDataCache g_cache;

// A first block of this much, doubled as the data keeps coming.
constexpr uint32_t kFirstBlockBytes = 1 << 20;

// The data from the first sample on, up to `stated` bytes, in a new block;
// `bytes` is what it holds. A decoded stream may state far more than it
// delivers (a damaged length claims up to 2 GiB): the block grows with what
// arrives instead of being taken at the stated size, and ends where the data
// does. Null when memory runs out.
uint8_t* ReadData(SoundSource& source, uint32_t stated, uint32_t* bytes) {
  *bytes = 0;
  uint32_t room = std::min(stated, kFirstBlockBytes);
  auto* block = static_cast<uint8_t*>(std::malloc(room ? room : 1));
  source.Seek(kSoundHeaderBytes);
  while (block != nullptr && *bytes < stated) {
    if (*bytes == room) {
      room = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{room} * 2, stated));
      auto* grown = static_cast<uint8_t*>(std::realloc(block, room));
      if (grown == nullptr) std::free(block);
      block = grown;
      if (block == nullptr) break;
    }
    const int32_t asked = static_cast<int32_t>(room - *bytes);
    const int32_t got = std::max(source.Read(block + *bytes, asked), 0);
    *bytes += static_cast<uint32_t>(got);
    if (got < asked) break;
  }
  if (block == nullptr) *bytes = 0;
  return block;
}

}  // namespace

SoundDataCache& GetSoundDataCache() { return g_cache; }

int SndLoadFile(const char* name) {
  platform::CriticalSection& lock = GetSoundEngine().load_lock;
  int slot = 0;
  {
    SoundLock guard(lock);
    for (SoundDataCache::Slot& s : g_cache.slots) ++s.age;
    for (int i = 0; i < kSoundCacheSlots; ++i) {
      SoundDataCache::Slot& s = g_cache.slots[i];
      if (s.data && std::strncmp(s.name, name, sizeof s.name) == 0) {
        s.age = 0;
        return i;
      }
      if (s.age > g_cache.slots[slot].age) slot = i;
    }
  }
  SoundSource source;
  if (!source.Open(name)) return -1;
  // The header comes from the source's format, so a decoded stream states
  // its PCM format and length like a WAV file.
  uint8_t header[kSoundHeaderBytes];
  source.GetFormat(header);
  SoundDataCache::Slot& s = g_cache.slots[slot];
  {
    SoundLock guard(lock);
    std::free(s.data);
    s.data = nullptr;
    std::memcpy(s.header, header, sizeof header);
    // Filling the slot uses it: it is now the newest.
    s.age = 0;
  }
  uint32_t bytes = 0;
  uint8_t* block = ReadData(source, SoundHeaderDataBytes(header), &bytes);
  source.Close();
  {
    SoundLock guard(lock);
    SetSoundHeaderDataBytes(s.header, bytes);
    s.data = block;
    std::strncpy(s.name, name, sizeof s.name - 1);
    s.name[sizeof s.name - 1] = '\0';
  }
  return slot;
}

void SndClearCache() {
  SoundLock guard(GetSoundEngine().load_lock);
  g_cache = SoundDataCache{};
}

void SndFreeCache() {
  SoundLock guard(GetSoundEngine().load_lock);
  for (SoundDataCache::Slot& s : g_cache.slots) {
    std::free(s.data);
    s.data = nullptr;
  }
}
