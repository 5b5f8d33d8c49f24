/*
 * Turns the bone names stored in skins into node links, then derives bone lengths and inverse bind
 * matrices from the pose at time 0. BuildBoneParts walks the tree first, handing out records and
 * bind owners; ComputeBonePose then reads those owners, so the order matters. LinkSharedSkins
 * compares the resolved nodes and therefore also needs the build pass behind it. The matrix
 * functions at the end compose a node's transform through its parents, and the bind computation
 * uses them with motion controllers switched off.
 */
#include "model/bone_setup.h"

#include <cmath>
#include <cstring>

#include "core/math/matrix.h"
#include "core/memory/mem_alloc.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"
#include "model/bone.h"
#include "model/ik.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/motion_clip.h"
#include "model/node_anim.h"
#include "model/node_kinds.h"

namespace {

constexpr uint32_t kIkAttrs = kAttrIkLook | kAttrChained | kAttrIkRecord;

bool IsBoneName(const char* name) { return BeginsNoCase(name, "bip") || BeginsNoCase(name, "bone"); }

// A record allocated alone, zero-filled, for a node that has none.
CBoneParts* GiveShortRecord(ModelNode* node, const char* tag) {
  // A record already present, even a full set, is returned untouched; null means the allocation
  // failed.
  if (node->m_bone == nullptr) {
    auto* record = static_cast<CBoneParts*>(MemAlloc(sizeof(CBoneParts), tag));
    if (record == nullptr) return nullptr;
    // Clears the bind matrix too, which InitShortBoneRecord leaves alone.
    std::memset(static_cast<void*>(record), 0, sizeof(CBoneParts));
    InitShortBoneRecord(record);
    node->m_bone = record;
  }
  return node->m_bone;
}

// Exact search, then prefix search, dropping the name's last character
// until something is found or nothing is left.
ModelNode* SearchShortening(ModelNode* root, const char* name) {
  if (root == nullptr) return nullptr;
  char text[kBoneNameBytes] = "@";
  // At most 38 characters follow the '@', so the zero-filled last byte still ends the text. The
  // loop stops once only the '@' is left, so an empty name is not searched; until then "Bip01x"
  // falls back to "Bip01", and the node found may bear a shorter name than the one asked for.
  std::memcpy(text + 1, name, strnlen(name, kBoneNameBytes - 2));
  for (size_t length = std::strlen(text); length > 1; text[--length] = '\0') {
    if (ModelNode* found = FindModelNode(root, text + 1, 0)) return found;
    if (ModelNode* found = FindModelNode(root, text, 0)) return found;
  }
  return nullptr;
}

// A skeleton name: "@name" exact then prefix, any other name exact.
ModelNode* SearchSkeleton(ModelNode* root, const char* name) {
  if (root == nullptr) return nullptr;
  if (name[0] != '@') return FindModelNode(root, name, 0);
  if (ModelNode* found = FindModelNode(root, name + 1, 0)) return found;
  return FindModelNode(root, name, 0);
}

float TranslationLength(const Mat44& m) { return std::sqrt(m.m[12] * m.m[12] + m.m[13] * m.m[13] + m.m[14] * m.m[14]); }

// The node's matrix at time 0 from its animation, its first baked matrix or
// its local matrix.
Mat44 RestMatrix(const ModelNode* node, bool useAnimation) {
  Mat44 m = node->m_local;
  // Key animation wins over baked matrices, and the local matrix serves when neither applies.
  if (useAnimation && (node->m_attr & kAttrKeyAnimated) != 0 && node->m_anim != nullptr)
    EvalNodeAnimMatrix(node->m_anim, &m, 0.0f);
  else if (useAnimation && node->m_animat != nullptr && node->m_numanimat > 0)
    m = node->m_animat[0];
  return m;
}

// Bit 0 of m_attachflags: the bone's two lengths agree, so the update
// leaves its translation unscaled.
void FlagAgreeingLengths(ModelNode* node) {
  const CBoneParts* record = node->m_bone;
  if (std::fabs(record->curLength - record->refLength) < 0.001f)
    node->m_attachflags |= 1;
  else
    node->m_attachflags &= ~1;
}

}  // namespace

// Refreshes only curLength and the agreement flag; refLength keeps the value ComputeBonePose gave
// it.
void MeasureBoneLength(ModelNode* node) {
  if (node->m_bone == nullptr) return;
  node->m_bone->curLength = TranslationLength(RestMatrix(node, true));
  FlagAgreeingLengths(node);
}

int SetupModelBones(ModelNode* root) {
  if (root == nullptr) return 1;
  BuildBoneParts(root, root);
  ComputeBonePose(root);
  return 1;
}

