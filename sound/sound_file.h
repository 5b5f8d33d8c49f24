// A sound file opened by its full name: first as an entry of the sound
// archive named after its folder, else as a loose file. Archive layout
// (little-endian): a word not read here; G, the number of extension groups;
// G groups of 12 bytes {extension, 4 bytes zero-padded; table offset; entry
// count N}; at each table offset N entries of 16 bytes {name, 8 bytes
// zero-padded, lower case; length; offset of the first byte}.
#pragma once

#include <cstdint>

#include "platform/file.h"

class SoundFile {
public:
  SoundFile() = default;
  ~SoundFile() { Close(); }
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  // Reading modes only. 1 on success; 0 on failure or when already open.
  // A folder with an archive that lacks the entry fails even when a loose
  // file of the name exists; so does a damaged archive.
  int Open(const char* name, const char* mode);
  // Bytes read; an archive entry is read no further than its end.
  uint32_t Read(void* buffer, uint32_t size, uint32_t count);
  // Offsets count from the entry's first byte (End: from its end). 1 or 0.
  int Seek(int64_t offset, platform::SeekOrigin origin);
  // The read position within the entry.
  int32_t Tell() const;
  void Close();

  uint32_t EntryLength() const { return entry_length_; }
  // The entry's first byte in its archive (0 for a loose file).
  uint32_t EntryStart() const { return entry_start_; }
  bool IsLoose() const { return loose_ != 0; }

  // Archive entries are read in pieces of this size with a pause after each
  // piece but the last, so a long read leaves the disk to other readers.
  static constexpr uint32_t kPieceBytes = 524288;
  static constexpr uint32_t kPieceSleepMs = 2;

private:
  int OpenInArchive(platform::File* archive, const uint8_t entry[8], const uint8_t extension[4]);

  platform::File* file_ = nullptr;
  uint32_t entry_length_ = 0;
  int32_t loose_ = 0;  // -1 loose file, 0 archive entry
  uint32_t entry_start_ = 0;
};
