#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "script/expr/script_value.h"
#include "tests/script/expr/script_values.h"

TEST(ScriptValue, SettersChangeOnlyTheirFieldAndTheFlag) {
  ScriptValue v{};
  EXPECT_EQ(v.isFloat, 0u);
  v.SetInt(5);
  v.SetFloat(2.5f);
  EXPECT_EQ(v.i, 5) << "the integer field keeps its old contents";
  EXPECT_EQ(v.isFloat, 1u);
  // The copy taken from the result of SetInt still carries 2.5 in f, because only i and the flag
  // were changed.
  const ScriptValue copy = v.SetInt(-1);
  EXPECT_EQ(copy.f, 2.5f);
  EXPECT_EQ(copy.i, -1);
  EXPECT_EQ(copy.isFloat, 0u);
  v.Set(1.0f, 2, 1);
  EXPECT_EQ(v.f, 1.0f);
  EXPECT_EQ(v.i, 2);
}

TEST(ScriptValue, EqualsComparesAsTheValueIsHeld) {
  EXPECT_TRUE(I(3).Equals(3));
  EXPECT_TRUE(F(3.0f).Equals(3));
  // The 3.5 is not cut to 3 before the comparison, and NaN equals no number, 0 included.
  EXPECT_FALSE(F(3.5f).Equals(3));
  EXPECT_FALSE(F(std::numeric_limits<float>::quiet_NaN()).Equals(0));
}

TEST(ScriptValue, ArithmeticResultsStartZeroed) {
  ScriptValue a = I(2);
  a.f = 9.0f;  // stale float field
  const ScriptValue sum = a.Add(I(3));
  EXPECT_EQ(sum.i, 5);
  EXPECT_EQ(sum.f, 0.0f);
  // One float operand is enough to make the product a float: 1.5 * 2 = 3.0.
  const ScriptValue product = F(1.5f).Mul(I(2));
  EXPECT_EQ(product.isFloat, 1u);
  EXPECT_EQ(product.f, 3.0f);
  EXPECT_EQ(product.i, 0);
}

TEST(ScriptValue, AddIntKeepsTheKindAndClearsTheOtherField) {
  ScriptValue f = F(2.5f);
  f.i = 7;
  f.AddInt(1);
  EXPECT_EQ(f.isFloat, 1u);
  EXPECT_EQ(f.f, 3.5f);
  EXPECT_EQ(f.i, 0);

  // The sum wraps from 2147483647 to -2147483648 rather than stopping at the maximum.
  ScriptValue i = I(std::numeric_limits<int32_t>::max());
  i.f = 1.0f;
  EXPECT_EQ(i.AddInt(1).i, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(i.f, 0.0f);
}

TEST(ScriptValue, ConversionsRoundHalvesAwayFromZero) {
  EXPECT_EQ(GetArgInt(F(2.5f)), 3);
  EXPECT_EQ(GetArgInt(F(-2.5f)), -3);
  EXPECT_EQ(GetArgInt(F(-0.4f)), 0);
  EXPECT_EQ(GetArgInt(I(-9)), -9);
  EXPECT_EQ(GetArgFloat(I(3)), 3.0f);
  EXPECT_EQ(GetArgFloat(F(0.25f)), 0.25f);
}
