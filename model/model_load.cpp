/*
 * Loads a model file into a node tree and sorts a tree into flat lists for collision, drawing and
 * updating. CNL_OnMem empties the node, opens the file through ModelFileSource, lets ReadIt3Model
 * build the tree and then loads the textures. FlattenModelTree runs the same Walk several times to
 * count and once more to store, putting all three lists into one block owned by the root. The walk
 * uses kStateUpdated on the nodes as its visited mark, so the marks have to be reset before each
 * pass.
 */
#include "model/model_load.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/file/bad_data.h"
#include "core/file/file_cache.h"
#include "core/file/paths.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "graphics/device/graphics_host.h"
#include "graphics/device/mesh_obj.h"
#include "graphics/texture/tex_mgr.h"
#include "model/bone.h"
#include "model/model_file.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "model/node_kinds.h"

namespace {

// ---- flattening ----

enum FlatList { kCollisionList = 0, kDrawList = 1, kUpdateList = 2 };

// One walk's state, used for counting and storing alike. While counting, room and list are unused;
// while storing, count is also the next write position in each list.
struct FlatWalk {
  bool store = false;
  int32_t count[3] = {};
  int32_t room[3] = {};
  ModelNode** list[3] = {};
  // Skeleton walks may lead back into the skins that started them; a skin
  // is walked once per chain, and a damaged tree cannot make the walk
  // endless.
  std::vector<ModelNode*> skins;
  // Walk calls still allowed in this pass; at 0 every further call returns at once.
  int64_t budget = 0;

