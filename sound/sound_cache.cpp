#include "sound/sound_cache.h"

#include <cstdlib>
#include <cstring>

#include "sound/sound_engine.h"

namespace {

SoundDataCache g_cache;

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
  const uint32_t bytes = SoundHeaderDataBytes(header);
  auto* block = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
  if (block) {
    source.Seek(kSoundHeaderBytes);
    const int32_t got = source.Read(block, static_cast<int32_t>(bytes));
    std::memset(block + got, 0, bytes - static_cast<uint32_t>(got));
  }
  source.Close();
  {
    SoundLock guard(lock);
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
