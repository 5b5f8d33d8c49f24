// Pixel access: reading back in the source layout, writing back, the
// staging lock, palette replacement, and the translucency query.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "tests/graphics/texture/itp_expect.h"
#include "tests/graphics/texture/texture_fixture.h"

namespace {

// Tests the ways pixels leave and enter a loaded texture, and when that access is refused. The
// tests build a file from an ItpSpec, load it through LoadSpec, and compare what comes back with
// the file's bytes or with the texture's colours. A buffer from ReadPixels is handed on to
// WritePixels, which takes it over, while one from ReadPixelData is left to the caller. Access
// fails while the GPU may still use the texture, so tests settle before they read again.
class PixelTest : public TextureTest {
protected:
  TexSlot LoadSpec(const std::string& name, const ItpSpec& spec) {
    const TexSlot slot = LoadItpBytes(name, WriteItp(spec));
    Settle();
    return slot;
  }
};

// A source format with the bits ReadPixels must report for it: kind_bits and layout go into the
// file's word, format_bit and layout_bit come back in TexPixelInfo. Layout 1, for instance, comes
// back as 0x400.
struct SourceCase {
  const char* what;
  uint32_t kind_bits;
  int layout;
  uint32_t format_bit;
  uint32_t layout_bit;
};

TEST_F(PixelTest, ReadBackGivesTheFileBytesAndWriteBackKeepsThem) {
  const int w = 64, h = 32;
  const SourceCase cases[] = {
      {"4-4-4-4", kItpKind4444, 0, 0x8, 0x800},
      {"5-6-5 swizzled", kItpKind565, 1, 0x4, 0x400},
      {"32-bit tiled", kItpKind32, 2, 0x10, 0x1000},
      {"32-bit layout 3", kItpKind32, 3, 0x10, 0x2000},
      {"palettized", kItpKindPalette, 0, 0x1, 0x800},
      {"palettized tiled", kItpKindPalette, 2, 0x1, 0x1000},
      {"palettized swizzled", kItpKindPalette, 1, 0x1, 0x400},
  };
  int n = 0;
  for (const SourceCase& c : cases) {
    ItpSpec spec;
    spec.word = ItpWord(c.kind_bits, false, c.layout);
    spec.width = w;
    spec.height = h;
    const bool palettized = c.kind_bits == kItpKindPalette;
    const int bits = palettized ? 8 : c.kind_bits == kItpKind32 ? 32 : 16;
    if (palettized) {
      spec.palette = Palette(256, 2);
      spec.indices = MakeIndexImage(w, h, 3, 256);
    } else {
      spec.pixels = Noise(size_t(w) * h * bits / 8, uint32_t(n));
    }
    const TexSlot slot = LoadSpec("rb" + std::to_string(n++), spec);
    ASSERT_GE(slot, 0) << c.what;
    const std::vector<uint8_t> before = Rgba8(slot);

    TexPixelInfo info{};
    ASSERT_EQ(tex->ReadPixels(slot, &info), 1) << c.what;
    EXPECT_EQ(info.width, w);
    EXPECT_EQ(info.height, h);
    EXPECT_EQ(info.bpp, bits);
    EXPECT_EQ(info.format_bit, c.format_bit) << c.what;
    EXPECT_EQ(info.layout_bit, c.layout_bit) << c.what;
    // The spec holds its pixels in plain row order; the file holds them rearranged for the layout,
    // and ReadPixels must return that arrangement.
    const std::vector<uint8_t> file_bytes = LayOutPixels(palettized ? spec.indices : spec.pixels, c.layout, w, h, bits);
    EXPECT_EQ(std::vector<uint8_t>(info.data, info.data + file_bytes.size()), file_bytes) << c.what;
    // A linear palettized source hands out the record's own plane.
    EXPECT_EQ(info.data == Record(slot).index_copy, palettized && c.layout == 0) << c.what;

    // Writes back what was just read, so the colours must not change. WritePixels also takes
    // info.data, which is why it is not freed here.
    EXPECT_EQ(tex->WritePixels(slot, &info), 1) << c.what;
    EXPECT_EQ(Rgba8(slot), before) << c.what;
    Settle();
    uint8_t* again = tex->ReadPixelData(slot);
    ASSERT_NE(again, nullptr);
    // A linear palettized texture returns its own index plane, which the record still owns;
    // freeing it here would leave the record with a dead pointer.
    if (again != Record(slot).index_copy) MemFree(again);
  }
}

TEST_F(PixelTest, WritesConvertEachSubformat) {
  // One pixel of each subformat, written back through a texture made from a file of that subformat.
  struct Case {
    const char* what;
    uint32_t kind_bits;
    std::vector<uint8_t> pixel;  // stored
    // Red, green, blue, alpha, each widened to 8 bits. The bytes 3C A5 form 0xA53C: alpha A, red
    // 5, green 3, blue C, which become AA, 55, 33 and CC.
    std::vector<uint8_t> rgba;
    // Differs from the stored pixel only for 5-5-5-1, where 0x001F returns as 0x801F.
    std::vector<uint8_t> read_back;
  } cases[] = {
      {"4-4-4-4", kItpKind4444, {0x3C, 0xA5}, {0x55, 0x33, 0xCC, 0xAA}, {0x3C, 0xA5}},
      // The top bit is ignored on the way in and always set on the way back.
      {"5-5-5-1", kItpKind5551, {0x1F, 0x00}, {0, 0, 255, 255}, {0x1F, 0x80}},
      {"5-6-5", kItpKind565, {0xE0, 0x07}, {0, 255, 0, 255}, {0xE0, 0x07}},
      {"32-bit", kItpKind32, {1, 2, 3, 4}, {3, 2, 1, 4}, {1, 2, 3, 4}},
  };
  int n = 0;
  for (const Case& c : cases) {
    ItpSpec spec = PixelSpec(ItpWord(c.kind_bits, false, 0), 32, 32, std::vector<uint8_t>(32 * 32 * c.pixel.size(), 0));
    const TexSlot slot = LoadSpec("wc" + std::to_string(n++), spec);
    ASSERT_GE(slot, 0);
    TexPixelInfo info{};
    ASSERT_EQ(tex->ReadPixels(slot, &info), 1);
    // Only the first pixel changes; the rest stay zero from the file.
    std::memcpy(info.data, c.pixel.data(), c.pixel.size());
    ASSERT_EQ(tex->WritePixels(slot, &info), 1) << c.what;
    const std::vector<uint8_t> rgba = Rgba8(slot);
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4), c.rgba) << c.what;
    Settle();
    const uint8_t* back = tex->ReadPixelData(slot);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(back, back + c.read_back.size()), c.read_back) << c.what;
    MemFree(const_cast<uint8_t*>(back));
  }
}

