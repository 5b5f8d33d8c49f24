// Random code for the evaluator and random text for the compiler, for a
// fixed time: nothing may fault (the test build runs under the sanitizers).
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "script/expr/expr_compile.h"
#include "tests/script/expr/script_fixture.h"
#include "tests/support/base_folder.h"
#include "tests/support/fake_char.h"

namespace {

// Each of the three tests loops until this much steady clock time has passed, so the file takes
// about 4.5 seconds. The seeds are fixed, but how far each random sequence gets depends on the
// speed of the machine.
constexpr auto kFuzzTime = std::chrono::milliseconds(1500);

// Name callback for both the compiler and the evaluator, giving all outcomes from the name alone:
// an empty name or one starting with 'z' is unknown (0), 'f' gives a float, the rest an integer.
// With the pieces below, "fx" yields 1.0, "x" yields 1 and "zz" is refused. The length is tested
// before name[0] is read.
int32_t AnyName(const char* name, ScriptValue* out, void*, uint32_t length) {
  if (length == 0 || name[0] == 'z') return 0;
  if (name[0] == 'f') out->SetFloat(0.5f * static_cast<float>(length));
  else out->SetInt(static_cast<int32_t>(length));
  return 1;
}

// Random pieces, and now and then a random byte.
template <size_t N>
std::string RandomText(std::mt19937& rng, const char* const (&pieces)[N], size_t maxPieces) {
  std::string text;
  // Gives 0 to maxPieces - 1 pieces, so empty text is among the inputs; maxPieces itself must not
  // be 0.
  const size_t count = rng() % maxPieces;
  for (size_t k = 0; k < count; ++k) {
    // About one piece in nine is a raw byte from 1 to 255. Zero is left out so that c_str() shows
    // the callee the whole text and text.size() stays a true upper bound for what it can consume.
    if (rng() % 9 == 0)
      text += static_cast<char>(1 + rng() % 255);
    else
      text += pieces[rng() % N];
  }
  return text;
}

class FuzzTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    LoadGameSets();
    GameWork& work = GetGameWork();
    // Fills the leader, object, party and guest entries, so that random code naming any of them
    // can reach a real character instead of stopping at an empty entry.
    work.leader = &hero;
    work.objects[0] = &npc;
    work.activeParty[0] = 0;
    work.activeParty[kGuestSlot] = 1;
    work.partyChars[0].character = &hero;
    work.partyChars[1].character = &npc;
    hero.kind = 1;
    hero.memberBlock = &block;
    hero.info[1] = ScriptValue{}.SetFloat(1.5f);
  }

  FakeChar hero{"hero"};
  FakeChar npc{"npc"};
  MemberBlock block{{1, 2, 3, 4}};
};

}  // namespace

TEST_F(FuzzTest, RandomCodeNeverLeavesItsBounds) {
  std::mt19937 rng(1234);
  const auto until = std::chrono::steady_clock::now() + kFuzzTime;
  uint64_t runs = 0;
  while (std::chrono::steady_clock::now() < until) {
    // Mostly valid operation codes with random operands.
    const size_t size = rng() % 96;
    // The vector has exactly the size passed to EvalExpr, so a read past the code leaves the
    // allocation, where the sanitizer can see it. Size 0 is drawn too.
    std::vector<uint8_t> code(size);
    for (size_t k = 0; k < size; ++k) {
      const uint32_t r = rng();
      // Even positions get a value from 1 to 60 three times out of four; odd positions and the
      // remaining even ones get bits 8 to 15 of r. For r = 10 at k = 0, 10 % 4 is 2, so the byte
      // is 1 + 10 = 11.
      code[k] = (k % 2 == 0 && r % 4 != 0) ? static_cast<uint8_t>(1 + r % 60) : static_cast<uint8_t>(r >> 8);
    }
    ScriptValue out{};
    // Self and the name callback are each null about half the time, so code that needs them also
    // runs without them. The result is not looked at: random code has no expected value.
    EvalExpr(&out, code.data(), rng() % 2 ? &hero : nullptr, rng() % 2 ? &AnyName : nullptr, nullptr,
             static_cast<int32_t>(size));
    ++runs;
  }
  // Keeps the test from passing when the loop hardly ran.
  EXPECT_GT(runs, 1000u);
}

