#include "sound/sound_channel.h"

#include <algorithm>
#include <cstring>

#include "sound/sound_engine.h"
#include "sound/sound_host.h"

namespace audio = platform::audio;

namespace {

bool SameFormat(const audio::WaveFormat& a, const audio::WaveFormat& b) {
  return a.format_tag == b.format_tag && a.channels == b.channels && a.samples_per_sec == b.samples_per_sec &&
         a.avg_bytes_per_sec == b.avg_bytes_per_sec && a.block_align == b.block_align &&
         a.bits_per_sample == b.bits_per_sample;
}

}  // namespace

int SoundChannel::Create(void*, audio::Device* device, audio::Buffer* primary) {
  Release();
  if (device) {
    device_ = device;
    device_borrowed_ = true;
    primary_ = primary;
    primary_borrowed_ = true;
    return 1;
  }
  device_ = audio::OpenDevice();
  if (!device_) return 0;
  primary_ = audio::CreatePrimaryBuffer(device_);
  if (!primary_) {
    audio::CloseDevice(device_);
    device_ = nullptr;
    return 0;
  }
  audio::SetFormat(primary_, audio::WaveFormat{audio::kFormatPcm, 2, 44100, 176400, 4, 16});
  audio::WaveFormat read_back;
  audio::GetFormat(primary_, &read_back);
  // The mix has no 3D listener of its own: the listener is kept here for
  // the engine's own placement model.
  listener_ = SoundListener{{0, 0, 0}, {0, 0, 0}, {0, -1, 0}, {0, 0, 1}, 0.2f, 1.0f, 1.0f};
  has_listener_ = true;
  audio::Restore(primary_);
  audio::Play(primary_, true);
  return 1;
}

void SoundChannel::Release() {
  has_listener_ = false;
  Stop();
  source_.Close();
  audio::ReleaseBuffer(buffer_);
  buffer_ = nullptr;
  if (primary_ && !primary_borrowed_) {
    audio::Stop(primary_);
    audio::ReleaseBuffer(primary_);
  }
  if (device_ && !device_borrowed_) audio::CloseDevice(device_);
  primary_ = nullptr;
  device_ = nullptr;
  primary_borrowed_ = false;
  device_borrowed_ = false;
  stream_active_ = 0;
  effect_active_ = 0;
  started_once_ = false;
}

int SoundChannel::SetListener(float rolloff, float px, float py, float pz, float fx, float fy, float fz, float tx,
                              float ty, float tz) {
  if (!has_listener_) return 1;
  listener_.rolloff = rolloff;
  listener_.doppler = 1.0f;
  std::fill(std::begin(listener_.velocity), std::end(listener_.velocity), 0.0f);
  const bool no_front = fx == 0.0f && fy == 0.0f && fz == 0.0f;
  const float position[3] = {px, py, pz};
  const float front[3] = {no_front ? 0.0f : fx, no_front ? -1.0f : fy, no_front ? 0.0f : fz};
  const float top[3] = {tx, ty, tz == 0.0f ? -1.0f : tz};
  std::copy(position, position + 3, listener_.position);
  std::copy(front, front + 3, listener_.front);
  std::copy(top, top + 3, listener_.top);
  // The engine's copy is what the placed effects follow (under the effect
  // lock); element by element, so that the race build sees every store.
  SoundEngine& engine = GetSoundEngine();
  for (int i = 0; i < 3; ++i) {
    engine.listener_position[i] = position[i];
    engine.listener_front[i] = front[i];
  }
  return 1;
}

