// Ogg Vorbis files made in memory with the reference encoder, for tests
// and benchmarks of the decoding side.
#pragma once

#include <cstdint>
#include <vector>

// Encodes interleaved 16-bit samples (frames x channels).
std::vector<uint8_t> MakeOgg(const std::vector<int16_t>& samples, int channels, long rate, float quality = 0.3f);
// A sine tone of the given length, half of full scale.
std::vector<int16_t> MakeTone(uint32_t frames, int channels, long rate, float hz = 440.0f);
inline std::vector<uint8_t> MakeOggTone(uint32_t frames, long rate, int channels) {
  return MakeOgg(MakeTone(frames, channels, rate), channels, rate);
}
