#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/sys/byte_order.h"
#include "platform/file.h"
#include "sound/sound_source.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/pack_writer.h"
#include "tests/support/sound_writer.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<uint8_t> Ramp(size_t bytes) {
  std::vector<uint8_t> out(bytes);
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(i * 3 + 1);
  return out;
}

// Mounts bytes as a memory file for the life of the object.
class MemoryFile {
public:
  MemoryFile(std::string path, std::vector<uint8_t> bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {
    platform::MountMemoryFile(path_.c_str(), bytes_.data(), bytes_.size());
  }
  ~MemoryFile() { platform::UnmountMemoryFile(path_.c_str()); }
  const char* Path() const { return path_.c_str(); }

private:
  std::string path_;
  std::vector<uint8_t> bytes_;
};

// The whole PCM of an open source from its first sample.
std::vector<uint8_t> ReadAll(SoundSource& s) {
  std::vector<uint8_t> out(s.TotalLength());
  s.Seek(kSoundHeaderBytes);
  out.resize(s.Read(out.data(), static_cast<int32_t>(out.size())));
  return out;
}

}  // namespace

TEST(SoundSource, OpensWavVariantsAndTrustsTheirSizesOnlyAsFarAsTheFile) {
  TempDir dir;
  const std::vector<uint8_t> data = Ramp(200);
  const struct {
    const char* what;
    WavSpec spec;
    bool opens;
    uint32_t header_size;  // the data size of the header image
    int32_t total;
  } cases[] = {
      {"16-bit mono", {.data = data}, true, 200, 200},
      {"8-bit stereo", {.channels = 2, .rate = 11025, .bits = 8, .data = data}, true, 200, 200},
      {"a chunk before the data", {.data = data, .chunk_before_data = 20}, true, 200, 200},
      {"a tag ending at byte 120", {.data = data, .chunk_before_data = 72}, true, 200, 200},
      {"a tag ending past byte 120", {.data = data, .chunk_before_data = 73}, false, 0, 0},
      {"no data", {}, true, 0, 0},
      {"a size beyond the data", {.data = data, .stated_size = 1000000}, true, 200, 200},
      {"a size short of a chunk that follows", {.data = data, .stated_size = 150, .chunk_after_data = 12}, true, 150,
       220},
      {"a size of 0xFFFFFFFF", {.data = data, .stated_size = 0xFFFFFFFF}, true, 200, 200},
      {"a compressed tag", {.format_tag = 2, .data = data}, true, 200, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / "s.wav";
    dir.Write("s.wav", MakeWav(c.spec));
    SoundSource s;
    ASSERT_EQ(s.Open(path.c_str()), c.opens ? 1 : 0);
    if (!c.opens) continue;
    uint8_t header[kSoundHeaderBytes];
    ASSERT_EQ(s.GetFormat(header), 1);
    EXPECT_EQ(SoundHeaderDataBytes(header), c.header_size);
    EXPECT_EQ(s.TotalLength(), c.total);
    const platform::audio::WaveFormat f = SoundHeaderFormat(header);
    EXPECT_EQ(f.format_tag, c.spec.format_tag);
    EXPECT_EQ(f.channels, c.spec.channels);
    EXPECT_EQ(f.samples_per_sec, c.spec.rate);
    EXPECT_EQ(f.bits_per_sample, c.spec.bits);
    std::vector<uint8_t> pcm = ReadAll(s);
    pcm.resize(std::min<size_t>(pcm.size(), c.spec.data.size()));
    EXPECT_EQ(pcm, c.spec.data);
  }
  // The format is read where it stands in a file whose "fmt " comes first.
  dir.Write("s.wav", MakeWav({.rate = 8000, .data = data, .junk_before_fmt = 8}));
  SoundSource s;
  ASSERT_EQ(s.Open((dir / "s.wav").c_str()), 1);
  uint8_t header[kSoundHeaderBytes];
  s.GetFormat(header);
  EXPECT_NE(SoundHeaderFormat(header).samples_per_sec, 8000u);
  // Files too short for a header, or without a "data" tag.
  for (const std::vector<uint8_t>& bad : {Bytes("RIFF"), std::vector<uint8_t>(200, 'x')}) {
    dir.Write("s.wav", bad);
    EXPECT_EQ(s.Open((dir / "s.wav").c_str()), 0);
  }
}

TEST(SoundSource, AWavReadFromTheStartGivesTheHeaderThenTheData) {
  TempDir dir;
  const WavSpec spec{.data = Ramp(100), .chunk_before_data = 6, .stated_size = 5000};
  dir.Write("s.wav", MakeWav(spec));
  SoundSource s;
  ASSERT_EQ(s.Open((dir / "s.wav").c_str()), 1);
  uint8_t header[kSoundHeaderBytes];
  s.GetFormat(header);
  uint8_t got[kSoundHeaderBytes + 10];
  ASSERT_EQ(s.Seek(0), 1);
  ASSERT_EQ(s.Read(got, sizeof got), static_cast<int32_t>(sizeof got));
  EXPECT_EQ(std::memcmp(got, header, kSoundHeaderBytes), 0);
  EXPECT_EQ(std::memcmp(got + kSoundHeaderBytes, spec.data.data(), 10), 0);
  EXPECT_EQ(s.Tell(), kSoundHeaderBytes + 10);
  ASSERT_EQ(s.Seek(kSoundHeaderBytes + 90), 1);
  EXPECT_EQ(s.Read(got, 40), 10);  // the entry ends after the data
  EXPECT_EQ(std::memcmp(got, spec.data.data() + 90, 10), 0);
  EXPECT_EQ(s.Tell(), kSoundHeaderBytes + 100);
}

// A seek far past the end, loose or in an archive (whose entry does not
// start the file): nothing to read, and a position that stays an int.
TEST(SoundSource, ASeekFarPastAWavsEndReadsNothing) {
  TempDir dir;
  const std::vector<uint8_t> wav = MakeWav({.data = Ramp(100), .chunk_before_data = 20});
  dir.Write("s.wav", wav);
  SoundArchiveWriter archive;
  archive.Add("wav", "other", Ramp(300));
  archive.Add("wav", "s", wav);
  dir.Write("arc.arc", archive.Build());
  for (const std::string name : {"s.wav", "arc/s.wav"}) {
    SCOPED_TRACE(name);
    SoundSource s;
    ASSERT_EQ(s.Open((dir / name).c_str()), 1);
    s.Seek(2147483647 - 8);
    uint8_t got[16];
    EXPECT_EQ(s.Read(got, sizeof got), 0);
    EXPECT_GE(s.Tell(), kSoundHeaderBytes + 100);
  }
}

TEST(SoundSource, ChoosesTheKindByTheNamesLastLetter) {
  TempDir dir;
  dir.Write("a.wav", MakeWav({.data = Ramp(8)}));
  dir.Write("a.WAV", MakeWav({.data = Ramp(8)}));
  dir.Write("b.ogg", MakeOggTone(100, 8000, 1));
  dir.Write("c.mp3", MakeWav({.data = Ramp(8)}));
  const struct {
    const char* name;
    int opens;
    SoundKind kind;
  } cases[] = {
      {"a.wav", 1, SoundKind::Wav}, {"a.WAV", 1, SoundKind::Wav}, {"b.ogg", 1, SoundKind::Ogg},
      {"B.OGG", 1, SoundKind::Ogg}, {"c.mp3", 0, SoundKind::None}, {"none.wav", 0, SoundKind::None},
      {"a.wav.ogg", 0, SoundKind::None},  // an Ogg name opens as Ogg, and this is no Ogg file
  };
  dir.Write("a.wav.ogg", MakeWav({.data = Ramp(8)}));
  for (const auto& c : cases) {
    SoundSource s;
    EXPECT_EQ(s.Open((dir / c.name).c_str()), c.opens) << c.name;
    EXPECT_EQ(s.Kind(), c.kind) << c.name;
  }
}

TEST(SoundSource, OggStreamsStateTheirPcmFormatAndLength) {
  const struct {
    uint32_t frames;
    long rate;
    int channels;
  } cases[] = {{12345, 22050, 1}, {44100, 44100, 2}, {100, 8000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    MemoryFile file("/sound-test/tone.ogg", MakeOggTone(c.frames, c.rate, c.channels));
    SoundSource s;
    ASSERT_EQ(s.Open(file.Path()), 1);
    const int32_t bytes = static_cast<int32_t>(c.frames) * 2 * c.channels;
    EXPECT_EQ(s.TotalLength(), bytes);
    uint8_t header[kSoundHeaderBytes];
    ASSERT_EQ(s.GetFormat(header), 1);
    EXPECT_EQ(std::memcmp(header, "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(header + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(std::memcmp(header + 36, "data", 4), 0);
    const platform::audio::WaveFormat f = SoundHeaderFormat(header);
    EXPECT_EQ(f.format_tag, 1);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.samples_per_sec, static_cast<uint32_t>(c.rate));
    EXPECT_EQ(f.avg_bytes_per_sec, static_cast<uint32_t>(c.rate * 2 * c.channels));
    EXPECT_EQ(f.block_align, 2 * c.channels);
    EXPECT_EQ(f.bits_per_sample, 16);
    EXPECT_EQ(SoundHeaderDataBytes(header), static_cast<uint32_t>(bytes));
    EXPECT_EQ(ReadAll(s).size(), static_cast<size_t>(bytes));
  }
}

// Positions count the 44-byte header as for WAV: position 44 is the first
// PCM byte, and a seek lands on the same bytes as a read from the start.
TEST(SoundSource, OggSeeksCountTheHeaderAsForWav) {
  MemoryFile file("/sound-test/tone.ogg", MakeOggTone(20000, 22050, 2));
  SoundSource s;
  ASSERT_EQ(s.Open(file.Path()), 1);
  EXPECT_EQ(s.Tell(), kSoundHeaderBytes);
  const std::vector<uint8_t> all = ReadAll(s);
  ASSERT_EQ(all.size(), 80000u);
  for (const int32_t frame : {0, 1, 1000, 12345, 19999}) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(s.Seek(kSoundHeaderBytes + frame * 4), 1);
    EXPECT_EQ(s.Tell(), kSoundHeaderBytes + frame * 4);
    std::vector<uint8_t> got(4);
    ASSERT_EQ(s.Read(got.data(), 4), 4);
    EXPECT_EQ(got, std::vector<uint8_t>(all.begin() + frame * 4, all.begin() + frame * 4 + 4));
  }
  // Below the header is the first sample.
  ASSERT_EQ(s.Seek(0), 1);
  EXPECT_EQ(s.Tell(), kSoundHeaderBytes);
}

// A stream whose last page claims 536,870,907, 600,000,000 or 2^62 frames:
// a seek lands on the claimed end, whose byte position (and the header's 44
// bytes on top) is past what an int holds. The position stays at the
// largest one.
TEST(SoundSource, AnOggPositionPastTheLargestOneStaysAtIt) {
  const std::vector<uint8_t> tone = MakeOggTone(44100, 22050, 2);
  ASSERT_GE(OggPages(tone).size(), 4u) << "the headers and at least two audio pages";
  for (const uint64_t frames : {uint64_t{536870907}, uint64_t{600000000}, uint64_t{1} << 62}) {
    SCOPED_TRACE(frames);
    MemoryFile file("/sound-test/long.ogg", WithLastGranule(tone, frames));
    SoundSource s;
    ASSERT_EQ(s.Open(file.Path()), 1);
    s.Seek(kSoundHeaderBytes + 1200000000);
    EXPECT_EQ(s.Tell(), 2147483647);
    uint8_t got[16];
    EXPECT_EQ(s.Read(got, sizeof got), 0);
    EXPECT_EQ(s.Tell(), 2147483647);
  }
}

TEST(SoundSource, AnOggReadPastTheEndReportsWhatItDecodedAndPadsWithSilence) {
  MemoryFile file("/sound-test/tone.ogg", MakeOggTone(1000, 8000, 1));
  SoundSource s;
  ASSERT_EQ(s.Open(file.Path()), 1);
  ASSERT_EQ(s.Seek(kSoundHeaderBytes + 2000 - 10), 1);
  std::vector<uint8_t> got(100, 0xAB);
  EXPECT_EQ(s.Read(got.data(), 100), 10);
  EXPECT_TRUE(std::all_of(got.begin() + 10, got.end(), [](uint8_t b) { return b == 0; }));
  std::fill(got.begin(), got.end(), 0xAB);
  EXPECT_EQ(s.Read(got.data(), 100), 0);
  EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](uint8_t b) { return b == 0; }));
  // Damaged Ogg data does not open.
  std::vector<uint8_t> bad = MakeOggTone(1000, 8000, 1);
  bad.resize(30);
  MemoryFile damaged("/sound-test/bad.ogg", bad);
  EXPECT_EQ(s.Open(damaged.Path()), 0);
}

