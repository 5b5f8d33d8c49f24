// The command words and the reader of text statements: opcodes, argument
// tokens, where the next statement starts, and the context a statement
// keeps while it waits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/event_words.h"
#include "script/statement_reader.h"
#include "tests/script/script_run_fixture.h"

namespace {

TEST(EventWords, OpcodesWordsAndKinds) {
  struct Case {
    uint16_t opcode;
    const char* word;
    const char* kinds;
  };
  const Case cases[] = {
      {0x8000, nullptr, nullptr},
      {0x8001, "LoadArg", "s"},
      {0x8008, "Wait", "I"},
      {0x800C, "Move", "sffffi"},
      {0x8030, "JoinGuest", "i"},
      {0x804E, "ExecuteCmd", "issssssssssssss"},
      {0x8080, "if", nullptr},
      {0x8081, "else if", nullptr},
      {0x8084, "while", nullptr},
      {0x8085, nullptr, nullptr},
      {0x8087, nullptr, nullptr},
      {0x8088, "case", nullptr},
      {0x8089, "default", nullptr},
      {0x8090, "EquipWeapon", "sV"},
      {0x8099, "WarpMenu", "i"},
      {0x80C3, "WaitMovie", ""},
      {0x80F4, "Set3DParticle", "iffffffffffffff"},
      {0x8114, "Timer", "is"},
      {0x811F, "EndTimeAtk", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opcode);
    EXPECT_STREQ(EventCommandWord(c.opcode), c.word);
    EXPECT_STREQ(EventArgKinds(c.opcode), c.kinds);
    if (c.word != nullptr) {
      EXPECT_EQ(FindEventCommand(c.word), c.opcode);
    }
  }
  EXPECT_EQ(EventCommandWord(0x8120), nullptr);
  EXPECT_EQ(EventCommandWord(0x7FFF), nullptr);
  // Every word finds its own opcode; look-ups are exact.
  int words = 0;
  for (uint32_t op = 0x8000; op <= 0x811F; ++op)
    if (const char* word = EventCommandWord(op)) {
      ++words;
      EXPECT_EQ(FindEventCommand(word), op) << word;
    }
  EXPECT_EQ(words, 285);
  for (const char* word : {"wait", "Wait ", "", "else  if", "EndOfBlock", "CloseBlock"})
    EXPECT_EQ(FindEventCommand(word), 0) << word;
}

TEST(EventWords, OnlyMotionWaitAndCameraRunRestricted) {
  const std::vector<std::string> runs = {"ChangeAnimation",
                                         "Wait",
                                         "SetChrPos",
                                         "Move",
                                         "MoveTo",
                                         "MoveToChr",
                                         "MoveEx",
                                         "MoveToEx",
                                         "MoveToEx2",
                                         "MoveToChrEx",
                                         "Turn",
                                         "Turn2",
                                         "TurnTo",
                                         "TurnToVec",
                                         "TurnToChr",
                                         "Jump",
                                         "Dash",
                                         "ForceDash",
                                         "MoveZ",
                                         "MoveRotate",
                                         "MoveCameraAt",
                                         "RotateCamera",
                                         "ChangeCameraZoom",
                                         "ChangeCameraPers",
                                         "ChangeCameraElevation",
                                         "ChangeCameraDistance",
                                         "MoveCamera",
                                         "SaveCamera",
                                         "RestoreCamera",
                                         "MoveToEx3",
                                         "RollCamera"};
  std::vector<std::string> found;
  for (uint32_t op = 0x8000; op <= 0x811F; ++op)
    if (RunsWhenRestricted(op)) found.emplace_back(EventCommandWord(op));
  EXPECT_EQ(found.size(), runs.size());
  for (const std::string& word : runs) EXPECT_TRUE(RunsWhenRestricted(FindEventCommand(word.c_str()))) << word;
  EXPECT_FALSE(RunsWhenRestricted(0x8000)) << "the end of a function holds too";
  EXPECT_FALSE(RunsWhenRestricted(0x8120));
}

class StatementReaderTest : public ScriptRunTest {
protected:
  struct Read {
    uint16_t opcode;
    std::vector<std::string> slots;  // up to the last non-empty one
    long next;                       // offset of the next statement, -1 for none
  };

  // Reads the statement at the start of the text (bounded by its length).
  Read ReadAt(const std::string& text, size_t from = 0) {
    ScriptFunc function{};
    function.body = reinterpret_cast<const uint8_t*>(text.data());
    function.length = static_cast<uint32_t>(text.size());
    char slots[kScriptArgs][256];
    std::memset(slots, 'x', sizeof slots);  // stale contents the reader must empty
    const char* next = nullptr;
    const uint16_t opcode =
        ReadEventStatement(scrSet, text.data() + from, &function, &next, slots[0], sizeof slots[0], &context);
    Read read{opcode, {}, next == nullptr ? -1 : next - text.data()};
    int last = -1;
    for (int k = 0; k < kScriptArgs; ++k)
      if (slots[k][0] != '\0') last = k;
    for (int k = 0; k <= last; ++k) read.slots.emplace_back(slots[k]);
    return read;
  }

