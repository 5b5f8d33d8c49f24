// The effect channels: short sounds (sound effects and voices) started by
// request on the sound thread, then addressed by their sound id or by the
// base name of their file. Everything here runs under the effect lock.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/sound_cache.h"
#include "sound/sound_channel.h"
#include "sound/sound_engine.h"

namespace audio = platform::audio;

namespace {

// A pitch factor other than 0 is held between these two, so a sound runs at a quarter to four
// times its file's rate before the rate limits apply.
constexpr double kMinPitch = 0.25;
constexpr double kMaxPitch = 4.0;
// The placed model: silent from distance x distance scale = 800 on; the
// level divisor keeps a sound at the listener at 8/11 of full volume.
constexpr double kPlacedRange = 800.0;
constexpr double kPlacedDivisor = 11.0;
// One unit of level is worth 100 of attenuation: at the listener 800 / 11 = 72.7 leaves 10000 -
// 7272 = about 2727, which the cubic curve in SetAttenuation turns into roughly -2 dB.
constexpr double kLevelToAttenuation = 100.0;
constexpr double kPanShape = 1.6 * 1500.0;
constexpr double kPanLimit = 10000.0;

// Truncated toward zero into lo..hi; lo for a value that is not a number.
int32_t TruncateInto(double v, double lo, double hi) {
  // The negated test also catches a value that is not a number; both bounds must be settled before
  // the cast, because converting a double that does not fit the integer is undefined.
  if (!(v > lo)) return static_cast<int32_t>(lo);
  if (v >= hi) return static_cast<int32_t>(hi);
  return static_cast<int32_t>(v);
}

// The buffer rate of a file played at a pitch factor (0: its own rate).
uint32_t PitchedRate(uint32_t rate, float pitch) {
  if (pitch == 0.0f) return std::clamp(rate, audio::kMinRate, audio::kMaxRate);
  // Negated again, so a negative pitch or one that is not a number becomes 0.25.
  const double factor = !(pitch >= kMinPitch) ? kMinPitch : std::min<double>(pitch, kMaxPitch);
  // The added 0.5 makes the truncation round to nearest: 22050 at 1.25 is 27562.5 and gives 27563.
  return static_cast<uint32_t>(TruncateInto(rate * factor + 0.5, audio::kMinRate, audio::kMaxRate));
}

// StartStream can set effects_disabled while the engine runs, so this is asked at every operation
// and not just once at start-up.
bool EffectsAllowed(const SoundEngine& e) { return e.initialised && !e.effects_disabled; }

}  // namespace

// ---- the channel ---------------------------------------------------------------

int SoundChannel::PlayEffect(const char* name, int loop, float x, float y, float z, int placement_mode,
                             float volume, float distance_scale, int sound_id, float pitch) {
  if (!device_ || !primary_) return 0;
  // SndLoadFile takes and drops the load lock itself, so the file is read without it. The load
  // lock is always taken inside the effect lock here; code that nests them the other way round
  // could deadlock.
  const int slot = SndLoadFile(name);
  if (slot < 0) return 0;
  SoundEngine& engine = GetSoundEngine();
  const SoundDataCache::Slot& cached = GetSoundDataCache().slots[slot];
  {
    SoundLock guard(engine.load_lock);
    // A slot comes back without data when its block could not be allocated. The header is copied
    // under the same lock, so that format and size belong to the data just seen.
    if (!cached.data) return 0;
    std::memcpy(header_, cached.header, sizeof header_);
  }
  std::strncpy(name_, name, sizeof name_ - 1);
  name_[sizeof name_ - 1] = '\0';
  const uint32_t size = SoundHeaderDataBytes(header_);
  const audio::WaveFormat file = SoundHeaderFormat(header_);
  audio::WaveFormat format;
  format.format_tag = audio::kFormatPcm;
  format.channels = file.channels > 1 ? 2 : 1;
  // Pitch is done by the buffer's rate alone: at 2.0 the sound is an octave higher and lasts half
  // as long. The bytes per second below must follow from this rate, not from the file's.
  format.samples_per_sec = PitchedRate(file.samples_per_sec, pitch);
  format.block_align = file.block_align;
  format.bits_per_sample = file.bits_per_sample;
  format.avg_bytes_per_sec = format.block_align * format.samples_per_sec;

  // Every start makes a buffer of its own format and size.
  if (buffer_) {
    audio::Stop(buffer_);
    effect_active_ = 0;
    audio::ReleaseBuffer(buffer_);
    buffer_ = nullptr;
  }
  buffer_ = audio::CreateBuffer(device_, format, size, audio::kCtrlPan | audio::kCtrlVolume);
  if (!buffer_) return 0;
  buffer_format_ = format;
  volume_ = volume;
  distance_scale_ = distance_scale;
  sound_id_ = sound_id;
  placed_ = 0;

  audio::Region first;
  audio::Region second;
  if (!audio::Lock(buffer_, 0, size, &first, &second)) {
    audio::ReleaseBuffer(buffer_);
    buffer_ = nullptr;
    effect_active_ = 0;
    start_tick_ = 0;
    return 0;
  }
  {
    SoundLock guard(engine.load_lock);
    // The slot is refilled only on this thread, but a copy never reads past
    // the block it finds.
    const uint8_t* data = cached.data;
    uint32_t left = data ? std::min(size, SoundHeaderDataBytes(cached.header)) : 0;
    for (const audio::Region& region : {first, second}) {
      if (!region.data) continue;
      const uint32_t copied = std::min(left, region.bytes);
      if (copied) std::memcpy(region.data, data, copied);
      // Bytes the block does not cover are overwritten so that the buffer never plays whatever its
      // memory held; in 16-bit samples they read as -1, next to silence.
      std::memset(region.data + copied, 0xFF, region.bytes - copied);
      data += copied;
      left -= copied;
    }
  }
  audio::Unlock(buffer_, first, second);

  if (placement_mode == kPlacementPlaced) {
    position_[0] = x;
    position_[1] = y;
    position_[2] = z;
    placed_ = 1;
    ApplySpatial();
  } else {
    // Forced, because effect_active_ is still 0 and SetAttenuation would otherwise ignore the
    // call; the level has to be in place before Play. Volume 0.5 gives attenuation 5000, which is
    // -12.5 dB.
    SetAttenuation(TruncateInto(kSoundSilent * (1.0 - volume), 0, kSoundSilent), 1);
  }
  audio::Restore(buffer_);
  audio::Play(buffer_, loop != 0);
  start_tick_ = platform::TickMs();
  effect_active_ = 1;
  return 1;
}

