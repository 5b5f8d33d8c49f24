/*
 * Works out the value of a keyed curve at a fractional frame time. EvalKeyTrack first wraps the
 * time of a looping track, has FindKey pick the key at or before it, and then blends from that key
 * to the next as a plain vector or as a rotation. The blend relies on the index and the time
 * belonging together, so both come from the wrapped time. FindKey halves its range by frame, so
 * the keys must be sorted; nothing here sorts them.
 */
#include "model/key_track.h"

#include <cmath>

#include "core/math/math_constants.h"
#include "core/math/matrix.h"

namespace {

constexpr float kSignThreshold = 0.025f;

bool HasKeys(const KeyTrack* track) { return track != nullptr && track->count > 0 && track->keys != nullptr; }

// Frame differences come from files: taken in double, they cannot overflow.
float FrameSpan(int32_t later, int32_t earlier) {
  return static_cast<float>(static_cast<double>(later) - static_cast<double>(earlier));
}

// Cubic Hermite weights at fraction s: h00 and h01 for the end values, h10 and h11 for the
// tangents. At s = 0 only h00 is left, at s = 1 only h01, so the curve meets both keys.
struct Hermite {
  float h00, h01, h10, h11;
  explicit Hermite(float s) {
    const float s2 = s * s;
    const float s3 = s2 * s;
    h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    h01 = 3.0f * s2 - 2.0f * s3;
    h10 = s3 - 2.0f * s2 + s;
    h11 = s3 - s2;
  }
  Vec4 Of(const Vec4& p0, const Vec4& p1, const Vec4& t0, const Vec4& t1) const {
    return p0.Scale(h00).Add(p1.Scale(h01)).Add(t0.Scale(h10)).Add(t1.Scale(h11));
  }
};

// The time a looping track is evaluated at.
float WrapTime(const KeyTrack* track, float t) {
  if (track->flags == 0 || (track->flags & kTrackLoop) == 0) return t;
  const double first = track->keys[0].frame;
  const double last = track->keys[track->count - 1].frame;
  const double length = last - first;
  // A one-key track has length 0, and fmod by 0 gives NaN; t then stays as it is.
  if (!(length >= 1.0)) return t;
  if ((track->flags & kTrackPingPong) != 0) {
    // Over keys 10 to 30, t = 35 gives r = 25, past the turn, so r becomes 40 - 25 = 15 and the
    // time 25. fabs mirrors earlier times: t = 5 becomes 15.
    double r = std::fabs(std::fmod(static_cast<double>(t) - first, 2.0 * length));
    if (r > length) r = 2.0 * length - r;
    return static_cast<float>(first + r);
  }
  // fmod keeps the sign of its first operand, hence the two cases: over 10 to 30, t = 35 becomes
  // 15 and t = 5 becomes 30 - 5 = 25. The last frame itself wraps to the first.
  const double r = std::fmod(static_cast<double>(t) - first, length);
  return static_cast<float>(r < 0.0 ? last + r : first + r);
}

// Segment i..i+1 holds t strictly: the curve by the mode of key i + 1.
Vec4 EvalSegment(const KeyTrack* track, float t, int i) {
  const Key* keys = track->keys;
  const int last = track->count - 1;
  const Key& k0 = keys[i];
  const Key& k1 = keys[i + 1];
  const Vec4& p0 = k0.value;
  const Vec4& p1 = k1.value;
  const uint32_t mode = k1.mode;
  // When several bits are set, linear goes before hold, hold before TCB and TCB before Hermite.
  if ((mode & kKeyHold) != 0 && (mode & kKeyLinear) == 0) return p0;
  const float span = FrameSpan(k1.frame, k0.frame);
  const float u = (t - static_cast<float>(k0.frame)) / span;  // KeySegmentFraction of segment i
  if ((mode & kKeyLinear) != 0) return p0.Scale(1.0f - u).Add(p1.Scale(u));
  if ((mode & kKeyTcb) != 0) {
    const Vec4 d = p1.Sub(p0);
    const float ten0 = k0.tcb.x, con0 = k0.tcb.y, bias0 = k0.tcb.z;
    Vec4 t0 = d.Scale((1.0f - ten0) * (1.0f - con0) * (1.0f - bias0));
    if (i > 0) {
      // k weighs the tangent by frame spacing: evenly spaced keys give 0.5, while keys at 0, 10
      // and 30 give 20 / 30 for the segment from 10 to 30.
      const float k = span / FrameSpan(k1.frame, keys[i - 1].frame);
      const float b = (1.0f - ten0) * (1.0f + con0) * (1.0f + bias0);
      t0 = t0.Scale(k).Add(p0.Sub(keys[i - 1].value).Scale(k * b));
    }
    const float ten1 = k1.tcb.x, con1 = k1.tcb.y, bias1 = k1.tcb.z;
    Vec4 t1 = d.Scale((1.0f - ten1) * (1.0f - con1) * (1.0f + bias1));
    if (i + 2 <= last) {
      const float k = span / FrameSpan(keys[i + 2].frame, k0.frame);
      const float b = (1.0f - ten1) * (1.0f + con1) * (1.0f - bias1);
      t1 = t1.Scale(k).Add(keys[i + 2].value.Sub(p1).Scale(k * b));
    }
    const Hermite h(u);
    return p0.Add(d.Scale(h.h01)).Add(t0.Scale(h.h10)).Add(t1.Scale(h.h11));
  }
  // Stored tangents are slopes per frame; the factor span makes them slopes over u.
  if ((mode & kKeyHermite) != 0) return Hermite(u).Of(p0, p1, k0.outTangent.Scale(span), k1.inTangent.Scale(span));
  // A missing neighbour repeats the end value, so its difference is 0. Each tangent takes the
  // difference after its key in full and the one before it by half, so two automatic segments
  // meeting at a key agree on the tangent there.
  const Vec4& pm = i > 0 ? keys[i - 1].value : p0;
  const Vec4& p2 = i + 1 < last ? keys[i + 2].value : p1;
  const Vec4 t0 = p1.Sub(p0).Add(p0.Sub(pm).Scale(0.5f));
  const Vec4 t1 = p2.Sub(p1).Add(p1.Sub(p0).Scale(0.5f));
  return Hermite(u).Of(p0, p1, t0, t1);
}

// Holding the end values outside the range also protects the read of key i + 1: for a time
// strictly inside it, FindKey returns at most last - 1.
Vec4 EvalVector(const KeyTrack* track, float t, int i) {
  const Key* keys = track->keys;
  const int last = track->count - 1;
  if (static_cast<float>(keys[0].frame) >= t) return keys[0].value;
  if (t >= static_cast<float>(keys[last].frame)) return keys[last].value;
  return EvalSegment(track, t, i);
}

// q1 negated when at least three components flip sign against q0.
Vec4 AlignSign(const Vec4& q0, const Vec4& q1) {
  const float a[4] = {q0.x, q0.y, q0.z, q0.w};
  const float b[4] = {q1.x, q1.y, q1.z, q1.w};
  int flips = 0;
  // q and -q are the same rotation. (0.5, 0.5, 0.5, 0.5) against (-0.5, -0.5, -0.5, 0.5) counts
  // three flips, so the second is negated; components within the threshold of zero do not count.
  for (int k = 0; k < 4; ++k)
    if ((a[k] < -kSignThreshold && b[k] > kSignThreshold) || (a[k] > kSignThreshold && b[k] < -kSignThreshold)) ++flips;
  return flips >= 3 ? q1.Scale(-1.0f) : q1;
}

Quat ToQuat(const Vec4& v) { return {v.x, v.y, v.z, v.w}; }

// Euler angles in degrees, in the axis order of the kind (1..6).
Vec4 EulerQuat(const Vec4& degrees, int kind) {
  const float scale = kPi / 180.0f;
  Mat44 x, y, z;
  MatRotationX(x, degrees.x * scale);
  MatRotationY(y, degrees.y * scale);
  MatRotationZ(z, degrees.z * scale);
  const Mat44* order[6][3] = {{&x, &y, &z}, {&x, &z, &y}, {&y, &x, &z}, {&y, &z, &x}, {&z, &x, &y}, {&z, &y, &x}};
  const Mat44* const* f = order[kind - 1];
  Mat44 m;
  f[0]->Mul(m, *f[1]);
  m.Mul(m, *f[2]);
  Quat q;
  QuatFromMat(q, m, -1);
  return {q.x, q.y, q.z, q.w};
}

Vec4 EvalRotation(const KeyTrack* track, float t, int i, bool alignSigns) {
  // Euler keys are blended as plain angles and only then become a quaternion, so a linear segment
  // from 350 to 10 degrees passes through 180 halfway.
  if (track->kind >= 1 && track->kind <= 6) return EulerQuat(EvalVector(track, t, i), track->kind);
  const Key* keys = track->keys;
  const int last = track->count - 1;
  if (static_cast<float>(keys[0].frame) >= t) return keys[0].value;
  if (t >= static_cast<float>(keys[last].frame)) return keys[last].value;
  const Vec4& q0 = keys[i].value;
  // Of the mode bits, quaternion keys heed only hold, and here it wins even over linear.
  if ((keys[i + 1].mode & kKeyHold) != 0) return q0;
  const Vec4 q1 = alignSigns ? AlignSign(q0, keys[i + 1].value) : keys[i + 1].value;
  const float u = KeySegmentFraction(track, t, i);
  if (track->kind == 8) return q0.Scale(1.0f - u).Add(q1.Scale(u));
  Quat q;
  QuatSlerp(q, ToQuat(q0), ToQuat(q1), u);
  return {q.x, q.y, q.z, q.w};
}

}  // namespace

