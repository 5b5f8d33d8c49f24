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
