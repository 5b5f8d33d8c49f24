// What a test made on the gpu is gone when it ends. The headless device is
// one per process: an object left alive would fail the count of every later
// test and hide the test that made it.
#pragma once

#include <gtest/gtest.h>

#include "platform/gpu/gpu.h"

inline void ExpectNoGpuObjectsLeft() {
  EXPECT_EQ(platform::gpu::headless::LiveObjectCount(), 0u)
      << "gpu objects left alive:\n"
      << platform::gpu::headless::LiveObjectsText();
}
