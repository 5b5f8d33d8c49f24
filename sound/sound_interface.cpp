#include "sound/sound_interface.h"

#include <cmath>

#include "sound/sound_engine.h"

int SoundInterface::Init(void* window, int) {
  GetSoundEngine().window = nullptr;
  SndInit(window);
  return 0;
}

int SoundInterface::Shutdown() {
  SndShutdown();
  return 1;
}

// The request ring and the effect channels' operations come with the rest of
// the engine; until then these refuse.
int SoundInterface::QueueLoad(const char*, int) { return 0; }
int SoundInterface::QueueEffect(const char*, const float*, const float*, const float*, int, int, float, int, int,
                                float, int, float, int) {
  return 0;
}
int SoundInterface::QueueListener(float, float, float, float, float, float, float, float, float, float) { return 0; }
int SoundInterface::QueueStream(int, const char*, int, int, int, int, int) { return 0; }
int SoundInterface::QueueStreamFadeIn(int, const char*, int, int, int, int, int, int) { return 0; }
int SoundInterface::SetEffectParams(int, const float*, const float*, const float*, const float*, const float*,
                                    const float*) {
  return 0;
}
int SoundInterface::SetEffectVolume(int, float) { return 0; }
int SoundInterface::StopEffect(int) { return 0; }
int SoundInterface::StopAllEffects() { return 0; }
int SoundInterface::StopEffectsByName(const char*, int, int, int) { return 0; }
int SoundInterface::IsIdPlaying(int) { return 0; }
int SoundInterface::CountPlaying(const char*) { return 0; }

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
  if (a == 0 || a == 10000) return a;
  const float x = static_cast<float>(a - 5000) * 0.000125f;
  return static_cast<int>(5000.0f + 8000.0f * x * std::fabs(x));
}

}  // namespace

int SoundInterface::SetStreamVolume(int attenuation) { return SndSetStreamVolume(StreamVolumeCurve(attenuation)); }

int SoundShimNop(int, int, int, int, int, int) { return 0; }
int SoundShimNop2(int, int) { return 0; }
