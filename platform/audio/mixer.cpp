#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::audio {
namespace {

// Frames summed per pass over the buffers; the sum lives in the mixer.
constexpr uint32_t kChunkFrames = 1024;

template <uint32_t kBits>
inline float SampleAt(const uint8_t* frame, uint32_t channel) {
  if constexpr (kBits == 8) return static_cast<float>((int{frame[channel]} - 128) * 256);
  return static_cast<float>(static_cast<int16_t>(frame[channel * 2] | frame[channel * 2 + 1] << 8));
}

inline int16_t Saturate(float v) {
  const long r = std::lrint(v);
  return static_cast<int16_t>(std::clamp<long>(r, -32768, 32767));
}

}  // namespace

float GainOf(int32_t hundredths_db) {
  if (hundredths_db <= kVolumeMin) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredths_db / 2000.0));
}

Mixer::~Mixer() {
  for (Buffer* b : buffers_) delete b;
}

Buffer* Mixer::Add(Buffer* buffer) {
  buffers_.push_back(buffer);
  return buffer;
}

void Mixer::Remove(Buffer* buffer) {
  buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
  delete buffer;
}

void Mixer::Mix(int16_t* out, uint32_t frames) {
  std::lock_guard<std::mutex> guard(lock_);
  sum_.resize(kChunkFrames * 2);
  while (frames > 0) {
    const uint32_t n = std::min(frames, kChunkFrames);
    std::fill(sum_.begin(), sum_.begin() + n * 2, 0.0f);
    for (Buffer* b : buffers_)
      if (!b->primary && b->playing) MixBuffer(*b, sum_.data(), n);
    for (uint32_t i = 0; i < n * 2; ++i) out[i] = Saturate(sum_[i]);
    out += n * 2;
    frames -= n;
  }
}

namespace {

// Linear resampling: each output frame lies `phase / kMixRate` of the way from
// the cursor's frame to the next one (frame 0 again for a looping buffer, the
// same frame at the end of a one-shot). One body per sample format keeps
// the per-frame work to loads, a blend and two sums.
template <uint32_t kBits, uint32_t kChannels>
void MixFrames(Buffer& b, float* sum, uint32_t frames, float left_gain, float right_gain) {
  constexpr uint32_t kAlign = kChannels * kBits / 8;
  const uint8_t* data = b.bytes.data();
  const uint32_t rate = b.format.samples_per_sec;
  uint32_t frame = b.frame;
  uint32_t phase = b.phase;
  for (uint32_t i = 0; i < frames; ++i) {
    const uint8_t* at = data + size_t{frame} * kAlign;
    float l = SampleAt<kBits>(at, 0);
    float r = kChannels > 1 ? SampleAt<kBits>(at, 1) : l;
    if (phase) {
      const uint32_t next = frame + 1 < b.frames ? frame + 1 : (b.looping ? 0 : frame);
      const uint8_t* to = data + size_t{next} * kAlign;
      const float t = static_cast<float>(phase) / static_cast<float>(kMixRate);
      const float l1 = SampleAt<kBits>(to, 0);
      l = l + (l1 - l) * t;
      r = kChannels > 1 ? r + (SampleAt<kBits>(to, 1) - r) * t : l;
    }
    sum[i * 2] += l * left_gain;
    sum[i * 2 + 1] += r * right_gain;
    phase += rate;
    while (phase >= kMixRate) {
      phase -= kMixRate;
      if (++frame < b.frames) continue;
      frame = 0;
      if (!b.looping) {
        // A one-shot stops at its end with its cursor back at the start.
        b.frame = 0;
        b.phase = 0;
        b.playing = false;
        return;
      }
    }
  }
  b.frame = frame;
  b.phase = phase;
}

}  // namespace

// The cursor after `frames` mix frames: the steps MixFrames takes one by one,
// counted at once.
void Mixer::Advance(uint32_t frames) {
  std::lock_guard<std::mutex> guard(lock_);
  for (Buffer* b : buffers_) {
    if (b->primary || !b->playing) continue;
    const uint64_t moved = b->phase + uint64_t{frames} * b->format.samples_per_sec;
    const uint64_t steps = moved / kMixRate;
    b->phase = static_cast<uint32_t>(moved % kMixRate);
    // Steps up to the one that passes the last frame (the first step does
    // when the cursor stands at or past it).
    const uint64_t to_end = b->frame < b->frames ? b->frames - b->frame : 1;
    if (steps < to_end) {
      b->frame += static_cast<uint32_t>(steps);
    } else if (b->looping) {
      b->frame = b->frames > 0 ? static_cast<uint32_t>((steps - to_end) % b->frames) : 0;
    } else {
      b->frame = 0;
      b->phase = 0;
      b->playing = false;
    }
  }
}

void Mixer::MixBuffer(Buffer& b, float* sum, uint32_t frames) {
  const bool audible = AppActive() || (b.flags & kGlobalFocus);
  const float left = audible ? b.left_gain : 0.0f;
  const float right = audible ? b.right_gain : 0.0f;
  const bool stereo = b.format.channels > 1;
  if (b.format.bits_per_sample == 8) {
    if (stereo)
      MixFrames<8, 2>(b, sum, frames, left, right);
    else
      MixFrames<8, 1>(b, sum, frames, left, right);
  } else {
    if (stereo)
      MixFrames<16, 2>(b, sum, frames, left, right);
    else
      MixFrames<16, 1>(b, sum, frames, left, right);
  }
}

}  // namespace platform::audio