int SoundChannel::StartStream(const char* name, int loop, int start_sample, int loop_start_sample, int end_sample) {
  if (!device_ || !primary_) return 0;
  if (IsPlaying()) Stop();
  // A fade left from an earlier stream (a fade-out cut short by a stop)
  // must not act on this one.
  fade_remaining_ = 0;
  if (end_sample == 0) return 0;
  if (!started_once_) {
    started_once_ = true;
    if (!audio::CanSuggestAdpcm()) GetSoundEngine().effects_disabled = 1;
  }
  if (!source_.Open(name) || !source_.GetFormat(header_)) {
    source_.Close();
    return 0;
  }
  const audio::WaveFormat file = SoundHeaderFormat(header_);
  audio::WaveFormat format;
  // A compressed file keeps its tag, which the buffer refuses.
  format.format_tag = file.format_tag;
  format.channels = file.channels > 1 ? 2 : 1;
  format.samples_per_sec = file.samples_per_sec;
  format.block_align = file.block_align;
  format.bits_per_sample = file.bits_per_sample;
  format.avg_bytes_per_sec = format.block_align * format.samples_per_sec;
  if (!audio::IsBufferFormat(format)) {
    source_.Close();
    return 0;
  }
  // The buffer holds three parts of the stream's own rate and size: a stream
  // of another format needs a buffer of its own.
  if (buffer_ && !SameFormat(format, buffer_format_)) {
    audio::ReleaseBuffer(buffer_);
    buffer_ = nullptr;
  }
  const uint32_t part = format.avg_bytes_per_sec;
  if (!buffer_) {
    const uint32_t flags = audio::kCtrlPan | audio::kCtrlVolume | (GetSoundHost().GetSettingByte(kSettingSoundFocus) != 0 ? audio::kGlobalFocus : 0);
    buffer_ = audio::CreateBuffer(device_, format, 3 * part, flags);
    if (!buffer_) {
      source_.Close();
      return 0;
    }
  }
  buffer_format_ = format;
  std::strncpy(name_, name, sizeof name_ - 1);
  const auto bytes = [&](int sample) {
    return int64_t{format.bits_per_sample} * std::max(sample, 0) / 8 * format.channels;
  };
  const int64_t end = std::min<int64_t>(bytes(end_sample), source_.TotalLength()) + kSoundHeaderBytes;
  if (end <= kSoundHeaderBytes) {
    source_.Close();
    return 0;
  }
  end_position_ = static_cast<int32_t>(end);
  loop_start_ = static_cast<int32_t>(std::min<int64_t>(bytes(loop_start_sample), INT32_MAX - kSoundHeaderBytes));
  source_.Seek(static_cast<int32_t>(std::min<int64_t>(bytes(start_sample), end - kSoundHeaderBytes)) +
               kSoundHeaderBytes);
  loop_ = loop;
  data_end_part_ = -1;
  data_end_reached_ = false;
  audio::SetPlayPosition(buffer_, 0);
  FillStreamPart(2 * part, 0);
  parts_[0] = 1;
  parts_[1] = 1;
  parts_[2] = 0;
  stream_active_ = 1;
  audio::Restore(buffer_);
  audio::Restore(primary_);
  // The buffer starts at the channel's level, not at whatever it had last.
  SetAttenuation(current_attenuation_, 1);
  audio::Play(buffer_, true);
  return 1;
}

int SoundChannel::StartStreamFadeIn(const char* name, int loop, int start_sample, int loop_start_sample,
                                    int end_sample) {
  return StartStreamFaded(name, loop, start_sample, loop_start_sample, end_sample, kFadeInMs);
}

int SoundChannel::StartStreamNoFade(const char* name, int loop, int start_sample, int loop_start_sample,
                                    int end_sample) {
  return StartStreamFaded(name, loop, start_sample, loop_start_sample, end_sample, 0);
}

int SoundChannel::StartStreamFaded(const char* name, int loop, int start_sample, int loop_start_sample,
                                   int end_sample, int fade_ms) {
  SetVolume(kSoundSilent);
  const int started = StartStream(name, loop, start_sample, loop_start_sample, end_sample);
  if (!started) return 0;
  const int level = GetSoundEngine().stream_attenuation;
  if (fade_ms == 0)
    SetVolume(level);
  else
    FadeTo(level, fade_ms);
  return started;
}

void SoundChannel::FadeTo(int attenuation, int ms) {
  fade_target_ = attenuation;
  fade_stop_at_end_ = 0;
  fade_remaining_ = ms;
  fade_last_tick_ = platform::TickMs();
}

int SoundChannel::FillStreamPart(uint32_t size, uint32_t offset) {
  audio::Restore(buffer_);
  audio::Region first;
  audio::Region second;
  if (!audio::Lock(buffer_, offset, size, &first, &second)) return 0;
  FillRegion(first.data, first.bytes, offset);
  if (second.data) FillRegion(second.data, second.bytes, 0);
  audio::Unlock(buffer_, first, second);
  return 1;
}

// Fills bytes at a buffer offset from the source. A looping stream goes
// back to its loop start as often as the part needs; a one-shot pads with
// silence once its data is over and remembers the part that holds its end.
// A short read (a stream that decodes less than it promised) ends the data
// where it stopped; so does a loop whose source cannot go back before the
// end (a damaged stream whose seek fails or lands past it), which would
// otherwise seek for ever. Audio that nobody hears is passed over instead
// of decoded, and silence takes its place: the positions, loops and ends
// come out the same.
void SoundChannel::FillRegion(uint8_t* out, uint32_t bytes, uint32_t offset) {
  const bool heard = audio::IsHeard(device_);
  uint32_t done = 0;
  while (done < bytes) {
    const int32_t at = source_.Tell();
    if (at >= end_position_) {
      if (loop_ && loop_start_ + kSoundHeaderBytes < end_position_ &&
          source_.Seek(loop_start_ + kSoundHeaderBytes) != 0 && source_.Tell() < end_position_)
        continue;
      std::memset(out + done, 0, bytes - done);
      MarkDataEnd(offset + done);
      return;
    }
    const uint32_t want = std::min<uint32_t>(bytes - done, static_cast<uint32_t>(end_position_ - at));
    int32_t got = 0;
    if (heard) {
      got = std::max(source_.Read(out + done, static_cast<int32_t>(want)), 0);
    } else {
      got = std::max(source_.Skip(static_cast<int32_t>(want)), 0);
      std::memset(out + done, 0, want);
    }
    done += static_cast<uint32_t>(got);
    if (static_cast<uint32_t>(got) < want) end_position_ = source_.Tell();
    if (source_.Tell() >= end_position_ && !(loop_ && loop_start_ + kSoundHeaderBytes < end_position_))
      MarkDataEnd(offset + done);
  }
}

