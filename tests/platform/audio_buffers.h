// PCM formats and buffers filled with given bytes, for the audio tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/audio/audio.h"

inline platform::audio::WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  return platform::audio::WaveFormat{platform::audio::kFormatPcm, channels, rate, rate * align, align, bits};
}

// A buffer holding the bytes, with volume and pan control and the flags.
inline platform::audio::Buffer* FilledBuffer(platform::audio::Device* device, const platform::audio::WaveFormat& format,
                                             const std::vector<uint8_t>& bytes, uint32_t flags = 0) {
  namespace audio = platform::audio;
  audio::Buffer* b = audio::CreateBuffer(device, format, static_cast<uint32_t>(bytes.size()),
                                         audio::kCtrlVolume | audio::kCtrlPan | flags);
  EXPECT_NE(b, nullptr);
  audio::Region first, second;
  EXPECT_TRUE(audio::Lock(b, 0, static_cast<uint32_t>(bytes.size()), &first, &second));
  std::memcpy(first.data, bytes.data(), first.bytes);
  audio::Unlock(b, first, second);
  return b;
}
