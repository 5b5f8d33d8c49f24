/*
 * Manages a node's collision data in its two forms: a stored bounding-box tree, and a block of
 * triangles built from the node's vertex packs. A tree's three arrays share one storage block,
 * which copying and releasing both rely on. ColTreeIsSound reads counts and positions, so stored
 * bytes must go through NativeColTree first. BuildCollisionTriangles makes a block only for a
 * collision node without a tree, so the hit tests do not pass over both forms.
 */
#include "model/col_tree.h"

#include <cstring>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "model/mesh_data/vertex_pack.h"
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
  // Items, nodes and index list share the block that starts at items, so one free takes all three;
  // the nodes can only be cleared before it.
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

// Walks with its own stack and marks a node when it is pushed. A second arrival fails, which rules
// out loops and shared children; the root is marked at the start, so an inner node with a child of
// 0 fails too. With children {1, 1} the first marks node 1 and the second is refused.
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

namespace {

// Whole units of a coordinate, grown by the margin, within the 16-bit range:
// a box that would wrap is held at the range's end, so that no triangle is
// wrongly left out.
int16_t BoxUnit(float v, int grow) {
  // Limited before the cast, because converting a NaN or a float outside the int range is
  // undefined. The cast drops the fraction toward zero: 10.7 grown by 40 gives 50, and -10.7 grown
  // by -40 gives -50.
  const float limited = v > 32767.0f ? 32767.0f : (v < -32768.0f || v != v) ? -32768.0f : v;
  const int32_t unit = static_cast<int32_t>(limited) + grow;
  return static_cast<int16_t>(unit > 32767 ? 32767 : unit < -32768 ? -32768 : unit);
}

// Copies bytes instead of casting, so the vertex need not be aligned for floats. It reads 16
// bytes, hence the element size check in PackTriangles.
Vec4 PositionAt(const VertexPack& pack, int element, uint32_t vertex) {
  float p[4];
  std::memcpy(p, pack.vertices + static_cast<size_t>(vertex) * pack.stride + pack.elementOffset[element], sizeof(p));
  return {p[0], p[1], p[2], p[3]};
}

// The triangles of one pack that has positions and whose indices name its
// vertices.
int32_t PackTriangles(const VertexPack& pack, const VertexPackIndex& list) {
  // BuildTriangleBlock calls this to size the block and again to fill it, so both passes must get
  // the same count. Leftover indices are dropped: 8 indices give 2 triangles.
  if (pack.vertices == nullptr || pack.vertexCount <= 0 || list.indices == nullptr || list.count < 3) return 0;
  const int e = FindPackElement(&pack, kElemPosition);
  return e >= 0 && pack.elementSize[e] >= 16 ? list.count / 3 : 0;
}

void BuildTriangleBlock(ModelNode* node) {
  const int packs = node->m_numvpack;
  int64_t triangles = 0;
  for (int i = 0; i < packs; ++i) triangles += PackTriangles(node->m_vpack[i], node->m_vpackindex[i]);
  const uint64_t bytes = uint64_t(packs) * sizeof(ColTriPack) + uint64_t(triangles) * sizeof(ColTriangle);
  if (bytes > 1000000000) return;
  auto* block = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(bytes), "m_vpackindexsp"));
  if (block == nullptr) return;
  auto* headers = reinterpret_cast<ColTriPack*>(block);
  auto* next = reinterpret_cast<ColTriangle*>(headers + packs);
  for (int i = 0; i < packs; ++i) {
    const VertexPack& pack = node->m_vpack[i];
    const VertexPackIndex& list = node->m_vpackindex[i];
    ColTriPack& header = headers[i];
    // The box starts inside out, so the first triangle kept sets its bounds. The header points
    // into its own block, which therefore cannot be duplicated as plain bytes.
    header = {0, 0, {32767, 32767, 32767, 0}, {-32768, -32768, -32768, 0}, next};
    const int32_t count = PackTriangles(pack, list);
    const int e = FindPackElement(&pack, kElemPosition);
    for (int32_t t = 0; t < count; ++t) {
      const uint32_t corners[3] = {IndexAt(&list, 3 * t), IndexAt(&list, 3 * t + 1), IndexAt(&list, 3 * t + 2)};
      if (corners[0] >= static_cast<uint32_t>(pack.vertexCount) || corners[1] >= static_cast<uint32_t>(pack.vertexCount) ||
          corners[2] >= static_cast<uint32_t>(pack.vertexCount))
        continue;
      ColTriangle& tri = next[header.count++];
      for (int k = 0; k < 3; ++k) tri.vertex[k] = PositionAt(pack, e, corners[k]);
      PlaneFrom3Points(tri.plane, tri.vertex[0], tri.vertex[1], tri.vertex[2]);
      for (int axis = 0; axis < 3; ++axis) {
        const float a = (&tri.vertex[0].x)[axis], b = (&tri.vertex[1].x)[axis], c = (&tri.vertex[2].x)[axis];
        tri.boxMin[axis] = BoxUnit(a < b ? (a < c ? a : c) : (b < c ? b : c), -kTriangleBoxMargin);
        tri.boxMax[axis] = BoxUnit(a > b ? (a > c ? a : c) : (b > c ? b : c), kTriangleBoxMargin);
        float& lo = (&header.boxMin.x)[axis];
        float& hi = (&header.boxMax.x)[axis];
        if (tri.boxMin[axis] < lo) lo = tri.boxMin[axis];
        if (tri.boxMax[axis] > hi) hi = tri.boxMax[axis];
      }
    }
    // Moves on by the triangles kept, not those counted: if 1 of 4 names a vertex outside the
    // pack, the next pack starts 3 slots on and the spare room ends up last.
    next += header.count;
  }
  node->m_vpackindexsp = block;
  node->m_numvpacksp = static_cast<int16_t>(packs);
}

}  // namespace

