// The compiled statement reader, the names action-script expressions
// resolve through the character's kind and definition file, the text
// reader, and the key, moving and walking queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actor/char_mgr.h"
#include "chardef/action_script.h"
#include "chardef/object_set.h"
#include "field/motion_scr.h"
#include "game/scene/game.h"
#include "platform/crt.h"
#include "tests/chardef/chardef_fixture.h"
#include "tests/support/action_char.h"
#include "tests/support/action_script_writer.h"
#include "tests/support/expr_code.h"
#include "tests/chardef/action_codes.h"

namespace {

using W = ActionScriptWriter;

// Gives the script without the closing end word that End() adds, so cases can append broken
// arguments or stop right at the last byte.
std::vector<uint8_t> Bytes(const W& w) { return w.Bytes(); }

// Fills each record with marks, -7 and "old", so a record that was never written can be told from
// one that was given 0 or an empty text.
void Clear(ScriptArg* args) {
  for (int32_t i = 0; i < kActionArgs; ++i) {
    args[i].value = ScriptValue{};
    args[i].value.SetInt(-7);
    std::strcpy(args[i].text, "old");
  }
}

// A layer over the script bytes, at the start.
AnimLayer Over(const std::vector<uint8_t>& s) {
  AnimLayer l;
  // The layer only points into the vector. The caller has to keep the bytes alive and unchanged
  // while the layer is in use; a temporary would leave it dangling.
  l.scriptBase = l.scriptPos = s.data();
  l.scriptSize = static_cast<uint32_t>(s.size());
  return l;
}

using ReaderTest = ActionCharTest;

TEST_F(ReaderTest, StatementsDecodeWithinTheScript) {
  std::vector<uint8_t> trunc = Bytes(W().Word(0xC001));
  // An int argument takes six bytes, a two-byte marker and a four-byte value. Here only two of the
  // four are there.
  trunc.insert(trunc.end(), {0xFE, 0xFF, 0x01, 0x00});  // an int cut after two bytes
  std::vector<uint8_t> longText = Bytes(W().Word(0xC00B));
  // A text argument is a two-byte marker, a four-byte length and the characters, whose length
  // includes the closing NUL.
  longText.insert(longText.end(), {0xFF, 0xFF, 0x10, 0x00, 0x00, 0x00, 'a', 'b'});  // says 16 bytes, has 2
  std::vector<uint8_t> noNul = Bytes(W().Word(0xC00B));
  noNul.insert(noNul.end(), {0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 'a', 'b'});  // its NUL is missing
  // One more int than there are records: the seventeenth must not be written past the end of the
  // array.
  W seventeen;
  seventeen.Word(0xC022);
  for (int i = 0; i < 17; ++i) seventeen.Int(i);
  const std::vector<uint8_t> many = seventeen.End();

  const struct {
    const char* name;
    std::vector<uint8_t> script;
    int32_t code;
    ptrdiff_t next;  // bytes from the start
    int32_t args;    // records written (ints 0, 1, 2 ... unless said)
  } cases[] = {
      {"no arguments", W().Word(0xC002).Word(0xC001).Int(5).End(), 0xC002, 2, 0},
      {"a word that is no statement", W().Word(0x1234).Int(3).End(), 0, 2, 0},
      {"a zero word", W().Word(0).End(), 0, 2, 0},
      {"the end word stays", W().End(), 0xFFF9, 0, 0},
      {"arguments reaching the end", Bytes(W().Word(0xC001).Int(0).Int(1)), 0xC001, 14, 2},
      {"an int cut short", trunc, 0xC001, 6, 0},
      {"a text longer than the script", longText, 0xC00B, 10, 0},
      {"a text without its NUL", noNul, 0xC00B, 10, 0},
      {"sixteen at most", many, 0xC022, 2 + 16 * 6, 16},
      {"half a word", {0x01}, 0xFFF9, 0, 0},
  };
  for (const auto& c : cases) {
    AnimLayer l = Over(c.script);
    ScriptArg args[kActionArgs];
    Clear(args);
    CCharMgr ch;
    const uint8_t* next = nullptr;
    EXPECT_EQ(ch.EvalActionArgs(&l, &next, args), c.code) << c.name;
    EXPECT_EQ(next - c.script.data(), c.next) << c.name;
    for (int32_t i = 0; i < kActionArgs; ++i)
      EXPECT_EQ(args[i].value.i, i < c.args ? i : -7) << c.name << " record " << i;
    // GetStatementCode gives the raw word, so 0x1234 comes back as it is where EvalActionArgs
    // gives 0. With fewer than two bytes left it gives the end word.
    const int32_t word = c.script.size() >= 2 ? c.script[0] | c.script[1] << 8 : 0xFFF9;
    EXPECT_EQ(ch.GetStatementCode(&l), word) << c.name;
  }
  // A layer with no script at all also reads as being at its end.
  AnimLayer none;
  CCharMgr ch;
  EXPECT_EQ(ch.GetStatementCode(&none), 0xFFF9);
}

TEST_F(ReaderTest, TextsAndFloatsFillTheirRecords) {
  // Longer than a record holds: 255 characters and the NUL are kept.
  const std::string longer(300, 'x');
  const std::vector<uint8_t> s = W().Word(0xC000).Text("ANI_RUN").Float(1.5f).Text("").Text(longer).End();
  AnimLayer l = Over(s);
  ScriptArg args[kActionArgs];
  Clear(args);
  CCharMgr ch;
  const uint8_t* next = nullptr;
  EXPECT_EQ(ch.EvalActionArgs(&l, &next, args), 0xC000);
  EXPECT_STREQ(args[0].text, "ANI_RUN");
  EXPECT_EQ(args[0].value.i, -7) << "a text leaves the value";
  EXPECT_EQ(args[1].value.isFloat, 1u);
  EXPECT_EQ(args[1].value.f, 1.5f);
  EXPECT_STREQ(args[2].text, "") << "an empty text";
  EXPECT_EQ(args[2].value.i, -7) << "an empty text keeps the value";
  EXPECT_EQ(std::strlen(args[3].text), 255u) << "a longer text is cut to the record";
  // The position is on the end word, the last two bytes. Moving on by the 255 kept characters
  // instead would land inside the text.
  EXPECT_EQ(next, s.data() + s.size() - 2) << "past the whole text";
}

// Expression arguments name the kind's animations and motions, then the
// definition file's defines.
class ScriptNameTest : public CharDefTest {
protected:
  // The order matters: the pool exists before the table refers to it, the definition file is in
  // the pool before the kind is opened, and the sets are allocated before they are filled by hand.
  void SetUp() override {
    CharDefTest::SetUp();
    ASSERT_TRUE(MotionScrPool.Create(8, "CMotScrMgr", kPoolBelow));
    table.files = &MotionScrPool;
    DefinitionFile("#define TEN 10\r\n#define HALF 2.5\r\n#define ALMOST 3.00005\r\n");
    auto* pooled = static_cast<CMotionScr*>(MotionScrPool.Add(sizeof(CMotionScr), "CMotScr"));
    ASSERT_NE(pooled, nullptr);
    *pooled = file;
    kind = table.OpenObjectSet("chr", "hero");
    ASSERT_GE(kind, 0);
    ASSERT_EQ(table.InitAnimeSet(kind, 4), 1);
    ASSERT_EQ(table.InitMotionSet(kind, 4), 1);
    ObjectSet& set = *table.GetObjectSet(kind);
    // Filling starts at index 0, and the index is what a name resolves to: ANI_RUN becomes 1 and
    // MOT_C becomes 2.
    set.animCount = set.motionCount = 0;
    for (const char* n : {"ANI_WAIT", "ANI_RUN"}) {
      AnimeSet& e = set.anims[set.animCount++];
      std::strcpy(e.name, n);
      // Entries made by hand need the byte sum that goes with their name, as it is stored beside
      // it.
      e.sum = NameByteSum(e.name);
    }
    for (const char* n : {"MOT_A", "MOT_B", "MOT_C"}) {
      MotionSet& m = set.motions[set.motionCount++];
      std::strcpy(m.name, n);
      m.sum = NameByteSum(m.name);
    }
    ch.objectSetTable = &table;
    ch.motion.objectSetIndex = kind;
    ch.motion.charSetIndex = 0;
  }
  void TearDown() override {
    MotionScrPool.Clear();
    CharDefTest::TearDown();
  }