// A skip moves a source on as a read of the same size would, up to its end,
// and the next read goes on from there with the same bytes.
TEST(SoundSource, ASkipMovesOnAsAReadWould) {
  MemoryFile ogg("/sound-test/skip.ogg", MakeOggTone(9000, 22050, 2));
  MemoryFile wav("/sound-test/skip.wav", MakeWav({.channels = 2, .rate = 22050, .data = Ramp(36000)}));
  for (const char* path : {ogg.Path(), wav.Path()}) {
    SCOPED_TRACE(path);
    SoundSource read;
    SoundSource skipped;
    ASSERT_EQ(read.Open(path), 1);
    ASSERT_EQ(skipped.Open(path), 1);
    const std::vector<uint8_t> all = ReadAll(read);
    ASSERT_EQ(all.size(), 36000u);
    skipped.Seek(kSoundHeaderBytes);
    for (const int32_t step : {4000, 1200, 20000}) {
      ASSERT_EQ(skipped.Skip(step), step);
      const int32_t at = skipped.Tell();
      std::vector<uint8_t> got(400);
      ASSERT_EQ(skipped.Read(got.data(), 400), 400);
      const size_t from = static_cast<size_t>(at - kSoundHeaderBytes);
      EXPECT_EQ(got, std::vector<uint8_t>(all.begin() + from, all.begin() + from + 400)) << "at " << at;
    }
    // 9,600 bytes are left: the skip stops at the end, and then passes none.
    EXPECT_EQ(skipped.Skip(20000), 9600);
    EXPECT_EQ(skipped.Tell(), kSoundHeaderBytes + 36000);
    EXPECT_EQ(skipped.Skip(4), 0);
  }
}
