// SoundFile: the entries of a sound archive, opened by the names of the
// files they stand for, each read whole, in pieces of 512 KiB and around
// its end. An entry that opens lies inside the archive and reads as its
// bytes there; in a folder that has an archive, no name opens a loose file.
//
// Input: a control byte, then the archive image and the names (one a line,
// in the archive's folder), as parts. Control bit 0 names the archive
// "snd.dat" instead of "snd.arc"; bits 1 to 3 append that many 256 KiB of
// zeros to the image, room for entries longer than one piece.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/sys/byte_order.h"
#include "fuzz/harness.h"
#include "sound/sound_file.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/sound_table_writer.h"
#include "tests/support/sound_writer.h"

namespace {

constexpr uint32_t kPadBytes = 262144;
constexpr char kLooseBytes[] = "a loose file beside the archive";

// The entry's bytes as the archive holds them.
bool SameBytes(const std::vector<uint8_t>& archive, uint64_t at, const uint8_t* bytes, uint32_t count) {
  return at + count <= archive.size() && (count == 0 || std::memcmp(archive.data() + at, bytes, count) == 0);
}

void ReadEntry(SoundFile& file, const std::vector<uint8_t>& archive) {
  const uint32_t length = file.EntryLength();
  const uint64_t start = file.EntryStart();
  FuzzCheck(!file.IsLoose(), "a loose file opened in a folder that has an archive");
  FuzzCheck(start + length <= archive.size(), "an entry that reaches past its archive");
  FuzzCheck(file.Tell() == 0, "an entry opened away from its first byte");
  if (length > FuzzRoom::kMaxBytes) return;
  {
    FuzzRoom whole(length);
    const uint32_t got = file.Read(whole.Data(), 1, length);
    FuzzCheck(got == length && SameBytes(archive, start, whole.Data(), got), "an entry read whole is not its bytes");
  }
  FuzzCheck(file.Seek(0, platform::SeekOrigin::Begin) == 1, "an entry cannot go back to its start");
  uint32_t done = 0;
  for (;;) {
    FuzzRoom piece(SoundFile::kPieceBytes);
    const uint32_t got = file.Read(piece.Data(), 1, piece.Size());
    FuzzCheck(got <= length - done && SameBytes(archive, start + done, piece.Data(), got),
              "a piece of an entry is not its bytes there");
    done += got;
    if (got == 0) break;
  }
  FuzzCheck(done == length, "the pieces of an entry do not add up to it");
  FuzzCheck(file.Tell() == static_cast<int32_t>(length), "an entry read to its end tells another place");

  // Around the end: the last bytes, nothing after them, nothing before the start.
  uint8_t tail[8];
  FuzzCheck(file.Seek(-4, platform::SeekOrigin::End) == (start + length >= 4 ? 1 : 0), "a seek near the end of an entry");
  if (length >= 4) {
    const uint32_t got = file.Read(tail, 1, sizeof tail);
    FuzzCheck(got == 4 && SameBytes(archive, start + length - 4, tail, 4), "the last bytes of an entry");
  }
  file.Seek(1, platform::SeekOrigin::End);
  FuzzCheck(file.Read(tail, 1, sizeof tail) == 0, "a read past the end of an entry");
  if (start > 0) {
    FuzzCheck(file.Seek(-1, platform::SeekOrigin::Begin) == 1, "a seek before an entry within its archive");
    FuzzCheck(file.Read(tail, 1, sizeof tail) == 0, "a read before the start of an entry");
  }
}

}  // namespace

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  SoundArchiveWriter a;
  a.Add("wav", "se000", MakeToneWav(200, 22050, 440.0f));
  a.Add("wav", "abcdefgh", MakeWav({.data = std::vector<uint8_t>(64, 7)}));
  a.Add("ogg", "bgm001", MakeOggTone(2000, 22050, 1));
  a.Add("wav", "", std::vector<uint8_t>{});
  const std::vector<uint8_t> archive = a.Build();
  const std::string names =
      "se000.wav\nSE000.WAV\nabcdefghij.wav\nabcdefgh.wav.bak\nbgm001.ogg\nbgm001.wav\nnone.wav\n.wav\n"
      "se000.wave\nse000 wav\nloose.wav\nx/se000.wav\nx\\se000.wav\n\\se000.wav\n";
  for (const uint8_t control : {0, 1}) {
    std::vector<uint8_t> seed = {control};
    const std::vector<uint8_t> rest = FuzzJoin({AsText(archive), names});
    seed.insert(seed.end(), rest.begin(), rest.end());
    seeds.Add(seed);
  }
  // An entry of 600,000 bytes in 512 KiB of zeros after the image.
  std::vector<uint8_t> long_entry = archive;
  const size_t entry = SoundArchiveEntryAt(long_entry, 0, 0);
  StoreLe32(long_entry.data() + entry + kSoundEntryLengthField, 600000);
  StoreLe32(long_entry.data() + entry + kSoundEntryOffsetField, static_cast<uint32_t>(long_entry.size()));
  std::vector<uint8_t> seed = {2 << 1};
  const std::vector<uint8_t> rest = FuzzJoin({AsText(long_entry), "se000.wav\nabcdefgh.wav"});
  seed.insert(seed.end(), rest.begin(), rest.end());
  seeds.Add(seed);
  // A group count that reaches past the image, a table that does.
  std::vector<uint8_t> damaged = archive;
  StoreLe32(damaged.data() + kSoundArchiveGroupCountAt, 0x15555556);
  seeds.Add(FuzzJoin({"\x00" + std::string(AsText(damaged)), "se000.wav"}));
}

void FuzzInput(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint8_t control = data[0];
  const std::vector<std::string_view> parts = FuzzParts(data + 1, size - 1, 2);
  std::vector<uint8_t> archive(parts[0].begin(), parts[0].end());
  archive.resize(archive.size() + static_cast<size_t>((control >> 1) & 7) * kPadBytes, 0);
  const FuzzFile mounted((control & 1) != 0 ? "snd.dat" : "snd.arc", AsText(archive));
  const FuzzFile loose("snd/loose.wav", std::string_view(kLooseBytes, sizeof kLooseBytes - 1));
  for (std::string name : FuzzLines(parts[1])) {
    // A name is a C string; every name stays below the fuzz folder.
    name.resize(strnlen(name.c_str(), name.size()));
    if (name.find("..") != std::string::npos) continue;
    const std::string path = FuzzPath("snd/" + name);
    SoundFile file;
    if (file.Open(path.c_str(), "rb") == 0) continue;
    FuzzCheck(file.Open(path.c_str(), "rb") == 0, "a handle opened twice");
    if (path.find_last_of("/\\") == FuzzPath("snd/").size() - 1) {
      ReadEntry(file, archive);
    } else {
      // Another folder: no archive, no loose file, nothing opens there.
      FuzzCheck(false, "a name outside the archive's folder opened");
    }
  }
}
