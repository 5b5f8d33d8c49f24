// What the game-table harnesses share: the script text store as the tables'
// evaluator (the game's own), and the ways a table's files are made from an
// input.
#pragma once

#include <string>
#include <vector>

#include "core/table/csv_table.h"
#include "core/table/table_symbols.h"
#include "fuzz/harness.h"
#include "fuzz/table_files.h"
#include "fuzz/script_world.h"
#include "script/expr/table_symbols.h"
#include "tests/support/table_writer.h"

// The store's evaluator, keeping count of the headers it holds: some loaders
// keep theirs for the run, which for a harness is one input.
class FuzzTableSymbols final : public TableSymbols {
public:
  explicit FuzzTableSymbols(ScriptBase* store) : inner_(store) {}

  int32_t LoadHeader(const char* path) override {
    const int32_t header = inner_.LoadHeader(path);
    if (header >= 0) held_.push_back(header);
    return header;
  }
  void ReleaseHeader(int32_t header) override {
    for (size_t i = 0; i < held_.size(); ++i) {
      if (held_[i] == header) {
        held_.erase(held_.begin() + static_cast<long>(i));
        inner_.ReleaseHeader(header);
        return;
      }
    }
    FuzzCheck(header < 0, "a header given back that is not held");
  }
  int32_t EvalInt(int32_t header, const char* text) override { return inner_.EvalInt(header, text); }
  float EvalFloat(int32_t header, const char* text) override { return inner_.EvalFloat(header, text); }

  // Gives back what the loaders kept.
  void ReleaseAll() {
    while (!held_.empty()) ReleaseHeader(held_.back());
  }

private:
  ScriptTableSymbols inner_;
  std::vector<int32_t> held_;
};

inline FuzzTableSymbols& GetFuzzTableSymbols() {
  static FuzzTableSymbols symbols(&GetScriptWorld().store);
  return symbols;
}

// The game's punctuation sets and the store as the tables' evaluator.
inline void SetUpTableWorld() {
  SetUpScriptWorld(true);
  UseFuzzBaseFolder();
  SetTableSymbols(&GetFuzzTableSymbols());
}

// A game table read from ".csv" text: the text and the header scripts
// ("script/inccc.scp" and "script/inccc3.scp") are mounted, with the table's
// compiled ".tbb" made from its text (FuzzCompileCsv; csv_table feeds the
// compiled reader any bytes).
//
// Input: the table's text and the header, as parts.
class FuzzGameTable {
public:
  FuzzGameTable(const std::string& csv_relative, const uint8_t* data, size_t size)
      : parts_(FuzzParts(data, size, 2)),
        csv_(csv_relative, parts_[0]),
        tbb_bytes_(FuzzCompileCsv(csv_.Path())),
        tbb_(csv_relative.substr(0, csv_relative.size() - 4) + ".tbb", AsText(tbb_bytes_)),
        header_("script/inccc.scp", parts_[1]),
        header3_("script/inccc3.scp", parts_[1]) {}
  // The input ends: the headers the loader kept go back.
  ~FuzzGameTable() { GetFuzzTableSymbols().ReleaseAll(); }
  FuzzGameTable(const FuzzGameTable&) = delete;
  FuzzGameTable& operator=(const FuzzGameTable&) = delete;

  // Whether the text is in the table's text block.
  static bool InText(const CsvTable& table, const char* text) {
    return text == nullptr || (table.text != nullptr && text >= table.text && text < table.text + table.text_size);
  }

  // A seed: the table's rows and a header.
  static std::vector<uint8_t> Seed(const TableRows& rows, std::string_view header) {
    return FuzzJoin({MakeCsv(rows), header});
  }

private:
  std::vector<std::string_view> parts_;
  FuzzLangFile csv_;
  std::vector<uint8_t> tbb_bytes_;
  FuzzLangFile tbb_;
  FuzzLangFile header_;
  FuzzLangFile header3_;
};
