/*
 * Turns a node's motion at a given time into its local matrix, and sets up the blend from one
 * motion to the next. The sign of the time picks the source: from 0 up it samples key tracks or
 * baked matrices, below 0 it counts frames through a blend. SetNodeMotion must run first for a
 * blend, since it leaves the state that NodeAnimatedLocal reads at negative times. Keyed nodes
 * store a start pose, target frame and length and are blended on each call, while baked nodes get
 * their blend frames computed ahead into m_fixmat. Both kinds interpolate through a two-key
 * BlendTrack.
 */
#include "model/node_anim.h"

#include <algorithm>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "model/key_storage.h"
#include "model/model_node.h"

namespace {

// Results for tracks without keys; together they leave a node unscaled, unmoved and unrotated.
constexpr Vec4 kUnitScale = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr Vec4 kNoTranslation = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr Quat kNoRotation = {0.0f, 0.0f, 0.0f, 1.0f};

bool NearOne(float v) { return v > 0.99f && v < 1.01f; }
// A scale within 1% of one on all three axes counts as none, so PoseMatrix leaves the rotation
// rows alone: 1.005 is dropped, 1.02 is applied.
bool ScaleIgnored(const NodeAnim* anim, const Vec4& s) {
  return (anim->channels & kChannelUnitScale) != 0 || (NearOne(s.x) && NearOne(s.y) && NearOne(s.z));
}

Quat AsQuat(const Vec4& v) { return {v.x, v.y, v.z, v.w}; }
Vec4 AsVec4(const Quat& q) { return {q.x, q.y, q.z, q.w}; }

Vec4 TrackAt(const KeyTrack* track, float t, const Vec4& empty, bool rotation, bool alignSigns) {
  if (track->count <= 0) return empty;
  Vec4 v;
  EvalKeyTrack(track, t, &v, rotation, alignSigns);
  return v;
}

// One transform channel of the matrix: the override track when set, else
// the constant when its channel bit is set, else the node's own track.
Vec4 ChannelAt(const KeyTrack* override, bool constant, const Vec4& value, const KeyTrack& own, float t,
               const Vec4& empty, bool rotation) {
  // An override wins even when it has no keys: the result is then `empty`, not the constant or the
  // node's own track.
  if (override != nullptr) return TrackAt(override, t, empty, rotation, true);
  if (constant) return value;
  return TrackAt(&own, t, empty, rotation, true);
}

// The matrix of a pose: rotation, scaled rows unless the scale is ignored,
// translation.
Mat44* PoseMatrix(const NodeAnim* anim, const Quat& q, const Vec4& s, const Vec4& p, Mat44* out) {
  out->FromQuat(q);
  if (!ScaleIgnored(anim, s)) out->ScaleRows3(s.x, s.y, s.z);
  // Written after the scaling, so the translation goes in unscaled.
  out->m[12] = p.x;
  out->m[13] = p.y;
  out->m[14] = p.z;
  return out;
}

// length - 1 without overflow.
int LastBlendFrame(int length) { return length > INT32_MIN ? length - 1 : INT32_MIN; }

// A blend from a to b over `length` frames: keys at 0 and length - 1.
BlendTrack TwoKeyTrack(const Vec4& a, const Vec4& b, int length) {
  // Length 10 puts the keys at frames 0 and 9, so the tenth frame shows b exactly. Mode 0 sets
  // neither hold nor linear, so everything but rotations follows the automatic spline.
  BlendTrack track;
  AppendKey(&track, 0, a.x, a.y, a.z, a.w, 0);
  AppendKey(&track, LastBlendFrame(length), b.x, b.y, b.z, b.w, 0);
  return track;
}

Vec4 BlendAt(const BlendTrack& track, float t, bool rotation) {
  Vec4 v;
  EvalBlendTrack(&track, t, &v.x, &v.y, &v.z, &v.w, rotation);
  return v;
}

Vec4 BlendAtFrame(const BlendTrack& track, int frame, bool rotation) {
  Vec4 v;
  EvalBlendTrackAtFrame(&track, frame, &v.x, &v.y, &v.z, &v.w, rotation);
  return v;
}

// The blend between the two keys at fraction u.
Vec4 BlendBetween(const BlendTrack* track, float u, bool rotation) {
  const Vec4& a = track->value[0];
  const Vec4& b = track->value[1];
  // Rotations slerp whatever the key's mode says; the mode matters only for the other channels.
  if (rotation) {
    Quat q;
    QuatSlerp(q, AsQuat(a), AsQuat(b), u);
    return AsVec4(q);
  }
  const uint8_t mode = track->mode[1];
  if ((mode & kKeyHold) != 0) return a;
  if ((mode & kKeyLinear) != 0) return a.Scale(1.0f - u).Add(b.Scale(u));
  return {AutoSplineScalar(a.x, a.x, b.x, b.x, u), AutoSplineScalar(a.y, a.y, b.y, b.y, u),
          AutoSplineScalar(a.z, a.z, b.z, b.z, u), AutoSplineScalar(a.w, a.w, b.w, b.w, u)};
}

// Null outputs are skipped, so a caller may ask for single components.
void Store(const Vec4& v, float* x, float* y, float* z, float* w) {
  if (x != nullptr) *x = v.x;
  if (y != nullptr) *y = v.y;
  if (z != nullptr) *z = v.z;
  if (w != nullptr) *w = v.w;
}

// Both forms of the blend track's evaluation; `at` compares like the time.
template <class T>
int EvalBlend(const BlendTrack* track, T t, float* x, float* y, float* z, float* w, bool rotation) {
  const int n = track->count;
  if (n <= 0) {
    // Value 0 is handed out even without keys, which is why ResetBlendTrack clears it.
    Store(track->value[0], x, y, z, w);
    return kKeyEmpty;
  }
  const int last = n < 2 ? 0 : 1;
  // The end is tested before the start. A blend of length 1 has both keys at frame 0, and this
  // order makes it show the target at once and keeps the zero span out of the division below.
  if (t >= static_cast<T>(track->frame[last])) {
    Store(track->value[last], x, y, z, w);
    return t == static_cast<T>(track->frame[last]) ? kKeyExact : kKeyOutside;
  }
  // The count test catches a time before the key of a one-key track, whose second key must not be
  // read.
  if (t <= static_cast<T>(track->frame[0]) || n < 2) {
    Store(track->value[0], x, y, z, w);
    return t == static_cast<T>(track->frame[0]) ? kKeyExact : kKeyOutside;
  }
  // Doubles keep the difference of two far-apart 32-bit frames from overflowing. Keys at 0 and 9
  // with t = 3 give u = 1/3.
  const double span = static_cast<double>(track->frame[1]) - track->frame[0];
  const float u = static_cast<float>((static_cast<double>(t) - track->frame[0]) / span);
  Store(BlendBetween(track, u, rotation), x, y, z, w);
  return kKeyBetween;
}

}  // namespace

