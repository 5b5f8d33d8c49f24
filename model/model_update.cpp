#include "model/model_update.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math/matrix.h"
#include "core/sys/byte_order.h"
#include "graphics/device/graphic_system.h"
#include "model/bone.h"
#include "model/ik.h"
#include "model/key_track.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/motion_clip.h"
#include "model/node_anim.h"
#include "model/stored_values.h"

namespace {

constexpr uint32_t kIkModes = 0x4c3000;
constexpr int kSwingJoints = 32;
// Damaged skeletons can lead walks into each other; nesting deeper than any
// sound model needs stops there instead of exhausting the stack.
constexpr int kMaxNesting = 2048;

constexpr int kVisibilityCells = 64;
constexpr int kCellBytes = 64;
constexpr int kCellLinks = 63;
constexpr int kBoxesAt = kVisibilityCells * kCellBytes;
constexpr int kBoxBytes = 32;

int g_nesting = 0;

struct NestingGuard {
  NestingGuard() { ++g_nesting; }
  ~NestingGuard() { --g_nesting; }
  bool TooDeep() const { return g_nesting > kMaxNesting; }
};

bool Updated(const ModelNode* node) { return (node->m_state & kStateUpdated) != 0; }

// Nodes whose whole subtree the update under way has placed: the tree walk
// goes down an updated node's children to reach those not placed yet, and
// a skin's skeleton list brings it back to the same subtrees again and
// again. Walking such a subtree once more changes nothing, so it is passed
// over. Entries count for one update only (its generation).
class PlacedSubtrees {
public:
  void NewUpdate() {
    ++generation_;
    count_ = 0;
  }
  bool Has(const ModelNode* node) const {
    for (uint32_t at = SlotOf(node);; at = (at + 1) & (kSlots - 1)) {
      const Slot& s = slots_[at];
      if (s.generation != generation_) return false;
      if (s.node == node) return true;
    }
  }
  // A full table keeps what it has; the walk then goes down as before.
  void Add(const ModelNode* node) {
    if (count_ >= kSlots / 2) return;
    for (uint32_t at = SlotOf(node);; at = (at + 1) & (kSlots - 1)) {
      Slot& s = slots_[at];
      if (s.generation == generation_ && s.node != node) continue;
      if (s.generation != generation_) ++count_;
      s = Slot{node, generation_};
      return;
    }
  }
  // Placed, and so is everything below it.
  bool Done(const ModelNode* node) const {
    return Updated(node) && (node->m_child == nullptr || node->m_numchild <= 0 || Has(node));
  }
  void MarkIfDone(const ModelNode* node) {
    if (!Updated(node)) return;
    for (int i = 0; node->m_child != nullptr && i < node->m_numchild; ++i)
      if (node->m_child[i] != nullptr && !Done(node->m_child[i])) return;
    Add(node);
  }

private:
  static constexpr uint32_t kSlots = 4096;
  struct Slot {
    const ModelNode* node;
    uint32_t generation;
  };
  static uint32_t SlotOf(const ModelNode* node) {
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(node) >> 4) * 0x9E3779B1u) & (kSlots - 1);
  }
  Slot slots_[kSlots] = {};
  uint32_t generation_ = 1;  // the slots start at 0: empty
  uint32_t count_ = 0;
};
PlacedSubtrees g_placed;
bool KeyAnimated(const ModelNode* node) { return (node->m_attr & kAttrKeyAnimated) != 0 && node->m_anim != nullptr; }

template <class F>
void ForEachChild(ModelNode* node, F&& f) {
  if (node->m_child == nullptr) return;
  for (int i = 0; i < node->m_numchild; ++i)
    if (node->m_child[i] != nullptr) f(node->m_child[i]);
}

// Motion controllers in plug-in slots 6 and 7 map the node's time t; the
// time handed on to the children (nt) follows when the controller says so.
// While the graphics system holds a controller hook, the recursive walk
// hands it each slot instead and the flat walk skips them.
void RunControllers(ModelNode* node, const Mat44* parentWorld, const Mat44* view, void* aux, bool flat, float* t,
                    float* nt) {
  if (node->m_plugtag[6] == 0) return;
  const GraphicSystem* gs = ModelGraphics();
  const ModelControllerHook hook = gs != nullptr ? gs->controller_hook : nullptr;
  const bool hold_first = (node->m_state & kStateHoldFirst) != 0;
  for (int slot = 6; slot <= 7; ++slot) {
    const uint32_t tag = node->m_plugtag[slot];
    if (tag == 0) continue;
    if (hook != nullptr) {
      if (flat) continue;
      Mat44 scratch;
      scratch.SetIdentity();
      uint8_t scratch_flag = 0;
      hook(node, tag, node->m_plugdata[slot], parentWorld, view, aux, &scratch, &scratch_flag);
      continue;
    }
    if (tag != kMotionControllerTag) continue;
    *t = MapMotionTime(node->m_plugdata[slot], *t, nullptr, nullptr, hold_first);
    if ((MotionControllerFlags(node->m_plugdata[slot]) & kControllerDrivesChildren) != 0) *nt = *t;
  }
}

