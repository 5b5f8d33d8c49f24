// Mesh object set-up: the buffers each part gets by what its pack holds,
// bounds and the opaque rule, bone indices, the constant buffers, release,
// and the part helpers (blend modes, part textures, texture loading).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/texture/tex_mgr.h"
#include "tests/graphics/device/mesh_fixture.h"

namespace gpu = platform::gpu;
using platform::gpu::headless::Contents;
using platform::gpu::headless::LiveObjectCount;

namespace {

// Gives a float's bit pattern, so that the caches' starting word can be compared exactly. Copying
// the bytes avoids reading the float through a pointer of another type.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

using MeshObjTest = MeshTest;

TEST_F(MeshObjTest, ASetUpObjectIsBuiltAgainOnlyWhenForced) {
  MeshDataBuilder data({Triangle(), Triangle()});
  // Taken before the first set-up, so that the release at the end can be shown to return all of
  // the arena's memory.
  const uint32_t free = GetMemHeap().FreeBytes();
  // Two vertex and two index buffers, 26 constant buffers and three per part.
  constexpr int kBuffers = 2 + 2 + 26 + 3 * 2;
  mesh.SetMeshData(data.Packs(), data.Indices(), 2, nullptr, 0, 8, 0, 0, 0);
  EXPECT_EQ(mesh.setUp, 1);
  EXPECT_EQ(Count("CreateBuffer"), kBuffers);
  // The address of the first buffer shows later whether the object was left as it was.
  gpu::Buffer* first = mesh.vertexBuffers[0];

  const struct {
    const char* what;
    // A forced call with a count of zero or less must be turned away before the old data is
    // released, so the object keeps its two parts.
    int32_t count, force;
    bool rebuilt;
  } calls[] = {
      {"again without force", 2, 0, false},
      {"no parts, forced", 0, 1, false},
      {"a negative count, forced", -1, 1, false},
      {"forced", 2, 1, true},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.what);
    gpu::headless::ClearTrace();
    // The result is 0 for a rebuild as well as for a call that does nothing, so the number of
    // buffers created has to tell them apart.
    EXPECT_EQ(mesh.SetMeshData(data.Packs(), data.Indices(), c.count, nullptr, c.force, 8, 0, 0, 0), 0);
    EXPECT_EQ(Count("CreateBuffer"), c.rebuilt ? kBuffers : 0);
    EXPECT_EQ(mesh.setUp, 1);
    EXPECT_EQ(mesh.partCount, 2);
    if (!c.rebuilt) {
      // Checked only when nothing was rebuilt, since a new buffer may or may not get the old
      // address.
      EXPECT_EQ(mesh.vertexBuffers[0], first);
    }
  }
  EXPECT_EQ(LiveObjectCount(), live_at_start + kBuffers) << "a forced set-up releases what it replaces";

  mesh.ReleaseCpMCObj();
  EXPECT_EQ(LiveObjectCount(), live_at_start);
  EXPECT_EQ(GetMemHeap().FreeBytes(), free);
  EXPECT_EQ(mesh.setUp, 0);
  EXPECT_EQ(mesh.partCount, 0);
  EXPECT_EQ(mesh.setData, nullptr);
}

