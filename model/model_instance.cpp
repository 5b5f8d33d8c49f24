/*
 * Rebuilds one node tree from another and carries meshes, animations and plug data between single
 * nodes. DuplicateModel releases the target, copies the plain fields, calls CopyNodeAnimation and
 * ShareNodeMesh for the node's data, rebuilds its bone record and then recurses into the children.
 * Meshes, key animations and baked matrices follow one pattern: look in a shared table by file key
 * and node name, take the entry and add a reference on a hit, or build a copy and register it on a
 * miss. A miss hands back a free index that has to end in either a Register or a Forget call, also
 * when memory runs out. The keys are read from the target, so its name and file fields must be set
 * before these lookups.
 */
#include "model/model_instance.h"

#include <cmath>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "graphics/device/mesh_obj.h"
#include "model/bone.h"
#include "model/bone_setup.h"
#include "model/col_tree.h"
#include "model/ik.h"
#include "model/key_file.h"
#include "model/key_storage.h"
#include "model/mesh_data/mesh_part.h"
#include "model/mesh_data/vertex_pack.h"
#include "model/mesh_prep.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "model/node_anim.h"
#include "model/shared_tables.h"

namespace {

// A copy of a block as it was allocated; null for none.
template <class T>
T* CopyBlock(const T* src, const char* tag) {
  // The size is asked of the allocator, so src has to be the start of an allocated block. Bytes
  // are copied as they are: a pointer stored inside the block still leads into the source's block
  // until someone re-points it.
  if (src == nullptr) return nullptr;
  const uint32_t bytes = MemBlockBytes(src);
  if (bytes == 0) return nullptr;
  auto* block = static_cast<T*>(MemAlloc(bytes, tag));
  if (block != nullptr) std::memcpy(static_cast<void*>(block), src, bytes);
  return block;
}

// Pointer and tag are cleared together, so an emptied slot can be filled or freed again later.
void FreePlugs(ModelNode* node) {
  for (int g = 0; g < kPlugSlots; ++g) {
    MemFree(node->m_plugdata[g]);
    node->m_plugdata[g] = nullptr;
    node->m_plugtag[g] = 0;
  }
}

// Slots that are empty in the source are passed over and keep what the target has;
// CopyNodeAnimation calls FreePlugs first, so there they end up empty. When a copy gets no memory
// the tag becomes 0, so a tag does not stand without its data.
void CopyPlugs(ModelNode* target, const ModelNode* source) {
  for (int g = 0; g < kPlugSlots; ++g) {
    if (source->m_plugdata[g] == nullptr) continue;
    MemFree(target->m_plugdata[g]);
    target->m_plugdata[g] = CopyBlock(source->m_plugdata[g], "->m_plugdata[g]");
    target->m_plugtag[g] = target->m_plugdata[g] != nullptr ? source->m_plugtag[g] : 0;
  }
}

// The node's local pose at its own time, as the update would show it.
Mat44 PresentPose(ModelNode* node) {
  Mat44 pose;
  NodeLocalAtTime(node, node->m_time, &pose);
  return pose;
}

// Re-points a copied triangle block: headers first, then each pack's
// triangles in order.
void RepointTriangles(ColTriPack* packs, int count) {
  // The block holds all headers and then all triangles, so the first triangle lies right behind
  // the last header. Counts of 3, 0 and 2 place the packs at triangles 0, 3 and 3; a negative
  // count moves nothing on.
  auto* next = reinterpret_cast<ColTriangle*>(packs + count);
  for (int i = 0; i < count; ++i) {
    packs[i].word = 0;
    packs[i].triangles = next;
    next += packs[i].count > 0 ? packs[i].count : 0;
  }
}

// The source's sharedIndex is left out on purpose: the copy is an entry of its own, and
// CopyNodeAnimation gives it the index claimed for it.
void CopyAnimation(NodeAnim* dst, const NodeAnim* src) {
  CopyKeyTrack(&dst->translation, &src->translation);
  CopyKeyTrack(&dst->rotation, &src->rotation);
  CopyKeyTrack(&dst->scale, &src->scale);
  CopyKeyTrack(&dst->colourMul, &src->colourMul);
  CopyKeyTrack(&dst->colourAdd, &src->colourAdd);
  dst->colourMulOn = src->colourMulOn;
  dst->colourMulInherit = src->colourMulInherit;
  dst->colourAddOn = src->colourAddOn;
  dst->colourAddInherit = src->colourAddInherit;
  // Tracks that never changed were folded into constants when the source
  // was read; the copy keeps them.
  dst->channels = src->channels;
  dst->constTranslation = src->constTranslation;
  dst->constRotation = src->constRotation;
  dst->constScale = src->constScale;
  dst->plainRotation = src->plainRotation;
}

}  // namespace