void SoundChannel::ApplySpatial() {
  if (!placed_ || !buffer_) return;
  const SoundEngine& engine = GetSoundEngine();
  const float* listener = engine.listener_position;
  const float* front = engine.listener_front;
  const double dx = static_cast<double>(position_[0]) - listener[0];
  const double dy = static_cast<double>(position_[1]) - listener[1];
  const double dz = static_cast<double>(position_[2]) - listener[2];
  const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  // At distance 250 and scale 1 the level is 550 / 11 = 50 and the attenuation 5000; volume 0.5
  // then halves what is left of the sound, giving 7500. Past the range the level turns negative
  // and the clamp holds it at silence.
  const double level = (kPlacedRange - distance * distance_scale_) / kPlacedDivisor;
  const double distance_attenuation = std::clamp(kSoundSilent - kLevelToAttenuation * level, 0.0, 10000.0);
  SetAttenuation(TruncateInto(kSoundSilent - (kSoundSilent - distance_attenuation) * volume_, 0, kSoundSilent), 1);
  // To the right of the front pans right, up to 1.6 x 1500.
  const double s = std::sin(std::atan2(dx, dy) - std::atan2(double{front[0]}, double{front[1]}));
  // Squaring loses the sign, so copysign puts the side back. A source 90 degrees to the right pans
  // 2400, one at 30 degrees 600, and one straight ahead or behind 0. Height counts for the
  // distance but not for the pan.
  const double pan = std::copysign(kPanShape * s * s, s);
  audio::SetPan(buffer_, TruncateInto(pan, -kPanLimit, kPanLimit));
}

void SoundChannel::SetEffectPosition(float x, float y, float z) {
  if (!placed_) return;
  position_[0] = x;
  position_[1] = y;
  position_[2] = z;
  ApplySpatial();
}

void SoundChannel::Update3D() { ApplySpatial(); }

void SoundChannel::SetEffectVolume(float volume) {
  const float v = !(volume > 0.0f) ? 0.0f : std::min(volume, 1.0f);
  // The stored volume is heard at the next ApplySpatial, so set it before the position when both
  // change in one pass.
  if (placed_) {
    volume_ = v;
    return;
  }
  // The power makes low volumes drop fast: 0.5 becomes 0.177, hence attenuation 8232.
  volume_ = std::pow(v, 2.5f);
  SetAttenuation(TruncateInto(kSoundSilent * (1.0 - volume_), 0, kSoundSilent), 1);
}

// ---- the engine's effect operations ------------------------------------------------