// Each part gets what its pack and index list hold; a part without
// vertices and one whose material lies outside the records get a fresh
// part and no material.
TEST_F(MeshObjTest, PartsGetBuffersBoundsAndMaterialsByWhatTheyHold) {
  std::vector<MeshPackSpec> specs = {
      Triangle(1, {0, 0, 0}, {2, 0, 0}, {0, 4, 0}),  // 0: vertices and indices
      Triangle(0),                                   // 1: vertices, no indices
      {},                                            // 2: indices, no vertices
      Triangle(0, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}),  // 3: every vertex at one point
      Triangle(2),                                   // 4: a material just past the records
  };
  // The box is deliberately not the one the vertices span. The corners must come from the pack,
  // while the sphere is centred on the vertices at (1, 2, 0), not on the box's centre (1.5, 1.5,
  // 1.5).
  specs[0].boxMin = {-1, -2, -3};
  specs[0].boxMax = {4, 5, 6};
  specs[1].indices.clear();
  specs[2].indices = {0, 1, 2};
  // Record 1 exists, but a part without vertices must not take it.
  specs[2].material = 1;
  MeshDataBuilder data(specs);
  const std::vector<ModelMaterial> materials = {MakeMaterial({.blend = 5}), MakeMaterial({.blend = 2, .cull = 2})};
  Build(data, materials);
  ASSERT_EQ(mesh.partCount, 5);

  // What a part looks like when no material is copied into it, for the two parts that end up
  // without one.
  MeshPart fresh;
  InitMeshPart(&fresh);
  // The sphere's radius is 0.52 times the diagonal of the vertices' extent. Part 0 spans 2 by 4,
  // so the diagonal is the root of 20, about 4.47, and the radius about 2.33. Part 3 has no extent
  // and gets 0.
  const struct {
    bool vertexBuffer, indexBuffer;
    int16_t material;
    Vec4 sphere;
  } parts[] = {
      {true, true, 1, {1, 2, 0, 0.52f * std::sqrt(20.0f)}},
      {true, false, 0, {0.5f, 0.5f, 0, 0.52f * std::sqrt(2.0f)}},
      {false, true, -1, {0, 0, 0, 0}},
      {true, true, 0, {1, 2, 3, 0}},
      {true, true, -1, {0.5f, 0.5f, 0, 0.52f * std::sqrt(2.0f)}},
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto& want = parts[i];
    EXPECT_EQ(mesh.vertexBuffers[i] != nullptr, want.vertexBuffer);
    EXPECT_EQ(mesh.indexBuffers[i] != nullptr, want.indexBuffer);
    EXPECT_EQ(mesh.materialIndex[i], want.material);
    EXPECT_FLOAT_EQ(mesh.spheres[i].x, want.sphere.x);
    EXPECT_FLOAT_EQ(mesh.spheres[i].y, want.sphere.y);
    EXPECT_FLOAT_EQ(mesh.spheres[i].z, want.sphere.z);
    EXPECT_FLOAT_EQ(mesh.spheres[i].w, want.sphere.w);
    const MeshPart expected = want.material >= 0 ? materials[want.material].part : fresh;
    EXPECT_EQ(mesh.parts[i].blend, expected.blend);
    EXPECT_EQ(mesh.parts[i].drawValues[3], expected.drawValues[3]);
    EXPECT_EQ(mesh.parts[i].drawValues[4], 255u);
    // Setting up an object loads no textures: the stage stays at -1 until LoadMeshTextures or
    // SetMeshPartTexture fills it.
    EXPECT_EQ(GetPartStageTexture(&mesh.parts[i], 3), -1);
  }
  EXPECT_EQ(mesh.corners[0].min[2], -3.0f);
  EXPECT_EQ(mesh.corners[0].max[1], 5.0f);
  EXPECT_EQ(mesh.indices[1].count, 0);
  EXPECT_EQ(mesh.indices[2].count, 3) << "the part's own index list is kept";

  // A part with vertices but no indices, and one without vertices, are not drawn.
  mesh.DrawMesh(nullptr, nullptr, nullptr, 8, 0, 0, nullptr, nullptr, nullptr, -1, -1, 0, 0);
  // Parts 0, 3 and 4 are drawn. Neither a radius of 0 nor a missing material keeps a part from
  // being drawn.
  EXPECT_EQ(CountOf(Recorded(), "0 "), 3);
}

