// Block statements of the action scripts: if, else if and else chains,
// switch with its labels, break and the block close, the layer's four open
// blocks, and scripts whose blocks do not fit the script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actor/char_mgr.h"
#include "chardef/action_script.h"
#include "platform/crt.h"
#include "tests/support/action_char.h"
#include "tests/support/action_marks.h"
#include "tests/support/action_script_writer.h"
#include "tests/support/expr_code.h"
#include "tests/chardef/action_codes.h"

namespace {

using W = ActionScriptWriter;

// Builds small action scripts in memory, runs each for one tick on a fresh character and compares
// the marks left with an expected list. Mark statements record into the shared actionMarks, so the
// list shows which branches ran and in what order, while the layer's blockDepth shows which blocks
// are still open. Conditions and labels are passed to the script writer as encoded expressions.
// The later tests fill the block stack and feed scripts that are cut short or carry oversized
// distances, checking where the layer comes to rest.
std::vector<uint8_t> Num(int32_t v) { return ExprCode().Int(v).End().bytes; }
const std::vector<uint8_t> kYes = Num(1), kNo = Num(0);

// Returns the writer, so calls nest and are read from the inside out: M(M(s, 1).Else(), 2) writes
// mark 1, then the else, then mark 2.
W& M(W& w, int32_t n) { return w.Word(kMark).Int(n); }

class BlockTest : public ActionCharTest {
protected:
  void SetUp() override {
    ActionCharTest::SetUp();
    actionMarks.clear();
    Handle(kMark, &MarkStatement);
    Handle(kHold, &HoldStatement);
  }
  // One tick of the script on a party character's layer 0.
  std::vector<int32_t> RunOnce(std::vector<uint8_t> script, CCharMgr& c) {
    // The marks are global, so without this each case would also see those of the cases before it.
    actionMarks.clear();
    const int32_t a = Anim("ANI_T", std::move(script));
    Bind(c);
    c.kind = 1;
    c.ChangeAnimation(a, 0, 1);
    c.RunActionScript(1.0f, 1.0f, 0);
    return actionMarks;
  }
  // Each script leaves its marks and no block open.
  struct Case {
    const char* name;
    std::vector<uint8_t> script;
    std::vector<int32_t> marks;
  };
  void ExpectMarks(const std::vector<Case>& cases) {
    for (const Case& r : cases) {
      CCharMgr c;
      EXPECT_EQ(RunOnce(r.script, c), r.marks) << r.name;
      EXPECT_EQ(c.layers[0].blockDepth, 0) << r.name;
    }
  }
};

TEST_F(BlockTest, ChainsOfIfElseIfAndElse) {
  std::vector<Case> cases;
  {
    W s;
    M(M(s.If(kNo), 1).Close().Else(), 2).Close();
    cases.push_back({"false if, else runs", M(s, 3).End(), {2, 3}});
  }
  {
    W s;
    M(M(s.If(kYes), 1).Close().Else(), 2).Close();
    cases.push_back({"true if, else skipped", M(s, 3).End(), {1, 3}});
  }
  {
    W s;
    // The else if is true in its own right, so the missing 2 shows that the taken if rules it out,
    // not its condition.
    M(M(M(s.If(kYes), 1).Close().ElseIf(kYes), 2).Close().Else(), 3).Close();
    cases.push_back({"else if and else after a taken if", M(s, 4).End(), {1, 4}});
  }
  {
    W s;
    M(M(M(s.If(kNo), 1).Close().ElseIf(kYes), 2).Close().Else(), 3).Close();
    cases.push_back({"true else if after a false if", M(s, 4).End(), {2, 4}});
  }
  {
    W s;
    M(M(M(s.If(kNo), 1).Close().ElseIf(kNo), 2).Close().Else(), 3).Close();
    cases.push_back({"else after two false branches", M(s, 4).End(), {3, 4}});
  }
  {
    W s;
    M(M(M(s, 1).Else(), 2).Close(), 3);
    cases.push_back({"stray else", s.End(), {1, 3}});
  }
  {
    W s;
    // Mark 5 stands between the close and the else and ends the chain, so mark 2 is skipped
    // although the if was false.
    M(M(M(s.If(kNo), 1).Close(), 5).Else(), 2).Close();
    cases.push_back({"else not right after the block", s.End(), {5}});
  }
  {
    W s;
    M(M(s.If(kYes).If(kNo), 1).Close().Else(), 2).Close().Close();
    cases.push_back({"nested chain", M(s, 3).End(), {2, 3}});
  }
  ExpectMarks(cases);
}

TEST_F(BlockTest, SwitchTakesTheFirstDefaultOrEqualCase) {
  std::vector<Case> cases;
  {
    W s;
    M(M(s.Switch(Num(2)).Case(Num(1)), 1).Break().Case(Num(3)), 3).Break().Close();
    cases.push_back({"no match, no default", M(s, 9).End(), {9}});
  }
  {
    W s;
    M(M(s.Switch(Num(3)).Case(Num(1)), 1).Break().Case(Num(3)), 3).Break().Close();
    cases.push_back({"matching case", M(s, 9).End(), {3, 9}});
  }
  {
    W s;
    // Labels are tried in written order and a default matches at once: the value 2 stops at the
    // default, marks 0, and the break leaves before case 2 is reached.
    M(M(s.Switch(Num(2)).Default(), 0).Break().Case(Num(2)), 2).Break().Close();
    cases.push_back({"default written before the matching case", M(s, 9).End(), {0, 9}});
  }
  {
    // The case's distance is filled at the close of the if in its body.
    W s;
    M(M(M(M(s.Switch(Num(1)).Case(Num(1)), 1).If(kYes), 2).Break(), 3).Close(), 4).Break();
    M(s.Case(Num(2)), 6).Break().Close();
    cases.push_back({"break in an if in a case leaves the if, a second the switch", M(s, 9).End(), {1, 2, 4, 9}});
  }
  {
    W s;
    // On its way to case 2 the search meets the close of the if in case 1 and must not take it for
    // the end of the switch.
    M(M(M(s.Switch(Num(2)).Case(Num(1)), 1).If(kYes), 2).Break().Close(), 4).Break();
    M(s.Case(Num(2)), 6).Break().Close();
    cases.push_back({"a case passed over with an if in its body", M(s, 9).End(), {6, 9}});
  }
  {
    W s;
    // The value 5 is sought among the inner labels only. The inner case marks 5, its break leaves
    // the inner switch, and the outer break then skips the outer case 5 with its mark 7.
    M(M(s.Switch(Num(1)).Case(Num(1)).Switch(Num(5)).Case(Num(1)), 1).Break().Case(Num(5)), 5).Break().Close().Break();
    M(s.Case(Num(5)), 7).Break().Close();
    cases.push_back({"labels of an inner switch are not the outer's", M(s, 9).End(), {5, 9}});
  }
  {
    // Text and expression arguments whose bytes look like a close word.
    W s;
    // The word 0xC056 is stored low byte first, as 56 C0. A search that looked at raw words
    // instead of whole statements would end the switch inside these arguments and never reach case
    // 4.
    s.Switch(Num(4)).Case(Num(1)).Word(kMark).Int(1).Text(std::string("\x56\xC0\x56\xC0", 4));
    s.Word(kMark).Int(2).Expr({0x56, 0xC0, 0x56, 0xC0}).Break();
    M(s.Case(Num(4)), 4).Break().Close();
    cases.push_back({"arguments are stepped over", M(s, 9).End(), {4, 9}});
  }
  ExpectMarks(cases);
}

TEST_F(BlockTest, DepthAndBreakOutsideBlocks) {
  {
    // A switch without a match leaves the depth as it was.
    W s;
    M(s.If(kYes).Switch(Num(2)).Case(Num(1)), 1).Break().Close();
    CCharMgr c;
    // The hold ends the tick before the if is closed, so 1 is the if alone; a switch left on the
    // stack would make it 2.
    EXPECT_EQ(RunOnce(M(s, 2).Word(kHold).Close().End(), c), (std::vector<int32_t>{2}));
    EXPECT_EQ(c.layers[0].blockDepth, 1);
  }
  {
    W s;
    CCharMgr c;
    EXPECT_EQ(RunOnce(M(M(s, 1).Break(), 2).End(), c), (std::vector<int32_t>{1, 2})) << "break with nothing open";
    EXPECT_EQ(c.layers[0].blockDepth, 0);
  }
}

TEST_F(BlockTest, AFifthOpenBlockIsPassedOverWithoutWritingPastTheStack) {
  W s;
  // These four fill the stack. The fifth if finds no room and its block is skipped although its
  // condition is true, so 5 is missing; the hold after 4 keeps the tick from the closes and mark
  // 0.
  s.If(kYes).If(kYes).If(kYes).If(kYes);
  M(M(s.If(kYes), 5).Close(), 4).Word(kHold).Close().Close().Close().Close();
  CCharMgr c;
  EXPECT_EQ(RunOnce(M(s, 0).End(), c), (std::vector<int32_t>{4}));
  const AnimLayer& l = c.layers[0];
  EXPECT_EQ(l.blockDepth, 4);
  EXPECT_EQ(l.pendingAnim[0], -1) << "nothing written after the stack";
  EXPECT_EQ(l.pendingAnim[1], -1);
  for (const uint8_t* p : l.blockStack) EXPECT_TRUE(p > l.scriptBase && p <= l.scriptBase + l.scriptSize);
}

TEST_F(BlockTest, ConditionsSeeTheirLayerAndASkippedElseIfIsNotEvaluated) {
  {
    W s;
    // The condition is true on layer 1 and false on layer 0. Both layers run the same script, so a
    // single mark shows that each evaluates it for itself.
    const int32_t a = Anim("ANI_L", M(s.If(ExprCode().Op(kOpGetNo).End().bytes), 1).Close().End());
    CCharMgr c;
    Bind(c, true);
    c.kind = 1;
    c.ChangeAnimation(a, -1, 1);
    c.RunActionScript(1.0f, 1.0f, -1);
    EXPECT_EQ(actionMarks, (std::vector<int32_t>{1})) << "only layer 1's condition holds";
    EXPECT_EQ(c.condLayer, 1);
  }
  {
    crt::srand(11);
    const int32_t first = crt::rand();
    // Seeding again makes first the next number due. If the tick had evaluated the else if, that
    // number would be used up and the last check would get the one after it.
    crt::srand(11);
    W s;
    M(M(s.If(kYes), 1).Close().ElseIf(ExprCode().Op(kOpRand).End().bytes), 2).Close();
    CCharMgr c;
    EXPECT_EQ(RunOnce(s.End(), c), (std::vector<int32_t>{1}));
    EXPECT_EQ(crt::rand(), first) << "the condition drew no number";
  }
}

TEST_F(BlockTest, BlocksThatDoNotFitTheScriptReadNothingOutsideIt) {
  struct Case {
    const char* name;
    std::vector<uint8_t> script;
    ptrdiff_t at;  // where the layer stands after the tick
  };
  std::vector<Case> cases;
  {
    // B leads past the end of the script: the statement is passed over.
    std::vector<uint8_t> b = M(W().If(kYes), 1).Close().End();
    // Offset of the if's distance. Values are stored low byte first, so 0x7F in the fourth byte
    // makes the distance at least 0x7F000000, far beyond the script.
    const size_t field = 2 + 8 + kYes.size() + 3 + 2;
    b[field + 3] = 0x7F;
    cases.push_back({"if block past the end", b, 4});
  }
  {
    std::vector<uint8_t> b = M(W().Else(), 1).Close().End();
    b[2 + 2 + 3] = 0x7F;
    cases.push_back({"else block past the end", b, 2});
  }
  cases.push_back({"if meeting the end word", W().Word(0xC036).End(), 2});
  {
    std::vector<uint8_t> b = W().Switch(Num(1)).Case(Num(1)).Bytes();
    // The end word 0xFFF9 is added by hand, low byte first. The layer must rest on it, at size -
    // 2, and not behind it.
    b.push_back(0xF9);
    b.push_back(0xFF);
    cases.push_back({"switch meeting the end word", b, static_cast<ptrdiff_t>(b.size()) - 2});
  }
  {
    std::vector<uint8_t> b = W().Switch(Num(1)).Case(Num(1)).Bytes();
    b.resize(b.size() - 3);  // the case's distance cut
    cases.push_back({"switch cut inside a label", b, 4});
  }
  {
    std::vector<uint8_t> b = W().If(kYes).Bytes();
    b.resize(b.size() - 8);  // cut inside the condition
    cases.push_back({"condition cut", b, 4});
  }
  for (const Case& r : cases) {
    CCharMgr c;
    EXPECT_EQ(RunOnce(r.script, c), (std::vector<int32_t>{})) << r.name;
    const AnimLayer& l = c.layers[0];
    EXPECT_EQ(l.scriptPos - l.scriptBase, r.at) << r.name;
    EXPECT_EQ(l.blockDepth, 0) << r.name;
  }
}

}  // namespace
