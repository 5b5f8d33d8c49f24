// Shared by the game-table tests: a table evaluator that stands in for the
// script text store (it knows the names it is given, and which header files
// the loaders asked for and gave back), and writers of the binary tables.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/table/number.h"
#include "core/table/table_symbols.h"
#include "tests/support/game_table_writer.h"
#include "tests/support/table_fixture.h"
#include "tests/support/table_writer.h"

class FakeTableSymbols final : public TableSymbols {
public:
  int32_t LoadHeader(const char* path) override {
    loaded.push_back(path);
    live.push_back(true);
    return static_cast<int32_t>(loaded.size()) - 1;
  }
  void ReleaseHeader(int32_t header) override {
    if (header >= 0 && header < static_cast<int32_t>(live.size())) live[static_cast<size_t>(header)] = false;
  }
  int32_t EvalInt(int32_t header, const char* text) override {
    auto it = ints.find(text);
    return Live(header) && it != ints.end() ? it->second : StrToIntChecked(text);
  }
  float EvalFloat(int32_t header, const char* text) override {
    auto it = floats.find(text);
    return Live(header) && it != floats.end() ? it->second : StrToFloat(text);
  }

  // The headers asked for, by path, and whether each is still held.
  int32_t Held(const std::string& path) const {
    int32_t held = 0;
    for (size_t i = 0; i < loaded.size(); ++i) held += loaded[i] == path && live[i] ? 1 : 0;
    return held;
  }

  std::map<std::string, int32_t> ints;
  std::map<std::string, float> floats;
  std::vector<std::string> loaded;
  std::vector<bool> live;

private:
  bool Live(int32_t header) const {
    return header >= 0 && header < static_cast<int32_t>(live.size()) && live[static_cast<size_t>(header)];
  }
};

class GameTableTest : public TableTest {
protected:
  void SetUp() override {
    TableTest::SetUp();
    SetTableSymbols(&symbols_);
  }
  void TearDown() override {
    TableTest::TearDown();
    SetTableSymbols(nullptr);
  }

  // Writes the compiled form of a ".csv" table of the language folder.
  void WriteTable(const std::string& csv, const TableRows& rows) {
    WriteLang(csv.substr(0, csv.size() - 4) + ".tbb", MakeTbb(rows).Bytes());
  }

  std::string Header(const char* relative) { return lang_.MakeLangPath(relative); }

  FakeTableSymbols symbols_;
};
