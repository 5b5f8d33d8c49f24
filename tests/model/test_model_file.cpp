/*
 * Builds model files in memory chunk by chunk, loads them onto root nodes and checks what the
 * reader leaves in the nodes, the shared tables, the texture list and the heap. Body writers such
 * as VertexPackBody turn a spec into the bytes of one chunk version, RootFile or It3Writer puts
 * chunks in order, and Load gives 1 for a good read and 0 for a failed one. Chunk order matters,
 * since a chunk belongs to the node of the latest INFO before it. Tests that load in a loop call
 * ReleaseRoots at the end of each pass, so that shared entries from one pass cannot serve the
 * next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "graphics/device/mesh_obj.h"
#include "model/bone.h"
#include "model/col_tree.h"
#include "model/ik.h"
#include "model/mesh_data/mesh_part.h"
#include "model/mesh_data/vertex_pack.h"
#include "model/model_file_reader.h"
#include "model/node_anim.h"
#include "model/shared_tables.h"
#include "tests/model/model_file_fixture.h"
#include "tests/support/texture_writer.h"

namespace {

// A node that keeps its packs after the read: a collision node read with
// mesh flag 2.
constexpr uint32_t kKeepMeshFlags = 2;
// Set on the node in the vertex pack test, which loads with kKeepMeshFlags. Without the two
// together the CPU packs would be gone before the test could compare them.
constexpr uint32_t kCollisionAttr = 0x100;

// Two packs: four vertices drawn as two triangles, three drawn as one.
struct Geometry {
  // The second pack reaches furthest in x (2) and z (1), so bounds taken from the first pack
  // alone, which end at x 1 and z 0, would not pass the box checks.
  std::vector<std::array<float, 3>> positions[2] = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                                    {{0, 0, 1}, {2, 0, 1}, {0, 2, 1}}};
  // The first list is what a strip over vertices 0 to 3 gives when its second triangle is turned
  // round to keep the winding: 0 1 2, then 1 3 2. One expected list therefore serves chunk
  // versions with stored indices and versions with strips.
  std::vector<uint32_t> indices[2] = {{0, 1, 2, 1, 3, 2}, {0, 1, 2}};
  // Set against the pack order, so a reader that numbered materials by pack, or left them at zero,
  // would be noticed.
  int16_t material[2] = {1, 0};
};

// Gives the same two packs in the form the chunk version asks for. VPAC, VPA2 and VPA4 get full
// vertices, the later versions compact ones, and VPA9 a pack block as well. Damage tests take
// single packs from here and alter one field.
std::vector<PackSpec> Packs(std::string_view tag) {
  const Geometry g;
  std::vector<PackSpec> packs(2);
  for (int p = 0; p < 2; ++p) {
    PackSpec& pack = packs[p];
    pack.material = g.material[p];
    pack.paletteCount = 2;
    pack.palette = {3, 6};  // bones 1 and 2, stored three times over
    pack.indices = g.indices[p];
    for (const auto& pos : g.positions[p]) {
      pack.full.push_back({.pos = pos});
      // Marker bytes set: the strip order gives the same triangles.
      pack.compact.push_back({.pos = pos, .weights = {0, 0, 0, 1}});
    }
    // Just one of the two vertex forms stays filled, so a test cannot pass on data its chunk
    // version does not use.
    if (tag == "VPAC" || tag == "VPA2" || tag == "VPA4") pack.compact.clear();
    else pack.full.clear();
    // A block vertex is four floats and one word, 20 bytes, so the first pack has 4 x 20 = 80
    // bytes of data. The block repeats material and palette, and its palette holds bones 1 and 2
    // as they are, not tripled as in pack.palette.
    if (tag == "VPA9") {
      ByteWriter data;
      for (const auto& pos : g.positions[p]) data.Floats({pos[0], pos[1], pos[2], 1.0f}).U32(0xFF102030);
      pack.block = PackBlockBytes({.vertexCount = static_cast<int32_t>(g.positions[p].size()),
                                   .mask = 0x41,
                                   .data = data.Bytes(),
                                   .material = g.material[p],
                                   .paletteCount = 2,
                                   .palette = {1, 2}});
    }
  }
  return packs;
}

// Finds vertex v at v * stride and adds the offset of element 0, since the layout differs with the
// pack. The bytes are copied out because a float there need not be aligned. The caller must keep v
// below vertexCount; nothing is checked here.
Vec4 PositionOf(const VertexPack& pack, int v) {
  float p[3];
  std::memcpy(p, pack.vertices + static_cast<size_t>(v) * pack.stride + pack.elementOffset[0], sizeof(p));
  return {p[0], p[1], p[2], 0.0f};
}

// Works on its own copy of the body and overwrites four bytes from position at, low byte first:
// 40000 (0x9C40) becomes 40 9C 00 00. The length stays the same, so just the one stored value
// disagrees with the data around it. The position must leave room for four bytes.
ByteVector WithStoredWord(ByteVector bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  return bytes;
}

using ModelReaderTest = ModelFileTest;

// A 32 x 32 texture file, 32 bits a pixel.
ByteVector SmallItp() {
  ItpSpec spec;
  spec.word = ItpWord(kItpKind32, false, 0);
  spec.width = spec.height = 32;
  // Four bytes for each of the 1024 pixels, 4096 in all, to match the 32 bits a pixel given in the
  // format word.
  spec.pixels.assign(32 * 32 * 4, 0x80);
  return WriteItp(spec);
}

// ---- node chunks ----

struct ChunkCase {
  const char* tag;
  ByteVector body;
  // Runs on the loaded root before it is released, so it may follow pointers such as m_cdl and
  // m_ik.
  std::function<void(const ModelNode*)> check;
};

// Puts one chunk at a time on a root, followed by a ZFNK chunk with value 4. If the reader took
// too few or too many bytes for the chunk under test, ZFNK would not be found and m_zfunc would
// differ. The unknown tag XYZW goes through the same check: its 20 bytes must be stepped over
// without failing the load.
TEST_F(ModelReaderTest, NodeChunksFillTheirFields) {
  // ALTT comes twice to pin its upper limit: 255 is taken, 256 gives 0. For INFZ the stored 0x1200
  // and the added 0x8 make 0x1208.
  const ChunkCase cases[] = {
      // The identity local matrix adds state 0x8 when the node is finished.
      {"INFS", ByteVector(12, 0), [](const ModelNode* n) { EXPECT_EQ(n->m_state, 0x8u); }},
      {"INFZ", ByteWriter().Zeros(12).U32(0x1200).Bytes(), [](const ModelNode* n) { EXPECT_EQ(n->m_state, 0x1208u); }},
      {"RTYP", ByteWriter().U32(0x105).U32(0x207).Zeros(8).Bytes(),
       [](const ModelNode* n) {
         // The stored words are 0x105 and 0x207 and the node gets 5 and 7, their low bytes.
         EXPECT_EQ(n->m_group, 5);
         EXPECT_EQ(n->m_rtype2, 7);
       }},
      {"RTY2", ByteWriter().U32(3).U8(99).U32(9).Zeros(8).Bytes(),
       [](const ModelNode* n) {
         // RTY2 has an extra byte between its two words. The 99 must be passed over, or the second
         // word would be read one byte early.
         EXPECT_EQ(n->m_group, 3);
         EXPECT_EQ(n->m_rtype2, 9);
       }},
      {"BBOX", ByteWriter().Floats({-1, -2, -3, 1, 4, 5, 6, 1, 1.5f, 1.5f, 1.5f, 7}).Bytes(),
       [](const ModelNode* n) {
         EXPECT_EQ(n->m_bbox[0].y, -2.0f);
         EXPECT_EQ(n->m_bbox[1].z, 6.0f);
         EXPECT_EQ(n->m_bsphere.w, 7.0f);
       }},
      {"CAME", ByteWriter().U8(1).U8(2).U8(3).U8(4).U8(5).Bytes(),
       [](const ModelNode* n) {
         EXPECT_EQ(n->m_iscamera, 1);
         // The first byte goes to m_iscamera and the next four to m_camparam, so the fifth stored
         // byte is entry 3.
         EXPECT_EQ(n->m_camparam[3], 5);
       }},
      {"LIGT", LightBody("LIGT", {0.5f, 0.25f, 1, 30}, 2),
       [](const ModelNode* n) {
         EXPECT_EQ(n->m_lightcolor.y, 0.25f);
         EXPECT_EQ(n->m_lightkind, 2);
         // LIGT is written without a power, so this is the default; LIG2 and LIG3 are written with
         // 2.5.
         EXPECT_EQ(n->m_lightpower, 1.0f);
         EXPECT_EQ(n->m_lightparam.y, 45.0f);
         EXPECT_EQ(n->m_lightparam.w, 30.0f) << "the colour's fourth component";
       }},
      {"LIG2", LightBody("LIG2", {1, 1, 1, 8}, 3, 2.5f),
       [](const ModelNode* n) {
         EXPECT_EQ(n->m_lightpower, 2.5f);
         EXPECT_EQ(n->m_lightparam.w, 8.0f);
       }},
      {"LIG3", LightBody("LIG3", {1, 1, 1, 8}, 3, 2.5f, {9, 8, 7, 6}),
       [](const ModelNode* n) { EXPECT_EQ(n->m_lightparam.x, 9.0f); }},
      {"ALTT", ByteWriter().U32(255).Bytes(), [](const ModelNode* n) { EXPECT_EQ(n->m_alpharef, 255u); }},
      {"ALTT", ByteWriter().U32(256).Bytes(), [](const ModelNode* n) { EXPECT_EQ(n->m_alpharef, 0u); }},
      {"CDLO", ByteVector(6144, 0x5A),
       [](const ModelNode* n) {
         ASSERT_NE(n->m_cdl, nullptr);
         // The last of the 6144 bytes shows that the table was copied to its end.
         EXPECT_EQ(n->m_cdl[6143], 0x5A);
       }},
      {"IKNG", ByteWriter().Floats({-1, -2, -3, 0, 1, 2, 3, 0}).Bytes(),
       [](const ModelNode* n) {
         ASSERT_NE(n->m_ik, nullptr);
         EXPECT_EQ(n->m_ik->minAngle.z, -3.0f);
         EXPECT_EQ(n->m_ik->pull, 0.65f) << "defaults for what the chunk does not give";
       }},
      {"IKPW", ByteWriter().Floats({0.1f, 0.2f, 0.3f, 0.4f, 0.5f}).Bytes(),
       [](const ModelNode* n) {
         ASSERT_NE(n->m_ik, nullptr);
         EXPECT_EQ(n->m_ik->swingLimit, 0.4f);
         // IKPW has no angles, so the limit stays at its default of a quarter of pi. Either IK
         // chunk alone must create the IK data with defaults in the fields it lacks.
         EXPECT_EQ(n->m_ik->maxAngle.x, 0.7853982f);
       }},
      {"KANI", {}, [](const ModelNode* n) { EXPECT_EQ(n->m_anim, nullptr); }},
      {"XYZW", ByteVector(20, 1), [](const ModelNode* n) { EXPECT_EQ(n->m_alpharef, 0u); }},
  };
  for (const ChunkCase& c : cases) {
    SCOPED_TRACE(c.tag);
    ModelNode* root = NewRoot();
    // A fresh root for each case keeps values left by an earlier chunk from hiding a field that
    // was not written.
    ASSERT_EQ(Load(root, RootFile({{c.tag, c.body}, {"ZFNK", ByteWriter().U32(4).Bytes()}})), 1);
    c.check(root);
    EXPECT_EQ(root->m_zfunc, 4u) << "the next chunk is read where this one ends";
    ReleaseRoots();
  }
}

TEST_F(ModelReaderTest, InfoGivesNameMatrixFlagsAndFileNames) {
  ModelNode* root = NewRoot();
  It3Writer w;
  InfoSpec info{.name = std::string(60, 'n'), .attr = 0x1002, .hdrparam = 2.5f, .pass = 4};
  // Position 12 of the stored matrix must come back at position 12, so a transposed read would
  // show.
  info.local[12] = 5.0f;
  w.Chunk("INFO", InfoBody(info));
  ASSERT_EQ(Load(root, w.Bytes()), 1);
  EXPECT_EQ(std::string(root->m_name), std::string(43, 'n')) << "a 64-byte name cut to the node's field";
  EXPECT_EQ(root->m_local.m[12], 5.0f);
  EXPECT_EQ(root->m_attr, 0x1002u);
  EXPECT_EQ(root->m_hdrparam, 2.5f);
  EXPECT_EQ(root->m_pass, 4u);
  EXPECT_STREQ(root->m_file, "test");
  EXPECT_STREQ(root->m_motfile, "test");
}

TEST_F(ModelReaderTest, ChunksBeforeTheFirstInfoApplyToTheRoot) {
  ModelNode* root = NewRoot();
  It3Writer w;
  // ALTT is read before the root has its INFO. The INFO that follows must fill the same node and
  // must not reset the 9 already stored.
  w.Chunk("ALTT", ByteWriter().U32(9).Bytes()).Chunk("INFO", InfoBody({.name = "body"}));
  ASSERT_EQ(Load(root, w.Bytes()), 1);
  EXPECT_STREQ(root->m_name, "body");
  EXPECT_EQ(root->m_alpharef, 9u);
  EXPECT_EQ(root->m_numchild, 0) << "one INFO fills only the root";
}

// ---- linking ----

TEST_F(ModelReaderTest, ChildrenAreTheFirstUnclaimedNodesOfTheirNames) {
  ModelNode* root = NewRoot();
  It3Writer w;
  // Parents claim children in file order. The root takes left and right, left takes the first arm,
  // right takes the second arm and finds no third. A claimed node is not given to another parent,
  // so each node has one owner when the tree is released.
  w.Chunk("INFO", InfoBody({.name = "root"})).Chunk("CHID", ChildBody({"left", "right", "nowhere", "root"}));
  w.Chunk("INFO", InfoBody({.name = "left"})).Chunk("CHID", ChildBody({"arm", "left"}));
  w.Chunk("INFO", InfoBody({.name = "right"})).Chunk("CHID", ChildBody({"arm", "arm", "right"}));
  w.Chunk("INFO", InfoBody({.name = "arm", .pass = 1}));
  w.Chunk("INFO", InfoBody({.name = "arm", .pass = 2}));
  // Nobody names lost as a child, so it and the child it claims are dropped although the load
  // succeeds.
  w.Chunk("INFO", InfoBody({.name = "lost"})).Chunk("CHID", ChildBody({"found"}));
  w.Chunk("INFO", InfoBody({.name = "found"}));
  ASSERT_EQ(Load(root, w.Bytes()), 1);

  // Names that match nothing, the root and the node itself leave no gaps.
  ASSERT_EQ(root->m_numchild, 2);
  ModelNode* left = root->m_child[0];
  ModelNode* right = root->m_child[1];
  EXPECT_STREQ(left->m_name, "left");
  EXPECT_STREQ(right->m_name, "right");
  EXPECT_EQ(left->m_parent, root);
  ASSERT_EQ(left->m_numchild, 1);
  EXPECT_EQ(left->m_child[0]->m_pass, 1u) << "the first parent gets the first node of the name";
  ASSERT_EQ(right->m_numchild, 1) << "the second arm goes to the second parent; a third is not there";
  EXPECT_EQ(right->m_child[0]->m_pass, 2u);
  EXPECT_EQ(right->m_child[0]->m_parent, right);
  EXPECT_EQ(root->m_parent, nullptr);
  EXPECT_EQ(Child(root, "lost"), nullptr) << "a node no parent claims goes, with its own children";
}

// ---- sharing ----

ByteVector SharedFile(uint32_t attr) {
  // One child with one thing of each shared kind: a mesh, a key animation and baked matrices. The
  // attribute word decides whether the mesh may be shared.
  It3Writer w;
  w.Chunk("INFO", InfoBody({.name = "root"})).Chunk("CHID", ChildBody({"mesh"}));
  w.Chunk("INFO", InfoBody({.name = "mesh", .attr = attr}));
  w.Chunk("VPA5", VertexPackBody("VPA5", Packs("VPA5")));
  KeyAnimSpec anim;
  // Two keys with different values, because an animation that never moves would be dropped and
  // there would be nothing to share.
  anim.tracks[0] = {{.frame = 0, .value = {0, 0, 0, 0}, .kind = 4}, {.frame = 10, .value = {5, 0, 0, 0}, .kind = 4}};
  w.Chunk("KAN5", KeyAnimBody("KAN5", anim));
  // Three baked frames, read back as m_numanimat.
  w.Chunk("MANI", BakedBody("MANI", {{}, {}, {}}));
  return w.Bytes();
}

// Both loads use the same file name and node name, so the second finds the first's entries. It
// must take the existing pointers and raise each use count to 2 instead of building copies.
TEST_F(ModelReaderTest, ASecondLoadOfTheFileSharesMeshAnimationAndBakedMatrices) {
  ModelNode* first = NewRoot();
  ModelNode* second = NewRoot();
  const ByteVector file = SharedFile(0);
  ASSERT_EQ(Load(first, file), 1);
  ASSERT_EQ(Load(second, file), 1);
  const ModelNode* a = Child(first, "mesh");
  const ModelNode* b = Child(second, "mesh");
  ASSERT_NE(a->m_mesh, nullptr);
  EXPECT_EQ(a->m_mesh, b->m_mesh);
  EXPECT_EQ(a->m_anim, b->m_anim);
  EXPECT_EQ(a->m_animat, b->m_animat);
  EXPECT_EQ(b->m_numanimat, 3);
  EXPECT_EQ(SharedMeshAt(a->m_mesh->sharedIndex)->useCount, 2);
  EXPECT_EQ(SharedAnimAt(a->m_anim->sharedIndex)->useCount, 2);
  // m_motion points at the index of the baked data's shared entry, so it is dereferenced for the
  // lookup.
  EXPECT_EQ(SharedNodeDataAt(*a->m_motion)->useCount, 2);
  EXPECT_EQ(a->m_numvpack, -1) << "the CPU copies went once the mesh was set up";
  EXPECT_EQ(b->m_numvpack, -1);
  EXPECT_EQ(a->m_ready, 1);
  EXPECT_EQ(b->m_ready, 1);

  // Released in load order, the second keeps what it shares.
  ReleaseModel(first, 0);
  // The node a belonged to the released model, so from here on the checks go through b. The count
  // falls from 2 to 1 and the mesh itself must survive.
  EXPECT_EQ(SharedMeshAt(b->m_mesh->sharedIndex)->useCount, 1);
  EXPECT_EQ(b->m_mesh->partCount, 2);
}

TEST_F(ModelReaderTest, MeshFlag2GivesCollisionGeometryAMeshOfItsOwn) {
  // An entry freed before the shared one, so that the own mesh finds a free
  // entry to register in.
  ModelNode* earlier = NewRoot();
  // This mesh takes entry 0, which pushes the mesh of the next load to a later entry.
  ASSERT_EQ(Load(earlier, RootFile({{"VPA5", VertexPackBody("VPA5", Packs("VPA5"))}}, "earlier")), 1);
  ModelNode* first = NewRoot();
  ModelNode* second = NewRoot();
  const ByteVector file = SharedFile(kAttrCollisionGeometry);
  ASSERT_EQ(Load(first, file, kKeepMeshFlags), 1);
  // The release has to stand between the two loads. Done sooner, the first model would take entry
  // 0 itself; done later, the second would find no freed entry in front of the shared one.
  ReleaseModel(earlier, 0);
  ASSERT_EQ(Load(second, file, kKeepMeshFlags), 1);
  const ModelNode* a = Child(first, "mesh");
  const ModelNode* b = Child(second, "mesh");
  ASSERT_NE(b->m_mesh, nullptr);
  EXPECT_NE(a->m_mesh, b->m_mesh);
  EXPECT_NE(a->m_vpack, b->m_vpack);
  EXPECT_EQ(b->m_numvpack, 2) << "collision geometry read with mesh flag 2 keeps its packs";
  // The own mesh's entry carries its key, so no later lookup takes it for a
  // free one.
  ASSERT_EQ(b->m_mesh->sharedIndex, 0);
  // The key is the file name, test, followed by the node name, mesh. It equals the key of the
  // first model's entry, yet both entries must stand side by side with a count of 1.
  EXPECT_STREQ(SharedMeshAt(0)->key, "testmesh");
  EXPECT_EQ(SharedMeshAt(0)->useCount, 1);
  EXPECT_EQ(SharedMeshAt(a->m_mesh->sharedIndex)->useCount, 1);
  EXPECT_EQ(a->m_anim, b->m_anim) << "only the mesh is the node's own";
}

// ---- animation ----

TEST_F(ModelReaderTest, AnAnimationThatNeverMovesIsDroppedUnlessItIsACameras) {
  struct Case {
    const char* name;
    // Goes into the first option byte of the chunk. Switched on, it keeps even an animation with a
    // single key.
    uint8_t colourMulOn;
    int secondKeyFrame;  // -1: one key
    bool kept;
  } cases[] = {
      {"prop", 0, -1, false},
      {"camera01", 0, -1, true},
      {"CDL05-camera", 0, -1, true},
      {"prop", 1, -1, true},
      {"prop", 0, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.colourMulOn) + " " + std::to_string(c.secondKeyFrame));
    KeyAnimSpec anim;
    anim.options[0] = c.colourMulOn;
    // One key cannot move anything, so by itself this track gives no reason to keep the animation.
    anim.tracks[0] = {{.frame = 0, .value = {1, 2, 3, 0}, .kind = 4}};
    if (c.secondKeyFrame >= 0) anim.tracks[0].push_back({.frame = c.secondKeyFrame, .value = {4, 5, 6, 0}, .kind = 4});
    // The rotation has one identity key in all cases, which leaves the outcome to the name, the
    // option and the second translation key.
    anim.tracks[1] = {{.frame = 0, .value = {0, 0, 0, 1}, .kind = 4}};
    ModelNode* root = NewRoot();
    ASSERT_EQ(Load(root, RootFile({{"KAN5", KeyAnimBody("KAN5", anim)}}, c.name)), 1);
    EXPECT_EQ(root->m_anim != nullptr, c.kept);
    // A dropped animation must also give back its shared entry, or the table would fill with
    // entries no node uses.
    EXPECT_EQ(UsedSharedEntries(), c.kept ? 1 : 0);
    ReleaseRoots();
  }
}

// ---- textures ----

TEST_F(ModelReaderTest, ATextureAlreadyLoadedIsSkippedByItsSize) {
  // With wall already present, the reader must not decode the chunk's body, which is 100 filler
  // bytes instead of a texture file. It has to step over them by the stored size to reach floor
  // and ALTT.
  const TexSlot preloaded = MakeTexture("wall");
  ModelNode* root = NewRoot();
  ASSERT_EQ(Load(root, RootFile({{"TEXI", TextureBody("wall", ByteVector(100, 0xEE))},
                                 {"TEXI", TextureBody("floor", SmallItp())},
                                 {"ALTT", ByteWriter().U32(7).Bytes()}})),
            1);
  EXPECT_EQ(root->m_alpharef, 7u) << "reading goes on after each texture's data";
  const LoadedTextureList& list = GetLoadedTextureList();
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.slot[0], preloaded);
  // One reference comes from MakeTexture and one from the load.
  EXPECT_EQ(tex_->refs_[preloaded], 2) << "a shared texture gains a reference";
  EXPECT_EQ(list.slot[1], g_texMgr->FindByName("floor"));
  // Drops the reference the test took with MakeTexture. The one the loader took is listed in its
  // own texture list.
  g_texMgr->Release(preloaded, 0);
}

TEST_F(ModelReaderTest, TexturesBeyondTheLoadersListAreNotLoaded) {
  It3Writer w;
  w.Chunk("INFO", InfoBody({.name = "root"}));
  const ByteVector itp = SmallItp();
  // Two more than the list holds: t0 to t127 fill its 128 places, t128 and t129 find none.
  for (int i = 0; i < 130; ++i) w.Chunk("TEXI", TextureBody("t" + std::to_string(i), itp));
  w.Chunk("ZFNK", ByteWriter().U32(2).Bytes());
  ModelNode* root = NewRoot();
  ASSERT_EQ(Load(root, w.Bytes()), 1);
  EXPECT_EQ(GetLoadedTextureList().count, 128);
  EXPECT_EQ(g_texMgr->FindByName("t127"), GetLoadedTextureList().slot[127]);
  EXPECT_EQ(g_texMgr->FindByName("t128"), -1) << "no reference the loader could not drop";
  // Textures that are not loaded still have to be stepped over, or this last chunk would be
  // missed.
  EXPECT_EQ(root->m_zfunc, 2u);
}

// ---- limits ----

TEST_F(ModelReaderTest, TheThousandAndTwentyFourthInfoMustEndTheFile) {
  It3Writer w;
  for (int i = 0; i < 1024; ++i) w.Chunk("INFO", InfoBody({.name = "n" + std::to_string(i)}));
  ModelNode* root = NewRoot();
  // Exactly 1024 nodes with nothing after them is still a good file. Only the first becomes the
  // root; the others are claimed by no parent.
  EXPECT_EQ(Load(root, w.Bytes()), 1);
  // Added to the same writer, so the second file differs from the first by this one trailing
  // chunk.
  w.Chunk("ZFNK", ByteWriter().U32(2).Bytes());
  ModelNode* other = NewRoot();
  EXPECT_EQ(Load(other, w.Bytes()), 0);
  // The first INFO of the file would have named the node n0. Finding the name from NewRoot shows
  // that the failure undid what had already been read.
  EXPECT_STREQ(other->m_name, "root") << "the failed read leaves the root empty";
}

TEST_F(ModelReaderTest, AnEmptyPackChunkLeavesTheOpenBox) {
  ModelNode* root = NewRoot();
  ASSERT_EQ(Load(root, RootFile({{"VPA5", VertexPackBody("VPA5", {})}})), 1);
  // The box starts inside out, with its minimum at 999999 and its maximum at -999999, so that the
  // first vertex would replace both. Without vertices it stays that way, and code using the bounds
  // must expect it.
  EXPECT_EQ(root->m_bbox[0].x, 999999.0f);
  EXPECT_EQ(root->m_bbox[1].z, -999999.0f);
  EXPECT_EQ(root->m_ready, 0) << "a node without packs is never drawn";
}

// ---- bones ----

TEST_F(ModelReaderTest, BoneChunksFillTheBoneSet) {
  std::vector<std::string> skeleton;
  for (int i = 0; i < 68; ++i) skeleton.push_back("skel" + std::to_string(i));
  // Three bones but 68 skeleton names, so the versions that store the full name table can be told
  // from BON3, which stores one name for each bone.
  const BoneSpec spec{.owner = "Bip01", .bones = {"Bip01 L", "Bip01 R", "Bip01 Head"}, .skeleton = skeleton,
                      .capacity = 5};
  for (const char* tag : {"BONE", "BON2", "BON3"}) {
    // A read from memory and a read from disk must give the same bone set.
    for (Source source : {Source::kMemory, Source::kDisk}) {
      SCOPED_TRACE(tag);
      ModelNode* root = NewRoot();
      ASSERT_EQ(Load(root, RootFile({{tag, BoneBody(tag, spec)}}), 0, source), 1);
      BoneSet* set = AsBoneSet(root->m_bone);
      ASSERT_NE(set, nullptr);
      const bool third = std::string(tag) == "BON3";
      // Only BON3 takes its capacity from the file. The older two report 64 even though the spec
      // says 5.
      EXPECT_EQ(set->capacity, third ? 5 : 64);
      EXPECT_EQ(set->boneCount, 3);
      EXPECT_STREQ(set->ownerName, "Bip01");
      EXPECT_STREQ(set->boneName[2], "Bip01 Head");
      EXPECT_STREQ(set->skelName[2], "skel2");
      if (third)
        EXPECT_STREQ(set->skelName[3], "") << "as many skeleton names as bones";
      else
        EXPECT_STREQ(set->skelName[67], "skel67") << "all 68 skeleton names";
      ReleaseRoots();
    }
  }
}

TEST_F(ModelReaderTest, MoreBonesThanTheSetHoldsIsDamage) {
  // One more than fits. The limit is 68 bones, not the 64 a BONE chunk reports as its capacity.
  std::vector<std::string> bones(69, "b");
  ModelNode* root = NewRoot();
  EXPECT_EQ(Load(root, RootFile({{"BONE", BoneBody("BONE", {.owner = "o", .bones = bones})}})), 0);
  EXPECT_EQ(root->m_bone, nullptr);
  bones.pop_back();
  // The same root is loaded again after the failed read, which works only if the failure left it
  // empty.
  EXPECT_EQ(Load(root, RootFile({{"BONE", BoneBody("BONE", {.owner = "o", .bones = bones})}})), 1);
}

// ---- vertex packs, key tracks and materials in every chunk version ----

TEST_F(ModelReaderTest, EveryVertexPackChunkGivesTheSamePacks) {
  const Geometry g;
  for (const char* tag : {"VPAC", "VPA2", "VPA4", "VPA5", "VPA6", "VPA7", "VPA8", "VPA9"}) {
    SCOPED_TRACE(tag);
    ModelNode* root = NewRoot();
    It3Writer w;
    w.Chunk("INFO", InfoBody({.name = "body", .attr = kCollisionAttr}));
    // Two materials, because the packs refer to indices 1 and 0.
    w.Chunk("MAT3", MaterialBody("MAT3", {{.name = "a"}, {.name = "b"}}));
    // With a bone set the packs keep their palettes.
    w.Chunk("BON3", BoneBody("BON3", {.owner = "o", .bones = {"b"}, .capacity = 2}));
    w.Chunk(tag, VertexPackBody(tag, Packs(tag)));
    ASSERT_EQ(Load(root, w.Bytes(), kKeepMeshFlags), 1);
    ASSERT_EQ(root->m_numvpack, 2);
    // VPAC and VPA2 give a palette count of 0, yet entry 1 is expected to be 2 for them too. The
    // count, not the entries, tells whether a pack has a palette.
    const bool with_palette = std::string(tag) != "VPAC" && std::string(tag) != "VPA2";
    for (int p = 0; p < 2; ++p) {
      const VertexPack& pack = root->m_vpack[p];
      const VertexPackIndex& list = root->m_vpackindex[p];
      ASSERT_EQ(pack.vertexCount, static_cast<int32_t>(g.positions[p].size()));
      EXPECT_EQ(pack.material, g.material[p]);
      EXPECT_EQ(pack.paletteCount, with_palette ? 2 : 0);
      EXPECT_EQ(pack.palette[1], 2) << "stored three times over, or as it is in a pack block";
      for (int v = 0; v < pack.vertexCount; ++v) EXPECT_EQ(PositionOf(pack, v).x, g.positions[p][v][0]);
      ASSERT_EQ(list.count, static_cast<int32_t>(g.indices[p].size()));
      for (int i = 0; i < list.count; ++i) EXPECT_EQ(IndexAt(&list, i), g.indices[p][i]);
    }
    // The box must cover both packs: x 2 and z 1 occur only in the second.
    EXPECT_EQ(root->m_bbox[1].x, 2.0f) << "bounds from the packs";
    EXPECT_EQ(root->m_bbox[1].z, 1.0f);
    ASSERT_NE(root->m_mesh, nullptr);
    EXPECT_EQ(root->m_mesh->partCount, 2);
    // The first pack uses material 1, so the mesh parts must follow the order of the packs.
    EXPECT_EQ(root->m_mesh->materialIndex[0], 1);
    ReleaseRoots();
  }
}

TEST_F(ModelReaderTest, EveryKeyChunkGivesItsTracks) {
  KeyAnimSpec anim;
  // The first two options are on and are read back as colourMulOn and colourMulInherit.
  anim.options = {1, 1, 0, 0, 0};
  // Stored out of order; the first stored key carries the loop bit and the
  // parameter word.
  anim.tracks[0] = {{.frame = 0, .value = {1, 2, 3, 0}, .kind = 0x84, .param = 14 | 15 << 5},
                    {.frame = 10, .value = {4, 5, 6, 0}, .kind = 0x04},
                    {.frame = 5, .value = {7, 8, 9, 0}, .kind = 0x10}};
  // Kind 0x20 must become track kind 7 in KAN5 and KAN6, while KAN4 leaves the track kind at 0.
  anim.tracks[1] = {{.frame = 0, .value = {0, 0, 0, 1}, .kind = 0x20}, {.frame = 5, .value = {0, 0, 1, 0}, .kind = 0x20}};
  const struct {
    const char* tag;
    // The first key stores 0x84. KAN5 and KAN6 keep only its loop bit 0x80 here, KAN4 keeps the
    // whole byte.
    uint32_t flags;
    int32_t rotationKind;
    float tension;
    float bias;
  } cases[] = {
      {"KAN4", 0xFFFFFF84u, 0, 0.0f, 0.0f},  // the first key's whole kind byte, sign-extended
      {"KAN5", 0x80u, 7, 0.0f, 0.0f},
      {"KAN6", 0x80u, 7, 0.1f, 0.2f},
      {"KAN7", 0u, 0, 0.0f, 0.0f},  // flags and kind from the track block
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    ModelNode* root = NewRoot();
    ASSERT_EQ(Load(root, RootFile({{c.tag, KeyAnimBody(c.tag, anim)}})), 1);
    ASSERT_NE(root->m_anim, nullptr);
    const NodeAnim* a = root->m_anim;
    EXPECT_EQ(a->colourMulOn, 1);
    EXPECT_EQ(a->colourMulInherit, 1);
    ASSERT_EQ(a->translation.count, 3);
    // The keys are stored as frames 0, 10, 5 and sorted to 0, 5, 10. Entry 1 is thus the third
    // stored key with mode 0x10, and entry 2 the second with value y 5 and mode 4. Value and mode
    // have to move with their frame.
    EXPECT_EQ(a->translation.keys[1].frame, 5) << "keys in frame order";
    EXPECT_EQ(a->translation.keys[2].value.y, 5.0f);
    EXPECT_EQ(a->translation.keys[2].mode, 4u);
    EXPECT_EQ(a->translation.keys[1].mode, 0x10u);
    EXPECT_EQ(a->translation.flags, c.flags);
    EXPECT_EQ(a->rotation.kind, c.rotationKind);
    EXPECT_EQ(a->rotation.count, 2);
    EXPECT_FLOAT_EQ(a->translation.keys[2].tcb.x, c.tension) << "one parameter word for the whole track";
    EXPECT_FLOAT_EQ(a->translation.keys[2].tcb.z, c.bias);
    ReleaseRoots();
  }
}

TEST_F(ModelReaderTest, EveryMaterialChunkGivesItsMaterials) {
  // The record and the block below describe the same material in two layouts. The record's flag
  // word 0x06 must come out as blend 1, which the block stores directly, and its long texture name
  // must come out as the first nine characters.
  const MaterialRecordSpec record{.name = "skin",
                                  .textures = {"body_tex_long", "", "", "spec"},
                                  .flags0 = 0x06,
                                  .drawValue5 = 7};
  const MaterialBlockSpec block{.blend = 1,
                                .drawValues = {0, 0, 0, 0, 7},
                                .stageCount = 4,
                                .name = "skin",
                                .nameLength = 64,
                                .textures = {"body_tex_", "", "", "spec"},
                                .textureStride = 32};
  const struct {
    const char* tag;
    // MATE and MAT2 do not bring the value 7 to the node and leave 255.
    uint32_t drawValue5;
  } cases[] = {{"MATE", 255}, {"MAT2", 255}, {"MAT3", 7}, {"MAT4", 7}, {"MAT5", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const ByteVector body =
        std::string(c.tag) == "MAT5" ? Mat5Body({block, block}, 420) : MaterialBody(c.tag, {record, record});
    ModelNode* root = NewRoot();
    ASSERT_EQ(Load(root, RootFile({{c.tag, body}})), 1);
    ASSERT_EQ(root->m_nummaterial, 2);
    const ModelMaterial& m = root->m_material[1];
    EXPECT_STREQ(m.name, "skin");
    EXPECT_STREQ(m.textureName[0], "body_tex_");
    EXPECT_STREQ(m.textureName[3], "spec");
    EXPECT_EQ(m.part.blend, 1u);
    EXPECT_EQ(m.part.drawValues[4], c.drawValue5);
    EXPECT_EQ(m.part.stages[2].texture, -1) << "no slot is set by the reader";
    ReleaseRoots();
  }
}

TEST_F(ModelReaderTest, MeshChunksAreNotReadForBonesOrCollisionVolumes) {
  // The first two nodes are ruled out by name alone, the last two by attribute alone. The chunks
  // are stepped over, so the load still succeeds with no material and no mesh.
  for (InfoSpec info : {InfoSpec{.name = "Bone_arm"}, InfoSpec{.name = "bip01"}, InfoSpec{.name = "box", .attr = 0x200},
                        InfoSpec{.name = "hidden", .attr = 0x20}}) {
    SCOPED_TRACE(info.name);
    It3Writer w;
    w.Chunk("INFO", InfoBody(info)).Chunk("MAT3", MaterialBody("MAT3", {{.name = "m"}}));
    w.Chunk("VPA5", VertexPackBody("VPA5", Packs("VPA5")));
    ModelNode* root = NewRoot();
    ASSERT_EQ(Load(root, w.Bytes()), 1);
    EXPECT_EQ(root->m_material, nullptr);
    EXPECT_EQ(root->m_mesh, nullptr);
    ReleaseRoots();
  }
}

// ---- plug-ins and the collision tree ----

TEST_F(ModelReaderTest, PlugInChunksFillTheirSlots) {
  for (const char* tag : {"PLUG", "PLU2", "PLG2", "PLU3"}) {
    SCOPED_TRACE(tag);
    ModelNode* root = NewRoot();
    // Two entries with a gap before, between and around them show that data is placed by its slot
    // number and not by its position in the chunk. Their sizes differ, so the second is found only
    // if the first is stepped over correctly.
    ASSERT_EQ(Load(root, RootFile({{tag, PlugBody(tag, {{.slot = 6, .tag = 323123, .data = PlugData(40, 3)},
                                                        {.slot = 15, .tag = 9, .data = PlugData(8)}})}})),
              1);
    EXPECT_EQ(root->m_plugtag[6], 323123u);
    ASSERT_NE(root->m_plugdata[6], nullptr);
    // The last of the 40 bytes, so the data was copied to its end.
    EXPECT_EQ(root->m_plugdata[6][39], 3);
    EXPECT_EQ(root->m_plugtag[15], 9u);
    EXPECT_EQ(root->m_plugdata[0], nullptr);
    ReleaseRoots();
  }
}

// Two triangles under a root with two leaves.
ByteVector TwoLeafTree(uint16_t secondChild = 2, uint16_t lastIndex = 1) {
  // The defaults make a valid tree of three nodes and two items. The damage cases change one
  // argument: a second child of 3 is past nodes 0 to 2, a second child of 0 leads back to the root
  // and would make a walk endless, and a last index of 2 is past items 0 and 1.
  std::vector<TreeItemSpec> items(2);
  items[1].vertex[2] = {1, 2, 3};
  const std::vector<TreeNodeSpec> nodes = {
      {.child0 = 1, .child1 = secondChild}, {.itemCount = 1, .firstItem = 0}, {.itemCount = 1, .firstItem = 1}};
  return ColTreeBody(items, nodes, {0, lastIndex});
}

TEST_F(ModelReaderTest, TheCollisionTreeIsReadIntoOneBlock) {
  ModelNode* root = NewRoot();
  ASSERT_EQ(Load(root, RootFile({{"ATRE", TwoLeafTree()}}, "CAwall"), kKeepMeshFlags), 1);
  const CVPITRoot* tree = root->m_coltree;
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->itemCount, 2);
  EXPECT_EQ(tree->nodeCount, 3);
  // The nodes start straight after the two items of 76 bytes, at byte 152, so items and nodes
  // share one allocation and must not be freed separately.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(tree->nodes), reinterpret_cast<const uint8_t*>(tree->items) + 2 * 76);
  EXPECT_EQ(tree->items[1].vertex[2][2], 3.0f);
  EXPECT_EQ(tree->nodes[0].child[1], 2);
  EXPECT_EQ(tree->index[1], 1);

  ModelNode* plain = NewRoot();
  ASSERT_EQ(Load(plain, RootFile({{"ATRE", TwoLeafTree()}}, "wall")), 1);
  EXPECT_EQ(plain->m_coltree, nullptr) << "a node that is no collision node drops its tree";
}

// ---- damage ----

TEST_F(ModelReaderTest, AFileCutAnywhereButBetweenChunksFails) {
  It3Writer w;
  w.Chunk("INFO", InfoBody({.name = "root"})).Chunk("CHID", ChildBody({"mesh"}));
  w.Chunk("BON2", BoneBody("BON2", {.owner = "o", .bones = {"b"}}));
  w.Chunk("INFO", InfoBody({.name = "mesh"})).Chunk("MAT4", MaterialBody("MAT4", {{.name = "m"}}));
  w.Chunk("VPA8", VertexPackBody("VPA8", Packs("VPA8")));
  KeyAnimSpec anim;
  // Two keys with different values, so the animation is kept and its clean-up is covered as well.
  anim.tracks[0] = {{.frame = 0, .value = {1, 0, 0, 0}}, {.frame = 4, .value = {2, 0, 0, 0}}};
  w.Chunk("KAN7", KeyAnimBody("KAN7", anim)).Chunk("ATRE", TwoLeafTree());
  const ByteVector& file = w.Bytes();
  const std::vector<size_t>& starts = w.ChunkStarts();
  for (size_t cut = 1; cut <= file.size(); ++cut) {
    // A file that ends where a chunk starts holds only whole chunks, so it counts as complete even
    // if later nodes are missing. A cut at any other byte must fail.
    const bool boundary = cut == file.size() || std::find(starts.begin(), starts.end(), cut) != starts.end();
    ModelNode* root = NewRoot();
    // Measured after NewRoot, so the root's own memory is not counted as left behind.
    const uint32_t free_before = GetMemHeap().FreeBytes();
    ASSERT_EQ(Load(root, ByteVector(file.begin(), file.begin() + static_cast<ptrdiff_t>(cut))), boundary ? 1 : 0)
        << "cut at " << cut;
    // Compared only after a failure, because a good load rightly holds memory until ReleaseRoots.
    if (!boundary) {
      ASSERT_EQ(GetMemHeap().FreeBytes(), free_before) << "cut at " << cut;
      ASSERT_EQ(UsedSharedEntries(), 0) << "cut at " << cut;
    }
    ReleaseRoots();
  }
}

TEST_F(ModelReaderTest, DamagedChunksFailTheReadAndLeaveNothingBehind) {
  PackSpec bad_index = Packs("VPA5")[1];
  // Valid indices are 0 to 2, so this is the first one out of range.
  bad_index.indices[2] = 3;  // the pack has three vertices
  PackSpec short_strip = Packs("VPA6")[1];
  // A strip of n vertices gives (n - 2) x 3 indices: three vertices give 3, and 6 would need a
  // fourth.
  short_strip.indexCount = 6;  // two triangles from three vertices
  PackSpec outside_block = Packs("VPA9")[0];
  // Four vertices of 20 bytes need 80, which is what is there. The size claims one byte more.
  outside_block.block = PackBlockBytes({.vertexCount = 4, .mask = 0x41, .data = ByteVector(80, 0), .dataBytes = 81});
  PackSpec narrow_block = Packs("VPA9")[0];
  // The opposite case: 60 bytes lie inside the block but cover only three of the four vertices.
  narrow_block.block = PackBlockBytes({.vertexCount = 4, .mask = 0x41, .data = ByteVector(80, 0), .dataBytes = 60});
  // The first pack's packed vertices follow the count, a word and the record.
  const ByteVector bad_stream = WithStoredWord(VertexPackBody("VPA2", Packs("VPA2")), 4 + 4 + 112, 10);
  KeyAnimSpec three_keys_stored_two;
  three_keys_stored_two.tracks[0] = {{.frame = 0}, {.frame = 1}};
  KeyAnimSpec long_block;
  long_block.tracks[0] = {{.frame = 0}};
  // The block holds one key and claims two.
  long_block.blocks[0] = TrackBlockSpec{.keys = {{}}, .keyCount = 2};

  // Each body breaks one rule, often by the smallest step: 65 children against a limit of 64, or a
  // plug-in of four bytes whose size word says 9. A child count of 200 is negative as a signed
  // byte, -56, so a check for the upper limit alone would let it through.
  const struct {
    const char* what;
    const char* tag;
    ByteVector body;
  } cases[] = {
      {"child count above 64", "CHID", ChildBody(std::vector<std::string>(65, "c"))},
      {"child count read as negative", "CHID", ChildBody({}, 200)},
      {"child records past the chunk", "CHID", ChildBody({"a"}, 2)},
      {"more packs than a node holds", "VPA5", WithStoredWord(VertexPackBody("VPA5", Packs("VPA5")), 0, 40000)},
      {"vertex index past its pack", "VPA5", VertexPackBody("VPA5", {bad_index})},
      {"strip walk past its pack", "VPA6", VertexPackBody("VPA6", {short_strip})},
      {"pack block data past the block", "VPA9", VertexPackBody("VPA9", {outside_block})},
      {"pack block data short of its vertices", "VPA9", VertexPackBody("VPA9", {narrow_block})},
      {"damaged packed vertices", "VPA2", bad_stream},
      {"vertex total below the vertices", "VPA4", WithStoredWord(VertexPackBody("VPA4", Packs("VPA4")), 4, 100)},
      {"material count past the chunk", "MAT3", WithStoredWord(MaterialBody("MAT3", {{.name = "m"}}), 0, 2)},
      {"key count past the chunk", "KAN5", WithStoredWord(KeyAnimBody("KAN5", three_keys_stored_two), 0, 3)},
      {"track block keys past the block", "KAN7", KeyAnimBody("KAN7", long_block)},
      {"baked frames past the chunk", "MANI", WithStoredWord(BakedBody("MANI", {{}}), 0, 2)},
      {"bones past the set", "BON3", BoneBody("BON3", {.owner = "o", .bones = {"a", "b", "c"}, .capacity = 0,
                                                       .boneCount = 5})},
      {"plug-in size word above its size", "PLUG", PlugBody("PLUG", {{.slot = 1, .data = {9, 0, 0, 0}}})},
      {"plug-in smaller than its size word", "PLG2", PlugBody("PLG2", {{.slot = 1, .data = {1, 0}}})},
      {"tree child past the nodes", "ATRE", TwoLeafTree(3)},
      {"tree child back to the root", "ATRE", TwoLeafTree(0)},
      {"tree item past the items", "ATRE", TwoLeafTree(2, 2)},
      {"unpacked size not the one expected", "MAN2", WithStoredWord(BakedBody("MAN2", {{}}), 0, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModelNode* root = NewRoot();
    // The damage comes in the third node, after CAbody has already taken materials and a mesh. The
    // root does not name CTsecond as a child, so the clean-up must also reach nodes that hang on
    // no parent.
    It3Writer w;
    w.Chunk("INFO", InfoBody({.name = "root"})).Chunk("CHID", ChildBody({"CAbody"}));
    w.Chunk("INFO", InfoBody({.name = "CAbody"})).Chunk("MAT3", MaterialBody("MAT3", {{.name = "m"}}));
    w.Chunk("VPA5", VertexPackBody("VPA5", Packs("VPA5")));
    w.Chunk("INFO", InfoBody({.name = "CTsecond"})).Chunk(c.tag, c.body);
    // The baseline has to be taken after the file is built and the root made, directly before the
    // load.
    const uint32_t free_before = GetMemHeap().FreeBytes();
    EXPECT_EQ(Load(root, w.Bytes()), 0);
    EXPECT_EQ(GetMemHeap().FreeBytes(), free_before);
    EXPECT_EQ(UsedSharedEntries(), 0);
    EXPECT_STREQ(root->m_name, "root");
    // The failure must also leave no half-linked child behind.
    EXPECT_EQ(root->m_numchild, 0);
    ReleaseRoots();
  }
}

// Unlike the damaged chunks above, names that do not fit do not fail the load. The drawing values
// before them are still good and are kept, and the name is left empty.
TEST_F(ModelReaderTest, AMaterialBlockWithoutWholeNamesKeepsItsPartOnly) {
  const struct {
    const char* what;
    MaterialBlockSpec spec;
    // Size of one block in bytes. In the last case four names of 40 bytes take 160, more than the
    // 128 of the full material test, while the block is 20 bytes smaller than there.
    uint32_t size;
  } cases[] = {
      {"name length 0", {.blend = 2, .stageCount = 1, .name = "m", .nameLength = 0}, 320},
      {"stride 0", {.blend = 2, .stageCount = 1, .name = "m", .textureStride = 0}, 320},
      {"names past the block", {.blend = 2, .stageCount = 4, .name = "m", .textureStride = 40}, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModelNode* root = NewRoot();
    ASSERT_EQ(Load(root, RootFile({{"MAT5", Mat5Body({c.spec}, c.size)}})), 1);
    ASSERT_EQ(root->m_nummaterial, 1);
    EXPECT_EQ(root->m_material[0].part.blend, 2u);
    EXPECT_STREQ(root->m_material[0].name, "");
    ReleaseRoots();
  }
}

}  // namespace
