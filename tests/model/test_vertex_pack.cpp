/*
 * Exercises vertex packs and the index lists, mesh parts and materials used with them. A format
 * mask fixes which elements a vertex has, and from it SetPackFormat derives offsets and stride and
 * gets a zeroed buffer. Copies, palette remapping, bounds and element access then work through
 * that layout, so the tests set a format first and find bytes by element bit. Buffers of the hook
 * kind come from globally installed functions, which the test that uses them removes again.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "model/mesh_data/mesh_part.h"
#include "model/mesh_data/vertex_pack.h"
#include "tests/model/model_fixture.h"

namespace {

using VertexPackTest = ModelTest;

// Constructs the pack and gives its buffer back on scope exit, also after a failed ASSERT.
struct Pack {
  VertexPack p;
  Pack() { ConstructVertexPack(&p); }
  ~Pack() { ReleasePartBuffer(&p); }
  // The bit must be in the current mask, as the index is used unchecked. Take the pointer anew
  // after SetPackFormat, which replaces both buffer and layout.
  uint8_t* At(int v, uint32_t bit) { return p.vertices + static_cast<size_t>(v) * p.stride + p.elementOffset[FindPackElement(&p, bit)]; }
};

TEST_F(VertexPackTest, TheMaskLaysTheVertexOut) {
  Pack pack;
  ASSERT_EQ(SetPackFormat(&pack.p, 3, kFileVertexMask, kPackBufferFront), 1);
  EXPECT_EQ(pack.p.stride, 52u);
  EXPECT_EQ(pack.p.elementCount, 7);
  // An offset is the sum of the sizes of the lower elements: the texture coordinates start at 16 +
  // 4 + 4 + 4 = 28. Format 1 goes with the 16-byte elements, 2 with the normal and 3 with the
  // other 4-byte ones.
  const struct {
    uint32_t bit, offset, format;
  } elements[] = {{0x1, 0, 1}, {0x10, 16, 2}, {0x40, 20, 3}, {0x80, 24, 3}, {0x100, 28, 1}, {0x1000, 44, 3}, {0x4000, 48, 3}};
  for (const auto& e : elements) {
    uint32_t format = 0, bit = 0, size = 0, offset = 0;
    const int index = FindPackElement(&pack.p, e.bit);
    ASSERT_TRUE(GetPackElement(&pack.p, index, &format, &bit, &size, &offset)) << e.bit;
    EXPECT_EQ(offset, e.offset);
    EXPECT_EQ(format, e.format);
    // The offset worked out from the mask alone must agree with the one stored in the pack.
    EXPECT_EQ(VertexElementOffset(kFileVertexMask, e.bit), e.offset);
  }
  for (size_t i = 0; i < 3 * 52; ++i) ASSERT_EQ(pack.p.vertices[i], 0) << "a new buffer is zeroed";
  uint32_t format = 9;
  // The elements are 0 to 6, so 7 is one past the end. The outputs may be null, and one that is
  // given is set to 0 on failure.
  EXPECT_FALSE(GetPackElement(&pack.p, 7, &format, nullptr, nullptr, nullptr));
  EXPECT_EQ(format, 0u);

  EXPECT_EQ(SetPackFormat(&pack.p, 1, 0xFFFF, kPackBufferBack), 1);
  EXPECT_EQ(pack.p.stride, 160u);
  EXPECT_EQ(pack.p.bufferKind, kPackBufferBack);
  // An empty mask fails and also drops the buffer of the earlier format.
  EXPECT_EQ(SetPackFormat(&pack.p, 1, 0, kPackBufferFront), 0);
  EXPECT_EQ(pack.p.vertices, nullptr);

  EXPECT_EQ(VertexElementOffset(0xFFFF, 0x8000), 156u);
  // 0 is also the true offset of the position, so the result alone does not tell a missing element
  // from the first one.
  EXPECT_EQ(VertexElementOffset(kFileVertexMask, 0x2), 0u) << "an element the mask lacks";
  EXPECT_EQ(VertexElementOffset(kFileVertexMask, 0x140), 0u) << "more than one bit";
}

TEST_F(VertexPackTest, ACopyIntoAnotherLayoutKeepsSharedElementsOnly) {
  Pack src;
  ASSERT_EQ(SetPackFormat(&src.p, 2, 0x41, kPackBufferFront), 1);
  src.p.material = 5;
  src.p.paletteCount = 1;
  src.p.palette[0] = 4;
  src.p.boxMax = {1, 2, 3, 4};
  const float pos[4] = {7, 8, 9, 1};
  std::memcpy(src.At(1, kElemPosition), pos, sizeof(pos));
  std::memset(src.At(1, kElemColour), 0xAB, 4);

  Pack dst;
  // 0x141 adds texture coordinates to the source's position and colour, so the elements have to be
  // matched by their bits.
  ASSERT_EQ(CopyVertexPack(&dst.p, &src.p, 0x141, kPackBufferFront), 1);
  EXPECT_EQ(dst.p.vertexCount, 2);
  EXPECT_EQ(dst.p.material, 5);
  EXPECT_EQ(dst.p.palette[0], 4);
  EXPECT_EQ(dst.p.boxMax.y, 2.0f);
  EXPECT_EQ(std::memcmp(dst.At(1, kElemPosition), pos, sizeof(pos)), 0);
  EXPECT_EQ(dst.At(1, kElemColour)[3], 0xAB);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(dst.At(1, kElemTexCoord)[k], 0) << "what the source lacks stays zero";

  Pack same;
  ASSERT_EQ(CopyVertexPack(&same.p, &src.p, 0x41, kPackBufferFront), 1);
  // With the same mask the whole buffer must match, two vertices of 20 bytes.
  EXPECT_EQ(std::memcmp(same.p.vertices, src.p.vertices, 2 * 20), 0);

  Pack empty;
  // The target keeps its vertices here, whereas SetPackFormat empties the pack when it fails.
  EXPECT_EQ(CopyVertexPack(&dst.p, &empty.p, 0x41, kPackBufferFront), 0);
  EXPECT_EQ(dst.p.vertexCount, 2) << "nothing done for a source without vertices";
}

TEST_F(VertexPackTest, BoneIndicesMapThroughThePaletteOnce) {
  Pack pack;
  // The mask holds a position and both index elements; the remap has to treat the two alike.
  ASSERT_EQ(SetPackFormat(&pack.p, 1, 0xC001, kPackBufferFront), 1);
  const uint8_t bytes[4] = {0, 2, 1, 5};
  std::memcpy(pack.At(0, kElemIndices), bytes, 4);
  std::memcpy(pack.At(0, kElemIndices2), bytes, 4);
  // The eight entries are copied whatever the count is, so the 7s do reach the pack. A remap that
  // ignored the count of 2 would turn byte 5 into bone 6 instead of the fallback.
  const int32_t palette[8] = {0, 3, 0, 0, 7, 7, 7, 7};
  SetPackPalette(&pack.p, 2, palette);
  RemapPackBoneIndices(&pack.p, 40);
  // 0 names no bone; 2 is palette entry 2 (bone 3, 0-based 2); entry 1 names
  // no bone; 5 lies beyond the palette's two entries.
  const uint8_t expected[4] = {40, 2, 40, 40};
  EXPECT_EQ(std::memcmp(pack.At(0, kElemIndices), expected, 4), 0);
  EXPECT_EQ(std::memcmp(pack.At(0, kElemIndices2), expected, 4), 0);
  // The palette is emptied after use, because the bytes now hold bone numbers and a second pass
  // would take them for palette entries.
  EXPECT_EQ(pack.p.paletteCount, 0);
  EXPECT_EQ(pack.p.palette[1], 0);
  RemapPackBoneIndices(&pack.p, 0);
  EXPECT_EQ(std::memcmp(pack.At(0, kElemIndices), expected, 4), 0) << "an emptied palette maps nothing";
}

TEST_F(VertexPackTest, BoundsComeFromThePositions) {
  Pack pack;
  ASSERT_EQ(SetPackFormat(&pack.p, 2, 0x41, kPackBufferFront), 1);
  const float a[4] = {-1, 0, 2, 1};
  const float b[4] = {3, 4, 2, 1};
  std::memcpy(pack.At(0, kElemPosition), a, sizeof(a));
  std::memcpy(pack.At(1, kElemPosition), b, sizeof(b));
  // The margin of 1 widens the box: the lowest x is -1 - 1 = -2 and the highest y is 4 + 1 = 5.
  // The sphere is measured on the bare box: the centre is (1, 2, 2), the minimum (-1, 0, 2), and
  // the distance between them is the root of 4 + 4.
  ASSERT_EQ(ComputeVertexPackBounds(&pack.p, {1, 1, 1, 0}, {0, 0, 0, 0}, 1), 1);
  EXPECT_EQ(pack.p.boxMin.x, -2.0f);
  EXPECT_EQ(pack.p.boxMax.y, 5.0f);
  EXPECT_EQ(pack.p.sphere.x, 1.0f) << "the centre without the margin";
  EXPECT_FLOAT_EQ(pack.p.sphere.w, std::sqrt(8.0f)) << "centre to minimum";
  // With 0 as the last argument the radius is left at zero.
  ASSERT_EQ(ComputeVertexPackBounds(&pack.p, {}, {}, 0), 1);
  EXPECT_EQ(pack.p.sphere.w, 0.0f);

  Pack no_position;
  ASSERT_EQ(SetPackFormat(&no_position.p, 2, 0x40, kPackBufferFront), 1);
  no_position.p.boxMin.x = 77;
  // Without positions there is nothing to measure, and the old box must survive the failure.
  EXPECT_EQ(ComputeVertexPackBounds(&no_position.p, {}, {}, 1), 0);
  EXPECT_EQ(no_position.p.boxMin.x, 77.0f);
}

TEST_F(VertexPackTest, ElementValuesConvertBetweenFloatsAndBytes) {
  Pack pack;
  ASSERT_EQ(SetPackFormat(&pack.p, 2, 0x51, kPackBufferFront), 1);
  VertexValue v = {.code = 0};
  // Plain numbers, not fractions of 1: the colour bytes take them unscaled, so 300 is held at 255,
  // -5 at 0, and 12.9 loses its fraction.
  const float f[4] = {300.0f, -5.0f, 12.9f, 1.0f};
  std::memcpy(v.data, f, sizeof(f));
  ASSERT_TRUE(WriteVertexElement(&pack.p, 1, kElemColour, &v));
  VertexValue out;
  ASSERT_TRUE(ReadVertexElement(&pack.p, 1, kElemColour, &out));
  EXPECT_EQ(out.code, 2);
  EXPECT_EQ((std::array<int, 4>{out.data[0], out.data[1], out.data[2], out.data[3]}), (std::array<int, 4>{255, 0, 12, 1}));
  // The same floats go to signed bytes here, so -5 is kept and the value reads back with code 1
  // instead of 2.
  ASSERT_TRUE(WriteVertexElement(&pack.p, 1, kElemNormal, &v));
  ASSERT_TRUE(ReadVertexElement(&pack.p, 1, kElemNormal, &out));
  EXPECT_EQ(out.code, 1);
  EXPECT_EQ(static_cast<int8_t>(out.data[1]), -5);

  // Code 1 marks signed bytes, so 0xFE becomes -2.0 and not 254.0 in a float element.
  const VertexValue bytes = {.code = 1, .data = {0xFE, 2}};
  ASSERT_TRUE(WriteVertexElement(&pack.p, 0, kElemPosition, &bytes));
  ASSERT_TRUE(ReadVertexElement(&pack.p, 0, kElemPosition, &out));
  float g[4];
  std::memcpy(g, out.data, sizeof(g));
  EXPECT_EQ(g[0], -2.0f);
  EXPECT_EQ(g[1], 2.0f);

  EXPECT_FALSE(ReadVertexElement(&pack.p, 2, kElemPosition, &out)) << "a vertex past the pack";
  EXPECT_FALSE(ReadVertexElement(&pack.p, 0, kElemTexCoord, &out)) << "an element the mask lacks";
  // A failed read resets the code, so the result of the read before it does not linger.
  EXPECT_EQ(out.code, 0);
  const VertexValue unknown = {.code = 3};
  EXPECT_FALSE(WriteVertexElement(&pack.p, 0, kElemColour, &unknown));
}

TEST_F(VertexPackTest, AccessorsReadTheLayoutAndThePalette) {
  const int32_t palette[kPackPaletteEntries] = {4, 9, 2, 7, 1, 3, 5, 8};
  const struct {
    const char* what;
    int vertices;
    uint32_t mask;
    int palette_count;
    // The expected size is vertices times stride: 3 x 52, 1 x 160 and 5 x 16.
    uint32_t data_size;
  } cases[] = {
      {"the file's layout", 3, kFileVertexMask, 0, 156},
      {"every element", 1, 0xFFFF, 2, 160},
      {"positions alone", 5, 0x1, 8, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Pack pack;
    ASSERT_EQ(SetPackFormat(&pack.p, c.vertices, c.mask, kPackBufferFront), 1);
    SetPackPalette(&pack.p, c.palette_count, palette);
    EXPECT_EQ(GetPackDataSize(&pack.p), c.data_size);
    EXPECT_EQ(GetPackVertexCount(&pack.p), c.vertices);
    EXPECT_EQ(GetPackFormat(&pack.p), c.mask);
    EXPECT_EQ(GetPackPaletteCount(&pack.p), c.palette_count);
    EXPECT_EQ(GetPackPalette(&pack.p), pack.p.palette);
    // A nonzero count copies all eight entries, also those past the count; a count of 0 leaves the
    // palette zero.
    EXPECT_EQ(GetPackPalette(&pack.p)[7], c.palette_count > 0 ? 8 : 0);
  }
  Pack none;
  none.p.stride = 52;
  EXPECT_EQ(GetPackDataSize(&none.p), 0u) << "no vertices";
  // Taken as unsigned, -1 times 52 would give a huge size instead of 0.
  none.p.vertexCount = -1;
  EXPECT_EQ(GetPackDataSize(&none.p), 0u) << "a count of -1";
}

// A pack made and dropped as the graphics layer does; a buffer of kind 2
// comes from and goes back to the hooks it installs, or is not had at all.
TEST_F(VertexPackTest, PacksOfTheHooksKindGoThroughTheHooks) {
  // Static, so that the hooks can use them without a capture.
  static int allocs = 0, releases = 0;
  static uint8_t block[64];
  // Statics outlive the test body, so a repeated run in the same process has to start from zero.
  allocs = releases = 0;
  VertexPack pack;
  EXPECT_EQ(ConstructVertexPack(&pack), &pack);
  EXPECT_EQ(SetPackFormat(&pack, 1, 0x1, kPackBufferHook), 0) << "no hooks installed";
  SetVertexBufferHooks({[](uint32_t bytes) -> void* {
                          ++allocs;
                          return bytes <= sizeof block ? block : nullptr;
                        },
                        [](void* b) {
                          EXPECT_EQ(b, block);
                          ++releases;
                        }});
  // Two positions take 32 bytes, which fit the 64-byte block.
  ASSERT_EQ(SetPackFormat(&pack, 2, 0x1, kPackBufferHook), 1);
  EXPECT_EQ(pack.vertices, block);
  DestroyVertexPack(&pack);
  EXPECT_EQ(allocs, 1);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(pack.vertices, nullptr);
  EXPECT_EQ(GetPackVertexCount(&pack), 0);
  // The hooks are global; left in place, they would serve later tests from this block.
  SetVertexBufferHooks({});

  // A destroyed pack is empty but still usable, so it can be given a format without being
  // constructed again.
  ASSERT_EQ(SetPackFormat(&pack, 2, 0x1, kPackBufferFront), 1);
  DestroyVertexPack(&pack);  // the arena's block goes back: the fixture counts it
  EXPECT_EQ(GetPackFormat(&pack), 0u);
}

TEST_F(VertexPackTest, IndexListsCopyIntoOwnArraysOfTheirWidth) {
  VertexPackIndex narrow = {};
  ASSERT_EQ(AllocIndexList(&narrow, 3, 1), 1);
  EXPECT_EQ(narrow.kind, kIndexOwn16);
  // The largest 16-bit index; a signed read would give -1.
  static_cast<uint16_t*>(narrow.indices)[2] = 65535;
  VertexPackIndex copy = {};
  ASSERT_EQ(CopyIndexList(&copy, &narrow), 1);
  EXPECT_EQ(copy.kind, kIndexOwn16);
  EXPECT_EQ(IndexAt(&copy, 2), 65535u);
  EXPECT_NE(copy.indices, narrow.indices);

  // 70000 does not fit 16 bits and would be cut to 4464, so the copy of a borrowed list must be 32
  // bits wide.
  uint32_t borrowed[2] = {7, 70000};
  VertexPackIndex outside = {kIndexBorrowed, 2, borrowed};
  // The target still owns its 16-bit array. The copy has to let go of it, since nothing else here
  // does.
  ASSERT_EQ(CopyIndexList(&copy, &outside), 1);
  EXPECT_EQ(copy.kind, kIndexOwn32);
  EXPECT_EQ(IndexAt(&copy, 1), 70000u);

  VertexPackIndex empty = {};
  // A failed copy still empties the target, where CopyVertexPack leaves its target as it was.
  EXPECT_EQ(CopyIndexList(&copy, &empty), 0);
  EXPECT_EQ(copy.count, 0);
  EXPECT_EQ(CopyIndexList(&copy, nullptr), 0);
  ReleaseIndexRecord(&copy);
  ReleaseIndexRecord(&narrow);
  ReleaseIndexRecord(&outside);
  EXPECT_EQ(borrowed[1], 70000u) << "a borrowed array is not the list's to free";
}

TEST_F(VertexPackTest, AConstructedPartHasTheStartStagesAndTheStageReaders) {
  MeshPart part;
  // Filled with a pattern first, so the defaults checked below must have been written by the
  // constructor.
  std::memset(&part, 0x5A, sizeof part);
  EXPECT_EQ(ConstructMeshPart(&part), &part);
  EXPECT_EQ(part.drawValues[4], 255u);
  EXPECT_EQ(part.blend, 0u);
  for (int s = 0; s < 4; ++s) {
    // The values differ by stage and by field, so a reader that picks the wrong one of either is
    // noticed.
    part.stages[s].mode = 10u + s;
    part.stages[s].addressU = 20u + s;
    part.stages[s].addressV = 30u + s;
  }
  const struct {
    int stage;
    uint32_t mode, u, v;
  } cases[] = {{0, 10, 20, 30}, {3, 13, 23, 33}, {-1, 0, 0, 0}, {4, 0, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetStageMode(&part, c.stage), c.mode) << c.stage;
    EXPECT_EQ(GetStageU(&part, c.stage), c.u) << c.stage;
    EXPECT_EQ(GetStageV(&part, c.stage), c.v) << c.stage;
  }
  MeshPart fresh;
  ConstructMeshPart(&fresh);
  // A fresh stage has mode 1, so the 0 read for a stage outside 0 to 3 is not the default of a
  // real one.
  EXPECT_EQ(GetStageMode(&fresh, 2), 1u);
  EXPECT_EQ(GetStageU(&fresh, 2), 0u);
  EXPECT_EQ(fresh.stages[2].texture, -1);
}

TEST_F(VertexPackTest, PartsCompareByTheirSettingsNotTheirTexturesOrColours) {
  MeshPart a, b;
  InitMeshPart(&a);
  InitMeshPart(&b);
  b.stages[1].texture = 12;
  b.colours[3] = 0.5f;
  EXPECT_TRUE(SameMeshPart(&a, &b));
  // The last field set in the last stage, which a comparison that stops early would miss.
  b.stages[3].addressV = 2;
  EXPECT_FALSE(SameMeshPart(&a, &b));
  // Makes the two equal again, so that the next difference stands alone.
  b = a;
  b.drawValues[4] = 254;
  EXPECT_FALSE(SameMeshPart(&a, &b));

  ModelMaterial src, dst;
  InitModelMaterial(&src);
  // The names are filled to the last byte with no terminator. The copy must stop by width and end
  // the text itself, which leaves 63 and 31 characters.
  std::memset(src.name, 'n', sizeof(src.name));
  std::memset(src.textureName[2], 't', sizeof(src.textureName[2]));
  src.part.blend = 3;
  CopyMaterial(&dst, &src);
  EXPECT_EQ(std::strlen(dst.name), 63u);
  EXPECT_EQ(std::strlen(dst.textureName[2]), 31u);
  EXPECT_EQ(dst.part.blend, 3u);
}

}  // namespace
