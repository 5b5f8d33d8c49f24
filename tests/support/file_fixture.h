// Starts the engine core and the file layer for a test, with a temporary
// folder for files on disk; stops both afterwards.
#pragma once

#include <gtest/gtest.h>

#include "core/file/file_system.h"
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
