/*
 * Takes a model tree apart from the top node down. ReleaseModel frees one node's blocks in an
 * order that keeps each block until the last step that reads it, then does the same for the
 * children and frees their records. Key animations and baked matrices may be shared between nodes,
 * so they go through DropNodeAnim and ReleaseBakedMotion, which free the data only when the
 * release call reports 0 users left.
 */
#include "model/model_release.h"

#include "core/memory/mem_alloc.h"
#include "graphics/device/mesh_obj.h"
#include "graphics/texture/tex_mgr.h"
#include "model/bone.h"
#include "model/col_tree.h"
#include "model/key_storage.h"
#include "model/mesh_data/mesh_part.h"
#include "model/mesh_prep.h"
#include "model/model_node.h"
#include "model/shared_tables.h"

namespace {

void FreeAndClear(auto*& block) {
  MemFree(block);
  block = nullptr;
}

void FreePlugData(ModelNode* node) {
  for (int i = 0; i < kPlugSlots; ++i) {
    FreeAndClear(node->m_plugdata[i]);
    node->m_plugtag[i] = 0;
  }
}

}  // namespace

// The tracks are reached through the animation record, so they are cleared before the record is
// freed. The node's pointer is cleared even when other users remain.
void DropNodeAnim(ModelNode* node) {
  NodeAnim* anim = node->m_anim;
  if (anim == nullptr) return;
  if (ReleaseSharedAnim(anim) == 0) {
    ClearNodeAnim(anim);
    MemFree(anim);
  }
  node->m_anim = nullptr;
}

// The handle is read to drop the reference, so it is freed only after that. Callers here check
// that m_motion is set first.
void ReleaseBakedMotion(ModelNode* node) {
  if (ReleaseSharedNodeData(node->m_motion) == 0) {
    MemFree(node->m_motion);
    MemFree(node->m_animat);
  }
  node->m_motion = nullptr;
  node->m_animat = nullptr;
  node->m_numanimat = 0;
}

// The node's own record is not freed: that is left to the caller, as the child loop below and
// RemoveModelNode do.
void ReleaseModel(ModelNode* node, int releaseTextures) {
  if (node == nullptr) return;
  ModelNode* parent = node->m_parent;

  FreeAndClear(node->m_fixmat);
  // The three flat lists share one block, which starts at the first list
  // that has entries.
  ModelNode** flat = node->m_colnodes != nullptr    ? node->m_colnodes
                     : node->m_drawnodes != nullptr ? node->m_drawnodes
                                                    : node->m_animnodes;
  MemFree(flat);
  node->m_colnodes = nullptr;
  node->m_drawnodes = nullptr;
  node->m_animnodes = nullptr;
  node->m_flat = 0;
  node->m_numcolnode = 0;
  node->m_numdrawnode = 0;

  DropNodeAnim(node);
  // The arrays hang off the bone record, so they go before it.
  if (BoneSet* set = AsBoneSet(node->m_bone)) FreeBoneArrays(set);
  FreeAndClear(node->m_bone);
  FreeAndClear(node->m_ik);
  FreeAndClear(node->m_cdl);

  // Every stage's texture was loaded for this node's materials, so every
  // stage gives its reference back; a texture named only in stage 1 or 2
  // would otherwise stay loaded after its last model has gone.
  if (releaseTextures != 0 && node->m_material != nullptr && node->m_mesh != nullptr && g_texMgr != nullptr) {
    // References are given back per part, not per material: two parts sharing a material with one
    // named stage make two Release calls. This has to run while the materials and the mesh's index
    // table still exist.
    const CpMCObj* mesh = node->m_mesh;
    for (int32_t i = 0; mesh->materialIndex != nullptr && i < mesh->partCount; ++i) {
      const int m = mesh->materialIndex[i];
      if (m < 0 || m >= node->m_nummaterial) continue;
      for (int stage = 0; stage < kMeshPartStages; ++stage) {
        const char* name = GetStageTextureName(&node->m_material[m], stage);
        const int32_t slot = name[0] != '\0' ? g_texMgr->FindByName(name) : -1;
        if (slot >= 0) g_texMgr->Release(slot, 0);
      }
    }
  }
  FreeAndClear(node->m_material);
  if (node->m_motion != nullptr) ReleaseBakedMotion(node);
  FreeAndClear(node->m_vpackindexsp);
  FreeNodeColTree(node);
  ReleaseNodeMesh(node);

  FreePlugData(node);

  for (int i = 0; node->m_child != nullptr && i < node->m_numchild; ++i) {
    if (node->m_child[i] == nullptr) continue;
    ReleaseModel(node->m_child[i], releaseTextures);
    FreeAndClear(node->m_child[i]);
  }
  if (node->m_childcap != 0) {
    FreeAndClear(node->m_childname);
    FreeAndClear(node->m_child);
    node->m_numchild = 0;
  }

  // This clears m_parent too, hence the copy taken at the top: the node may still stand in its
  // parent's child list.
  InitModelNode(node);
  node->m_parent = parent;
}
