/*
 * Evaluates key tracks at a given time and pins each stage: mapping the time into the key range by
 * the flags, finding the segment, and blending by the mode of the key that ends it or by the
 * rotation kind. The At helper returns the value with a code: 0 for an empty track, 1 between
 * keys, 2 exactly on a key and 3 when the time was clamped to an end. FindKey gives the same codes
 * 1 to 3. The last test feeds badly ordered keys and extreme times through the same calls.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/math/matrix.h"
#include "tests/model/model_fixture.h"
#include "tests/model/track_builder.h"

namespace {

using KeyTrackTest = ModelTest;

Vec4 QuatOf(const Mat44& m) {
  Quat q;
  QuatFromMat(q, m, -1);
  return {q.x, q.y, q.z, q.w};
}

// Matrices are compared instead of quaternions because q and -q are the same rotation, so a
// difference in sign must not fail the test.
void ExpectSameRotation(const Vec4& q, const Mat44& expected, const char* what) {
  Mat44 m;
  m.FromQuat({q.x, q.y, q.z, q.w});
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected.m[i], 1e-5f) << what << " element " << i;
}

}  // namespace

TEST_F(KeyTrackTest, TimesWrapLoopAndClampByTheFlags) {
  struct Case {
    int frame0, frame1;
    uint32_t flags;
    float t;
    float value;  // the keys hold their own frame as value: the time evaluated
    int code;
  };
  // With 0x80 the time wraps by the length of the range: in 10..20, 25 and 5 both become 15, and
  // the end 20 becomes 10. Adding 0x40 runs back and forth, so in 0..10 both 13 and 27 become 7,
  // and the end 10 stays. 0x40 without 0x80 just clamps. The range 4..4 has no length to wrap by
  // and counts as clamped.
  const Case cases[] = {
      {10, 20, 0x80, 25.0f, 15.0f, 1},  {10, 20, 0x80, 5.0f, 15.0f, 1},   {10, 20, 0x80, 20.0f, 10.0f, 2},
      {10, 20, 0x80, 12.5f, 12.5f, 1},  {10, 20, 0x80, -9.5f, 10.5f, 1},  {0, 10, 0xC0, 13.0f, 7.0f, 1},
      {0, 10, 0xC0, 27.0f, 7.0f, 1},    {0, 10, 0xC0, -3.0f, 3.0f, 1},    {0, 10, 0xC0, 10.0f, 10.0f, 2},
      {0, 10, 0x40, 13.0f, 10.0f, 3},   {0, 10, 0x0, -5.0f, 0.0f, 3},     {0, 10, 0x0, 15.0f, 10.0f, 3},
      {0, 10, 0x0, 0.0f, 0.0f, 2},      {0, 10, 0x1, 15.0f, 10.0f, 3},    {4, 4, 0x80, 9.0f, 4.0f, 3},
  };
  for (const Case& c : cases) {
    KeyTrack track{};
    FillTrack(&track, {{c.frame0, V(float(c.frame0))}, {c.frame1, V(float(c.frame1))}}, 0, c.flags);
    const TrackValue r = At(track, c.t);
    EXPECT_FLOAT_EQ(r.v.x, c.value) << "flags " << c.flags << " t " << c.t;
    EXPECT_EQ(r.code, c.code) << "flags " << c.flags << " t " << c.t;
    FreeRecord20(&track);
  }
}

TEST_F(KeyTrackTest, EmptyAndOneKeyTracks) {
  KeyTrack track{};
  TrackValue r = At(track, 3.0f);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.v.w, 0.0f);
  // Asked for as a rotation, an empty track gives the identity, with w = 1, instead of four zeros.
  r = At(track, 3.0f, true);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.v.x, 0.0f);
  EXPECT_EQ(r.v.w, 1.0f);

  FillTrack(&track, {{5, V(7, 8, 9, 1)}});
  for (float t : {-100.0f, 4.9f, 5.0f, 5.1f, 1e9f}) {
    r = At(track, t);
    EXPECT_EQ(r.v.x, 7.0f) << t;
    EXPECT_EQ(r.v.z, 9.0f) << t;
    EXPECT_EQ(r.code, t == 5.0f ? 2 : 3) << t;
  }
  track.kind = 1;  // one Euler key still gives a unit quaternion
  r = At(track, 0.0f, true);
  EXPECT_NEAR(r.v.LengthSq3() + r.v.w * r.v.w, 1.0f, 1e-5f);
  FreeRecord20(&track);
}

TEST_F(KeyTrackTest, VectorModesBetweenTwoKeys) {
  struct Case {
    const char* what;
    uint32_t mode1;  // the mode of the key that ends the segment
    Vec4 tcb1;
    float expected;  // at the middle of 0..10 (frames 0, 10), values 0 -> 10
  };
  // The mixed rows fix the order in which the mode bits are tested: linear, hold, TCB, then
  // Hermite, with the automatic spline when none is set. Halfway along, a cubic gives the mean 5
  // plus (T0 - T1) / 8. For Hermite, 2 a frame over 10 frames makes T0 = 20, so 5 + 20 / 8 = 7.5.
  const Case cases[] = {
      {"linear", 0x4, {}, 5.0f},
      {"hold", 0x10, {}, 0.0f},
      {"linear before hold", 0x14, {}, 5.0f},
      {"hold before TCB", 0x30, {}, 0.0f},
      // TCB with a third key at frame 20 back at 0: T0 = D, T1 = 0.
      {"TCB", 0x20, {0.5f, 0, 0, 0}, 6.25f},
      {"TCB before Hermite", 0x28, {0.5f, 0, 0, 0}, 6.25f},
      // Hermite: out tangent 2 a frame at key 0, in tangent 0 at key 1.
      {"Hermite", 0x8, {}, 7.5f},
      // The automatic spline with clamped neighbours: tangents D and D / 2.
      {"automatic", 0x0, {}, 5.625f},
  };
  for (const Case& c : cases) {
    KeyTrack track{};
    TestKey k0{0, V(0)};
    k0.outTangent = V(2);
    TestKey k1{10, V(10), c.mode1, c.tcb1};
    // TCB looks at the key after the segment too. With the third key back at 0, the differences 10
    // and -10 around key 1 cancel, which gives the T1 of 0.
    if ((c.mode1 & 0x20) != 0)
      FillTrack(&track, {k0, k1, {20, V(0), 0x4}});
    else
      FillTrack(&track, {k0, k1});
    const TrackValue r = At(track, 5.0f);
    EXPECT_FLOAT_EQ(r.v.x, c.expected) << c.what;
    EXPECT_EQ(r.code, 1) << c.what;
    FreeRecord20(&track);
  }
}

TEST_F(KeyTrackTest, TheAutomaticSplineWeighsItsOwnSegmentOneAndTheNeighbourHalf) {
  KeyTrack track{};
  // At each key the segment that leaves it counts fully and the one that arrives counts half. That
  // makes T0 = -5 and T1 = 5, so the result is 5 + (-5 - 5) / 8 = 3.75.
  FillTrack(&track, {{0, V(0), 0}, {10, V(10), 0}, {20, V(0), 0}, {30, V(10), 0}});
  // Tangents -10 + 5 and 10 - 5 at the middle of the middle segment:
  // 5 - 0.625 - 0.625, where Catmull-Rom would give 5.
  EXPECT_FLOAT_EQ(At(track, 15.0f).v.x, 3.75f);
  EXPECT_FLOAT_EQ(AutoSplineScalar(0.0f, 10.0f, 0.0f, 10.0f, 0.5f), 3.75f);
  FreeRecord20(&track);
}

TEST_F(KeyTrackTest, EulerKindsFollowTheirAxisOrder) {
  const Vec4 degrees = V(30.0f, 45.0f, 60.0f);
  Mat44 x, y, z;
  MatRotationX(x, 30.0f * 3.14159265f / 180.0f);
  MatRotationY(y, 45.0f * 3.14159265f / 180.0f);
  MatRotationZ(z, 60.0f * 3.14159265f / 180.0f);
  // Row kind - 1 lists the matrices in the order they are multiplied, so kind 1 is X, Y, Z and
  // kind 6 is Z, Y, X.
  const Mat44* orders[6][3] = {{&x, &y, &z}, {&x, &z, &y}, {&y, &x, &z}, {&y, &z, &x}, {&z, &x, &y}, {&z, &y, &x}};
  for (int kind = 1; kind <= 6; ++kind) {
    Mat44 expected;
    orders[kind - 1][0]->Mul(expected, *orders[kind - 1][1]);
    // The result is written over the left operand, so this relies on Mul allowing its output to be
    // one of its inputs.
    expected.Mul(expected, *orders[kind - 1][2]);
    KeyTrack track{};
    // The second key holds twice the angles, so the middle gives 30, 45 and 60 again only if the
    // degrees are blended first and converted to a quaternion afterwards.
    FillTrack(&track, {{0, V(0)}, {10, degrees.Scale(2.0f)}}, kind);
    const TrackValue r = At(track, 5.0f, true, true);
    EXPECT_EQ(r.code, 1);
    ExpectSameRotation(r.v, expected, ("kind " + std::to_string(kind)).c_str());
    FreeRecord20(&track);
  }

  // Degrees far outside +-180 still give a unit quaternion of the same turn.
  KeyTrack wide{};
  FillTrack(&wide, {{0, V(30.0f + 720.0f, 45.0f - 360.0f, 60.0f + 1080.0f)}}, 1);
  const TrackValue r = At(wide, 0.0f, true);
  EXPECT_NEAR(r.v.LengthSq3() + r.v.w * r.v.w, 1.0f, 1e-4f);
  Mat44 xyz;
  x.Mul(xyz, y);
  xyz.Mul(xyz, z);
  Mat44 got;
  got.FromQuat({r.v.x, r.v.y, r.v.z, r.v.w});
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], xyz.m[i], 1e-4f) << i;
  FreeRecord20(&wide);
}

TEST_F(KeyTrackTest, QuaternionKindsAndSignAlignment) {
  struct Case {
    const char* what;
    Vec4 q0, q1;
    bool align;
    Vec4 expected;  // kind 8 at the middle
  };
  const Vec4 q = V(0.5f, 0.5f, 0.5f, 0.5f);
  // Kind 8 blends part by part without normalizing, so q and -q average to zero unless aligned.
  // Alignment counts the parts whose signs differ: two are not enough, even though the dot product
  // of that pair is negative. In the last row w is too small to count, and the three remaining
  // parts are enough.
  const Case cases[] = {
      {"opposite signs aligned", q, q.Scale(-1), true, q},
      {"opposite signs as stored", q, q.Scale(-1), false, V(0, 0, 0, 0)},
      {"two flips are not enough", V(0.7f, 0.7f, 0.1f, 0.1f), V(-0.7f, -0.7f, 0.1f, 0.1f), true, V(0, 0, 0.1f, 0.1f)},
      {"near-zero parts do not count", V(0.5f, 0.5f, 0.5f, 0.02f), V(-0.5f, -0.5f, -0.5f, -0.02f), true,
       V(0.5f, 0.5f, 0.5f, 0.02f)},
  };
  for (const Case& c : cases) {
    KeyTrack track{};
    FillTrack(&track, {{0, c.q0}, {10, c.q1}}, 8);
    const TrackValue r = At(track, 5.0f, true, c.align);
    EXPECT_NEAR(r.v.x, c.expected.x, 1e-6f) << c.what;
    EXPECT_NEAR(r.v.y, c.expected.y, 1e-6f) << c.what;
    EXPECT_NEAR(r.v.z, c.expected.z, 1e-6f) << c.what;
    EXPECT_NEAR(r.v.w, c.expected.w, 1e-6f) << c.what;
    FreeRecord20(&track);
  }

  // Any other kind slerps; a held key keeps the first rotation.
  Mat44 quarter;
  MatRotationZ(quarter, 1.5707964f);
  const Vec4 q0 = V(0, 0, 0, 1);
  const Vec4 q1 = QuatOf(quarter);
  for (int kind : {0, 7, 9}) {
    KeyTrack track{};
    FillTrack(&track, {{0, q0}, {10, q1}}, kind);
    Quat expected;
    QuatSlerp(expected, {0, 0, 0, 1}, {q1.x, q1.y, q1.z, q1.w}, 0.3f);
    const TrackValue r = At(track, 3.0f, true, true);
    EXPECT_FLOAT_EQ(r.v.z, expected.z) << kind;
    EXPECT_FLOAT_EQ(r.v.w, expected.w) << kind;
    // Changing the mode of the second key is enough to hold the first, as the mode is read from
    // the end of the segment. w = 1 is the identity at frame 0.
    track.keys[1].mode = kKeyHold;
    EXPECT_EQ(At(track, 3.0f, true).v.w, 1.0f) << kind;
    FreeRecord20(&track);
  }
}

TEST_F(KeyTrackTest, FindKeyFloorAndNearest) {
  KeyTrack track{};
  FillTrack(&track, {{0, V(0)}, {10, V(1)}, {20, V(2)}, {40, V(3)}});
  struct Case {
    float t;
    bool floorOnly;
    int index, code;
  };
  // At 6.0 the nearest key is frame 10, index 1, while the floor is frame 0, index 0. Times
  // outside the keys give the first or last index with code 3.
  const Case cases[] = {
      {4.0f, false, 0, 1},  {6.0f, false, 1, 1},  {6.0f, true, 0, 1},  {10.0f, false, 1, 2}, {10.0f, true, 1, 2},
      {35.0f, false, 3, 1}, {35.0f, true, 2, 1},  {20.0f, true, 2, 2}, {40.0f, true, 3, 2},  {0.0f, true, 0, 2},
      {-1.0f, true, 0, 3},  {41.0f, true, 3, 3},  {29.9f, false, 2, 1},
  };
  for (const Case& c : cases) {
    int index = -9;
    EXPECT_EQ(FindKey(&track, c.t, &index, c.floorOnly), c.code) << c.t;
    EXPECT_EQ(index, c.index) << c.t << (c.floorOnly ? " floor" : " nearest");
  }
  // Time 25 lies 5 frames into the 20-frame segment from 20 to 40. Index 3 starts no segment and
  // -1 is no key, so both give 0.
  EXPECT_FLOAT_EQ(KeySegmentFraction(&track, 25.0f, 2), 0.25f);
  EXPECT_EQ(KeySegmentFraction(&track, 25.0f, 3), 0.0f);
  EXPECT_EQ(KeySegmentFraction(&track, 25.0f, -1), 0.0f);
  EXPECT_EQ(GetTrackKey(&track, 3), &track.keys[3]);
  EXPECT_EQ(GetTrackKey(&track, 4), nullptr);
  EXPECT_EQ(GetTrackKey(&track, -1), nullptr);
  EXPECT_EQ(*GetKeyFrame(&track, 2), 20);
  EXPECT_EQ(GetKeyFrame(&track, 4), nullptr);
  EXPECT_EQ(GetLastKeyIndex(&track), 3);
  FreeRecord20(&track);
  EXPECT_EQ(GetLastKeyIndex(&track), -1);
  EXPECT_EQ(GetTrackKey(&track, 0), nullptr);
}

// Keys straight from a file: out of order, at the ends of the frame range.
// Every time gives a value from the keys, and nothing is read past them.
TEST_F(KeyTrackTest, KeysOutOfOrderOrAtExtremeFramesStayInside) {
  // The sets cover unsorted and descending frames, segments of zero length, and a span from
  // INT_MIN to INT_MAX that does not fit in an int.
  const std::vector<std::vector<int>> frame_sets = {
      {0, 30, 10, 20}, {50, 40, 30, 20, 10}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN, 0}, {5, 5, 5}, {0, INT_MAX}};
  const float times[] = {-1e30f, -3.0f, 0.0f, 7.5f, 15.0f, 25.0f, 1e30f, NAN, INFINITY, -INFINITY};
  for (const std::vector<int>& frames : frame_sets) {
    // The vector owns these keys and the track only points at them, so the track must not go
    // through FreeRecord20.
    std::vector<Key> keys(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      keys[i].frame = frames[i];
      keys[i].value = V(float(i));
      // Alternating TCB and Hermite keys makes the evaluation use tangents and neighbouring keys,
      // where an index could run past either end.
      keys[i].mode = static_cast<uint32_t>(i % 2 ? 0x20 : 0x8);
    }
    KeyTrack track{keys.data(), static_cast<int32_t>(keys.size()), static_cast<int32_t>(keys.size()), 8, 0};
    for (uint32_t flags : {0x0u, 0x80u, 0xC0u}) {
      track.flags = flags;
      for (float t : times) {
        int index = -1;
        FindKey(&track, t, &index, true);
        EXPECT_GE(index, 0);
        EXPECT_LT(index, static_cast<int>(keys.size()));
        FindKey(&track, t, &index, false);
        EXPECT_LT(index, static_cast<int>(keys.size()));
        // The values are not compared, because unordered keys have no single right answer. The
        // calls themselves are the test.
        At(track, t);
        At(track, t, true, true);
      }
    }
  }
}