// The vertices can raise the opaque flag but not lower it. It is set when each alpha is at least
// 0xFE; otherwise the material's own flag stays.
TEST_F(MeshObjTest, VertexAlphasDecideTheOpaqueFlag) {
  // Without the colour element the pack has no alphas to judge by, so the 0xFF values written
  // below must not make the part opaque.
  const uint32_t noColour = kFileVertexMask & ~kElemColour;
  const struct {
    const char* what;
    std::vector<uint8_t> alphas;
    uint32_t mask;
    uint32_t materialOpaque;
    uint32_t opaque;
  } cases[] = {
      {"alphas 0xFF and 0xFE", {0xFF, 0xFE, 0xFF}, kFileVertexMask, 0, 1},
      {"one alpha 0xFD", {0xFF, 0xFD, 0xFF}, kFileVertexMask, 0, 0},
      {"one alpha 0xFD keeps an opaque material", {0xFF, 0xFD, 0xFF}, kFileVertexMask, 1, 1},
      {"no colours", {0xFF, 0xFF, 0xFF}, noColour, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MeshPackSpec spec = Triangle();
    spec.mask = c.mask;
    for (size_t v = 0; v < 3; ++v) spec.vertices[v].colour[3] = c.alphas[v];
    MeshDataBuilder data({spec});
    Build(data, {MakeMaterial({.opaque = c.materialOpaque})});
    // The opaque flag is draw value 0 of the part.
    EXPECT_EQ(mesh.parts[0].drawValues[0], c.opaque);
  }
}

// Palette-relative bone indices become model bones; those naming no bone
// (0, a palette entry below 1, or beyond the eight entries) take the
// identity matrix after the last bone.
TEST_F(MeshObjTest, BoneIndicesNameModelBonesOrTheIdentity) {
  MeshPackSpec skinned = Triangle();
  // A vertex index k names palette entry k - 1, and an entry of 1 or more names bone entry - 1. So
  // 1 reads the 3 and gives bone 2, 2 reads the 0 and gives the identity, and 3 reads the 1 and
  // gives bone 0.
  skinned.palette = {3, 0, 1};
  skinned.vertices[0].bones = {0, 1, 2, 3};
  // The 9 and the 255 lie beyond the eight palette entries and must end at the identity without
  // reading past them.
  skinned.vertices[1].bones = {9, 255, 3, 0};
  MeshPackSpec second = Triangle();
  second.palette = {2};
  second.vertices[0].bones = {1, 0, 0, 0};
  MeshDataBuilder data({skinned, second});
  // With three bones, numbered 0 to 2, the identity is matrix 3, the value that stands for "no
  // bone" below.
  Build(data, {}, 3);
  ASSERT_EQ(mesh.usesBones, 1);
  EXPECT_EQ(mesh.boneCount, 3);

  const std::vector<uint8_t> bytes = Contents(mesh.vertexBuffers[0]);
  ASSERT_EQ(bytes.size(), 3u * 52);
  // The four bone indices are the last four bytes of the 52-byte vertex.
  constexpr size_t kIndicesAt = 48;
  const uint8_t want[2][4] = {{3, 2, 3, 0}, {3, 3, 0, 3}};
  for (int v = 0; v < 2; ++v)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(bytes[v * 52 + kIndicesAt + k], want[v][k]) << v << " " << k;
  // Each part goes through its own palette: here index 1 reads the 2 and gives bone 1, where the
  // first part's index 1 gave bone 2.
  EXPECT_EQ(Contents(mesh.vertexBuffers[1])[kIndicesAt], 1);

  // The object's bone map keeps the palette as it was given, still counted from 1 and filled up
  // with zeros to eight entries; only the vertices hold translated numbers.
  const uint8_t map0[8] = {3, 0, 1, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(mesh.boneMap[0], map0, 8), 0);
  EXPECT_EQ(mesh.boneMap[1][0], 2);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(mesh.boneMatrices[3].m[k], k % 5 == 0 ? 1.0f : 0.0f);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(mesh.boneMatrices) % 16, 0u);

  // Without bones in the set, or without a palette in the first pack, the
  // indices stay as they are.
  for (const int32_t bones : {0, 3}) {
    MeshPackSpec plain = skinned;
    // The second pack keeps its palette, which shows that the first pack alone decides.
    if (bones != 0) plain.palette.clear();
    MeshDataBuilder other({plain, second});
    Build(other, {}, bones);
    EXPECT_EQ(mesh.usesBones, 0);
    // The last index of vertex 0 was 3 in the pack; translated, it would have become 0.
    EXPECT_EQ(Contents(mesh.vertexBuffers[0])[kIndicesAt + 3], 3);
    // The map depends on the bone count alone: it is there with three bones even though the
    // indices were not translated.
    EXPECT_EQ(mesh.boneMap != nullptr, bones != 0);
  }
}

