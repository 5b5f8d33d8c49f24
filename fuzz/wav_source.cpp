// SoundSource on WAV files: opened loose and as an entry of a sound archive
// (followed there by bytes of another entry), read across the header
// boundary and around the end with seeks and tells, loaded into the
// sound-data cache, then played as a stream and as an effect on the headless
// audio. What a source delivers is what the file holds: the header image,
// then the bytes from the first sample on, never a byte past the entry.
//
// Input: three control bytes (FuzzSound::Play), then the file.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/sys/byte_order.h"
#include "fuzz/harness.h"
#include "fuzz/sound_world.h"
#include "sound/sound_cache.h"
#include "sound/sound_engine.h"
#include "sound/sound_source.h"
#include "tests/support/sound_writer.h"

namespace {

constexpr size_t kControlBytes = 3;
// Fills the archive after the entry: a read past it would deliver these.
constexpr uint8_t kBeyond = 0xA5;

// The file's bytes and where its samples start, as an open source states
// them; what a read at a header-inclusive position must deliver.
struct WavModel {
  std::string_view file;
  uint8_t header[kSoundHeaderBytes];
  int64_t first_sample;  // entry offset of header-inclusive position 44

  // The entry offset a position maps to.
  int64_t EntryOffset(int32_t position) const {
    return position >= kSoundHeaderBytes ? first_sample - kSoundHeaderBytes + position : position;
  }
  // The bytes a read of `size` after a seek to `position` (0 or more) gives.
  std::vector<uint8_t> Expected(int32_t position, int32_t size) const {
    std::vector<uint8_t> out;
    int64_t at = EntryOffset(position);
    if (at == 0) {
      out.assign(header, header + std::min(size, kSoundHeaderBytes));
      at = first_sample;
    }
    while (static_cast<int32_t>(out.size()) < size && at < static_cast<int64_t>(file.size()))
      out.push_back(static_cast<uint8_t>(file[static_cast<size_t>(at++)]));
    return out;
  }
  // The position Tell gives after reading to entry offset `at`.
  int32_t TellAt(int64_t at) const {
    return static_cast<int32_t>(std::max<int64_t>(at - (first_sample - kSoundHeaderBytes), 0));
  }
};

void ReadAt(SoundSource& source, const WavModel& model, int32_t position, int32_t size) {
  FuzzRoom room(static_cast<uint32_t>(size));
  source.Seek(position);
  const int32_t got = source.Read(room.Data(), size);
  const std::vector<uint8_t> expected = model.Expected(position, size);
  FuzzCheck(got == static_cast<int32_t>(expected.size()) &&
                (expected.empty() || std::memcmp(room.Data(), expected.data(), expected.size()) == 0),
            "a read delivers other bytes than the file holds there");
  int64_t end = model.EntryOffset(position);
  if (end == 0) end = model.first_sample;
  end = std::min<int64_t>(end + (position == 0 ? std::max(0, got - kSoundHeaderBytes) : got),
                          static_cast<int64_t>(model.file.size()));
  if (got > 0) FuzzCheck(source.Tell() == model.TellAt(end), "a tell after a read names another position");
}

// Opens the name and checks every way of reading it against the file.
void CheckSource(const char* path, std::string_view file, bool expect_open) {
  SoundSource source;
  const bool opened = source.Open(path) == 1;
  FuzzCheck(opened == expect_open, "a file opens loose but not from an archive, or the other way");
  if (!opened) return;
  WavModel model{file, {}, 0};
  FuzzCheck(source.GetFormat(model.header) == 1, "an open source has no format");
  const int32_t total = source.TotalLength();
  FuzzCheck(total >= 0 && static_cast<size_t>(total) + 8 <= file.size(), "more samples than the file holds");
  model.first_sample = static_cast<int64_t>(file.size()) - total;
  const int64_t tag = model.first_sample - 8;
  FuzzCheck(tag + 4 <= SoundSource::kDataTagLimit && file.substr(static_cast<size_t>(tag), 4) == "data",
            "the samples do not follow a data tag within the first bytes");
  FuzzCheck(std::memcmp(model.header, file.data(), 40) == 0 &&
                SoundHeaderDataBytes(model.header) == std::min<uint32_t>(LoadLe32(reinterpret_cast<const uint8_t*>(file.data()) + tag + 4), total),
            "the header image is not the file's own, or states more data than there is");

  const int32_t end = kSoundHeaderBytes + total;
  for (const int32_t position : {0, 1, 43, 44, 45, end - 5, end - 1, end, end + 1, INT32_MAX - 8}) {
    if (position >= 0) ReadAt(source, model, position, 16);
  }
  ReadAt(source, model, 0, end + 8);
  ReadAt(source, model, kSoundHeaderBytes, total);
}

void CheckCache(const char* path, std::string_view file, bool opens) {
  const int slot = SndLoadFile(path);
  FuzzCheck((slot >= 0) == opens, "the cache loads a file the source does not open, or the other way");
  if (slot < 0) return;
  const SoundDataCache::Slot& s = GetSoundDataCache().slots[slot];
  SoundSource source;
  source.Open(path);
  uint8_t header[kSoundHeaderBytes];
  source.GetFormat(header);
  const uint32_t bytes = SoundHeaderDataBytes(s.header);
  const size_t first = file.size() - static_cast<size_t>(source.TotalLength());
  FuzzCheck(std::memcmp(s.header, header, sizeof header) == 0 && s.data != nullptr &&
                (bytes == 0 || std::memcmp(s.data, file.data() + first, bytes) == 0),
            "the cached data is not the file's samples");
}

}  // namespace