// The colour tracks at t; a node without animation has plain colours.
void EvaluateColours(ModelNode* node, float t) {
  const NodeAnim* anim = node->m_anim;
  if (anim == nullptr) {
    node->m_colmul = {1.0f, 1.0f, 1.0f, 1.0f};
    node->m_coladd = {};
    return;
  }
  if (anim->colourMulOn != 0) EvalKeyTrack(&anim->colourMul, t, &node->m_colmul, false, false);
  if (anim->colourAddOn != 0) EvalKeyTrack(&anim->colourAdd, t, &node->m_coladd, false, false);
}

void TreeColours(ModelNode* node, float t) {
  EvaluateColours(node, t);
  const ModelNode* parent = node->m_parent;
  const NodeAnim* above = parent != nullptr ? parent->m_anim : nullptr;
  if (above == nullptr) return;
  if (above->colourMulOn != 0 && above->colourMul.count > 0) node->m_colmul = node->m_colmul.Mul(parent->m_colmul);
  if (above->colourAddOn != 0 && above->colourAdd.count > 0) node->m_coladd = node->m_coladd.Mul(parent->m_coladd);
}

void FlatColours(ModelNode* node, float t) {
  EvaluateColours(node, t);
  if (node->m_iscamera == 0) {
    Vec4& c = node->m_colmul;
    c = {std::clamp(c.x, 0.0f, 1.0f), std::clamp(c.y, 0.0f, 1.0f), std::clamp(c.z, 0.0f, 1.0f),
         std::clamp(c.w, 0.0f, 1.0f)};
  }
  const ModelNode* parent = node->m_parent;
  const NodeAnim* above = parent != nullptr ? parent->m_anim : nullptr;
  if (above == nullptr) return;
  if (above->colourMulInherit != 0) node->m_colmul = node->m_colmul.Mul(parent->m_colmul);
  if (above->colourAddInherit != 0) node->m_coladd = node->m_coladd.Add(parent->m_coladd);
}

Mat44 WithOffset(const Mat44& local, const Vec4& offset) {
  Mat44 m = local;
  return m.Translate(offset.x, offset.y, offset.z);
}

// The stored local matrix with the offset; a node marked as sitting on its
// parent takes the parent's matrix while its offset's y is 0.
void StoredLocalWorld(ModelNode* node, const Mat44& parentWorld) {
  if ((node->m_state & kStateLocalIdentity) != 0 && node->m_offset.y == 0.0f)
    node->m_world = parentWorld;
  else
    WithOffset(node->m_local, node->m_offset).Mul(node->m_world, parentWorld);
}

// How much a bone's translation stretches so that the animation's bone
// length becomes the model's: refLength over the source length (curLength,
// or the length of `local`'s translation with state bit 0x4).
float LengthFactor(const ModelNode* node, const Mat44& local) {
  const CBoneParts* record = node->m_bone;
  if (record == nullptr) return 1.0f;
  const float target = record->refLength;
  float source = record->curLength;
  if ((node->m_state & kStateBoneScaleSource) != 0)
    source = std::sqrt(local.m[12] * local.m[12] + local.m[13] * local.m[13] + local.m[14] * local.m[14]);
  if (source >= 0.001f) return std::fabs(target - source) < 0.001f ? 1.0f : target / source;
  return target < 0.001f ? 1.0f : 0.0f;
}

void StretchTranslation(Mat44* m, float f) {
  if (!(f > 0.0f) || f == 1.0f) return;
  m->m[12] *= f;
  m->m[13] *= f;
  m->m[14] *= f;
}

