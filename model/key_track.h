// Key tracks: the one animation curve of the engine, a sorted array of
// keyed 4-float values evaluated at a fractional frame time.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

// Interpolation bits of the segment that ends at a key; none of them: the
// automatic spline.
enum : uint32_t {
  kKeyLinear = 0x4,
  kKeyHermite = 0x8,
  kKeyHold = 0x10,
  kKeyTcb = 0x20,
};

// Track flags.
enum : uint32_t {
  kTrackPingPong = 0x40,  // with kTrackLoop: forward and back
  kTrackLoop = 0x80,
};

struct Key {
  Vec4 value;
  Vec4 inTangent;   // Hermite: used when this key ends a segment
  Vec4 outTangent;  // Hermite: used when this key starts a segment
  Vec4 tcb;         // tension, continuity, bias; the fourth is not read
  int32_t frame;
  uint32_t mode;
};

struct KeyTrack {
  Key* keys;         // sorted by frame; owned
  int32_t count;
  int32_t capacity;  // a multiple of 8
  int32_t kind;      // rotation encoding: 1..6 Euler degrees, 8 linear quaternion, else slerp
  uint32_t flags;
};
