// Per-call cost of model animation: a key track evaluated in each vector
// mode and each rotation kind, a node's local matrix from its tracks, and a
// motion blend's pose. Each walks 256 prepared times per iteration over a
// track of 64 keys. References in the same run: a plain binary search over
// the same keys with linear interpolation (vectors), QuatSlerp alone on the
// same key pairs (rotations), and both together for the node matrix and
// the blend pose.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "core/math/matrix.h"
#include "core/memory/mem_alloc.h"
#include "model/key_storage.h"
#include "model/key_track.h"
#include "model/node_anim.h"

namespace {

// 64 keys spaced 3 frames apart cover frames 0 to 189.
constexpr int kKeys = 64;
constexpr int kTimes = 256;
constexpr int kFrameStep = 3;

struct Keys {
  std::vector<int32_t> frames;
  std::vector<Vec4> values;
  std::vector<Quat> quats;
};

// Built once and then read-only. The benchmarks that need another mode or kind fill a track of
// their own from these keys, so they cannot disturb each other.
struct World {
  Keys keys;
  std::array<float, kTimes> times;
  NodeAnim anim;
  Pose start;

  World() {
    CoreSystemInit();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < kKeys; ++i) {
      keys.frames.push_back(i * kFrameStep);
      keys.values.push_back({10 * u(rng), 10 * u(rng), 10 * u(rng), 1.0f});
      // Adding 2 keeps w at 1 or more, so the quaternion is never close to zero length and can be
      // normalised without trouble.
      Quat q = {u(rng), u(rng), u(rng), u(rng) + 2.0f};
      keys.quats.push_back(q.Normalize());
    }
    const float last = static_cast<float>((kKeys - 1) * kFrameStep);
    std::uniform_real_distribution<float> t(0.0f, last);
    // The times are left unsorted, so successive evaluations jump between segments instead of
    // walking along the track.
    for (float& time : times) time = t(rng);
    std::memset(static_cast<void*>(&anim), 0, sizeof(anim));
    InitNodeAnim(&anim);
    // Translation and scale get the same linear keys. The node matrix and blend pose references
    // rely on this when they interpolate keys.values for both.
    Fill(&anim.translation, keys.values, kKeyLinear, 0);
    Fill(&anim.rotation, QuatValues(), 0, 0);
    Fill(&anim.scale, keys.values, kKeyLinear, 0);
    start = {{1, 2, 3, 1}, keys.quats[5], {1, 1, 1, 1}};
  }

  std::vector<Vec4> QuatValues() const {
    std::vector<Vec4> out;
    for (const Quat& q : keys.quats) out.push_back({q.x, q.y, q.z, q.w});
    return out;
  }

  // Sets one key per frame in keys.frames, so values must hold at least kKeys entries. Tangents
  // and tcb numbers are filled in whatever the mode, which lets the same routine serve each mode
  // benchmarked.
  void Fill(KeyTrack* track, const std::vector<Vec4>& values, uint32_t mode, int kind) const {
    for (int i = 0; i < kKeys; ++i) {
      KeyData data;
      InitKeyData(&data);
      data.value = values[i];
      data.outTangent = data.inTangent = {0.5f, 0.5f, 0.5f, 0.0f};
      data.tcb[0] = 0.2f;
      data.tcb[1] = -0.1f;
      data.tcb[2] = 0.3f;
      data.mode = mode;
      SetTrackKey(track, keys.frames[i], &data);
    }
    track->kind = kind;
  }
};

const World& GetWorld() {
  static const World world;
  return world;
}

// Index of the segment holding t (clamped to the keys).
int Segment(const std::vector<int32_t>& frames, float t) {
  // upper_bound finds the first key after t, and the one before it starts the segment: for t = 7.5
  // that is frame 9 at index 3, giving 2. The clamp to 62 keeps i + 1 a valid key even at t = 189,
  // where the search alone would give 63.
  const auto it = std::upper_bound(frames.begin(), frames.end(), t, [](float v, int32_t f) { return v < f; });
  const int i = static_cast<int>(it - frames.begin()) - 1;
  return std::clamp(i, 0, static_cast<int>(frames.size()) - 2);
}
// Continues Segment's example: (7.5 - 6) / (9 - 6) = 0.5. Two neighbouring keys must not share a
// frame, and a t outside the keys gives a value outside 0 to 1.
float Fraction(const std::vector<int32_t>& frames, int i, float t) {
  return (t - frames[i]) / static_cast<float>(frames[i + 1] - frames[i]);
}

