// PNG pictures: decoded whole into exactly their size when the header is
// taken, and as textures from the texture folder with their padding.
//
// Input: the PNG file.
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/texture_world.h"
#include "platform/image/image.h"
#include "tests/support/texture_writer.h"

void FuzzSetUp() { FuzzTextures::Get(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(WritePng(7, 5, MakePicture(7, 5, 1, true), PngKind::Rgba));
  seeds.Add(WritePng(3, 9, MakePicture(3, 9, 2, false), PngKind::Rgb, true));
  seeds.Add(WritePng(4, 4, MakePicture(4, 4, 3, false), PngKind::Gray));
  seeds.Add(WritePng(2, 6, MakePicture(2, 6, 4, true), PngKind::Rgba16));
  std::vector<Rgba> few(8 * 8, Rgba{1, 2, 3, 200});
  few[5] = Rgba{9, 9, 9, 0};
  seeds.Add(WritePng(8, 8, few, PngKind::Palette));
}

void FuzzInput(const uint8_t* data, size_t size) {
  platform::image::PngImage png;
  // The caller's limit: larger pictures are never decoded.
  if (png.OpenMemory(data, size) && png.Width() <= 512 && png.Height() <= 512) {
    const FuzzRoom out(png.Width() * png.Height() * 4);
    png.DecodeArgb(reinterpret_cast<uint32_t*>(out.Data()), png.Width());
  }
  png.Close();
  const FuzzFile file("p.png", std::string_view(reinterpret_cast<const char*>(data), size));
  CTexMgr& tex = FuzzTextures::Get().Manager();
  const TexSlot slot = tex.LoadFile("p.png", 0, 0);
  if (slot >= 0) FuzzCheck(tex.GetWidth(slot) >= 32 && tex.GetWidth(slot) <= 512, "a padded side out of range");
  FuzzTextures::Get().Clear();
}
