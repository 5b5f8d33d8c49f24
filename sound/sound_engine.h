// The sound engine: the channels, their locks, the levels they share and
// the request ring. It does its work on the sound thread, a 10 ms periodic
// timer whose passes serve the ring and refill the streams; the game thread
// queues requests and calls the few operations that act at once under a
// lock. Game code reaches it through SoundInterface.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/os.h"
#include "sound/sound_channel.h"

constexpr int kStreamChannels = 2;
constexpr int kEffectChannels = 24;
constexpr uint32_t kSoundTimerMs = 10;
// Effect and listener requests older than this when a pass reaches them
// are dropped.
constexpr uint32_t kSoundStaleMs = 1000;
constexpr int kSoundRequestSlots = 256;
constexpr int kSoundNameChars = 256;

enum SoundRequestCode : int32_t {
  kSoundRequestNone = 0,
  kSoundRequestStreamFadeIn = 100,
  kSoundRequestStream = 101,
  kSoundRequestListener = 150,
  kSoundRequestEffect = 200,
  kSoundRequestLoad = 252,
};

// One ring record. The parameter area holds, for a listener request, the
// position, front and top vectors and the rolloff factor; for an effect
// request the position, the volume, the distance scale and the pitch.
struct SoundRequest {
  char name[kSoundNameChars];
  int32_t code;
  int32_t stream_channel;
  int32_t start_sample;
  int32_t loop_start_sample;
  int32_t loop_end_or_placement;  // loop end (streams), placement mode (effects)
  int32_t loop;
  int32_t unique;
  int32_t sound_id;
  uint32_t stamp;  // TickMs when queued; 0 never goes stale
  float params[10];
};

struct SoundEngine {
  SoundEngine();
  ~SoundEngine();
  SoundEngine(const SoundEngine&) = delete;
  SoundEngine& operator=(const SoundEngine&) = delete;

  std::atomic<int> initialised{0};
  std::atomic<int> busy{0};  // 1 while a pass runs on the sound thread
  void* window = nullptr;
  int timer = -1;
  // Set by the first stream start when no ADPCM format can be offered:
  // sound effects and voices are off for the rest of the run.
  std::atomic<int> effects_disabled{0};
  // The level new streams play at and fade in to.
  int stream_attenuation = 0;
  // Written and read under the effect lock: the placed effects follow it.
  float listener_position[3] = {};
  float listener_front[3] = {};
  // The stream lock guards the stream channels, the effect lock the effect
  // channels and the listener, the load lock the sound-data cache. The
  // effect lock may be held while taking the load lock; no other two are
  // held together.
  platform::CriticalSection stream_lock;
  platform::CriticalSection effect_lock;
  platform::CriticalSection load_lock;
  SoundChannel streams[kStreamChannels];
  SoundChannel effects[kEffectChannels];
  SoundChannel device;
  // One producer (the game thread) fills a record and then publishes the
  // tail; one consumer (the sound thread) reads the tail, serves the records
  // up to it and then publishes the head. Equal means empty, so at most 255
  // requests wait.
  SoundRequest ring[kSoundRequestSlots] = {};
  std::atomic<uint8_t> head{0};
  std::atomic<uint8_t> tail{0};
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
// when there is no output device or sound thread (the game then runs without
// sound).
int SndInit(void* window);
// 0 when not started, else 1. Returns once the sound thread has finished
// its last pass; requests still waiting are dropped.
int SndShutdown();
// The sound thread's callback: one pass while the engine runs.
void SndTimerProc(void* unused);
// One pass: the requests queued before it began, then each stream channel's
// fade step and refill.
void SndProcessQueue();

// ---- requests (game thread) ---------------------------------------------------
// Names of 256 characters or more are refused: cut short they would name
// another file.

// Code 101 / 100; -1 when queued, 0 when refused (engine stopped, a channel
// other than 0 or 1, a bad name, a full ring).
int SndQueueStream(int channel, const char* name, int start_sample, int loop_start_sample, int loop_end_sample,
                   int loop);
int SndQueueStreamFadeIn(int channel, const char* name, int start_sample, int loop_start_sample,
                         int loop_end_sample, int loop);
// Code 200. The position is read only for placed effects (mode not 0); a
// looping effect never goes stale. Not queued while effects are disabled.
// Returns -1 in every case.
int SndQueueEffect(const char* name, const float* x, const float* y, const float* z, int placement_mode, int loop,
                   float volume, int unique, float distance_scale, int sound_id, float pitch);
// Code 150; returns 0.
int SndQueueListener(float rolloff, float px, float py, float pz, float fx, float fy, float fz, float tx, float ty,
                     float tz);
// Code 252, which never goes stale; not queued while effects are disabled.
// Returns -1.
int SndQueueLoad(const char* name);

// ---- streams, at once ----------------------------------------------------------
// All refuse (0) when the engine is not started or the channel is not 0 or 1.
int SndStreamPlay(int channel, const char* name, int start_sample, int loop_start_sample, int loop_end_sample,
                  int loop);
int SndStreamPlayFadeIn(int channel, const char* name, int start_sample, int loop_start_sample, int loop_end_sample,
                        int loop, int fade_ms);
int SndStreamStop(int channel);
int SndStreamFadeOut(int channel, int ms);
int SndSetStreamVolume(int attenuation);
// The play position in sample frames; 0 when the channel is not active.
int SndStreamIsPlaying(int channel);

// ---- effects -----------------------------------------------------------------
// All hold the effect lock and refuse (0, or -1 where an index is returned)
// when the engine is not started or effects are disabled; stopping all
// effects works while they are disabled too.

// Placement modes: 0 flat at the volume; 2 placed, the engine's distance and
// direction model sets attenuation and pan from the listener.
constexpr int kPlacementFlat = 0;
constexpr int kPlacementPlaced = 2;
// The effect channel it started on (the chosen one also when the file could
// not be played), or -1: unique and already playing, or every channel busy.
int SndStartEffect(const char* name, float x, float y, float z, int placement_mode, int loop, float volume,
                   int unique, float distance_scale, int sound_id, float pitch);
// Moves the placed effects with the id; the velocity is not used. 1.
int SndSetEffectParams(int sound_id, const float* x, const float* y, const float* z, const float* vx,
                       const float* vy, const float* vz);
// Clamps the volume to 0..1. A placed effect keeps it for its next update;
// a flat one plays at volume^2.5 at once. 1.
int SndSetEffectVolume(int sound_id, float volume);
int SndStopEffect(int sound_id);
int SndStopAllEffects();
int SndIsIdPlaying(int sound_id);
// Effects playing a file of that base name (exact comparison).
int SndCountPlaying(const char* base_name);
// Stops up to count of them, oldest start first (newest first when asked),
// the lowest channel on ties. 1.
int SndStopEffectsByName(const char* base_name, int count, int unused, int newest_first);
// The text after the last '/' or '\' (the whole path without one), cut
// before its last '.' unless that '.' begins it; at most out_size - 1
// characters.
void SndBaseName(char* out, size_t out_size, const char* path);
