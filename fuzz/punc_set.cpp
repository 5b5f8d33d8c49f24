// Punctuation files: a set loaded from any file, then a text tokenized with
// it every way and compacted by it as the store compacts texts it loads.
//
// Input: the punctuation file and a sample text, as parts.
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/harness.h"
#include "fuzz/script_world.h"

void FuzzSetUp() { SetUpScriptWorld(false); }

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::string sample = "name = \"a, b\" { x, y } // note\r\n\t[ 1 ] (2) <<3>> \x81\x40 word\r\n\r\nend";
  for (const char* file : {"opepunc.txt", "rszpunc.txt", "scrpunc.txt"}) {
    std::ifstream in(std::string(KESTROVA_TEST_DATA "/inc/") + file, std::ios::binary);
    // An absent file gives an empty string here, which the next check turns into a failure instead
    // of a useless seed.
    const std::string punc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FuzzCheck(!punc.empty(), "a punctuation file of the test data is missing");
    seeds.Add(FuzzJoin({punc, sample}));
  }
  seeds.Add(FuzzJoin({"[SEPARATOR]\r\n\",\"\r\n[SEPARATOR_END]\r\n[BRACKET]\r\n\"<<\" \">>\"\r\n[BRACKET_END]\r\n"
                      "[BRACKET_N]\r\n\"[\" \"]\"\r\n[BRACKET_N_END]\r\n[WORD]\r\n\"=\"\r\n[WORD_END]\r\n",
                      sample}));
}

void FuzzInput(const uint8_t* data, size_t size) {
  ScriptWorld& w = GetScriptWorld();
  const std::vector<std::string_view> parts = FuzzParts(data, size, 2);
  const FuzzFile punc("punc.txt", parts[0]);
  // Loaded as the set the store compacts its texts with.
  const int32_t set = w.store.LoadPuncSet(punc.Path(), "RSZ_PUNC");
  if (set < 0) return;

  // The copy supplies a terminator, which a part need not have; MatchPuncWord below gets no length
  // at all.
  const std::string sample(parts[1]);
  const uint32_t length = static_cast<uint32_t>(sample.size());
  char tokens[4][8];
  char* const slots[4] = {tokens[0], tokens[1], tokens[2], tokens[3]};
  // Runs through all 32 combinations of the five lowest flag bits.
  for (uint32_t flags = 0; flags < 32; ++flags) {
    const char* start = nullptr;
    // Each call resumes where the last one stopped and is told only what is left: with 10 bytes
    // and p at offset 4 it gets 6. The loop ends on null or at the end of the text, so it relies
    // on every call moving forward.
    for (const char* p = sample.c_str(); p != nullptr && p < sample.c_str() + sample.size();)
      p = w.store.Tokenize(set, p, static_cast<uint32_t>(sample.c_str() + length - p), flags, slots, sizeof tokens[0],
                           4, &start);
    // Room for three tokens of 64 bytes, the same two figures the call is given.
    char buffer[3 * 64];
    w.store.TokenizeToBuffer(set, sample.c_str(), length, flags, buffer, 64, 3, nullptr);
  }
  int32_t pair = 0;
  w.store.MatchPuncWord(set, sample.c_str(), &pair);

  const FuzzFile text("sample.txt", sample);
  const int32_t id = w.store.LoadScriptBase(text.Path(), set);
  if (id >= 0) {
    char line[16];
    char* const lineTokens[2] = {tokens[0], tokens[1]};
    for (int32_t n = 0; n < 4; ++n) w.store.GetScriptBaseLine(id, line, n, sizeof line, n % 2, 8, lineTokens, 2);
    w.store.FindTokenInStore(id, "word", nullptr, 0);
    w.store.ReleaseScriptBase(id, 1);
  }
  // The text loaded with this set is released first, then the set, so neither piles up in the
  // store from input to input.
  w.store.ReleasePuncSet(set);
}