int CopyColTree(CVPITRoot* tree, const CVPITRoot* source) {
  // The target must already be initialised, since its pointers are read here, and must not be the
  // source, which would be emptied before the copy.
  ReleaseColTree(tree);
  if (source == nullptr || source->items == nullptr) return 1;
  const uint64_t item_bytes = uint64_t(source->itemCount) * kTreeItemBytes;
  const uint64_t node_bytes = uint64_t(source->nodeCount) * kTreeNodeBytes;
  const uint64_t bytes = item_bytes + node_bytes + uint64_t(source->indexCount) * 2;
  auto* storage = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(bytes), "CVPTree"));
  if (storage == nullptr) return 0;
  // The three arrays lie one after the other in the source's block too.
  std::memcpy(storage, source->items, bytes);
  *tree = *source;
  // The header copy brought the source's pointers along, so they are moved to the new block. With
  // 2 items and 3 nodes, the nodes start at byte 152 and the index list at 248.
  tree->items = reinterpret_cast<CVPTreeItem*>(storage);
  tree->nodes = reinterpret_cast<CVPTreeNode*>(storage + item_bytes);
  tree->index = reinterpret_cast<uint16_t*>(storage + item_bytes + node_bytes);
  return 1;
}

void BuildCollisionTriangles(ModelNode* node, uint32_t keepCpuData) {
  const bool collision = IsCollisionNode(node);
  if (collision) {
    MemFree(node->m_vpackindexsp);
    node->m_vpackindexsp = nullptr;
    if (node->m_vpack != nullptr && node->m_numvpack > 0 && node->m_vpackindex != nullptr && node->m_coltree == nullptr)
      BuildTriangleBlock(node);
    if (keepCpuData != 0) return;
  }
  // Must follow BuildTriangleBlock, which reads vertices and indices from the packs.
  ReleaseCpuVertexData(node);
  if (!collision) {
    MemFree(node->m_vpackindexsp);
    node->m_vpackindexsp = nullptr;
    FreeNodeColTree(node);
  }
}
