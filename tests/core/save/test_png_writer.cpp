/*
 * Encodes RGB pictures with the engine's PNG writer and checks the bytes that come out. Encode
 * hands the writer a buffer of a chosen capacity, checks the guard bytes behind it and cuts the
 * result to the returned length, so a failed encode shows as an empty vector. The tests then
 * decode the file through libpng, look at fixed chunk offsets, or inflate the pixel stream, and
 * compare the arena's free bytes before and after.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "core/save/png_writer.h"
#include "tests/core/save/png_decode.h"
#include "tests/support/arena_check.h"
#include "tests/support/core_fixture.h"

namespace {

using PngWriterTest = CoreTest;

uint32_t BigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

std::vector<uint8_t> Picture(int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  // Stored modulo 256: byte 37 is 259 + 12 = 271, kept as 15.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + i / 3);
  return rgb;
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& rgb, int width, int height, int32_t capacity) {
  std::vector<uint8_t> out(static_cast<size_t>(capacity) + 16, 0xCD);
  PngWriter writer;
  const int32_t n = writer.EncodeRgb(rgb.data(), width, height, out.data(), capacity);
  for (size_t i = static_cast<size_t>(capacity); i < out.size(); ++i) EXPECT_EQ(out[i], 0xCD) << "wrote past the end";
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

TEST_F(PngWriterTest, ThumbnailDecodesToTheSamePixels) {
  const std::vector<uint8_t> rgb = Picture(256, 144);
  const std::vector<uint8_t> png = Encode(rgb, 256, 144, 200000);
  ASSERT_FALSE(png.empty());
  EXPECT_TRUE(PngDecodesTo(png, 256, 144, rgb));

  // Layout: IHDR, then one IDAT, then IEND closing the file.
  EXPECT_EQ(BigEndian(&png[8]), 13u);
  EXPECT_EQ(std::memcmp(&png[12], "IHDR", 4), 0);
  const uint32_t n = BigEndian(&png[33]);
  // 8 signature bytes, 25 for IHDR, 12 around the IDAT data and 12 for IEND make 57.
  EXPECT_EQ(png.size(), 57u + n);
  const uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  EXPECT_EQ(std::memcmp(&png[png.size() - 12], iend, 12), 0);
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
}

TEST_F(PngWriterTest, OnePixelHoldsTheStreamOfFilterByteAndRgb) {
  const std::vector<uint8_t> rgb = {10, 20, 30};
  const std::vector<uint8_t> png = Encode(rgb, 1, 1, 256);
  ASSERT_FALSE(png.empty());
  const uint32_t n = BigEndian(&png[33]);
  uint8_t raw[16];
  uLongf raw_size = sizeof(raw);
  ASSERT_EQ(uncompress(raw, &raw_size, &png[41], n), Z_OK);
  ASSERT_EQ(raw_size, 4u);
  const uint8_t expected[] = {0, 10, 20, 30};
  EXPECT_EQ(std::memcmp(raw, expected, 4), 0);
  EXPECT_TRUE(PngDecodesTo(png, 1, 1, rgb));
}

TEST_F(PngWriterTest, SmallBuffersFailWithoutWritingPast) {
  const std::vector<uint8_t> rgb = Picture(256, 144);
  const int32_t exact = static_cast<int32_t>(Encode(rgb, 256, 144, 200000).size());
  const uint32_t free_before = GetMemHeap().FreeBytes();
  struct Case {
    int32_t capacity;
    bool ok;
  } cases[] = {{7, false}, {8, false}, {33, false}, {41, false}, {2000, false},
               {exact - 1, false}, {exact - 13, false}, {exact, true}};
  // Room ends after the signature at 8, after IHDR at 33 and after the IDAT length and type at 41;
  // exact - 13 lacks IEND and the last byte of the IDAT checksum.
  for (const Case& c : cases) {
    const std::vector<uint8_t> png = Encode(rgb, 256, 144, c.capacity);
    EXPECT_EQ(!png.empty(), c.ok) << c.capacity;
    EXPECT_EQ(GetMemHeap().FreeBytes(), free_before) << "arena blocks left behind at " << c.capacity;
  }
}

TEST_F(PngWriterTest, BadPicturesAreRefused) {
  const std::vector<uint8_t> rgb = Picture(4, 4);
  uint8_t out[512];
  PngWriter writer;
  EXPECT_EQ(writer.EncodeRgb(rgb.data(), 0, 4, out, sizeof(out)), 0);
  EXPECT_EQ(writer.EncodeRgb(rgb.data(), 4, -1, out, sizeof(out)), 0);
  EXPECT_EQ(writer.EncodeRgb(nullptr, 4, 4, out, sizeof(out)), 0);
  // The product, 30,000,000,000 bytes, does not fit 32 bits, and the source holds only 48, so the
  // refusal has to come before any pixel is read.
  EXPECT_EQ(writer.EncodeRgb(rgb.data(), 100000, 100000, out, sizeof(out)), 0);
  EXPECT_GT(writer.EncodeRgb(rgb.data(), 4, 4, out, sizeof(out)), 0);
}