int BuildBoneParts(ModelNode* node, ModelNode* searchRoot) {
  if (node == nullptr) return 1;
  if (IsBoneName(node->m_name)) {
    node->m_isbone = 1;
    GiveShortRecord(node, "boneMini");
  }

  // Read after the step above, since a bone-named node may just have received a short record,
  // which is not a set.
  BoneSet* set = AsBoneSet(node->m_bone);
  if (set != nullptr && set->boneCount != 0 && set->palette != nullptr && node->m_isbone == 0) {
    // A skin under a skin of the same owner searches from where the outer
    // skin's first bone found its owner; otherwise (and when that bone has
    // no owner) from the given search root.
    ModelNode* root = searchRoot;
    // Parents are built before their children, so the outer skin's bone nodes are already resolved
    // here.
    const ModelNode* parent = node->m_parent;
    const BoneSet* outer = parent != nullptr ? AsBoneSet(parent->m_bone) : nullptr;
    if (outer != nullptr && parent->m_isbone == 0 && outer->palette != nullptr && outer->boneNode[0] != nullptr &&
        outer->boneNode[0]->m_bone != nullptr && std::strcmp(outer->ownerName, set->ownerName) == 0 &&
        outer->boneNode[0]->m_bone->bindOwner != nullptr)
      root = outer->boneNode[0]->m_bone->bindOwner;

    // Without an owner the bones below get a null bindOwner, and ComputeBonePose then computes no
    // bind matrix for them.
    ModelNode* owner = set->ownerName[0] != '\0' ? SearchShortening(root, set->ownerName) : nullptr;
    for (int i = 0; i < set->capacity; ++i) {
      if (set->boneName[i][0] == '\0') continue;
      set->boneNode[i] = SearchShortening(root, set->boneName[i]);
      ModelNode* bone = set->boneNode[i];
      // A bone that is not found leaves a null entry, so the other entries keep their palette
      // positions.
      if (bone == nullptr) continue;
      bone->m_isbone = 1;
      CBoneParts* record = GiveShortRecord(bone, "CBoneParts");
      if (record == nullptr) continue;
      record->useMark = 1;
      // A bone named by several skins keeps the owner written last.
      record->bindOwner = owner;
    }
    // Tested again because the loop above may have found this very node and marked it as a bone.
    if (node->m_isbone == 0) {
      bool rest_are_bones = true;
      for (int i = 0; i < set->capacity; ++i) {
        if (set->skelName[i][0] == '\0') continue;
        ModelNode* found = SearchSkeleton(root, set->skelName[i]);
        set->skelNode[i] = found;
        if (found == nullptr) continue;
        if (IsBoneName(found->m_name)) found->m_isbone = 1;
        // The first non-bone with children ends the handing out of records for itself and the
        // entries after it. With a bone root, then a bone, a non-bone parent and another bone,
        // only entry 1 gets a record here. Entry 0 gets none but can already clear the flag.
        if (found->m_isbone == 0 && found->m_numchild > 0) rest_are_bones = false;
        if (i > 0 && rest_are_bones) {
          if (CBoneParts* record = GiveShortRecord(found, "boneMini")) record->bindOwner = owner;
        }
      }
    }
  }

  if ((node->m_attr & kIkAttrs) != 0) CreateIkRecord(node);
  // Children search from this node, not from the search root given to it.
  for (int i = 0; node->m_child != nullptr && i < node->m_numchild; ++i)
    if (node->m_child[i] != nullptr) BuildBoneParts(node->m_child[i], node);
  return 1;
}

int ComputeBonePose(ModelNode* node) {
  if (node == nullptr) return 1;
  CBoneParts* record = node->m_bone;
  if (node->m_isbone != 0 && record != nullptr) {
    // Lengths and bind matrix are taken once; a later run only renews the flag from the stored
    // lengths.
    if (record->posed == 0) {
      // With this state bit refLength comes from the local matrix while curLength comes from the
      // animation, so they can differ; without it both come from the same matrix.
      const bool own_rest = (node->m_state & kStateBoneScaleSource) != 0;
      record->refLength = TranslationLength(RestMatrix(node, !own_rest));
      MeasureBoneLength(node);
    } else {
      FlagAgreeingLengths(node);
    }
    if (record->bindOwner == node) record->bindOwner = nullptr;
    if (record->bindOwner != nullptr && record->posed == 0) {
      Mat44 identity;
      identity.SetIdentity();
      Mat44 owner, bone;
      // The last argument keeps motion controllers from remapping time 0.
      GetNodeMatrixAtTime(record->bindOwner, &identity, 0.0f, &owner, 1, 1);
      GetNodeMatrixAtTime(node, &identity, 0.0f, &bone, 1, 1);
      Mat44 owner_inverse, relative, inverse;
      MatInverseAffine(owner_inverse, owner);
      // Relative is the bone seen from its owner, and its inverse leads from owner space into bone
      // space. With pure translations, an owner at x = 10 and a bone at x = 14 give 4, then -4, so
      // a point at 4 in the owner's space lands on the bone's origin.
      bone.Mul(relative, owner_inverse);
      MatInverseAffine(inverse, relative);
      MatOrthonormalize(record->bindMatrix, inverse);
    }
    // Set even when there was no owner, so an owner assigned later gets no bind matrix from
    // another run.
    record->posed = 1;
  }
  for (int i = 0; node->m_child != nullptr && i < node->m_numchild; ++i)
    if (node->m_child[i] != nullptr) ComputeBonePose(node->m_child[i]);
  return 1;
}

