// A sound channel: one output buffer and the source that feeds it. The
// engine owns a device channel (the output device and its primary buffer),
// two stream channels that play long files through a buffer of three
// one-second parts refilled as they play, and the effect channels.
#pragma once

#include <cstdint>

#include "platform/audio/audio.h"
#include "sound/sound_source.h"

// Attenuations run from 0 (full volume) to 10000 (silence).
constexpr int32_t kSoundSilent = 10000;
constexpr int32_t kMaxFadeOutMs = 60000;
constexpr int32_t kFadeInMs = 1000;

// The device's listener as last set: its position, velocity, front and top
// vectors and its factors.
struct SoundListener {
  float position[3];
  float velocity[3];
  float front[3];
  float top[3];
  float rolloff;
  float doppler;
  float distance;
};

class SoundChannel {
public:
  SoundChannel() = default;
  ~SoundChannel() { Release(); }
  SoundChannel(const SoundChannel&) = delete;
  SoundChannel& operator=(const SoundChannel&) = delete;

  // Without a device: opens the output device and its primary buffer (this
  // is the device channel). With one: borrows the device channel's device
  // and primary buffer, which it never releases.
  int Create(void* window, platform::audio::Device* device, platform::audio::Buffer* primary);
  void Release();
  int SetListener(float rolloff, float px, float py, float pz, float fx, float fy, float fz, float tx, float ty,
                  float tz);

  // Streams. Samples are frame numbers; the stream plays from the start
  // sample to the end sample (exclusive), looping back to the loop start.
  int StartStream(const char* name, int loop, int start_sample, int loop_start_sample, int end_sample);
  int StartStreamFadeIn(const char* name, int loop, int start_sample, int loop_start_sample, int end_sample);
  int StartStreamNoFade(const char* name, int loop, int start_sample, int loop_start_sample, int end_sample);
  int StartStreamFaded(const char* name, int loop, int start_sample, int loop_start_sample, int end_sample,
                       int fade_ms);
  int FillStreamPart(uint32_t size, uint32_t offset);
  // One timer pass: the fade step and the refill of the part behind the
  // cursor.
  void UpdateStream();
  // The play position in sample frames.
  int GetStreamPosition();
  int Stop();
  void FadeOut(int ms);
  // Applies an attenuation to the buffer: volume -10000 x (a / 10000)^3 in
  // hundredths of a decibel. Unless forced, only while the channel plays.
  void SetAttenuation(int attenuation, int force);
  // Makes the attenuation the channel's current one and applies it.
  void SetVolume(int attenuation);
  int IsPlaying();

  // Effects. Every start loads the file into the sound-data cache, copies
  // it into a new buffer and plays it once or looping, flat at the volume
  // or placed in the world. 1, or 0 when it does not start.
  int PlayEffect(const char* name, int loop, float x, float y, float z, int placement_mode, float volume,
                 float distance_scale, int sound_id, float pitch);
  // The placed model: attenuation from the distance to the listener, pan
  // from the direction against the listener's front.
  void ApplySpatial();
  // A placed effect moves (flat ones keep still).
  void SetEffectPosition(float x, float y, float z);
  // The listener moved: a placed effect follows.
  void Update3D();
  // A placed effect keeps the volume for its next update; a flat one plays
  // at volume^2.5 at once.
  void SetEffectVolume(float volume);

  platform::audio::Device* Device() const { return device_; }
  platform::audio::Buffer* Primary() const { return primary_; }
  platform::audio::Buffer* Buffer() const { return buffer_; }
  int CurrentAttenuation() const { return current_attenuation_; }
  bool IsStreamActive() const { return stream_active_ != 0; }
  const char* Name() const { return name_; }
  int32_t SoundId() const { return sound_id_; }
  bool IsPlaced() const { return placed_ != 0; }
  float EffectVolume() const { return volume_; }
  uint32_t StartTick() const { return start_tick_; }

private:
  void FadeTo(int attenuation, int ms);
  void FillRegion(uint8_t* out, uint32_t bytes, uint32_t offset);
  void MarkDataEnd(uint32_t end);
  uint32_t PartBytes() const { return buffer_format_.avg_bytes_per_sec; }

  SoundSource source_;
  // Effects.
  float position_[3] = {};
  float volume_ = 0.0f;
  float distance_scale_ = 0.0f;
  int32_t sound_id_ = 0;
  int32_t placed_ = 0;
  int32_t stream_active_ = 0;
  int32_t effect_active_ = 0;
  // Streams: header-inclusive end and loop start positions.
  int32_t loop_ = 0;
  int32_t end_position_ = 0;
  int32_t loop_start_ = 0;
  int32_t current_attenuation_ = 0;
  int32_t fade_target_ = 0;
  int32_t fade_stop_at_end_ = 0;
  uint32_t fade_last_tick_ = 0;
  int32_t fade_remaining_ = 0;
  // Which parts have been refilled this lap (1) or are due (0).
  int32_t parts_[3] = {};
  // A one-shot stream whose data has run out ends once the part that holds
  // the last of it has played: that part, and whether the cursor reached it.
  int32_t data_end_part_ = -1;
  bool data_end_reached_ = false;
  uint32_t start_tick_ = 0;
  platform::audio::WaveFormat buffer_format_;
  uint8_t header_[kSoundHeaderBytes] = {};
  char name_[256] = {};
  int32_t play_cursor_ = 0;
  bool started_once_ = false;

  platform::audio::Device* device_ = nullptr;
  bool device_borrowed_ = false;
  platform::audio::Buffer* primary_ = nullptr;
  bool primary_borrowed_ = false;
  platform::audio::Buffer* buffer_ = nullptr;
  SoundListener listener_ = {};
  bool has_listener_ = false;
};
