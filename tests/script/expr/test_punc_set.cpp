/*
 * Checks the punctuation sets that decide how script text is split into tokens. The first test
 * tokenizes sample text with the game's own sets; the others open, load and release sets directly
 * and then read the records in the store. Sets are found by name and counted by reference, so
 * loads and releases have to balance before a record becomes free. The file format test writes
 * small files of its own and compares the lists parsed from them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/expr/script_base.h"
#include "tests/script/expr/script_fixture.h"

namespace {

using V = std::vector<std::string>;

// Copies the C strings into std::string, so that lists compare by content and not by pointer.
V Texts(const PuncList& list) { return V(list.texts, list.texts + list.count); }

using PuncSetTest = ScriptTest;

}  // namespace

TEST_F(PuncSetTest, GameSetsHaveWhatTheirReadersNeed) {
  LoadGameSets();
  // Shows where the expression set cuts: an opening bracket stays with its index ("[3"), the
  // closing one is a token of its own, "npc." keeps its dot and "rand()" stays whole.
  EXPECT_EQ(TokenList(*store, ctx.exprSet, "FLAG[3]>=npc.CHRWORK[2]*1.5-rand()", 0),
            (V{"FLAG", "[3", "]", ">=", "npc.", "CHRWORK", "[2", "]", "*", "1.5", "-", "rand()"}));
  EXPECT_EQ(TokenList(*store, ctx.exprSet, "(a||b) != ~c\t\x81\x40<<1", 0),
            (V{"(a||b)", "!=", "~", "c", "<<", "1"}));

  const char* script = "Msg(\"a, b\", (1,2), x){Wait(1) {y}} else if(z)";
  // With these flags the plain pair ( ) loses its brackets while the nesting pair { } keeps them,
  // together with the inner {y}.
  EXPECT_EQ(TokenList(*store, scrSet, script, kStripPlain | kNestBrackets),
            (V{"Msg", "\"a, b\", (1,2), x", "{Wait(1) {y}}", "else if", "z"}));
  // Splits the argument list found above once more: commas inside quotes or parentheses do not
  // separate, and one layer of brackets comes off, so (1,2) becomes 1,2.
  EXPECT_EQ(TokenList(*store, scrSet, "\"a, b\", (1,2), x", kStripPlain | kNestBrackets), (V{"a, b", "1,2", "x"}));
  int32_t pair = -1;
  EXPECT_EQ(store->MatchPuncWord(scrSet, "} tail", &pair), 1u);
  EXPECT_EQ(store->sets.sets[scrSet].plainBracketCount, 2u);
  EXPECT_EQ(Texts(store->sets.sets[rszSet].ignored), (V{" ", "\t", "\x81\x40"}));
  EXPECT_EQ(Texts(store->sets.sets[rszSet].bracketOpen), (V{"\""}));
}

TEST_F(PuncSetTest, OpeningByNameSharesOneRecord) {
  LoadGameSets();
  const int32_t again = store->LoadPuncSet("no such file", "OPEPUNC");
  EXPECT_EQ(again, ctx.exprSet) << "an existing set is returned unread";
  // One reference from LoadGameSets and one from the load above, hence the two releases that
  // follow.
  EXPECT_EQ(store->sets.sets[again].refCount, 2);
  store->ReleasePuncSet(again);
  store->ReleasePuncSet(again);
  EXPECT_FALSE(store->sets.sets[again].IsUsed()) << "the last release frees the set";
  EXPECT_EQ(store->sets.sets[again].words.count, 0u);

  int32_t index = -1;
  EXPECT_EQ(store->OpenPuncSet("SIXTEEN_CHARS_XX", &index), 0) << "names have at most 15 characters";
  EXPECT_EQ(index, -1);
}

TEST_F(PuncSetTest, NinthSetIsRefusedWithoutTouchingARecord) {
  // NORMAL and seven more fill the table of 8.
  for (int k = 1; k < 8; ++k) {
    int32_t index = -1;
    ASSERT_EQ(store->OpenPuncSet(("SET" + std::to_string(k)).c_str(), &index), 1);
    EXPECT_EQ(index, k);
  }
  // Preset to 5 so that the -1 below must have been written by the refused call.
  int32_t index = 5;
  EXPECT_EQ(store->OpenPuncSet("NINTH", &index), 0);
  EXPECT_EQ(index, -1);
  // Uses a file that exists, so the full table is the reason for the failure and not the reading.
  EXPECT_EQ(store->LoadPuncSet(DataPath("inc/opepunc.txt").c_str(), "NINTH"), -1);
  for (int k = 0; k < 8; ++k) EXPECT_STRNE(store->sets.sets[k].name, "NINTH");
}

TEST_F(PuncSetTest, FileFormat) {
  // Entries lose their first and last character; lines outside the
  // sections, an unterminated section and a lone [BRACKET_N] count nothing.
  const std::string text =
      "[SEPARATOR]\r\n'|'\r\n\"\"\r\n[SEPARATOR_END]\r\n"
      "junk\r\n"
      "[WORD]\r\n<<=>>\r\n\"\\\"\"\r\n[WORD_END]\r\n"
      "[BRACKET]\r\n\"<\" \">\"\r\n\"\\\"\" \"\\\"\"\r\n[BRACKET_END]\r\n"
      "[BRACKET_N]\r\n\"[[\" \"]]\"\r\n[BRACKET_N_END]\r\n"
      "[IGNORE]\r\n\" \"\r\n";
  const int32_t set = store->LoadPuncSet(Write("inc/custom.txt", text).c_str(), "CUSTOM");
  ASSERT_GT(set, 0);
  const PuncSet& p = store->sets.sets[set];
  EXPECT_EQ(Texts(p.separators), (V{"|", ""}));
  // The delimiters can be any character: <<=>> gives <=>. A word keeps its backslash, so "\""
  // becomes the two characters \", while the same text in a bracket pair below becomes a lone
  // quote.
  EXPECT_EQ(Texts(p.words), (V{"<=>", "\\\""}));
  EXPECT_EQ(Texts(p.bracketOpen), (V{"<", "\"", "[["}));
  EXPECT_EQ(Texts(p.bracketClose), (V{">", "\"", "]]"}));
  // Only the [BRACKET] pairs count as plain; the [BRACKET_N] pair follows them in the same lists,
  // at index 2.
  EXPECT_EQ(p.plainBracketCount, 2u);
  EXPECT_EQ(p.ignored.count, 0u);
  EXPECT_EQ(store->FindSlot(1), nullptr) << "the file's text is released";

  const int32_t onlyN = store->LoadPuncSet(
      Write("inc/onlyn.txt", "[BRACKET_N]\r\n\"{\" \"}\"\r\n[BRACKET_N_END]\r\n").c_str(), "ONLYN");
  ASSERT_GT(onlyN, 0);
  EXPECT_EQ(store->sets.sets[onlyN].bracketOpen.count, 0u) << "no [BRACKET] lines, no pairs at all";

  // A set whose file could not be read is not kept: a later load reads it.
  EXPECT_EQ(store->LoadPuncSet((dir_ / "inc/missing.txt").c_str(), "MISSING"), -1);
  EXPECT_EQ(store->sets.Find("MISSING"), -1);
  const int32_t found = store->LoadPuncSet(Write("inc/missing.txt", "[WORD]\r\n'+'\r\n[WORD_END]\r\n").c_str(), "MISSING");
  ASSERT_GT(found, 0);
  EXPECT_EQ(store->sets.sets[found].words.count, 1u);
}