int SndStartEffect(const char* name, float x, float y, float z, int placement_mode, int loop, float volume,
                   int unique, float distance_scale, int sound_id, float pitch) {
  SoundEngine& e = GetSoundEngine();
  SoundLock guard(e.effect_lock);
  if (!EffectsAllowed(e) || !name) return -1;
  if (unique) {
    // The whole name is compared, directory and extension included, unlike the operations that go
    // by base name.
    for (SoundChannel& c : e.effects)
      if (c.IsPlaying() && std::strcmp(c.Name(), name) == 0) return -1;
  }
  // The first idle channel takes the sound; a playing one is never cut off, so with all channels
  // busy the request is dropped.
  for (int i = 0; i < kEffectChannels; ++i) {
    if (e.effects[i].IsPlaying()) continue;
    e.effects[i].PlayEffect(name, loop, x, y, z, placement_mode, volume, distance_scale, sound_id, pitch);
    return i;
  }
  return -1;
}

namespace {

// Runs the action on every playing effect channel with the id; false when
// effects are off.
template <typename Action>
bool ForEachWithId(int sound_id, Action action) {
  SoundEngine& e = GetSoundEngine();
  SoundLock guard(e.effect_lock);
  if (!EffectsAllowed(e)) return false;
  // Several channels may share an id and all of them get the action. The result does not tell
  // whether one matched.
  for (SoundChannel& c : e.effects)
    if (c.IsPlaying() && c.SoundId() == sound_id) action(c);
  return true;
}

bool HasBaseName(const SoundChannel& c, const char* base_name) {
  char own[kSoundNameChars];
  SndBaseName(own, sizeof own, c.Name());
  return std::strcmp(own, base_name) == 0;
}

}  // namespace

// A null coordinate counts as 0, not as unchanged.
int SndSetEffectParams(int sound_id, const float* x, const float* y, const float* z, const float*, const float*,
                       const float*) {
  const float px = x ? *x : 0.0f;
  const float py = y ? *y : 0.0f;
  const float pz = z ? *z : 0.0f;
  return ForEachWithId(sound_id, [&](SoundChannel& c) { c.SetEffectPosition(px, py, pz); }) ? 1 : 0;
}

int SndSetEffectVolume(int sound_id, float volume) {
  return ForEachWithId(sound_id, [&](SoundChannel& c) { c.SetEffectVolume(volume); }) ? 1 : 0;
}

int SndStopEffect(int sound_id) {
  return ForEachWithId(sound_id, [](SoundChannel& c) { c.Stop(); }) ? 1 : 0;
}

int SndIsIdPlaying(int sound_id) {
  bool playing = false;
  // The flag is needed because ForEachWithId also returns true when no channel has the id.
  ForEachWithId(sound_id, [&](SoundChannel&) { playing = true; });
  return playing ? 1 : 0;
}

int SndStopAllEffects() {
  SoundEngine& e = GetSoundEngine();
  SoundLock guard(e.effect_lock);
  // Only initialisation is asked for, so sounds already playing can be stopped even after effects
  // were disabled.
  if (!e.initialised) return 0;
  for (SoundChannel& c : e.effects)
    if (c.IsPlaying()) c.Stop();
  return 0;
}

int SndCountPlaying(const char* base_name) {
  SoundEngine& e = GetSoundEngine();
  SoundLock guard(e.effect_lock);
  if (!EffectsAllowed(e) || !base_name) return 0;
  int count = 0;
  for (SoundChannel& c : e.effects)
    if (c.IsPlaying() && HasBaseName(c, base_name)) ++count;
  return count;
}

int SndStopEffectsByName(const char* base_name, int count, int, int newest_first) {
  SoundEngine& e = GetSoundEngine();
  SoundLock guard(e.effect_lock);
  if (!EffectsAllowed(e) || !base_name) return 0;
  // Each pass stops one sound, which takes it out of the next search. With starts at 100, 200 and
  // 300 ms, a count of 2 and newest_first, those of 300 and 200 stop. On equal ticks the lower
  // channel goes first.
  for (int n = 0; n < count; ++n) {
    SoundChannel* chosen = nullptr;
    for (SoundChannel& c : e.effects) {
      if (!c.IsPlaying() || !HasBaseName(c, base_name)) continue;
      if (!chosen || (newest_first ? c.StartTick() > chosen->StartTick() : c.StartTick() < chosen->StartTick()))
        chosen = &c;
    }
    if (!chosen) break;
    chosen->Stop();
  }
  return 1;
}

void SndBaseName(char* out, size_t out_size, const char* path) {
  if (!out || out_size == 0) return;
  out[0] = '\0';
  if (!path) return;
  const char* start = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') start = p + 1;
  const char* dot = std::strrchr(start, '.');
  // The dot is sought after the last separator, so one in a directory name does no harm, and a
  // leading dot is kept as part of the name: a/b.c/door.wav gives door.
  const size_t length = dot && dot > start ? static_cast<size_t>(dot - start) : std::strlen(start);
  // A name too long is cut to leave room for the terminator: with out_size 8, explosion becomes
  // explosi.
  const size_t kept = std::min(length, out_size - 1);
  std::memcpy(out, start, kept);
  out[kept] = '\0';
}
