// Binary character definition files: any bytes as the file, held in a block
// of their exact size; kinds of two names are made from it. Nothing is read
// outside the file, and the kinds hold only what they own.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/definition_world.h"
#include "tests/support/action_script_writer.h"
#include "tests/support/chardef_writer.h"

void FuzzSetUp() { SetUpDefinitionWorld(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  SASet part{};
  part.type = 1;
  std::strcpy(part.nodeName, "Bone_head");
  CharDefBinarySection k("k");
  k.Code(259)
      .Code(300)
      .Set({{"ANI_WAIT", 0, 10}, {"ANI_RUN", 11, 20}})
      .Animation({{"ANI_WAIT", 3, ActionScriptWriter().Word(0xC001).Int(10).End()}, {"ANI_RUN", 1, {}}})
      .FaceSet({{1, "chr/face/f.itp"}, {2, ""}})
      .GlobalTimer({"Bone_tail"})
      .SubAtari({SASet{}, part})
      .FaceName()
      .LightSet({{9, "Bone_lamp", {1, 2, 3}, {255, 128, 0}, 6.0f, {0.1f, 0.2f, 0.3f}, {1, 1, 1}}});
  CharDefBinarySection hero("hero");
  hero.Set({{"ANI_WAIT", 0, 1}});
  seeds.Add(CharDefBinary({k, hero}));
  seeds.Add(CharDefBinary({hero, k}, true));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CMotionScr file = DefinitionFileOf("m01");
  file.state = kMotionScrBinary;
  file.buffer = bytes.get();
  file.bufferLength = static_cast<uint32_t>(size);
  for (const char* name : {"k", "hero"}) file.CreateObjectSet(name);
  CheckKinds();
}
