/*
 * Checks how raw material bytes become a ModelMaterial, for fixed-size records and for blocks with
 * a stated size. Each test describes its input in a spec, lets a writer helper turn it into bytes,
 * passes the bytes to the converter and compares the fields it filled. Records go through
 * ConvertMaterialRecord or ConvertOldMaterialRecord with no size, while ReadMaterialBlock takes
 * one and answers 1 or 0. Names cut to their bounds, values reset on reuse and refused blocks are
 * covered next to the plain cases.
 */
#include <gtest/gtest.h>

#include "model/material_file.h"
#include "model/mesh_data/mesh_part.h"
#include "tests/support/model_writer.h"

namespace {

TEST(MaterialFileTest, FlagBytesSetTheParts) {
  const struct {
    // Labels give the four flag bytes as one number with flags0 lowest: .flags1 = 0x06 is 0x400
    // and 0x200 together, .flags3 = 0x10 is 0x10000000. "Before" marks the bit that wins when both
    // are set, as 0x2 does in 0x06, giving blend 1 where 0x4 alone gives 2.
    const char* what;
    MaterialRecordSpec record;
    uint32_t blend, opaque, v2, v3, v4, mode, u, v;
  } cases[] = {
      {"0x2 before 0x4", {.flags0 = 0x06}, 1, 0, 0, 0, 0, 1, 0, 0},
      {"0x4", {.flags0 = 0x04}, 2, 0, 0, 0, 0, 1, 0, 0},
      {"0x400 and 0x200", {.flags1 = 0x06}, 3, 0, 0, 0, 0, 0, 0, 0},
      {"0x800", {.flags1 = 0x08}, 4, 0, 0, 0, 0, 1, 0, 0},
      {"0x2000 and 0x1000", {.flags1 = 0x30}, 5, 0, 1, 0, 0, 1, 0, 0},
      {"0x10000000, byte 382 unread", {.flags2 = 0xFF, .flags3 = 0x10}, 0, 1, 0, 0, 0, 1, 0, 0},
      {"0x100 and 0x1", {.flags0 = 0x01, .flags1 = 0x01}, 0, 0, 0, 1, 2, 1, 0, 0},
      {"U 0x40 before 0x80", {.flags0 = 0xC0}, 0, 0, 0, 0, 0, 1, 1, 0},
      {"U 0x80", {.flags0 = 0x80}, 0, 0, 0, 0, 0, 1, 2, 0},
      {"V 0x10 before 0x20", {.flags0 = 0x30}, 0, 0, 0, 0, 0, 1, 0, 1},
      {"V 0x20", {.flags0 = 0x20}, 0, 0, 0, 0, 0, 1, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ByteVector bytes = MaterialRecordBytes(c.record);
    ModelMaterial m;
    ConvertMaterialRecord(&m, bytes.data());
    EXPECT_EQ(m.part.blend, c.blend);
    EXPECT_EQ(m.part.drawValues[0], c.opaque);
    EXPECT_EQ(m.part.drawValues[1], c.v2);
    EXPECT_EQ(m.part.drawValues[2], c.v3);
    EXPECT_EQ(m.part.drawValues[3], c.v4);
    // A record has one set of flags, so all stages must come out alike. The texture index stays -1
    // because conversion fills in names and looks up no texture.
    for (const MeshStage& s : m.part.stages) {
      EXPECT_EQ(s.mode, c.mode);
      EXPECT_EQ(s.addressU, c.u);
      EXPECT_EQ(s.addressV, c.v);
      EXPECT_EQ(s.texture, -1);
    }
  }
}

TEST(MaterialFileTest, RecordNamesAreCutAndOldRecordsDrawWith255) {
  const ByteVector bytes = MaterialRecordBytes(
      {.name = std::string(70, 'm'), .textures = {"twelve_chars", "", "abc", ""}, .drawValue5 = 7});
  ModelMaterial m;
  ConvertMaterialRecord(&m, bytes.data());
  EXPECT_EQ(std::string(m.name), std::string(63, 'm'));
  // The texture name is cut to nine characters. "abc" below keeps slot 2 although slot 1 is empty,
  // so names do not move up.
  EXPECT_STREQ(m.textureName[0], "twelve_ch");
  EXPECT_STREQ(m.textureName[2], "abc");
  EXPECT_EQ(m.part.drawValues[4], 7u);
  // The same material is converted again, so the 255 has to replace the 7 left by the first
  // conversion.
  ConvertOldMaterialRecord(&m, bytes.data());
  EXPECT_EQ(m.part.drawValues[4], 255u);
  EXPECT_STREQ(m.textureName[0], "twelve_ch");
}

TEST(MaterialFileTest, MaterialBlocksGiveTheirStagesAndNames) {
  MaterialBlockSpec spec{.blend = 2,
                         .drawValues = {1, 0, 1, 2, 9},
                         .colours = {0.5f},
                         .stageCount = 6,
                         .stages = {{{0, 1, 2}, {0, 2, 1}, {1, 1, 1}, {0, 0, 2}}},
                         .name = "metal",
                         .nameLength = 64,
                         .textures = {"a", "b", "c", "d"},
                         .textureStride = 32};
  ModelMaterial m;
  ASSERT_EQ(ReadMaterialBlock(&m, MaterialBlockBytes(spec, 420).data(), 420), 1);
  EXPECT_EQ(m.part.blend, 2u);
  EXPECT_EQ(m.part.drawValues[4], 9u);
  EXPECT_EQ(m.part.colours[0], 0.5f);
  EXPECT_EQ(m.part.stages[3].addressV, 2u) << "S = 6 reads four stages";
  EXPECT_STREQ(m.textureName[3], "d");
  EXPECT_STREQ(m.name, "metal");

  spec.stageCount = 2;
  // Reads into the material the first block filled. The third stage had U = 1 and the third name
  // was "c", so the 0 and the empty name below show that a read starts from defaults and not from
  // what was there.
  ASSERT_EQ(ReadMaterialBlock(&m, MaterialBlockBytes(spec, 420).data(), 420), 1);
  EXPECT_EQ(m.part.stages[1].addressU, 2u);
  EXPECT_EQ(m.part.stages[2].mode, 1u) << "stages past S keep their start";
  EXPECT_EQ(m.part.stages[2].addressU, 0u);
  EXPECT_STREQ(m.textureName[1], "b");
  EXPECT_STREQ(m.textureName[2], "");

  // A length of 10 leaves nine characters and the end mark, so twelve letters come out as
  // "abcdefghi". The texture name is held to 31 characters although the stride of 40 would let all
  // 36 through.
  spec.name = "abcdefghijkl";
  spec.nameLength = 10;
  spec.textures[0] = std::string(36, 't');
  spec.textureStride = 40;
  ASSERT_EQ(ReadMaterialBlock(&m, MaterialBlockBytes(spec, 420).data(), 420), 1);
  EXPECT_STREQ(m.name, "abcdefghi");
  EXPECT_EQ(std::string(m.textureName[0]), std::string(31, 't'));
}

TEST(MaterialFileTest, BadMaterialBlocksReadNothingOutside) {
  const MaterialBlockSpec sound{.blend = 2, .stageCount = 2, .name = "n", .textures = {"a", "b"}};
  const struct {
    const char* what;
    MaterialBlockSpec spec;
    // The last but one row gives 339 bytes, one short of 276 plus two names of 32.
    uint32_t size;
    // Whether the failure comes after the part was taken: a bad name section leaves blend at 2, a
    // bad part leaves it at 0.
    bool partKept;
  } cases[] = {
      {"another part magic", [&] { auto s = sound; s.partMagic = "MATX"; return s; }(), 420, false},
      {"part bound", [&] { auto s = sound; s.partBound = 193; return s; }(), 420, false},
      {"another name magic", [&] { auto s = sound; s.nameMagic = "MATX"; return s; }(), 420, true},
      {"name bound", [&] { auto s = sound; s.nameBound = 257; return s; }(), 420, true},
      {"name length 0", [&] { auto s = sound; s.nameLength = 0; return s; }(), 420, true},
      {"negative stride", [&] { auto s = sound; s.textureStride = -4; return s; }(), 420, true},
      {"names past the block", sound, 276 + 32 + 31, true},
      {"a block shorter than its part", sound, 191, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The block alone in its buffer: the sanitizer sees any read past it.
    const ByteVector full = MaterialBlockBytes(c.spec, std::max<uint32_t>(c.size, 276));
    // Blocks are built with at least 276 bytes and then cut, so the 191 row is a well-formed block
    // with its end missing.
    const ByteVector block(full.begin(), full.begin() + c.size);
    ModelMaterial m;
    EXPECT_EQ(ReadMaterialBlock(&m, block.data(), c.size), 0);
    EXPECT_EQ(m.part.blend, c.partKept ? 2u : 0u);
    EXPECT_STREQ(m.name, "");
    // Empty even in the row where the first name would still fit: a refused name section leaves no
    // names behind, not some of them.
    EXPECT_STREQ(m.textureName[0], "");
  }
}

}  // namespace
