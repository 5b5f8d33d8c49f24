// Key tracks for tests, built through SetTrackKey from (frame, value, mode)
// keys; the arena storage goes with FreeRecord20.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "model/key_storage.h"
#include "model/key_track.h"

struct TestKey {
  int frame;
  Vec4 value;
  uint32_t mode = kKeyLinear;
  Vec4 tcb = {};
  Vec4 inTangent = {};
  Vec4 outTangent = {};
};

inline Vec4 V(float x, float y = 0.0f, float z = 0.0f, float w = 0.0f) { return {x, y, z, w}; }

inline void FillTrack(KeyTrack* track, std::initializer_list<TestKey> keys, int kind = 0, uint32_t flags = 0) {
  for (const TestKey& k : keys) {
    KeyData data;
    InitKeyData(&data);
    data.value = k.value;
    data.inTangent = k.inTangent;
    data.outTangent = k.outTangent;
    data.tcb[0] = k.tcb.x;
    data.tcb[1] = k.tcb.y;
    data.tcb[2] = k.tcb.z;
    data.mode = k.mode;
    ASSERT_TRUE(SetTrackKey(track, k.frame, &data));
  }
  track->kind = kind;
  track->flags = flags;
}

// The track's value at t, and its code.
struct TrackValue {
  Vec4 v;
  int code;
};
inline TrackValue At(const KeyTrack& track, float t, bool rotation = false, bool alignSigns = false) {
  TrackValue r;
  r.code = EvalKeyTrack(&track, t, &r.v.x, &r.v.y, &r.v.z, &r.v.w, rotation, alignSigns);
  return r;
}
