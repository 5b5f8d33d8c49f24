/*
 * Gives a sound packed in an archive and a sound in its own file the same read, seek and tell
 * calls. Open tries the folder's archive and turns to the loose file only when neither archive
 * name opens. It leaves one owned handle with the entry's start and length, which the later calls
 * use to map positions inside an archive. The read position lives in the handle alone.
 */
#include "sound/sound_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/sys/byte_order.h"
#include "platform/os.h"

namespace {

constexpr size_t kGroupBytes = 12;
constexpr size_t kEntryBytes = 16;

// Both callers depend on the rewind or on the -1: a loose file is read from its first byte
// afterwards, and a failed seek makes the open fail.
int64_t FileSize(platform::File* file) {
  if (!platform::FileSeek(file, 0, platform::SeekOrigin::End)) return -1;
  const int64_t size = platform::FileTell(file);
  return platform::FileSeek(file, 0, platform::SeekOrigin::Begin) ? size : -1;
}

bool ReadAt(platform::File* file, int64_t offset, void* dest, size_t bytes) {
  return platform::FileSeek(file, offset, platform::SeekOrigin::Begin) && platform::FileRead(file, dest, bytes) == bytes;
}

// Copies at most `limit` characters of the word, lower-casing A to Z only,
// and zero-pads the rest.
void PadLower(const std::string& word, uint8_t* out, size_t limit) {
  std::memset(out, 0, limit);
  // No terminator is stored: "Explosion1" becomes the eight bytes "explosio", so longer names
  // alike in their first eight characters find the same entry.
  for (size_t i = 0; i < word.size() && i < limit; ++i) {
    const char c = word[i];
    out[i] = static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
}

}  // namespace

int SoundFile::Open(const char* name, const char* mode) {
  if (file_ || !name || !mode || mode[0] != 'r') return 0;
  const std::string path(name);
  const size_t cut = path.find_last_of("/\\");
  if (cut != std::string::npos) {
    // The file part's first two dot- or blank-separated words are the entry
    // name and the extension.
    std::string part = path.substr(cut + 1);
    // "voice/Hit01.WAV" gives the folder "voice", the entry "hit01" and the extension "wav";
    // "voice/a.b.wav" looks for entry "a" with extension "b".
    std::replace(part.begin(), part.end(), '.', ' ');
    std::string words[2];
    size_t at = 0;
    for (std::string& word : words) {
      at = part.find_first_not_of(' ', at);
      if (at == std::string::npos) break;
      const size_t end = std::min(part.find(' ', at), part.size());
      word = part.substr(at, end - at);
      at = end;
    }
    uint8_t entry[8];
    uint8_t extension[4];
    PadLower(words[0], entry, sizeof entry);
    PadLower(words[1], extension, sizeof extension);
    const std::string folder = path.substr(0, cut);
    platform::File* archive = platform::FileOpen((folder + ".arc").c_str(), "rb");
    if (!archive) archive = platform::FileOpen((folder + ".dat").c_str(), "rb");
    // The handle passes to OpenInArchive, which keeps it on success and closes it on failure.
    if (archive) return OpenInArchive(archive, entry, extension);
  }
  platform::File* loose = platform::FileOpen(name, "rb");
  if (!loose) return 0;
  const int64_t size = FileSize(loose);
  if (size < 0) {
    platform::FileClose(loose);
    return 0;
  }
  file_ = loose;
  loose_ = -1;
  entry_start_ = 0;
  entry_length_ = static_cast<uint32_t>(std::min<int64_t>(size, INT32_MAX));
  return 1;
}

// Every count, table and extent is checked against the archive's size: a
// table or an entry that reaches past the end makes the whole open fail.
int SoundFile::OpenInArchive(platform::File* archive, const uint8_t entry[8], const uint8_t extension[4]) {
  const int64_t size = FileSize(archive);
  uint8_t word[4];
  uint32_t table = 0;
  uint32_t count = 0;
  bool group_found = false;
  if (size >= 8 && ReadAt(archive, 4, word, 4)) {
    const uint32_t groups = LoadLe32(word);
    // The sum is done in 64 bits: 357913942 groups of 12 bytes make 4294967304, which 32 bits
    // would wrap to 8 and let through.
    if (8 + uint64_t{groups} * kGroupBytes <= static_cast<uint64_t>(size)) {
      for (uint32_t g = 0; g < groups && !group_found; ++g) {
        uint8_t group[kGroupBytes];
        // The read at offset 4 left the handle at 8, where the first group begins, so no seek is
        // needed.
        if (platform::FileRead(archive, group, sizeof group) != sizeof group) break;
        if (std::memcmp(group, extension, 4) != 0) continue;
        table = LoadLe32(group + 4);
        count = LoadLe32(group + 8);
        group_found = true;
      }
    }
  }
  if (group_found && uint64_t{table} + uint64_t{count} * kEntryBytes <= static_cast<uint64_t>(size) &&
      platform::FileSeek(archive, table, platform::SeekOrigin::Begin)) {
    // Entries are read a block at a time; the name is compared in order.
    uint8_t block[256 * kEntryBytes];
    for (uint32_t done = 0; done < count;) {
      // A table of 600 entries is read as 256, 256 and 88.
      const uint32_t n = std::min<uint32_t>(count - done, 256);
      if (platform::FileRead(archive, block, n * kEntryBytes) != n * kEntryBytes) break;
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = block + i * kEntryBytes;
        if (std::memcmp(e, entry, 8) != 0) continue;
        const uint32_t length = LoadLe32(e + 8);
        const uint32_t start = LoadLe32(e + 12);
        if (uint64_t{start} + length > static_cast<uint64_t>(size) || length > INT32_MAX ||
            !platform::FileSeek(archive, start, platform::SeekOrigin::Begin))
          break;
        // The fields are set only once the seek has succeeded, so the first Read begins at the
        // entry's first byte.
        file_ = archive;
        loose_ = 0;
        entry_start_ = start;
        entry_length_ = length;
        return 1;
      }
      done += n;
    }
  }
  platform::FileClose(archive);
  return 0;
}