int DuplicateModel(ModelNode* target, const ModelNode* source) {
  // The test for the same node has to come before the release, which would otherwise destroy the
  // source. A null source leaves the target released and empty.
  if (target == nullptr || target == source) return 1;
  ReleaseModel(target, 0);
  if (source == nullptr) return 1;
  // The name and both file keys go first because the shared-table lookups further down read them
  // from the target.
  std::memcpy(target->m_name, source->m_name, sizeof(target->m_name));
  std::memcpy(target->m_file, source->m_file, sizeof(target->m_file));
  std::memcpy(target->m_motfile, source->m_motfile, sizeof(target->m_motfile));
  target->m_local = source->m_local;
  target->m_world = source->m_world;
  target->m_attr = source->m_attr;
  target->m_state = source->m_state;
  target->m_hdrparam = source->m_hdrparam;
  target->m_pass = source->m_pass;
  target->m_group = source->m_group;
  target->m_rtype2 = source->m_rtype2;
  target->m_iscamera = source->m_iscamera;
  std::memcpy(target->m_camparam, source->m_camparam, sizeof(target->m_camparam));
  target->m_camflags2 = source->m_camflags2;
  target->m_camvalue = source->m_camvalue;
  target->m_camnear = source->m_camnear;
  target->m_camfar = source->m_camfar;
  target->m_lightkind = source->m_lightkind;
  target->m_lightcolor = source->m_lightcolor;
  target->m_lightpower = source->m_lightpower;
  target->m_lightparam = source->m_lightparam;
  target->m_alpharef = source->m_alpharef;
  target->m_zfunc = source->m_zfunc;
  target->m_bsphere = source->m_bsphere;
  target->m_bbox[0] = source->m_bbox[0];
  target->m_bbox[1] = source->m_bbox[1];

  if (source->m_ik != nullptr) {
    // Each duplicate owns its IK record. Without memory m_ik stays null and the duplication
    // carries on.
    target->m_ik = static_cast<IkRecord*>(MemAlloc(sizeof(IkRecord), "dupik"));
    if (target->m_ik != nullptr) {
      InitIkJointLimits(target->m_ik);
      *target->m_ik = *source->m_ik;
    }
  }
  // The animation copy brings the plug-in slots too.
  CopyNodeAnimation(target, source, 0);
  // The result is not checked: a node whose mesh cannot be had remains in the tree without one.
  ShareNodeMesh(target, source);

  const BoneSet* source_set = AsBoneSet(source->m_bone);
  // A skinned node gets a bone set of its own with the source's capacity. Only names and counts
  // are carried over; the boneNode and skelNode pointers of the source are not copied here, since
  // they refer to the source's nodes.
  if (source_set != nullptr && source_set->boneCount > 0 && source_set->palette != nullptr) {
    auto* set = static_cast<BoneSet*>(MemAlloc(sizeof(BoneSet), "bone"));
    if (set != nullptr) {
      InitBoneSet(set);
      BoneCreate(set, source_set->capacity);
      std::memcpy(set->ownerName, source_set->ownerName, sizeof(set->ownerName));
      set->boneCount = source_set->boneCount;
      if (set->palette != nullptr) {
        // boneName has kBoneExtraEntries more entries than the capacity, while skelName has
        // exactly the capacity, hence the two different loop bounds.
        const int entries = set->capacity + kBoneExtraEntries;
        for (int i = 0; i < set->boneCount && i < entries; ++i)
          std::memcpy(set->boneName[i], source_set->boneName[i], kBoneNameBytes);
        for (int i = 0; i < set->capacity; ++i) std::memcpy(set->skelName[i], source_set->skelName[i], kBoneNameBytes);
      }
      target->m_bone = set;
    }
  }
  // This runs for skinned and plain bones alike. A node that got no bone set above, because the
  // source has none or memory ran out, receives the short record instead, and then the bind data
  // is copied into whichever record it has.
  if (const CBoneParts* record = source->m_bone) {
    target->m_isbone = 0;
    if (target->m_bone == nullptr) {
      auto* alone = static_cast<CBoneParts*>(MemAlloc(sizeof(CBoneParts), "boneMini"));
      if (alone != nullptr) {
        std::memset(static_cast<void*>(alone), 0, sizeof(CBoneParts));
        InitShortBoneRecord(alone);
      }
      target->m_bone = alone;
    }
    if (target->m_bone != nullptr) {
      target->m_bone->bindMatrix = record->bindMatrix;
      target->m_bone->refLength = record->refLength;
      target->m_bone->curLength = record->curLength;
      target->m_bone->posed = record->posed;
    }
  }

  int children = 0;
  // Only filled entries are counted, so gaps close up: a source list of A, null, B gives a
  // duplicate with two children.
  for (int i = 0; source->m_child != nullptr && i < source->m_numchild; ++i) children += source->m_child[i] != nullptr;
  if (children > 0) {
    ResizeChildList(target, static_cast<uint8_t>(children), 0);
    if (target->m_child != nullptr) {
      // m_numchild has to be 0 here; it rises as each child is stored. If an allocation fails and
      // the loop breaks, the count therefore covers just the children that exist.
      for (int i = 0; i < source->m_numchild; ++i) {
        const ModelNode* from = source->m_child[i];
        if (from == nullptr) continue;
        auto* child = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "dup"));
        if (child == nullptr) break;
        // The child must be a valid empty node before the recursion, because DuplicateModel begins
        // by releasing its target.
        std::memset(static_cast<void*>(child), 0, sizeof(ModelNode));
        InitModelNode(child);
        child->m_parent = target;
        target->m_child[target->m_numchild++] = child;
        DuplicateModel(child, from);
      }
    }
  }
  // The state word was copied from the source, whose kStateUpdated mark says nothing about this
  // new tree.
  target->m_state &= ~kStateUpdated;
  return 1;
}

