// The table of loaded script files with its holders, and statement
// execution: the handler contract, arguments and the end of a function.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "script/script_file.h"
#include "script/script_release.h"
#include "script/statement.h"
#include "shell/frame_step.h"
#include "tests/support/core_fixture.h"
#include "tests/support/script_fake.h"

namespace {

struct Seen {
  int32_t calls = 0;
  ScriptArg args[kScriptArgs];
};
Seen& Last() {
  static Seen seen;
  return seen;
}

// Waits until its statement has waited 2 frame steps.
const uint8_t* Note(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context, ScriptArg* args,
                    CArrangeBase*) {
  ++Last().calls;
  std::memcpy(Last().args, args, sizeof Last().args);
  if (context->elapsed >= 2.0f) *advance = 1;
  return next;
}

// A function over the bytes, of no file.
ScriptFunc Over(const std::vector<uint8_t>& bytes) {
  ScriptFunc function{};
  function.body = bytes.data();
  function.length = static_cast<uint32_t>(bytes.size());
  return function;
}

class ScriptFileTest : public CoreTest {
protected:
  void SetUp() override {
    CoreTest::SetUp();
    files = std::make_unique<ScriptFiles>();
    ASSERT_TRUE(files->Made());
    Last() = Seen{};
    SetMeasuredFrameRate(30.0f);  // a waiting statement ages 1.0 a frame
  }
  void TearDown() override {
    files.reset();
    CoreTest::TearDown();
  }
  std::unique_ptr<ScriptFiles> files;
};

TEST_F(ScriptFileTest, LoadsShareAFileUntilItsLastHolderLetsGo) {
  const int32_t id = files->Add("s", {{"a", StatementBytes().End()}, {"b", StatementBytes().End()},
                                      {"a", StatementBytes().Op(0x8001).End()}});
  ASSERT_GE(id, 0);
  EXPECT_EQ(LoadScript("s"), id);
  EXPECT_EQ(LoadScript("S"), -1) << "names compare exactly";
  EXPECT_EQ(ScriptFiles::Holders(id), 1);
  EXPECT_EQ(FindScriptFunc(id, "a"), 0) << "the first of two functions of one name";
  EXPECT_EQ(FindScriptFunc(id, "b"), 1);
  EXPECT_EQ(FindScriptFunc(id, "c"), -1);
  EXPECT_EQ(FindScriptFunc(id + 1, "a"), -1);
  EXPECT_EQ(getfunc(id, 3), nullptr);
  ScriptFunc* copy = getfunc(id, 2);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->name, "a");
  EXPECT_EQ(copy->length, 4u);
  FreeScriptFuncCopy(copy);

  EXPECT_EQ(ReleaseScript(id, -1), 1);
  EXPECT_EQ(ReleaseScript(id, -1), 2) << "the last holder frees the file";
  EXPECT_EQ(ReleaseScript(id, -1), 0);
  EXPECT_EQ(LoadScript("s"), -1);
  EXPECT_EQ(ScriptFileTable.count, 0u);
}

TEST_F(ScriptFileTest, AStatementRunsItsHandlerWithItsArguments) {
  files->Handle(0x8010, &Note);
  StatementBytes body;
  body.Op(0x8010, {-5, 9}).End();
  std::vector<uint8_t> bytes = body.Bytes();
  // A text argument after the two integers.
  const char text[] = "Bone_head";
  const uint8_t tag[6] = {0xDF, 0x82, sizeof text - 1, 0, 0, 0};
  bytes.insert(bytes.begin() + 14, tag, tag + 6);
  bytes.insert(bytes.begin() + 20, text, text + sizeof text - 1);
  ScriptFunc function = Over(bytes);
  StatementContext context{};
  context.opcode = -1;

  // The statement waits two frames of 1.0, keeping its context.
  context.scratch[3] = 77;
  EXPECT_EQ(ExecStatement(bytes.data(), &function, &context, nullptr, 0), bytes.data());
  EXPECT_EQ(context.scratch[3], 0u) << "a new statement starts fresh";
  EXPECT_EQ(Last().args[0].value.i, -5);
  EXPECT_EQ(Last().args[1].value.i, 9);
  EXPECT_STREQ(Last().args[2].text, "Bone_head");
  EXPECT_EQ(Last().args[3].value.i, 0);
  context.scratch[3] = 77;
  EXPECT_EQ(ExecStatement(bytes.data(), &function, &context, nullptr, 0), bytes.data());
  EXPECT_EQ(context.scratch[3], 77u) << "a waiting statement keeps its context";
  const uint8_t* end = ExecStatement(bytes.data(), &function, &context, nullptr, 0);
  EXPECT_EQ(end, bytes.data() + bytes.size() - 2);
  EXPECT_EQ(context.opcode, -1);
  EXPECT_EQ(context.continueFlag, 0u) << "the handler did not ask to go on";
  EXPECT_EQ(Last().calls, 3);
  EXPECT_EQ(ExecStatement(end, &function, &context, nullptr, 0), nullptr) << "the end of the function";
}

TEST_F(ScriptFileTest, ABadStatementEndsTheFunction) {
  const std::vector<std::vector<uint8_t>> bodies = {
      {0x00, 0x70},                          // an opcode out of range
      {0x01},                                // half an opcode
      {0x05, 0x80, 0xDD, 0x82, 0x01},        // an integer cut short
      {0x05, 0x80, 0xDF, 0x82, 0xFF, 0, 0, 0, 'a'},  // a text longer than the body
  };
  for (const auto& body : bodies) {
    ScriptFunc function = Over(body);
    StatementContext context{};
    EXPECT_EQ(ExecStatement(body.data(), &function, &context, nullptr, 0), nullptr) << body.size();
  }
  // Without a handler a statement finishes at once and lets the caller go on.
  const std::vector<uint8_t> plain = StatementBytes().Op(0x8005, {1}).End().Bytes();
  ScriptFunc function = Over(plain);
  StatementContext context{};
  EXPECT_EQ(ExecStatement(plain.data(), &function, &context, nullptr, 0), plain.data() + 8);
  EXPECT_EQ(context.continueFlag, 1u);
  EXPECT_EQ(ExecStatement(nullptr, &function, &context, nullptr, 0), nullptr);
}

}  // namespace