  // Wraps the name as a variable in an expression, makes that the only argument of a statement and
  // reads it like any script, so names are tested along the whole path. The -7 put in first shows
  // that an unknown name really writes 0.
  ScriptValue Eval(const std::string& name) {
    const std::vector<uint8_t> s = W().Word(0xC001).Expr(ExprCode().Named(kOpVariable, name).End().bytes).End();
    AnimLayer l = Over(s);
    ScriptArg args[kActionArgs];
    Clear(args);
    const uint8_t* next = nullptr;
    EXPECT_EQ(ch.EvalActionArgs(&l, &next, args), 0xC001);
    return args[0].value;
  }

  int32_t kind = -1;
  CCharMgr ch;
};

TEST_F(ScriptNameTest, NamesGiveAnimationsMotionsThenDefines) {
  const struct {
    const char* name;
    uint32_t isFloat;
    int32_t i;
    float f;
  } cases[] = {
      {"ANI_RUN", 0, 1, 0}, {"MOT_C", 0, 2, 0},    {"TEN", 0, 10, 0},     {"HALF", 1, 0, 2.5f},
      {"ALMOST", 0, 3, 0},  {"UNKNOWN", 0, 0, 0}, {"\"ANI_RUN\"", 0, 1, 0},
  };
  for (const auto& c : cases) {
    const ScriptValue v = Eval(c.name);
    EXPECT_EQ(v.isFloat, c.isFloat) << c.name;
    // The value is read as float or int according to isFloat, so only the member that was set is
    // compared.
    if (c.isFloat != 0)
      EXPECT_FLOAT_EQ(v.f, c.f) << c.name;
    else
      EXPECT_EQ(v.i, c.i) << c.name;
  }
  ScriptValue out{};
  ch.motion.objectSetIndex = -1;
  EXPECT_EQ(CCharMgr::ResolveScriptName("ANI_RUN", &out, &ch, 7), 0) << "no kind, no names";
}

TEST_F(ReaderTest, IsKeyRollsForComputerCharactersOnly) {
  CCharMgr leader, monster, target;
  game.ControlledCharacter = &leader;
  // The controlled character answers from the input of the layer asked for, with no chance
  // involved: 1 for layer 1 and 0 for layer 0.
  leader.layers[1].attackInput = 1;
  EXPECT_EQ(leader.IsKey(1), 1);
  EXPECT_EQ(leader.IsKey(0), 0);

  auto count = [&](uint32_t bits) {
    // Seeding before each count makes the runs repeatable and gives both the same sequence of
    // random numbers, so they differ only by the state bits.
    crt::srand(1234);
    monster.motion.stateBits = bits;
    int32_t yes = 0;
    for (int i = 0; i < 1000; ++i) yes += monster.IsKey(0);
    return yes;
  };
  EXPECT_EQ(count(0), 0) << "no target, no key";
  monster.motion.target = &target;
  const int32_t plain = count(0), slowed = count(0x80000);
  // About 65 in 100 rolls succeed, and state 0x80000 halves that to 325 in 1000. The margin of 40
  // allows for the spread of a random count, whose standard deviation is about 15 here.
  EXPECT_NEAR(plain, 650, 40);
  EXPECT_NEAR(slowed, 325, 40);
  main.autoPlay = 1;
  leader.motion.target = nullptr;
  // The leader's input on layer 1 is still set, so 0 means the input was passed over and the
  // missing target decided.
  EXPECT_EQ(leader.IsKey(1), 0) << "auto-play rolls for the leader as for the others";
}

// Moving needs both a direction and a speed: 0.05 of either is too little. Walking means slower
// than half the maximum, here 0.5, so 0.3 walks and 0.8 doesn't; anything not moving also counts
// as walking.
TEST_F(ReaderTest, MovingAndWalkingFollowSpeedAndInput) {
  CCharMgr c;
  c.motion.maxSpeed = 1.0f;
  const struct {
    float vx, speed;
    int32_t moving, walking;
  } cases[] = {
      {0.0f, 0.0f, 0, 1},  // at rest
      {0.5f, 0.05f, 0, 1}, // too slow to count
      {0.5f, 0.3f, 1, 1},  // below half the maximum
      {0.5f, 0.8f, 1, 0},
      {0.05f, 0.8f, 0, 1}, // no direction
  };
  for (const auto& r : cases) {
    c.motion.moveVector = Vec4{r.vx, 0.0f, 0.0f, 0.0f};
    c.motion.currentSpeed = r.speed;
    EXPECT_EQ(c.IsMoving(), r.moving) << r.vx << " " << r.speed;
    EXPECT_EQ(c.IsWalking(), r.walking) << r.vx << " " << r.speed;
  }
  // The leader answers from the move input: none is at rest.
  game.ControlledCharacter = &c;
  EXPECT_EQ(c.IsMoving(), 0);
  EXPECT_EQ(c.IsWalking(), 1);
}

}  // namespace

