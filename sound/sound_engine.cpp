#include "sound/sound_engine.h"

#include <algorithm>
#include <cstring>

#include "platform/timer/timer.h"
#include "sound/sound_cache.h"

namespace {

// The channels go first, the device channel last: the others borrow its
// device.
void ReleaseChannels(SoundEngine& e) {
  for (SoundChannel& c : e.streams) c.Release();
  for (SoundChannel& c : e.effects) c.Release();
  e.device.Release();
}

}  // namespace

SoundEngine::SoundEngine() {
  stream_lock.Init();
  effect_lock.Init();
  load_lock.Init();
}

SoundEngine::~SoundEngine() {
  // The program stops the engine, and with it the sound thread, before it
  // ends; the locks outlive everything that takes them.
  ReleaseChannels(*this);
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
  e.head.store(0, std::memory_order_relaxed);
  e.tail.store(0, std::memory_order_relaxed);
  // Each start of the engine finds effects allowed until a stream start
  // says otherwise.
  e.effects_disabled = 0;
  for (SoundChannel& c : e.streams) c.Create(window, e.device.Device(), e.device.Primary());
  for (SoundChannel& c : e.effects) c.Create(window, e.device.Device(), e.device.Primary());
  e.timer = platform::timer::Start(kSoundTimerMs, SndTimerProc, nullptr);
  if (e.timer < 0) {
    // Without its thread nothing would ever be played or refilled.
    ReleaseChannels(e);
    e.window = nullptr;
    return 0;
  }
  e.initialised = 1;
  return 1;
}

int SndShutdown() {
  SoundEngine& e = GetSoundEngine();
  if (!e.initialised) return 0;
  // The stop waits for a pass that is still running (an Ogg refill, an
  // archive read) however long it takes: the channels it uses go next.
  if (e.timer != -1) platform::timer::Stop(e.timer);
  e.timer = -1;
  e.initialised = 0;
  ReleaseChannels(e);
  e.window = nullptr;
  SndFreeCache();
  return 1;
}

void SndTimerProc(void*) {
  SoundEngine& e = GetSoundEngine();
  if (!e.initialised) return;
  e.busy = 1;
  SndProcessQueue();
  e.busy = 0;
}

