// Seeded random integer expressions, compiled and evaluated, against a small
// model that applies the operators level by level.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "script/expr/expr_compile.h"
#include "script/expr/expr_eval.h"
#include "tests/script/expr/script_fixture.h"

namespace {

struct Op {
  const char* text;
  int level;  // a lower level binds tighter
};

constexpr Op kOps[] = {
    {"*", 3},  {"/", 3},  {"%", 3},  {"+", 4},  {"-", 4},  {"<<", 5}, {">>", 5},  {"<", 6},  {"<=", 6},
    {">", 6},  {">=", 6}, {"==", 7}, {"!=", 7}, {"&", 8},  {"^", 10}, {"|", 10}, {"&&", 11}, {"||", 12},
};

int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

// The integer operators: sums, differences and products wrap; a division or
// remainder by zero gives 0; shifts take the low 5 bits of the count.
int32_t Apply(const std::string& op, int32_t a, int32_t b) {
  const auto ua = static_cast<uint32_t>(a);
  const auto ub = static_cast<uint32_t>(b);
  if (op == "*") return Wrap(ua * ub);
  if (op == "/") return b == 0 ? 0 : b == -1 ? Wrap(0u - ua) : a / b;
  if (op == "%") return b == 0 || b == -1 ? 0 : a % b;
  if (op == "+") return Wrap(ua + ub);
  if (op == "-") return Wrap(ua - ub);
  if (op == "<<") return Wrap(ua << (b & 31));
  if (op == ">>") return a >> (b & 31);
  if (op == "<") return a < b;
  if (op == "<=") return a <= b;
  if (op == ">") return a > b;
  if (op == ">=") return a >= b;
  if (op == "==") return a == b;
  if (op == "!=") return a != b;
  if (op == "&") return a & b;
  if (op == "^") return a ^ b;
  if (op == "|") return a | b;
  if (op == "&&") return a != 0 && b != 0;
  return a != 0 || b != 0;  // "||"
}

// Operands joined by operators, reduced from the tightest level to the
// loosest, left to right within a level.
int32_t Reduce(std::vector<int32_t> values, std::vector<Op> ops) {
  for (int level = 1; level <= 12; ++level) {
    for (size_t k = 0; k < ops.size();) {
      if (ops[k].level != level) {
        ++k;
        continue;
      }
      values[k] = Apply(ops[k].text, values[k], values[k + 1]);
      values.erase(values.begin() + static_cast<long>(k) + 1);
      ops.erase(ops.begin() + static_cast<long>(k));
    }
  }
  return values[0];
}

struct Expr {
  std::string text;
  int32_t value;
};

class Generator {
public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  // Operands and operators in a row; a group holds a row of its own, and
  // groups do not nest (the compiler's bracket group ends at its first close).
  Expr Row(bool in_group) {
    std::vector<int32_t> values;
    std::vector<Op> ops;
    std::string text;
    if (Chance(8)) {  // a leading minus subtracts from 0
      values.push_back(0);
      ops.push_back(kOps[4]);
      text += "-";
    }
    const int operands = 1 + static_cast<int>(rng_() % 6);
    for (int k = 0; k < operands; ++k) {
      if (k > 0) {
        const Op& op = kOps[rng_() % std::size(kOps)];
        ops.push_back(op);
        text += Blank() + op.text + Blank();
      }
      const Expr operand = Operand(in_group);
      values.push_back(operand.value);
      text += operand.text;
    }
    return {text, Reduce(values, ops)};
  }

private:
  bool Chance(uint32_t one_in) { return rng_() % one_in == 0; }
  std::string Blank() { return Chance(3) ? " " : ""; }

  Expr Operand(bool in_group) {
    Expr e;
    if (!in_group && Chance(6)) {
      const Expr inner = Row(true);
      e = {"(" + inner.text + ")", inner.value};
    } else {
      static constexpr int32_t kLiterals[] = {0, 1, 2, 3, 5, 7, 9, 12, 31, 32, 33, 255, 1000, 65536, 2147483647};
      e.value = kLiterals[rng_() % std::size(kLiterals)];
      if (Chance(5)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(e.value));
        e.text = hex;
      } else {
        e.text = std::to_string(e.value);
      }
    }
    if (Chance(7)) return {"!" + e.text, e.value == 0 ? 1 : 0};
    if (Chance(7)) return {"~" + e.text, ~e.value};
    return e;
  }

  std::mt19937 rng_;
};

class RandomExprTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    LoadGameSets();
  }
};

}  // namespace

TEST_F(RandomExprTest, CompiledExpressionsGiveTheModelsValue) {
  Generator gen(20240611);
  std::vector<uint8_t> code(4096);
  for (int round = 0; round < 3000; ++round) {
    const Expr e = gen.Row(false);
    int32_t consumed = -1;
    const int32_t n = CompileExpr(ctx, code.data(), e.text.c_str(), static_cast<int32_t>(code.size()), 1, &consumed,
                                  nullptr, nullptr);
    ASSERT_GT(n, 0) << e.text;
    ASSERT_EQ(consumed, static_cast<int32_t>(e.text.size())) << e.text;
    ScriptValue got{};
    EvalExpr(&got, code.data(), nullptr, nullptr, nullptr, n);
    ASSERT_EQ(got.isFloat, 0u) << e.text;
    ASSERT_EQ(got.i, e.value) << e.text;
    ASSERT_EQ(EvalExprInt(ctx, e.text.c_str(), nullptr, nullptr, nullptr, 1, -1), e.value) << e.text;
  }
}
