/*
 * Covers what happens to a model node between loading and drawing: whether its mesh is read and
 * made ready, when its CPU vertex copies may go, and which state and shadow bits it gets. The
 * loading tests write a small model in memory with MeshFile and pass it to Load, which also
 * prepares it; the others set fields on bare nodes and call the function under test directly. The
 * shadow mode is read from the host settings during the call, so a test has to set it first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/device/mesh_obj.h"
#include "model/mesh_prep.h"
#include "model/node_kinds.h"
#include "model/shadow_flags.h"
#include "model/shared_tables.h"
#include "tests/model/model_file_fixture.h"

namespace {

using MeshPrepTest = ModelFileTest;

// Builds a model file of one node with a single triangle. INFO comes before VPA5 because the name
// and attributes it carries decide whether the vertex pack is read at all.
ByteVector MeshFile(const char* name, uint32_t attr) {
  PackSpec pack;
  pack.compact = {{.pos = {0, 0, 0}}, {.pos = {1, 0, 0}}, {.pos = {0, 1, 0}}};
  pack.indices = {0, 1, 2};
  It3Writer w;
  w.Chunk("INFO", InfoBody({.name = name, .attr = attr})).Chunk("VPA5", VertexPackBody("VPA5", {pack}));
  return w.Bytes();
}

TEST_F(MeshPrepTest, OnlyDrawableNodesWithPacksAreMadeReady) {
  host_.settings[kSettingShadowMode] = 2;
  const struct {
    const char* what;
    const char* name;
    uint32_t attr;
    bool ready;
    bool read;
  } cases[] = {
      {"a mesh", "body", 0, true, true},
      {"collision-only, read for its name", "CAfloor", 0x24, false, true},
      {"hidden, not read", "floor", 0x20, false, false},
      {"a collision volume, not read", "Cbox", 0x400, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModelNode* root = NewRoot();
    ASSERT_EQ(Load(root, MeshFile(c.name, c.attr), 2), 1);
    EXPECT_EQ(root->m_ready, c.ready ? 1 : 0);
    // Stops the test on a mismatch, so that the mesh pointer is not followed below when it is
    // null.
    ASSERT_EQ(root->m_mesh != nullptr, c.read);
    if (c.read) {
      EXPECT_EQ(root->m_mesh->setUp, c.ready ? 1 : 0);
    }
    EXPECT_NE(root->m_attr & 0x40000000u, 0u) << "shadow flags come, prepared or not";
    ReleaseRoots();
  }
}

// Bones and collision nodes are never drawn: both 0x20 and 0x04, or any
// volume kind of 0xE00; either bit of 0x24 alone does not count.
TEST_F(MeshPrepTest, TheDrawableTestTurnsAwayBonesAndCollisionNodes) {
  const struct {
    uint8_t bone;
    uint32_t attr;
    int drawable;
  } cases[] = {
      {0, 0, 1},     {1, 0, 0},     {0, 0x24, 0},  {0, 0x20, 1},  {0, 0x04, 1},  {0, 0x200, 0},
      {0, 0x400, 0}, {0, 0x800, 0}, {0, 0x100, 1}, {0, 0x1000, 1}, {0, 0x2C, 0}, {1, 0x20, 0},
  };
  // No mesh is loaded here, so the answer rests on the bone mark and the attributes. 0x2C holds
  // both 0x20 and 0x04 and is turned away, while 0x100 and 0x1000 lie outside 0xE00 and pass. The
  // hidden node of the test above also passes this check; it stays unready for want of a mesh.
  for (const auto& c : cases) {
    ModelNode* node = NewRoot();
    node->m_isbone = c.bone;
    node->m_attr = c.attr;
    EXPECT_EQ(IsDrawableMeshNode(node), c.drawable) << int(c.bone) << " " << std::hex << c.attr;
  }
  ReleaseRoots();
}

TEST_F(MeshPrepTest, CpuCopiesGoOnlyWhileTheMeshHasOneUser) {
  ModelNode* root = NewRoot();
  ASSERT_EQ(Load(root, MeshFile("Cbody", 0x4), 2), 1);
  ASSERT_EQ(root->m_numvpack, 1) << "collision geometry kept with mesh flag 2";
  SharedMeshEntry* entry = SharedMeshAt(root->m_mesh->sharedIndex);
  ASSERT_NE(entry, nullptr);
  // Stands in for a second node sharing the mesh. Node and shared entry refer to the same packs,
  // so freeing them now would take them from the other user.
  ++entry->useCount;
  ReleaseCpuVertexData(root);
  EXPECT_EQ(root->m_numvpack, 1) << "another user still shares the packs";
  --entry->useCount;
  ReleaseCpuVertexData(root);
  // -1 marks packs that were released, as distinct from a count of 0, and has to appear on the
  // node and on the shared entry alike.
  EXPECT_EQ(root->m_numvpack, -1);
  EXPECT_EQ(root->m_vpack, nullptr);
  EXPECT_EQ(entry->packCount, -1);
  EXPECT_EQ(entry->packs, nullptr);
  // A later user prepares from the registered buffers.
  root->m_ready = 0;
  // m_ready was cleared by hand, so the 1 checked next can come from nowhere but this call, which
  // no longer has CPU packs to work from.
  EXPECT_EQ(PrepareModelBuffers(root, 0, 0, 0), 1);
  EXPECT_EQ(root->m_ready, 1);
}

TEST_F(MeshPrepTest, LocalIdentityAndHoldFirstStates) {
  const struct {
    const char* file;
    const char* name;
    // The name rule depends on the file: "gim02b" holds in mp4302 but not in mp4308, which takes
    // "gim02". Case counts, as "Gim02b" shows.
    bool holds;
  } cases[] = {{"mp4308", "gim02", true}, {"mp4308", "gim02b", false}, {"mp6136", "xgimy", true},
               {"mp4302", "gim02b", true}, {"mp4302", "Gim02b", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + "/" + c.name);
    ModelNode* node = NewRoot();
    CopyCut(node->m_file, c.file);
    CopyCut(node->m_name, c.name);
    // Set beforehand so that the mask check below can see it cleared while the local identity bit
    // is set. Both happen even though the node has no mesh and the call returns 0.
    node->m_state = kStateWorldDone;
    EXPECT_EQ(PrepareModelBuffers(node, 0, 0, 0), 0) << "nothing to prepare";
    EXPECT_EQ((node->m_state & kStateHoldFirst) != 0, c.holds);
    EXPECT_EQ(node->m_state & (kStateLocalIdentity | kStateWorldDone), kStateLocalIdentity);
  }
  ModelNode* moved = NewRoot();
  // One element away from the identity, here the y translation, is enough to lose the state.
  moved->m_local.m[13] = 1.0f;
  PrepareModelBuffers(moved, 0, 0, 0);
  EXPECT_EQ(moved->m_state & kStateLocalIdentity, 0u);
}

TEST_F(MeshPrepTest, ShadowFlagsFollowTheShadowMode) {
  const struct {
    uint8_t mode;
    const char* file;
    const char* name;
    uint8_t lightKind;
    uint32_t attr;  // cast 0x40000000, receive 0x8000
    // Set in mode 2 alone, by light-kind bits 0x60 or by a "SHADOW:" name. The same 0x60 in mode 1
    // leaves it 0.
    uint8_t shadowVolume;
  } cases[] = {
      {0, "ch001", "body", 0x60, 0, 0},
      {1, "ch001", "body", 0x60, 0x40008000, 0},  // the light-kind bits stay
      {1, "mp1000", "floor", 0x00, 0x8000, 0},
      {1, "mp1000", "water01", 0x00, 0, 0},
      {1, "mp2305", "l_gim01", 0x00, 0, 0},
      {2, "ch001", "body", 0x00, 0x40008000, 0},
      {2, "mp1000", "water01", 0x60, 0x40008000, 1},
      {2, "mp2305", "l_gim01", 0x60, 0, 1},
      {2, "ch001", "SHADOW:body", 0x00, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.file + "/" + c.name);
    host_.settings[kSettingShadowMode] = c.mode;
    ModelNode node;
    // InitModelNode runs over zeroed memory, so a field it leaves alone still has a known value.
    // The cast tells the compiler that overwriting a class object is meant.
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    InitModelNode(&node);
    CopyCut(node.m_file, c.file);
    CopyCut(node.m_name, c.name);
    node.m_lightkind = c.lightKind;
    ApplyNodeShadowFlags(&node);
    EXPECT_EQ(node.m_attr, c.attr);
    EXPECT_EQ(node.m_shadowvol, c.shadowVolume);
  }
  ModelNode shade;
  std::memset(static_cast<void*>(&shade), 0, sizeof(shade));
  InitModelNode(&shade);
  CopyCut(shade.m_name, "skycloud");
  ApplyNodeShadowFlags(&shade);
  EXPECT_EQ(shade.m_shade, 1);
}

TEST_F(MeshPrepTest, ShadowFlagsOfAModelReachItsChildrenAndItsDrawnNodes) {
  // root -> child -> grandchild; the drawn list holds the water node.
  ModelNode nodes[4];
  const char* names[4] = {"root", "floor", "deep", "water01"};
  for (int i = 0; i < 4; ++i) {
    std::memset(static_cast<void*>(&nodes[i]), 0, sizeof(ModelNode));
    InitModelNode(&nodes[i]);
    CopyCut(nodes[i].m_file, "mp1000");
    CopyCut(nodes[i].m_name, names[i]);
    nodes[i].m_lightkind = 0;  // no cast or receive bits of its own
  }
  ModelNode* child[1] = {&nodes[1]};
  ModelNode* grandchild[1] = {&nodes[2]};
  ModelNode* drawn[1] = {&nodes[3]};
  // The links point at arrays on the stack, so these nodes are not handed to ReleaseRoots.
  nodes[0].m_child = child;
  nodes[0].m_numchild = 1;
  nodes[1].m_child = grandchild;
  nodes[1].m_numchild = 1;
  // The water node is nobody's child. A change to it can come through the drawn list and no other
  // way.
  nodes[0].m_drawnodes = drawn;
  nodes[0].m_numdrawnode = 1;

  const struct {
    uint8_t mode;
    uint32_t attr[4];  // from 0x40008000 on every node; the grandchild is not visited
  } cases[] = {
      {0, {0, 0, 0x40008000, 0}},
      {1, {0x8000, 0x8000, 0x40008000, 0}},  // map nodes receive, water excepted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    host_.settings[kSettingShadowMode] = c.mode;
    // Both bits are put back for each row, since the call before has cleared some of them. In mode
    // 1 the light kind of 0 drops the cast bit and the map file keeps 0x8000.
    for (ModelNode& n : nodes) n.m_attr = 0x40008000;
    ApplyModelShadowFlags(&nodes[0]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(nodes[i].m_attr, c.attr[i]) << names[i];
  }
}

}  // namespace
