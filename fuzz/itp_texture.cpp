// ITP images read through an in-memory pack as the model reader does, with
// a palette file beside them; the result is read back and written again.
//
// Input: the ITP image, a palette file "pal.iro", and a byte of options
// (bit 0 the pack stores the image packed, bits 1-2 the scale setting, bit 3
// scaling allowed, bit 4 a mip chain asked for, bit 5 loaded by name from
// the texture folder instead), as parts. A loaded image is shared by a
// second load of its name.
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
  const std::vector<uint8_t> indices = MakeIndexImage(32, 32, 1, 4);

  // Palettized and block-palette images: every legacy code and layout, plain
  // and packed, own palette and external one, the three stream forms.
  struct Indexed {
    uint32_t word;
    std::string external;
    int block_mode;
    uint8_t options;
  };
  const Indexed indexed[] = {
      {ItpWord(kItpKindPalette, true, 1), "", 1, 0},
      {ItpWord(kItpKindPalette, false, 0, false, 1), "", 1, 0x0A},
      {ItpWord(kItpKindPalette, false, 2, true), "pal", 1, 1},
      {ItpWord(kItpKindPalette, true, 3, false, 0), "", 1, 0x1C},
      {ItpWord(kItpKindPalette, true, 4), "", 1, 0},
      {1000, "pal", 1, 1},
      {1000, "", 1, 0},
      {1002, "", 1, 0},
      {1004, "pal", 1, 0},
      {ItpWord(kItpKindBlockPalette, true, 1), "", 0, 0},
      {ItpWord(kItpKindBlockPalette, false, 1), "", 1, 0x0C},
      {ItpWord(kItpKindBlockPalette, true, 1), "", 2, 0},
      {ItpWord(kItpKindBlockPalette, true, 1), "pal", 2, 0},
      {1005, "", 2, 0},
  };
  for (const Indexed& row : indexed) {
    ItpSpec spec;
    spec.word = row.word;
    spec.width = spec.height = 32;
    spec.palette = palette;
    spec.indices = indices;
    spec.external_palette = row.external;
    spec.block_mode = row.block_mode;
    spec.packed_chunk = 300;
    spec.extra = {9, 8, 7};
    seeds.Add(Seed(spec, iro, row.options));
  }

  for (const int version : {6, 7}) {
    ItpSpec ccpi;
    ccpi.word = version == 7 ? 1006 : ItpWord(kItpKindCcpi, false, 1);
    ccpi.ccpi = EncodeCcpi(MakeIndexImage(16, 16, 2, 4), 16, 16, 3, 3, version, palette);
    ccpi.ccpi.flags = version == 7 ? 0x82 : 0;
    ccpi.ccpi.palette_name = version == 7 ? "pal" : "";
    seeds.Add(Seed(ccpi, iro, 0));
  }

  // Direct colour and block-compressed images.
  struct Direct {
    uint32_t word;
    int bits;  // a pixel, or a texel of the blocks
    uint8_t options;
  };
  const Direct direct[] = {
      {ItpWord(kItpKind4444, false, 2, true), 16, 0x0B},
      {ItpWord(kItpKind5551, true, 1), 16, 0},
      {ItpWord(kItpKind565, false, 0, false, 0), 16, 0x1A},
      {999, 16, 0},
      {1001, 16, 1},
      {1003, 16, 0},
      {ItpWord(kItpKind32, true, 0), 32, 0x10},
      {ItpWord(kItpKind32, false, 2, false, 1), 32, 0x0D},
      {ItpWord(kItpKindBc1, true, 1), 4, 0x0A},
      {ItpWord(kItpKindBc2, false, 3), 8, 0},
      {ItpWord(kItpKindBc3, false, 0), 8, 0},
  };
  uint32_t noise = 3;
  for (const Direct& row : direct) {
    ItpSpec spec;
    spec.word = row.word;
    spec.width = spec.height = 32;
    spec.pixels = MakeNoise(32 * 32 * static_cast<size_t>(row.bits) / 8, noise++);
    spec.extra = {1, 2, 3};
    seeds.Add(Seed(spec, {}, row.options));
  }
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
  TexSlot slot = -1;
  if ((options & 0x20) != 0) {
    // By name from the texture folder, as the game's own textures load.
    slot = tex.LoadFile(FuzzPath("a").c_str(), 0, 0);
    consumed = 1;
  } else {
    slot = tex.LoadEx("a", 0, &file, &consumed, options >> 3 & 1, options >> 4 & 1);
  }
  file.Close();
  if (slot >= 0) {
    FuzzCheck(consumed == 1, "a read image not marked consumed");
    // A second model naming the image shares it and skips its own copy.
    FuzzCheck(file.Open(FuzzPath("a.itp").c_str(), "rb") == 1, "the image is not found again");
    int32_t again = 0;
    FuzzCheck(tex.LoadEx("a", 0, &file, &again, 0, 0) == slot && again == 0, "a loaded image not shared");
    file.Close();
    tex.Release(slot, 0);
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