// The mesh comes by one of three ways: from the shared table, as a reference to the source's mesh
// object alone, or as a full copy registered under the target's keys. Collision data and materials
// are not shared but copied for the target. A null target or the source itself also returns 0.
int ShareNodeMesh(ModelNode* target, const ModelNode* source) {
  if (source == nullptr || target == nullptr || target == source) return 0;
  target->m_state &= ~kStateUpdated;
  if (source->m_numvpack != 0) {
    // The target's old mesh goes before the lookup. Done the other way round, the release could
    // drop the last reference to the very entry just found.
    ReleaseNodeMesh(target);
    int free_index = -1;
    const int hit = FindSharedMesh(target->m_file, target->m_name, &free_index, 0);
    if (hit >= 0) {
      // Mesh, packs and index lists are the entry's own, not copies, so a change to them shows in
      // every node that holds the entry. The reference added below pays for all three.
      const SharedMeshEntry* entry = SharedMeshAt(hit);
      target->m_mesh = entry->mesh;
      target->m_vpack = entry->packs;
      target->m_vpackindex = entry->indices;
      target->m_numvpack = static_cast<int16_t>(entry->packCount);
      AddRefSharedMesh(entry->mesh);
    } else if (source->m_numvpack < 0 || source->m_vpack == nullptr) {
      // The source's CPU copies are gone: its mesh object can only be shared.
      ForgetSharedMeshClaim(free_index);
      // The target takes the mesh only when the reference was counted; otherwise it stays without
      // one. m_vpack is not set, so a negative m_numvpack tells that there are no packs to read.
      if (source->m_mesh != nullptr && AddRefSharedMesh(source->m_mesh) > 0) {
        target->m_mesh = source->m_mesh;
        target->m_numvpack = source->m_numvpack;
      }
    } else {
      const int n = source->m_numvpack;
      auto* packs = static_cast<VertexPack*>(MemAlloc(static_cast<uint32_t>(n * sizeof(VertexPack)), "m_vpack"));
      auto* lists =
          static_cast<VertexPackIndex*>(MemAlloc(static_cast<uint32_t>(n * sizeof(VertexPackIndex)), "m_vpackindex"));
      auto* mesh = static_cast<CpMCObj*>(MemAlloc(sizeof(CpMCObj), "CpMCObj"));
      // All three blocks are needed. If one is missing the others are freed and the claimed index
      // is given back, leaving the target without a mesh.
      if (packs == nullptr || lists == nullptr || mesh == nullptr) {
        MemFree(packs);
        MemFree(lists);
        MemFree(mesh);
        ForgetSharedMeshClaim(free_index);
      } else {
        for (int i = 0; i < n; ++i) {
          ConstructVertexPack(&packs[i]);
          CopyVertexPack(&packs[i], &source->m_vpack[i], source->m_vpack[i].mask, kPackBufferFront);
          // Emptied first, so that the list is valid even when the source has no index lists to
          // copy.
          lists[i] = {};
          if (source->m_vpackindex != nullptr) CopyIndexList(&lists[i], &source->m_vpackindex[i]);
        }
        std::memset(static_cast<void*>(mesh), 0, sizeof(CpMCObj));
        mesh->InitCpMCObj();
        mesh->sharedIndex = free_index;
        target->m_mesh = mesh;
        target->m_vpack = packs;
        target->m_vpackindex = lists;
        target->m_numvpack = static_cast<int16_t>(n);
        // Registered last, when the mesh and its packs are complete, since later lookups with the
        // same file and name will hand out these pointers.
        RegisterSharedMesh(free_index, target->m_file, target->m_name, mesh, packs, lists, n);
      }
    }
  }

  // The count is set before the copy because RepointTriangles uses it to find where the triangles
  // begin. A source without triangles leaves the target without them too.
  target->m_numvpacksp = source->m_numvpacksp;
  MemFree(target->m_vpackindexsp);
  target->m_vpackindexsp = CopyBlock(static_cast<const uint8_t*>(source->m_vpackindexsp), "m_vpackindexsp");
  if (target->m_vpackindexsp != nullptr)
    RepointTriangles(static_cast<ColTriPack*>(target->m_vpackindexsp), target->m_numvpacksp);

  // Unlike the triangles above, a source without a collision tree leaves the target's tree in
  // place.
  if (source->m_coltree != nullptr) {
    FreeNodeColTree(target);
    target->m_coltree = static_cast<CVPITRoot*>(MemAlloc(sizeof(CVPITRoot), "CVPITRoot"));
    if (target->m_coltree != nullptr) {
      InitColTree(target->m_coltree);
      CopyColTree(target->m_coltree, source->m_coltree);
    }
  }

  if (source->m_material != nullptr && source->m_nummaterial > 0) {
    MemFree(target->m_material);
    const uint32_t count = source->m_nummaterial;
    target->m_material = static_cast<ModelMaterial*>(MemAlloc(count * uint32_t{sizeof(ModelMaterial)}, "m_material"));
    // The count follows the allocation: without memory it is 0, and the loop below and later
    // readers see no materials.
    target->m_nummaterial = target->m_material != nullptr ? source->m_nummaterial : 0;
    for (uint32_t i = 0; i < target->m_nummaterial; ++i) {
      InitModelMaterial(&target->m_material[i]);
      CopyMaterial(&target->m_material[i], &source->m_material[i]);
    }
    // Textures are loaded through the mesh object, so this has to come after both the mesh and the
    // materials are in place.
    if (target->m_mesh != nullptr && target->m_numvpack != 0 && target->m_material != nullptr)
      target->m_mesh->LoadMeshTextures(target->m_material, target->m_nummaterial, 0);
  }
  target->m_group = source->m_group;
  target->m_bsphere = source->m_bsphere;
  target->m_bbox[0] = source->m_bbox[0];
  target->m_bbox[1] = source->m_bbox[1];
  return 1;
}

