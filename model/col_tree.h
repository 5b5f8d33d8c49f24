// Collision data of a model node: the bounding-box tree a model file stores
// (CVPITRoot over one CVPTree storage block), and the collision triangles
// built from a node's vertex packs.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

struct ModelNode;

// Collision triangle block (m_vpackindexsp): one header per pack of the
// node, then every pack's triangles in pack order.
struct ColTriangle {
  Vec4 vertex[3];        // as the pack stores positions
  Plane plane;           // not normalised
  int16_t boxMin[3];     // whole units, grown by the margin
  int16_t boxMax[3];
};
struct ColTriPack {
  int32_t word;
  int32_t count;
  Vec4 boxMin;
  Vec4 boxMax;
  ColTriangle* triangles;
};
// Triangle boxes grow by this much on every side.
constexpr int kTriangleBoxMargin = 40;

// One triangle of a tree: its face plane, vertices and box.
struct CVPTreeItem {
  float plane[4];
  float vertex[3][3];
  float boxMin[3];
  float boxMax[3];
};
static_assert(sizeof(CVPTreeItem) == 76, "items are stored as the file holds them");

// A leaf has items and both children 0; an inner node has no items.
struct CVPTreeNode {
  float boxMin[3];
  float boxMax[3];
  uint16_t child[2];
  int16_t itemCount;
  uint16_t firstItem;  // position in the index list
};
static_assert(sizeof(CVPTreeNode) == 32, "tree nodes are stored as the file holds them");

// Node 0 is the root. Items, nodes and the index list lie in one block
// (tag "CVPTree") that starts at `items`.
struct CVPITRoot {
  int32_t nodeCount;
  int32_t itemCount;
  CVPTreeItem* items;
  CVPTreeNode* nodes;
  uint16_t* index;
  int32_t indexCount;
};

constexpr uint32_t kTreeItemBytes = 76;
constexpr uint32_t kTreeNodeBytes = 32;

// Every field cleared.
void InitColTree(CVPITRoot* tree);
// Clears every node's child, count and first fields, frees the storage and
// clears the header. Returns 0.
int ReleaseColTree(CVPITRoot* tree);
// Frees the node's tree (header and storage) and clears m_coltree.
void FreeNodeColTree(ModelNode* node);
// A deep copy into one new storage block. 1; 0 (an empty tree) when the
// block cannot be had.
int CopyColTree(CVPITRoot* tree, const CVPITRoot* source);

// Stored bytes of the three arrays made native in place.
void NativeColTree(CVPITRoot* tree);
// Every child and item position inside its array, and every node reached
// once from the root: a walk of the tree always ends.
bool ColTreeIsSound(const CVPITRoot* tree);

// Collision geometry: by name (after the layer prefix 'C' followed by 'A',
// 'S' or 'T'), by collision option 0x4, or by attribute 0x4, 0x100, 0x200,
// 0x400 or 0x800.
bool IsCollisionNode(const ModelNode* node);
// A collision node without a tree gets its triangle block built from its
// packs; other nodes lose their collision data. Then, unless keepCpuData is
// set for a collision node, the CPU copies of the node's packs go
// (ReleaseCpuVertexData).
void BuildCollisionTriangles(ModelNode* node, uint32_t keepCpuData);
