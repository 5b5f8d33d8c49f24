// Starts the engine core for a test and stops it afterwards.
#pragma once

#include <gtest/gtest.h>

#include "core/memory/mem_alloc.h"

class CoreTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(CoreSystemInit(), 1); }
  void TearDown() override { CoreSystemExit(); }
};