  void Append(FlatList which, ModelNode* node) {
    if (store) {
      // Never past the block the counting passes sized.
      if (count[which] >= room[which]) return;
      list[which][count[which]] = node;
    }
    ++count[which];
  }
};

bool Visited(const ModelNode* node) { return (node->m_state & kStateUpdated) != 0; }

// A node keeps kStateStaticA only if its parent has it and it has no animation itself, so one
// animated node clears the bit for everything below it. The parent's bit is read here and has to
// be settled first.
void SetStaticBit(ModelNode* node) {
  const ModelNode* parent = node->m_parent;
  if ((parent != nullptr && (parent->m_state & kStateStaticA) == 0) || (node->m_state & kStateStaticB) != 0 ||
      node->m_anim != nullptr || node->m_animat != nullptr)
    node->m_state &= ~kStateStaticA;
  else
    node->m_state |= kStateStaticA;
}

// For "CDL12" the characters are 49 and 50: 490 - 16 + 50 = 524, which leaves 12 in 8 bits. "OvF"
// names get -3, other names take the parent's layer, and a root without either prefix gets -2.
void SetLayer(ModelNode* node) {
  const char* name = node->m_name;
  node->m_layer = -2;
  if (std::strncmp(name, "CDL", 3) == 0) {
    // Two digits after the prefix, taken in 8-bit arithmetic.
    node->m_layer = static_cast<int8_t>(static_cast<uint8_t>(10 * name[3] - 16 + name[4]));
  } else if (std::strncmp(name, "OvF", 3) == 0) {
    node->m_layer = -3;
  } else if (node->m_parent != nullptr) {
    node->m_layer = node->m_parent->m_layer;
  }
}

// A negative m_numvpack, a mesh without readable packs, counts as none; callers that want such
// nodes test m_mesh as well.
bool HasPacks(const ModelNode* node) { return node->m_vpack != nullptr && node->m_numvpack > 0; }

void ForEachChild(ModelNode* node, auto&& f) {
  if (node->m_child == nullptr) return;
  for (int i = 0; i < node->m_numchild; ++i)
    if (node->m_child[i] != nullptr) f(node->m_child[i]);
}

// The bones a skinned mesh's parts name are marked in use (mark 2).
void MarkMeshBones(BoneSet* set, const CpMCObj* mesh) {
  const int entries = set->capacity + kBoneExtraEntries;
  for (int i = 0; i < entries; ++i) {
    ModelNode* bone = set->boneNode[i];
    // A mark of 2 stays, because another skin may have set it for the same bone; other marks go
    // back to 0.
    if (bone != nullptr && bone->m_bone != nullptr && bone->m_bone->useMark != 2) bone->m_bone->useMark = 0;
  }
  // A mesh without bone maps names no bone; bytes past the set's entries
  // name none either.
  if (mesh->boneMap == nullptr) return;
  for (int32_t part = 0; part < mesh->partCount; ++part) {
    for (int k = 0; k < 8; ++k) {
      // Map entries count from 1: 5 means bone 4. Both 0 and 1 end up at bone 0.
      const int index = std::max(mesh->boneMap[part][k] - 1, 0);
      if (index >= entries) continue;
      ModelNode* bone = set->boneNode[index];
      if (bone != nullptr && bone->m_bone != nullptr) bone->m_bone->useMark = 2;
    }
  }
}

// Visits a node, appends it to the lists it belongs in and goes on to its children. The update
// list receives a node before its children, and a skin after its skeleton. inSkeleton and
// skeletonWalk are set once the walk has entered a skeleton through a skin; keepVisited then stops
// nodes below from starting skeleton walks of their own.
void Walk(FlatWalk& w, ModelNode* node, ModelNode* root, int inSkeleton, int skeletonWalk, int keepVisited) {
  if (w.budget-- <= 0) return;
  SetStaticBit(node);
  node->m_state &= ~kStateWorldDone;
  CBoneParts* bone = node->m_bone;
  // Short bones are left to the skeleton walk; met outside one, the bone and everything below it
  // are skipped.
  if (inSkeleton == 0 && bone != nullptr && bone->isShort != 0) return;
  // A visited node with a mesh goes on, so that its children are reached, but the tests below keep
  // it out of the collision and draw lists a second time.
  if (Visited(node) && node->m_mesh == nullptr) return;
  if (inSkeleton != 0 && skeletonWalk == 0 && bone != nullptr && bone->bindOwner == nullptr) return;
  SetLayer(node);
  const uint32_t attr = node->m_attr;
  if (!Visited(node) && (node->m_coltree != nullptr || node->m_vpackindexsp != nullptr || (attr & 0xE00) != 0))
    w.Append(kCollisionList, node);
  // 0xE20 includes the 0xE00 bits tested above, so a node listed for collision because of those
  // bits is not drawn through this line.
  if (!Visited(node) && (HasPacks(node) || node->m_mesh != nullptr) && (attr & 0xE20) == 0) w.Append(kDrawList, node);

  // A skinned node: its skeleton first, then the node.
  BoneSet* set = AsBoneSet(bone);
  const bool in_progress = std::find(w.skins.begin(), w.skins.end(), node) != w.skins.end();
  if (!(skeletonWalk != 0 && keepVisited != 0) && !in_progress && set != nullptr && set->boneCount > 0 &&
      set->skelNode != nullptr && set->skelNode[0] != nullptr) {
    if (node->m_mesh != nullptr) MarkMeshBones(set, node->m_mesh);
    ModelNode* skeleton = set->skelNode[0];
    int keep = 0;
    // The temporary mark keeps the skeleton walk from listing this node ahead of its bones if it
    // leads back here. It is cleared after the walk and set for good once the node has been
    // appended.
    if ((skeleton == node->m_parent || skeleton == node) && Visited(node))
      keep = 1;
    else
      node->m_state |= kStateUpdated;
    w.skins.push_back(node);
    Walk(w, skeleton, root, 1, 1, keep);
    w.skins.pop_back();
    node->m_state &= ~kStateUpdated;
    if (skeleton->m_bone != nullptr) skeleton->m_bone->skinNode = node;
    w.Append(kUpdateList, node);
    node->m_state |= kStateUpdated;
    ForEachChild(node, [&](ModelNode* child) { Walk(w, child, root, inSkeleton, skeletonWalk, keepVisited); });
    return;
  }

  const NodeAnim* anim = node->m_anim;
  // useMark is set by MarkMeshBones during the walk itself. A bone passed before its skin may thus
  // be listed only in the next pass, which is why the counts can change between passes.
  const bool updates = NeedsNodeUpdate(node) != 0 || node->m_coltree != nullptr ||
                       (anim != nullptr && (anim->colourMulOn != 0 || anim->colourAddOn != 0)) ||
                       (bone != nullptr && bone->useMark != 0) || HasPacks(node) || node->m_mesh != nullptr ||
                       node->m_vpackindexsp != nullptr || node->m_ik != nullptr || (attr & 0x2100) != 0 ||
                       (node->m_parent != nullptr && (node->m_parent->m_attr & kAttrChained) != 0);
  if (updates && !Visited(node)) w.Append(kUpdateList, node);
  ForEachChild(node, [&](ModelNode* child) { Walk(w, child, root, inSkeleton, skeletonWalk, keepVisited); });
  if (node->m_drawcb != nullptr && !Visited(node)) w.Append(kDrawList, node);
  // Set last, since the appends above take a clear mark as the sign of a first visit.
  node->m_state |= kStateUpdated;
}

int64_t CountNodes(const ModelNode* node) {
  int64_t n = 1;
  if (node->m_child != nullptr)
    for (int i = 0; i < node->m_numchild; ++i)
      if (node->m_child[i] != nullptr) n += CountNodes(node->m_child[i]);
  return n;
}

void FreeFlatLists(ModelNode* root) {
  // The lists share one block in the order collision, draw, update, and an empty list is null. The
  // first list that is not null is therefore the block's start, and freeing it frees them all.
  ModelNode** block = root->m_colnodes != nullptr    ? root->m_colnodes
                      : root->m_drawnodes != nullptr ? root->m_drawnodes
                                                     : root->m_animnodes;
  MemFree(block);
  root->m_colnodes = root->m_drawnodes = root->m_animnodes = nullptr;
  root->m_numcolnode = root->m_numdrawnode = root->m_numanimnode = 0;
}

void RunWalk(FlatWalk& w, ModelNode* root, int64_t budget) {
  std::fill(std::begin(w.count), std::end(w.count), 0);
  w.budget = budget;
  w.skins.clear();
  // Without this, marks left by the previous pass would make the walk turn back at nodes it has
  // not listed yet.
  ResetModelNodeState(root);
  Walk(w, root, root, 0, 0, 0);
}

}  // namespace