// The textures are bound at one counter value; one step later access is still refused, and two
// steps later it succeeds.
TEST_F(PixelTest, PixelAccessWaitsForTheGpu) {
  ItpSpec spec = PixelSpec(ItpWord(kItpKind32, false, 0), 32, 32, Noise(32 * 32 * 4, 5));
  const TexSlot slot = LoadSpec("busy", spec);
  ItpSpec pal = IndexSpec(ItpWord(kItpKindPalette, false, 0), 32, 32, Palette(4, 1), MakeIndexImage(32, 32, 1, 4));
  const TexSlot indexed = LoadSpec("busypal", pal);

  tex->Bind(slot, 0, 6);
  tex->Bind(indexed, 0, 6);
  ++gs->frame_counter;
  TexPixelInfo info{};
  TexReadLock lock{};
  const uint32_t entries[4] = {};
  EXPECT_EQ(tex->ReadPixels(slot, &info), 0);
  EXPECT_EQ(tex->ReadPixelData(slot), nullptr);
  EXPECT_EQ(tex->LockForRead(slot, &lock), 0);
  EXPECT_EQ(tex->UploadPixels(indexed, entries, 4), 0);
  // Must come from MemAlloc, since WritePixels takes ownership even when it refuses and the test
  // does not free it.
  uint8_t* buffer = static_cast<uint8_t*>(MemAlloc(32 * 32 * 4, "test"));
  // Describes a linear 32-bit image that matches the texture, so only the GPU's use of it can
  // cause the refusal.
  TexPixelInfo write{buffer, 32, 32, 32, 0x800, 0x10};
  EXPECT_EQ(tex->WritePixels(slot, &write), 0);  // refused, and the buffer is taken all the same
  EXPECT_EQ(write.data, nullptr);
  ++gs->frame_counter;
  EXPECT_EQ(tex->ReadPixels(slot, &info), 1);
  tex->WritePixels(slot, &info);

  // Only palettized, 16-bit and 32-bit sources can be read back.
  for (int32_t format : {10, 14}) {
    const TexSlot made = tex->Create(("made" + std::to_string(format)).c_str(), 8, 8, nullptr, nullptr, format, 0);
    Settle();
    TexPixelInfo got{};
    EXPECT_EQ(tex->ReadPixels(made, &got), 1) << format;  // described as 32-bit
    tex->WritePixels(made, &got);
  }
  const TexSlot depth = tex->Create("depth", 8, 8, nullptr, nullptr, 9, 0);
  Settle();
  EXPECT_EQ(tex->ReadPixels(depth, &info), 0);
  EXPECT_EQ(tex->ReadPixels(-1, &info), 0);
  EXPECT_EQ(tex->ReadPixels(slot, nullptr), 0);
}

