/*
 * Edits and searches model trees and applies changes to a node or its whole subtree. Most calls
 * are a small action handed to WalkTree, which visits a node before its children; MoveModelTo and
 * MarkTextures recurse by themselves and take children first. A parent's child list, its optional
 * name array, the capacity and the count have to change together, which ResizeChildList,
 * AddModelNode and RemoveModelNode see to. Name lookups all go through Search and NamePattern.
 */
#include "model/model_tree.h"

#include <cstdio>
#include <cstring>

#include "core/file/paths.h"
#include "core/memory/mem_alloc.h"
#include "graphics/device/mesh_obj.h"
#include "graphics/texture/tex_mgr.h"
#include "model/bone.h"
#include "model/ik.h"
#include "model/mesh_data/mesh_part.h"
#include "model/model_node.h"
#include "model/model_release.h"

namespace {

// Calls f on every child in list order, skipping empty entries.
template <class F>
void ForEachChild(ModelNode* node, F&& f) {
  if (node->m_child == nullptr) return;
  for (int i = 0; i < node->m_numchild; ++i)
    if (node->m_child[i] != nullptr) f(node->m_child[i]);
}

// The node, then its subtree, depth first.
template <class F>
void WalkTree(ModelNode* node, F&& f) {
  // A return inside f ends the work on that node only; its children are still visited. The child
  // list is read after f has run, so f must not free the node.
  if (node == nullptr) return;
  f(node);
  ForEachChild(node, [&](ModelNode* child) { WalkTree(child, f); });
}

// What a node name is searched for: a whole name, or with a leading '@'
// the beginning of one.
struct NamePattern {
  // "@arm" becomes the text "arm" with prefixBytes 3 and is compared with the first three
  // characters of each name. The text is not copied, so the caller's string has to outlive the
  // pattern.
  const char* text;
  size_t prefixBytes;  // bytes compared in a prefix search
  bool prefix;

  explicit NamePattern(const char* name) : text(name), prefixBytes(0), prefix(name[0] == '@') {
    if (prefix) {
      ++text;
      prefixBytes = std::strlen(text);
    }
  }
  bool Matches(const ModelNode* node) const {
    return prefix ? SameNameNoCase(node->m_name, text, prefixBytes) : SameNameNoCase(node->m_name, text, kNodeNameBytes);
  }
};

// The skip-th match below and at node, never `except`; skip counts down.
ModelNode* Search(ModelNode* node, const NamePattern& pattern, int& skip, const ModelNode* except) {
  // The counter is shared by reference across the recursion, so matches count in depth-first order
  // over the whole subtree. With skip 2, the first match lowers it to 1, the second to 0, and the
  // third is returned.
  if (node != except && pattern.Matches(node)) {
    if (skip == 0) return node;
    --skip;
  }
  if (node->m_child == nullptr) return nullptr;
  for (int i = 0; i < node->m_numchild; ++i) {
    ModelNode* child = node->m_child[i];
    if (child == nullptr) continue;
    if (ModelNode* found = Search(child, pattern, skip, except)) return found;
  }
  return nullptr;
}

bool AnswersTo(ModelNode* root, const char* name, const ModelNode* except) {
  int skip = 0;
  return Search(root, NamePattern(name), skip, except) != nullptr;
}

// Replaces every name slot equal to `from` (any case) with `to`.
void RenameSlot(char* slot, const char* from, const char* to) {
  if (slot != nullptr && SameNameNoCase(slot, from, kNodeNameBytes)) CopyCut(slot, kBoneNameBytes, to);
}

// The member pointer lets marking and unmarking take the same path, so both make the same calls
// for an unchanged tree. A texture used by two parts is marked twice.
void MarkTextures(ModelNode* node, int32_t level, int (CTexMgr::*mark)(int32_t, int32_t)) {
  ForEachChild(node, [&](ModelNode* child) { MarkTextures(child, level, mark); });
  const CpMCObj* mesh = node->m_mesh;
  if (mesh == nullptr || node->m_numvpack == 0 || node->m_material == nullptr) return;
  if (mesh->parts == nullptr || mesh->materialIndex == nullptr || g_texMgr == nullptr) return;
  for (int32_t i = 0; i < mesh->partCount; ++i) {
    const int m = mesh->materialIndex[i];
    if (m < 0 || m >= node->m_nummaterial) continue;
    const ModelMaterial& material = node->m_material[m];
    for (int stage = 0; stage < kMeshPartStages; ++stage) {
      if (material.textureName[stage][0] == '\0') continue;
      const int32_t slot = GetPartStageTexture(&mesh->parts[i], stage);
      // The unsigned comparison checks both ends at once: a slot of -1 turns into 4294967295 and
      // fails.
      if (static_cast<uint32_t>(slot) < static_cast<uint32_t>(kTexSlots)) (g_texMgr->*mark)(slot, level);
    }
  }
}

}  // namespace