void LinkSharedSkins(ModelNode* root) {
  if (root == nullptr || root->m_flat == 0 || root->m_animnodes == nullptr) return;
  const GraphicSystem* gs = ModelGraphics();
  if (gs == nullptr || gs->skinning == 0) return;
  const auto skin = [](const ModelNode* n) -> const BoneSet* {
    const BoneSet* set = AsBoneSet(n->m_bone);
    return set != nullptr && set->boneCount != 0 && set->skelNode != nullptr && set->skelNode[0] != nullptr ? set
                                                                                                                : nullptr;
  };
  for (int32_t x = 0; x < root->m_numanimnode; ++x) {
    BoneSet* set = AsBoneSet(root->m_animnodes[x]->m_bone);
    if (skin(root->m_animnodes[x]) == nullptr) continue;
    for (int32_t y = 0; y < x; ++y) {
      const BoneSet* earlier = skin(root->m_animnodes[y]);
      // Only the first bone and the bone count are compared. The earliest match wins, so of three
      // matching skins the second and third both link to the first and no chain forms.
      if (earlier != nullptr && earlier->boneNode[0] == set->boneNode[0] && earlier->boneCount == set->boneCount) {
        set->linkNode = root->m_animnodes[y];
        break;
      }
    }
  }
}

int GetNodeMatrixAtTime(ModelNode* node, const Mat44* base, float t, Mat44* out, int useBase, int noControllers) {
  if (useBase != 0) *out = *base;
  // The recursion reaches the root first and accumulates in out; base is applied once, by the
  // outermost call.
  if (node->m_parent != nullptr) GetNodeMatrixAtTime(node->m_parent, out, t, out, 0, noControllers);
  // A world override discards the base and the parents' result gathered so far.
  if (node->m_override != nullptr && (node->m_state & kStateOverrideWorld) != 0) {
    *out = *node->m_override;
    return 1;
  }
  // A node's own time source replaces t for this node only; its parents were given t unchanged.
  float time = node->m_timesrc != nullptr ? *node->m_timesrc : t;
  const GraphicSystem* gs = ModelGraphics();
  if (noControllers == 0 && node->m_plugtag[6] != 0 && (gs == nullptr || gs->controller_hook == nullptr)) {
    const bool hold_first = (node->m_state & kStateHoldFirst) != 0;
    // The slots are chained: the time slot 6 returns is what slot 7 maps.
    for (int slot = 6; slot <= 7; ++slot)
      if (node->m_plugtag[slot] == kMotionControllerTag)
        time = MapMotionTime(node->m_plugdata[slot], time, nullptr, nullptr, hold_first);
  }
  Mat44 local;
  if (NodeLocalAtTime(node, time, &local)) local.Mul(*out, *out);
  // Multiplied on the right, so this override acts after the local matrix and the parents.
  if (node->m_override != nullptr) out->Mul(*out, *node->m_override);
  return 1;
}

// False means the local matrix counts as identity and the caller can skip the multiplication;
// animation takes precedence over that state bit.
bool NodeLocalAtTime(ModelNode* node, float t, Mat44* local) {
  *local = node->m_local;
  if (NodeAnimatedLocal(node, t, false, local)) return true;
  return (node->m_state & kStateLocalIdentity) == 0;
}

int GetModelClipAtTime(ModelNode* node, float t, const char** clipName) {
  *clipName = nullptr;
  const bool hold_first = (node->m_state & kStateHoldFirst) != 0;
  // Both slots map the same t here, and the first one that yields a clip name decides. Otherwise
  // the result is -1 with a null name.
  for (int slot = 6; slot <= 7; ++slot) {
    if (node->m_plugtag[slot] != kMotionControllerTag) continue;
    int queue = -1;
    int clip = -1;
    MapMotionTime(node->m_plugdata[slot], t, &queue, &clip, hold_first);
    const char* name = queue >= 0 ? MotionClipName(node->m_plugdata[slot], clip) : nullptr;
    if (name != nullptr) {
      *clipName = name;
      return queue;
    }
  }
  return -1;
}

