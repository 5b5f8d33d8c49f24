// One tick of the effect library over 600 live effects: 200 chains of a
// root effect and two generations of children that follow their parents,
// each with keyed size, colour, rotation, position and hit-sphere tracks,
// turning and revolving, calling the game's hooks. The reference in the same
// run does the same key-track evaluations, the two quaternion turns and the
// three matrix products per effect in a plain loop over plain arrays.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "core/file/file_system.h"
#include "core/math/matrix.h"
#include "core/memory/mem_alloc.h"
#include "effect/efx_file.h"
#include "effect/efx_library.h"
#include "effect/efx_update.h"
#include "model/key_track.h"
#include "tests/support/efx_writer.h"

namespace {

constexpr int kChains = 200;
constexpr int kGenerations = 3;
// Also the item count of both benchmarks, so their rates are per effect and can be compared.
constexpr int kEffects = kChains * kGenerations;
constexpr uint8_t kLoop = 0x80;

// The tracks each effect evaluates every tick.
constexpr EfxTrackIndex kTracks[] = {kEfxTrackSize, kEfxTrackColour, kEfxTrackRotation, kEfxTrackPosition,
                                     kEfxTrackHitSphere, kEfxTrackRevolution};

// Keeps no count despite its name: it returns 0 at once, so that the update pays for the hook call
// and nothing else.
int32_t CountHit(float, float, float, float, EfxSlot*, Vec4*) { return 0; }
// Writes one field through the slot's object, so it may only be installed for hooks whose slot has
// an object.
int32_t CountEvent(EfxSlot* slot, int32_t, int32_t, int32_t) {
  slot->object->drawPass = 1;
  return 0;
}

// The definitions differ only in id and attachMode; vectors and tracks are the same for every
// generation. The reference relies on this when it takes its tracks from definition 1 alone.
ByteVector Definition(int32_t id, int16_t attachMode) {
  EfxDefWriter def(id);
  def.Base({.type = 3, .attachMode = attachMode, .length = 1 << 30, .behaviourFlags = 0x4});
  def.Vector("FVEC", {0.01f, 0, 0, 0}).Vector("ROT_", {0, 0, 3, 0}).Vector("REV_", {0, 1, 0, 0});
  // Eight keys, 10 frames apart, from frame 0 to 70, with the first component rising while the
  // second falls: key 3 at scale 0.1 is (0.3, 0.5, 0.1, 1) at frame 30. Only the first key carries
  // kLoop.
  auto keys = [](float scale) {
    std::vector<EfxKeySpec> out;
    for (uint32_t k = 0; k < 8; ++k)
      out.push_back({.frame = k * 10, .value = {scale * k, scale * (8 - k), scale, 1}, .flags = static_cast<uint8_t>(k == 0 ? kLoop : 0)});
    return out;
  };
  def.Track("SIZE", {1}, keys(0.1f)).Track("COL_", {1}, keys(0.05f)).Track("ROTG", {1}, keys(5.0f));
  def.Track("POSG", {1}, keys(0.2f)).Track("COLL", {1, 0x1, 10}, keys(0.3f)).Track("REVG", {1}, keys(2.0f));
  return def.Bytes();
}

struct World {
  std::unique_ptr<EfxLibrary> lib = std::make_unique<EfxLibrary>();
  Mat44 view{}, projection{};

