/*
 * Runs hand-assembled byte code through EvalExpr, a stack machine whose result is the value left
 * on top, or integer 0 when the stack is empty. Most tests build code with ExprCode and run it
 * through Eval or Apply, which also check that the out parameter and the return value agree.
 * Queries read the game state of the fixture's TestGame and the character passed in, or one that
 * the code selects by name. EvalObjectsTest adds the engine core and the object array that lookups
 * by name need. The last tests feed code that is cut short, overfull or malformed, and expect
 * evaluation to stop with the values pushed so far.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/memory/mem_alloc.h"
#include "platform/crt.h"
#include "script/expr/expr_eval.h"
#include "tests/support/actor_world.h"
#include "tests/support/expr_code.h"
#include "tests/support/fake_char.h"
#include "tests/support/test_game.h"
#include "tests/script/expr/script_values.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Returns the builder so that pushes and operations can be chained.
ExprCode& Push(ExprCode& c, const ScriptValue& v) { return v.isFloat ? c.Float(v.f) : c.Int(v.i); }

std::string Show(const ScriptValue& v) {
  return v.isFloat ? "float " + std::to_string(v.f) : "int " + std::to_string(v.i);
}

// The types must match, so integer 1 and float 1.0 differ. Two NaNs count as equal here, unlike
// with ==, so that a row can expect one.
bool Same(const ScriptValue& a, const ScriptValue& b) {
  if (a.isFloat != b.isFloat) return false;
  if (!a.isFloat) return a.i == b.i;
  return (std::isnan(a.f) && std::isnan(b.f)) || a.f == b.f;
}

// Runs the code over its own bytes (the limit is the code's size).
ScriptValue Eval(const ExprCode& code, CCharMgr* chr = nullptr, ExprVarCallback callback = nullptr,
                void* user = nullptr) {
  // The start value is one that no test expects, so an evaluation that forgets to write its result
  // is noticed.
  ScriptValue out = F(-99.0f);
  const ScriptValue returned = EvalExpr(&out, code.bytes.data(), chr, callback, user, code.Size());
  EXPECT_TRUE(Same(out, returned));
  return out;
}

// Pushes each argument (when given), applies the operation, ends.
ScriptValue Apply(uint16_t op, const ScriptValue& t, CCharMgr* chr = nullptr) {
  ExprCode c;
  Push(c, t).Op(op).End();
  return Eval(c, chr);
}

class EvalTest : public ::testing::Test {
protected:
  TestGame world;
  // These references are initialised from world, so world must stay declared before them.
  CGame& game = *world.game;
  GameMain& main = *world.main;
};

// With the engine core and the object array, for queries that find
// characters by name.
class EvalObjectsTest : public EvalTest {
protected:
  void SetUp() override {
    EvalTest::SetUp();
    // The core has to be up before the pools are made. TearDown goes the other way round and
    // deletes the pools first.
    ASSERT_EQ(CoreSystemInit(), 1);
    pools_ = new ActorPools();
    ASSERT_TRUE(pools_->Made());
  }
  void TearDown() override {
    delete pools_;
    CoreSystemExit();
    EvalTest::TearDown();
  }

private:
  ActorPools* pools_ = nullptr;
};

}  // namespace

TEST_F(EvalTest, BinaryOperationsOnMixedOperands) {
  struct Row {
    ScriptValue s;
    uint16_t op;
    ScriptValue t;
    ScriptValue want;
  } const rows[] = {
      // The float wins; a minus b and a divided by b take a from S.
      {I(7), kOpDiv, I(2), I(3)},          {I(7), kOpDiv, F(2.0f), F(3.5f)},    {I(-7), kOpDiv, I(2), I(-3)},
      {I(7), kOpDiv, I(0), I(0)},          {I(kMin), kOpDiv, I(-1), I(kMin)},  {F(1.0f), kOpDiv, I(0), F(kInf)},
      {I(7), kOpMod, I(-3), I(1)},         {I(-7), kOpMod, I(3), I(-1)},       {F(7.5f), kOpMod, I(2), I(0)},
      {I(7), kOpMod, I(0), I(0)},          {I(kMin), kOpMod, I(-1), I(0)},     {I(kMax), kOpAdd, I(1), I(kMin)},
      {I(1), kOpAdd, F(0.5f), F(1.5f)},    {F(0.25f), kOpAdd, F(0.5f), F(0.75f)}, {I(3), kOpSub, F(0.5f), F(2.5f)},
      {I(2), kOpSub, I(5), I(-3)},         {I(kMin), kOpSub, I(1), I(kMax)},   {I(65536), kOpMul, I(65536), I(0)},
      {I(3), kOpMul, F(0.5f), F(1.5f)},
      // Shifts use the low 5 bits and want two integers.
      {I(-8), kOpShr, I(1), I(-4)},        {I(-8), kOpShr, I(33), I(-4)},      {F(8.0f), kOpShr, I(1), I(0)},
      {I(1), kOpShl, I(33), I(2)},         {I(1), kOpShl, I(31), I(kMin)},     {F(1.0f), kOpShl, I(1), I(0)},
      // Comparisons: integers as integers, anything else as floats.
      {I(1), kOpEqual, F(1.0f), I(1)},     {I(2), kOpGreater, F(1.5f), I(1)},  {I(2), kOpGreaterEqual, I(2), I(1)},
      {I(1), kOpLess, I(2), I(1)},         {I(2), kOpLessEqual, I(1), I(0)},   {I(3), kOpNotEqual, I(3), I(0)},
      {F(kNaN), kOpNotEqual, F(kNaN), I(1)}, {F(kNaN), kOpEqual, F(kNaN), I(0)}, {I(16777217), kOpEqual, I(16777216), I(0)},
      // Logic and bitwise operations want two integers.
      {F(1.0f), kOpLogicAnd, I(1), I(0)},  {I(2), kOpLogicAnd, I(3), I(1)},    {I(0), kOpLogicAnd, I(1), I(0)},
      {F(0.5f), kOpLogicOr, I(0), I(0)},   {I(0), kOpLogicOr, I(2), I(1)},     {I(0), kOpLogicOr, I(0), I(0)},
      {I(12), kOpBitAnd, I(10), I(8)},     {I(12), kOpBitOr, I(3), I(15)},     {I(12), kOpBitXor, I(10), I(6)},
      {F(1.0f), kOpBitAnd, I(1), I(0)},    {I(1), kOpBitOr, F(1.0f), I(0)},    {I(1), kOpBitXor, F(1.0f), I(0)},
  };
  for (const Row& r : rows) {
    ExprCode c;
    // s goes on the stack first and t ends on top, so the row {7, kOpDiv, 2} means 7 / 2.
    Push(Push(c, r.s), r.t).Op(r.op).End();
    // Integer division truncates towards zero, so -7/2 is -3, and dividing by integer 0 gives 0
    // while a float division gives infinity. The smallest integer over -1 stays as it is instead
    // of trapping. 16777217 and 16777216 would be equal as floats, so that row proves that
    // integers are compared as integers.
    const ScriptValue got = Eval(c);
    EXPECT_TRUE(Same(got, r.want)) << Show(r.s) << " op " << r.op << " " << Show(r.t) << " gave " << Show(got);
  }
}

TEST_F(EvalTest, UnaryOperations) {
  struct Row {
    uint16_t op;
    ScriptValue t;
    ScriptValue want;
  } const rows[] = {
      {kOpNot, I(0), I(1)},          {kOpNot, I(5), I(0)},          {kOpNot, F(0.0f), I(1)},
      {kOpNot, F(2.5f), I(0)},       {kOpComplement, I(0), I(-1)},  {kOpComplement, F(1.5f), I(0)},
      {kOpAbs, I(-3), I(3)},         {kOpAbs, I(kMin), I(kMin)},    {kOpAbs, F(-2.5f), F(2.5f)},
      {kOpInt, F(2.5f), I(3)},       {kOpInt, F(-2.5f), I(-3)},     {kOpFloat, I(3), F(3.0f)},
      {kOpTemp, I(7), I(7)},         {kOpTemp, F(1.5f), F(1.5f)},
  };
  for (const Row& r : rows) {
    // The smallest integer has no positive counterpart, so its absolute value is itself. kOpInt
    // rounds halves away from zero, giving 3 for 2.5 and -3 for -2.5, and kOpComplement answers 0
    // for a float.
    const ScriptValue got = Apply(r.op, r.t);
    EXPECT_TRUE(Same(got, r.want)) << "op " << r.op << " " << Show(r.t) << " gave " << Show(got);
  }
}

TEST_F(EvalTest, GameStateQueries) {
  game.flags.words[12] = 77;
  // The last flag word. All bits set reads back as -1, because the value is pushed as a signed
  // integer.
  game.flags.words[4999] = 0xFFFFFFFFu;
  main.ActiveFieldItem = 9;  // system value 3
  main.itemCounts[5] = 3;
  main.ActiveParty[0] = 2;
  main.ActiveParty[1] = 5;
  // An empty slot holds -1, but asking whether member -1 is in the party must still answer 0.
  main.ActiveParty[2] = -1;
  main.ActiveParty[3] = 7;
  // Item 5 is also worn by member 2, so kOpAllItemWork counts 3 + 1 = 4 where kOpItemWork counts
  // 3.
  main.members[2].equipIds[1] = 5;
  game.flags.words[413 + 2] = 1;  // member 2 belongs to the party: what it wears is held
  // The time is truncated to 123. A float index is rounded instead: FLAG[11.6] reads word 12.
  game.time.GameTicks = 123.9f;

  struct Row {
    uint16_t op;
    ScriptValue index;
    ScriptValue want;
  } const rows[] = {
      {kOpFlag, I(12), I(77)},        {kOpFlag, F(11.6f), I(77)},     {kOpFlag, I(4999), I(-1)},
      {kOpFlag, I(5000), I(0)},       {kOpFlag, I(-1), I(0)},         {kOpWork, I(3), I(9)},
      {kOpWork, I(33), I(33)},        {kOpWork, F(-1.0f), F(-1.0f)},  {kOpItemWork, I(5), I(3)},
      {kOpItemWork, I(2016), I(0)},   {kOpAllItemWork, I(5), I(4)},   {kOpIsPartyIn, I(5), I(1)},
      {kOpIsPartyIn, I(7), I(1)},     {kOpIsPartyIn, I(3), I(0)},     {kOpIsPartyIn, I(10), I(0)},
      {kOpIsPartyIn, I(-1), I(0)},
  };
  for (const Row& r : rows) {
    // An index out of range gives 0 for flags and items, but kOpWork hands an unknown index back
    // unchanged, as 33 and -1.0 show.
    const ScriptValue got = Apply(r.op, r.index);
    EXPECT_TRUE(Same(got, r.want)) << "op " << r.op << " " << Show(r.index) << " gave " << Show(got);
  }
  EXPECT_TRUE(Same(Eval(ExprCode().Op(kOpSetFlagTime).End()), I(123)));
}

TEST_F(EvalTest, OutsidePlayTheGameStateReadsEmpty) {
  game.flags.words[12] = 77;
  main.itemCounts[5] = 3;
  main.ActiveParty[0] = 2;
  game.gameMain = nullptr;  // the title: flags, but no items or party
  EXPECT_EQ(Apply(kOpFlag, I(12)).i, 77);
  EXPECT_EQ(Apply(kOpItemWork, I(5)).i, 0);
  EXPECT_EQ(Apply(kOpAllItemWork, I(5)).i, 0);
  EXPECT_EQ(Apply(kOpIsPartyIn, I(2)).i, 0);
  EXPECT_EQ(Eval(ExprCode().Op(kOpIsGuestOK).End()).i, 1);
  // The global object is kept and put back at the end, since the fixture's teardown still follows.
  CGLOBAL* global = GetGlobalObject();
  SetGlobalObject(nullptr);  // before the game object exists
  EXPECT_EQ(Apply(kOpFlag, I(12)).i, 0);
  EXPECT_EQ(FindChar("PLAYER1", nullptr, 0), nullptr);
  SetGlobalObject(global);
}

TEST_F(EvalTest, RandomNumbersFollowTheGenerator) {
  crt::srand(11);
  const int32_t first = crt::rand();
  // Seeding again with the same number makes the evaluator draw the value just taken, which shows
  // that it uses this generator and draws once.
  crt::srand(11);
  EXPECT_EQ(Eval(ExprCode().Op(kOpRand).End()).i, first);
  for (int k = 0; k < 200; ++k) {
    const ScriptValue r = Eval(ExprCode().Op(kOpRand).End());
    ASSERT_TRUE(r.isFloat == 0 && r.i >= 0 && r.i <= 32767);
    const ScriptValue f = Eval(ExprCode().Op(kOpRandF).End());
    ASSERT_TRUE(f.isFloat == 1 && f.f >= 0.0f && f.f < 1.0f);
  }
}

TEST_F(EvalTest, CharacterQueriesOnTheRunningLayer) {
  FakeChar c("hero");
  // Layer 1 is the running one. kOpGetNo returns this number, and the animation queries read that
  // layer's fields.
  c.condLayer = 1;
  c.layers[1].requestAnim = 4;
  c.layers[1].prevAnim = 2;
  // The action flags of the layers are joined before masking: 0x5 | 0x8 is 0xD, and with 0xC that
  // leaves 0xC. Either layer alone would give 0x4 or 0x8.
  c.layers[0].actFlags = 0x5;
  c.layers[1].actFlags = 0x8;
  c.layers[1].attackInput = 1;  // only the running layer took the attack input
  c.motion.currentSpeed = 1.0f;
  c.motion.maxSpeed = 1.0f;  // running: faster than half the top speed
  // The length is taken over x and y alone: 3 and 4 give 5, and the 9 in z does not count.
  c.motion.moveVector = Vec4{3.0f, 4.0f, 9.0f, 0.0f};
  c.info[3] = I(42);
  c.info[4] = F(0.5f);
  c.typeCode = 3;
  game.ControlledCharacter = &c;

  auto push = [&](uint16_t op) { return Eval(ExprCode().Op(op).End(), &c); };
  EXPECT_TRUE(Same(push(kOpGetNo), I(1)));
  EXPECT_TRUE(Same(push(kOpIsChange), I(1)));
  EXPECT_TRUE(Same(push(kOpNextAnimation), I(4)));
  EXPECT_TRUE(Same(push(kOpPrevAnimation), I(2)));
  EXPECT_TRUE(Same(push(kOpIsKey), I(1)));
  // A computer-driven character moves by its move vector and speed (the
  // controlled one by the move input).
  game.ControlledCharacter = nullptr;
  EXPECT_TRUE(Same(push(kOpIsMoving), I(1)));
  EXPECT_TRUE(Same(push(kOpIsWalking), I(0)));
  game.ControlledCharacter = &c;
  EXPECT_TRUE(Same(push(kOpIsPlayer), I(1)));
  EXPECT_TRUE(Same(push(kOpGetPlayerType), I(3)));
  EXPECT_TRUE(Same(push(kOpGetMoveSpd), F(1.0f)));
  EXPECT_TRUE(Same(push(kOpGetSpdRatio), I(3289)));  // 5 x 100 / 0.152
  EXPECT_TRUE(Same(Apply(kOpChrWork, I(3), &c), I(42)));
  // 3.6 rounds to index 4, and the float stored there keeps its type.
  EXPECT_TRUE(Same(Apply(kOpChrWork, F(3.6f), &c), F(0.5f)));
  EXPECT_TRUE(Same(Apply(kOpChrWork, I(99), &c), I(99))) << "an unknown index leaves T";
  EXPECT_TRUE(Same(Apply(kOpActionFlag, I(0xC), &c), I(0xC)));
  // A requested animation of -1 means that no change is pending.
  c.layers[1].requestAnim = -1;
  EXPECT_TRUE(Same(push(kOpIsChange), I(0)));

  FakeChar other("npc");
  EXPECT_TRUE(Same(Eval(ExprCode().Op(kOpIsPlayer).End(), &other), I(0)));
}

TEST_F(EvalTest, CharacterQueriesWithoutACharacter) {
  // Queries that take no operand still push a 0, so the code after them finds the number of values
  // it expects.
  for (uint16_t op : {kOpGetMoveSpd, kOpGetNo, kOpIsChange, kOpIsKey, kOpIsMoving, kOpIsPlayer, kOpNextAnimation,
                      kOpPrevAnimation, kOpIsWalking, kOpGetSpdRatio, kOpGetPlayerType}) {
    EXPECT_TRUE(Same(Eval(ExprCode().Op(op).End()), I(0))) << "op " << op;
  }
  // With no character to ask, these two leave their operand in place, while kOpIsEquip replaces it
  // with 0.
  EXPECT_TRUE(Same(Apply(kOpChrWork, I(5)), I(5)));
  EXPECT_TRUE(Same(Apply(kOpActionFlag, F(2.0f)), F(2.0f)));
  EXPECT_TRUE(Same(Apply(kOpIsEquip, I(5)), I(0)));
}

TEST_F(EvalTest, IsEquipReadsThePartyMembersBlock) {
  // The -1 stands among the worn ids without hiding the 30 after it.
  MemberBlock block = WearingBlock(10, 20, -1, 30);
  FakePlayer c("hero");
  c.kind = 1;
  c.memberBlock = &block;
  EXPECT_TRUE(Same(Apply(kOpIsEquip, I(20), &c), I(1)));
  EXPECT_TRUE(Same(Apply(kOpIsEquip, I(30), &c), I(1)));
  EXPECT_TRUE(Same(Apply(kOpIsEquip, I(5), &c), I(0)));
  c.kind = 4;
  EXPECT_TRUE(Same(Apply(kOpIsEquip, I(20), &c), I(0))) << "only party characters";
  c.kind = 1;
  c.memberBlock = nullptr;
  EXPECT_TRUE(Same(Apply(kOpIsEquip, I(20), &c), I(0)));
  FakeChar notAPlayer("hero");
  // The kind word alone must not be enough to treat the character as a player, since this type has
  // no member block to read.
  notAPlayer.kind = 1;
  EXPECT_TRUE(Same(Apply(kOpIsEquip, I(20), &notAPlayer), I(0))) << "a kind word of 1 without a member block";
}

TEST_F(EvalTest, IsGuestOKMeasuresTheGuestFromTheLeader) {
  FakeChar leader("hero");
  FakeChar guest("guest");
  game.ControlledCharacter = &leader;
  const ExprCode code = ExprCode().Op(kOpIsGuestOK).End();
  EXPECT_EQ(Eval(code).i, 1) << "no guest";
  // The guest slot holds a member number. The character behind it is looked up in partyChars, so a
  // filled slot can still have nobody to measure.
  main.ActiveParty[kGuestSlot] = 6;
  EXPECT_EQ(Eval(code).i, 1) << "a guest without a live character";
  game.partyChars.entries[6].character = &guest;
  guest.motion.position = Vec4{19.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(Eval(code).i, 1);
  // 12 and 16 make a distance of exactly 20, which is already too far, while 19 is accepted above.
  // It also shows that more than one axis is measured.
  guest.motion.position = Vec4{0.0f, 12.0f, 16.0f, 0.0f};
  EXPECT_EQ(Eval(code).i, 0) << "20 units away";
}

TEST_F(EvalObjectsTest, NamedCharacterServesQueriesUntilCleared) {
  FakeChar self("self");
  // This one is made with new so that it enters the object array and can be found by name. The
  // other two are reached through the evaluation's own character and the party list.
  FakeChar& npc = *new FakeChar("npc01");
  FakeChar member("member");
  self.info[2] = I(1);
  npc.info[2] = I(2);
  npc.kind = 4;
  member.info[2] = I(3);
  npc.condLayer = 0;
  self.condLayer = 1;
  // PLAYER2 is the second party slot: it holds member 4, whose entry points to member.
  main.ActiveParty[1] = 4;
  game.partyChars.entries[4].character = &member;

  auto chrWork = [&](const char* name) {
    ExprCode c;
    // Reads work value 2 of the named character, clears the name, reads it again from the default
    // character and adds both. With self holding 1, the sum tells who answered first: 2 + 1 means
    // npc01.
    c.Named(kOpNameChar, name).Int(2).Op(kOpChrWork).Op(kOpClearChar).Int(2).Op(kOpChrWork).Op(kOpAdd).End();
    return Eval(c, &self).i;
  };
  EXPECT_EQ(chrWork("npc01"), 2 + 1);
  EXPECT_EQ(chrWork("PLAYER2"), 3 + 1);
  EXPECT_EQ(chrWork("this"), 1 + 1);
  EXPECT_EQ(chrWork("nobody"), 1 + 1) << "a name that finds nobody leaves the default character";
  EXPECT_EQ(chrWork(std::string(300, 'n').c_str()), 1 + 1) << "a name too long for the buffer finds nobody";

  // GetNo reads the default character even with a named one.
  ExprCode getNo;
  // npc01 runs layer 0 and self layer 1, so the answer 1 comes from self.
  getNo.Named(kOpNameChar, "npc01").Op(kOpGetNo).End();
  EXPECT_EQ(Eval(getNo, &self).i, 1);
}

namespace {

// What the callback saw, passed through the user pointer so that a test can check it after the
// evaluation.
struct Lookup {
  std::string lastName;
  uint32_t calls = 0;
  bool zeroedEntry = true;
};

int32_t Resolve(const char* name, ScriptValue* out, void* user, uint32_t length) {
  auto* lookup = static_cast<Lookup*>(user);
  ++lookup->calls;
  lookup->lastName.assign(name, length);
  // The entry must arrive cleared. Using &= makes one dirty entry spoil the flag for all later
  // calls.
  lookup->zeroedEntry &= out->f == 0.0f && out->i == 0 && out->isFloat == 0;
  if (lookup->lastName == "speed") {
    out->SetFloat(2.5f);
    return 1;
  }
  return 0;
}

}  // namespace

TEST_F(EvalTest, VariablesGoToTheCallback) {
  Lookup lookup;
  ExprCode known;
  known.Named(kOpVariable, "speed").Int(2).Op(kOpMul).End();
  EXPECT_TRUE(Same(Eval(known, nullptr, &Resolve, &lookup), F(5.0f)));
  EXPECT_EQ(lookup.lastName, "speed");
  EXPECT_TRUE(lookup.zeroedEntry);

  ExprCode unknown;
  unknown.Named(kOpVariable, "mystery").End();
  EXPECT_TRUE(Same(Eval(unknown, nullptr, &Resolve, &lookup), I(0))) << "a declined name pushes nothing";
  EXPECT_EQ(lookup.lastName, "mystery");
  const uint32_t calls = lookup.calls;
  // Just the 2 is pushed then, so the multiplication finds one value too few and stops, leaving
  // the 2.
  EXPECT_TRUE(Same(Eval(known), I(2))) << "without a callback the name is skipped";
  EXPECT_EQ(lookup.calls, calls);
}

TEST_F(EvalTest, EndsAndLimits) {
  EXPECT_TRUE(Same(Eval(ExprCode()), I(0)));
  const uint8_t zero[2] = {0, 0};
  EXPECT_TRUE(Same(EvalExpr(nullptr, zero, nullptr, nullptr, nullptr, -1), I(0))) << "first byte 0";
  EXPECT_TRUE(Same(Eval(ExprCode().End()), I(0)));
  EXPECT_TRUE(Same(Eval(ExprCode().Int(4).End().Int(5)), I(4))) << "nothing runs after the end";

  // 1 + 2 in 18 bytes: a limit on an operation's end stops after it; one
  // that would cut an operation stops before it.
  ExprCode sum;
  sum.Int(1).Int(2).Op(kOpAdd).End();
  // Each push takes 6 bytes and the addition 2, so the operations end at 6, 12 and 14. A limit of
  // 11 cuts the second push and leaves 1, and 13 cuts the addition and leaves 2.
  auto withLimit = [&](int32_t limit) {
    return EvalExpr(nullptr, sum.bytes.data(), nullptr, nullptr, nullptr, limit).i;
  };
  EXPECT_EQ(withLimit(-1), 3);
  EXPECT_EQ(withLimit(14), 3);
  EXPECT_EQ(withLimit(12), 2);
  EXPECT_EQ(withLimit(13), 2);
  EXPECT_EQ(withLimit(6), 1);
  EXPECT_EQ(withLimit(11), 1);
  EXPECT_EQ(withLimit(1), 0);
  EXPECT_EQ(withLimit(0), 0);
  EXPECT_EQ(withLimit(-2), 0) << "only -1 lifts the limit";
  EXPECT_EQ(withLimit(INT32_MIN), 0);
  EXPECT_TRUE(Same(EvalExpr(nullptr, nullptr, nullptr, nullptr, nullptr, 10), I(0)));

  // Numbers that are no usable operation end the evaluation like an end operation: the 6 stays and
  // the 7 is not pushed.
  for (uint16_t stop : {0, 15, 22, 23, 24, 25, 30, 60, 0xFFFF}) {
    ExprCode c;
    c.Int(6).Op(stop).Int(7).End();
    if (stop == 0) c.bytes[0] = 26;  // keep the first byte non-zero
    EXPECT_TRUE(Same(Eval(c), I(6))) << "operation " << stop << " stops";
  }
}

TEST_F(EvalTest, MalformedCodeStopsWithinItsBounds) {
  // Underflow: an operation that finds too few values stops the evaluation.
  EXPECT_TRUE(Same(Eval(ExprCode().Op(kOpAdd).End()), I(0)));
  // The multiplication has one value, so it stops with the 5 still there and the 9 after it is not
  // reached.
  EXPECT_TRUE(Same(Eval(ExprCode().Int(5).Op(kOpMul).Int(9).End()), I(5)));
  EXPECT_TRUE(Same(Eval(ExprCode().Op(kOpNot).End()), I(0)));
  EXPECT_TRUE(Same(Eval(ExprCode().Op(kOpFlag).End()), I(0)));

  // Overflow: the 65th push stops it, the 64 values stay.
  ExprCode deep;
  // The values count up from 1, so the result names the deepest push that was accepted.
  for (int k = 1; k <= 70; ++k) deep.Int(k);
  deep.End();
  EXPECT_TRUE(Same(Eval(deep), I(64)));
  ExprCode deepQuery;
  for (int k = 1; k <= 64; ++k) deepQuery.Int(k);
  // A query pushes a value as well, so on a full stack it must stop just like a plain push.
  deepQuery.Op(kOpRand).End();
  EXPECT_TRUE(Same(Eval(deepQuery), I(64)));
  ExprCode deepVariable;
  for (int k = 1; k <= 64; ++k) deepVariable.Int(k);
  Lookup lookup;
  deepVariable.Named(kOpVariable, "speed").End();
  EXPECT_TRUE(Same(Eval(deepVariable, nullptr, &Resolve, &lookup), I(64)));
  // The full stack is noticed before the callback runs, so a name that has no room for its value
  // is not even looked up.
  EXPECT_EQ(lookup.calls, 0u);

  // Truncated operands and names that run past the code.
  ExprCode cut;
  // The push is followed by one byte of its operand, so it is dropped whole and the 3 remains.
  cut.Int(3).Op(kOpPushInt).bytes.push_back(1);
  EXPECT_TRUE(Same(Eval(cut), I(3)));
  ExprCode longName;
  // The name claims 1000 bytes and has one. It must be refused before the callback is given a
  // range that leaves the code.
  longName.Int(3).Op(kOpVariable).U32(1000).bytes.push_back('x');
  EXPECT_TRUE(Same(Eval(longName, nullptr, &Resolve, &lookup), I(3)));
  ExprCode hugeName;
  // The largest length there is: added to the position in 32 bits it would wrap round and seem to
  // fit.
  hugeName.Int(3).Op(kOpNameChar).U32(0xFFFFFFFFu);
  EXPECT_TRUE(Same(Eval(hugeName), I(3)));
  ExprCode missingEnd;
  // Without an end operation the size limit stops the run after the subtraction, so 8 - 2 is still
  // the result.
  missingEnd.Int(8).Int(2).Op(kOpSub);
  EXPECT_TRUE(Same(Eval(missingEnd), I(6)));
}
