/*
 * Keeps drawable snapshots of flat models and, separately, narrows collision boxes. InitModelSubs
 * sets up one entry per drawn node with a mesh reference and a bone buffer, UpdateModelSubs copies
 * the current pose into them, DrawModelSubs replays that pose, and FreeModelSubs gives the memory
 * and references back. World matrices and colours stay zero until the first update, so an update
 * has to come before a useful draw. Entries point at the live nodes without owning them, and
 * drawing still reads those nodes, so they must exist for as long as the view is updated or drawn.
 */
#include "render/model_view.h"

#include <algorithm>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/mesh_obj.h"
#include "model/bone.h"
#include "model/col_tree.h"
#include "model/mesh_data/shared_model_tables.h"
#include "model/mesh_prep.h"
#include "model/model_draw.h"
#include "model/model_node.h"
#include "model/shared_tables.h"

namespace {

constexpr Vec4 kOnes = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr Vec4 kZero = {0.0f, 0.0f, 0.0f, 0.0f};
// Of the 40 units a collision box is grown by on every side, one stays.
constexpr float kTrimmedMargin = 39.0f;

// Only forgets the pointers and frees nothing; the root matrix keeps its last value.
void Clear(ModelView* view) {
  view->entries = nullptr;
  view->root = nullptr;
  view->count = 0;
}

// FreeModelSubs hands blocks from either end of the arena to the same MemFree, so the view need
// not remember which end was used.
void* Alloc(uint32_t bytes, const char* tag, int32_t fromBack) {
  return fromBack != 0 ? MemAllocBack(bytes, tag) : MemAlloc(bytes, tag);
}

// The shared mesh of the node's file and name, without claiming an entry
// on a miss: a claimed entry that is never registered would answer a later
// lookup of the same key with stale pointers.
SharedMeshEntry* FindNodeMesh(const ModelNode* node) {
  int claimed = -1;
  const int index = FindSharedMesh(node->m_file, node->m_name, &claimed, 0);
  if (index < 0) {
    ForgetSharedMeshClaim(claimed);
    return nullptr;
  }
  return SharedMeshAt(index);
}

// Works in place and keeps no mark of having run, so each further call on a block narrows it by
// the same amount again.
void TrimBlock(ModelNode* node) {
  auto* packs = static_cast<ColTriPack*>(node->m_vpackindexsp);
  for (int32_t p = 0; packs != nullptr && p < node->m_numvpacksp; ++p) {
    ColTriPack& pack = packs[p];
    for (int axis = 0; axis < 3; ++axis) {
      (&pack.boxMin.x)[axis] += kTrimmedMargin;
      (&pack.boxMax.x)[axis] -= kTrimmedMargin;
    }
    for (int32_t t = 0; pack.triangles != nullptr && t < pack.count; ++t) {
      ColTriangle& tri = pack.triangles[t];
      for (int axis = 0; axis < 3; ++axis) {
        // Triangle boxes hold 16-bit integers, so the margin is applied as a whole number and the
        // result narrowed back: an axis running from -140 to 60 becomes -101 to 21.
        tri.boxMin[axis] = static_cast<int16_t>(tri.boxMin[axis] + static_cast<int>(kTrimmedMargin));
        tri.boxMax[axis] = static_cast<int16_t>(tri.boxMax[axis] - static_cast<int>(kTrimmedMargin));
      }
    }
  }
}

bool Listed(ModelNode* const* list, int32_t count, const ModelNode* node) {
  return list != nullptr && std::find(list, list + count, node) != list + count;
}

}  // namespace

