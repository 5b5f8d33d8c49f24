/*
 * Checks how script text is cut into tokens by the words, brackets and ignored texts of a
 * punctuation set. Most checks collect the tokens with TokenList; those on positions, limits and
 * slot contents call Tokenize with buffers of their own. The flags decide whether quotes and
 * escapes are kept, line ends are delivered and brackets nest. The tests use the NORMAL set, sets
 * built by MakeSet, or an index that names no set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/expr/script_base.h"
#include "tests/script/expr/script_fixture.h"

namespace {

using V = std::vector<std::string>;

class TokenizerTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    normal = store->sets.Find("NORMAL");
    ASSERT_EQ(normal, 0);
  }

  // A set of the given lists, each list a vector of texts.
  int32_t MakeSet(const char* name, const V& words, const V& opens, const V& closes, uint32_t nestedPairs = 0,
                  const V& ignored = {" "}) {
    int32_t index = -1;
    EXPECT_EQ(store->OpenPuncSet(name, &index), 1);
    // Lays the texts out as records of 16 bytes filled up with zeros, so "<=" is 2 bytes and 14
    // zeros. No text may be longer than 16 bytes, because the unsigned subtraction would wrap.
    auto pack = [](const V& texts) {
      std::string block;
      for (const std::string& t : texts) block += t + std::string(16 - t.size(), '\0');
      return block;
    };
    const std::string w = pack(words), o = pack(opens), c = pack(closes), i = pack(ignored);
    if (!words.empty()) store->sets.SetWords(index, w.data(), 16, static_cast<uint32_t>(words.size()));
    // Opens and closes are paired by position and counted by the opens, so both lists need the
    // same length.
    if (!opens.empty())
      store->sets.SetBrackets(index, o.data(), c.data(), 16, static_cast<uint32_t>(opens.size()), nestedPairs);
    if (!ignored.empty()) store->sets.SetIgnored(index, i.data(), 16, static_cast<uint32_t>(ignored.size()));
    return index;
  }

  int32_t normal = -1;
};

}  // namespace

TEST_F(TokenizerTest, NormalSetSplitsOnBlanksAndDeliversCommasAsWords) {
  EXPECT_EQ(TokenList(*store, normal, "a b,c", 0), (V{"a", "b", ",", "c"}));
  EXPECT_EQ(TokenList(*store, normal, "x\t\x81\x40y {z}=", 0), (V{"x", "y", "{", "z", "}", "="}));
  EXPECT_EQ(TokenList(*store, normal, "\x82\x40q", 0), (V{"\x82\x40q"})) << "only 81 40 is a blank";
}

TEST_F(TokenizerTest, PlainBracketsKeepOrLoseTheirQuotes) {
  EXPECT_EQ(TokenList(*store, normal, "\"x y\" z", kStripPlain), (V{"x y", "z"}));
  EXPECT_EQ(TokenList(*store, normal, "\"x y\" z", 0), (V{"\"x y\"", "z"}));
  // An opening quote ends the word before it and the closing quote ends its own token, so no
  // blanks are needed between the three.
  EXPECT_EQ(TokenList(*store, normal, "ab\"c\"d", 0), (V{"ab", "\"c\"", "d"}));
  // Without a closing quote the token runs to the end of the text, and just the opening quote is
  // stripped.
  EXPECT_EQ(TokenList(*store, normal, "\"open to the end", kStripPlain), (V{"open to the end"}));
  EXPECT_EQ(TokenList(*store, normal, "\"\" x", kStripPlain), (V{"", "x"}));
}

TEST_F(TokenizerTest, EscapesInBracketTokens) {
  const char* text = "\"a\\\"b\\n\\\\\" z";  // "a\"b\n\\" z
  // Stripping removes the backslash before a quote or another backslash, but \n stays as two
  // characters.
  EXPECT_EQ(TokenList(*store, normal, text, kStripPlain), (V{"a\"b\\n\\", "z"}));
  EXPECT_EQ(TokenList(*store, normal, text, kStripPlain | kKeepEscapes), (V{"a\\\"b\\n\\\\", "z"}));
  // A Shift-JIS trail byte 0x5C is no backslash.
  EXPECT_EQ(TokenList(*store, normal, "\"\x83\x5C\" z", kStripPlain), (V{"\x83\x5C", "z"}));
}

TEST_F(TokenizerTest, CommentsEndTokensAndVanish) {
  EXPECT_EQ(TokenList(*store, normal, "abc//note\r\nd", 0), (V{"abc", "d"}));
  // A comment separates words as a blank does, and one that is not closed swallows the rest of the
  // text.
  EXPECT_EQ(TokenList(*store, normal, "ab/*x*/cd /* open", 0), (V{"ab", "cd"}));
  // Inside a bracket token a comment is passed over whole.
  EXPECT_EQ(TokenList(*store, normal, "\"a/*\"*/b\" c", 0), (V{"\"a/*\"*/b\"", "c"}));
}

