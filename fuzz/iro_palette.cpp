// ".iro" palette files through the palette table: any file loads or is
// refused whole, a loaded one gives back its count of entries, and the table
// is empty again once released.
//
// Input: the palette file.
#include "fuzz/harness.h"
#include "fuzz/texture_world.h"
#include "tests/support/texture_writer.h"

void FuzzSetUp() { FuzzTextures::Get(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(WriteIro({{1, 2, 3, 4}, {5, 6, 7, 8}}));
  seeds.Add(WriteIro(std::vector<Rgba>(256, Rgba{9, 9, 9, 0})));
  seeds.Add(WriteIro({}, 300));
  seeds.Add(WriteIro({}, 0));
  const std::vector<uint8_t> whole = WriteIro({{1, 2, 3, 4}}, 256);
  seeds.Add(std::vector<uint8_t>(whole.begin(), whole.begin() + 600));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const FuzzFile file("pal.iro", std::string_view(reinterpret_cast<const char*>(data), size));
  PaletteTable& table = FuzzTextures::Get().Manager().palettes_;
  const int32_t index = table.Load(file.Path());
  if (index >= 0) {
    const int32_t count = table.GetCount(index);
    FuzzCheck(count >= 0 && count <= 256, "a count past 256 was kept");
    const FuzzRoom entries(static_cast<uint32_t>(count) * 4 + 1);
    FuzzCheck(table.CopyEntries(entries.Data(), index) == count, "copied another number of entries");
    FuzzCheck(table.Load(file.Path()) == index, "a present palette was not shared");
    table.Release(index, 0);
    table.Release(index, 0);
    FuzzCheck(table.GetCount(index) == 0, "two releases left the palette");
  }
  FuzzTextures::Get().Clear();
}
