/*
 * Compiles expression text to byte code with CompileExpr and checks the result in two ways:
 * against bytes assembled by hand with ExprCode, and by running the code through EvalExpr. The
 * fixture loads the punctuation sets before each test, because the compiler finds the operator set
 * through the shared script context. Code() wraps the compiler and leaves its return value in
 * result, where -1 means failure and a positive number is the size of the code. The later tests
 * cover buffer capacity, nesting depth and EvalExprInt, which takes either text or finished code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "script/expr/expr_compile.h"
#include "tests/script/expr/script_fixture.h"
#include "tests/support/expr_code.h"
#include "tests/support/fake_char.h"

namespace {

// Names the callback knows while compiling.
int32_t Constants(const char* name, ScriptValue* out, void*, uint32_t length) {
  // The name comes with a length, so the string is built from both rather than by looking for a
  // terminator.
  const std::string n(name, length);
  if (n == "half") out->SetFloat(2.5f);
  else if (n == "three") out->SetFloat(3.00001f);
  else if (n == "seven") out->SetInt(7);
  else if (n == "mask") out->SetInt(0x12345679);
  else return 0;
  return 1;
}

class CompileTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    LoadGameSets();
  }

  // The code for the text, or an empty vector with *result -1.
  std::vector<uint8_t> Code(const char* text, int32_t* consumed = nullptr, ExprVarCallback callback = nullptr,
                            int32_t capacity = 256) {
    std::vector<uint8_t> out(static_cast<size_t>(capacity));
    result = CompileExpr(ctx, out.data(), text, capacity, 1, consumed, callback, nullptr);
    // A failure gives an empty vector. Even empty text compiles to an end operation, so success
    // never looks the same.
    out.resize(result < 0 ? 0 : static_cast<size_t>(result));
    return out;
  }

  int32_t result = 0;
};

}  // namespace

TEST_F(CompileTest, CodeOfOperatorsWordsAndGroups) {
  EXPECT_EQ(Code("1+2*3"), ExprCode().Int(1).Int(2).Int(3).Op(kOpMul).Op(kOpAdd).End().bytes);
  // A leading minus is compiled as a subtraction from 0, which is why the code starts with an
  // extra Int(0).
  EXPECT_EQ(Code("-5+2"), ExprCode().Int(0).Int(5).Op(kOpSub).Int(2).Op(kOpAdd).End().bytes);
  EXPECT_EQ(Code("1--2"), ExprCode().Int(1).Op(kOpSub).Int(2).Op(kOpSub).End().bytes)
      << "a minus after another operator is no negation";
  EXPECT_EQ(Code("FLAG[FLAG[1]]"), ExprCode().Int(1).Op(kOpFlag).Op(kOpFlag).End().bytes);
  EXPECT_EQ(Code("half*three", nullptr, &Constants), ExprCode().Float(2.5f).Int(3).Op(kOpMul).End().bytes);
  EXPECT_EQ(Code("mask", nullptr, &Constants), ExprCode().Int(0x12345679).End().bytes)
      << "an integer a float cannot hold stays an integer";
  // The name selects the character before the query and kOpClearChar drops it right after, so the
  // rest of the expression is back on the default character.
  EXPECT_EQ(Code("npc.CHRWORK[2]+1"),
            ExprCode().Named(kOpNameChar, "npc").Int(2).Op(kOpChrWork).Op(kOpClearChar).Int(1).Op(kOpAdd).End().bytes);
  // The negation binds tighter than the comparison: this is (!x)==0, not !(x==0).
  EXPECT_EQ(Code("!x==0"), ExprCode().Named(kOpVariable, "x").Op(kOpNot).Int(0).Op(kOpEqual).End().bytes);
  int32_t consumed = 0;
  // The text up to that bracket is nine characters, and "*2" is left unread. The simpler "(1+2)*3"
  // in RoundTrips does compile as a whole.
  EXPECT_EQ(Code("((1+2)+3)*2", &consumed), ExprCode().Int(1).Int(2).Op(kOpAdd).Int(3).Op(kOpAdd).End().bytes);
  EXPECT_EQ(consumed, 9) << "the close bracket after the first group ends the expression";
  EXPECT_EQ(Code("1.5 >= rand()"), ExprCode().Float(1.5f).Op(kOpRand).Op(kOpGreaterEqual).End().bytes);
  EXPECT_EQ(Code("0x10|IsKey()"), ExprCode().Int(16).Op(kOpIsKey).Op(kOpBitOr).End().bytes);
  EXPECT_EQ(Code("SETFLAG_TIME-FLAG[2]"), ExprCode().Op(kOpSetFlagTime).Int(2).Op(kOpFlag).Op(kOpSub).End().bytes)
      << "the word holding FLAG stays one token";

  // Each text lacks an operand or leaves a bracket open. Empty text, checked below, is no error.
  for (const char* failing : {"()", "FLAG[]", "abs()", "FLAG", "1+(", "(()+1)"}) {
    Code(failing);
    EXPECT_EQ(result, -1) << failing;
  }
  EXPECT_EQ(Code(""), ExprCode().End().bytes);
}

TEST_F(CompileTest, RoundTrips) {
  // FLAG[FLAG[1]] reads 7 from word 1 and then 9 from word 7.
  world.game->flags.words[1] = 7;
  world.game->flags.words[7] = 9;
  world.main->ActiveFieldItem = 4;  // system value 3
  world.main->itemCounts[5] = 6;
  world.main->ActiveParty[0] = 5;
  // Made with new so that the script can find it by name. The fixture's actor pools take it away
  // at the end of the test.
  FakeChar& npc = *new FakeChar("npc");
  npc.kind = 4;
  npc.info[2] = ScriptValue{}.SetInt(5);

  struct Row {
    const char* text;
    ScriptValue want;
  } const rows[] = {
      {"1+2*3", ScriptValue{}.SetInt(7)},        {"(1+2)*3", ScriptValue{}.SetInt(9)},
      {"-5+2", ScriptValue{}.SetInt(-3)},        {"5-3-1", ScriptValue{}.SetInt(1)},
      {"6/2*3", ScriptValue{}.SetInt(9)},        {"7/2", ScriptValue{}.SetInt(3)},
      {"7/2.0", ScriptValue{}.SetFloat(3.5f)},   {"7%3", ScriptValue{}.SetInt(1)},
      {"1<<4|1", ScriptValue{}.SetInt(17)},      {"1|2^3", ScriptValue{}.SetInt(0)},
      {"1|2&4", ScriptValue{}.SetInt(1)},        {"6^3&5", ScriptValue{}.SetInt(7)},
      {"8&12==8", ScriptValue{}.SetInt(0)},      {"1+2<4", ScriptValue{}.SetInt(1)},
      {"1<2&&3>2", ScriptValue{}.SetInt(1)},     {"0&&1||1", ScriptValue{}.SetInt(1)},
      {"!0", ScriptValue{}.SetInt(1)},           {"~0", ScriptValue{}.SetInt(-1)},
      {"!seven==0", ScriptValue{}.SetInt(1)},        {"abs(-3)", ScriptValue{}.SetInt(3)},
      {"INT(2.5)", ScriptValue{}.SetInt(3)},     {"FLOAT(3)", ScriptValue{}.SetFloat(3.0f)},
      {"FLAG[FLAG[1]]", ScriptValue{}.SetInt(9)}, {"WORK[3]*ITEMWORK[5]", ScriptValue{}.SetInt(24)},
      {"TEMP[2+2]", ScriptValue{}.SetInt(4)},    {"IsPartyIn(5)+IsPartyIn(4)", ScriptValue{}.SetInt(1)},
      {"npc.CHRWORK[2]+1", ScriptValue{}.SetInt(6)}, {"half*2", ScriptValue{}.SetFloat(5.0f)},
      {"seven % 4", ScriptValue{}.SetInt(3)},    {"ALLITEMWORK[5] >= 6", ScriptValue{}.SetInt(1)},
      {"rand()>=0 && randf()<1.0", ScriptValue{}.SetInt(1)}, {"1 // a comment", ScriptValue{}.SetInt(1)},
  };
  // Several rows pin down precedence that is easy to get wrong. "1|2^3" runs left to right, 3^3,
  // and gives 0 where C would give 1. "8&12==8" compares first, so it is 8&0.
  for (const Row& r : rows) {
    const std::vector<uint8_t> code = Code(r.text, nullptr, &Constants);
    ASSERT_GT(result, 0) << r.text;
    ScriptValue got{};
    EvalExpr(&got, code.data(), nullptr, nullptr, nullptr, static_cast<int32_t>(code.size()));
    // The type is part of the result: 7/2 is the integer 3, 7/2.0 the float 3.5.
    EXPECT_EQ(got.isFloat, r.want.isFloat) << r.text;
    if (r.want.isFloat)
      EXPECT_EQ(got.f, r.want.f) << r.text;
    else
      EXPECT_EQ(got.i, r.want.i) << r.text;
  }
}

TEST_F(CompileTest, EveryWriteStaysWithinTheCapacity) {
  // A long name is one token that writes far more than the bytes checked
  // before it; each capacity gets a buffer of exactly that size.
  const std::string text = "FLAG[12]+" + std::string(200, 'n') + "+npc.CHRWORK[3]*256";
  const std::vector<uint8_t> full = Code(text.c_str());
  ASSERT_GT(result, 0);
  for (int32_t capacity = 0; capacity <= static_cast<int32_t>(full.size()); ++capacity) {
    // The buffer has no spare bytes, so a write past the capacity lands outside the allocation,
    // where a memory checker can see it.
    std::unique_ptr<uint8_t[]> out(new uint8_t[static_cast<size_t>(capacity)]);
    const int32_t n = CompileExpr(ctx, out.get(), text.c_str(), capacity, 1, nullptr, nullptr, nullptr);
    if (capacity < static_cast<int32_t>(full.size()))
      EXPECT_EQ(n, -1) << capacity;
    else
      EXPECT_EQ(n, capacity);
  }
}

TEST_F(CompileTest, DeepNestingFailsCleanly) {
  std::string brackets = std::string(100, '(') + "1" + std::string(100, ')');
  EXPECT_EQ(Code(brackets.c_str()).size(), 0u);
  EXPECT_EQ(result, -1);
  std::string flags;
  for (int k = 0; k < 200; ++k) flags += "FLAG[";
  flags += "1";
  for (int k = 0; k < 200; ++k) flags += "]";
  // 200 operations of two bytes would not fit the default 256 bytes. The larger capacity makes
  // sure that the depth is what fails.
  Code(flags.c_str(), nullptr, nullptr, 4096);
  EXPECT_EQ(result, -1);
  std::string shallow;
  for (int k = 0; k < 10; ++k) shallow += "FLAG[";
  shallow += "0";
  for (int k = 0; k < 10; ++k) shallow += "]";
  Code(shallow.c_str());
  EXPECT_GT(result, 0);
}

TEST_F(CompileTest, EvalExprIntCompilesOrRunsCode) {
  EXPECT_EQ(EvalExprInt(ctx, "7/2.0", nullptr, nullptr, nullptr, 1, -1), 4) << "3.5 rounds away from zero";
  EXPECT_EQ(EvalExprInt(ctx, "0-7/2.0", nullptr, nullptr, nullptr, 1, -1), -4);
  EXPECT_EQ(EvalExprInt(ctx, "()", nullptr, nullptr, nullptr, 1, -1), 0);
  // One character and 4098 spaces make 4099 characters, one more than is accepted. The same text
  // cut to 4098 evaluates to 1.
  const std::string tooLong = "1" + std::string(4098, ' ');
  EXPECT_EQ(EvalExprInt(ctx, tooLong.c_str(), nullptr, nullptr, nullptr, 1, -1), 0);
  EXPECT_EQ(EvalExprInt(ctx, tooLong.substr(0, 4098).c_str(), nullptr, nullptr, nullptr, 1, -1), 1);
  const ExprCode code = ExprCode().Int(5).Int(6).Op(kOpMul).End();
  EXPECT_EQ(EvalExprInt(ctx, code.bytes.data(), nullptr, nullptr, nullptr, 0, code.Size()), 30);
  // Six bytes hold just the first push, so the 5 is the result.
  EXPECT_EQ(EvalExprInt(ctx, code.bytes.data(), nullptr, nullptr, nullptr, 0, 6), 5);
}
