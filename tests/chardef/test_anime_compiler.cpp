// The action-script compiler against scripts written byte by byte from the
// compiled form, and its limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chardef/object_set.h"
#include "tests/chardef/chardef_fixture.h"
#include "tests/support/action_script_writer.h"
#include "tests/support/expr_code.h"
#include "tests/chardef/action_codes.h"

namespace {

using W = ActionScriptWriter;

// Hands over the raw bytes of a built expression, since the writer's Expr, If, Switch and Case
// take a plain byte vector rather than the builder.
std::vector<uint8_t> Code(const ExprCode& code) { return code.bytes; }
// The smallest usable condition: a 6-byte number followed by a 2-byte end word, 8 bytes in all.
// The offsets worked out in the block tests below rest on that length.
std::vector<uint8_t> IntCode(int32_t v) { return ExprCode().Int(v).End().bytes; }

// Reads a little-endian length or jump field. There is no bounds check, so at + 3 has to lie
// inside the vector.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  // Bytes promote to int before shifting. The top one is cast first because a value of 0x80 or
  // more shifted by 24 would run into the sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// The shift and the or are done in int; the cast brings the result back to 16 bits for comparing
// with opcode words.
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// "1+1+...+1" with `terms` ones: 8 bytes of code a term.
std::string Ones(int terms) {
  // The first term stands outside the loop, so zero or fewer terms still give "1". Three terms
  // give "1+1+1": 6 bytes for the first number, 8 for each further number with its add, and 2 for
  // the end word, 24 together. That makes 128 terms exactly 1024 bytes and 64 terms exactly 512.
  std::string text = "1";
  for (int i = 1; i < terms; ++i) text += "+1";
  return text;
}

// Gives every test here the same five defines. Several tests depend on their exact values, so
// changing one means checking the expected bytes as well as the name lookups.
class CompilerTest : public CharDefTest {
protected:
  void SetUp() override {
    // Overriding replaces the base SetUp, so it has to be called by hand, and before the
    // definition text is loaded.
    CharDefTest::SetUp();
    // Covers the kinds of value a define can hold: whole numbers, a plain fraction, and two values
    // near 3. ALMOST is 0.00005 away and counts as the integer 3, while FAR is 0.002 away and
    // stays a float.
    DefinitionFile("#define TEN 10\r\n#define TWO 2\r\n#define HALF 0.5\r\n#define ALMOST 3.00005\r\n"
                   "#define FAR 3.002\r\n");
  }
};

// An argument opening with a number is cut to that number, so 3abc gives 3 and 2*3 gives 2.0,
// unless it contains something like FLAG[, which keeps it an expression. A lone define becomes its
// value, but TWO*3 is kept whole for evaluation at run time. Unknown words are dropped together
// with their group, and compiling goes on with the next statement. A command lacking its group
// instead swallows the next token, so the Wait after WaitAnimation is lost.
TEST_F(CompilerTest, StatementsCompileToTheirBytes) {
  const struct {
    const char* name;
    std::string text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a number", "Wait(10)", W().Word(kWait).Int(10).End()},
      {"a define", "Wait(TEN)", W().Word(kWait).Int(10).End()},
      {"hexadecimal", "Wait(0x1F)", W().Word(kWait).Int(31).End()},
      {"a number and more", "Wait(3abc)", W().Word(kWait).Int(3).End()},
      {"FLAG[", "Wait(FLAG[3])", W().Word(kWait).Expr(Code(ExprCode().Int(3).Op(kOpFlag).End())).End()},
      {"FLAG[ after a number", "Wait(1+FLAG[1])",
       W().Word(kWait).Expr(Code(ExprCode().Int(1).Int(1).Op(kOpFlag).Op(kOpAdd).End())).End()},
      {"ACTIONFLAG[", "SetActFlag(ACTIONFLAG[2],1)",
       W().Word(kSetActFlag).Expr(Code(ExprCode().Int(2).Op(kOpActionFlag).End())).Int(1).End()},
      {"a product folds to its first number", "ShadowPush(2*3)", W().Word(kShadowPush).Float(2.0f).End()},
      {"a define first stays an expression", "ShadowPush(TWO*3)",
       W().Word(kShadowPush).Expr(Code(ExprCode().Int(2).Int(3).Op(kOpMul).End())).End()},
      {"a float define", "ShadowPush(HALF)", W().Word(kShadowPush).Float(0.5f).End()},
      {"an unknown name", "Wait(nothing)", W().Word(kWait).Expr(Code(ExprCode().Named(kOpVariable, "nothing").End())).End()},
      {"texts", "NodeHide(Head1,1)", W().Word(kNodeHide).Text("Head1").Int(1).End()},
      {"a quoted text keeps its blank", "NodeHide(\"a b\",0)", W().Word(kNodeHide).Text("a b").Int(0).End()},
      {"every kind in order", "Animation(ANI_A,MOT,1.5,TEN)",
       W().Word(kAnimation).Text("ANI_A").Text("MOT").Float(1.5f).Int(10).End()},
      {"a missing value is an empty expression", "Dash(5)",
       W().Word(kDash).Int(5).Expr(Code(ExprCode().End())).End()},
      {"extra values are left", "Wait(1,2)", W().Word(kWait).Int(1).End()},
      {"the empty script", "", W().End()},
      {"blanks and line ends", "  \r\n\t ", W().End()},
      {"a command without arguments", "WaitAnimation() Wait(1)", W().Word(kWaitAnimation).Word(kWait).Int(1).End()},
      {"no group: the next token is taken as one", "WaitAnimation Wait(1)", W().Word(kWaitAnimation).End()},
      {"a misspelt W word", "Wiat(5) Wait(1) Waits(2)", W().Word(kWait).Int(1).End()},
      {"an unknown word", "foo(1) Wait(1)", W().Word(kWait).Int(1).End()},
      {"a word only the text reader knows", "ResetActFlag2(1,2) Wait(1)", W().Word(kWait).Int(1).End()},
      {"a closing with no block open", "} Wait(1)", W().Word(kWait).Int(1).End()},
      {"if", "if (TEN > 5) { Wait(1) } Wait(2)",
       W().If(Code(ExprCode().Int(10).Int(5).Op(kOpGreater).End())).Word(kWait).Int(1).Close().Word(kWait).Int(2).End()},
      {"a condition naming an unknown name", "if (foo == 1) { }",
       W().If(Code(ExprCode().Named(kOpVariable, "foo").Int(1).Op(kOpEqual).End())).Close().End()},
      {"else if and else", "if (1) { Wait(1) } else if (2) { Wait(2) } else { Wait(3) }",
       W().If(IntCode(1)).Word(kWait).Int(1).Close().ElseIf(IntCode(2)).Word(kWait).Int(2).Close().Else()
           .Word(kWait).Int(3).Close().End()},
      {"nested blocks", "if (1) { if (2) { Wait(1) } Wait(2) }",
       W().If(IntCode(1)).If(IntCode(2)).Word(kWait).Int(1).Close().Word(kWait).Int(2).Close().End()},
      {"switch", "switch (WORK[1]) { case 1: Wait(1) break case 2 : Wait(2) default: Wait(3) }",
       W().Switch(Code(ExprCode().Int(1).Op(kOpWork).End())).Case(IntCode(1)).Word(kWait).Int(1).Break()
           .Case(IntCode(2)).Word(kWait).Int(2).Default().Word(kWait).Int(3).Close().End()},
      {"a case whose label ends the script", "switch (1) { case 1:", W().Switch(IntCode(1)).Case(IntCode(1)).End()},
      {"what lies before the brace is passed over", "if (1) Wait(1) { Wait(2) }",
       W().If(IntCode(1)).Word(kWait).Int(2).Close().End()},
      {"no brace at all", "if (1) Wait(1)", W().If(IntCode(1)).End()},
      {"a block left open leads to the end word", "if (1) { Wait(1)", W().If(IntCode(1)).Word(kWait).Int(1).End()},
  };
  // EXPECT rather than ASSERT lets one run report all the wrong rows, and the message names the
  // row because they share this one line.
  for (const auto& c : cases) EXPECT_EQ(Compile(c.text), c.bytes) << c.name << ": " << c.text;
}

TEST_F(CompilerTest, EveryCommandWritesItsArgumentKindsInTableOrder) {
  // The compiled form is also the binary files' form: one argument of the
  // wrong kind in a row misreads every file that uses the command.
  const struct {
    uint16_t opcode;
    const char* word;
    // One letter per argument, in the order written. An empty string means the command is called
    // with empty brackets and compiles to its opcode alone.
    const char* kinds;  // T text, I int, F float
  } rows[] = {
      {0xC000, "Animation", "TTFI"}, {0xC001, "Wait", "I"}, {0xC002, "WaitAnimation", ""}, {0xC003, "Wait2", "I"},
      {0xC004, "Wait3", "I"}, {0xC005, "Wait4", "I"}, {0xC006, "Wait5", "I"}, {0xC007, "WaitKey", "I"},
      {0xC008, "WaitFling", ""}, {0xC009, "WaitJumping", ""}, {0xC00A, "WaitProcess", "III"}, {0xC00B, "Next", "T"},
      {0xC00C, "Next2", "T"}, {0xC00D, "StopAnimation", ""}, {0xC00E, "StartAnimation", "TF"},
      {0xC00F, "SetMutekiTime", "I"}, {0xC010, "Dash", "IF"}, {0xC011, "Dash2", "IFF"}, {0xC012, "DashKey", "IFF"},
      {0xC013, "DashKey2", "IFF"}, {0xC014, "ForceDash", "IF"}, {0xC015, "ForceDash2", "IFF"},
      {0xC016, "ForceDash3", "IF"}, {0xC017, "ForceDashKey", "IFF"}, {0xC018, "ForceDashKey2", "IFF"},
      {0xC019, "ForceDashKeyAll", "IFF"}, {0xC01A, "LookNearChar", "IF"}, {0xC01B, "SetRSpd", "IF"},
      {0xC01C, "SetSpdMul", "IF"}, {0xC01D, "SetSpdGain", "IF"}, {0xC01E, "ShadowPush", "F"},
      {0xC01F, "ShadowPop", "F"}, {0xC020, "Jump", "IF"}, {0xC021, "ForceJump", "IF"},
      {0xC022, "Specular", "FFFFFFFFF"}, {0xC023, "EnableChange", "II"}, {0xC024, "EnableTurn", "II"},
      {0xC025, "EnableTurn2", "II"}, {0xC026, "CheckChange", ""}, {0xC027, "Change", "T"}, {0xC028, "Change2", "T"},
      {0xC029, "PlaySE", "IIFFFII"}, {0xC02A, "PlaySE2", "IIII"}, {0xC02B, "Face", "ITTII"},
      {0xC02C, "InputStart", "I"}, {0xC02D, "InputEnd", "I"}, {0xC02E, "EarthQuake", "FFI"},
      {0xC02F, "Emotion", "FFIIIIF"}, {0xC030, "ForceTurn", "IF"}, {0xC031, "Slow", "IFI"},
      {0xC032, "SetHitStopTime", "II"}, {0xC033, "ZoomFOV", "IFIF"}, {0xC034, "Blur", "IIFI"},
      {0xC035, "SetObjR2", "IF"}, {0xC03A, "Process", "I"}, {0xC03B, "Priority", "I"}, {0xC03C, "Synchro", "IT"},
      {0xC03D, "AttackFlag", "I"}, {0xC03E, "SetActFlag", "II"}, {0xC03F, "ResetActFlag", "II"},
      {0xC040, "SetActFlag2", "II"}, {0xC042, "SetAtariFlag", "TI"}, {0xC043, "ResetAtariFlag", "TI"},
      {0xC044, "ChrEffect", "TIFFFFIIIFFI"}, {0xC045, "ChrEffect2", "TITTFIIFFI"},
      {0xC046, "Effect", "IFFFFIIIFFI"}, {0xC047, "Effect2", "ITTFIIFFI"}, {0xC048, "Effect3", "ITFFFFIIIFFI"},
      {0xC049, "SystemEffect", "IFFFFIIIFI"}, {0xC04A, "SystemEffect2", "ITTFIIFI"}, {0xC04B, "SetChrWork", "IIF"},
      {0xC04C, "FootSE", "I"}, {0xC04D, "BtlVoice", "IIIII"}, {0xC04F, "Provoke", "IIF"}, {0xC050, "Roar", "IIF"},
      {0xC051, "ErkEX", "I"}, {0xC052, "SetStunMul", "IF"}, {0xC053, "NodeHide", "TI"},
      {0xC054, "NodeAnime", "TTI"}, {0xC05B, "EffectContinue", "IIIIIF"}, {0xC05C, "PlaySEContinue", "IIFFFIIIII"},
      {0xC05D, "PlaySEContinueEX", "IIFFFIIIIIII"}, {0xC05E, "WaitFling2", "I"}, {0xC05F, "WaitJumping2", "I"},
      {0xC060, "AddJump", "IF"}, {0xC061, "SetEventChangeAnime", "IIT"}, {0xC062, "SetInfoFlag", "III"},
      {0xC063, "SetEventNextAnime", "IIT"}, {0xC064, "EffectX", "IFFFFFIIIFFI"}, {0xC065, "Blast", "IFIIII"},
      {0xC066, "Blast2", "ITFIIII"}, {0xC067, "BlastPos", "IFFFFIIII"}, {0xC068, "SetHitSlowTime", "II"},
      {0xC069, "SetHitFloatPow", "IF"}, {0xC06A, "ResetNodeAnime", "T"}, {0xC06B, "IKOn", "ITI"},
      {0xC06C, "Color", "FFFFFFFFFFF"}, {0xC06D, "SetAIMoveMode", "I"}, {0xC06E, "LightSetState", "III"},
      {0xC06F, "LightSetRadius", "IFFF"}, {0xC070, "LightSetColor", "IFFF"}, {0xC071, "LightSetAttenuate", "IFFF"},
      {0xC072, "LightSetBrightness", "IFFF"}, {0xC073, "PushContinue", "IFFIIII"}, {0xC074, "ChaoticAura", "I"},
      {0xC075, "StopEffectId", "II"},
  };
  // Script text and expected bytes are built side by side from the same kinds string. Each
  // argument is the text 1, so only the command's own table decides whether it comes out as text,
  // integer or float. For Dash with kinds IF the text is "Dash(1,1)" and the arguments expected
  // are Int(1) and Float(1.0f).
  for (const auto& r : rows) {
    std::string text = std::string(r.word) + "(";
    W expected;
    expected.Word(r.opcode);
    for (const char* k = r.kinds; *k != '\0'; ++k) {
      // Comparing the pointers finds the first argument, the one that takes no comma before it.
      text += k == r.kinds ? "1" : ",1";
      if (*k == 'T') expected.Text("1");
      if (*k == 'I') expected.Int(1);
      if (*k == 'F') expected.Float(1.0f);
    }
    EXPECT_EQ(Compile(text + ")"), expected.End()) << r.word;
  }
}

TEST_F(CompilerTest, SizesOfStatementsAndArguments) {
  const struct {
    const char* text;
    size_t size;  // the end word included
  } cases[] = {
      {"", 2},
      {"Wait(10)", 8 + 2},
      {"NodeHide(Head1,1)", 2 + 12 + 6 + 2},  // five characters of text take 12 bytes
  };
  for (const auto& c : cases) EXPECT_EQ(Compile(c.text).size(), c.size) << c.text;
}

TEST_F(CompilerTest, AnIfBlockMeasuresItsConditionAndBody) {
  // The condition "1" compiles to 8 bytes: L is 13, and B (10) leads from
  // after B past the closing to the statement after the block.
  const std::vector<uint8_t> expected = {
      0x36, 0xC0, 0xFA, 0xFF, 13, 0, 0, 0, 8, 0, 0x1A, 0, 1, 0, 0, 0, 0x1D, 0, 0, 0xFB, 0xFF,  // if, condition
      0x59, 0xC0, 10, 0, 0, 0,                                                                  // block opening
      0x01, 0xC0, 0xFE, 0xFF, 1, 0, 0, 0,                                                       // Wait(1)
      0x56, 0xC0,                                                                               // closing
      0x01, 0xC0, 0xFE, 0xFF, 2, 0, 0, 0,                                                       // Wait(2)
      0xF9, 0xFF};
  const std::vector<uint8_t> got = Compile("if (1) { Wait(1) } Wait(2)");
  // Has to stop the test on failure, because the reads below use fixed offsets into these bytes.
  ASSERT_EQ(got, expected);
  // The if word takes 2 bytes, the framed condition 19 and the opening word 2, so B sits at 23 and
  // ends at 27.
  const size_t afterB = 27;
  // Follows the jump as a reader would: 27 + 10 = 37, where the opcode of Wait(2) stands. Its
  // number starts 4 bytes further on, behind the opcode and the kind mark.
  EXPECT_EQ(Le16(got, afterB + Le32(got, 23)), kWait);
  EXPECT_EQ(Le32(got, afterB + Le32(got, 23) + 4), 2u);
}

TEST_F(CompilerTest, CaseLabelsChainToTheNextLabelAndTheClosing) {
  const std::vector<uint8_t> got =
      Compile("switch (WORK[1]) { case 1: Wait(1) break case 2: Wait(2) default: Wait(3) }");
  // Guards the fixed offsets below, the last of which reads bytes 113 and 114.
  ASSERT_EQ(got.size(), 115u);
  // switch (2) + frame of 10 bytes of code (21) + opening (6): the first
  // case starts at 29, its N at 50.
  const struct {
    size_t field;
    uint32_t n;
    uint16_t next;
  } labels[] = {{50, 14, 0xC057}, {85, 12, 0xC058}, {99, 12, 0xC056}};
  for (const auto& l : labels) {
    EXPECT_EQ(Le32(got, l.field), l.n) << l.field;
    EXPECT_EQ(Le16(got, l.field + l.n), l.next) << l.field;
  }
  // B lies at 25 and counts from 29: 29 + 84 = 113, just past the 2-byte closing at 111.
  EXPECT_EQ(Le32(got, 25), 84u) << "B leads to after the closing";
  EXPECT_EQ(Le16(got, 113), 0xFFF9);
}

TEST_F(CompilerTest, SixtyBlocksNestAndTheSixtyFirstEndsTheScript) {
  // Both scripts share the same sixty openings. One goes on with a 61st block, the other with a
  // statement and all sixty closings.
  std::string sixty, sixtyOne;
  for (int i = 0; i < 60; ++i) sixty += "if (1) { ";
  sixtyOne = sixty + "if (1) { Wait(1) ";
  std::string closed = sixty + "Wait(1) ";
  for (int i = 0; i < 60; ++i) closed += "} ";

  W nested;
  for (int i = 0; i < 60; ++i) nested.If(IntCode(1));
  nested.Word(kWait).Int(1);
  for (int i = 0; i < 60; ++i) nested.Close();
  const std::vector<uint8_t> all = Compile(closed);
  // Each opening with its condition takes 27 bytes, the Wait 8, each closing 2 and the end word 2:
  // 1620 + 8 + 120 + 2 = 1750.
  EXPECT_EQ(all.size(), 60u * 27 + 8 + 60 * 2 + 2);
  EXPECT_EQ(all, nested.End());

  W cut;
  for (int i = 0; i < 60; ++i) cut.If(IntCode(1));
  const std::vector<uint8_t> stopped = Compile(sixtyOne);
  EXPECT_EQ(stopped.size(), 60u * 27 + 2) << "nothing of the 61st block or after it";
  EXPECT_EQ(stopped, cut.End());
  // The last B occupies bytes 1616 to 1619 and the end word follows at 1620, so the distance is
  // zero.
  EXPECT_EQ(Le32(stopped, 60 * 27 - 4), 0u) << "the innermost block leads straight to the end word";
}

TEST_F(CompilerTest, AConditionOver1024BytesIsWrittenEmpty) {
  // 128 terms come to exactly 1024 bytes, the largest condition that is still written; one more
  // term makes 1032.
  const std::vector<uint8_t> fits = Compile("if (" + Ones(128) + ") { }");
  ASSERT_GE(fits.size(), 10u);
  // L sits behind the if word and the condition mark, at offset 4. The extra 5 are the code size
  // field, the zero byte and the end mark.
  EXPECT_EQ(Le32(fits, 4), 1024u + 5);
  EXPECT_EQ(Le16(fits, 8), 1024);
  // Only the code is dropped. The frame, the block and its closing are still written, so the
  // structure around the condition holds; case labels follow the same limit.
  EXPECT_EQ(Compile("if (" + Ones(129) + ") { }"), W().If({}).Close().End());
  EXPECT_EQ(Compile("switch (1) { case " + Ones(129) + ": }"), W().Switch(IntCode(1)).Case({}).Close().End());
}

TEST_F(CompilerTest, AnExpressionArgumentOver512BytesIsWrittenEmpty) {
  std::vector<uint8_t> out(1024, 0xCD);
  // The return value is the number of bytes written: a 2-byte mark, a 4-byte code length and the
  // code. 64 terms fill the 512 exactly, while 65 would need 520 and leave just the 6-byte header
  // with length 0.
  EXPECT_EQ(EmitExprArg(out.data(), 1024, Ones(64).c_str(), &file, &game), 6 + 512);
  EXPECT_EQ(Le16(out, 0), 0xFFFC);
  EXPECT_EQ(Le32(out, 2), 512u);
  EXPECT_EQ(EmitExprArg(out.data(), 1024, Ones(65).c_str(), &file, &game), 6);
  EXPECT_EQ(Le32(out, 2), 0u);
  // Names resolve through the definition file.
  EXPECT_EQ(EmitExprArg(out.data(), 1024, "TEN", &file, &game), 6 + 8);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 6, out.begin() + 14), IntCode(10));
  // Too little room writes nothing past it.
  std::fill(out.begin(), out.end(), 0xCD);
  // TEN needs 6 + 8 = 14 bytes, so a capacity of 13 is one short, and the call reports 0 instead
  // of a partial argument.
  EXPECT_EQ(EmitExprArg(out.data(), 13, "TEN", &file, &game), 0);
  for (size_t i = 13; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCD) << i;
}

