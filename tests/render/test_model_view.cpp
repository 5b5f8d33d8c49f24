// Model views on the headless recorder: building, snapshots drawn after the
// model moved, what a view draw skips, the shared mesh a view keeps alive;
// the trimming of collision boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/col_tree.h"
#include "render/model_view.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/model_draw_fixture.h"

namespace {

class ModelViewTest : public ModelDrawTest {
protected:
  void TearDown() override {
    FreeModelSubs(&view_);
    ModelDrawTest::TearDown();
  }
  void DrawView(const Vec4* mul = nullptr) {
    DrawModelSubs(&view_, &camera_, &camera_, nullptr, 0xFFFFFFFFu, mul, nullptr, -1, -1, nullptr);
  }
  static int UsedMeshEntries() {
    int used = 0;
    for (const SharedMeshEntry& e : g_sharedModelTables.mesh->mesh) used += e.key[0] != '\0' ? 1 : 0;
    return used;
  }

  ModelView view_{};
  Mat44 camera_ = Mat44{}.SetIdentity();
};

TEST_F(ModelViewTest, ATreeNotFlattenedGivesAnEmptyView) {
  ModelNode* root = NewModel("root");
  GiveMesh(Add(root, "a"));
  view_.root = root;
  view_.count = 7;
  EXPECT_EQ(InitModelSubs(&view_, root, 0), 0);
  EXPECT_EQ(view_.entries, nullptr);
  EXPECT_EQ(view_.root, nullptr);
  EXPECT_EQ(view_.count, 0);
  DrawView();
  UpdateModelSubs(&view_);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(ModelViewTest, TheSnapshotIsDrawnAfterTheModelMoved) {
  ModelNode* root = NewModel("root");
  ModelNode* body = Add(root, "body");
  // The mesh takes a third bone that the node's own set lacks.
  CpMCObj* mesh = GiveMesh(body, 1.0f, {TrianglePack({1, 2, 3})}, 3);
  BoneSet* set = GiveSkin(body, 2, 10.0f);
  Flatten(root);
  body->m_colmul = {0.5f, 0.5f, 0.5f, 1.0f};
  ASSERT_EQ(InitModelSubs(&view_, root, 1), 1);
  ASSERT_EQ(view_.count, 1);
  UpdateModelSubs(&view_);

  MatTranslation(root->m_world, 0.0f, 5.0f, 0.0f);
  MatTranslation(body->m_world, 9.0f, 0.0f, 0.0f);
  body->m_colmul = {1.0f, 1.0f, 1.0f, 1.0f};
  MatTranslation(set->palette[0], 90.0f, 0.0f, 0.0f);
  const Vec4 half = {1.0f, 1.0f, 1.0f, 0.5f};
  DrawView(&half);
  const std::vector<SeenDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(X(draws[0].world), 1.0f);
  EXPECT_EQ(draws[0].mul.x, 0.5f);
  EXPECT_EQ(draws[0].mul.w, 0.5f);
  EXPECT_EQ(X(mesh->boneMatrices[0]), 10.0f) << "the old palette";
  EXPECT_EQ(X(mesh->boneMatrices[1]), 11.0f);

  // A later snapshot takes the palette of the node its set is linked to,
  // and the draw uploads no more than the copy holds, though the linked
  // set and the mesh have a third bone.
  ModelNode* other = Add(root, "other");
  GiveSkin(other, 3, 50.0f);
  set->linkNode = other;
  UpdateModelSubs(&view_);
  EXPECT_EQ(view_.rootMatrix.m[13], 5.0f);
  MatTranslation(mesh->boneMatrices[2], 7.0f, 0.0f, 0.0f);
  DrawView();
  EXPECT_EQ(X(Draws()[0].world), 9.0f);
  EXPECT_EQ(X(mesh->boneMatrices[0]), 50.0f);
  EXPECT_EQ(X(mesh->boneMatrices[1]), 51.0f);
  EXPECT_EQ(X(mesh->boneMatrices[2]), 7.0f) << "nothing read past the copy";
}

TEST_F(ModelViewTest, WhatAViewDrawSkips) {
  ModelNode* root = NewModel("root");
  ModelNode* stale = Add(root, "stale");
  GiveMesh(stale, 1.0f);
  ModelNode* deferred = Add(root, "deferred");
  GiveMesh(deferred, 2.0f);
  ModelNode* drawn = Add(root, "drawn");
  GiveMesh(drawn, 3.0f);
  Flatten(root);
  stale->m_state &= ~kStateUpdated;
  deferred->m_attr = kAttrDeferred;
  ASSERT_EQ(InitModelSubs(&view_, root, 0), 1);
  UpdateModelSubs(&view_);

  gs->model_nesting = 2;
  gs->alpha_ref[0] = 40;
  stale->m_alpharef = 90;
  drawn->m_alpharef = 90;
  DrawView();
  const std::vector<SeenDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(X(draws[0].world), 3.0f);
  EXPECT_EQ(GetModelDrawList().count, 0) << "a deferred node is not queued from a view";
  EXPECT_EQ(gs->model_nesting, 2);
  EXPECT_EQ(gs->alpha_ref[0], 40);
  gs->model_nesting = 0;
}

TEST_F(ModelViewTest, AViewKeepsTheSharedMeshUntilItsRelease) {
  ModelNode* root = NewModel("root");
  ModelNode* body = Add(root, "body");
  CpMCObj* mesh = GiveMesh(body, 1.0f);
  Flatten(root);
  ASSERT_EQ(InitModelSubs(&view_, root, 0), 1);
  SharedMeshEntry* entry = SharedMeshAt(mesh->sharedIndex);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->useCount, 2);

  ReleaseModel(root, 0);
  EXPECT_EQ(entry->useCount, 1) << "the view's reference";
  EXPECT_EQ(view_.entries[0].mesh, mesh);
  const size_t live = platform::gpu::headless::LiveObjectCount();
  FreeModelSubs(&view_);
  EXPECT_EQ(entry->key[0], '\0');
  EXPECT_LT(platform::gpu::headless::LiveObjectCount(), live) << "the mesh's buffers went with it";
  EXPECT_EQ(view_.entries, nullptr);
  EXPECT_EQ(view_.root, nullptr);
  EXPECT_EQ(view_.count, 0);
}

TEST_F(ModelViewTest, ANodeMissingFromTheSharedTableClaimsNoEntry) {
  ModelNode* root = NewModel("root");
  ModelNode* body = Add(root, "body");
  GiveMesh(body, 1.0f);
  ModelNode* loose = Add(root, "loose");
  GiveMesh(loose, 2.0f);
  Flatten(root);
  // Unregister the second mesh, as an unshared one is.
  SharedMeshEntry* entry = SharedMeshAt(loose->m_mesh->sharedIndex);
  entry->key[0] = '\0';
  entry->useCount = 0;
  loose->m_mesh->sharedIndex = -1;
  const int used = UsedMeshEntries();

  ASSERT_EQ(InitModelSubs(&view_, root, 0), 1);
  EXPECT_EQ(view_.entries[1].mesh, nullptr);
  EXPECT_EQ(UsedMeshEntries(), used) << "the miss left no key behind";
  int free = -1;
  EXPECT_LT(FindSharedMesh(loose->m_file, loose->m_name, &free, 0), 0);
  ForgetSharedMeshClaim(free);
  UpdateModelSubs(&view_);
  DrawView();
  EXPECT_EQ(Draws().size(), 1u) << "no mesh object, no draw";
}

// A collision block of one pack whose triangle spans 0..100 on every axis,
// built with its 40-unit margin.
void GiveTriangleBlock(ModelNode* node) { model_tree::TriangleBlock(node, -40, 140); }

void ExpectTrimmed(const ModelNode* node, const char* what) {
  SCOPED_TRACE(what);
  const auto* pack = static_cast<const ColTriPack*>(node->m_vpackindexsp);
  EXPECT_EQ(pack->boxMin.x, -1.0f);
  EXPECT_EQ(pack->boxMax.z, 101.0f);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(pack->triangles[0].boxMin[a], -1);
    EXPECT_EQ(pack->triangles[0].boxMax[a], 101);
  }
}

TEST_F(ModelViewTest, TrimmingLeavesOneUnitOfMargin) {
  // A tree: every node below the root.
  ModelNode* tree = NewModel("tree");
  ModelNode* a = Add(tree, "a");
  ModelNode* b = Add(a, "b");
  GiveTriangleBlock(tree);
  GiveTriangleBlock(b);
  TrimCollisionMargins(tree);
  ExpectTrimmed(tree, "the root itself");
  ExpectTrimmed(b, "a grandchild");

  // A flat root: a node in both its collision and drawn lists once.
  ModelNode* flat = NewModel("flat");
  ModelNode* both = Add(flat, "both");
  GiveMesh(both);
  GiveTriangleBlock(both);
  Flatten(flat);
  ASSERT_EQ(flat->m_numcolnode, 1);
  ASSERT_EQ(flat->m_numdrawnode, 1);
  TrimCollisionMargins(flat);
  ExpectTrimmed(both, "listed twice");
  TrimCollisionMargins(nullptr);
}

}  // namespace
