// SoundSource and OggSource on Ogg Vorbis files: opened, read at the start,
// across odd positions and around the end with seeks and tells, loaded into
// the sound-data cache, then played as a stream and as an effect on the
// headless audio. A stream states a 16-bit PCM format and a length of whole
// frames; a read never delivers more than asked and leaves silence after
// what it decoded.
//
// Decoding is bounded per input: reads of a few KiB, whole reads only of
// streams that claim at most a few seconds, and loops of streams at least
// 2048 samples long, so that the time goes to this code and not to the
// decoder.
//
// Input: three control bytes (FuzzSound::Play), a mode byte, then the file.
// Unless mode bit 0 is set, the checksum of every page but the second is set
// here, so that the fuzzer's edits to the stream's format, lengths and audio
// are decoded rather than skipped. The second page holds the codebooks,
// which only the decoder reads: edits to it stay refused by their checksum,
// as the installed decoder divides by zero on some damaged codebooks.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/sound_world.h"
#include "sound/sound_cache.h"
#include "sound/sound_source.h"
#include "tests/support/ogg_writer.h"

namespace {

constexpr size_t kControlBytes = 4;
constexpr int32_t kPieceBytes = 4096;
// Four seconds of 16-bit stereo at 44,100 Hz.
constexpr int32_t kWholeReadBytes = 705600;
constexpr int kLoopStep = 512;
// The page of the writer's files that holds the comments and the codebooks.
constexpr size_t kCodebookPage = 1;

bool Silent(const uint8_t* bytes, size_t count) {
  return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0; });
}

void ReadAt(SoundSource& source, int32_t position, int32_t size) {
  // An intact stream lands on the frame asked for; a damaged one wherever
  // its decoder finds itself (a loop over it must not count on the place).
  source.Seek(position);
  FuzzCheck(source.Tell() >= kSoundHeaderBytes, "a position before the first sample");
  FuzzRoom room(static_cast<uint32_t>(size));
  std::memset(room.Data(), 0xAB, room.Size());
  const int32_t got = source.Read(room.Data(), size);
  FuzzCheck(got >= 0 && got <= size && Silent(room.Data() + got, static_cast<size_t>(size - got)),
            "a read delivers more than asked, or no silence after what it decoded");
  FuzzCheck(source.Tell() >= kSoundHeaderBytes, "a position before the first sample");
}

void CheckSource(const char* path) {
  SoundSource source;
  if (source.Open(path) == 0) return;
  uint8_t header[kSoundHeaderBytes];
  FuzzCheck(source.GetFormat(header) == 1, "an open source has no format");
  const platform::audio::WaveFormat f = SoundHeaderFormat(header);
  const int32_t total = source.TotalLength();
  FuzzCheck(f.format_tag == platform::audio::kFormatPcm && f.bits_per_sample == 16 && f.channels >= 1 &&
                f.block_align == 2 * f.channels && f.samples_per_sec >= 1,
            "a decoded stream states another format than 16-bit PCM");
  FuzzCheck(total >= 0 && total % f.block_align == 0 && SoundHeaderDataBytes(header) == static_cast<uint32_t>(total) &&
                total <= INT32_MAX - kSoundHeaderBytes,
            "a stream's length is not whole frames within a position's range");
  FuzzCheck(source.Tell() == kSoundHeaderBytes, "a stream opens away from its first sample");

  const int64_t end = int64_t{kSoundHeaderBytes} + total;
  for (const int64_t position : {int64_t{44}, int64_t{45}, int64_t{0}, int64_t{44} + 4 * f.block_align + 1, end - 4, end, end + 100})
    ReadAt(source, static_cast<int32_t>(std::min<int64_t>(position, INT32_MAX)), kPieceBytes);
  if (total <= kWholeReadBytes) ReadAt(source, kSoundHeaderBytes, total + 8);
}

}  // namespace

void FuzzSetUp() { FuzzSound::SetUp(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  const struct {
    uint32_t frames;
    long rate;
    int channels;
    uint8_t control[kControlBytes];
  } tones[] = {
      {4000, 22050, 1, {0x00, 0, 0, 0}},
      {3000, 44100, 2, {0x13, 1, 2, 0}},
      {800, 8000, 1, {0x2E, 3, 0, 1}},
      {1500, 11025, 3, {0x45, 0, 1, 0}},
  };
  for (const auto& t : tones) {
    const std::vector<uint8_t> ogg = MakeOggTone(t.frames, t.rate, t.channels);
    std::vector<uint8_t> seed(t.control, t.control + kControlBytes);
    seed.insert(seed.end(), ogg.begin(), ogg.end());
    seeds.Add(seed);
    // Cut short in its last page.
    seed.resize(seed.size() - 40);
    seeds.Add(seed);
  }
}

void FuzzInput(const uint8_t* data, size_t size) {
  if (size < kControlBytes) return;
  std::vector<uint8_t> file(data + kControlBytes, data + size);
  if ((data[3] & 1) == 0) FixOggChecksums(file, kCodebookPage);
  const FuzzFile mounted("ogg/a.ogg", AsText(file));
  const std::string path = FuzzPath("ogg/a.ogg");
  CheckSource(path.c_str());
  SndLoadFile(path.c_str());
  FuzzSound::Play(path.c_str(), data, kLoopStep);
  FuzzSound::EndSounds();
}