int CopyNodeAnimation(ModelNode* target, const ModelNode* source, int copyKeyFlag) {
  if (target == nullptr || target == source) return 0;
  const bool has_fixed = target->m_fixmat != nullptr;
  // Taken before anything is changed, since it is worked out from the animation the target is
  // about to lose. It is stored at the very end.
  const Mat44 pose = has_fixed ? PresentPose(target) : Mat44{};
  FreePlugs(target);
  if (target->m_motion != nullptr) ReleaseBakedMotion(target);
  if (source == nullptr) return 0;

  // The motion key is replaced before the lookups below, which pair it with the target's own name,
  // not the source's.
  std::memcpy(target->m_motfile, source->m_motfile, sizeof(target->m_motfile));
  CopyPlugs(target, source);

  if (source->m_anim != nullptr) {
    int free_index = -1;
    const int hit = FindSharedAnim(target->m_motfile, target->m_name, &free_index, 0);
    if (hit >= 0) {
      // The reference the target held goes first, so that none is lost.
      NodeAnim* shared = SharedAnimAt(hit)->anim;
      // If the target already holds this animation its one reference is kept; adding another would
      // leave a count that no release matches.
      if (target->m_anim != shared) {
        DropNodeAnim(target);
        target->m_anim = shared;
        AddRefSharedAnim(shared);
      }
    } else {
      // A fresh animation: the target's old one may be shared with others.
      DropNodeAnim(target);
      CreateNodeAnim(target);
      if (target->m_anim == nullptr) {
        ForgetSharedAnimClaim(free_index);
      } else {
        CopyAnimation(target->m_anim, source->m_anim);
        target->m_anim->sharedIndex = free_index;
        RegisterSharedAnim(free_index, target->m_motfile, target->m_name, target->m_anim);
      }
    }
    // The attribute is only ever added here; a source that is not key-animated does not clear it.
    if (copyKeyFlag != 0 && (source->m_attr & kAttrKeyAnimated) != 0) target->m_attr |= kAttrKeyAnimated;
  }
  target->m_local = source->m_local;

  // m_motion is a four-byte block that holds the index of the shared entry and stands for the
  // whole entry when references are counted.
  if (source->m_motion != nullptr && source->m_numanimat != 0) {
    int free_index = -1;
    const int hit = FindSharedNodeData(target->m_motfile, target->m_name, &free_index, 0);
    if (hit >= 0) {
      const SharedNodeDataEntry* entry = SharedNodeDataAt(hit);
      target->m_motion = entry->motion;
      target->m_animat = entry->animat;
      target->m_numanimat = entry->frameCount;
      AddRefSharedNodeData(target->m_motion);
    } else {
      // A negative count or missing matrices gives 0 frames, and the entry is still registered,
      // with m_motion set and m_animat null. A count of 30 with matrices present copies 30 of
      // them.
      const int frames = source->m_numanimat > 0 && source->m_animat != nullptr ? source->m_numanimat : 0;
      auto* motion = static_cast<int32_t*>(MemAlloc(4, "motion"));
      auto* matrices =
          frames > 0 ? static_cast<Mat44*>(MemAlloc(static_cast<uint32_t>(frames * sizeof(Mat44)), "tmp[i]->m_animat"))
                     : nullptr;
      if (motion == nullptr || (frames > 0 && matrices == nullptr)) {
        MemFree(motion);
        MemFree(matrices);
        ForgetSharedNodeDataClaim(free_index);
      } else {
        if (frames > 0) std::memcpy(static_cast<void*>(matrices), source->m_animat, frames * sizeof(Mat44));
        *motion = free_index;
        target->m_motion = motion;
        target->m_animat = matrices;
        target->m_numanimat = static_cast<int16_t>(frames);
        RegisterSharedNodeData(free_index, target->m_motfile, target->m_name, motion, matrices,
                               static_cast<int16_t>(frames));
      }
    }
  }
  // The last fixed matrix keeps the pose the node showed before its animation was replaced.
  if (has_fixed) target->m_fixmat[kFixedMatrices - 1] = pose;
  return 0;
}

// Walks the target tree but searches the source from its root for each node. A target node without
// a namesake loses its plug data and baked motion, while its key animation and local matrix stay.
int CopyNamedNodeAnims(ModelNode* target, ModelNode* source, int copyKeyFlag) {
  if (target == nullptr) return 1;
  CopyNodeAnimation(target, source != nullptr ? FindModelNode(source, target->m_name, 0) : nullptr, copyKeyFlag);
  for (int i = 0; target->m_child != nullptr && i < target->m_numchild; ++i)
    if (target->m_child[i] != nullptr) CopyNamedNodeAnims(target->m_child[i], source, copyKeyFlag);
  return 1;
}
