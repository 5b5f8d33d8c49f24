// The key animation of one node: five key tracks, the constants that
// replace tracks which do not change, and the pose a motion blend starts
// from.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "model/key_track.h"

// NodeAnim::channels
enum : uint8_t {
  kChannelConstTranslation = 0x1,
  kChannelConstRotation = 0x2,
  kChannelConstScale = 0x4,
  kChannelUnitScale = 0x8,  // the scale is ignored
};

struct NodeAnim {
  KeyTrack translation;
  KeyTrack rotation;
  KeyTrack scale;
  KeyTrack colourMul;
  KeyTrack colourAdd;
  // When set, these replace the node's own tracks for the transform.
  KeyTrack* translationTrack;
  KeyTrack* rotationTrack;
  KeyTrack* scaleTrack;
  Vec4 constTranslation;
  Quat constRotation;
  Vec4 constScale;
  uint8_t channels;
  uint8_t colourMulOn;
  uint8_t colourMulInherit;
  uint8_t colourAddOn;
  uint8_t colourAddInherit;
  uint8_t plainRotation;  // rotation keys interpolated as plain 4-vectors
  int32_t sharedIndex;    // in the shared node-animation table; -1 not shared
};

struct Pose {
  Vec4 translation;
  Quat rotation;
  Vec4 scale;
};

struct ModelNode;

// A key track of at most two keys that carries a motion blend.
struct BlendTrack {
  int32_t frame[2] = {0, 0};
  Vec4 value[2] = {};
  uint8_t mode[2] = {0, 0};
  int16_t count = 0;
};

// Count 0, first frame 0, first value 0.
void ResetBlendTrack(BlendTrack* track);
// Appends a key; nothing once the track holds two.
void AppendKey(BlendTrack* track, int frame, float x, float y, float z, float w, uint8_t mode);
// Inserts a key (mode 0) before the first key whose frame is not below
// frame; its index, or -1 once the track holds two.
int InsertKey(BlendTrack* track, int frame, float x, float y, float z, float w);
// The track at t: a slerp for a rotation, else by key 1's mode (hold,
// linear, or the automatic spline with the neighbours clamped to the two
// keys). Code 1 between the keys; 2 at the frame of the key returned, 3
// outside them; 0 for an empty track.
int EvalBlendTrack(const BlendTrack* track, float t, float* x, float* y, float* z, float* w, bool rotation);
int EvalBlendTrackAtFrame(const BlendTrack* track, int frame, float* x, float* y, float* z, float* w, bool rotation);

// Gives the node an empty animation (tag "keymat") when it has none.
// Returns 1.
int CreateNodeAnim(ModelNode* node);
// The local matrix of the animation at t.
Mat44* EvalNodeAnimMatrix(const NodeAnim* anim, Mat44* out, float t);
// The pose at t, from the node's own tracks and constants.
void EvalNodeAnimPose(const NodeAnim* anim, float t, Pose* out);
// Replaces the start pose with the pose at blend frame k of a blend of
// `length` frames toward the animation's pose at targetFrame.
void EvalBlendPose(const NodeAnim* anim, int targetFrame, float k, int length, Pose* pose);
// The local matrix at blend frame k.
Mat44* EvalNodeBlendMatrix(const NodeAnim* anim, Mat44* out, int targetFrame, int k, int length, const Pose* start);
// The blend frame (and fixed matrix) a negative time selects: -1 is frame
// 0, -20 frame 19; times between -1 and 0 count as frame 0.
int BlendFrameAt(float t);
// The node's local matrix as its motion gives it at t. Negative t: the blend
// into its key animation (only with a blend length in m_blendsel & 31 when
// blendNeedsLength is set), else its fixed matrix min(k, 15). Other t: its
// key animation, else its baked matrix (the last one past the end). False,
// with out untouched, when none of these applies: the stored local matrix
// stands.
bool NodeAnimatedLocal(const ModelNode* node, float t, bool blendNeedsLength, Mat44* out);
// Starts a blend from frame `from` (a negative from: from the blend in
// progress) to frame `to` over `length` frames on the node and its subtree,
// stopNode and its subtree excepted at the top. 0 when the node is null or
// is stopNode, else 1.
int SetNodeMotion(ModelNode* node, int from, int to, uint8_t length, ModelNode* stopNode);
// The first min(length, 16) frames of a blend of baked matrices.
void BlendFixedMatrices(Mat44* fixed, const Mat44* from, const Mat44* to, int length, bool moveTranslation);