namespace {

// The text reader over script text read with the definition set.
class TextReaderTest : public CharDefTest {
protected:
  struct Read {
    int32_t code;
    std::vector<std::string> tokens;
    std::string rest;  // the text after the new position; "-" when none was written
  };
  // Reads a single statement from the start of the text. The text must outlive the call, as the
  // layer points into it; its closing NUL is what lets the rest be taken as a string.
  Read ReadOne(const std::string& text) {
    CCharMgr ch;
    ch.objectSetTable = &table;
    AnimLayer l;
    l.scriptBase = l.scriptPos = reinterpret_cast<const uint8_t*>(text.c_str());
    l.scriptSize = static_cast<uint32_t>(text.size());
    // The reader writes tokens into one flat buffer of 16 slots, 64 characters each: token i
    // starts at i x 64. The buffer starts zeroed, so the first empty slot marks the end of the
    // tokens.
    constexpr int32_t kSlot = 64;
    std::vector<char> tokens(16 * kSlot, '\0');
    const uint8_t* next = nullptr;
    Read r;
    r.code = ch.ReadActionStatement(mtd, &l, &next, tokens.data(), kSlot);
    for (int32_t i = 0; i < 16 && tokens[static_cast<size_t>(i * kSlot)] != '\0'; ++i)
      r.tokens.emplace_back(&tokens[static_cast<size_t>(i * kSlot)]);
    // The position starts as null, so "-" tells "nothing written" from a position at the end of
    // the text, which gives an empty rest.
    r.rest = next == nullptr ? "-" : std::string(reinterpret_cast<const char*>(next));
    return r;
  }
};

TEST_F(TextReaderTest, StatementWordsGiveTheirOpcodesAndArgumentTokens) {
  // Surplus arguments are dropped but still read past: Dash keeps two of three and nothing is left
  // over. A condition is one token with its spaces. An unknown word gives 0 but its brackets are
  // skipped, so reading can go on at the next statement. After "}" the blank is skipped as well,
  // while after "break" it stays.
  const struct {
    const char* text;
    int32_t code;
    std::vector<std::string> tokens;
    const char* rest;
  } cases[] = {
      {"Wait(10) Next(ANI_B)", 0xC001, {"10"}, " Next(ANI_B)"},
      {"Animation(\"ANI_A\",MOT_A,1.5,0)\r\n", 0xC000, {"\"ANI_A\"", "MOT_A", "1.5", "0"}, "\r\n"},
      {"Dash(1,2.0,3)", 0xC010, {"1", "2.0"}, ""},  // no more than the command's tokens
      {"ForceDashKeyAll(1,2,3)", 0xC019, {"1", "2", "3"}, ""},
      {"ResetActFlag2(1,2)", 0xC041, {"1", "2"}, ""},
      {"if (x == 1) { Wait(1) }", 0xC036, {"x == 1"}, " { Wait(1) }"},
      {"switch (y) {", 0xC039, {"y"}, " {"},
      {"else { Wait(2) }", 0xC038, {}, " { Wait(2) }"},
      {"break Wait(1)", 0xC055, {}, " Wait(1)"},
      {"} Wait(1)", 0xC056, {}, "Wait(1)"},  // only the closing word is taken
      {"Nothing(3) Wait(1)", 0, {}, " Wait(1)"},
      {"", 0, {}, "-"},
  };
  for (const auto& c : cases) {
    const Read r = ReadOne(c.text);
    EXPECT_EQ(r.code, c.code) << c.text;
    EXPECT_EQ(r.tokens, c.tokens) << c.text;
    EXPECT_EQ(r.rest, c.rest) << c.text;
  }
}

}  // namespace
