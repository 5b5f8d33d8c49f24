// PNG pictures through the image service (libpng): read from memory and
// from a file, decoded whole into exactly their size and into rows with a
// wider pitch, and as textures from the texture folder with their padding.
// A damaged picture fails cleanly wherever libpng stops: nothing is written
// outside the rows, nothing is left allocated (the leak check runs after
// every input), and a picture both roads decode comes out the same, the
// padding of the wider rows untouched.
//
// Input: the PNG file.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/texture_world.h"
#include "platform/image/image.h"
#include "tests/support/texture_writer.h"

namespace {

// The caller's limit: larger pictures are never decoded.
constexpr uint32_t kMaxSide = 512;
constexpr uint32_t kPadWords = 3;
constexpr uint32_t kPadValue = 0xA5A5A5A5;

}  // namespace

void FuzzSetUp() { FuzzTextures::Get(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::vector<uint8_t> rgba = WritePng(7, 5, MakePicture(7, 5, 1, true), PngKind::Rgba);
  seeds.Add(rgba);
  seeds.Add(WritePng(3, 9, MakePicture(3, 9, 2, false), PngKind::Rgb, true));
  seeds.Add(WritePng(4, 4, MakePicture(4, 4, 3, false), PngKind::Gray));
  seeds.Add(WritePng(2, 6, MakePicture(2, 6, 4, true), PngKind::Rgba16, true));
  std::vector<Rgba> few(8 * 8, Rgba{1, 2, 3, 200});
  few[5] = Rgba{9, 9, 9, 0};
  seeds.Add(WritePng(8, 8, few, PngKind::Palette));
  std::vector<Rgba> wide(40 * 33);
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = Rgba{uint8_t(i % 7 * 30), uint8_t(i % 5), 9, uint8_t(i % 3 * 100)};
  seeds.Add(WritePng(40, 33, wide, PngKind::Palette, true));
  // Damaged: cut inside the picture data, a broken check sum, a header only.
  seeds.Add(std::vector<uint8_t>(rgba.begin(), rgba.end() - 30));
  std::vector<uint8_t> broken = rgba;
  broken[broken.size() - 20] ^= 0x40;
  seeds.Add(broken);
  seeds.Add(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 33));
}

void FuzzInput(const uint8_t* data, size_t size) {
  platform::image::PngImage png;
  std::vector<uint32_t> first;
  uint32_t w = 0, h = 0;
  if (png.OpenMemory(data, size) && png.Width() <= kMaxSide && png.Height() <= kMaxSide) {
    w = png.Width();
    h = png.Height();
    const FuzzRoom out(w * h * 4);
    if (png.DecodeArgb(reinterpret_cast<uint32_t*>(out.Data()), w)) {
      first.resize(size_t{w} * h);
      std::memcpy(first.data(), out.Data(), out.Size());
    }
  }
  png.Close();
  FuzzCheck(png.Width() == 0 && png.Height() == 0, "a closed picture keeps its size");

  const FuzzFile file("p.png", std::string_view(reinterpret_cast<const char*>(data), size));
  if (png.Open(file.Path())) {
    FuzzCheck(w == 0 || (png.Width() == w && png.Height() == h), "the file reads another size than the bytes");
    if (png.Width() <= kMaxSide && png.Height() <= kMaxSide) {
      const uint32_t pitch = png.Width() + kPadWords;
      const FuzzRoom out(pitch * png.Height() * 4);
      auto* words = reinterpret_cast<uint32_t*>(out.Data());
      std::fill(words, words + size_t{pitch} * png.Height(), kPadValue);
      const uint32_t width = png.Width(), height = png.Height();
      if (png.DecodeArgb(words, pitch)) {
        FuzzCheck(!first.empty(), "the file decodes, the same bytes in memory do not");
        for (uint32_t y = 0; y < height; ++y) {
          FuzzCheck(std::memcmp(words + size_t{y} * pitch, first.data() + size_t{y} * width, width * 4) == 0,
                    "the two roads decode other pixels");
          for (uint32_t x = width; x < pitch; ++x)
            FuzzCheck(words[size_t{y} * pitch + x] == kPadValue, "a pixel written past its row");
        }
      }
    }
    png.Close();
  }
  // A pitch narrower than the picture is refused before anything is read.
  if (png.OpenMemory(data, size)) {
    uint32_t word = kPadValue;
    FuzzCheck(png.Width() < 2 || !png.DecodeArgb(&word, 1), "rows narrower than the picture accepted");
    png.Close();
  }

  CTexMgr& tex = FuzzTextures::Get().Manager();
  const TexSlot slot = tex.LoadFile("p.png", 0, 0);
  if (slot >= 0) FuzzCheck(tex.GetWidth(slot) >= 32 && tex.GetWidth(slot) <= 512, "a padded side out of range");
  FuzzTextures::Get().Clear();
}
