// A started core and file layer with a temporary folder laid out as the
// game's base folder, its language folder "ja", and a check that the arena is
// back as it was when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "tests/support/arena_check.h"
#include "tests/support/file_fixture.h"
#include "tests/support/test_lang_path.h"

class TableTest : public FileTest {
protected:
  void SetUp() override {
    FileTest::SetUp();
    free_at_start_ = GetMemHeap().FreeBytes();
  }

  void TearDown() override {
    ReleaseTables();
    EXPECT_EQ(GetMemHeap().FreeBytes(), free_at_start_) << "arena blocks left behind";
    EXPECT_EQ(CheckArena(GetMemHeap()), "");
    FileTest::TearDown();
  }

  // Frees what the test loaded, before the arena is checked.
  virtual void ReleaseTables() {}

  // Writes the file below the language folder; its full path.
  std::string WriteLang(const std::string& relative, const std::vector<uint8_t>& bytes) {
    dir_.Write(lang_.Relative(relative), bytes);
    return dir_ / lang_.Relative(relative);
  }
  std::string WriteLang(const std::string& relative, const std::string& text) {
    return WriteLang(relative, std::vector<uint8_t>(text.begin(), text.end()));
  }

  // A block of the arena holding exactly the bytes, so that the sanitizer
  // sees any access outside them.
  static uint8_t* ArenaCopy(const std::vector<uint8_t>& bytes) {
    auto* block = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(bytes.size()), "test"));
    if (block != nullptr) std::memcpy(block, bytes.data(), bytes.size());
    return block;
  }

  TestLangPath lang_{dir_.Path()};

private:
  uint32_t free_at_start_ = 0;
};