uint32_t SoundFile::Read(void* buffer, uint32_t size, uint32_t count) {
  if (!file_) return 0;
  const uint64_t wanted = uint64_t{size} * count;
  if (loose_) return static_cast<uint32_t>(platform::FileRead(file_, buffer, static_cast<size_t>(std::min<uint64_t>(wanted, UINT32_MAX))));
  const int64_t at = platform::FileTell(file_);
  const int64_t end = int64_t{entry_start_} + entry_length_;
  // Seek does not limit its target, so a position outside the entry is caught here and reads
  // nothing.
  if (at < entry_start_ || at >= end) return 0;
  uint32_t left = static_cast<uint32_t>(std::min<uint64_t>(wanted, static_cast<uint64_t>(end - at)));
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  // A read of 1200000 bytes takes two pieces of 524288, each followed by a pause, then a last one
  // of 151424; exactly 524288 bytes take one read and no pause.
  while (left > kPieceBytes) {
    const size_t got = platform::FileRead(file_, out + done, kPieceBytes);
    done += static_cast<uint32_t>(got);
    if (got != kPieceBytes) return done;
    left -= kPieceBytes;
    platform::SleepMs(kPieceSleepMs);
  }
  return done + static_cast<uint32_t>(platform::FileRead(file_, out + done, left));
}

int SoundFile::Seek(int64_t offset, platform::SeekOrigin origin) {
  if (!file_) return 0;
  if (loose_) return platform::FileSeek(file_, offset, origin) ? 1 : 0;
  // For an entry at 1000 of length 200, Begin with 50 goes to 1050 and End with -10 to 1190.
  int64_t target = offset;
  if (origin == platform::SeekOrigin::Begin) target += entry_start_;
  if (origin == platform::SeekOrigin::Current) target += platform::FileTell(file_);
  if (origin == platform::SeekOrigin::End) target += int64_t{entry_start_} + entry_length_;
  return platform::FileSeek(file_, target, platform::SeekOrigin::Begin) ? 1 : 0;
}

int32_t SoundFile::Tell() const {
  if (!file_) return 0;
  // Past 2 GiB from the entry's start (a seek beyond its end) the position
  // reads as the largest an int holds.
  return static_cast<int32_t>(std::clamp<int64_t>(platform::FileTell(file_) - entry_start_, INT32_MIN, INT32_MAX));
}

// Clearing the handle makes a second call do nothing and lets Open accept a new name.
void SoundFile::Close() {
  if (file_) platform::FileClose(file_);
  file_ = nullptr;
  entry_length_ = 0;
  loose_ = 0;
  entry_start_ = 0;
}