// Room for the 2-byte end word is kept back before a statement is accepted. Three Waits need 24 +
// 2 = 26 bytes, so at 25 the third is left out although its own 8 bytes would fit. With a capacity
// of 1 not even the end word fits, and the result is 0 bytes.
TEST_F(CompilerTest, AScriptEndsAfterItsLastWholeStatementThatFits) {
  const std::string text = "Wait(1) Wait(2) Wait(3)";
  const struct {
    uint32_t capacity;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {26, W().Word(kWait).Int(1).Word(kWait).Int(2).Word(kWait).Int(3).End()},
      {25, W().Word(kWait).Int(1).Word(kWait).Int(2).End()},
      {18, W().Word(kWait).Int(1).Word(kWait).Int(2).End()},
      {17, W().Word(kWait).Int(1).End()},
      {2, W().End()},
      {1, {}},
  };
  for (const auto& c : cases) {
    // The buffer is larger than any capacity tried and filled with a marker byte, so a write
    // beyond the capacity shows up in the check at the end of the loop.
    std::vector<uint8_t> out(64, 0xCD);
    const int32_t n = table.CompileAnimeScript(&file, mtd, out.data(), c.capacity, text.c_str(),
                                               static_cast<uint32_t>(text.size()));
    // Must hold before n is used to form the range on the next line.
    ASSERT_EQ(n, static_cast<int32_t>(c.bytes.size())) << c.capacity;
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n), c.bytes) << c.capacity;
    for (size_t i = c.capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCD) << c.capacity << " at " << i;
  }

  // Cut inside a block: the block leads to the end word (B = 8, the one
  // statement inside).
  std::vector<uint8_t> out(64, 0xCD);
  const std::string block = "if (1) { Wait(1) Wait(2) } Wait(3)";
  // The opening takes 27 bytes, and the first Wait brings it to 35, or 37 with the end word. The
  // second Wait would need 45, over the 39 allowed.
  const int32_t n = table.CompileAnimeScript(&file, mtd, out.data(), 39, block.c_str(),
                                             static_cast<uint32_t>(block.size()));
  out.resize(static_cast<size_t>(n));
  EXPECT_EQ(out, W().If(IntCode(1)).Word(kWait).Int(1).End());
  EXPECT_EQ(Le32(out, 23), 8u);
}