  World() {
    CoreSystemInit();
    FileSystemInit();
    // No graphics system is passed, since this benchmark updates the effects and never draws them.
    EfxInit(lib.get(), nullptr, 0);
    uint8_t header[kEfxFileHeaderBytes] = {};
    const float version = 1.0f;
    std::memcpy(header + 16, &version, 4);
    for (int g = 0; g < kGenerations; ++g) {
      // Generation 0 becomes definition 1 with attach mode 0; definitions 2 and 3, used for the
      // children, get mode 2.
      const ByteVector body = Definition(g + 1, g == 0 ? 0 : 2);
      EfxParseDefChunk(lib.get(), body.data(), static_cast<uint32_t>(body.size()), header, "bench");
    }
    EfxRebuildDefTable(lib.get());
    // The hooks are set before the first effect is created, so they are in place for creation as
    // well as for the updates.
    EfxHookTable& hooks = lib->hooks;
    hooks.HitTestHookA = CountHit;
    hooks.OwnerTickHookA = hooks.GroundCheckHook = hooks.FirstGroundCheckHook = CountEvent;
    view.SetIdentity();
    view.m[14] = 20.0f;
    projection.SetIdentity();
    for (int c = 0; c < kChains; ++c) {
      const Vec4 at = Vec4::Vec4XYZ(static_cast<float>(c % 20), static_cast<float>(c / 20), 0);
      int32_t parent = EfxCreate(lib.get(), 1, &at, nullptr, nullptr, nullptr, 0, nullptr, 0, -1, 0, nullptr, nullptr,
                                 -1, 1.0f);
      for (int g = 1; g < kGenerations; ++g) {
        const Vec4 offset = Vec4::Vec4XYZ(1, 0, 0);
        // Overwriting parent with the new child's slot number makes a chain: the third effect
        // hangs from the second, not from the root. Each child gets an offset of one unit along x.
        parent = EfxCreateChild(lib.get(), g + 1, &offset, nullptr, nullptr, nullptr, 0, nullptr, 0,
                                &lib->slots[parent], 0, nullptr, nullptr);
      }
    }
  }
};

World& GetWorld() {
  static World world;
  return world;
}

void BM_EfxUpdateAll(benchmark::State& state) {
  World& w = GetWorld();
  // Advances the shared world by 1.0 per iteration, the same step the reference adds to its own
  // time.
  for (auto _ : state) benchmark::DoNotOptimize(EfxUpdateAll(w.lib.get(), 1.0f, &w.view, &w.projection));
  state.SetItemsProcessed(state.iterations() * kEffects);
}
BENCHMARK(BM_EfxUpdateAll);

// The turn of three angles as one quaternion's matrix.
Mat44 Turn(const Vec4& angles) {
  // The axes go y, x, z, and values below lists the angles in that same order. Quaternion products
  // do not commute, so reordering one array or both would change the turn.
  static const Vec4 axes[3] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}};
  const float values[3] = {angles.y, angles.x, angles.z};
  Quat q = {0, 0, 0, 1};
  for (int i = 0; i < 3; ++i) {
    Quat r;
    QuatFromAxisAngle(r, axes[i], values[i]);
    QuatMul(q, q, r);
  }
  Mat44 m;
  return m.FromQuat(q);
}

void BM_ReferenceTracksAndProducts(benchmark::State& state) {
  World& w = GetWorld();
  std::array<const KeyTrack*, std::size(kTracks)> tracks;
  // Kept in kTracks order, which fixes the meaning of values further down: index 2 is rotation, 3
  // is position and 5 is revolution. The other three are evaluated for their cost but do not enter
  // the matrices.
  for (size_t i = 0; i < tracks.size(); ++i) tracks[i] = &EfxFindDef(w.lib.get(), 1)->tracks[kTracks[i]].keys;
  std::vector<Mat44> base(kEffects), world(kEffects);
  for (int e = 0; e < kEffects; ++e) {
    base[e].SetIdentity();
    world[e].SetIdentity();
  }
  float time = 0.0f;
  for (auto _ : state) {
    time += 1.0f;
    for (int e = 0; e < kEffects; ++e) {
      Vec4 values[std::size(kTracks)];
      for (size_t i = 0; i < tracks.size(); ++i) EvalKeyTrack(tracks[i], time, &values[i], false, false);
      // The factor is pi / 180, so a key value of 90 becomes about 1.5708 radians.
      Mat44 m = Turn(values[2].Scale(0.01745329f));
      m.Translate(values[3].x, values[3].y, values[3].z);
      // The first of the three products per effect; Mul writes its result to the first argument,
      // here m itself.
      m.Mul(m, Turn(values[5].Scale(0.01745329f)));
      Mat44 local;
      m.Mul(local, base[e]);
      // Each chain's later generations follow the one before.
      const Mat44& parent = e % kGenerations == 0 ? base[e] : world[e - 1];
      // Effects 0, 3, 6 and so on are roots and use their base. The others read world[e - 1],
      // which this pass has already written because e ascends: effect 5 follows 4, and 4 follows
      // 3. Another order would mix in matrices of the previous tick.
      local.Mul(world[e], parent);
    }
    benchmark::DoNotOptimize(world.data());
  }
  state.SetItemsProcessed(state.iterations() * kEffects);
}
BENCHMARK(BM_ReferenceTracksAndProducts);

}  // namespace

BENCHMARK_MAIN();
