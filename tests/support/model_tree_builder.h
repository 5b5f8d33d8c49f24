// Small model trees in memory: named nodes and contact volumes (box,
// sphere, cylinder) with their attribute bits. A root handed to a
// character as its model is freed with the character.
#pragma once

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "model/col_tree.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"

namespace model_tree {

inline ModelNode* Root(const char* name = "chr") {
  auto* node = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "chrfrm"));
  std::memset(static_cast<void*>(node), 0, sizeof(ModelNode));
  InitModelNode(node);
  std::strncpy(node->m_name, name, sizeof node->m_name - 1);
  return node;
}

inline ModelNode* Child(ModelNode* parent, const char* name) { return AddModelNode(parent, name, -1); }

// extraAttrs carries 0x80 and 0x100; secondWord the node's state word.
inline ModelNode* Box(ModelNode* parent, const char* name, Vec4 lo, Vec4 hi, uint32_t extraAttrs = 0) {
  ModelNode* n = Child(parent, name);
  n->m_attr |= kAttrCollisionBox | extraAttrs;
  n->m_bbox[0] = lo;
  n->m_bbox[1] = hi;
  return n;
}

inline ModelNode* Sphere(ModelNode* parent, const char* name, Vec4 centreAndRadius, uint32_t extraAttrs = 0) {
  ModelNode* n = Child(parent, name);
  n->m_attr |= kAttrCollisionSphere | extraAttrs;
  n->m_bsphere = centreAndRadius;
  return n;
}

inline ModelNode* Cylinder(ModelNode* parent, const char* name, Vec4 lo, Vec4 hi, float radius) {
  ModelNode* n = Child(parent, name);
  n->m_attr |= kAttrCollisionCylinder;
  n->m_bbox[0] = lo;
  n->m_bbox[1] = hi;
  n->m_bsphere = Vec4{1.0f, 2.0f, 3.0f, radius};
  return n;
}

// A collision block of one pack with one triangle whose boxes (the pack's
// and the triangle's) span lo..hi on every axis.
inline void TriangleBlock(ModelNode* node, int16_t lo, int16_t hi) {
  auto* block = static_cast<uint8_t*>(MemAlloc(sizeof(ColTriPack) + sizeof(ColTriangle), "test"));
  std::memset(block, 0, sizeof(ColTriPack) + sizeof(ColTriangle));
  auto* pack = reinterpret_cast<ColTriPack*>(block);
  auto* tri = reinterpret_cast<ColTriangle*>(block + sizeof(ColTriPack));
  pack->count = 1;
  const float l = lo, h = hi;
  pack->boxMin = Vec4{l, l, l, 0.0f};
  pack->boxMax = Vec4{h, h, h, 0.0f};
  pack->triangles = tri;
  for (int a = 0; a < 3; ++a) {
    tri->boxMin[a] = lo;
    tri->boxMax[a] = hi;
  }
  node->m_vpackindexsp = block;
  node->m_numvpacksp = 1;
}

inline void Free(ModelNode* root) {
  ReleaseModel(root, 0);
  MemFree(root);
}

}  // namespace model_tree