  StatementContext context = FreshContext();
};

TEST_F(StatementReaderTest, ReadsWordsArgumentsAndTheNextPosition) {
  const std::string longCondition(300, 'a');
  struct Case {
    std::string text;
    uint16_t opcode;
    std::vector<std::string> slots;
    long next;
  };
  const Case cases[] = {
      {"Wait(30) Wait(1)", kEvWait, {"30"}, 8},
      // Blanks end argument tokens as commas do.
      {"  SetFlag( 3 , FLAG[2] + 1 )x", kEvSetFlag, {"3", "FLAG[2]"}, 28},
      {"SetFlag(3,(FLAG[2] + 1))", kEvSetFlag, {"3", "FLAG[2] + 1"}, 24},
      {"Message(\"a, b\") X()", kEvMessage, {"a, b"}, 15},
      {"WaitFade() Wait(2)", kEvWaitFade, {}, 10},
      // Surplus arguments are not read; missing ones stay empty.
      {"Move(\"hero\", 1, 2, 3, 4, 5, 6, 7)", kEvMove, {"hero", "1", "2", "3", "4", "5"}, 33},
      {"Move(hero)", kEvMove, {"hero"}, 10},
      // Without its parentheses a command takes the next word as its group.
      {"Wait Message(\"x\")", kEvWait, {"Message"}, 12},
      {"if (a > (b + 1)) { Wait(1) }", kEvIf, {"a > (b + 1)"}, 16},
      {"else if(x){}", kEvElseIf, {"x"}, 10},
      {"while(FLAG[1] < 3) {}", kEvWhile, {"FLAG[1] < 3"}, 18},
      {"switch(v) {}", kEvSwitch, {"v"}, 9},
      {"if(" + longCondition + "){}", kEvIf, {longCondition.substr(0, 255)}, 304},
      // Labels: any word starting with "case"; "default" goes on right after
      // its word, so that a case falling into it runs its first statement.
      {"case 3: Wait(1)", kEvCase, {"3"}, 6},
      {"caseX(7) Wait(1)", kEvCase, {"7"}, 8},
      {"default: Wait(1)", kEvDefault, {"Wait"}, 7},
      {"  else { Wait(1) }", kEvElse, {}, 2},
      {"break Wait(1)", kEvBreak, {}, 5},
      {"} Wait(1)", kEvCloseBlock, {}, 1},
      {"}} Wait(1)", kEvCloseBlock, {}, 2},
      // Words that are no command end the block.
      {"Wiat(30) Wait(1)", kEvEndOfBlock, {}, 8},
      {"wait(30)", kEvEndOfBlock, {}, 8},
      {"(30) Wait(1)", kEvEndOfBlock, {}, 9},
      {"     ", kEvEndOfBlock, {}, -1},
      {"", kEvEndOfBlock, {}, -1},
      {"Wait", kEvEndOfBlock, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Read read = ReadAt(c.text);
    EXPECT_EQ(read.opcode, c.opcode);
    EXPECT_EQ(read.slots, c.slots);
    EXPECT_EQ(read.next, c.next);
  }
}

TEST_F(StatementReaderTest, ReadingStopsAtTheEndOfTheBody) {
  // The body ends inside the second statement's group: only its word is there.
  const std::string text = "Wait(1) Wait(2)";
  ScriptFunc function{};
  function.body = reinterpret_cast<const uint8_t*>(text.data());
  function.length = 11;  // "Wait(1) Wai"
  char slots[kScriptArgs][256];
  const char* next = nullptr;
  EXPECT_EQ(ReadEventStatement(scrSet, text.data(), &function, &next, slots[0], 256, &context), kEvWait);
  EXPECT_EQ(ReadEventStatement(scrSet, next, &function, &next, slots[0], 256, &context), kEvEndOfBlock);
  EXPECT_EQ(next, nullptr);
  // Positions outside the body read nothing.
  for (const char* at : {text.data() - 1, text.data() + 12}) {
    EXPECT_EQ(ReadEventStatement(scrSet, at, &function, &next, slots[0], 256, &context), kEvEndOfBlock);
    EXPECT_EQ(next, nullptr);
  }
}

TEST_F(StatementReaderTest, ANewOpcodeStartsFreshAndTheSameOneKeepsItsContext) {
  ReadAt("Wait(30)");
  EXPECT_EQ(context.opcode, kEvWait);
  context.scratch[4] = 99;
  context.elapsed = 12.5f;
  ReadAt("Wait(30)");
  EXPECT_EQ(context.scratch[4], 99u) << "a waiting statement keeps its scratch";
  EXPECT_EQ(context.elapsed, 12.5f);
  ReadAt("Message(\"x\")");
  EXPECT_EQ(context.opcode, kEvMessage);
  EXPECT_EQ(context.scratch[4], 0u);
  EXPECT_EQ(context.elapsed, 0.0f);
  // The same opcode after the context was marked finished starts fresh too.
  context.scratch[4] = 5;
  context.opcode = -1;
  ReadAt("Message(\"y\")");
  EXPECT_EQ(context.scratch[4], 0u);
  // An empty text is EndOfBlock, and fresh as well.
  context.scratch[4] = 5;
  ReadAt("  ");
  EXPECT_EQ(context.opcode, kEvEndOfBlock);
  EXPECT_EQ(context.scratch[4], 0u);
}

}  // namespace
