// Builders for sound files, written from their formats.
//
// MakeWav: a RIFF WAV file. "RIFF", size, "WAVE"; optionally a "JUNK" chunk
// first; "fmt " (16 bytes: tag, channels, rate, bytes per second, block
// align, bits); optionally a "LIST" chunk; "data" with its size word and
// bytes; optionally a trailing "LIST" chunk. Filler bytes are 'x'.
//
// SoundArchiveWriter: a sound archive. Word 0 (the total size; readers skip
// it), G groups; G groups of 12 bytes {extension zero-padded to 4, table
// offset, entry count N}; each group's table of 16-byte entries {name
// zero-padded to 8, length, offset}; then the entries' bytes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct WavSpec {
  uint16_t format_tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  std::vector<uint8_t> data;
  size_t junk_before_fmt = 0;     // bytes of a chunk before "fmt "
  size_t chunk_before_data = 0;   // bytes of a chunk between "fmt " and "data"
  int64_t stated_size = -1;       // the data size word; -1 for the data's size
  size_t chunk_after_data = 0;    // bytes of a chunk after the data
};

std::vector<uint8_t> MakeWav(const WavSpec& spec);
// Samples as little-endian 16-bit bytes.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples);
// Offset of the "data" tag in a file made by MakeWav.
size_t WavDataTagAt(const WavSpec& spec);

class SoundArchiveWriter {
public:
  // Names and extensions are stored as given, cut to 8 and 4 bytes.
  void Add(const std::string& extension, const std::string& name, const std::vector<uint8_t>& data);
  std::vector<uint8_t> Build() const;

private:
  struct Entry {
    std::string name;
    std::vector<uint8_t> data;
  };
  std::vector<std::pair<std::string, std::vector<Entry>>> groups_;
};

// Field offsets of a built archive, for tests that damage one.
constexpr size_t kSoundArchiveGroupCountAt = 4;
constexpr size_t SoundArchiveGroupAt(size_t group) { return 8 + 12 * group; }
constexpr size_t kSoundGroupTableField = 4;
constexpr size_t kSoundGroupCountField = 8;
// The entry's offset in the archive, read from the built bytes.
size_t SoundArchiveEntryAt(const std::vector<uint8_t>& archive, size_t group, size_t entry);
constexpr size_t kSoundEntryLengthField = 8;
constexpr size_t kSoundEntryOffsetField = 12;