namespace {

// The effect requests after `from`, up to the pass's tail, for the same
// file: one pass starts a sound once. The producer no longer touches them.
void DropLaterDuplicates(SoundEngine& e, uint8_t from, uint8_t tail) {
  const char* name = e.ring[from].name;
  for (uint8_t i = static_cast<uint8_t>(from + 1); i != tail; ++i) {
    SoundRequest& r = e.ring[i];
    if (r.code == kSoundRequestEffect && std::strcmp(r.name, name) == 0) r.code = kSoundRequestNone;
  }
}

void Serve(SoundEngine& e, SoundRequest& r) {
  const float* p = r.params;
  switch (r.code) {
    case kSoundRequestStreamFadeIn:
    case kSoundRequestStream: {
      SoundLock guard(e.stream_lock);
      SoundChannel& c = e.streams[r.stream_channel];
      if (r.code == kSoundRequestStreamFadeIn)
        c.StartStreamFadeIn(r.name, r.loop, r.start_sample, r.loop_start_sample, r.loop_end_or_placement);
      else
        c.StartStreamNoFade(r.name, r.loop, r.start_sample, r.loop_start_sample, r.loop_end_or_placement);
      c.UpdateStream();
      break;
    }
    case kSoundRequestListener: {
      // The placed effects read the listener under the same lock.
      SoundLock guard(e.effect_lock);
      e.device.SetListener(p[9], p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
      for (SoundChannel& c : e.effects) c.Update3D();
      break;
    }
    case kSoundRequestEffect:
      SndStartEffect(r.name, p[0], p[1], p[2], r.loop_end_or_placement, r.loop, p[3], r.unique, p[4], r.sound_id,
                     p[5]);
      break;
    case kSoundRequestLoad:
      if (!e.effects_disabled) {
        SoundLock guard(e.effect_lock);
        SndLoadFile(r.name);
      }
      break;
    default:
      break;
  }
}

}  // namespace

void SndProcessQueue() {
  SoundEngine& e = GetSoundEngine();
  if (!e.initialised) return;
  // Requests queued while the pass runs wait for the next one.
  const uint8_t tail = e.tail.load(std::memory_order_acquire);
  const uint32_t now = platform::TickMs();
  for (uint8_t i = e.head.load(std::memory_order_relaxed); i != tail; ++i) {
    SoundRequest& r = e.ring[i];
    // The unsigned difference holds in the first second of uptime and across
    // the wrap of the millisecond count.
    if (r.stamp != 0 && now - r.stamp > kSoundStaleMs) r.code = kSoundRequestNone;
    if (r.code == kSoundRequestEffect) DropLaterDuplicates(e, i, tail);
    Serve(e, r);
    r.code = kSoundRequestNone;
  }
  e.head.store(tail, std::memory_order_release);
  for (SoundChannel& c : e.streams) {
    SoundLock guard(e.stream_lock);
    c.UpdateStream();
  }
}

// ---- requests --------------------------------------------------------------------

namespace {

// The record at the tail, blank; null when the ring is full.
SoundRequest* NextRecord(SoundEngine& e) {
  const uint8_t tail = e.tail.load(std::memory_order_relaxed);
  if (static_cast<uint8_t>(tail + 1) == e.head.load(std::memory_order_acquire)) return nullptr;
  SoundRequest& r = e.ring[tail];
  r = SoundRequest{};
  return &r;
}

void Publish(SoundEngine& e) {
  e.tail.store(static_cast<uint8_t>(e.tail.load(std::memory_order_relaxed) + 1), std::memory_order_release);
}

bool FitsName(const char* name) { return name && std::strlen(name) < kSoundNameChars; }

int QueueStream(int code, int channel, const char* name, int start_sample, int loop_start_sample,
                int loop_end_sample, int loop) {
  SoundEngine& e = GetSoundEngine();
  if (!e.initialised || channel < 0 || channel >= kStreamChannels || !FitsName(name)) return 0;
  SoundRequest* r = NextRecord(e);
  if (!r) return 0;
  std::strcpy(r->name, name);
  r->code = code;
  r->stream_channel = channel;
  r->start_sample = start_sample;
  r->loop_start_sample = loop_start_sample;
  r->loop_end_or_placement = loop_end_sample;
  r->loop = loop;
  Publish(e);
  return -1;
}

}  // namespace

int SndQueueStream(int channel, const char* name, int start_sample, int loop_start_sample, int loop_end_sample,
                   int loop) {
  return QueueStream(kSoundRequestStream, channel, name, start_sample, loop_start_sample, loop_end_sample, loop);
}

int SndQueueStreamFadeIn(int channel, const char* name, int start_sample, int loop_start_sample,
                         int loop_end_sample, int loop) {
  return QueueStream(kSoundRequestStreamFadeIn, channel, name, start_sample, loop_start_sample, loop_end_sample,
                     loop);
}

int SndQueueEffect(const char* name, const float* x, const float* y, const float* z, int placement_mode, int loop,
                   float volume, int unique, float distance_scale, int sound_id, float pitch) {
  SoundEngine& e = GetSoundEngine();
  if (!e.initialised || e.effects_disabled || !FitsName(name)) return -1;
  SoundRequest* r = NextRecord(e);
  if (!r) return -1;
  std::strcpy(r->name, name);
  r->code = kSoundRequestEffect;
  r->loop_end_or_placement = placement_mode;
  if (placement_mode != kPlacementFlat && x) {
    r->params[0] = *x;
    r->params[1] = y ? *y : 0.0f;
    r->params[2] = z ? *z : 0.0f;
  }
  r->loop = loop;
  r->params[3] = volume;
  r->unique = unique;
  r->params[4] = distance_scale;
  r->sound_id = sound_id;
  r->params[5] = pitch;
  r->stamp = loop ? 0 : platform::TickMs();
  Publish(e);
  return -1;
}

int SndQueueListener(float rolloff, float px, float py, float pz, float fx, float fy, float fz, float tx, float ty,
                     float tz) {
  SoundEngine& e = GetSoundEngine();
  if (!e.initialised) return 0;
  SoundRequest* r = NextRecord(e);
  if (!r) return 0;
  r->code = kSoundRequestListener;
  const float params[10] = {px, py, pz, fx, fy, fz, tx, ty, tz, rolloff};
  std::copy(params, params + 10, r->params);
  r->stamp = platform::TickMs();
  Publish(e);
  return 0;
}

int SndQueueLoad(const char* name) {
  SoundEngine& e = GetSoundEngine();
  if (!e.initialised || e.effects_disabled || !FitsName(name)) return -1;
  SoundRequest* r = NextRecord(e);
  if (!r) return -1;
  std::strcpy(r->name, name);
  r->code = kSoundRequestLoad;
  // A load only saves the effect start work later; it never goes stale.
  r->stamp = 0;
  Publish(e);
  return -1;
}

// ---- streams -----------------------------------------------------------------------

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
  if (!c) return 0;
  // The sound thread moves the source and ends streams under this lock.
  SoundLock guard(GetSoundEngine().stream_lock);
  if (!c->IsStreamActive()) return 0;
  return c->GetStreamPosition();
}
