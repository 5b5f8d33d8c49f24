/*
 * Runs vertex packs of model files through the reader and checks the bytes that come out. The
 * specs are turned into file bytes, decoded and converted, and the resulting pack is then read
 * back element by element through its own stride and offsets. Packs arrive either as a record with
 * separate compact or full vertices, or as a self-describing block with its own mask. The last
 * test walks compact vertices as strips and checks the triangle list they give.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "model/mesh_data/vertex_pack.h"
#include "model/pack_file.h"
#include "tests/model/model_fixture.h"
#include "tests/support/model_writer.h"

namespace {

using PackFileTest = ModelTest;

// Owns one pack for the length of a test. The pack is constructed before a conversion writes to
// it, and its buffer goes back on scope exit, also when an ASSERT leaves the test early. Pass it
// by reference: a copy would release the same buffer again.
struct Converted {
  VertexPack pack;
  Converted() { ConstructVertexPack(&pack); }
  ~Converted() { ReleasePartBuffer(&pack); }
  const uint8_t* Element(int v, uint32_t bit) const {
    // The index from FindPackElement is used unchecked, so the bit must be in the pack's mask.
    return pack.vertices + static_cast<size_t>(v) * pack.stride + pack.elementOffset[FindPackElement(&pack, bit)];
  }
  // k counts floats, not bytes: k = 3 of a position reads bytes 12 to 15 of the element.
  float Float(int v, uint32_t bit, int k) const {
    float f;
    std::memcpy(&f, Element(v, bit) + 4 * k, 4);
    return f;
  }
  // Normals need is_signed: the byte 0xEC reads as -20 with it and as 236 without.
  std::array<int, 4> Bytes(int v, uint32_t bit, bool is_signed = false) const {
    const uint8_t* e = Element(v, bit);
    std::array<int, 4> out;
    for (int k = 0; k < 4; ++k) out[k] = is_signed ? static_cast<int8_t>(e[k]) : e[k];
    return out;
  }
};

// A record and its vertices as the reader decodes them.
int Convert(Converted& out, const PackSpec& spec, bool full) {
  const ByteVector record_bytes = PackRecordBytes(spec);
  ByteVector vertices;
  if (full)
    for (const FullVertex& v : spec.full) {
      const ByteVector b = FullVertexBytes(v);
      vertices.insert(vertices.end(), b.begin(), b.end());
    }
  else
    for (const CompactVertex& v : spec.compact) {
      const ByteVector b = CompactVertexBytes(v);
      vertices.insert(vertices.end(), b.begin(), b.end());
    }
  VertexPackRecord record;
  InitPackRecord(&record);
  DecodePackRecord(record_bytes.data(), true, &record);
  // The record borrows the vector's storage, so the pointer is taken after the last insert, which
  // could still have moved it, and the vector must outlive the conversion.
  record.vertices = vertices.data();
  return ConvertVertexPack(&out.pack, &record, kFileVertexMask, kPackBufferFront, full);
}

TEST_F(PackFileTest, CompactVerticesBecomeTheFileLayout) {
  PackSpec spec;
  spec.sphere = {1, 2, 3, 9};
  spec.material = 4;
  spec.carried = 0x5C;
  spec.paletteCount = 2;
  spec.palette = {9, 3};
  spec.compact = {
      {.pos = {1, 2, 3}, .uv = {0.25f, 0.75f}, .colour = {-127, 127, 0}, .alpha = 77, .colour2 = {127, -1, 64},
       .indices = {1, 2, 0, 7}, .weights = {64, 64, -26, 0}, .normal = {10, -20, 30}},
      {.weights = {0, 0, 0, 0}},
  };
  Converted c;
  ASSERT_EQ(Convert(c, spec, false), 1);
  const VertexPack& p = c.pack;
  // 16 for the position, 4 for the normal, 8 for two colours, 16 for texture coordinates, and 4
  // each for weights and indices.
  EXPECT_EQ(p.stride, 52u);
  EXPECT_EQ(p.sphere.w, 0.0f) << "the stored radius is not taken";
  EXPECT_EQ(p.sphere.z, 3.0f);
  EXPECT_EQ(p.material, 4);
  EXPECT_EQ(p.carried, 0x5C);
  EXPECT_EQ(p.palette[0], 3) << "stored as three times the bone";
  EXPECT_EQ(p.palette[1], 1);
  EXPECT_EQ(c.Float(0, kElemPosition, 3), 1.0f);
  EXPECT_EQ(c.Float(0, kElemTexCoord, 1), 0.75f);
  // A compact vertex carries two texture coordinates; the other two floats of the element stay
  // zero.
  EXPECT_EQ(c.Float(0, kElemTexCoord, 2), 0.0f);
  // Signed colour bytes are scaled from 127 to 255 with negatives held at 0, while alpha passes
  // through as 77.
  EXPECT_EQ(c.Bytes(0, kElemColour), (std::array<int, 4>{0, 255, 0, 77}));
  // 64 / 127 x 255 + 0.5 = 129.0, and -1 is held at 0. The fourth byte is 0 here, whereas full
  // vertices give 255.
  EXPECT_EQ(c.Bytes(0, kElemColour2), (std::array<int, 4>{255, 0, 129, 0}));
  EXPECT_EQ(c.Bytes(0, kElemIndices), (std::array<int, 4>{1, 2, 0, 7}));
  // 0.5, 0.5 and a negative weight taken as 1.0, each divided by 2.0.
  EXPECT_EQ(c.Bytes(0, kElemWeights), (std::array<int, 4>{64, 64, 128, 0}));
  // These weights add up to zero, so there is no sum to divide by and the bytes stay zero.
  EXPECT_EQ(c.Bytes(1, kElemWeights), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(c.Bytes(0, kElemNormal, true), (std::array<int, 4>{10, -20, 30, 127}));
}

TEST_F(PackFileTest, FullVerticesBecomeTheFileLayout) {
  PackSpec spec;
  spec.full = {{.pos = {4, 5, 6},
                .normal = {2.0f, -0.5f, 0.0f, 1.0f},
                .colour = {1.5f, 0.5f, 0.0f, 1.0f},
                .uv = {1, 2, 3, 4},
                .colour2 = {0.0f, 1.0f, 0.5f},
                .indices = {0.03f, 3.0f, 0.0f, 6.0f},
                .weights = {0.5f, 0.5f, -0.2f, 0.0f}}};
  Converted c;
  ASSERT_EQ(Convert(c, spec, true), 1);
  EXPECT_EQ(c.Float(0, kElemPosition, 2), 6.0f);
  EXPECT_EQ(c.Float(0, kElemTexCoord, 3), 4.0f);
  // 2.0 is held at 1.0 and gives 127; -0.5 x 127 = -63.5 loses its fraction and gives -63.
  EXPECT_EQ(c.Bytes(0, kElemNormal, true), (std::array<int, 4>{127, -63, 0, 127}));
  // 1.5 is held at 1.0; 0.5 x 255 + 0.5 = 128.
  EXPECT_EQ(c.Bytes(0, kElemColour), (std::array<int, 4>{255, 128, 0, 255}));
  EXPECT_EQ(c.Bytes(0, kElemColour2), (std::array<int, 4>{0, 255, 128, 255}));
  // 0.03 / 3 x 255 + 0.5 = 3.05; 3.0 / 3 is the top of the range.
  EXPECT_EQ(c.Bytes(0, kElemIndices), (std::array<int, 4>{3, 255, 0, 255}));
  EXPECT_EQ(c.Bytes(0, kElemWeights), (std::array<int, 4>{64, 64, 128, 0}));
}

TEST_F(PackFileTest, APackWithoutVerticesIsRefusedAndReset) {
  Converted c;
  PackSpec spec;
  spec.compact = {{}};
  // A successful conversion comes first, so that the refusal below has a filled pack to reset.
  ASSERT_EQ(Convert(c, spec, false), 1);
  spec.vertexCount = 0;
  EXPECT_EQ(Convert(c, spec, false), 0);
  EXPECT_EQ(c.pack.vertices, nullptr);
  EXPECT_EQ(c.pack.vertexCount, 0);
}

// A block of two vertices with positions and colours.
PackBlockSpec TwoVertexBlock() {
  ByteWriter data;
  // 16 bytes of position and 4 of colour per vertex, 40 bytes in all; the damaged cases below move
  // around this size.
  data.Floats({1, 2, 3, 1}).U32(0x11223344).Floats({4, 5, 6, 1}).U32(0x55667788);
  return {.bounds = {0, 0, 0, 8, -1, -1, -1, 0, 1, 1, 1, 0},
          .vertexCount = 2,
          .mask = 0x41,
          .data = data.Bytes(),
          .material = 3,
          .carried = 9,
          .paletteCount = 1,
          .palette = {6}};
}

TEST_F(PackFileTest, APackBlockIsTakenInItsOwnLayoutOrElementByElement) {
  const ByteVector block = PackBlockBytes(TwoVertexBlock());
  // Option 1 keeps the block's mask 0x41. Option 0 spreads the elements into the full 0xFFFF
  // layout, so the same values sit at other offsets.
  for (int option : {1, 0}) {
    SCOPED_TRACE(option);
    Converted c;
    ASSERT_EQ(ReadPackBlock(&c.pack, block.data(), static_cast<uint32_t>(block.size()), option, kPackBufferFront), 1);
    EXPECT_EQ(c.pack.mask, option == 1 ? 0x41u : 0xFFFFu);
    EXPECT_EQ(c.pack.sphere.w, 8.0f) << "the block's radius is kept";
    EXPECT_EQ(c.pack.palette[0], 6) << "the block's palette is not divided";
    EXPECT_EQ(c.pack.material, 3);
    EXPECT_EQ(c.Float(1, kElemPosition, 1), 5.0f);
    // 0x55667788 is stored low byte first.
    EXPECT_EQ(c.Bytes(1, kElemColour), (std::array<int, 4>{0x88, 0x77, 0x66, 0x55}));
    if (option == 0) {
      EXPECT_EQ(c.Float(1, kElemTexCoord, 0), 0.0f) << "elements the block lacks stay zero";
    }
  }
}

TEST_F(PackFileTest, PackBlocksAreRefusedOrFoundDamaged) {
  // Changes one thing in a fresh copy of the sound block, so a case fails for that reason alone.
  const auto with = [](auto change) {
    PackBlockSpec spec = TwoVertexBlock();
    change(spec);
    return PackBlockBytes(spec);
  };
  const struct {
    const char* what;
    ByteVector block;
    int option;
    BlockCheck expected;
  } cases[] = {
      {"sound", with([](PackBlockSpec&) {}), 1, BlockCheck::kOk},
      {"another magic", with([](PackBlockSpec& s) { s.magic = "VPAD"; }), 1, BlockCheck::kRefused},
      {"another version", with([](PackBlockSpec& s) { s.version = 0x00020000; }), 1, BlockCheck::kRefused},
      {"no vertices", with([](PackBlockSpec& s) { s.vertexCount = 0; }), 1, BlockCheck::kRefused},
      {"data past the block", with([](PackBlockSpec& s) { s.dataBytes = 41; }), 1, BlockCheck::kDamaged},
      {"data short of the layout", with([](PackBlockSpec& s) { s.dataBytes = 39; }), 1, BlockCheck::kDamaged},
      {"element past the stride", with([](PackBlockSpec& s) { s.elementOffset = {{1, 17}}; }), 0,
       BlockCheck::kDamaged},
      {"too many elements", with([](PackBlockSpec& s) { s.elementCount = 17; }), 0, BlockCheck::kDamaged},
  };
  // Refused and damaged differ in CheckPackBlock's answer but both make ReadPackBlock return 0. Of
  // the layout cases, a colour at offset 17 would end at 21 in a stride of 20, and 17 elements are
  // more than a 16-bit mask can name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CheckPackBlock(c.block.data(), static_cast<uint32_t>(c.block.size()), c.option), c.expected);
    Converted pack;
    EXPECT_EQ(ReadPackBlock(&pack.pack, c.block.data(), static_cast<uint32_t>(c.block.size()), c.option,
                            kPackBufferFront),
              c.expected == BlockCheck::kOk ? 1 : 0);
  }
  const ByteVector cut = with([](PackBlockSpec&) {});
  // The buffer is whole and just the size passed is small, so the answer must come from the size.
  EXPECT_EQ(CheckPackBlock(cut.data(), 300, 1), BlockCheck::kDamaged) << "a header cut short";
}

// Compact vertices whose fourth weight byte is the strip marker.
ByteVector StripVertices(std::initializer_list<int8_t> markers) {
  ByteVector out;
  for (int8_t m : markers) {
    const ByteVector v = CompactVertexBytes({.weights = {0, 0, 0, m}});
    out.insert(out.end(), v.begin(), v.end());
  }
  return out;
}

// The parity of the first index sets the winding, not the triangle's place in the list: a triangle
// at 0 is 0, 1, 2 and one at 1 is 1, 3, 2. In the second case the cursor goes from 0 to 1, emits,
// reaches 2, finds vertex 4 marked 0 and jumps to 7.
TEST_F(PackFileTest, StripOrderGivesTrianglesThatAlternateTheirWinding) {
  const struct {
    const char* what;
    ByteVector vertices;
    int32_t count;
    std::vector<uint32_t> expected;  // empty: the walk fails
  } cases[] = {
      {"one strip", StripVertices({1, 1, 1, 1, 1}), 9, {0, 1, 2, 1, 3, 2, 2, 3, 4}},
      // A marker 0 at the cursor skips it; one at j + 2 moves on by 5, or
      // by 6 when j + 6 is marked 0 too.
      {"a jump by 5", StripVertices({0, 1, 1, 1, 0, 1, 1, 1, 1, 1}), 6, {1, 3, 2, 7, 9, 8}},
      {"a jump by 6", StripVertices({0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1}), 6, {1, 3, 2, 8, 9, 10}},
      {"past the pack", StripVertices({1, 1, 1}), 6, {}},
      {"restart past the pack", StripVertices({1, 1, 0, 1, 1}), 3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VertexPackIndex list = {};
    const int32_t vertices = static_cast<int32_t>(c.vertices.size() / kCompactVertexBytes);
    // The count is in indices, three to a triangle. Six indices from three vertices would need
    // vertex 3, and the restart case jumps from 0 to 5 in a pack of five, so both fail.
    const int ok = BuildStripTriangles(&list, c.vertices.data(), vertices, c.count);
    ASSERT_EQ(ok, c.expected.empty() ? 0 : 1);
    if (ok == 1) {
      ASSERT_EQ(list.count, c.count);
      for (int i = 0; i < list.count; ++i) EXPECT_EQ(IndexAt(&list, i), c.expected[i]) << i;
    } else {
      EXPECT_EQ(list.indices, nullptr);
    }
    ReleaseIndexRecord(&list);
  }
}

}  // namespace
