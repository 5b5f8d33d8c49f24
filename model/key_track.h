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

// Result codes of the evaluation and the key search.
enum : int {
  kKeyEmpty = 0,    // the track has no keys
  kKeyBetween = 1,  // strictly between two keys
  kKeyExact = 2,    // at a key's frame
  kKeyOutside = 3,  // before the first key or after the last (or a one-key track)
};

// The track at time t into the outputs that are not null. `rotation` gives a
// quaternion whatever the track's kind; `alignSigns` lets a quaternion key
// that flips most of its signs against the one before be taken negated. An
// empty track gives 0 (w = 1 for a rotation). A looping track wraps t over
// its frame range first; the code describes the wrapped time.
int EvalKeyTrack(const KeyTrack* track, float t, float* x, float* y, float* z, float* w, bool rotation,
                 bool alignSigns);
int EvalKeyTrackAtFrame(const KeyTrack* track, int frame, float* x, float* y, float* z, float* w, bool rotation,
                        bool alignSigns);
// The same into one vector.
int EvalKeyTrack(const KeyTrack* track, float t, Vec4* out, bool rotation, bool alignSigns);

// The key at or around t: the last key at or before t with `floorOnly`, else
// the nearer of the two keys around it.
int FindKey(const KeyTrack* track, float t, int* index, bool floorOnly);
// (t - frame[i]) / (frame[i+1] - frame[i]); 0 when either key is missing.
float KeySegmentFraction(const KeyTrack* track, float t, int i);
// Null when i is not a key of the track.
Key* GetTrackKey(KeyTrack* track, int i);
int32_t* GetKeyFrame(KeyTrack* track, int i);
// count - 1; -1 for an empty track.
int GetLastKeyIndex(const KeyTrack* track);

// The automatic spline of one component between p0 and p1 at fraction s,
// with the neighbours pm before and p2 after: tangents weigh the segment's
// own difference 1 and the neighbouring one 0.5.
float AutoSplineScalar(float pm, float p0, float p1, float p2, float s);
