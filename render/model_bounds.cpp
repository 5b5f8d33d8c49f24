/*
 * Walks a model tree from the given node down and widens node and mesh part boxes in place, so a
 * second call on the same model widens them again.
 */
#include "render/model_bounds.h"

#include "graphics/device/mesh_obj.h"
#include "model/model_node.h"

namespace {

void Inflate(Vec4& min, Vec4& max) {
  min.x -= kModelBoundsMargin;
  min.y -= kModelBoundsMargin;
  min.z -= kModelBoundsMargin;
  max.x += kModelBoundsMargin;
  max.y += kModelBoundsMargin;
  max.z += kModelBoundsMargin;
}

void Inflate(MeshCorners& box) {
  for (int k = 0; k < 3; ++k) {
    box.min[k] -= kModelBoundsMargin;
    box.max[k] += kModelBoundsMargin;
  }
}

}  // namespace

void InflateModelBounds(ModelNode* model) {
  if (model == nullptr) return;
  Inflate(model->m_bbox[0], model->m_bbox[1]);
  if (CpMCObj* mesh = model->m_mesh; mesh != nullptr && mesh->corners != nullptr)
    for (int32_t i = 0; i < mesh->partCount; ++i) Inflate(mesh->corners[i]);
  // A node without a child array ends the recursion, whatever its child count says.
  if (model->m_child == nullptr) return;
  for (int32_t i = 0; i < model->m_numchild; ++i) InflateModelBounds(model->m_child[i]);
}