// `end` is the buffer offset just past the last byte of data.
void SoundChannel::MarkDataEnd(uint32_t end) {
  if (data_end_part_ >= 0) return;
  const uint32_t part = PartBytes();
  data_end_part_ = static_cast<int32_t>((end + 3 * part - 1) / part % 3);
  // A stream with no data at all has nothing to wait for.
  if (end == 0 && !stream_active_) data_end_reached_ = true;
}

void SoundChannel::UpdateStream() {
  if (!device_ || !primary_ || !buffer_ || !stream_active_) return;
  if (fade_remaining_ != 0) {
    const uint32_t now = platform::TickMs();
    const int64_t dt = static_cast<uint32_t>(now - fade_last_tick_);
    fade_last_tick_ = now;
    const int64_t left = fade_remaining_ - dt;
    if (left <= 0) {
      fade_remaining_ = 0;
      if (fade_stop_at_end_) {
        Stop();
        return;
      }
      SetVolume(fade_target_);
    } else {
      const int64_t before = fade_remaining_;
      fade_remaining_ = static_cast<int32_t>(left);
      SetVolume(static_cast<int>(current_attenuation_ + (fade_target_ - current_attenuation_) * dt / before));
    }
  }
  uint32_t cursor = 0;
  audio::GetPlayPosition(buffer_, &cursor);
  play_cursor_ = static_cast<int32_t>(cursor);
  const uint32_t part = PartBytes();
  const int k = static_cast<int>(std::min<uint32_t>(cursor / part, 2));
  if (data_end_part_ >= 0) {
    if (k == data_end_part_) {
      data_end_reached_ = true;
    } else if (data_end_reached_) {
      Stop();
      return;
    }
  }
  const int behind = (k + 2) % 3;
  if (!parts_[behind]) {
    // A failed lock leaves the old audio in the part until the next lap.
    FillStreamPart(part, static_cast<uint32_t>(behind) * part);
    parts_[behind] = 1;
    parts_[k] = 0;
  }
}

int SoundChannel::GetStreamPosition() {
  const int64_t part = PartBytes();
  if (!buffer_ || part == 0) return 0;
  uint32_t cursor = 0;
  audio::GetPlayPosition(buffer_, &cursor);
  const int64_t c = cursor;
  int64_t q = source_.Tell();
  if (q < 2 * part) q += end_position_;
  const int k = static_cast<int>(std::min<int64_t>(c / part, 2));
  const int before = (k + 2) % 3;
  // Parts of data ahead of the cursor's part: two, or three once the part
  // behind it has been refilled.
  const int64_t ahead = (k + 2 + parts_[before]) * part - c;
  return static_cast<int>((q - ahead) / buffer_format_.channels * 8 / buffer_format_.bits_per_sample);
}

int SoundChannel::Stop() {
  if (!device_ || !primary_ || !buffer_ || !IsPlaying()) return 0;
  audio::Stop(buffer_);
  if (stream_active_) source_.Close();
  stream_active_ = 0;
  effect_active_ = 0;
  data_end_part_ = -1;
  data_end_reached_ = false;
  return 1;
}

void SoundChannel::FadeOut(int ms) {
  fade_target_ = kSoundSilent;
  fade_stop_at_end_ = 1;
  fade_remaining_ = std::clamp(ms, 1, kMaxFadeOutMs);
  fade_last_tick_ = platform::TickMs();
}

void SoundChannel::SetAttenuation(int attenuation, int force) {
  const int a = std::clamp(attenuation, 0, kSoundSilent);
  if (!force && !IsPlaying()) return;
  const double f = a / 10000.0;
  audio::SetVolume(buffer_, static_cast<int32_t>(-10000.0 * f * f * f));
}

void SoundChannel::SetVolume(int attenuation) {
  current_attenuation_ = attenuation;
  SetAttenuation(attenuation, 0);
}

int SoundChannel::IsPlaying() {
  if (!buffer_) return 0;
  const uint32_t status = audio::GetStatus(buffer_);
  if (status & audio::kStatusLost) audio::Restore(buffer_);
  if (stream_active_) return 1;
  return effect_active_ && (status & (audio::kStatusPlaying | audio::kStatusLooping)) &&
                 !(status & audio::kStatusTerminated)
             ? 1
             : 0;
}
