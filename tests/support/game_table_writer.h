// Writers of the game tables' files, for tests and fuzz seeds: the item
// table's header row and rows, the packed shop file and the player-character
// file, written from their formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/byte_writer.h"

// The item table's header row, its columns in another order than the
// record's, "Script" before "Name" so that finding it wraps around.
std::vector<std::string> ItemHeader();
// A row in ItemHeader's order: the texts, then the numbers given.
std::vector<std::string> ItemRow(const std::string& name, const std::string& kind, const std::string& sort = "0");

// Unpacked shop data: a count, then per shop its header and entries, each
// entry as {w0, x1, y1, ..., x4, y4, w9}.
struct ShopSpec {
  uint32_t words[2];
  std::vector<std::vector<uint32_t>> a, b;
};
std::vector<uint8_t> ShopData(const std::vector<ShopSpec>& shops);
// The shop file: the unpacked size, two words, then the data as a packed block.
std::vector<uint8_t> ShopFile(const std::vector<uint8_t>& data);
// A shop entry: ten words counting up from base.
std::vector<uint32_t> ShopWords(uint32_t base);

// The player-character block: up to 10 entries of 116 bytes, entry i named
// "PC<i>", its other bytes numbered, the object word at byte 112 non-zero.
std::vector<uint8_t> PcBlock(size_t size);
// The player-character file: the count byte, each path after its length
// byte (PcHead), then the block packed.
std::vector<uint8_t> PcHead(uint8_t count, const std::vector<std::string>& paths);
std::vector<uint8_t> PcFile(uint8_t count, const std::vector<std::string>& paths, const std::vector<uint8_t>& block);
