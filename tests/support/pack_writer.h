// Builders for the file layer's containers, written from their formats.
//
// MakePackFile: a pack list file. Header: u32 entry count, 12 reserved bytes;
// then 32-byte entries (16-byte NUL-padded name, u32 offset from the file
// start, u32 stored size, u32 unpacked size or 0 for plain data, u32
// reserved); then the data in entry order. A packed entry stores a u32
// packed length and an LZ stream (tests/support/lz_writer.h). A nested pack
// is a pack file given as a plain entry's data: its offsets count from its
// own start.
//
// ArchiveWriter: the data archive's index "data.lst" and data file
// "data.psa". Add files by their path below the archive's folder
// ("tex/hero.itp"); components up to 8 characters, extensions up to 3 (one
// of 4 fills its table word, for tests of the cap).
// Entries are written in pre-order with each folder's children sorted by
// name; file data starts on 2048-byte sectors.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TempDir;

struct PackFileEntry {
  std::string name;
  std::vector<uint8_t> data;
  bool packed = false;
};

std::vector<uint8_t> MakePackFile(const std::vector<PackFileEntry>& entries);

// Byte offsets of a pack's fields, for tests that damage one.
constexpr size_t kPackCountAt = 0;
constexpr size_t PackEntryAt(size_t index) { return 16 + 32 * index; }
constexpr size_t kPackOffsetField = 16;
constexpr size_t kPackStoredField = 20;
constexpr size_t kPackUnpackedField = 24;

class ArchiveWriter {
public:
  void Add(const std::string& path, const std::vector<uint8_t>& data);
  void Add(const std::string& path, const std::string& text) { Add(path, std::vector<uint8_t>(text.begin(), text.end())); }
  // Fills the index and data file images.
  void Build(std::vector<uint8_t>* index, std::vector<uint8_t>* data) const;
  // Builds and writes "data.lst" and "data.psa" into the folder of the dir.
  void Write(const TempDir& dir, const std::string& folder) const;

private:
  std::map<std::string, std::vector<uint8_t>> files_;
};

// Byte offset of the first index entry with that name (1 to 8 characters,
// without extension), or of the root entry for ""; throws when there is none.
size_t IndexEntryAt(const std::vector<uint8_t>& index, const std::string& name);
// Index entry fields: the name, the subtree count or size, the sector and code.
constexpr size_t kIndexCountField = 8;
constexpr size_t kIndexSectorField = 12;

std::vector<uint8_t> Bytes(const std::string& text);
uint32_t GetLe32(const std::vector<uint8_t>& bytes, size_t at);
void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
