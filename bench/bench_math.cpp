// Per-call cost of the math that runs on every tick: matrix product, affine
// inverse, quaternion slerp and vector normalise. Each walks 256 prepared
// inputs per iteration so nothing folds away. References in the same run:
// a 64-byte memcpy per call (moving one matrix), and the general forms the
// fast paths stand in for (Gauss-Jordan inverse, normalised lerp).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>

#include "core/math/matrix.h"

namespace {

constexpr int kCount = 256;

struct Inputs {
  std::array<Mat44, kCount> matrices;
  std::array<Quat, kCount> quats;
  std::array<Vec4, kCount> vectors;
};

const Inputs& GetInputs() {
  static const Inputs in = [] {
    Inputs out;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < kCount; ++i) {
      Quat q = {u(rng), u(rng), u(rng), u(rng) + 2.0f};
      q.Normalize();
      out.quats[i] = q;
      out.matrices[i].FromQuat(q).ScaleRows3(1.5f + u(rng), 1.5f + u(rng), 1.5f + u(rng));
      out.matrices[i].SetTranslation(Vec4::Vec4XYZ(100 * u(rng), 100 * u(rng), 100 * u(rng)));
      out.vectors[i] = {10 * u(rng), 10 * u(rng), 10 * u(rng), 0.0f};
    }
    return out;
  }();
  return in;
}

// Calls op(i, out) for every prepared input and keeps each result alive.
template <class Out, class Op>
void OverInputs(benchmark::State& state, Op op) {
  Out out;
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      op(i, out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

const Inputs& in = GetInputs();
int Next(int i) { return (i + 1) % kCount; }

void BM_Memcpy64(benchmark::State& state) {
  OverInputs<Mat44>(state, [](int i, Mat44& out) { std::memcpy(&out, &in.matrices[i], sizeof(Mat44)); });
}
void BM_MatMul(benchmark::State& state) {
  OverInputs<Mat44>(state, [](int i, Mat44& out) { in.matrices[i].Mul(out, in.matrices[Next(i)]); });
}
void BM_MatInverseAffine(benchmark::State& state) {
  OverInputs<Mat44>(state, [](int i, Mat44& out) { MatInverseAffine(out, in.matrices[i]); });
}
void BM_MatInverseGeneral(benchmark::State& state) {
  OverInputs<Mat44>(state, [](int i, Mat44& out) { MatInverse(out, in.matrices[i]); });
}
void BM_QuatSlerp(benchmark::State& state) {
  OverInputs<Quat>(state, [](int i, Quat& out) { QuatSlerp(out, in.quats[i], in.quats[Next(i)], i / float(kCount)); });
}
void BM_QuatLerp(benchmark::State& state) {
  OverInputs<Quat>(state, [](int i, Quat& out) { QuatLerp(out, in.quats[i], in.quats[Next(i)], i / float(kCount)); });
}
void BM_Normalize3(benchmark::State& state) {
  OverInputs<Vec4>(state, [](int i, Vec4& out) { (out = in.vectors[i]).Normalize3(); });
}

BENCHMARK(BM_Memcpy64);
BENCHMARK(BM_MatMul);
BENCHMARK(BM_MatInverseAffine);
BENCHMARK(BM_MatInverseGeneral);
BENCHMARK(BM_QuatSlerp);
BENCHMARK(BM_QuatLerp);
BENCHMARK(BM_Normalize3);

}  // namespace

BENCHMARK_MAIN();