// The world matrix of a bone inside its skin's pass (and of every bone in
// the flat walk).
void BoneWorld(ModelNode* node, const Mat44& parentWorld, float t) {
  const bool animated = KeyAnimated(node) || node->m_animat != nullptr;
  const bool ik = (node->m_attr & kIkModes) != 0;
  const bool frozen = (node->m_state & kStateIkOff) != 0;
  if (animated && ik && !frozen) {
    // The IK result in m_local.
    Mat44 m = node->m_local;
    if ((node->m_attachflags & 1) == 0) StretchTranslation(&m, LengthFactor(node, m));
    m.Mul(node->m_world, parentWorld);
    return;
  }
  if (animated && !ik) {
    Mat44 m = node->m_local;
    NodeAnimatedLocal(node, t, true, &m);
    const float f = LengthFactor(node, m);
    m.Translate(node->m_offset.x, node->m_offset.y, node->m_offset.z);
    StretchTranslation(&m, f);
    m.Mul(node->m_world, parentWorld);
    return;
  }
  StoredLocalWorld(node, parentWorld);
}

void ApplyOverride(ModelNode* node) {
  if (node->m_override == nullptr) return;
  if ((node->m_state & kStateOverrideWorld) != 0)
    node->m_world = *node->m_override;
  else
    node->m_override->Mul(node->m_world, node->m_world);
}

// The node's bone set when its skin is to be updated: bones, a skeleton
// root, and skinning switched on.
BoneSet* ActiveSkin(ModelNode* node) {
  BoneSet* set = AsBoneSet(node->m_bone);
  if (set == nullptr || set->boneCount <= 0 || set->palette == nullptr || set->skelNode == nullptr ||
      set->skelNode[0] == nullptr)
    return nullptr;
  const GraphicSystem* gs = ModelGraphics();
  return gs != nullptr && gs->skinning != 0 ? set : nullptr;
}

int SkinEntries(const BoneSet* set) { return std::min<int>(set->boneCount, set->capacity + kBoneExtraEntries); }

// Palette entry i: bone i's world matrix in the skin's space, after the
// bone's bind matrix when it has an owner.
void BuildPalette(BoneSet* set, const Mat44& inverse) {
  for (int i = 0; i < SkinEntries(set); ++i) {
    const ModelNode* bone = set->boneNode[i];
    if (bone == nullptr || bone->m_bone == nullptr || bone->m_bone->useMark == 0) continue;
    Mat44 m;
    bone->m_world.Mul(m, inverse);
    if (bone->m_bone->bindOwner != nullptr) bone->m_bone->bindMatrix.Mul(m, m);
    set->palette[i] = m;
  }
}

void Billboard(ModelNode* node, const Mat44& view, const Mat44& parentWorld) {
  Mat44& w = node->m_world;
  const uint32_t attr = node->m_attr;
  Mat44 scale, turn, m;
  if ((attr & kAttrBillboardVariantA) != 0) {
    // Upright: turned about Z toward the view only.
    const float a = CalcAngle2D(view.m[2], view.m[6]);
    MatScaleOnly(scale, view).Mul(m, MatRotationZ(turn, -a));
    m.Mul(m, parentWorld);
    w.SetTransposed3(m);
  } else if ((attr & kAttrBillboardVariantB) != 0) {
    MatScaleOnly(scale, w);
    if ((attr & kAttrBillboardVariantC) != 0) {
      const float h = w.AngleOfRow0XZ();
      w.SetTransposed3(view);
      MatRotationZ(turn, -h).Mul(m, scale);
      m.Mul(w, w);
    } else {
      w.SetTransposed3(view);
      scale.Mul(w, w);
    }
  } else if ((attr & kAttrBillboardVariantC) != 0) {
    const float h = w.AngleOfRow0XZ();
    w.SetTransposed3(view);
    MatRotationZ(turn, -h).Mul(w, w);
  } else {
    w.SetTransposed3(view);
  }
}

bool SwingReady(const ModelNode* node) { return node->m_ik != nullptr && (node->m_state & kStateIkOff) == 0; }

void WalkChildren(ModelNode* node, const Mat44* view, void* aux, float t, const Mat44* bonePass, int fromBone) {
  const Mat44 world = node->m_world;
  ForEachChild(node, [&](ModelNode* child) { UpdateNodeTree(child, &world, view, aux, t, bonePass, fromBone); });
}