// Returns 1 when the node or any node below it needs updating, so a plain group above a mesh
// counts too. It also changes the node: a collision cylinder's box is rewritten on each call.
int NeedsNodeUpdate(ModelNode* node) {
  const uint32_t attr = node->m_attr;
  if ((attr & kAttrCollisionCylinder) != 0) {
    // Square in x and y around the box's centre.
    Vec4& lo = node->m_bbox[0];
    Vec4& hi = node->m_bbox[1];
    const float hx = (hi.x - lo.x) * 0.5f;
    const float hy = (hi.y - lo.y) * 0.5f;
    const float cx = (lo.x + hi.x) * 0.5f;
    const float cy = (lo.y + hi.y) * 0.5f;
    // Half sizes of 3 and 4 have a diagonal of 5, giving r = 3.536. The factor is close to 1 /
    // sqrt(2), so a box that is already square keeps nearly its size.
    const float r = 0.7072f * std::sqrt(hx * hx + hy * hy);
    lo.x = cx - r;
    lo.y = cy - r;
    hi.x = cx + r;
    hi.y = cy + r;
    lo.w = r;
    hi.w = 0.0f;
  }
  if (node->m_coltree != nullptr || (attr & kAttrCollisionVolume) != 0 || HasPacks(node) || node->m_mesh != nullptr)
    return 1;
  const char* name = NameAfterPrefix(node->m_name);
  if ((attr & 0x10000) != 0 || BeginsNoCase(name, "omn") || BeginsNoCase(name, "spot") || node->m_pass != 0) return 1;
  if ((node->m_bone != nullptr && node->m_bone->useMark != 0) || node->m_vpackindexsp != nullptr ||
      node->m_ik != nullptr || (attr & 0x2F00) != 0 ||
      (node->m_parent != nullptr && (node->m_parent->m_attr & kAttrChained) != 0))
    return 1;
  bool any = false;
  ForEachChild(node, [&](ModelNode* child) { any = any || NeedsNodeUpdate(child) != 0; });
  return any ? 1 : 0;
}

// Only the root is used; the other parameters are ignored. With no nodes to list or no memory it
// still returns 1, and the root then has null lists and counts of 0.
int FlattenModelTree(ModelNode* root, ModelNode*, int32_t, int32_t, int32_t) {
  if (root == nullptr) return 0;
  SetStaticBit(root);
  FreeFlatLists(root);
  root->m_flat = 1;

  // Counting passes until the counts settle (the walk marks bones as it
  // goes); a bounded number of them, since the storing pass never writes
  // past what they counted anyway.
  constexpr int kMostPasses = 8;
  // A tree of 100 nodes allows 7424 calls per pass. The slack is there because skeleton links can
  // take the walk through the same nodes more than once.
  const int64_t budget = 64 * CountNodes(root) + 1024;
  FlatWalk w;
  int32_t previous[3] = {-1, -1, -1};
  // previous starts at -1, which no count equals, so at least two passes run.
  for (int pass = 0; pass < kMostPasses; ++pass) {
    RunWalk(w, root, budget);
    if (std::equal(std::begin(w.count), std::end(w.count), std::begin(previous))) break;
    std::copy(std::begin(w.count), std::end(w.count), std::begin(previous));
  }
  const int64_t total = int64_t{w.count[0]} + w.count[1] + w.count[2];
  if (total == 0) return 1;
  auto** block = static_cast<ModelNode**>(MemAlloc(static_cast<uint32_t>(total * sizeof(ModelNode*)), "FCHILD"));
  if (block == nullptr) return 1;
  ModelNode** at = block;
  // Counts of 2, 0 and 3 put the first list at entry 0, leave the second null and put the third at
  // entry 2.
  for (int i = 0; i < 3; ++i) {
    w.room[i] = w.count[i];
    w.list[i] = w.count[i] > 0 ? at : nullptr;
    at += w.count[i];
  }
  w.store = true;
  RunWalk(w, root, budget);
  root->m_colnodes = w.list[kCollisionList];
  root->m_drawnodes = w.list[kDrawList];
  root->m_animnodes = w.list[kUpdateList];
  root->m_numcolnode = w.count[kCollisionList];
  root->m_numdrawnode = w.count[kDrawList];
  root->m_numanimnode = w.count[kUpdateList];
  // Nodes with kAttrCollisionFirst move to the front; within both groups the order of the walk is
  // kept.
  if (root->m_colnodes != nullptr)
    std::stable_partition(root->m_colnodes, root->m_colnodes + root->m_numcolnode,
                          [](const ModelNode* n) { return (n->m_attr & kAttrCollisionFirst) != 0; });
  return 1;
}