// Overwrites the view without releasing what it held, so a view already built must go through
// FreeModelSubs first.
int32_t InitModelSubs(ModelView* view, ModelNode* root, int32_t fromBack) {
  if (view == nullptr) return 0;
  if (root == nullptr || root->m_flat == 0) {
    Clear(view);
    return 0;
  }
  // A negative count is taken as zero. A flat root with nothing to draw still gives a valid view
  // and returns 1, with a root but no entries.
  const int32_t n = std::max(root->m_numdrawnode, 0);
  auto* entries =
      n > 0
          ? static_cast<ModelViewEntry*>(Alloc(sizeof(ModelViewEntry) * static_cast<uint32_t>(n), "CVN_SUB", fromBack))
          : nullptr;
  if (n > 0 && entries == nullptr) {
    Clear(view);
    return 0;
  }
  // The later loops rely on null pointers and zero counts wherever a node, mesh or bone buffer
  // turns out to be absent.
  if (entries != nullptr) std::memset(static_cast<void*>(entries), 0, sizeof(ModelViewEntry) * static_cast<size_t>(n));
  view->entries = entries;
  view->root = root;
  view->count = n;

  for (int32_t i = 0; i < n; ++i) {
    ModelViewEntry& e = entries[i];
    ModelNode* node = root->m_drawnodes != nullptr ? root->m_drawnodes[i] : nullptr;
    e.node = node;
    if (node == nullptr) continue;
    if (node->m_numvpack != 0) {
      // On a miss the mesh stays null: DrawModelSub then skips the geometry but still runs the
      // node's callback.
      if (SharedMeshEntry* shared = FindNodeMesh(node)) {
        e.mesh = shared->mesh;
        e.packs = shared->packs;
        e.indices = shared->indices;
        e.packCount = shared->packCount;
        AddRefSharedMesh(e.mesh);
      }
    }
    const BoneSet* set = AsBoneSet(node->m_bone);
    if (set != nullptr && set->boneCount > 0) {
      e.bones = static_cast<Mat44*>(Alloc(sizeof(Mat44) * static_cast<uint32_t>(set->boneCount), "CVNTBONE", fromBack));
      // The count is set only once the buffer exists. After a failed allocation it stays 0, and
      // drawing asks for no matrices.
      if (e.bones != nullptr) {
        e.boneCount = set->boneCount;
        if (set->palette != nullptr)
          std::memcpy(e.bones, set->palette, sizeof(Mat44) * static_cast<size_t>(e.boneCount));
      }
    }
  }
  return 1;
}

// Can be called again and again: it allocates nothing and overwrites the previous pose.
void UpdateModelSubs(ModelView* view) {
  if (view == nullptr || view->root == nullptr) return;
  view->rootMatrix = view->root->m_world;
  for (int32_t i = 0; view->entries != nullptr && i < view->count; ++i) {
    ModelViewEntry& e = view->entries[i];
    const ModelNode* node = e.node;
    if (node == nullptr) continue;
    e.world = node->m_world;
    e.colourMul = node->m_colmul;
    e.colourAdd = node->m_coladd;
    const BoneSet* set = AsBoneSet(node->m_bone);
    if (e.bones == nullptr || set == nullptr || set->palette == nullptr) continue;
    // A node linked to another one with a bone set takes that set's palette instead of its own.
    // The palette test is repeated below because the set may have changed.
    if (set->linkNode != nullptr) {
      if (const BoneSet* linked = AsBoneSet(set->linkNode->m_bone)) set = linked;
    }
    if (set->palette == nullptr) continue;
    // The buffer was sized from the node's own bone count at build time, while a linked set may
    // differ. With room for 30, a set of 40 copies 30 matrices; a set of 20 copies 20 and leaves
    // the last 10 as they were.
    const int32_t copied = std::min<int32_t>(set->boneCount, e.boneCount);
    if (copied > 0) std::memcpy(e.bones, set->palette, sizeof(Mat44) * static_cast<size_t>(copied));
  }
}

void DrawModelSubs(ModelView* view, const Mat44* viewMatrix, const Mat44* projection, void* params, uint32_t drawMask,
                   const Vec4* colourMul, const Vec4* colourAdd, int32_t value1, int32_t value2,
                   const Vec4* addOverride) {
  if (view == nullptr || view->root == nullptr) return;
  ApplyModelFog(view->root);
  for (int32_t i = 0; view->entries != nullptr && i < view->count; ++i)
    DrawModelSub(&view->entries[i], viewMatrix, projection, params, drawMask, colourMul, colourAdd, value1, value2,
                 addOverride);
}

