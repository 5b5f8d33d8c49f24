// ".iti" images found by name in the texture folder: any file loads or is
// refused, without reading past it or taking room for planes it lacks.
//
// Input: the file.
#include "fuzz/harness.h"
#include "fuzz/texture_world.h"
#include "tests/support/texture_writer.h"

void FuzzSetUp() { FuzzTextures::Get(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::vector<uint8_t> colour = MakeIndexImage(4, 2, 1, 256);
  std::vector<uint8_t> plane(colour.begin(), colour.end());
  plane.resize(4 * 2 * 3, 7);
  seeds.Add(WriteIti(889, 4, 2, plane, plane, {1, 2}, {3}));
  seeds.Add(WriteIti(888, 4, 2, plane, {}, {}));
  seeds.Add(WriteIti(0, 4, 2, plane, {}));
  seeds.Add(WriteIti(7, 4, 2, plane, plane));
  seeds.Add(WriteIti(667, 4, 2, plane, plane, {}, {5, 6, 7}));
  seeds.Add(WriteIti(666, 4, 2, plane, {}, {9}));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const FuzzFile file("x.iti", std::string_view(reinterpret_cast<const char*>(data), size));
  CTexMgr& tex = FuzzTextures::Get().Manager();
  // Looked for as "<name>.itp", then "<name>.iti", in the texture folder.
  const TexSlot slot = tex.LoadFile(FuzzPath("x").c_str(), 0, 0);
  if (slot >= 0) FuzzCheck(tex.GetWidth(slot) >= 1 && tex.GetWidth(slot) <= 16384, "a size the device refuses");
  FuzzTextures::Get().Clear();
}
