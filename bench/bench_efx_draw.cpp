// Effect drawing and trails.
//
// BM_EfxDraw draws one list of 600 live effects, 300 soft-edged 4 x 4 quad
// grids and 300 rings (16-column cylinders), into an open frame of a
// graphics system on the headless backends; the reference copies the same
// vertex bytes with memcpy.
//
// BM_TrailSampleAndFade gives each of 128 trails (subdivided by 4) a sample
// pair with its Hermite curve points and fades the ring; the reference
// writes the same curve points by linear interpolation and ages the same
// vertices in a plain loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/graphics_bench.h"
#include "core/file/file_system.h"
#include "effect/efx_draw.h"
#include "effect/efx_file.h"
#include "effect/efx_library.h"
#include "effect/efx_trail.h"
#include "graphics/cue/command_cue.h"
#include "graphics/texture/draw_2d.h"
#include "tests/support/efx_writer.h"

namespace {

constexpr int kEachKind = 300;
constexpr int kTrails = 128;
constexpr int8_t kTrailColumns = 4;
constexpr int16_t kTrailLife = 30;

// Holds the library together with the graphics system it was initialized with. graphics is
// declared first and so destroyed last, after the destructor body has shut the library down.
struct DrawWorld {
  Graphics graphics;
  std::unique_ptr<EfxLibrary> lib = std::make_unique<EfxLibrary>();
  Mat44 view{}, projection{};
  size_t vertexBytes = 0;

  DrawWorld() {
    FileSystemInit();
    EfxInit(lib.get(), &graphics.gs(), 0);
    // Only the float at byte 16 is filled in and the rest of the header stays zero. Both
    // definitions are parsed against this one header.
    uint8_t header[kEfxFileHeaderBytes] = {};
    const float version = 1.0f;
    std::memcpy(header + 16, &version, 4);
    const ByteVector grid =
        EfxDefWriter(1).Base({.type = 1, .columns = 4, .rows = 4, .length = 1 << 30, .drawFlags = 0x80}).Bytes();
    const ByteVector ring =
        EfxDefWriter(2).Base({.type = 2, .columns = 16, .rows = 2, .length = 1 << 30, .drawFlags = 0x2}).Bytes();
    EfxParseDefChunk(lib.get(), grid.data(), static_cast<uint32_t>(grid.size()), header, "bench");
    EfxParseDefChunk(lib.get(), ring.data(), static_cast<uint32_t>(ring.size()), header, "bench");
    // Runs after both definitions are parsed and before the loop below looks them up by id.
    EfxRebuildDefTable(lib.get());
    for (int32_t id : {1, 2}) {
      EfxDef* def = EfxFindDef(lib.get(), id);
      def->textureSlot = static_cast<int16_t>(graphics.tex().Create(id == 1 ? "grid" : "ring", 32, 32, nullptr,
                                                                     nullptr, 0, 0));
      // Sums the geometry of 300 grids and 300 rings. The memcpy reference copies exactly this
      // many bytes, and both benchmarks report throughput from it, so their rates compare
      // directly.
      vertexBytes += static_cast<size_t>(EfxGeometryVertexCount(def)) * sizeof(PolygonVertex) * kEachKind;
    }
    // Alternates the two definitions over a field 30 wide and 20 deep: i = 61 makes a ring (id 2)
    // at (1, 2). Grids and rings are therefore interleaved in creation order, not created in two
    // blocks.
    for (int i = 0; i < 2 * kEachKind; ++i) {
      const Vec4 at = Vec4::Vec4XYZ(static_cast<float>(i % 30), static_cast<float>(i / 30), 0);
      EfxCreate(lib.get(), 1 + i % 2, &at, nullptr, nullptr, nullptr, 0, nullptr, 0, -1, 0, nullptr, nullptr, -1,
                1.0f);
    }
    view.SetIdentity();
    view.m[14] = 20.0f;
    projection.SetIdentity();
  }
  ~DrawWorld() { EfxShutdown(lib.get()); }
};

// Shared by the draw benchmark, the memcpy reference and the trails, so the 600 effects are
// created once, on the first call.
DrawWorld& GetDrawWorld() {
  static DrawWorld world;
  return world;
}

// Draw commands in the current cue since `from`.
int CountDraws(const GraphicSystem& gs, int32_t from) {
  const CommandCue& cue = gs.cues.cue[gs.current_cue];
  int n = 0;
  // The cue is a ring, so the index wraps at kCueCommands: from the second last slot to a write
  // position of 1 it visits three commands. Equal positions mean nothing was added, so the count
  // holds only while fewer than kCueCommands commands are written after from.
  for (int32_t i = from; i != cue.write; i = (i + 1) % kCueCommands) n += cue.commands[i].code == kCueDraw ? 1 : 0;
  return n;
}

void BM_EfxDraw(benchmark::State& state) {
  DrawWorld& w = GetDrawWorld();
  int drawn = 0;
  for (auto _ : state) {
    // Opening and closing the frame and counting the commands happen with the timer paused, which
    // leaves EfxDraw alone in the measured time.
    state.PauseTiming();
    w.graphics.BeginFrame();
    // Taken after BeginFrame, so the position belongs to the cue of the open frame; CountDraws
    // likewise reads that cue before EndFrame.
    const int32_t from = w.graphics.gs().cues.cue[w.graphics.gs().current_cue].write;
    state.ResumeTiming();
    benchmark::DoNotOptimize(EfxDraw(w.lib.get(), 0, &w.view, &w.projection, 0));
    state.PauseTiming();
    drawn = CountDraws(w.graphics.gs(), from);
    w.graphics.EndFrame();
    state.ResumeTiming();
  }
  // The count from the last iteration, reported so that a run that drew nothing shows up as 0.
  state.counters["drawn"] = drawn;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.vertexBytes));
}
BENCHMARK(BM_EfxDraw)->Unit(benchmark::kMicrosecond);

