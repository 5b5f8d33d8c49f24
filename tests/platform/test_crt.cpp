/*
 * Pins crt::rand to a known sequence for seed 1, to repeating after a reseed, and to values from 0
 * through crt::kRandMax.
 */
#include <gtest/gtest.h>

#include "platform/crt.h"

TEST(CrtRand, SeededSequenceIsFixed) {
  crt::srand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int value : expected) EXPECT_EQ(crt::rand(), value);
  crt::srand(12345);
  const int first = crt::rand();
  crt::srand(12345);
  EXPECT_EQ(crt::rand(), first);
  for (int i = 0; i < 10000; ++i) {
    const int v = crt::rand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, crt::kRandMax);
  }
}
