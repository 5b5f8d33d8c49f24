/*
 * Writes sound archives and loose files into a temporary folder, opens them through SoundFile and
 * compares what is read with what was put in. A path's folder names the archive beside it, the
 * extension picks the group and the base name the entry; where such an archive exists, it alone
 * decides. Positions, lengths and reads are all held to the entry, not to the archive around it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sys/byte_order.h"
#include "platform/os.h"
#include "sound/sound_file.h"
#include "tests/support/pack_writer.h"
#include "tests/support/sound_writer.h"
#include "tests/support/temp_dir.h"

namespace {

// The archive of most tests: "se.arc" beside the folder "se".
SoundArchiveWriter SampleArchive() {
  // "hit" stands in both groups with different bytes, so a look-up in the wrong group shows in the
  // text. The first wav entry must stay first: the damage test patches entry 0 of group 0.
  SoundArchiveWriter a;
  a.Add("wav", "hit", Bytes("hit as wav"));
  a.Add("wav", "longname", Bytes("eight characters"));
  a.Add("ogg", "hit", Bytes("hit as ogg"));
  a.Add("wav", "last", Bytes("the last entry"));
  return a;
}

// The whole entry as read through the handle, or "<missing>".
std::string OpenAndRead(const std::string& path) {
  SoundFile f;
  if (f.Open(path.c_str(), "rb") == 0) return "<missing>";
  std::string out(f.EntryLength(), '\0');
  // Asks for 100 bytes more than the entry has. Read must stop at the entry's end, and its count
  // trims the string, so a short read shows as well.
  out.resize(f.Read(out.data(), 1, static_cast<uint32_t>(out.size()) + 100));
  return out;
}

}  // namespace

TEST(SoundFile, FindsEntriesInTheFoldersArchiveElseTheLooseFile) {
  TempDir dir;
  dir.Write("se.arc", SampleArchive().Build());
  dir.Write("se/missing.wav", "a loose file in an archived folder");
  dir.Write("Voice.DAT", [] {
    SoundArchiveWriter v;
    v.Add("wav", "v001", Bytes("voice one"));
    return v.Build();
  }());
  dir.Write("bgm/track.wav", "a loose track");
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"se/hit.wav", "hit as wav"},
      {"se/HIT.WAV", "hit as wav"},  // names are lower-cased before the look-up
      {"se\\hit.wav", "hit as wav"},
      {"se/hit.ogg", "hit as ogg"},  // the extension picks the group
      {"se/longname1.wav", "eight characters"},  // only 8 characters count
      {"se/longname2.wav", "eight characters"},
      {"se/last.wav", "the last entry"},
      {"se/missing.wav", "<missing>"},  // no loose fallback beside an archive
      {"se/hit.mp3", "<missing>"},
      {"voice/v001.wav", "voice one"},  // "%s.dat", found whatever its case
      {"bgm/track.wav", "a loose track"},
      {"BGM/Track.WAV", "a loose track"},  // a loose file in any case
      {"bgm/none.wav", "<missing>"},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenAndRead(dir / c.path), c.expected) << c.path;
}

TEST(SoundFile, RefusesArchivesWhoseTablesOrEntriesLieOutsideTheFile) {
  TempDir dir;
  const std::vector<uint8_t> good = SampleArchive().Build();
  const size_t hit = SoundArchiveEntryAt(good, 0, 0);
  const uint32_t size = static_cast<uint32_t>(good.size());
  // Each row overwrites one 32-bit field. In the last one the end wraps: 0xFFFFFFF8 plus the 10
  // bytes of "hit as wav" is 2 in 32 bits, which a plain comparison with the file size would let
  // through.
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
  } damage[] = {
      {"a group count past the end", kSoundArchiveGroupCountAt, size / 12 + 1},
      {"the largest group count", kSoundArchiveGroupCountAt, 0xFFFFFFFF},
      {"a table past the end", SoundArchiveGroupAt(0) + kSoundGroupTableField, size},
      {"a table running past the end", SoundArchiveGroupAt(0) + kSoundGroupCountField, size / 16},
      {"the largest entry count", SoundArchiveGroupAt(0) + kSoundGroupCountField, 0xFFFFFFFF},
      {"an entry starting past the end", hit + kSoundEntryOffsetField, size},
      {"an entry running past the end", hit + kSoundEntryLengthField, size},
      {"an entry whose end wraps", hit + kSoundEntryOffsetField, 0xFFFFFFF8},
  };
  dir.Write("se.arc", good);
  // The undamaged archive must open first, or every "<missing>" below would prove nothing.
  ASSERT_EQ(OpenAndRead(dir / "se/hit.wav"), "hit as wav");
  for (const auto& d : damage) {
    // A fresh copy for each row keeps the damages from adding up.
    std::vector<uint8_t> bad = good;
    StoreLe32(bad.data() + d.at, d.value);
    dir.Write("se.arc", bad);
    EXPECT_EQ(OpenAndRead(dir / "se/hit.wav"), "<missing>") << d.what;
  }
  // A file too short to hold its group count.
  dir.Write("se.arc", std::vector<uint8_t>{1, 2, 3, 4, 5});
  EXPECT_EQ(OpenAndRead(dir / "se/hit.wav"), "<missing>");
}

TEST(SoundFile, ReadsLongEntriesInPiecesWithAPauseBetween) {
  TempDir dir;
  // Two full pieces of 512 KiB and a third of a single byte.
  std::vector<uint8_t> data(2 * 524288 + 1);
  // Neighbouring bytes differ, so a byte lost or repeated where two pieces meet shifts the rest
  // and fails the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  SoundArchiveWriter a;
  a.Add("wav", "long", data);
  // A second entry gives a read that runs past the end of "long" something to pick up.
  a.Add("wav", "after", Bytes("not part of long"));
  dir.Write("se.arc", a.Build());
  dir.Write("bgm/long.wav", data);

  // The pauses move the manual clock, so the tick count below is the total time paused.
  platform::UseManualClock(true, 0);
  SoundFile f;
  ASSERT_EQ(f.Open((dir / "se/long.wav").c_str(), "rb"), 1);
  std::vector<uint8_t> got(data.size() + 16);
  // Three pieces: two pauses of 2 ms; the read stops at the entry's end.
  EXPECT_EQ(f.Read(got.data(), 1, static_cast<uint32_t>(got.size())), data.size());
  EXPECT_EQ(platform::TickMs(), 4u);
  got.resize(data.size());
  EXPECT_EQ(got, data);
  EXPECT_EQ(f.Read(got.data(), 1, 1), 0u);

  // Exactly 512 KiB is one piece without a pause.
  ASSERT_EQ(f.Seek(524288, platform::SeekOrigin::Begin), 1);
  EXPECT_EQ(f.Read(got.data(), 1, 524288), 524288u);
  EXPECT_EQ(platform::TickMs(), 4u);

  // A loose file of the same size is read without pauses: the clock stays at 4 ms.
  SoundFile loose;
  ASSERT_EQ(loose.Open((dir / "bgm/long.wav").c_str(), "rb"), 1);
  EXPECT_EQ(loose.Read(got.data(), 1, static_cast<uint32_t>(data.size())), data.size());
  EXPECT_EQ(platform::TickMs(), 4u);
  platform::UseManualClock(false);
}

TEST(SoundFile, SeeksAndTellsWithinTheEntry) {
  TempDir dir;
  dir.Write("se.arc", SampleArchive().Build());
  SoundFile f;
  ASSERT_EQ(f.Open((dir / "se/last.wav").c_str(), "rb"), 1);
  EXPECT_EQ(f.Open((dir / "se/last.wav").c_str(), "rb"), 0);  // already open
  EXPECT_EQ(f.EntryLength(), 14u);
  EXPECT_EQ(f.Tell(), 0);
  // The end is that of the 14-byte entry, so -5 lands on 9, the start of "entry".
  ASSERT_EQ(f.Seek(-5, platform::SeekOrigin::End), 1);
  EXPECT_EQ(f.Tell(), 9);
  // The zero fill ends the string after the 5 bytes read.
  char tail[8] = {};
  EXPECT_EQ(f.Read(tail, 1, 8), 5u);
  EXPECT_STREQ(tail, "entry");
  ASSERT_EQ(f.Seek(4, platform::SeekOrigin::Begin), 1);
  ASSERT_EQ(f.Seek(5, platform::SeekOrigin::Current), 1);
  EXPECT_EQ(f.Tell(), 9);
}