void FuzzSetUp() { FuzzSound::SetUp(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  std::vector<uint8_t> ramp(300);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * 7 + 1);
  const WavSpec specs[] = {
      {.data = ramp},
      {.channels = 2, .rate = 11025, .bits = 8, .data = ramp},
      {.channels = 2, .rate = 44100, .data = ramp, .chunk_before_data = 20},
      {.data = ramp, .chunk_before_data = 72},
      {.data = ramp, .chunk_before_data = 73},
      {.data = ramp, .junk_before_fmt = 12},
      {.data = ramp, .stated_size = 100000},
      {.data = ramp, .stated_size = 150, .chunk_after_data = 12},
      {.data = ramp, .stated_size = 0xFFFFFFFF},
      {.format_tag = 2, .data = ramp},
      {.rate = 100000, .data = ramp},
      {.channels = 6, .data = ramp},
      {},
  };
  const uint8_t controls[][kControlBytes] = {{0, 0, 0}, {0x13, 2, 1}, {0x2E, 40, 3}, {0xFF, 255, 255}, {0x45, 1, 0}};
  size_t n = 0;
  for (const WavSpec& spec : specs) {
    const std::vector<uint8_t> wav = MakeWav(spec);
    std::vector<uint8_t> seed(controls[n % std::size(controls)], controls[n % std::size(controls)] + kControlBytes);
    seed.insert(seed.end(), wav.begin(), wav.end());
    seeds.Add(seed);
    ++n;
  }
  seeds.Add(std::string("\x01\x00\x00RIFF\x04\x00\x00\x00WAVEdata", 19));
}

void FuzzInput(const uint8_t* data, size_t size) {
  if (size < kControlBytes) return;
  const std::string_view file(reinterpret_cast<const char*>(data) + kControlBytes, size - kControlBytes);
  SoundArchiveWriter writer;
  writer.Add("wav", "b", std::vector<uint8_t>(file.begin(), file.end()));
  writer.Add("wav", "c", std::vector<uint8_t>(64, kBeyond));
  const std::vector<uint8_t> archive = writer.Build();
  {
    const FuzzFile loose("wav/a.wav", file);
    const FuzzFile packed("arc.arc", AsText(archive));
    const std::string loose_path = FuzzPath("wav/a.wav");
    const std::string entry_path = FuzzPath("arc/b.wav");
    SoundSource probe;
    const bool opens = probe.Open(loose_path.c_str()) == 1;
    probe.Close();
    CheckSource(loose_path.c_str(), file, opens);
    CheckSource(entry_path.c_str(), file, opens);
    CheckCache(entry_path.c_str(), file, opens);
    FuzzSound::Play((data[0] & 0x80) != 0 ? entry_path.c_str() : loose_path.c_str(), data);
    FuzzSound::EndSounds();
  }
}
