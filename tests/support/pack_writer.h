// Builders for the file layer's containers, written from their formats.
//
// MakePackFile: a pack list file. Header: u32 entry count, 12 reserved bytes;
// then 32-byte entries (16-byte NUL-padded name, u32 offset from the file
// start, u32 stored size, u32 unpacked size or 0 for plain data, u32
// reserved); then the data in entry order. A packed entry stores a u32
// packed length and an LZ stream (tests/support/lz_writer.h).
//
// ArchiveWriter: the data archive's index "data.lst" and data file
// "data.psa". Add files by their path below the archive's folder
// ("tex/hero.itp"); components up to 8 characters, extensions up to 3.
// Entries are written in pre-order with each folder's children sorted by
// name; file data starts on 2048-byte sectors.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PackFileEntry {
  std::string name;
  std::vector<uint8_t> data;
  bool packed = false;
};

std::vector<uint8_t> MakePackFile(const std::vector<PackFileEntry>& entries);

class ArchiveWriter {
public:
  void Add(const std::string& path, const std::vector<uint8_t>& data);
  void Add(const std::string& path, const std::string& text) { Add(path, std::vector<uint8_t>(text.begin(), text.end())); }
  // Fills the index and data file images.
  void Build(std::vector<uint8_t>* index, std::vector<uint8_t>* data) const;

private:
  std::map<std::string, std::vector<uint8_t>> files_;
};

std::vector<uint8_t> Bytes(const std::string& text);
