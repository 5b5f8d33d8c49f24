/*
 * Passes game calls on to the sound engine's Snd functions, with a few arguments changed or
 * dropped on the way. The object holds no state of its own, so order matters only as the engine
 * needs it, with Init before the rest. Conversion happens in four places: load requests are
 * filtered by priority, missing coordinates become zero, and effect and stream volumes are bent by
 * a curve.
 */
#include "sound/sound_interface.h"

#include <cmath>

#include "sound/sound_engine.h"

int SoundInterface::Init(void* window, int) {
  GetSoundEngine().window = nullptr;
  SndInit(window);
  // The 0 is fixed, so it tells the caller nothing about how the start went.
  return 0;
}

int SoundInterface::Shutdown() {
  SndShutdown();
  return 1;
}

int SoundInterface::QueueLoad(const char* name, int priority) {
  // A priority of -3 or lower drops the request, and the caller still gets 0. The sound table asks
  // with -1, which passes.
  if (priority > -3) SndQueueLoad(name);
  return 0;
}

int SoundInterface::QueueEffect(const char* name, const float* x, const float* y, const float* z, int placement_mode,
                                int loop, float volume, int, int unique, float distance_scale, int sound_id,
                                float pitch, int) {
  float position[3] = {};
  // x decides for all three: without it the position is the origin even when y or z is given. With
  // it, a missing y or z counts as 0.
  if (x) {
    position[0] = *x;
    position[1] = y ? *y : 0.0f;
    position[2] = z ? *z : 0.0f;
  }
  return SndQueueEffect(name, &position[0], &position[1], &position[2], placement_mode, loop, volume, unique,
                        distance_scale, sound_id, pitch);
}

int SoundInterface::QueueListener(float rolloff, float px, float py, float pz, float fx, float fy, float fz,
                                  float tx, float ty, float tz) {
  return SndQueueListener(rolloff, px, py, pz, fx, fy, fz, tx, ty, tz);
}

int SoundInterface::QueueStream(int channel, const char* name, int start_sample, int loop_start_sample,
                                int loop_end_sample, int loop, int) {
  return SndQueueStream(channel, name, start_sample, loop_start_sample, loop_end_sample, loop);
}

int SoundInterface::QueueStreamFadeIn(int channel, const char* name, int start_sample, int loop_start_sample,
                                      int loop_end_sample, int loop, int, int) {
  return SndQueueStreamFadeIn(channel, name, start_sample, loop_start_sample, loop_end_sample, loop);
}

int SoundInterface::SetEffectParams(int sound_id, const float* x, const float* y, const float* z, const float* vx,
                                    const float* vy, const float* vz) {
  // Here each missing component becomes 0 by itself, unlike in QueueEffect, where a null x voids y
  // and z too.
  const float v[6] = {x ? *x : 0.0f, y ? *y : 0.0f, z ? *z : 0.0f, vx ? *vx : 0.0f, vy ? *vy : 0.0f, vz ? *vz : 0.0f};
  return SndSetEffectParams(sound_id, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
}

int SoundInterface::SetEffectVolume(int sound_id, float volume) {
  // The fourth root lifts low volumes: 0.0625 becomes 0.5, while 0 and 1 stay. The volume must not
  // be negative, as the root would be NaN.
  return SndSetEffectVolume(sound_id, std::pow(volume, 0.25f));
}

int SoundInterface::StopEffect(int sound_id) { return SndStopEffect(sound_id); }
int SoundInterface::StopAllEffects() { return SndStopAllEffects(); }
int SoundInterface::StopEffectsByName(const char* base_name, int count, int unused, int newest_first) {
  return SndStopEffectsByName(base_name, count, unused, newest_first);
}
int SoundInterface::IsIdPlaying(int sound_id) { return SndIsIdPlaying(sound_id); }
int SoundInterface::CountPlaying(const char* base_name) { return SndCountPlaying(base_name); }

int SoundInterface::StreamPlay(int channel, const char* name, int start_sample, int loop_start_sample,
                               int loop_end_sample, int loop, int) {
  return SndStreamPlay(channel, name, start_sample, loop_start_sample, loop_end_sample, loop);
}

int SoundInterface::StreamPlayFadeIn(int channel, const char* name, int start_sample, int loop_start_sample,
                                     int loop_end_sample, int loop, int fade_ms, int) {
  return SndStreamPlayFadeIn(channel, name, start_sample, loop_start_sample, loop_end_sample, loop, fade_ms);
}

int SoundInterface::StreamStop(int channel) { return SndStreamStop(channel); }
int SoundInterface::StreamFadeOut(int channel, int ms) { return SndStreamFadeOut(channel, ms); }
int SoundInterface::StreamIsPlaying(int channel) { return SndStreamIsPlaying(channel); }

namespace {

int StreamVolumeCurve(int a) {
  // The ends need their own case, since the curve alone would turn 0 into 1875 and 10000 into
  // 8125. Between them 7500 gives x = 0.3125 and so 5781.
  if (a == 0 || a == 10000) return a;
  const float x = static_cast<float>(a - 5000) * 0.000125f;
  return static_cast<int>(5000.0f + 8000.0f * x * std::fabs(x));
}

}  // namespace

int SoundInterface::SetStreamVolume(int attenuation) { return SndSetStreamVolume(StreamVolumeCurve(attenuation)); }

int SoundShimNop(int, int, int, int, int, int) { return 0; }
int SoundShimNop2(int, int) { return 0; }