void ResetBlendTrack(BlendTrack* track) {
  track->count = 0;
  track->frame[0] = 0;
  track->value[0] = {};
}

// Keys are not sorted here, so the caller appends them in frame order; InsertKey finds the place
// itself.
void AppendKey(BlendTrack* track, int frame, float x, float y, float z, float w, uint8_t mode) {
  if (track->count < 0 || track->count >= 2) return;
  track->frame[track->count] = frame;
  track->value[track->count] = {x, y, z, w};
  track->mode[track->count] = mode;
  ++track->count;
}

int InsertKey(BlendTrack* track, int frame, float x, float y, float z, float w) {
  if (track->count < 0 || track->count >= 2) return -1;
  int at = 0;
  while (at < track->count && track->frame[at] < frame) ++at;
  // Moves later keys up from the top so none is overwritten. With one key at frame 5, inserting
  // another at 5 returns 0 and the older key becomes key 1.
  for (int i = track->count; i > at; --i) {
    track->frame[i] = track->frame[i - 1];
    track->value[i] = track->value[i - 1];
    track->mode[i] = track->mode[i - 1];
  }
  track->frame[at] = frame;
  track->value[at] = {x, y, z, w};
  track->mode[at] = 0;
  ++track->count;
  return at;
}

int EvalBlendTrack(const BlendTrack* track, float t, float* x, float* y, float* z, float* w, bool rotation) {
  return EvalBlend<float>(track, t, x, y, z, w, rotation);
}

// Compares whole frames as integers, exact even above 2^24, where a float can no longer hold every
// frame number.
int EvalBlendTrackAtFrame(const BlendTrack* track, int frame, float* x, float* y, float* z, float* w, bool rotation) {
  return EvalBlend<int>(track, frame, x, y, z, w, rotation);
}

