/*
 * Builds the inputs that tests of the game's tables read: item rows as text cells, and shop and PC
 * data as binary. The binary kinds come in two steps, a plain block first and then a file that
 * packs it with LzPackBlock behind a header, so a test can alter either part before joining them.
 */
#include "tests/support/game_table_writer.h"

#include <cstring>

#include "tests/support/lz_writer.h"
#include "tests/support/table_writer.h"

std::vector<std::string> ItemHeader() {
  std::vector<std::string> h = {"Memo", "Script", "Name", "Cost", "Comment", "EfxComment", "StrBase", "DefBase",
                                "IconNo", "Sort"};
  const char* digits[] = {"１", "２", "３", "４", "５", "６"};
  for (const char* d : digits) {
    h.push_back(Sjis(std::string("属") + d + "種"));
    h.push_back(Sjis(std::string("属") + d + "値"));
  }
  h.push_back("Kind");
  h.push_back("Always");
  for (const char* m : {"PARAM", "燃焼", "凍結", "麻痺", "毒", "HP", "CRI", "SP"}) h.push_back(Sjis(std::string("素材") + m));
  return h;
}

// Cells follow ItemHeader's order and must change with it: 10 + 12 + 2 + 8 = 32 columns, with sort
// at index 9 and kind at index 22.
std::vector<std::string> ItemRow(const std::string& name, const std::string& kind, const std::string& sort) {
  std::vector<std::string> row = {"memo", "sc_" + name, name, "100", "comment", "efx", "0", "0", "0", sort};
  for (int i = 0; i < 12; ++i) row.push_back("0");
  row.push_back(kind);
  row.push_back("0");
  for (int i = 0; i < 8; ++i) row.push_back("0");
  return row;
}

// Each shop has a fixed part of 48 bytes, then the entries of a, then those of b. Only the entry
// counts are written, not the number of words in an entry.
std::vector<uint8_t> ShopData(const std::vector<ShopSpec>& shops) {
  std::vector<uint8_t> out;
  PutLe32(out, static_cast<uint32_t>(shops.size()));
  for (const ShopSpec& s : shops) {
    PutLe32(out, s.words[0]);
    PutLe32(out, s.words[1]);
    // The filler starts from the shop's first word, so shops with different low bytes there can be
    // told apart.
    for (uint8_t i = 0; i < 32; ++i) out.push_back(static_cast<uint8_t>(s.words[0] + i));
    PutLe32(out, static_cast<uint32_t>(s.a.size()));
    PutLe32(out, static_cast<uint32_t>(s.b.size()));
    for (const auto* list : {&s.a, &s.b}) {
      for (const auto& entry : *list) {
        for (uint32_t w : entry) PutLe32(out, w);
      }
    }
  }
  return out;
}

std::vector<uint8_t> ShopFile(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  // The size before packing, not that of the packed block.
  PutLe32(out, static_cast<uint32_t>(data.size()));
  PutLe32(out, 0);
  PutLe32(out, 0);
  const std::vector<uint8_t> block = LzPackBlock(data);
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

std::vector<uint32_t> ShopWords(uint32_t base) {
  std::vector<uint32_t> e;
  for (uint32_t i = 0; i < 10; ++i) e.push_back(base + i);
  return e;
}

std::vector<uint8_t> PcBlock(size_t size) {
  std::vector<uint8_t> b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  // Only records that fit whole are written, ten at most: a size of 300 gets two, and the bytes
  // from 232 on keep the filler.
  for (uint32_t e = 0; e < 10 && (e + 1) * 116 <= size; ++e) {
    const std::string name = "PC" + std::to_string(e);
    std::memcpy(&b[e * 116], name.c_str(), name.size() + 1);
    PutLe32At(b, e * 116 + 112, 0xDEADBEEF);
  }
  return b;
}

// The count is written as given, whatever the number of paths, so a test can make them disagree. A
// path's length has one byte, so it holds up to 255.
std::vector<uint8_t> PcHead(uint8_t count, const std::vector<std::string>& paths) {
  std::vector<uint8_t> out = {count};
  for (const std::string& p : paths) {
    out.push_back(static_cast<uint8_t>(p.size()));
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

std::vector<uint8_t> PcFile(uint8_t count, const std::vector<std::string>& paths, const std::vector<uint8_t>& block) {
  std::vector<uint8_t> out = PcHead(count, paths);
  const std::vector<uint8_t> packed = LzPackBlock(block);
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}