TEST_F(FuzzTest, RandomTextCompilesOrFailsWithinItsBounds) {
  static const char* const kPieces[] = {
      "1",     "2.5",     "0x1F",  "+",      "-",       "*",       "/",      "%",          "<<",       ">>",
      "<",     "<=",      ">",     ">=",     "==",      "!=",      "!",      "~",          "&",        "&&",
      "|",     "||",      "^",     "(",      ")",       "]",       "[",      " ",          "FLAG[",    "WORK[",
      "TEMP[", "abs(",    "INT(",  "FLOAT(", "CHRWORK[", "ITEMWORK[", "IsPartyIn(", "IsEquip(", "rand()", "randf()",
      "npc.",  "hero.",   "x",     "fx",     "zz",      "\"",      "\r\n",   "\n",         "//",       "/*",
      "*/",    "\x81\x40", "\x83", "IsGuestOK()", "GetSpdRatio()", "SETFLAG_TIME", ".", "=", "this.", "\\"};
  std::mt19937 rng(99);
  const auto until = std::chrono::steady_clock::now() + kFuzzTime;
  uint64_t compiled = 0;
  std::vector<uint8_t> out(512);
  while (std::chrono::steady_clock::now() < until) {
    const std::string text = RandomText(rng, kPieces, 40);
    // Between 0 and 511, so many texts meet an output limit too small for their code. A failure is
    // negative and passes the check against capacity below.
    const int32_t capacity = static_cast<int32_t>(rng() % 512);
    // Starts at -1 so that a successful compile which leaves it unset fails the ASSERT_GE below.
    int32_t consumed = -1;
    const int32_t n = CompileExpr(ctx, out.data(), text.c_str(), capacity, 1, &consumed, &AnyName, nullptr);
    ASSERT_LE(n, capacity);
    if (n >= 0) {
      ASSERT_GE(consumed, 0);
      ASSERT_LE(consumed, static_cast<int32_t>(text.size()));
      ScriptValue value{};
      // Runs just the n bytes compiled in this round; the bytes after them may be left from
      // earlier rounds.
      EvalExpr(&value, out.data(), &hero, &AnyName, nullptr, n);
      ++compiled;
    }
  }
  EXPECT_GT(compiled, 100u);
}

TEST_F(FuzzTest, RandomHeadersAndPunctuationFilesLoadOrFailCleanly) {
  static const char* const kPieces[] = {
      "#define ", "enum ", "{", "}", ",", "=", "#include ", "\"h1.h\"", "\"h2.h\"", "\"main.scp\"", "\"none.h\"",
      "A ", "B ", "0x10 ", "1.5 ", "-3 ", "CHRWORK[1]", "hero.CHRWORK[ A ]", "\r\n", " ", "\t", "\"", "\\",
      "//", "/*", "*/", "[WORD]\r\n", "[WORD_END]\r\n", "[BRACKET]\r\n", "[BRACKET_END]\r\n",
      "[BRACKET_N]\r\n", "[SEPARATOR]\r\n", "[IGNORE]\r\n", "\"(\" \")\"\r\n", "\x81\x40", "\x83"};
  ScopedBaseFolder base(dir_.Path() + "/");
  std::mt19937 rng(5);
  auto randomText = [&] { return RandomText(rng, kPieces, 60); };
  const auto until = std::chrono::steady_clock::now() + kFuzzTime;
  uint64_t loaded = 0;
  while (std::chrono::steady_clock::now() < until) {
    Write("h1.h", randomText());
    Write("h2.h", randomText());
    // The two fixed includes come first, so both random headers are read in each round whatever
    // the random tail holds. As the pieces include "main.scp" and both header names, files can
    // also include each other or themselves.
    const std::string main = Write("main.scp", "#include \"h1.h\"\r\n#include \"h2.h\"\r\n" + randomText());
    const int32_t id = store->LoadScriptBase(main.c_str(), 0);
    ASSERT_GT(id, 0);
    store->EvalDefineInt(id, "A", &hero);
    store->EvalDefineFloat(id, "hero.CHRWORK[A]", &hero);
    char line[32];
    char buffers[2][16];
    char* const tokens[2] = {buffers[0], buffers[1]};
    store->GetScriptBaseLine(id, line, static_cast<int32_t>(rng() % 4), sizeof line, 1, 16, tokens, 2);
    // The forced release must give back all tables and lists, which the two pool counts confirm.
    // Otherwise entries would pile up from round to round.
    store->ReleaseScriptBase(id, 1);
    ASSERT_EQ(DefTablePool.count, 0u);
    ASSERT_EQ(DefListPool.count, 0u);

    // Any text must yield a set, if only an empty one. The release after it matters: a set still
    // open under "FUZZ" would be returned without reading the next round's file.
    const int32_t set = store->LoadPuncSet(Write("punc.txt", randomText()).c_str(), "FUZZ");
    ASSERT_GE(set, 0);
    store->ReleasePuncSet(set);
    ++loaded;
  }
  EXPECT_GT(loaded, 10u);
}