TEST_F(CompilerTest, AddAnimeSetKeepsAScriptThatOutgrowsFourBytesATextByteToItsWholeStatements) {
  const int32_t kind = table.OpenObjectSet("e0101", "body");
  ASSERT_EQ(table.InitAnimeSet(kind, 3), 1);
  // Eleven unknown one-letter names: 2 + 11 x 15 bytes from 29 characters.
  const std::string text = "Wait(1) Effect(a,a,a,a,a,a,a,a,a,a,a)";
  // The text has 37 characters, and at four bytes each that is room for 148. Both statements would
  // need 8 + 167 + 2 = 177, so Effect is dropped whole, and the call still returns 1.
  ASSERT_EQ(table.AddAnimeSet(&file, mtd, kind, "ANI_ATK1", 30, text.c_str(), static_cast<uint32_t>(text.size())), 1);
  const AnimeSet* entry = table.GetAnimeSetEntry(kind, 0);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->name, "ANI_ATK1");
  EXPECT_EQ(entry->priority, 30);
  const std::vector<uint8_t> expected = W().Word(kWait).Int(1).End();
  ASSERT_EQ(entry->scriptSize, 10);
  EXPECT_EQ(std::vector<uint8_t>(entry->script, entry->script + entry->scriptSize), expected);

  // An empty text still gets its end word; a long name is cut to 31.
  const std::string longName(40, 'a');
  ASSERT_EQ(table.AddAnimeSet(&file, mtd, kind, longName.c_str(), 0, "", 0), 1);
  entry = table.GetAnimeSetEntry(kind, 1);
  EXPECT_EQ(std::string(entry->name), std::string(31, 'a'));
  // The sum is a single byte over the name as stored, after the cut: 31 x 97 = 3007, which leaves
  // 191 in 8 bits.
  EXPECT_EQ(entry->sum, static_cast<uint8_t>(31 * 'a'));
  EXPECT_EQ(entry->scriptSize, 2);
  // The set was opened with 3 entries, so index 3 is the first one out of range.
  EXPECT_EQ(table.GetAnimeSetEntry(kind, 3), nullptr);
}