int CreateNodeAnim(ModelNode* node) {
  if (node->m_anim != nullptr) return 1;
  auto* anim = static_cast<NodeAnim*>(MemAlloc(sizeof(NodeAnim), "keymat"));
  // The result is 1 here too, with m_anim still null, so the pointer and not the result tells
  // whether the node has an animation.
  if (anim == nullptr) return 1;
  std::memset(static_cast<void*>(anim), 0, sizeof(NodeAnim));
  InitNodeAnim(anim);
  node->m_anim = anim;
  return 1;
}

Mat44* EvalNodeAnimMatrix(const NodeAnim* anim, Mat44* out, float t) {
  const uint8_t channels = anim->channels;
  // The unit-scale bit comes before every scale source, the override track included.
  const Vec4 s = (channels & kChannelUnitScale) != 0
                     ? kUnitScale
                     : ChannelAt(anim->scaleTrack, (channels & kChannelConstScale) != 0, anim->constScale, anim->scale,
                                 t, kUnitScale, false);
  const Quat q = AsQuat(ChannelAt(anim->rotationTrack, (channels & kChannelConstRotation) != 0,
                                  AsVec4(anim->constRotation), anim->rotation, t, AsVec4(kNoRotation),
                                  anim->plainRotation == 0));
  const Vec4 p = ChannelAt(anim->translationTrack, (channels & kChannelConstTranslation) != 0, anim->constTranslation,
                           anim->translation, t, kNoTranslation, false);
  return PoseMatrix(anim, q, s, p, out);
}

// Override tracks are not consulted, and neither is the unit-scale bit: PoseMatrix tests that bit
// later, when the pose becomes a matrix.
void EvalNodeAnimPose(const NodeAnim* anim, float t, Pose* out) {
  out->translation = (anim->channels & kChannelConstTranslation) != 0
                         ? anim->constTranslation
                         : TrackAt(&anim->translation, t, kNoTranslation, false, false);
  out->rotation = (anim->channels & kChannelConstRotation) != 0
                      ? anim->constRotation
                      : AsQuat(TrackAt(&anim->rotation, t, AsVec4(kNoRotation), anim->plainRotation == 0, false));
  out->scale = (anim->channels & kChannelConstScale) != 0 ? anim->constScale
                                                          : TrackAt(&anim->scale, t, kUnitScale, false, false);
}

// `pose` is both the start and the result. At k = 0 it keeps the start, and from k = length - 1 on
// it becomes the target pose.
void EvalBlendPose(const NodeAnim* anim, int targetFrame, float k, int length, Pose* pose) {
  Pose target;
  EvalNodeAnimPose(anim, static_cast<float>(targetFrame), &target);
  const BlendTrack translation = TwoKeyTrack(pose->translation, target.translation, length);
  const BlendTrack rotation = TwoKeyTrack(AsVec4(pose->rotation), AsVec4(target.rotation), length);
  const BlendTrack scale = TwoKeyTrack(pose->scale, target.scale, length);
  pose->translation = BlendAt(translation, k, false);
  pose->rotation = AsQuat(BlendAt(rotation, k, true));
  pose->scale = BlendAt(scale, k, false);
}

Mat44* EvalNodeBlendMatrix(const NodeAnim* anim, Mat44* out, int targetFrame, int k, int length, const Pose* start) {
  // Works on a copy, so the node's stored start pose stays fixed while successive frames are
  // evaluated from it.
  Pose pose = *start;
  EvalBlendPose(anim, targetFrame, static_cast<float>(k), length, &pose);
  return PoseMatrix(anim, pose.rotation, pose.scale, pose.translation, out);
}

int BlendFrameAt(float t) {
  const double k = -static_cast<double>(t) - 1.0;
  // Written as a negated test so that a NaN time also gives frame 0. A time of -3.5 gives k = 2.5,
  // hence frame 2.
  if (!(k > 0.0)) return 0;
  // Capped before the cast, because converting a double beyond the int range is undefined.
  return k < 2147483647.0 ? static_cast<int>(k) : 2147483647;
}