void DrawModelSub(ModelViewEntry* entry, const Mat44* viewMatrix, const Mat44* projection, void* params,
                  uint32_t drawMask, const Vec4* colourMul, const Vec4* colourAdd, int32_t value1, int32_t value2,
                  const Vec4* addOverride) {
  GraphicSystem* gs = ModelGraphics();
  ModelNode* node = entry != nullptr ? entry->node : nullptr;
  if (gs == nullptr || node == nullptr || !gs->DrawMaskAllows()) return;
  // The mesh draw and the node callback may change the alpha references, so both are saved here
  // and put back at the end.
  const int32_t alphaRefs[2] = {gs->alpha_ref[0], gs->alpha_ref[1]};
  // Paired with the decrement at the end. The early return stands before it, and a new return in
  // between would leave the nesting level raised.
  ++gs->model_nesting;
  gs->model_drawn = 0;

  const Vec4 mulArg = colourMul != nullptr ? *colourMul : kOnes;
  const Vec4 addArg = colourAdd != nullptr ? *colourAdd : kZero;
  // Null arguments became one and zero above, which leave the snapshot's colours as they are.
  const Vec4 mul = mulArg.Mul(entry->colourMul);
  const Vec4 add = addArg.Add(entry->colourAdd);
  // Visibility, attributes and state come from the live node, not from the snapshot, so hiding the
  // node also hides its stored pose.
  const bool drawn = IsNodeDrawable(node, drawMask) && entry->mesh != nullptr && (node->m_attr & kAttrDeferred) == 0 &&
                     (node->m_state & kStateUpdated) != 0;
  if (drawn) {
    const BoneSet* set = AsBoneSet(node->m_bone);
    if (set != nullptr && set->boneCount > 0) {
      int32_t count = set->boneCount;
      if (set->linkNode != nullptr) {
        if (const BoneSet* linked = AsBoneSet(set->linkNode->m_bone)) count = linked->boneCount;
      }
      // Never past the copy, which holds the node's own count.
      entry->mesh->CopyBoneMatrices(entry->bones, std::min(count, entry->boneCount));
    }
    // The node's current fade scales alpha alone: at half of kModelFadeFull, an alpha of 0.8
    // becomes 0.4.
    Vec4 faded = mul;
    faded.w *= static_cast<float>(node->m_fade) / kModelFadeFull;
    Vec4 drawAdd = add;
    // In a group with this flag the caller's colourAdd has no effect on the mesh: the override
    // replaces the sum, or the snapshot's own addend does when no override is given.
    if (gs->model_groups[node->m_group].addend_override != 0)
      drawAdd = addOverride != nullptr ? *addOverride : entry->colourAdd;
    DrawNodeMesh(node, entry->mesh, &entry->world, viewMatrix, projection, params, faded, drawAdd, value1, value2,
                 alphaRefs[0], false, false);
  }
  // Runs even when the mesh was not drawn, and receives the colours before the fade and before the
  // group's override.
  if (node->m_drawcb != nullptr) node->m_drawcb(&entry->world, viewMatrix, projection, params, drawMask, &mul, &add);

  gs->model_drawn = 0;
  --gs->model_nesting;
  gs->alpha_ref[0] = alphaRefs[0];
  gs->alpha_ref[1] = alphaRefs[1];
}

void FreeModelSubs(ModelView* view) {
  if (view == nullptr) return;
  for (int32_t i = 0; view->entries != nullptr && i < view->count; ++i) {
    ModelViewEntry& e = view->entries[i];
    MemFree(e.bones);
    // The packs and indices go along because the release may be that of the last user, which frees
    // them with the mesh.
    ReleaseMeshReference(e.mesh, e.packs, e.indices, e.packCount);
    e.node = nullptr;
    e.bones = nullptr;
    e.mesh = nullptr;
  }
  MemFree(view->entries);
  Clear(view);
}

void TrimCollisionMargins(ModelNode* node) {
  if (node == nullptr) return;
  if (node->m_flat != 0) {
    for (int32_t i = 0; node->m_colnodes != nullptr && i < node->m_numcolnode; ++i)
      if (node->m_colnodes[i] != nullptr) TrimBlock(node->m_colnodes[i]);
    for (int32_t i = 0; node->m_drawnodes != nullptr && i < node->m_numdrawnode; ++i) {
      ModelNode* d = node->m_drawnodes[i];
      // A node in both lists was already trimmed by the first loop; without this test it would
      // lose 78 units per side instead of 39.
      if (d != nullptr && !Listed(node->m_colnodes, node->m_numcolnode, d)) TrimBlock(d);
    }
    // A flat root is handled through its lists alone: children are not visited, and its own block
    // is trimmed only if a list names it.
    return;
  }
  // A flat child met on the way down switches to its own lists.
  for (int32_t i = 0; node->m_child != nullptr && i < node->m_numchild; ++i) TrimCollisionMargins(node->m_child[i]);
  TrimBlock(node);
}