int FlatWalk(ModelNode* root, const Mat44* base, const Mat44* view, void* aux, float t, const Mat44* bonePass) {
  ModelNode* swing[kSwingJoints];
  int swing_count = 0;
  for (int i = 0; root->m_animnodes != nullptr && i < root->m_numanimnode; ++i) {
    ModelNode* node = root->m_animnodes[i];
    if (node == nullptr) continue;
    // A skeleton root hangs from the parent of the skin that reached it; a
    // node whose parent is not placed yet waits for the next frame.
    ModelNode* parent = node->m_parent;
    const ModelNode* skin_node = node->m_bone != nullptr ? node->m_bone->skinNode : nullptr;
    const Mat44* parent_world = base;
    if (skin_node != nullptr && Updated(skin_node)) {
      if (skin_node->m_parent != nullptr) parent_world = &skin_node->m_parent->m_world;
    } else if (parent != nullptr) {
      if (!Updated(parent)) continue;
      parent_world = &parent->m_world;
    }
    if (Updated(node)) continue;
    const Mat44 pw = *parent_world;

    float time = parent != nullptr ? parent->m_time : t;
    if (node->m_timesrc != nullptr) time = *node->m_timesrc;
    float node_time = time;
    RunControllers(node, &pw, view, aux, true, &time, &node_time);
    FlatColours(node, time);
    node->m_time = node_time;

    const bool keep = (node->m_override != nullptr && (node->m_state & kStateOverrideWorld) != 0) ||
                      (node->m_state & (kStateWorldDone | kStateStaticA)) == (kStateWorldDone | kStateStaticA);
    if (!keep) {
      if (node->m_ik != nullptr && (node->m_state & (kStateUpdated | kStateIkOff)) == 0)
        SolveNodeIk(node, &pw, time);
      if ((node->m_attr & kAttrChained) != 0 && swing_count < kSwingJoints) swing[swing_count++] = node;
      Mat44 local;
      if (node->m_isbone != 0) {
        BoneWorld(node, pw, time);
      } else if (NodeAnimatedLocal(node, time, false, &local)) {
        local.Mul(node->m_world, pw);
      } else {
        if ((node->m_state & kStateLocalIdentity) != 0)
          node->m_world = pw;
        else
          node->m_local.Mul(node->m_world, pw);
        node->m_state |= kStateWorldDone;
      }
    }

    ApplyOverride(node);
    if (BoneSet* set = ActiveSkin(node)) {
      // A skeleton that hangs below its skin is placed by a second pass
      // once the skin counts as placed.
      NestingGuard guard;
      if (!Updated(set->skelNode[0]) && !guard.TooDeep()) {
        node->m_state |= kStateUpdated;
        UpdateModel(root, base, view, aux, t, bonePass, 1);
      }
      if (Updated(set->skelNode[0])) {
        Mat44 inverse;
        MatInverseAffine(inverse, node->m_world);
        BuildPalette(set, inverse);
      }
    }
    if ((node->m_attr & kAttrBillboard) != 0 && view != nullptr) {
      Billboard(node, *view, pw);
      node->m_state &= ~kStateWorldDone;
    }
    node->m_state |= kStateUpdated;
  }
  const bool fast = (root->m_attr & kAttrSpringFast) != 0;
  for (int i = 0; i < swing_count; ++i)
    if (SwingReady(swing[i])) SwingPostStep(swing[i], fast);
  return 1;
}

}  // namespace

int UpdateModel(ModelNode* root, const Mat44* base, const Mat44* view, void* aux, float t, const Mat44* bonePass,
                int noReset) {
  if (root == nullptr) return 0;
  Mat44 identity;
  if (base == nullptr) base = &identity.SetIdentity();
  if (noReset == 0) ResetModelNodeState(root);
  g_placed.NewUpdate();
  if (GraphicSystem* gs = ModelGraphics()) gs->model_time = t;
  if (root->m_flat == 0) return UpdateNodeTree(root, base, view, aux, t, bonePass, 0);
  return FlatWalk(root, base, view, aux, t, bonePass);
}

namespace {

void ColourTree(ModelNode* node, float t) {
  NestingGuard guard;
  if (guard.TooDeep()) return;
  const float time = node->m_timesrc != nullptr ? *node->m_timesrc : t;
  TreeColours(node, time);
  ForEachChild(node, [&](ModelNode* child) { ColourTree(child, time); });
}

}  // namespace

int UpdateModelColourTracks(ModelNode* root, float t) {
  if (root == nullptr) return 0;
  if (root->m_flat == 0) {
    ColourTree(root, t);
    return 0;
  }
  for (int i = 0; root->m_animnodes != nullptr && i < root->m_numanimnode; ++i) {
    ModelNode* node = root->m_animnodes[i];
    if (node == nullptr) continue;
    FlatColours(node, node->m_timesrc != nullptr ? *node->m_timesrc : t);
  }
  return 1;
}