TEST_F(TokenizerTest, LineEndsAndTheTokenLimit) {
  // Each slot holds 8 bytes, so a token of up to 7 characters and its terminator fit.
  char slots[4][8];
  char* const pointers[4] = {slots[0], slots[1], slots[2], slots[3]};
  const char* text = "a b\r\nc d";
  const char* first = nullptr;
  std::strcpy(slots[3], "stale");
  // The line end occupies offsets 3 and 4, so the position returned is 5, where the next line
  // begins.
  EXPECT_EQ(store->Tokenize(normal, text, 8, kEmitLineEnds | kStopAtLineEnd, pointers, 8, 4, &first), text + 5);
  EXPECT_STREQ(slots[0], "a");
  EXPECT_STREQ(slots[1], "b");
  EXPECT_STREQ(slots[2], "\r\n");
  EXPECT_STREQ(slots[3], "") << "the slot after the line end is emptied";
  EXPECT_EQ(first, text);
  EXPECT_EQ(TokenList(*store, normal, text, 0), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(TokenList(*store, normal, text, kEmitLineEnds), (V{"a", "b", "\r\n", "c", "d"}));
  EXPECT_EQ(TokenList(*store, normal, "a\nb", 0), (V{"a\nb"})) << "a lone LF is an ordinary character";

  // The limit: the position after the last token comes back.
  const char* three = " a b c";
  // With a limit of 2, the tokens are a at offset 1 and b at offset 3, so 4 comes back. The
  // first-token pointer skips the leading blank.
  EXPECT_EQ(store->Tokenize(normal, three, 6, 0, pointers, 8, 2, &first), three + 4);
  EXPECT_STREQ(slots[1], "b");
  EXPECT_EQ(first, three + 1);
  // The end: the slot after the last token is emptied and null comes back.
  std::strcpy(slots[1], "stale");
  EXPECT_EQ(store->Tokenize(normal, "a", 1, 0, pointers, 8, 4, nullptr), nullptr);
  EXPECT_STREQ(slots[1], "");
  std::strcpy(slots[0], "stale");
  EXPECT_EQ(store->Tokenize(normal, "", 0, 0, pointers, 8, 4, nullptr), nullptr);
  EXPECT_STREQ(slots[0], "");
  // Without slots the tokens are only counted; the length bounds the text.
  EXPECT_EQ(store->Tokenize(normal, three, 6, 0, nullptr, 0, 2, nullptr), three + 4);
  EXPECT_EQ(TokenList(*store, normal, "abcdefgh", 0, 4), (V{"abc"})) << "cut to the slot size minus 1";
  // The length of 2 ends the text after "ab", so cd is not seen and null reports the end.
  EXPECT_EQ(store->Tokenize(normal, "ab cd", 2, 0, pointers, 8, 4, nullptr), nullptr);
  EXPECT_STREQ(slots[0], "ab");
}

TEST_F(TokenizerTest, LongestMatchAndFirstPairAmongEqualOpens) {
  const int32_t set = MakeSet("OPS", {"<", "<=", "<<", "="}, {"(", "("}, {")", "]"});
  // At "<<=" the longest word in the set is "<<", which leaves "=" as a token of its own.
  EXPECT_EQ(TokenList(*store, set, "a<<=b<c", 0), (V{"a", "<<", "=", "b", "<", "c"}));
  // Both pairs open with "(", and the first one decides the close, so "]" is ordinary text inside
  // the token.
  EXPECT_EQ(TokenList(*store, set, "(x]y) z", 0), (V{"(x]y)", "z"}));
  int32_t pair = -1;
  // The match is made at the start of the text and returns its length; for a bracket, the index of
  // its pair is stored too. "x)" gives 0 since the bracket is not at the start.
  EXPECT_EQ(store->MatchPuncWord(set, "]tail", &pair), 1u);
  EXPECT_EQ(pair, 1);
  EXPECT_EQ(store->MatchPuncWord(set, "x)", &pair), 0u);
  EXPECT_EQ(store->MatchPuncWord(normal, "\"q", &pair), 1u);
  EXPECT_EQ(pair, 0);
}

TEST_F(TokenizerTest, NestedBrackets) {
  // Pair 0 plain, pair 1 a [BRACKET_N] pair.
  const int32_t set = MakeSet("NEST", {}, {"(", "{"}, {")", "}"}, 1);
  // While the inner "{" is open, ")" does not close the outer bracket. Without the flag the first
  // ")" ends the token.
  EXPECT_EQ(TokenList(*store, set, "(a{b)c}d) e", kNestBrackets), (V{"(a{b)c}d)", "e"}));
  EXPECT_EQ(TokenList(*store, set, "(a{b)c}d) e", 0), (V{"(a{b)", "c}d)", "e"}));
  // Stripping takes the outer parentheses of the plain pair but leaves the braces of the other
  // pair.
  EXPECT_EQ(TokenList(*store, set, "(a (b) c) {x {y}}", kNestBrackets | kStripPlain),
            (V{"a (b) c", "{x {y}}"}));
  // Nesting deeper than the tokenizer remembers still counts levels.
  const std::string deep = std::string(40, '(') + "x" + std::string(40, ')') + " y";
  // The token is 40 + 1 + 40 = 81 characters long, so the slot size is raised to 128 to keep it
  // from being cut.
  EXPECT_EQ(TokenList(*store, set, deep.c_str(), kNestBrackets, 128),
            (V{std::string(40, '(') + "x" + std::string(40, ')'), "y"}));
}

TEST_F(TokenizerTest, UnknownSetOnlyCutsLinesAndComments) {
  // With no set there are no blanks to split on, so "a b" stays one token.
  EXPECT_EQ(TokenList(*store, 7, "a b//c\r\nd", kEmitLineEnds), (V{"a b", "\r\n", "d"}));
  EXPECT_EQ(TokenList(*store, -1, "x y", 0), (V{"x y"}));
}