// The vertex buffer holds the object's copy in the set's layout; 16-bit
// indices reach the device as 32-bit ones.
TEST_F(MeshObjTest, BuffersHoldTheSetsLayoutAndWideIndices) {
  // The last argument adds an element that the pack does not have to the layout of set 17. It has
  // to be set before Build, which copies the vertices into that layout.
  GiveShaders(17, false, false, false, false, 0x2);
  MeshPackSpec spec = Triangle(0, {1, 2, 3}, {4, 5, 6}, {7, 8, 9});
  spec.indices16 = true;
  // A descending order, so that a widening that mixes up the positions cannot pass by chance.
  spec.indices = {2, 1, 0};
  spec.vertices[1].colour = {10, 20, 30, 40};
  MeshDataBuilder data({spec});
  Build(data);

  EXPECT_EQ(mesh.layoutFlags[0], 0x51D3u);
  // The added element takes 16 bytes: 52 + 16 = 68.
  EXPECT_EQ(mesh.packs[0].stride, 68u);
  const std::vector<uint8_t> vertices = Contents(mesh.vertexBuffers[0]);
  ASSERT_EQ(vertices.size(), 3u * 68);
  float position[4];
  // Byte 68 is the start of vertex 1. Its position takes four floats, with 1 as the fourth.
  std::memcpy(position, &vertices[68], sizeof(position));
  EXPECT_EQ(position[0], 4.0f);
  EXPECT_EQ(position[3], 1.0f);
  for (int k = 16; k < 32; ++k) EXPECT_EQ(vertices[68 + k], 0) << "an element the pack lacks stays zero";
  // Position and the empty element fill bytes 0 to 31 and the normal 32 to 35, so the colour
  // starts at 36, and its fourth byte is the alpha of 40.
  EXPECT_EQ(vertices[68 + 36 + 3], 40) << "the colour follows the normal";

  const std::vector<uint8_t> indices = Contents(mesh.indexBuffers[0]);
  const std::vector<uint8_t> wide = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(indices, wide);
  // Both buffers count: 204 bytes of vertices and three indices of 4 bytes make 216.
  EXPECT_EQ(mesh.deviceBytes, 3u * 68 + 12);
}

TEST_F(MeshObjTest, ConstantBuffersComeInTheirOrderWithUnsetCaches) {
  MeshDataBuilder data({Triangle(), Triangle()});
  Build(data);
  std::vector<std::string> sizes;
  // The trace's detail starts with the buffer's size, up to the first space. Three vertices of 52
  // bytes give 156 and three indices 12; a constant block of 12 bytes would be created with 16.
  for (const gpu::headless::TraceEntry& e : gpu::headless::Trace())
    if (e.call == "CreateBuffer") sizes.push_back(e.detail.substr(0, e.detail.find(' ')));
  // The vertex and index buffers, then the constant buffers with their
  // sizes rounded up to whole 16 bytes.
  const std::vector<std::string> want = {
      "156", "12", "156", "12",                                                           //
      "192", "16", "32", "16", "16", "16", "16", "16", "48", "16", "16", "64", "64",      //
      "64",  "64", "64", "64", "64", "64", "64", "64", "64", "64",                        //
      "32",  "32", "32", "32", "32", "32",                                                //
      "16",  "16", "192"};
  EXPECT_EQ(sizes, want);

  for (int k = 0; k < kMeshConstantBuffers; ++k) {
    EXPECT_NE(mesh.constantBuffers[k], nullptr);
    // Each cache must start with this bit pattern in its first word, which marks it as not yet
    // filled.
    EXPECT_EQ(Bits(mesh.ConstantCache(k)[0]), 0xC973DDDBu);
  }
  ASSERT_EQ(mesh.partConstantCount, 2);
  // The last part is the one checked, so an initialisation that stops early would be noticed.
  for (const MeshPartConstants::Pair& pair : mesh.partConstants[1]->pair) {
    EXPECT_EQ(Bits(pair.cache[0]), 0xC973DDDBu);
    EXPECT_NE(pair.buffer, nullptr);
  }
}

