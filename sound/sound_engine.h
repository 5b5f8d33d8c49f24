// The sound engine: the channels, their locks and the levels they share. It
// does its work on the sound thread; game code reaches it through
// SoundInterface.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/os.h"
#include "sound/sound_channel.h"

constexpr int kStreamChannels = 2;
constexpr int kEffectChannels = 24;

struct SoundEngine {
  SoundEngine();
  ~SoundEngine();
  SoundEngine(const SoundEngine&) = delete;
  SoundEngine& operator=(const SoundEngine&) = delete;

  int initialised = 0;
  std::atomic<int> busy{0};  // 1 while a pass runs on the sound thread
  void* window = nullptr;
  int timer = -1;
  // Set by the first stream start when no ADPCM format can be offered:
  // sound effects and voices are off for the rest of the run.
  int effects_disabled = 0;
  // The level new streams play at and fade in to.
  int stream_attenuation = 0;
  float listener_position[3] = {};
  float listener_front[3] = {};
  // The stream lock guards the stream channels, the effect lock the effect
  // channels, the load lock the sound-data cache. The effect lock may be
  // held while taking the load lock; no other two are held together.
  platform::CriticalSection stream_lock;
  platform::CriticalSection effect_lock;
  platform::CriticalSection load_lock;
  SoundChannel streams[kStreamChannels];
  SoundChannel effects[kEffectChannels];
  SoundChannel device;
};

SoundEngine& GetSoundEngine();

// Holds one of the engine's locks for a scope.
class SoundLock {
public:
  explicit SoundLock(platform::CriticalSection& lock) : lock_(lock) { lock_.Enter(); }
  ~SoundLock() { lock_.Leave(); }
  SoundLock(const SoundLock&) = delete;
  SoundLock& operator=(const SoundLock&) = delete;

private:
  platform::CriticalSection& lock_;
};

// 1 on success; 0 when already started, when a window is already stored, or
// when there is no output device (the game then runs without sound).
int SndInit(void* window);
// 0 when not started, else 1.
int SndShutdown();
// One pass of the sound thread: each stream channel's fade step and refill.
void SndProcessQueue();

// Immediate stream operations; all refuse (0) when the engine is not started
// or the channel is not 0 or 1.
int SndStreamPlay(int channel, const char* name, int start_sample, int loop_start_sample, int loop_end_sample,
                  int loop);
int SndStreamPlayFadeIn(int channel, const char* name, int start_sample, int loop_start_sample, int loop_end_sample,
                        int loop, int fade_ms);
int SndStreamStop(int channel);
int SndStreamFadeOut(int channel, int ms);
int SndSetStreamVolume(int attenuation);
// The play position in sample frames; 0 when the channel is not active.
int SndStreamIsPlaying(int channel);
