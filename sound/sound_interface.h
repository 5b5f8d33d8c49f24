// The one object through which game code calls the sound engine. Each
// operation forwards to one engine operation, converting its arguments.
#pragma once

class SoundInterface {
public:
  // Forgets the engine's window, then starts the engine; returns 0.
  int Init(void* window, int unused);
  // Stops the engine; returns 1.
  int Shutdown();

  int QueueLoad(const char* name, int priority);
  int QueueEffect(const char* name, const float* x, const float* y, const float* z, int placement_mode, int loop,
                  float volume, int unused, int unique, float distance_scale, int sound_id, float pitch, int unused2);
  int QueueListener(float rolloff, float px, float py, float pz, float fx, float fy, float fz, float tx, float ty,
                    float tz);
  int QueueStream(int channel, const char* name, int start_sample, int loop_start_sample, int loop_end_sample,
                  int loop, int unused);
  // The fade argument has no effect: a queued fade-in lasts 1000 ms.
  int QueueStreamFadeIn(int channel, const char* name, int start_sample, int loop_start_sample,
                        int loop_end_sample, int loop, int fade_ms, int unused);

  int StreamPlay(int channel, const char* name, int start_sample, int loop_start_sample, int loop_end_sample,
                 int loop, int unused);
  int StreamPlayFadeIn(int channel, const char* name, int start_sample, int loop_start_sample, int loop_end_sample,
                       int loop, int fade_ms, int unused);
  int StreamStop(int channel);
  int StreamFadeOut(int channel, int ms);
  int StreamIsPlaying(int channel);
  // Bends the attenuation so that the middle of the range changes slowly:
  // 0 and 10000 stay; else x = (a - 5000) x 0.000125, 5000 + 8000 x x|x|.
  int SetStreamVolume(int attenuation);

  int SetEffectParams(int sound_id, const float* x, const float* y, const float* z, const float* vx,
                      const float* vy, const float* vz);
  int SetEffectVolume(int sound_id, float volume);
  int StopEffect(int sound_id);
  int StopAllEffects();
  int StopEffectsByName(const char* base_name, int count, int unused, int newest_first);
  int IsIdPlaying(int sound_id);
  int CountPlaying(const char* base_name);
};

// Placeholders the interface's callers are handed; they do nothing.
int SoundShimNop(int, int, int, int, int, int);
int SoundShimNop2(int, int);