bool NodeAnimatedLocal(const ModelNode* node, float t, bool blendNeedsLength, Mat44* out) {
  const bool keyed = (node->m_attr & kAttrKeyAnimated) != 0 && node->m_anim != nullptr;
  if (t < 0.0f) {
    const int k = BlendFrameAt(t);
    // A keyed node that fails the length test is not finished: it falls through to the fixed
    // matrices.
    if (keyed && (!blendNeedsLength || (node->m_blendsel & 31) != 0)) {
      EvalNodeBlendMatrix(node->m_anim, out, node->m_blendarg, k, node->m_blendsel, &node->m_blendstate);
      return true;
    }
    if (node->m_fixmat == nullptr) return false;
    *out = node->m_fixmat[std::min(k, kFixedMatrices - 1)];
    return true;
  }
  if (keyed) {
    EvalNodeAnimMatrix(node->m_anim, out, t);
    return true;
  }
  // Baked matrices are not interpolated: with 10 of them, t = 2.9 shows matrix 2 and t = 12 shows
  // matrix 9.
  if (node->m_animat == nullptr || node->m_numanimat <= 0) return false;
  // The last matrix holds past the end.
  const int frames = node->m_numanimat;
  *out = node->m_animat[t < static_cast<float>(frames) ? static_cast<int>(t) : frames - 1];
  return true;
}

void BlendFixedMatrices(Mat44* fixed, const Mat44* from, const Mat44* to, int length, bool moveTranslation) {
  // Everything is read before the first write: `from` may be one of the
  // fixed matrices (a blend restarted from the one in progress).
  Vec4 p_from, p_to;
  from->CopyTranslation(p_from);
  to->CopyTranslation(p_to);
  Quat q_from, q_to;
  QuatFromMat(q_from, *from, -1);
  QuatFromMat(q_to, *to, -1);
  const BlendTrack rotation = TwoKeyTrack(AsVec4(q_from), AsVec4(q_to), length);
  const BlendTrack translation = TwoKeyTrack(p_from, p_to, length);
  // The keys span the full length even when fewer frames are stored: length 24 writes 16 matrices,
  // the last 15/23 of the way. Length 10 writes matrices 0 to 9 and leaves the others as they
  // were.
  const int frames = std::min(length, kFixedMatrices);
  for (int i = 0; i < frames; ++i) {
    fixed[i].FromQuat(AsQuat(BlendAtFrame(rotation, i, true)));
    // Without moveTranslation each frame already stands at the target's position and only the
    // rotation blends.
    fixed[i].SetTranslation(moveTranslation ? BlendAtFrame(translation, i, false) : p_to);
  }
}

int SetNodeMotion(ModelNode* node, int from, int to, uint8_t length, ModelNode* stopNode) {
  if (node == nullptr || node == stopNode) return 0;
  const int frames = node->m_numanimat;
  if (node->m_animat != nullptr && frames > 1) {
    if (node->m_fixmat == nullptr)
      node->m_fixmat = static_cast<Mat44*>(MemAlloc(kFixedMatrices * sizeof(Mat44), "senimat"));
    // A target outside the baked matrices starts no blend, and neither does a `from` past their
    // end; the fixed matrices then stay as they are.
    if (node->m_fixmat != nullptr && to >= 0 && to < frames) {
      if (from >= 0 && from < frames) {
        BlendFixedMatrices(node->m_fixmat, &node->m_animat[from], &node->m_animat[to], length, false);
      } else if (from < 0) {
        // The blend in progress shows at most its 16th matrix.
        const int64_t k = -static_cast<int64_t>(from) - 1;
        // `from` = -4 starts at fixed matrix 3, and -20 gives 19, cut to 15. Negating in 64 bits
        // holds even for the lowest int.
        const int start = static_cast<int>(std::min<int64_t>(k, kFixedMatrices - 1));
        BlendFixedMatrices(node->m_fixmat, &node->m_fixmat[start], &node->m_animat[to], length, false);
      }
    }
  } else if ((node->m_attr & kAttrKeyAnimated) != 0 && node->m_anim != nullptr) {
    // The pose now showing becomes the new start, so this must run before m_blendarg and
    // m_blendsel are replaced: they still describe the blend in progress. `from` = -5 samples it
    // at 4.75, between frames 4 and 5.
    if (from < 0)
      EvalBlendPose(node->m_anim, node->m_blendarg, -static_cast<float>(from) - 0.25f, node->m_blendsel,
                    &node->m_blendstate);
    else
      EvalNodeAnimPose(node->m_anim, static_cast<float>(from), &node->m_blendstate);
    node->m_blendarg = static_cast<int16_t>(to);
    node->m_blendsel = length;
  }
  // Children are visited whether or not this node started a blend. Their results are ignored, so a
  // null child is simply passed over.
  for (int i = 0; node->m_child != nullptr && i < node->m_numchild; ++i)
    SetNodeMotion(node->m_child[i], from, to, length, nullptr);
  return 1;
}
