// The IK record of a procedurally posed node (m_ik): the rest pose, the
// targets and particle of its modes, its joint limits and swing constants.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

struct ModelNode;

constexpr int kIkColliders = 8;

struct IkRecord {
  Mat44 rest;       // the local matrix captured by the first solve
  Vec4 goal;        // target point; velocity of the swing particle
  Vec4 particle;    // swing particle position (world space)
  Vec4 angles;      // current swing or look angles; two-bone lengths
  Vec4 minAngle;    // joint limits about x, y, z
  Vec4 maxAngle;
  float pull;
  float gain;
  float damping;
  float swingLimit;
  float reserved;
  int32_t state;    // 0 rest not captured, 1 captured, 2 return to rest
  uint32_t unused;
  ModelNode* colliders[kIkColliders];
  int32_t colliderCount;
  uint8_t tail[32];
};

// Zeroes the record and sets the default limits (±pi/4) and swing
// constants (0.65, 0.65, 0.9, pi/12, 0.08).
void InitIkJointLimits(IkRecord* record);
// Gives the node a record (tag "setik") with the defaults when it has none.
// Returns 1; the node stays without one when memory is out.
int CreateIkRecord(ModelNode* node);

// Poses the node procedurally for this frame from the world matrix of its
// parent, by the modes its attribute bits select, in this order: rest
// capture (0x80000), aim (0x40000), two-bone reach (0x2000), swing chain
// joint (0x1000) and look (0x400000). Each mode captures its rest pose on
// its first solve and poses from the next one on (the look mode at once,
// making its record when the node has none). t is the node's time,
// from which the look mode takes its animated pose. Returns 1 when a
// collider pushed the swing particle, else 0.
int SolveNodeIk(ModelNode* node, const Mat44* parentWorld, float t);
// The swing joint's particle follows the first child's world position
// (placed this frame) as a damped spring and falls unless the node carries
// 0x200000; fast picks the stiffer constants.
void SwingPostStep(ModelNode* node, bool fast);