// What the set-up meets that it cannot have: a "SetData" block too large
// for the arena, and buffers the device refuses.
TEST_F(MeshObjTest, WhatCannotBeHadIsLeftOutCleanly) {
  MeshDataBuilder data({Triangle(), Triangle()});
  const uint32_t free = GetMemHeap().FreeBytes();
  // A complete object comes first, so that the forced set-up that fails has buffers and arena
  // memory to give back.
  Build(data);
  ASSERT_EQ(mesh.setUp, 1);
  gpu::headless::ClearTrace();
  // Twelve million bones need 768 MB of bone matrices.
  EXPECT_EQ(mesh.SetMeshData(data.Packs(), data.Indices(), 2, nullptr, 1, 8, 0, 12000000, 0), 0);
  // The old data is gone by the time the large block is refused, so the object ends empty, as
  // after a release, and not with its former parts.
  EXPECT_EQ(mesh.setUp, 0);
  EXPECT_EQ(mesh.setData, nullptr);
  EXPECT_EQ(mesh.partCount, 0);
  EXPECT_EQ(Count("CreateBuffer"), 0);
  EXPECT_EQ(LiveObjectCount(), live_at_start);
  EXPECT_EQ(GetMemHeap().FreeBytes(), free);

  // The first part's vertex buffer is refused.
  gpu::headless::FailCall("CreateBuffer", 0, 1);
  Build(data);
  // One refused buffer does not fail the set-up: the remaining buffers are still created, and the
  // object counts as set up.
  EXPECT_EQ(mesh.setUp, 1);
  EXPECT_EQ(mesh.vertexBuffers[0], nullptr);
  EXPECT_NE(mesh.indexBuffers[0], nullptr);
  EXPECT_NE(mesh.vertexBuffers[1], nullptr);
  // The refused 156 bytes are left out: the second part's vertices and two index buffers make 180.
  EXPECT_EQ(mesh.deviceBytes, 156u + 12 + 12) << "only what was uploaded counts";
  mesh.DrawMesh(nullptr, nullptr, nullptr, 8, 0, 0, nullptr, nullptr, nullptr, -1, -1, 0, 0);
  // Part 0 has indices but no vertex buffer, so the draw passes over it.
  EXPECT_EQ(CountOf(Recorded(), "0 "), 1);
  mesh.ReleaseCpMCObj();
  // Release has to cope with the gap left by the missing buffer.
  EXPECT_EQ(LiveObjectCount(), live_at_start);
}