TEST_F(PixelTest, ALockMapsAStagingCopyUntilUnlocked) {
  ItpSpec spec = PixelSpec(ItpWord(kItpKind32, false, 2), 32, 32, Noise(32 * 32 * 4, 6));
  const TexSlot slot = LoadSpec("locked", spec);
  // Counted after the load, so that the difference below is the lock's staging copy alone.
  const size_t live = platform::gpu::headless::LiveObjectCount();
  TexReadLock lock{};
  ASSERT_EQ(tex->LockForRead(slot, &lock), 1);
  EXPECT_EQ(lock.width, 32);
  EXPECT_EQ(lock.bpp, 32);
  EXPECT_EQ(lock.layout_bit, 0x1000u);
  EXPECT_EQ(lock.format_bit, 0x10u);
  EXPECT_EQ(lock.row_pitch, 128u);
  // The bits above describe the tiled source, but the mapped bytes are plain rows, red first. A
  // row is 32 * 4 = 128 bytes, equal to the pitch, so one block compare covers the image.
  EXPECT_EQ(std::vector<uint8_t>(lock.data, lock.data + 32 * 32 * 4), Rgba8(slot));
  EXPECT_EQ(platform::gpu::headless::LiveObjectCount(), live + 1);
  EXPECT_EQ(tex->UnlockRead(slot, &lock), 1);
  EXPECT_EQ(lock.data, nullptr);
  EXPECT_EQ(platform::gpu::headless::LiveObjectCount(), live);
  EXPECT_EQ(tex->UnlockRead(slot, &lock), 0);
}

TEST_F(PixelTest, UploadPixelsReplacesThePalette) {
  ItpSpec spec = IndexSpec(ItpWord(kItpKindPalette, false, 0), 32, 32, Palette(8, 1), MakeIndexImage(32, 32, 2, 8));
  const TexSlot slot = LoadSpec("movie", spec);
  ASSERT_GE(slot, 0);
  const std::vector<Rgba> next = Palette(10, 9);
  uint32_t words[10];
  // Copies bytes rather than building words with shifts, so each word holds red, green, blue,
  // alpha in memory order on any machine.
  for (int i = 0; i < 10; ++i) std::memcpy(&words[i], &next[i], 4);
  // The count is cut to the texture's 8 entries.
  ASSERT_EQ(tex->UploadPixels(slot, words, 10), 1);
  const std::vector<Rgba> kept(next.begin(), next.begin() + 8);
  EXPECT_EQ(Rgba8(slot), ExpectIndexed(spec.indices, kept));
  EXPECT_EQ(std::vector<uint8_t>(Record(slot).palette_copy, Record(slot).palette_copy + 32), ToBytes(kept));
  // Fewer entries leave the rest of the pixels empty.
  Settle();
  ASSERT_EQ(tex->UploadPixels(slot, words, 2), 1);
  std::vector<Rgba> two(next.begin(), next.begin() + 2);
  EXPECT_EQ(Rgba8(slot), ExpectIndexed(spec.indices, two));

  const TexSlot direct = tex->Create("direct", 4, 4, nullptr, nullptr, 0, 0);
  Settle();
  EXPECT_EQ(tex->UploadPixels(direct, words, 4), 0);
  EXPECT_EQ(tex->UploadPixels(slot, nullptr, 4), 0);
  EXPECT_EQ(tex->UploadPixels(kTexSlots, words, 4), 0);
  EXPECT_EQ(tex->UploadPixels(-1, words, 4), 0);
}

