#include "sound/sound_engine.h"

#include <algorithm>

#include "sound/sound_cache.h"

SoundEngine::SoundEngine() {
  stream_lock.Init();
  effect_lock.Init();
  load_lock.Init();
}

SoundEngine::~SoundEngine() {
  // The channels go first, the device channel last: the others borrow its
  // device, and the locks outlive everything that takes them.
  for (SoundChannel& c : streams) c.Release();
  for (SoundChannel& c : effects) c.Release();
  device.Release();
  stream_lock.Destroy();
  effect_lock.Destroy();
  load_lock.Destroy();
}

SoundEngine& GetSoundEngine() {
  static SoundEngine engine;
  return engine;
}

int SndInit(void* window) {
  SoundEngine& e = GetSoundEngine();
  if (e.initialised) return 0;
  SndClearCache();
  if (e.window) return 0;
  e.window = window;
  if (!e.device.Create(window, nullptr, nullptr)) return 0;
  // Each start of the engine finds effects allowed until a stream start
  // says otherwise.
  e.effects_disabled = 0;
  for (SoundChannel& c : e.streams) c.Create(window, e.device.Device(), e.device.Primary());
  for (SoundChannel& c : e.effects) c.Create(window, e.device.Device(), e.device.Primary());
  e.initialised = 1;
  return 1;
}

int SndShutdown() {
  SoundEngine& e = GetSoundEngine();
  if (!e.initialised) return 0;
  e.timer = -1;
  // A pass still running gets 100 ms to finish.
  for (int tries = 0; tries < 10 && e.busy.load(); ++tries) platform::SleepMs(10);
  e.initialised = 0;
  for (SoundChannel& c : e.streams) c.Release();
  for (SoundChannel& c : e.effects) c.Release();
  e.device.Release();
  e.window = nullptr;
  SndFreeCache();
  return 1;
}

// The request ring is served here once it exists; the streams are stepped
// at the end of every pass.
void SndProcessQueue() {
  SoundEngine& e = GetSoundEngine();
  if (!e.initialised) return;
  for (SoundChannel& c : e.streams) {
    SoundLock guard(e.stream_lock);
    c.UpdateStream();
  }
}

namespace {

SoundChannel* StreamChannel(int channel) {
  SoundEngine& e = GetSoundEngine();
  if (!e.initialised || channel < 0 || channel >= kStreamChannels) return nullptr;
  return &e.streams[channel];
}

}  // namespace

int SndStreamPlay(int channel, const char* name, int start_sample, int loop_start_sample, int loop_end_sample,
                  int loop) {
  SoundChannel* c = StreamChannel(channel);
  if (!c) return 0;
  SoundLock guard(GetSoundEngine().stream_lock);
  return c->StartStreamNoFade(name, loop, start_sample, loop_start_sample, loop_end_sample);
}

int SndStreamPlayFadeIn(int channel, const char* name, int start_sample, int loop_start_sample, int loop_end_sample,
                        int loop, int fade_ms) {
  SoundChannel* c = StreamChannel(channel);
  if (!c) return 0;
  SoundLock guard(GetSoundEngine().stream_lock);
  return c->StartStreamFaded(name, loop, start_sample, loop_start_sample, loop_end_sample, fade_ms);
}

int SndStreamStop(int channel) {
  SoundChannel* c = StreamChannel(channel);
  if (!c) return 0;
  SoundLock guard(GetSoundEngine().stream_lock);
  return c->Stop();
}

int SndStreamFadeOut(int channel, int ms) {
  SoundChannel* c = StreamChannel(channel);
  if (!c) return 0;
  SoundLock guard(GetSoundEngine().stream_lock);
  c->FadeOut(ms);
  return 1;
}

int SndSetStreamVolume(int attenuation) {
  SoundEngine& e = GetSoundEngine();
  if (!e.initialised) return 0;
  SoundLock guard(e.stream_lock);
  e.stream_attenuation = std::clamp(attenuation, 0, kSoundSilent);
  for (SoundChannel& c : e.streams) c.SetVolume(e.stream_attenuation);
  return 1;
}

int SndStreamIsPlaying(int channel) {
  SoundChannel* c = StreamChannel(channel);
  if (!c || !c->IsStreamActive()) return 0;
  return c->GetStreamPosition();
}