// Apart from n 0, the list only grows; a smaller n leaves it alone. Both new arrays are allocated
// before the old ones are touched, so a failed allocation leaves the node as it was. Callers learn
// of the failure by looking at m_childcap, since nothing is returned.
void ResizeChildList(ModelNode* node, uint8_t n, int withNames) {
  if (n == 0) {
    if (node->m_childcap != 0) {
      MemFree(node->m_childname);
      MemFree(node->m_child);
      node->m_childname = nullptr;
      node->m_child = nullptr;
      node->m_numchild = 0;
    }
    return;
  }
  if (n <= node->m_childcap) return;

  auto* list = static_cast<ModelNode**>(MemAlloc(n * static_cast<uint32_t>(sizeof(ModelNode*)), "Rsizechil"));
  char(*names)[kChildNameBytes] = nullptr;
  if (list != nullptr && withNames)
    names = static_cast<char(*)[kChildNameBytes]>(MemAlloc(n * uint32_t{kChildNameBytes}, "RChilName"));
  if (list == nullptr || (withNames && names == nullptr)) {
    MemFree(list);
    return;
  }
  // Entries past the old capacity have to be null, because the tree walks take null as an empty
  // slot.
  std::memset(list, 0, n * sizeof(ModelNode*));
  if (names != nullptr) std::memset(names, 0, n * size_t{kChildNameBytes});

  const uint8_t old = node->m_childcap;
  if (old != 0) {
    if (node->m_child != nullptr) std::memcpy(list, node->m_child, old * sizeof(ModelNode*));
    if (names != nullptr && node->m_childname != nullptr) std::memcpy(names, node->m_childname, old * size_t{kChildNameBytes});
    // Both old arrays go, so growing without withNames also drops the names the node had.
    MemFree(node->m_child);
    MemFree(node->m_childname);
  }
  node->m_childcap = n;
  node->m_child = list;
  node->m_childname = names;
}

void FreeChildNames(ModelNode* node) {
  WalkTree(node, [](ModelNode* n) {
    MemFree(n->m_childname);
    n->m_childname = nullptr;
  });
}

// The new node is not entered in the root's flat lists; those are built by FlattenModelTree. Null
// is returned when the parent already has 64 children or memory runs out.
ModelNode* AddModelNode(ModelNode* parent, const char* name, int index) {
  if (parent == nullptr || parent->m_numchild >= kMaxChildren) return nullptr;
  const int count = parent->m_numchild;
  ResizeChildList(parent, static_cast<uint8_t>(count + 1), 0);
  if (parent->m_childcap < count + 1) return nullptr;

  auto* node = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "m_child[m_numchild]"));
  if (node == nullptr) return nullptr;
  // InitModelNode leaves several fields as they are, such as the bounding box and the effect
  // value, so they get their zeros here.
  std::memset(static_cast<void*>(node), 0, sizeof(ModelNode));
  InitModelNode(node);
  node->m_parent = parent;
  std::memcpy(node->m_file, parent->m_file, sizeof(node->m_file));
  std::memcpy(node->m_motfile, parent->m_motfile, sizeof(node->m_motfile));
  node->m_group = 8;
  node->m_attr = kAttrAdded;
  CopyCut(node->m_name, name != nullptr ? name : "none");

  // An index outside the list appends. With three children, index 1 moves entries 1 and 2 to 2 and
  // 3 and puts the node at 1; index 3 or -1 moves nothing and puts it at 3.
  const int at = index >= 0 && index < count ? index : count;
  ModelNode** list = parent->m_child;
  std::memmove(&list[at + 1], &list[at], (count - at) * sizeof(ModelNode*));
  list[at] = node;
  if (parent->m_childname != nullptr) {
    std::memmove(parent->m_childname[at + 1], parent->m_childname[at], (count - at) * size_t{kChildNameBytes});
    std::memset(parent->m_childname[at], 0, kChildNameBytes);
  }
  parent->m_numchild = static_cast<int8_t>(count + 1);
  // Needs m_parent set, since the search for equal names starts from the root. A second unnamed
  // node in the tree becomes "none(1)".
  MakeUniqueNodeName(node);
  return node;
}