TEST_F(PixelTest, HasAlphaBySource) {
  auto load = [&](const std::string& name, uint32_t word, std::vector<uint8_t> pixels, std::vector<Rgba> palette = {}) {
    ItpSpec spec = PixelSpec(word, 32, 32, pixels);
    spec.palette = palette;
    // Every index is 1, so each pixel uses the second palette entry, the one whose alpha differs
    // between the two palettes below.
    spec.indices = std::vector<uint8_t>(32 * 32, 1);
    return LoadSpec(name, spec);
  };
  std::vector<uint8_t> opaque32(32 * 32 * 4, 0xFF), clear32 = opaque32;
  // Alpha is the last of a pixel's 4 bytes: 1000 * 4 + 3 is byte 4003, set one step below opaque.
  clear32[1000 * 4 + 3] = 0xFE;
  std::vector<uint8_t> opaque4444(32 * 32 * 2, 0xFF), clear4444 = opaque4444;
  // Alpha is the high nibble of the second byte, so 0xEF lowers it to E and leaves red at F.
  clear4444[77 * 2 + 1] = 0xEF;
  std::vector<Rgba> solid = {{1, 1, 1, 255}, {2, 2, 2, 255}}, seen = {{1, 1, 1, 255}, {2, 2, 2, 254}};
  struct Case {
    const char* what;
    TexSlot slot;
    // 1 also covers what cannot be told, such as a missing slot. A mark in the file's word wins
    // over the pixels: the case marked opaque has a translucent pixel and still expects 0.
    int32_t alpha;
  } cases[] = {
      {"32-bit opaque", load("a", ItpWord(kItpKind32, false, 0), opaque32), 0},
      {"32-bit one pixel below 0xFF", load("b", ItpWord(kItpKind32, false, 0), clear32), 1},
      {"4-4-4-4 opaque", load("c", ItpWord(kItpKind4444, false, 1), opaque4444), 0},
      {"4-4-4-4 one nibble below 0xF", load("d", ItpWord(kItpKind4444, false, 1), clear4444), 1},
      {"5-5-5-1", load("e", ItpWord(kItpKind5551, false, 0), std::vector<uint8_t>(2048)), 0},
      {"5-6-5", load("f", ItpWord(kItpKind565, false, 0), std::vector<uint8_t>(2048)), 0},
      {"palette all 0xFF", load("g", ItpWord(kItpKindPalette, false, 0), {}, solid), 0},
      {"palette with 0xFE", load("h", ItpWord(kItpKindPalette, false, 0), {}, seen), 1},
      {"marked translucent", load("i", ItpWord(kItpKind565, false, 0, false, 1), std::vector<uint8_t>(2048)), 1},
      {"marked opaque", load("j", ItpWord(kItpKind32, false, 0, false, 0), clear32), 0},
      {"BC1", load("k", ItpWord(kItpKindBc1, false, 0), std::vector<uint8_t>(512)), 1},
      {"no slot", -1, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(tex->HasAlpha(c.slot), c.alpha) << c.what;
  // Asking changes nothing in the texture.
  const TexSlot planes = tex->Create("planes", 2, 1, (const uint8_t*)"\x11\x22\x33\x44\x55\x66",
                                     (const uint8_t*)"\x80\x00\x00\x81\x00\x00", 0, 0);
  Settle();
  EXPECT_EQ(tex->HasAlpha(planes), 1);
  // Each pixel takes 3 bytes from either plane. Colours come blue first, and alpha is the first
  // byte of its three: 0x80, then 0x81.
  EXPECT_EQ(Rgba8(planes), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x80, 0x66, 0x55, 0x44, 0x81}));
  // While the GPU may use it the pixels cannot be read: it may be translucent.
  tex->Bind(cases[0].slot, 0, 6);
  // This texture is opaque and gave 0 above; the answer changes only because it is now bound.
  EXPECT_EQ(tex->HasAlpha(cases[0].slot), 1);
}

}  // namespace
