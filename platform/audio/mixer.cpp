#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::audio {
namespace {

// Frames summed per pass over the buffers; the sum lives in the mixer.
constexpr uint32_t kChunkFrames = 1024;

inline float SampleAt(const Buffer& b, uint32_t frame, uint32_t channel) {
  const uint8_t* p = b.bytes.data() + size_t{frame} * b.format.block_align;
  if (b.format.bits_per_sample == 8) return static_cast<float>((int{p[channel]} - 128) * 256);
  return static_cast<float>(static_cast<int16_t>(p[channel * 2] | p[channel * 2 + 1] << 8));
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

// Linear resampling: each output frame lies `phase / kMixRate` of the way from
// the cursor's frame to the next one (frame 0 again for a looping buffer, the
// same frame at the end of a one-shot).
void Mixer::MixBuffer(Buffer& b, float* sum, uint32_t frames) {
  const bool audible = AppActive() || (b.flags & kGlobalFocus);
  const float left_gain = audible ? b.left_gain : 0.0f;
  const float right_gain = audible ? b.right_gain : 0.0f;
  const uint32_t right_channel = b.format.channels > 1 ? 1 : 0;
  const uint32_t rate = b.format.samples_per_sec;
  for (uint32_t i = 0; i < frames; ++i) {
    const uint32_t next = b.frame + 1 < b.frames ? b.frame + 1 : (b.looping ? 0 : b.frame);
    const float t = static_cast<float>(b.phase) / static_cast<float>(kMixRate);
    const float l0 = SampleAt(b, b.frame, 0);
    const float r0 = SampleAt(b, b.frame, right_channel);
    const float l = b.phase ? l0 + (SampleAt(b, next, 0) - l0) * t : l0;
    const float r = b.phase ? r0 + (SampleAt(b, next, right_channel) - r0) * t : r0;
    sum[i * 2] += l * left_gain;
    sum[i * 2 + 1] += r * right_gain;
    b.phase += rate;
    while (b.phase >= kMixRate) {
      b.phase -= kMixRate;
      if (++b.frame < b.frames) continue;
      b.frame = 0;
      if (!b.looping) {
        // A one-shot stops at its end with its cursor back at the start.
        b.phase = 0;
        b.playing = false;
        return;
      }
    }
  }
}

}  // namespace platform::audio
