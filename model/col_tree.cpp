#include "model/col_tree.h"

#include <cstring>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "model/stored_values.h"
#include "model/mesh_prep.h"
#include "model/model_node.h"
#include "model/node_kinds.h"

void InitColTree(CVPITRoot* tree) { *tree = {}; }

int ReleaseColTree(CVPITRoot* tree) {
  if (tree->nodes != nullptr) {
    for (int32_t i = 0; i < tree->nodeCount; ++i) {
      CVPTreeNode& n = tree->nodes[i];
      n.child[0] = n.child[1] = 0;
      n.itemCount = 0;
      n.firstItem = 0;
    }
  }
  MemFree(tree->items);
  InitColTree(tree);
  return 0;
}

void FreeNodeColTree(ModelNode* node) {
  if (node->m_coltree == nullptr) return;
  ReleaseColTree(node->m_coltree);
  MemFree(node->m_coltree);
  node->m_coltree = nullptr;
}

void NativeColTree(CVPITRoot* tree) {
  // Items are all floats; a node is six floats and four 16-bit fields.
  NativeWords32(tree->items, static_cast<size_t>(tree->itemCount) * (kTreeItemBytes / 4));
  for (int32_t i = 0; i < tree->nodeCount; ++i) {
    auto* bytes = reinterpret_cast<uint8_t*>(&tree->nodes[i]);
    NativeWords32(bytes, 6);
    NativeWords16(bytes + 24, 4);
  }
  NativeWords16(tree->index, static_cast<size_t>(tree->indexCount));
}

bool ColTreeIsSound(const CVPITRoot* tree) {
  const int32_t n = tree->nodeCount;
  if (n <= 0) return true;
  std::vector<uint8_t> reached(static_cast<size_t>(n), 0);
  std::vector<uint16_t> stack = {0};
  reached[0] = 1;
  while (!stack.empty()) {
    const CVPTreeNode& node = tree->nodes[stack.back()];
    stack.pop_back();
    if (node.itemCount < 0) return false;
    if (node.itemCount > 0) {
      if (node.child[0] != 0 || node.child[1] != 0) return false;
      if (node.firstItem + node.itemCount > tree->indexCount) return false;
      for (int k = 0; k < node.itemCount; ++k)
        if (tree->index[node.firstItem + k] >= tree->itemCount) return false;
      continue;
    }
    for (uint16_t child : node.child) {
      if (child >= n || reached[child] != 0) return false;
      reached[child] = 1;
      stack.push_back(child);
    }
  }
  return true;
}

bool IsCollisionNode(const ModelNode* node) {
  constexpr uint32_t kCollisionAttrs =
      kAttrCollisionGeometry | kAttrKeepUpdated | kAttrCollisionBox | kAttrCollisionSphere | kAttrCollisionCylinder;
  return IsCollisionName(node) || (node->m_colopt & 0x4) != 0 || (node->m_attr & kCollisionAttrs) != 0;
}

void BuildCollisionTriangles(ModelNode* node, uint32_t keepCpuData) {
  const bool collision = IsCollisionNode(node);
  if (collision) {
    MemFree(node->m_vpackindexsp);
    node->m_vpackindexsp = nullptr;
    if (keepCpuData != 0) return;
  }
  ReleaseCpuVertexData(node);
  if (!collision) {
    MemFree(node->m_vpackindexsp);
    node->m_vpackindexsp = nullptr;
    FreeNodeColTree(node);
  }
}