// For the values 0, 10, 20, 30 at s = 0.25 both tangents are 15 and the result is 12.96875, not
// 12.5: even steps do not give a straight line.
float AutoSplineScalar(float pm, float p0, float p1, float p2, float s) {
  const Hermite h(s);
  const float t0 = (p1 - p0) + 0.5f * (p0 - pm);
  const float t1 = (p2 - p1) + 0.5f * (p1 - p0);
  return h.h00 * p0 + h.h01 * p1 + h.h10 * t0 + h.h11 * t1;
}

int FindKey(const KeyTrack* track, float t, int* index, bool floorOnly) {
  int found = 0;
  int code = kKeyEmpty;
  if (HasKeys(track)) {
    const Key* keys = track->keys;
    const int last = track->count - 1;
    const float first_frame = static_cast<float>(keys[0].frame);
    const float last_frame = static_cast<float>(keys[last].frame);
    if (t == first_frame) {
      code = kKeyExact;
    } else if (t == last_frame) {
      found = last;
      code = kKeyExact;
    } else if (t < first_frame || last == 0) {
      // A one-key track ends here on either side of its frame, so the search below has at least
      // two keys.
      code = kKeyOutside;
    } else if (t > last_frame) {
      found = last;
      code = kKeyOutside;
    } else {
      // frame[lo] <= t <= frame[hi] on sorted keys; keys out of order end
      // the search with lo == hi instead of reading past the last key.
      int lo = 0;
      int hi = last;
      int mid = last >> 1;
      found = -1;
      // lo < hi keeps mid + 1 within the array. With frames 0, 10, 20, 40 and t = 17, mid = 1 fits
      // at once and u is 0.7: found is 1 with floorOnly, 2 without.
      while (lo < hi) {
        const float f0 = static_cast<float>(keys[mid].frame);
        const float f1 = static_cast<float>(keys[mid + 1].frame);
        if (f0 > t) {
          hi = mid;
        } else if (t > f1) {
          lo = mid + 1;
        } else {
          if (t == f1) {
            found = mid + 1;
          } else if (t == f0) {
            found = mid;
          } else {
            const float u = (t - f0) / FrameSpan(keys[mid + 1].frame, keys[mid].frame);
            found = u < 0.5f || floorOnly ? mid : mid + 1;
          }
          break;
        }
        mid = lo + ((hi - lo) >> 1);
      }
      // Capped at last - 1 so that the evaluators can read the key after it.
      if (found < 0) found = lo < last ? lo : last - 1;
      code = static_cast<float>(keys[found].frame) == t ? kKeyExact : kKeyBetween;
    }
  }
  if (index != nullptr) *index = found;
  return code;
}

