// A started core with shared model tables of the test's own published for
// the model code, and a check that the arena is back as it began.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "graphics/texture/tex_mgr.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "tests/support/arena_check.h"
#include "tests/support/core_fixture.h"
#include "tests/support/model_nodes.h"

class ModelTest : public CoreTest {
protected:
  void SetUp() override {
    CoreTest::SetUp();
    tables_ = std::make_unique<SharedModelTables>();
    g_sharedModelTables = {&tables_->node, &tables_->mesh, nullptr};
    free_at_start_ = GetMemHeap().FreeBytes();
  }

  void TearDown() override {
    for (ModelNode* root : roots_) {
      ReleaseModel(root, 0);
      MemFree(root);
    }
    EXPECT_EQ(GetMemHeap().FreeBytes(), free_at_start_) << "arena blocks left behind";
    EXPECT_EQ(CheckArena(GetMemHeap()), "");
    g_sharedModelTables = {};
    g_texMgr = nullptr;
    CoreTest::TearDown();
  }

  // A root node from the arena, released and freed when the test ends.
  ModelNode* NewModel(const char* name, const char* file = "") {
    roots_.push_back(NewArenaModel(name, file));
    return roots_.back();
  }
  static ModelNode* Add(ModelNode* parent, const char* name) { return AddNamedChild(parent, name); }

  SharedModelTables& Tables() { return *tables_; }

private:
  std::unique_ptr<SharedModelTables> tables_;
  std::vector<ModelNode*> roots_;
  uint32_t free_at_start_ = 0;
};

// Two points equal in x, y and z within `tol`.
inline ::testing::AssertionResult Near3(const Vec4& a, const Vec4& b, float tol = 1e-5f) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}
