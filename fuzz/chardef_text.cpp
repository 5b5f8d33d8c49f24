// Definition texts: any text as a definition file that includes a header of
// defines; kinds of two names are made from its sections. The kinds hold
// only what they own, and every text of the store is given back.
#include <string>

#include "fuzz/definition_world.h"
#include "tests/support/chardef_writer.h"

void FuzzSetUp() {
  SetUpDefinitionWorld();
  static const FuzzFile defs("defs.h", "#define TEN 10\r\n#define HALF 0.5\r\n");
}

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(CharDefText()
                .Section("k")
                .Key("SET", "(ANI_WAIT, 0, TEN)")
                .Key("ANIMATION", "ANI_WAIT 3 { Wait(10) if (1) { Wait(HALF) } }")
                .Key("FACE_SET", "(4, chr/face/f.itp)")
                .Key("GLOBAL_TIMER", "(Bone_tail)")
                .Key("SUBATARI", "2 { SUBATARI_TYPE(1, 1, 0, 1, 1, 1) SUBATARI_POS(Bone_head, 0, 0, 1) }")
                .Key("FACENAME", "x")
                .Key("LIGHT_SET", "(9, Bone_lamp, 1, 2, 3, 255, 128, 0, HALF)")
                .Key("LIGHT_SHAKE", "(9, 0.1, 1, 0.2, 1, 0.3, 1)")
                .End()
                .Section("hero")
                .Key("SET", "(ANI_WAIT, 0, 1)")
                .Text());
  seeds.Add(CharDefText().Section("").End().Section("k").Key("SUBATARI", "99 { }").End().Text());
}

void FuzzInput(const uint8_t* data, size_t size) {
  DefinitionWorld& d = GetDefinitionWorld();
  const std::string text = "#include \"defs.h\"\r\n" + std::string(reinterpret_cast<const char*>(data), size);
  const FuzzFile file("chr.txt", text);
  CMotionScr definition = DefinitionFileOf("m01");
  definition.state = d.store->LoadScriptBase(file.Path(), d.mtd);
  if (definition.state <= 0) return;
  for (const char* name : {"k", "hero"}) definition.CreateObjectSet(name);
  CheckKinds();
  d.store->ReleaseScriptBase(definition.state, 1);
}