template <class Out, class Op>
void OverTimes(benchmark::State& state, Op op) {
  // Fetched before the loop, so building the world on first use is not timed.
  const World& w = GetWorld();
  Out out;
  for (auto _ : state) {
    for (float t : w.times) {
      op(t, out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kTimes);
}

void BM_ReferenceSearchLerp(benchmark::State& state) {
  const Keys& k = GetWorld().keys;
  OverTimes<Vec4>(state, [&](float t, Vec4& out) {
    const int i = Segment(k.frames, t);
    const float u = Fraction(k.frames, i, t);
    out = k.values[i].Scale(1.0f - u).Add(k.values[i + 1].Scale(u));
  });
}

void BM_EvalKeyTrackVector(benchmark::State& state) {
  const uint32_t mode = static_cast<uint32_t>(state.range(0));
  KeyTrack track{};
  // The mode is stored in the keys, so a new track is filled for each run, outside the timed loop,
  // and handed to FreeRecord20 afterwards.
  GetWorld().Fill(&track, GetWorld().keys.values, mode, 0);
  OverTimes<Vec4>(state, [&](float t, Vec4& out) { EvalKeyTrack(&track, t, &out, false, false); });
  FreeRecord20(&track);
}

void BM_ReferenceQuatSlerp(benchmark::State& state) {
  const Keys& k = GetWorld().keys;
  OverTimes<Quat>(state, [&](float t, Quat& out) {
    // Even key spacing replaces the search: t = 100.7 gives 100 / 3 = 33. With the fraction fixed
    // at 0.5 as well, what remains is close to the slerp alone.
    const int i = static_cast<int>(t) / kFrameStep;
    QuatSlerp(out, k.quats[i], k.quats[i + 1], 0.5f);
  });
}

void BM_EvalKeyTrackRotation(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const World& w = GetWorld();
  KeyTrack track{};
  // Kinds 1 to 6 read the vector keys as angles, while the others need quaternion components. Of
  // the kinds registered below, 1 and 4 take this branch, 8 and 0 the other.
  if (kind >= 1 && kind <= 6)
    w.Fill(&track, w.keys.values, 0, kind);  // Euler degrees, automatic spline
  else
    w.Fill(&track, w.QuatValues(), 0, kind);
  OverTimes<Vec4>(state, [&](float t, Vec4& out) { EvalKeyTrack(&track, t, &out, true, true); });
  FreeRecord20(&track);
}

void BM_ReferenceNodeMatrix(benchmark::State& state) {
  const Keys& k = GetWorld().keys;
  OverTimes<Mat44>(state, [&](float t, Mat44& out) {
    const int i = Segment(k.frames, t);
    const float u = Fraction(k.frames, i, t);
    const Vec4 p = k.values[i].Scale(1.0f - u).Add(k.values[i + 1].Scale(u));
    // The same sum as p, written out again because the node has separate translation and scale
    // tracks to evaluate.
    const Vec4 s = k.values[i].Scale(1.0f - u).Add(k.values[i + 1].Scale(u));
    Quat q;
    QuatSlerp(q, k.quats[i], k.quats[i + 1], u);
    // The rotation has to be written first, since ScaleRows3 works on the rows it leaves.
    out.FromQuat(q).ScaleRows3(s.x, s.y, s.z);
    out.SetTranslation(p);
  });
}

void BM_EvalNodeAnimMatrix(benchmark::State& state) {
  const NodeAnim& anim = GetWorld().anim;
  OverTimes<Mat44>(state, [&](float t, Mat44& out) { EvalNodeAnimMatrix(&anim, &out, t); });
}

// The target pose by search and interpolation, then a plain blend to it.
void BM_ReferenceBlendPose(benchmark::State& state) {
  const World& w = GetWorld();
  const Keys& k = w.keys;
  OverTimes<Pose>(state, [&](float t, Pose& out) {
    // Cut to a whole frame because EvalBlendPose is given the frame as an int, so both sides
    // evaluate the target at the same point.
    const float frame = static_cast<float>(static_cast<int>(t));
    const int i = Segment(k.frames, frame);
    const float f = Fraction(k.frames, i, frame);
    const Vec4 p = k.values[i].Scale(1.0f - f).Add(k.values[i + 1].Scale(f));
    Quat q;
    QuatSlerp(q, k.quats[i], k.quats[i + 1], f);
    // Matches the t * 0.1f and the length of 20 passed to EvalBlendPose, whose last step is 19. At
    // t = 95 this is 9.5 / 19 = 0.5, and as t stays within 189 the weight stays below 1.
    const float u = t * 0.1f / 19.0f;
    out.translation = w.start.translation.Scale(1.0f - u).Add(p.Scale(u));
    QuatSlerp(out.rotation, w.start.rotation, q, u);
    // p serves for the scale too, as both tracks hold the same keys.
    out.scale = w.start.scale.Scale(1.0f - u).Add(p.Scale(u));
  });
}

void BM_EvalBlendPose(benchmark::State& state) {
  const World& w = GetWorld();
  OverTimes<Pose>(state, [&](float t, Pose& out) {
    // The blend starts from the pose already in out, so it is reset before each call. Otherwise
    // each result would feed into the next.
    out = w.start;
    EvalBlendPose(&w.anim, static_cast<int>(t), t * 0.1f, 20, &out);
  });
}

BENCHMARK(BM_ReferenceSearchLerp);
// Each Arg registers a separate run and reaches the benchmark through state.range(0).
BENCHMARK(BM_EvalKeyTrackVector)->ArgName("mode")->Arg(0x4)->Arg(0x10)->Arg(0x20)->Arg(0x8)->Arg(0x0);
BENCHMARK(BM_ReferenceQuatSlerp);
BENCHMARK(BM_EvalKeyTrackRotation)->ArgName("kind")->Arg(1)->Arg(4)->Arg(8)->Arg(0);
BENCHMARK(BM_ReferenceNodeMatrix);
BENCHMARK(BM_EvalNodeAnimMatrix);
BENCHMARK(BM_ReferenceBlendPose);
BENCHMARK(BM_EvalBlendPose);

}  // namespace

BENCHMARK_MAIN();
