// Starts the engine core and the file layer for a test, with a temporary
// folder for files on disk; stops both afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/file/file_system.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "tests/support/temp_dir.h"

class FileTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(CoreSystemInit(), 1);
    FileSystemInit();
  }
  void TearDown() override {
    FileSystemExit();
    CoreSystemExit();
  }

  TempDir dir_;
};

// The whole file as the safe file reads it, or "<missing>" when it does not open.
inline std::string OpenAndRead(const std::string& path) {
  CSafeFile f;
  if (f.Open(path.c_str(), "rb") == 0) return "<missing>";
  std::string out(f.GetSize(), '\0');
  out.resize(f.Read(out.data(), 1, static_cast<uint32_t>(out.size())));
  return out;
}