void BM_ReferenceMemcpyVertices(benchmark::State& state) {
  DrawWorld& w = GetDrawWorld();
  std::vector<uint8_t> from(w.vertexBytes, 1), to(w.vertexBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), w.vertexBytes);
    // Making the buffer and memory observable keeps the compiler from dropping a copy whose result
    // is not read.
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.vertexBytes));
}
BENCHMARK(BM_ReferenceMemcpyVertices)->Unit(benchmark::kMicrosecond);

// The trails belong to the drawing world's library, whose core they share.
struct TrailWorld {
  // Pointers into the library's own trail array, not owned here; EfxTrailAlloc returns the index
  // that selects each one.
  LocusTrail* trails[kTrails] = {};
  float t = 0.0f;

  TrailWorld() {
    EfxLibrary* lib = GetDrawWorld().lib.get();
    EfxDef def{};
    def.trailLife = kTrailLife;
    def.trailFadeStart = kTrailLife / 2;
    def.columns = kTrailColumns;
    for (LocusTrail*& trail : trails) trail = lib->trails[EfxTrailAlloc(lib, &def)];
  }
  // The next sample of trail i: a swing along a circle.
  void Sample(int i, Vec4* a, Vec4* b) const {
    // Each tick turns the pair by 0.2 radians, and i shifts the phase so the trails differ. At t =
    // 5 trail 0 has the angle 1.0, which puts a near (0.54, 0.84, 0) and b at twice that distance
    // from the axis.
    const float angle = t * 0.2f + static_cast<float>(i);
    *a = Vec4::Vec4XYZ(std::cos(angle), std::sin(angle), static_cast<float>(i));
    *b = Vec4::Vec4XYZ(2.0f * std::cos(angle), 2.0f * std::sin(angle), static_cast<float>(i));
  }
};

TrailWorld& GetTrailWorld() {
  static TrailWorld world;
  return world;
}

void BM_TrailSampleAndFade(benchmark::State& state) {
  TrailWorld& w = GetTrailWorld();
  for (auto _ : state) {
    // Advanced once per iteration, before the trails are visited, so all 128 take their samples at
    // the same time. The world is shared, so the reference carries on from the time reached here.
    w.t += 1.0f;
    for (int i = 0; i < kTrails; ++i) {
      Vec4 a, b;
      w.Sample(i, &a, &b);
      EfxTrailAddPair(w.trails[i], &a, &b, 0);
      EfxTrailFade(w.trails[i], 1.0f, 0);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTrails);
}
BENCHMARK(BM_TrailSampleAndFade);

void BM_ReferenceLinearPoints(benchmark::State& state) {
  TrailWorld& w = GetTrailWorld();
  // The ring length comes from a real trail, so the reference handles as many vertices as the
  // library's trails; all of them were allocated from the same definition.
  const uint32_t n = w.trails[0]->count;
  const uint32_t stride = 2u * static_cast<uint32_t>(kTrailColumns);
  std::vector<PolygonVertex> vertices(static_cast<size_t>(n) * kTrails);
  std::vector<float> ages(vertices.size());
  uint32_t tail = 0;
  for (auto _ : state) {
    w.t += 1.0f;
    const uint32_t prev = tail;
    // One sample advances the ring by 8 vertices: a pair for each of the 4 subdivisions. A single
    // tail serves all trails because they move in step.
    tail = (tail + stride) % n;
    for (int i = 0; i < kTrails; ++i) {
      PolygonVertex* v = vertices.data() + static_cast<size_t>(i) * n;
      Vec4 a, b;
      w.Sample(i, &a, &b);
      v[tail] = PolygonVertex{0, -1, 255, 255, 255, 255, a.x, a.y, a.z};
      v[tail + 1] = PolygonVertex{0, 0, 255, 255, 255, 255, b.x, b.y, b.z};
      for (uint32_t j = 2; j < stride; ++j) {
        // Clearing the low bit gives both vertices of a pair the same fraction: j = 2 and 3 give
        // 0.25, 4 and 5 give 0.5, 6 and 7 give 0.75. The low bit itself picks the edge, so j = 5
        // lies midway between the old and new b points.
        const float f = static_cast<float>(j & ~1u) / static_cast<float>(stride);
        const PolygonVertex& p = v[prev + (j & 1u)];
        const PolygonVertex& q = v[tail + (j & 1u)];
        PolygonVertex& out = v[(prev + j) % n];
        out.x = p.x + (q.x - p.x) * f;
        out.y = p.y + (q.y - p.y) * f;
        out.z = p.z + (q.z - p.z) * f;
      }
      // Every vertex a live trail holds ages and fades.
      float* age = ages.data() + static_cast<size_t>(i) * n;
      for (uint32_t k = 0; k < n - 2; ++k) {
        age[k] += 1.0f;
        // At age 15 of 30 the alpha is 127. Past the life span the formula turns negative, and
        // converting that to uint8_t would be undefined, hence the explicit 0.
        v[k].a = age[k] > kTrailLife ? 0 : static_cast<uint8_t>(255.0f * (1.0f - age[k] / kTrailLife));
        v[k].u = age[k] / kTrailLife;
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTrails);
}
BENCHMARK(BM_ReferenceLinearPoints);

}  // namespace

BENCHMARK_MAIN();
