// The script text store: a text with its #include lines loaded from memory,
// its definition files ("#define", "enum") read, and the text read back by
// line, by token and through its definitions.
//
// Input: the text, two definition files it may include ("h1.h", "h2.h")
// and the words to look up (one a line), as parts.
#include <string>

#include "fuzz/harness.h"
#include "fuzz/script_world.h"

void FuzzSetUp() {
  SetUpScriptWorld(true);
  UseFuzzBaseFolder();
}

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::string h1 = "#define A 5\r\n#define B 0x10\r\n#define C 1.5\r\n#define D A\r\n#include \"h2.h\"\r\n";
  const std::string h2 = "enum { E0, E1, E5 = 5, E6, EA = A }\r\n#define F -3\r\n";
  const std::string main = "#include \"h1.h\"\r\n#include \"h2.h\"\r\nset A, B\r\n{ hero.CHRWORK[ E1 ] }\r\nend\r\n";
  seeds.Add(FuzzJoin({main, h1, h2, "A\nB\nC\nD\nE5\nE6\nEA\nF\nCHRWORK[E1]\nhero.CHRWORK[A]\n12\nnone"}));
  seeds.Add(FuzzJoin({"#include \"h1.h\"\r\n", "#include \"h1.h\"\r\n#define X 1\r\n", "", "X"}));
}

void FuzzInput(const uint8_t* data, size_t size) {
  ScriptWorld& w = GetScriptWorld();
  const std::vector<std::string_view> parts = FuzzParts(data, size, 4);
  const FuzzFile main("main.scp", parts[0]);
  const FuzzFile h1("h1.h", parts[1]);
  const FuzzFile h2("h2.h", parts[2]);
  const int32_t id = w.store.LoadScriptBase(main.Path(), w.scrSet);
  if (id < 0) return;
  int32_t line = 0;
  for (const std::string& word : FuzzLines(parts[3])) {
    w.store.EvalDefineInt(id, word.c_str(), &w.hero);
    w.store.EvalDefineFloat(id, word.c_str(), &w.hero);
    w.store.FindTokenInStore(id, word.c_str(), nullptr, 0);
    w.store.FindTokenFromLine(id, word.c_str(), line, 2);
    char text[32];
    char tokens[3][16];
    char* const slots[3] = {tokens[0], tokens[1], tokens[2]};
    w.store.GetScriptBaseLine(id, text, line++, sizeof text, 1, sizeof tokens[0], slots, 3);
  }
  w.store.ReleaseScriptBase(id, 1);
  FuzzCheck(DefTablePool.count == 0 && DefListPool.count == 0, "definitions outlive the text that included them");
}