// The result is 0 whether or not the child was found. With keep set the child is only unlinked:
// its contents and its m_parent stay as they are, and the record is the caller's to free.
int RemoveModelNode(ModelNode* parent, ModelNode* child, int keep) {
  if (parent == nullptr || child == nullptr || parent->m_child == nullptr) return 0;
  const int count = parent->m_numchild;
  int at = 0;
  while (at < count && parent->m_child[at] != child) ++at;
  if (at == count) return 0;
  if (!keep) {
    ReleaseModel(child, 0);
    MemFree(child);
  }
  ModelNode** list = parent->m_child;
  // With four children and the child at 1, entries 2 and 3 move down to 1 and 2 and slot 3 is
  // nulled. The capacity stays, so a later AddModelNode can use the slot without allocating.
  std::memmove(&list[at], &list[at + 1], (count - at - 1) * sizeof(ModelNode*));
  list[count - 1] = nullptr;
  if (parent->m_childname != nullptr) {
    std::memmove(parent->m_childname[at], parent->m_childname[at + 1], (count - at - 1) * size_t{kChildNameBytes});
    std::memset(parent->m_childname[count - 1], 0, kChildNameBytes);
  }
  parent->m_numchild = static_cast<int8_t>(count - 1);
  return 0;
}

// The start node itself can be the match. The skip count is a copy, so the caller's value does not
// change; a negative one finds nothing.
ModelNode* FindModelNode(ModelNode* start, const char* name, int skip) {
  if (start == nullptr || name == nullptr) return nullptr;
  return Search(start, NamePattern(name), skip, nullptr);
}

ModelNode* GetRootNode(ModelNode* node) {
  if (node == nullptr) return nullptr;
  while (node->m_parent != nullptr) node = node->m_parent;
  return node;
}

// Only the parents' flag is tested, not the node's own. For an unchained P above chained A above
// chained B above the node, the climb passes B and stops at A.
ModelNode* GetAttachRoot(ModelNode* node) {
  if (node == nullptr) return nullptr;
  while (node->m_parent != nullptr && (node->m_parent->m_attr & kAttrChained) != 0) node = node->m_parent;
  return node;
}

// Bone sets refer to nodes by name, and any node of the tree may hold such a set, so the walk
// starts at the root rather than at the renamed node. The new name is not checked for duplicates.
int RenameModel(ModelNode* node, const char* newName) {
  if (node == nullptr) return 0;
  char old_name[kNodeNameBytes];
  std::memcpy(old_name, node->m_name, sizeof(old_name));
  WalkTree(GetRootNode(node), [&](ModelNode* n) {
    BoneSet* set = AsBoneSet(n->m_bone);
    if (set == nullptr) return;
    RenameSlot(set->ownerName, old_name, newName);
    if (set->boneName == nullptr || set->skelName == nullptr) return;
    // The name arrays hold capacity plus the extra entries; the bone count is cut to that so the
    // loop stays inside them.
    const int entries = set->capacity + kBoneExtraEntries;
    const int count = set->boneCount < entries ? set->boneCount : entries;
    for (int i = 0; i < count; ++i) {
      RenameSlot(set->boneName[i], old_name, newName);
      RenameSlot(set->skelName[i], old_name, newName);
    }
  });
  CopyCut(node->m_name, newName);
  return 0;
}

// With "arm" and "arm(1)" already in the tree, another "arm" becomes "arm(2)". Only m_name is
// written; unlike RenameModel, this leaves names stored in bone sets alone.
void MakeUniqueNodeName(ModelNode* node) {
  if (node == nullptr) return;
  ModelNode* root = GetRootNode(node);
  char base[kNodeNameBytes];
  std::memcpy(base, node->m_name, sizeof(base));
  char candidate[kNodeNameBytes];
  std::memcpy(candidate, base, sizeof(candidate));
  // The node itself is left out of the search, so it cannot answer to its
  // own name. A base too long for its suffix gives up its last characters,
  // so that every candidate differs from the ones before.
  for (int i = 1; AnswersTo(root, candidate, node); ++i) {
    char suffix[16];
    const int suffix_bytes = std::snprintf(suffix, sizeof(suffix), "(%d)", i);
    // For "(1)" the room is 44 - 1 - 3 = 40 characters, for "(10)" it is 39. Each candidate is
    // built from the base again, so suffixes do not pile up.
    const size_t room = sizeof(candidate) - 1 - static_cast<size_t>(suffix_bytes);
    const size_t keep = std::strlen(base) < room ? std::strlen(base) : room;
    std::memcpy(candidate, base, keep);
    std::memcpy(candidate + keep, suffix, static_cast<size_t>(suffix_bytes) + 1);
  }
  std::memcpy(node->m_name, candidate, sizeof(candidate));
}

// Clearing the updated mark also makes MoveModelTo pass over these nodes until it is set again.
// The colours return to neutral: multiply by 1, add 0.
int ResetModelNodeState(ModelNode* node) {
  WalkTree(node, [](ModelNode* n) {
    n->m_state &= ~kStateUpdated;
    n->m_colmul = {1.0f, 1.0f, 1.0f, 1.0f};
    n->m_coladd = {};
  });
  return 1;
}

