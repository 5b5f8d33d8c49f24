// What every table harness shares: the language folder below kFuzzFolder,
// reads that the sanitizer sees, and the file of a binary game table made
// from an input.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/table/csv_table.h"
#include "fuzz/harness.h"
#include "tests/support/lz_writer.h"
#include "tests/support/table_writer.h"
#include "tests/support/test_lang_path.h"

// "<kFuzzFolder>lang/ja/<relative>".
inline TestLangPath& FuzzLang() {
  static TestLangPath lang(std::string(kFuzzFolder, sizeof kFuzzFolder - 2));
  return lang;
}

// A file of the language folder, mounted for the object's life.
class FuzzLangFile {
public:
  FuzzLangFile(const std::string& relative, std::string_view bytes) : file_(FuzzLang().Relative(relative), bytes) {}
  const char* Path() const { return file_.Path(); }

private:
  FuzzFile file_;
};

// The ".tbb" image of a ".csv" text, made from the cells the engine's own
// reader finds in it, so that a harness's fuzzer edits cells rather than
// offsets. Tables past this many cells are left uncompiled (an empty image,
// which the loader refuses): a few bytes of commas make a large grid, and
// copying it cell by cell would take longer than a run allows.
constexpr uint64_t kFuzzMaxCompiledCells = 1 << 18;
inline std::vector<uint8_t> FuzzCompileCsv(const char* csv_path) {
  CsvTable table;
  if (table.Load(csv_path, kCsvFront) == 0) return {};
  if (uint64_t{table.rows} * table.columns > kFuzzMaxCompiledCells) {
    table.Release();
    return {};
  }
  TableRows rows(table.rows);
  for (uint32_t r = 0; r < table.rows; ++r) {
    for (uint32_t c = 0; c < table.columns; ++c) {
      rows[r].emplace_back(table.GetCell(static_cast<int32_t>(c), static_cast<int32_t>(r)));
    }
  }
  table.Release();
  return MakeTbb(rows).Bytes();
}

// Reads every byte of a text up to its terminator, so that the sanitizer sees
// a text that runs past its block.
inline size_t TouchText(const char* text) { return text != nullptr ? std::strlen(text) : 0; }

// Keeps reads whose values are not otherwise used.
inline volatile uint64_t g_fuzz_kept;
inline void FuzzKeep(uint64_t value) { g_fuzz_kept = value; }

// A binary game table's file: the bytes before its packed block, then the
// block. Input: a mode byte, then the bytes before the block and the block
// as parts. With mode bit 0 the block part is packed here with the test
// writer, so that the fuzzer edits the records themselves; else it is the
// file's bytes as they stand.
inline std::vector<uint8_t> FuzzPackedFile(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  const std::vector<std::string_view> parts = FuzzParts(data + 1, size - 1, 2);
  std::vector<uint8_t> file(parts[0].begin(), parts[0].end());
  if ((data[0] & 1) != 0) {
    // Literals and runs: what the records are matters here, not how well
    // they pack (the LZ harness covers that).
    const std::vector<uint8_t> packed =
        LzPackBlock(std::vector<uint8_t>(parts[1].begin(), parts[1].end()), {.use_matches = false});
    file.insert(file.end(), packed.begin(), packed.end());
  } else {
    file.insert(file.end(), parts[1].begin(), parts[1].end());
  }
  return file;
}

// A seed of FuzzPackedFile, its block packed here.
inline std::vector<uint8_t> FuzzPackedSeed(const std::vector<uint8_t>& head, const std::vector<uint8_t>& block) {
  std::vector<uint8_t> seed = {1};
  const std::vector<uint8_t> rest = FuzzJoin({AsText(head), AsText(block)});
  seed.insert(seed.end(), rest.begin(), rest.end());
  return seed;
}

// The same file as it stands, for seeds of damaged streams.
inline std::vector<uint8_t> FuzzRawSeed(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> seed = {0};
  seed.insert(seed.end(), file.begin(), file.end());
  return seed;
}