float KeySegmentFraction(const KeyTrack* track, float t, int i) {
  if (!HasKeys(track) || i < 0 || i + 1 >= track->count) return 0.0f;
  const Key& k0 = track->keys[i];
  return (t - static_cast<float>(k0.frame)) / FrameSpan(track->keys[i + 1].frame, k0.frame);
}

int EvalKeyTrack(const KeyTrack* track, float t, Vec4* out, bool rotation, bool alignSigns) {
  if (!HasKeys(track)) {
    *out = {0.0f, 0.0f, 0.0f, rotation ? 1.0f : 0.0f};
    return kKeyEmpty;
  }
  t = WrapTime(track, t);
  int i = 0;
  // floorOnly, because the blend needs the key that starts the segment, not the nearest one.
  int code = FindKey(track, t, &i, true);
  *out = rotation ? EvalRotation(track, t, i, alignSigns) : EvalVector(track, t, i);
  // On sorted keys FindKey has already reported such a match; this one can only follow a search
  // over keys out of order.
  if (code == kKeyBetween && i + 1 < track->count && static_cast<float>(track->keys[i + 1].frame) == t)
    code = kKeyExact;
  return code;
}

int EvalKeyTrack(const KeyTrack* track, float t, float* x, float* y, float* z, float* w, bool rotation,
                 bool alignSigns) {
  Vec4 v;
  const int code = EvalKeyTrack(track, t, &v, rotation, alignSigns);
  if (x != nullptr) *x = v.x;
  if (y != nullptr) *y = v.y;
  if (z != nullptr) *z = v.z;
  if (w != nullptr) *w = v.w;
  return code;
}

int EvalKeyTrackAtFrame(const KeyTrack* track, int frame, float* x, float* y, float* z, float* w, bool rotation,
                        bool alignSigns) {
  return EvalKeyTrack(track, static_cast<float>(frame), x, y, z, w, rotation, alignSigns);
}

Key* GetTrackKey(KeyTrack* track, int i) {
  return HasKeys(track) && i >= 0 && i < track->count ? &track->keys[i] : nullptr;
}

// A caller that changes the frame through this pointer must keep the keys in order, or FindKey's
// search goes astray.
int32_t* GetKeyFrame(KeyTrack* track, int i) {
  Key* key = GetTrackKey(track, i);
  return key != nullptr ? &key->frame : nullptr;
}

int GetLastKeyIndex(const KeyTrack* track) { return HasKeys(track) ? track->count - 1 : -1; }