// Uses m_world as it stands at the call, so the world matrices should be current. Nodes without an
// IK record are passed over.
int ResetModelIkState(ModelNode* node) {
  WalkTree(node, [](ModelNode* n) {
    IkRecord* ik = n->m_ik;
    if (ik == nullptr) return;
    ik->goal = {};
    ik->angles = {};
    n->m_world.CopyTranslation(ik->particle);
  });
  return 1;
}

// The subtree moves as one piece, each node by the same offset. With the top node at x 10 and a
// target of 15, a child at 12 goes to 17. A node not marked as updated stays put together with
// everything below it. Only world matrices change, not the local ones.
int MoveModelTo(ModelNode* node, float x, float y, float z, const Mat44* ref) {
  if (node == nullptr || (node->m_state & kStateUpdated) == 0) return 1;
  if (ref == nullptr) ref = &node->m_world;
  // Children first, so that the reference (the top node's world matrix) is
  // read before it moves.
  ForEachChild(node, [&](ModelNode* child) { MoveModelTo(child, x, y, z, ref); });
  const float dx = x - ref->m[12];
  const float dy = y - ref->m[13];
  const float dz = z - ref->m[14];
  node->m_world.Translate(dx, dy, dz);
  return 1;
}

int SetModelBlendMode(ModelNode* node, int32_t code, int wholeTree) {
  if (node == nullptr) return 1;
  if (node->m_mesh != nullptr) node->m_mesh->SetMeshBlendMode(code);
  if (wholeTree) ForEachChild(node, [&](ModelNode* child) { SetModelBlendMode(child, code, wholeTree); });
  return 1;
}

// Materials with equal names all count, and each part that uses one gets the slot. The material
// records keep their texture names, and those names are what ReleaseModel looks up when it gives
// references back.
int ReplaceMaterialTexture(ModelNode* node, const char* material, int32_t slot, int32_t stage) {
  if (material == nullptr) return 1;
  WalkTree(node, [&](ModelNode* n) {
    CpMCObj* mesh = n->m_mesh;
    if (mesh == nullptr || n->m_material == nullptr || mesh->materialIndex == nullptr) return;
    for (int m = 0; m < n->m_nummaterial; ++m) {
      if (!SameNameNoCase(GetMaterialName(&n->m_material[m]), material, sizeof(ModelMaterial::name))) continue;
      for (int32_t part = 0; part < mesh->partCount; ++part)
        if (mesh->materialIndex[part] == m) mesh->SetMeshPartTexture(part, slot, 0, stage);
    }
  });
  return 1;
}

int MarkModelTextures(ModelNode* node, int32_t level) {
  if (node != nullptr) MarkTextures(node, level, &CTexMgr::MarkLevel);
  return 1;
}

int UnmarkModelTextures(ModelNode* node, int32_t level) {
  if (node != nullptr) MarkTextures(node, level, &CTexMgr::UnmarkLevel);
  return 1;
}

// A kept node protects only itself: its children lose their baked motion unless they are listed
// too. With count 0 the whole tree lets go.
int ReleaseModelMotions(ModelNode* node, ModelNode* const* keep, int count) {
  WalkTree(node, [&](ModelNode* n) {
    for (int i = 0; i < count; ++i)
      if (keep[i] == n) return;
    if (n->m_motion != nullptr) ReleaseBakedMotion(n);
  });
  return 1;
}

// Adds bits and leaves the others. The flat lists are not rebuilt, so flags that decide a node's
// place in them have to be set before FlattenModelTree runs.
int SetModelAttrFlags(ModelNode* node, uint32_t mask) {
  WalkTree(node, [&](ModelNode* n) { n->m_attr |= mask; });
  return 1;
}

int SetNodeAttrFlags(ModelNode* node, uint32_t mask) {
  if (node != nullptr) node->m_attr |= mask;
  return 1;
}

// A mask may hold several flags: 0xE00 removes the box, sphere and cylinder kinds in one call.
int ClearModelAttrFlags(ModelNode* node, uint32_t mask) {
  WalkTree(node, [&](ModelNode* n) { n->m_attr &= ~mask; });
  return 1;
}

int ClearNodeAttrFlags(ModelNode* node, uint32_t mask) {
  if (node != nullptr) node->m_attr &= ~mask;
  return 1;
}

// The bit 0x1 in the mask would also set the visit mark that flattening uses.
int SetModelStateFlags(ModelNode* node, uint32_t mask) {
  WalkTree(node, [&](ModelNode* n) { n->m_state |= mask; });
  return 1;
}

int ClearModelStateFlags(ModelNode* node, uint32_t mask) {
  WalkTree(node, [&](ModelNode* n) {
    n->m_state &= ~mask;
    // Turning IK back on starts its record from state 0. This depends on the mask alone, so it
    // also happens on nodes where the flag was not set.
    if ((mask & kStateIkOff) != 0 && n->m_ik != nullptr) n->m_ik->state = 0;
  });
  return 1;
}
