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