int UpdateModelInt(ModelNode* root, const Mat44* base, const Mat44* view, void* aux, int t, const Mat44* bonePass,
                   int noReset) {
  return UpdateModel(root, base, view, aux, static_cast<float>(t), bonePass, noReset);
}

int UpdateNodeTree(ModelNode* node, const Mat44* parentWorld, const Mat44* view, void* aux, float t,
                   const Mat44* bonePass, int fromBone) {
  if (node == nullptr || parentWorld == nullptr) return 0;
  NestingGuard guard;
  if (guard.TooDeep()) return 0;
  float time = node->m_timesrc != nullptr ? *node->m_timesrc : t;
  // Bones are placed by their skin's pass only.
  if (bonePass == nullptr && node->m_isbone != 0) return 0;
  if (Updated(node)) {
    if (g_placed.Has(node)) return 0;
    WalkChildren(node, view, aux, time, bonePass, 0);
    g_placed.MarkIfDone(node);
    return 0;
  }
  const Mat44 pw = *parentWorld;
  float node_time = time;
  RunControllers(node, &pw, view, aux, false, &time, &node_time);
  TreeColours(node, time);
  node->m_time = node_time;
  int collided = 0;
  if (node->m_ik != nullptr && (node->m_state & (kStateUpdated | kStateIkOff)) == 0)
    collided = SolveNodeIk(node, &pw, time);

  if (bonePass != nullptr && node->m_isbone != 0) {
    BoneWorld(node, pw, time);
    node->m_state |= kStateUpdated;
    // A bone without an owner ends the pass unless the skin started there.
    if ((node->m_bone == nullptr || node->m_bone->bindOwner == nullptr) && fromBone == 0) return 0;
    ApplyOverride(node);
    WalkChildren(node, view, aux, node_time, bonePass, 0);
    g_placed.MarkIfDone(node);
    return 0;
  }

  Mat44 local;
  if (NodeAnimatedLocal(node, time, true, &local))
    local.Mul(node->m_world, pw);
  else
    StoredLocalWorld(node, pw);
  ApplyOverride(node);
  node->m_state |= kStateUpdated;

  if (BoneSet* set = ActiveSkin(node)) {
    Mat44 inverse;
    MatInverseAffine(inverse, node->m_world);
    // The skeleton, then the skin bones, each from the skin's parent.
    for (int list = 0; list < 2; ++list) {
      ModelNode** nodes = list == 0 ? set->skelNode : set->boneNode;
      for (int i = 0; nodes != nullptr && i < SkinEntries(set); ++i)
        if (nodes[i] != nullptr) UpdateNodeTree(nodes[i], &pw, view, aux, node_time, &inverse, 1);
    }
    BuildPalette(set, inverse);
    return 0;
  }
  if ((node->m_attr & kAttrBillboard) != 0 && view != nullptr) Billboard(node, *view, pw);
  WalkChildren(node, view, aux, node_time, nullptr, fromBone);
  if (collided == 0 && (node->m_attr & kAttrChained) != 0 && SwingReady(node))
    SwingPostStep(node, (node->m_attr & kAttrSpringFast) != 0);
  g_placed.MarkIfDone(node);
  return 0;
}

int TestVisibilityCells(ModelNode* root) {
  if (root == nullptr || root->m_cdl == nullptr) return 0;
  GraphicSystem* gs = ModelGraphics();
  if (gs == nullptr) return 0;
  const Vec4 q = gs->alt_view != 0 ? gs->alt_camera_point : gs->camera_point;
  uint8_t* visible = gs->visibility;
  std::memset(visible, 0, kVisibilityCells);
  const uint8_t* cdl = root->m_cdl;
  for (int i = 0; i < kVisibilityCells; ++i) {
    const uint8_t* cell = cdl + kCellBytes * i;
    if (cell[0] == 0) continue;
    const uint8_t* box = cdl + kBoxesAt + kBoxBytes * i;
    const float lo[3] = {LoadF32(box), LoadF32(box + 4), LoadF32(box + 8)};
    const float hi[3] = {LoadF32(box + 16), LoadF32(box + 20), LoadF32(box + 24)};
    if (!(lo[0] <= q.x && q.x <= hi[0] && lo[1] <= q.y && q.y <= hi[1] && lo[2] <= q.z && q.z <= hi[2])) continue;
    visible[i] = 1;
    // A cell links at most 63 others; an index past the 64 cells names none.
    const int links = std::min<int>(cell[0], kCellLinks);
    for (int j = 0; j < links; ++j)
      if (cell[1 + j] < kVisibilityCells) visible[cell[1 + j]] = 1;
  }
  return 1;
}
