// Ogg Vorbis files made in memory with the reference encoder, for tests
// and benchmarks of the decoding side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Encodes interleaved 16-bit samples (frames x channels).
std::vector<uint8_t> MakeOgg(const std::vector<int16_t>& samples, int channels, long rate, float quality = 0.3f);
// A sine tone of the given length, half of full scale.
std::vector<int16_t> MakeTone(uint32_t frames, int channels, long rate, float hz = 440.0f);
inline std::vector<uint8_t> MakeOggTone(uint32_t frames, long rate, int channels) {
  return MakeOgg(MakeTone(frames, channels, rate), channels, rate);
}
// The pages of an Ogg file in order, each whole ("OggS", the 27-byte header
// with its segment table, the body), for tests that splice streams. Bytes
// after the last whole page are left out.
std::vector<std::vector<uint8_t>> OggPages(const std::vector<uint8_t>& file);
// Sets the checksum of every whole page found from the start, as OggPages
// finds them, so that a page edited in place is read as it stands; pages
// whose index `keep` names keep theirs.
void FixOggChecksums(std::vector<uint8_t>& file, size_t keep = SIZE_MAX);
// The file with the granule position of its last page (the frames the
// stream claims to end at) set, its checksums made whole: a damaged length.
std::vector<uint8_t> WithLastGranule(std::vector<uint8_t> file, uint64_t granule);
