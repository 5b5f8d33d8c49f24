// CcpiDecode over any image: nothing is read outside the image, nothing is
// written outside the palette and the index image of the size the header
// gives, and a decoded image sets every one of its pixels. The palette name
// after the header, when there is one, ends inside the image.
#include <cstring>
#include <vector>

#include "core/sys/byte_order.h"
#include "fuzz/harness.h"
#include "graphics/texture/ccpi.h"
#include "tests/support/texture_writer.h"

namespace {

CcpiImage Sample(int width, int height, int tw, int th, int version, uint8_t flags) {
  std::vector<Rgba> palette;
  for (int i = 0; i < 24; ++i) palette.push_back(Rgba{uint8_t(i), uint8_t(i * 3), uint8_t(i * 7), 255});
  CcpiImage image =
      EncodeCcpi(MakeIndexImage(width, height, uint32_t(width + height), 24), width, height, tw, th, version, palette);
  image.flags = flags;
  image.palette_name = "shared";
  return image;
}

}  // namespace

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(WriteCcpi(Sample(16, 16, 3, 3, 7, 0)));
  seeds.Add(WriteCcpi(Sample(33, 9, 4, 2, 6, 0x02)));
  seeds.Add(WriteCcpi(Sample(5, 3, 2, 1, 7, 0)));
  CcpiImage escapes = Sample(8, 2, 3, 1, 6, 0);
  escapes.tiles = {CcpiTile{{{1, 2, 3, 4}, {5, 6, 7, 8}}, {1, 255, 2, 0}}};
  seeds.Add(WriteCcpi(escapes));
  // Tiles of 32 x 32 with many patterns: version 7 tables reach 255.
  CcpiImage wide = Sample(64, 32, 5, 5, 7, 0x02);
  seeds.Add(WriteCcpi(wide));
  wide.version = 6;
  seeds.Add(WriteCcpi(wide));
}

void FuzzInput(const uint8_t* data, size_t size) {
  if (const char* name = CcpiPaletteName(data, size)) {
    const auto* at = reinterpret_cast<const uint8_t*>(name);
    FuzzCheck(at >= data + kCcpiHeaderBytes && at < data + size, "a palette name outside the image");
    FuzzCheck(std::memchr(at, 0, static_cast<size_t>(data + size - at)) != nullptr, "a palette name without its end");
  }
  // The palette lives on the heap at its exact size, the index image in the
  // room: a write past either is caught.
  std::vector<uint8_t> palette(256 * 4);
  if (size < kCcpiHeaderBytes) {
    uint8_t image[4];
    FuzzCheck(!CcpiDecode(palette.data(), image, data, size), "an image shorter than its header decoded");
    return;
  }
  CcpiHeader header;
  CcpiReadHeader(data, &header);
  const int64_t pixels = header.width > 0 && header.height > 0 ? int64_t{header.width} * header.height : 1;
  if (pixels > FuzzRoom::kMaxBytes) return;
  const FuzzRoom indices(static_cast<uint32_t>(pixels));
  std::memset(indices.Data(), 0xA5, indices.Size());
  if (!CcpiDecode(palette.data(), indices.Data(), data, size)) return;
  const std::vector<uint8_t> first(indices.Data(), indices.Data() + indices.Size());
  // Decoded again over other bytes, every pixel comes out the same.
  std::memset(indices.Data(), 0x5A, indices.Size());
  FuzzCheck(CcpiDecode(palette.data(), indices.Data(), data, size), "a second decode failed");
  FuzzCheck(std::memcmp(indices.Data(), first.data(), first.size()) == 0, "a pixel that no cell wrote");
}
