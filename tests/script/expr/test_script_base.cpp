/*
 * Checks the store of script texts, from loading a file to reading values out of it. Most tests
 * write small files, load one to get an id, and pass that id to the calls for lines, tokens or
 * definitions. A load also compacts the text and collects the definition tables of its includes,
 * which several texts can share. Texts are counted by reference, so the tests on sharing depend on
 * the order of loads and releases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/expr/definitions.h"
#include "script/expr/script_base.h"
#include "tests/script/expr/script_fixture.h"
#include "tests/support/fake_char.h"

namespace {

class StoreTest : public ScriptFolderTest {
protected:

  int32_t Load(const std::string& name, const std::string& text, int32_t set = 0) {
    return store->LoadScriptBase(Write(name, text).c_str(), set);
  }
  std::string Text(int32_t id) {
    const ScriptText* s = store->FindSlot(id);
    // The stored size counts the terminating zero, which is left out here.
    return s != nullptr ? std::string(s->text, s->size - 1) : "<none>";
  }
  // The value text of a definition of the text's first included table.
  std::string Value(int32_t id, const char* name) {
    const ScriptText* s = store->FindSlot(id);
    if (s == nullptr || s->definitions == nullptr) return "<no list>";
    for (uint32_t t = 0; t < s->definitions->count; ++t) {
      const DefTable* table = s->definitions->tables[t];
      for (uint32_t e = 0; e < table->count; ++e)
        if (std::strcmp(table->entries[e].name, name) == 0) return table->entries[e].value;
    }
    return "<none>";
  }

};

}  // namespace

TEST_F(StoreTest, SameFileNameSharesOneTextUntilTheLastRelease) {
  const int32_t a = Load("one/Defs.TXT", "x\r\n");
  // Folder and letter case both differ, yet the first text is returned and "other" is never
  // stored.
  const int32_t b = Load("two/defs.txt", "other\r\n");
  ASSERT_GT(a, 0);
  EXPECT_EQ(b, a) << "the file name decides, not the folder";
  EXPECT_EQ(Text(a), "x\r\n");
  // The result tells what happened: 1 when another holder remains, 2 when the text was freed, 0
  // when the id no longer names a text.
  EXPECT_EQ(store->ReleaseScriptBase(a, 0), 1);
  EXPECT_EQ(store->ReleaseScriptBase(a, 0), 2);
  EXPECT_EQ(store->ReleaseScriptBase(a, 0), 0);

  const int32_t c = Load("three/defs.txt", "y\r\n");
  EXPECT_GT(c, a) << "ids are not reused";
  // Takes a second reference, so that the forced release below has one to override; without force
  // it would return 1.
  Load("three/defs.txt", "y\r\n");
  EXPECT_EQ(store->ReleaseScriptBase(c, 1), 2) << "force frees at once";
  EXPECT_EQ(store->FindSlot(c), nullptr);

  EXPECT_EQ(store->LoadScriptBase((dir_ / "missing.txt").c_str(), 0), -1);
  // Static because the store keeps this very pointer; the array must outlive the registration.
  // sizeof includes the terminating zero, as the sizes in the store do.
  static const char kOwn[] = "own text\r\n";
  const int32_t own = store->AddScriptBaseText(kOwn, sizeof kOwn, 0);
  ASSERT_GT(own, 0);
  EXPECT_EQ(store->FindSlot(own)->text, kOwn) << "registered texts are not copied";
  EXPECT_EQ(store->ReleaseScriptBase(own, 0), 3);
}

TEST_F(StoreTest, SlotsRunOut) {
  static const char kText[] = "t\r\n";
  // Registering the same text again takes a new slot each time, as there is no file name to share
  // it by. Once the table is full, registering gives 0 but loading a file gives -1.
  for (int k = 0; k < kScriptTextSlots; ++k) ASSERT_GT(store->AddScriptBaseText(kText, sizeof kText, 0), 0);
  EXPECT_EQ(store->AddScriptBaseText(kText, sizeof kText, 0), 0);
  EXPECT_EQ(Load("late.txt", "x\r\n"), -1);
}

TEST_F(StoreTest, CompactionDropsCommentsBlankLinesAndRepeatedBlanks) {
  // Covers a line comment, an empty line, a line of blanks, a quoted run of blanks, a block
  // comment and one that is never closed. The last takes the rest of the text with it.
  const std::string text = "  a   b // note\r\n\r\n \t\r\n  \"x   y\"  /* z */ w\r\n/* open";
  // Before RSZ_PUNC only comments and blank lines go.
  EXPECT_EQ(Text(Load("before.txt", text)), "  a   b \r\n \t\r\n  \"x   y\"   w\r\n");
  LoadGameSets();
  EXPECT_EQ(Text(Load("after.txt", text)), "a b \r\n\"x   y\" w\r\n");
  // The escaped quote does not end the string, so the // and the blank behind it are kept as they
  // are. Only the two blanks after the real closing quote shrink.
  EXPECT_EQ(Text(Load("quoted.txt", "\"a // b\\\" \"  c")), "\"a // b\\\" \" c");
  // A trail byte 0x5C inside quotes does not escape the closing quote.
  EXPECT_EQ(Text(Load("sjis.txt", "\"\x83\x5C\"  x\x81\x40\x81\x40y")), "\"\x83\x5C\" x\x81\x40y");
}

// A word is copied whole, blanks inside it too, and blanks after it count
// as after any kept text.
TEST_F(StoreTest, CompactionCopiesWordsWhole) {
  // Loads its own small RSZ_PUNC in place of the game's sets. An existing set of that name would
  // be returned without reading this file.
  store->LoadPuncSet(Write("inc/rsz.txt", "[IGNORE]\r\n\" \"\r\n[IGNORE_END]\r\n[WORD]\r\n\"a  b\"\r\n[WORD_END]\r\n").c_str(),
                     "RSZ_PUNC");
  // The two blanks inside the word "a  b" survive, while the two after it become one. The second
  // line shows the same with text before the word.
  EXPECT_EQ(Text(Load("words.txt", "a  b  y\r\nx  a  b  y\r\n")), "a  b y\r\nx a  b y\r\n");
}

TEST_F(StoreTest, LinesAndTheirTokens) {
  const int32_t id = Load("lines.txt", "l0\r\nl1 x \"q r\"\r\nlast");
  char line[16];
  char buffers[4][8];
  char* const tokens[4] = {buffers[0], buffers[1], buffers[2], buffers[3]};
  // Returns the number of tokens, here l1, x and the quoted text without its quotes. The sizes
  // passed must match the arrays: 8 bytes for each token and 4 tokens.
  EXPECT_EQ(store->GetScriptBaseLine(id, line, 1, sizeof line, 1, 8, tokens, 4), 3);
  EXPECT_STREQ(line, "l1 x \"q r\"");
  EXPECT_STREQ(buffers[2], "q r");
  // A line size of 5 includes the terminating zero, so four characters remain, "l1 x". The cut
  // line is still written although the result is -1.
  EXPECT_EQ(store->GetScriptBaseLine(id, line, 1, 5, 0, 8, tokens, 2), -1) << "the buffers ran out";
  EXPECT_STREQ(line, "l1 x");
  // With no token buffers the result only tells whether the line was found.
  EXPECT_EQ(store->GetScriptBaseLine(id, line, 0, sizeof line, 0, 0, nullptr, 0), 1);
  EXPECT_STREQ(line, "l0");
  EXPECT_EQ(store->GetScriptBaseLine(id, line, 2, sizeof line, 0, 0, nullptr, 0), 0) << "no CR LF after it";
  EXPECT_EQ(store->GetScriptBaseLine(id, line, -1, sizeof line, 0, 0, nullptr, 0), 0);
  const ScriptText* s = store->FindSlot(id);
  // The start of "last" can be found although GetScriptBaseLine refuses it for lack of a CR LF.
  EXPECT_EQ(store->GetScriptBaseLinePos(id, 2), s->text + std::strlen("l0\r\nl1 x \"q r\"\r\n"));
  EXPECT_EQ(store->GetScriptBaseLinePos(id, 3), nullptr);
  // A null position means the start of the text. The remainder includes the terminating zero, so
  // only a position just past it gives 0.
  EXPECT_EQ(store->GetScriptBaseRemaining(id, nullptr), s->size);
  EXPECT_EQ(store->GetScriptBaseRemaining(id, s->text + 4), s->size - 4);
  EXPECT_EQ(store->GetScriptBaseRemaining(id, s->text + s->size), 0u);
  EXPECT_EQ(store->GetScriptBaseRemaining(12345, nullptr), 0u);
}

TEST_F(StoreTest, LinesReadInAnyOrderPastTheLineCache) {
  std::string text;
  for (int n = 0; n < 100; ++n) text += "line" + std::to_string(n) + " w\r\n";
  const int32_t id = Load("many.txt", text);
  char line[32];
  // Jumps forward and back, repeats 50 and reads the neighbours 49 and 50, so a position
  // remembered from one read must not lead a later one to the wrong line.
  for (int n : {50, 3, 99, 51, 0, 75, 20, 98, 49, 50, 1, 64, 63, 17, 33, 81, 90, 12, 7, 66, 45}) {
    ASSERT_EQ(store->GetScriptBaseLine(id, line, n, sizeof line, 0, 0, nullptr, 0), 1) << n;
    EXPECT_EQ(std::string(line), "line" + std::to_string(n) + " w");
  }
  // The lines are 0 to 99; the CR LF after the last one does not begin another line.
  EXPECT_EQ(store->GetScriptBaseLine(id, line, 100, sizeof line, 0, 0, nullptr, 0), 0);
}

TEST_F(StoreTest, FindingTokens) {
  const int32_t id = Load("find.txt", "alpha beta\r\n\"gamma\" betamax beta\r\n");
  const ScriptText* s = store->FindSlot(id);
  EXPECT_EQ(store->FindTokenInStore(id, "beta", nullptr, 0), s->text + 6);
  // A length of 0 compares whole tokens, so the search passes over betamax and stops at the beta
  // after it.
  EXPECT_EQ(store->FindTokenFromLine(id, "beta", 1, 0), s->text + std::strlen("alpha beta\r\n\"gamma\" betamax "));
  // A length of 5 compares only the first five characters, so "betam" finds betamax.
  EXPECT_EQ(store->FindTokenFromLine(id, "betam", 1, 5), s->text + std::strlen("alpha beta\r\n\"gamma\" "));
  // The quotes belong to the token searched for. "alpha beta" and its CR LF take 12 bytes, hence
  // the offset.
  EXPECT_EQ(store->FindTokenInStore(id, "\"gamma\"", nullptr, 0), s->text + 12);
  EXPECT_EQ(store->FindTokenInStore(id, "delta", nullptr, 0), nullptr);
  EXPECT_EQ(store->FindTokenFromLine(id, "beta", 5, 0), nullptr);
}

TEST_F(StoreTest, DefinesAndEnums) {
  Write("defs.h",
            "#define A 0x10\r\n#define B 1.5\r\n#define C 2.0\r\n#define D A\r\n#define E -3\r\n"
            "#define R 1\r\n#define R 2\r\n"
            "enum { X, Y = 5, Z }\r\n"
            "enum Named { P = A, Q, }\r\n"
            "#define AN_ENTRY_NAME_OF_THIRTY_TWO_CHARS 7\r\n#define AFTER 8\r\n"
            "#define MASK 0x12345678\r\n#define BIG 305419897\r\n");
  const int32_t id = Load("main.scp", "#include \"defs.h\"\r\nbody\r\n");
  // Values are worked out at load time and stored as decimal text: 0x10 becomes 16, 2.0 becomes 2
  // because it is whole, and D takes the value that A has by then.
  EXPECT_EQ(Value(id, "A"), "16");
  EXPECT_EQ(Value(id, "B"), "1.500000");
  EXPECT_EQ(Value(id, "C"), "2");
  EXPECT_EQ(Value(id, "D"), "16");
  EXPECT_EQ(Value(id, "E"), "-3");
  EXPECT_EQ(Value(id, "X"), "0");
  EXPECT_EQ(Value(id, "Y"), "5");
  // An enum entry without a value is one more than the entry before it: Y = 5 gives Z = 6, and P =
  // A = 16 gives Q = 17. The comma after Q adds no entry.
  EXPECT_EQ(Value(id, "Z"), "6");
  EXPECT_EQ(Value(id, "P"), "16");
  EXPECT_EQ(Value(id, "Q"), "17");
  EXPECT_EQ(Value(id, "AN_ENTRY_NAME_OF_THIRTY_TWO_CHARS"), "<none>") << "a name too long for an entry";
  // The entry that was left out does not stop the reading of the lines after it.
  EXPECT_EQ(Value(id, "AFTER"), "8");
  // Integers a float cannot hold exactly stay integers.
  EXPECT_EQ(Value(id, "MASK"), "305419896");
  // Floats of this size are 32 apart, so through a float both this value and MASK would come out
  // as 305419904.
  EXPECT_EQ(Value(id, "BIG"), "305419897");
  EXPECT_EQ(store->EvalDefineInt(id, "R", nullptr), 1) << "the first definition wins";
}

TEST_F(StoreTest, EvalDefineOnNumbersNamesAndUnknownNames) {
  Write("defs.h", "#define A 0x10\r\n#define B 1.5\r\n#define IDX 3\r\n");
  const int32_t id = Load("main.scp", "#include \"defs.h\"\r\n");
  struct Row {
    const char* text;
    int32_t asInt;
    float asFloat;
    int32_t error;  // after the float evaluation
  } const rows[] = {
      {"A", 16, 16.0f, 0},       {"B", 1, 1.5f, 0},       {"42", 42, 42.0f, 0},  {"0x10", 16, 0.0f, 0},
      {"-5", -5, -5.0f, 0},      {"-.5", 0, -0.5f, 0},    {"2.25", 2, 2.25f, 0}, {"nothing", 0, 0.0f, -1},
  };
  // Integers drop the fraction, 1.5 giving 1. The float reading of "0x10" stops at the x and gives
  // 0 without an error, while "nothing" has no digits at all and sets -1.
  for (const Row& r : rows) {
    EXPECT_EQ(store->EvalDefineInt(id, r.text, nullptr), r.asInt) << r.text;
    // Runs after the integer evaluation because the error checked below is the one this call
    // leaves.
    EXPECT_EQ(store->EvalDefineFloat(id, r.text, nullptr), r.asFloat) << r.text;
    if (std::strcmp(r.text, "A") != 0 && std::strcmp(r.text, "B") != 0) {
      EXPECT_EQ(StrToIntError, r.error) << r.text;
    }
  }
  // A text id that names no text reads the text as a number.
  EXPECT_EQ(store->EvalDefineInt(-99999, "12", nullptr), 12);
  EXPECT_EQ(store->EvalDefineInt(-99999, "A", nullptr), 0);
  EXPECT_EQ(store->EvalDefineFloat(-99999, "0.5", nullptr), 0.5f);
}

TEST_F(StoreTest, EvalDefineReadsCharacterWork) {
  Write("defs.h", "#define IDX 3\r\n");
  const int32_t id = Load("main.scp", "#include \"defs.h\"\r\n");
  FakeChar self("self");
  FakeChar& npc = *new FakeChar("npc01");
  npc.kind = 4;
  // Both characters have a value at index 3, an integer here and a float there, so a result shows
  // whose work was read.
  self.info[3] = ScriptValue{}.SetInt(30);
  npc.info[3] = ScriptValue{}.SetFloat(2.5f);
  EXPECT_EQ(store->EvalDefineInt(id, "CHRWORK[ 3 ]", &self), 30);
  // The prefix chooses npc01 over self, and IDX is looked up in the definitions to give 3 despite
  // the tab before it.
  EXPECT_EQ(store->EvalDefineInt(id, "npc01.CHRWORK[\tIDX]", &self), 3) << "2.5 rounds away from zero";
  EXPECT_EQ(store->EvalDefineFloat(id, "npc01.CHRWORK[ 3 ]", &self), 2.5f);
  EXPECT_EQ(store->EvalDefineInt(id, "ghost.CHRWORK[3]", &self), 0) << "no such character";
  EXPECT_EQ(store->EvalDefineInt(id, "CHRWORK", &self), 0) << "no index at all";
  // The same request gave 30 above; without a definition list it is not read as work and gives 0.
  const int32_t plain = Load("plain.scp", "no includes\r\n");
  EXPECT_EQ(store->EvalDefineInt(plain, "CHRWORK[3]", &self), 0) << "only texts with definitions read work";
}

TEST_F(StoreTest, IncludesShareTablesAndTheirOwnIncludesAreTransient) {
  Write("base.h", "#define BASEVAL 40\r\n");
  Write("defs.h", "#include \"base.h\"\r\n#define K BASEVAL\r\n");
  Write("more.h", "#define K 99\r\n#define M 2\r\n");
  // Both headers define K, so the result depends on their order. K is 40 because BASEVAL was
  // already resolved while defs.h itself was being loaded.
  const int32_t a = Load("a.scp", "#include \"defs.h\"\r\n#include \"more.h\"\r\nx #include \"late.h\"\r\n");
  const int32_t b = Load("b.scp", "#include \"defs.h\"\r\n");
  EXPECT_EQ(store->EvalDefineInt(a, "K", nullptr), 40) << "tables in include order";
  EXPECT_EQ(store->EvalDefineInt(a, "M", nullptr), 2);
  EXPECT_EQ(store->EvalDefineInt(a, "BASEVAL", nullptr), 0) << "a header's own includes are not passed on";
  EXPECT_EQ(store->FindSlot(a)->definitions->count, 2u) << "an include after other tokens is ignored";
  // The two tables are those of defs.h and more.h. The table of base.h is gone once defs.h has
  // been read.
  EXPECT_EQ(DefTablePool.count, 2u) << "defs.h is loaded once";
  EXPECT_EQ(store->FindSlot(a)->definitions->tables[0], store->FindSlot(b)->definitions->tables[0]);
  store->ReleaseScriptBase(a, 0);
  // The release of a frees the table of more.h; that of defs.h stays because b still uses it, as
  // the next check shows.
  EXPECT_EQ(DefTablePool.count, 1u);
  EXPECT_EQ(store->EvalDefineInt(b, "K", nullptr), 40);
}

TEST_F(StoreTest, UnreadableIncludesAreLeftOut) {
  Write("ok.h", "#define OK 1\r\n");
  Write("secret.h", "#define SECRET 5\r\n");
  Write("cycle_a.h", "#include \"cycle_b.h\"\r\n#define CA 1\r\n");
  Write("cycle_b.h", "#include \"cycle_a.h\"\r\n#define CB CA\r\n");
  Write("self.h", "#include \"self.h\"\r\n#define SELF 3\r\n");
  // A chain deeper than the loader follows: chain0 includes chain1 and so on.
  for (int k = 0; k <= 20; ++k) {
    // chain20.h names chain21.h, which is never written, so the chain ends in a missing file as
    // well as being too deep.
    const std::string next = "#include \"chain" + std::to_string(k + 1) + ".h\"\r\n";
    Write("chain" + std::to_string(k) + ".h", next + "#define V" + std::to_string(k) + " 1\r\n");
  }
  const std::string longName(300, 'n');
  // Names that climb out of the base folder and back into it, by the first
  // component or by a later one.
  Write("x/here.h", "");
  // The last part of the temporary folder's path. With it the climbing names below lead to the
  // secret.h that was really written, so the file being absent cannot explain why it is left out.
  const std::string folder = dir_.Path().substr(dir_.Path().rfind('/') + 1);
  const int32_t id = Load("main.scp",
                          "#include \"missing.h\"\r\n#include \"../" + folder + "/secret.h\"\r\n#include \"x/../../" +
                              folder + "/secret.h\"\r\n#include \"" + longName +
                              "\"\r\n#include \"cycle_a.h\"\r\n#include "
                              "\"self.h\"\r\n#include \"chain0.h\"\r\n#include \"ok.h\"\r\nbody\r\n");
  ASSERT_GT(id, 0) << "the text loads without the files it cannot include";
  EXPECT_EQ(store->EvalDefineInt(id, "OK", nullptr), 1);
  EXPECT_EQ(store->EvalDefineInt(id, "SECRET", nullptr), 0) << "a name that climbs out of the base folder";
  // Each header in the cycle names the other, and the repeated include is dropped while the
  // definitions after it are still read. The same holds for self.h.
  EXPECT_EQ(store->EvalDefineInt(id, "CA", nullptr), 1);
  EXPECT_EQ(store->EvalDefineInt(id, "SELF", nullptr), 3);
  EXPECT_EQ(store->EvalDefineInt(id, "V0", nullptr), 1);
  // The four are cycle_a.h, self.h, chain0.h and ok.h; the missing file, the two climbing names
  // and the overlong name add no table.
  EXPECT_EQ(store->FindSlot(id)->definitions->count, 4u);
  // The depth must return to 0 even after includes that failed or were cut off, or later loads
  // would start with part of their depth used up.
  EXPECT_EQ(store->includeDepth, 0);
}