TEST_F(MeshObjTest, BlendModesAndPartTexturesReachEveryPartInRange) {
  MeshDataBuilder data({Triangle(), Triangle()});
  Build(data);
  // The codes are not the blend values: 3 gives blend 5, and 14 and 15 give 3 and 4. Code 4 alone
  // sets the opaque flag, and a code without a meaning of its own, such as 5, falls back to blend
  // 0.
  const struct {
    int32_t code;
    uint32_t blend, opaque;
  } codes[] = {{1, 1, 0}, {2, 2, 0}, {3, 5, 0}, {4, 0, 1}, {14, 3, 0}, {15, 4, 0}, {0, 0, 0}, {5, 0, 0}};
  // The codes run one after another on the same object, so the flag set by 4 has to be cleared
  // again by 14.
  for (const auto& c : codes) {
    EXPECT_EQ(mesh.SetMeshBlendMode(c.code), 1);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(mesh.parts[i].blend, c.blend) << c.code;
      EXPECT_EQ(mesh.parts[i].drawValues[0], c.opaque) << c.code;
    }
  }
  // The result is 0 for a part in range too, so the stored slot is what shows success.
  EXPECT_EQ(mesh.SetMeshPartTexture(1, 42, 0, 2), 0);
  EXPECT_EQ(GetPartStageTexture(&mesh.parts[1], 2), 42);
  EXPECT_EQ(mesh.SetMeshPartTexture(2, 43, 0, 2), 0);  // at the part count
  EXPECT_EQ(mesh.SetMeshPartTexture(-1, 43, 0, 2), 0);
  EXPECT_EQ(GetPartStageTexture(&mesh.parts[0], 2), -1);
  EXPECT_EQ(GetPartStageTexture(&mesh.parts[1], 2), 42);
}

TEST_F(MeshObjTest, TexturesLoadByMaterialNamesAndTranslucentOnesUnsetOpaque) {
  const int32_t solid = tex->Create("solid", 4, 4, nullptr, nullptr, 0, 0);
  const int32_t glass = tex->Create("glass", 4, 4, nullptr, nullptr, 0, 0);
  ASSERT_GE(solid, 0);
  ASSERT_GE(glass, 0);
  // The translucency is written straight into the records, because loading goes by this field and
  // these textures were created without any pixels.
  tex->records_[solid].desc.translucency = 0;
  tex->records_[glass].desc.translucency = 1;

  // The empty fourth pack has no vertices and so no material, which makes it the part that loading
  // must pass over.
  MeshDataBuilder data({Triangle(0), Triangle(1), Triangle(2), {}});
  const std::vector<ModelMaterial> materials = {
      MakeMaterial({.textures = {"solid", "", "", ""}}),
      MakeMaterial({.textures = {"solid", "", "glass", ""}}),
      MakeMaterial({.textures = {"missing", "", "", ""}}),
  };
  Build(data, materials);
  // Without this starting point, a flag of 0 after loading would not show that the translucent
  // texture cleared it.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(mesh.parts[i].drawValues[0], 1u) << "opaque by its vertices";
  // A value that loading would overwrite if it treated this part like the others.
  mesh.SetMeshPartTexture(3, 7, 0, 0);

  EXPECT_EQ(mesh.LoadMeshTextures(materials.data(), 3, 0), 1);
  const struct {
    int32_t stages[4];
    // One translucent texture in any stage clears the flag, as "glass" does in stage 2. A name
    // that is not found leaves its stage at -1 and the flag as it was.
    uint32_t opaque;
  } want[] = {
      {{solid, -1, -1, -1}, 1},  // stages without a texture make nothing translucent
      {{solid, -1, glass, -1}, 0},
      {{-1, -1, -1, -1}, 1},
      {{7, -1, -1, -1}, 0},  // no material: left alone
  };
  for (int i = 0; i < 4; ++i) {
    for (int s = 0; s < 4; ++s) EXPECT_EQ(GetPartStageTexture(&mesh.parts[i], s), want[i].stages[s]) << i << " " << s;
    EXPECT_EQ(mesh.parts[i].drawValues[0], want[i].opaque) << i;
  }
  // Each load of a name adds a reference to the existing texture: one from its creation and one
  // for each of parts 0 and 1.
  EXPECT_EQ(tex->refs_[solid], 3) << "created, then loaded by two parts";

  CpMCObj empty;
  std::memset(static_cast<void*>(&empty), 0, sizeof(empty));
  empty.InitCpMCObj();
  // An object that was initialised but not set up has no parts to load for and reports 0.
  EXPECT_EQ(empty.LoadMeshTextures(materials.data(), 3, 0), 0);
}

}  // namespace