// Without defines, TEN is treated like any unknown name and written as a variable expression,
// leaving the lookup to run time. A literal such as 7 needs no definition file.
TEST_F(CompilerTest, WithoutADefinitionFileOnlyNumbersFold) {
  const std::string text = "Wait(TEN) Wait(7)";
  std::vector<uint8_t> out(64);
  const int32_t n =
      table.CompileAnimeScript(nullptr, mtd, out.data(), 64, text.c_str(), static_cast<uint32_t>(text.size()));
  out.resize(static_cast<size_t>(n));
  EXPECT_EQ(out, W().Word(kWait).Expr(Code(ExprCode().Named(kOpVariable, "TEN").End())).Word(kWait).Int(7).End());
}

// The match is on the name in capitals with its opening bracket. Nothing needs to follow the
// bracket, and the name may be the tail of a longer word, as xFLAG[ shows. A bare FLAG, a round
// bracket or small letters do not count, and null is treated like an empty text.
TEST_F(CompilerTest, RuntimeVariablesAreFoundAnywhereInTheText) {
  const struct {
    const char* text;
    int32_t found;
  } cases[] = {
      {"CHRWORK[1]", 1}, {"2*FLAG[3]", 1},    {"WORK[0]", 1}, {"ITEMWORK[2]", 1}, {"ALLITEMWORK[0]", 1},
      {"ACTIONFLAG[1]", 1}, {"xFLAG[", 1},    {"FLAG", 0},    {"CHRWORK(1)", 0},  {"flag[1]", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(HasRuntimeVariable(c.text), c.found) << c.text;
  EXPECT_EQ(HasRuntimeVariable(nullptr), 0);
}

TEST_F(CompilerTest, DefineNamesResolveToTheirIntegerOrFloat) {
  const struct {
    const char* name;
    uint32_t length;
    // How many bytes of the name are looked up, whatever follows them: TENTH with length 3 is
    // found as TEN.
    int32_t resolved;
    bool isFloat;
    float value;
  } cases[] = {
      {"TEN", 3, 1, false, 10.0f},      {"TENTH", 3, 1, false, 10.0f},  // only `length` bytes count
      {"HALF", 4, 1, true, 0.5f},       {"ALMOST", 6, 1, false, 3.0f},  // as good as whole
      {"FAR", 3, 1, true, 3.002f},     {"12", 2, 1, false, 12.0f},
      {"NOPE", 4, 0, false, 0.0f},
  };
  // A plain number such as 12 resolves too, although no define has that name. The float comparison
  // is tight enough to tell 3.00005 from 3, so ALMOST passes only if it was really rounded to the
  // integer.
  for (const auto& c : cases) {
    ScriptValue v{};
    ASSERT_EQ(ResolveDefineName(c.name, c.length, &file, &v), c.resolved) << c.name;
    // An unresolved name has no value to compare, so the remaining checks apply to found names
    // alone.
    if (c.resolved == 0) continue;
    EXPECT_EQ(v.isFloat != 0, c.isFloat) << c.name;
    EXPECT_FLOAT_EQ(v.AsFloat(), c.value) << c.name;
  }
  ScriptValue v{};
  EXPECT_EQ(ResolveDefineName("TEN", 3, nullptr, &v), 0) << "no definition file";
  // A name of 300 characters must come back as not found, just like any other unknown name.
  const std::string huge(300, 'N');
  EXPECT_EQ(ResolveDefineName(huge.c_str(), 300, &file, &v), 0);
}

}  // namespace
