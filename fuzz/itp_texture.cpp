// ITP images read through an in-memory pack as the model reader does, with
// a palette file beside them; the result is read back and written again.
//
// Input: the ITP image, a palette file "pal.iro", and a byte of options
// (bit 0 the pack stores the image packed, bits 1-2 the scale setting, bit 3
// scaling allowed, bit 4 a mip chain asked for), as parts.
#include <string>
#include <vector>

#include "core/file/archive.h"
#include "core/file/pack_list.h"
#include "core/file/safe_file.h"
#include "fuzz/harness.h"
#include "fuzz/texture_world.h"
#include "tests/support/lz_writer.h"
#include "tests/support/pack_writer.h"
#include "tests/support/texture_writer.h"

namespace {

constexpr uint32_t kPackSlot = 0;
std::vector<uint8_t> g_empty_index;
std::vector<uint8_t> g_empty_data;

std::vector<uint8_t> Seed(const ItpSpec& spec, const std::vector<uint8_t>& palette, uint8_t options) {
  const std::vector<uint8_t> image = WriteItp(spec);
  return FuzzJoin({AsText(image), AsText(palette), std::string_view(reinterpret_cast<const char*>(&options), 1)});
}

}  // namespace

void FuzzSetUp() {
  FuzzTextures::Get();
  ArchiveWriter().Build(&g_empty_index, &g_empty_data);
}

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::vector<Rgba> palette = {{1, 2, 3, 255}, {4, 5, 6, 0}, {7, 8, 9, 128}, {10, 11, 12, 255}};
  const std::vector<uint8_t> iro = WriteIro(palette);
  ItpSpec indexed;
  indexed.word = ItpWord(kItpKindPalette, true, 1);
  indexed.width = indexed.height = 32;
  indexed.palette = palette;
  indexed.indices = MakeIndexImage(32, 32, 1, 4);
  seeds.Add(Seed(indexed, iro, 0));
  ItpSpec named = indexed;
  named.word = 1000;
  named.external_palette = "pal";
  seeds.Add(Seed(named, iro, 1));
  ItpSpec block = indexed;
  block.word = ItpWord(kItpKindBlockPalette, true, 1);
  block.block_mode = 2;
  seeds.Add(Seed(block, iro, 0));
  ItpSpec ccpi;
  ccpi.word = 1006;
  ccpi.ccpi = EncodeCcpi(MakeIndexImage(16, 16, 2, 4), 16, 16, 3, 3, 7, palette);
  ccpi.ccpi.flags = 0x82;
  ccpi.ccpi.palette_name = "pal";
  seeds.Add(Seed(ccpi, iro, 0));
  ItpSpec direct;
  direct.word = ItpWord(kItpKind4444, false, 2, true);
  direct.width = direct.height = 32;
  direct.pixels = MakeNoise(32 * 32 * 2, 3);
  direct.extra = {1, 2, 3};
  seeds.Add(Seed(direct, {}, 0x0B));
  ItpSpec rgba = direct;
  rgba.word = ItpWord(kItpKind32, true, 0);
  rgba.pixels = MakeNoise(32 * 32 * 4, 4);
  seeds.Add(Seed(rgba, {}, 0x10));
  ItpSpec bc;
  bc.word = ItpWord(kItpKindBc3, false, 0);
  bc.width = bc.height = 32;
  bc.pixels = MakeNoise(32 * 32, 5);
  seeds.Add(Seed(bc, {}, 0));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = FuzzParts(data, size, 3);
  const uint8_t options = parts[2].empty() ? 0 : static_cast<uint8_t>(parts[2][0]);
  FuzzTextures& world = FuzzTextures::Get();
  CTexMgr& tex = world.Manager();
  world.SetScale(static_cast<uint8_t>(options >> 1 & 3));

  const std::vector<uint8_t> image(parts[0].begin(), parts[0].end());
  const std::vector<uint8_t> pack =
      MakePackFile({{"a.itp", image, (options & 1) != 0 && !image.empty()},
                    {"pal.iro", std::vector<uint8_t>(parts[1].begin(), parts[1].end()), false}});
  const FuzzFile pack_file("pack.bin", AsText(pack));
  void* block = LoadCCLm(pack_file.Path(), 0, nullptr, 0);
  FuzzCheck(block != nullptr && SetCCLm(block, kPackSlot) == 1, "the pack does not mount");
  // Names no pack holds find the empty archive, never the disk.
  const FuzzFile index("data.lst", AsText(g_empty_index));
  const FuzzFile psa("data.psa", AsText(g_empty_data));
  FuzzCheck(OpenArchive(index.Path(), psa.Path()) == 1, "the empty archive does not mount");

  CSafeFile file;
  FuzzCheck(file.Open(FuzzPath("a.itp").c_str(), "rb") == 1, "the image is not found in its pack");
  int32_t consumed = 0;
  const TexSlot slot = tex.LoadEx("a", 0, &file, &consumed, options >> 3 & 1, options >> 4 & 1);
  file.Close();
  if (slot >= 0) {
    FuzzCheck(consumed == 1, "a read image not marked consumed");
    tex.HasAlpha(slot);
    TexPixelInfo info{};
    if (tex.ReadPixels(slot, &info) != 0) FuzzCheck(tex.WritePixels(slot, &info) == 1, "read-back pixels refused");
    const uint32_t entries[256] = {};
    tex.UploadPixels(slot, entries, 256);
  }
  world.Clear();
  CloseArchive();
  SetCCLm(nullptr, kPackSlot);
  FuzzCheck(DeleteCCLm(block) == 1, "the pack cannot be deleted");
}