int LoadModelTextures(ModelNode* node, int32_t option) {
  if (node == nullptr) return 1;
  if (node->m_mesh != nullptr && node->m_numvpack != 0 && node->m_material != nullptr)
    node->m_mesh->LoadMeshTextures(node->m_material, node->m_nummaterial, 0);
  ForEachChild(node, [&](ModelNode* child) { LoadModelTextures(child, option); });
  return 1;
}

// Loading into memory is only an extra: if it is not possible, the file stays open for normal
// reading and the result is still true.
bool ModelFileSource::Open(const char* name, bool loadIntoMemory, const char* tag) {
  Close();
  if (name == nullptr) return false;
  char lowered[kPathChars];
  CopyCut(lowered, name);
  LowerPathSplit(lowered, nullptr, nullptr);
  CopyCut(path_, GetGraphicsHost().GetEnginePaths().JoinObjDir(lowered));

  if (file_.Open(path_, "rb") == 0) return false;
  if (!loadIntoMemory || file_.IsInMemory() != 0) return true;
  // Whole into memory, unless the file would take more than the arena's
  // largest free block or a third of its free bytes.
  const uint32_t size = file_.GetSize();
  const MemHeap& heap = GetMemHeap();
  if (size == 0 || size > heap.LargestFree() || size > heap.FreeBytes() / 3) return true;
  void* block = MemAllocBack(size, tag);
  // A short read has moved the file position, so the file is rewound before it is used directly.
  if (block == nullptr || file_.Read(block, 1, size) != size) {
    MemFree(block);
    file_.Seek(0, 0);
    return true;
  }
  // Closed and opened again so that the file is served from the cached block. If the cache does
  // not take the block it is freed here, and the second open reads the file itself.
  file_.Close();
  if (FileCache::Add(path_, block, size) == 0)
    cached_ = true;
  else
    MemFree(block);
  if (file_.Open(path_, "rb") == 0) {
    // Close also gives back the cache entry added just above.
    Close();
    return false;
  }
  return true;
}

// The file is closed before the cache entry is released, as it may be reading from that block.
void ModelFileSource::Close() {
  file_.Close();
  if (cached_) FileCache::Release(path_);
  cached_ = false;
}

// Returns the reader's result, or 0 for a null node or a file that cannot be opened. The node's
// old content is gone in either of the last two cases, and a failed read still runs through the
// clean-up below.
int CNL_OnMem(ModelNode* node, const char* name, int32_t, uint32_t meshFlags, int32_t, int32_t bufferOption, int32_t,
              int32_t loadIntoMemory, int32_t textureOption1, int32_t textureOption2) {
  if (node == nullptr) return 0;
  ReleaseModel(node, 0);
  ModelFileSource source;
  if (!source.Open(name, loadIntoMemory != 0, "CNL_OnMem")) return 0;
  if (source.File().GetSize() == 0) ReportBadData(source.Path(), "is empty");

  LoadedTextureList& textures = GetLoadedTextureList();
  // The list is shared by all loads, so it is emptied to hold only what this read adds.
  textures.count = 0;
  const int result =
      ReadIt3Model(node, &source.File(), meshFlags, bufferOption, textureOption1, textureOption2);
  if (result == 0) ReportBadData(source.Path(), "cannot be read as a model (damaged, cut short or too large)");
  FreeChildNames(node);
  source.Close();
  // The materials get their textures before the list's references are released, so that a texture
  // in use is not dropped in between.
  LoadModelTextures(node, 0);
  for (int i = 0; i < textures.count; ++i)
    if (g_texMgr != nullptr) g_texMgr->Release(textures.slot[i], 0);
  textures.count = 0;
  return result;
}
