// Model hit tests against a terrain of 10k and 100k triangles, held as
// collision triangle packs and as a collision tree: segments (ground probes
// and short rays), spheres and capsules, 256 prepared queries per
// iteration; a terrain whose models do not hold all its triangles is not
// measured. The reference in the same run is a brute-force loop over every
// triangle without boxes, with the same plane and triangle tests.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/file/file_cache.h"
#include "core/file/file_system.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "graphics/texture/tex_mgr.h"
#include "model/col_tree.h"
#include "model/hit_test.h"
#include "model/model_file.h"
#include "model/model_load.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "tests/support/model_writer.h"

namespace {

constexpr int kQueries = 256;
// At three vertices each, 21,000 triangles take 63,000 vertices, which stays below the 65,536 that
// a 16-bit index can reach.
constexpr size_t kPackTriangles = 21000;  // 16-bit indices: three vertices a triangle
constexpr size_t kTreeTriangles = 50000;  // 16-bit item positions

// A sphere query reads only a and r, a segment query only a and b, and a capsule query all three.
struct Query {
  Vec4 a, b;
  float r;
};

// The arrays run in step: triangle i is soup[i], its corners are v[3 * i] to v[3 * i + 2] and its
// plane is planes[i]. The brute-force loops index by this rule, so a triangle must be added to all
// three.
struct Terrain {
  std::vector<SoupTriangle> soup;
  std::vector<Vec4> v;  // three a triangle
  std::vector<Plane> planes;
  ModelNode* packs = nullptr;
  ModelNode* tree = nullptr;
  std::vector<Query> queries;
  bool whole = false;  // both models hold every triangle
};

// Heights stay within 30 of zero, so a probe from z 200 down to -200 passes through the ground.
float Height(float x, float y) { return 30.0f * std::sin(x * 0.005f) * std::cos(y * 0.007f); }

// A terrain model: nodes of triangle packs or collision trees, each at most
// `per_node` triangles. Each model is read from a file of its own name:
// models of one file share their meshes by node name, so that a terrain
// read under another's name would take that one's packs for its own.
ModelNode* Build(const std::vector<SoupTriangle>& soup, bool tree, const std::string& file) {
  // A pack node holds up to four packs, 84,000 triangles. The large terrain of 100,352 thus
  // becomes two pack nodes (84,000 and 16,352) or three tree nodes (50,000, 50,000 and 352).
  const size_t per_node = tree ? kTreeTriangles : kPackTriangles * 4;
  It3Writer w;
  std::vector<std::string> names;
  // The names are gathered first because the root's child list is written ahead of the children it
  // names.
  for (size_t at = 0; at < soup.size(); at += per_node) names.push_back("CAground" + std::to_string(names.size()));
  w.Chunk("INFO", InfoBody({.name = "root"})).Chunk("CHID", ChildBody(names));
  for (size_t n = 0, at = 0; at < soup.size(); ++n, at += per_node) {
    const std::vector<SoupTriangle> part(soup.begin() + at, soup.begin() + std::min(soup.size(), at + per_node));
    // The attribute is the same 0x4 that the timed queries pass to the hit tests.
    w.Chunk("INFO", InfoBody({.name = names[n], .attr = 0x4}));
    if (tree) {
      w.Chunk("BBOX", TriangleBoundsBody(part)).Chunk("ATRE", TriangleTreeBody(part));
    } else {
      std::vector<PackSpec> packs;
      for (size_t p = 0; p < part.size(); p += kPackTriangles)
        packs.push_back(TrianglePack({part.begin() + p, part.begin() + std::min(part.size(), p + kPackTriangles)}));
      w.Chunk("VPA5", VertexPackBody("VPA5", packs));
    }
  }
  const ByteVector bytes = w.Bytes();
  auto* root = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "bench"));
  std::memset(static_cast<void*>(root), 0, sizeof(ModelNode));
  InitModelNode(root);
  // The model is read from memory: the bytes are registered under the bare file name, opened with
  // model/ before it, and the slot is cleared only after the read is finished.
  FileCache::Register(file.c_str(), static_cast<uint32_t>(bytes.size()), bytes.data(), 0);
  CSafeFile f;
  f.Open(("model/" + file).c_str(), "rb");
  ReadIt3Model(root, &f, 0, 0, 0, 0);
  f.Close();
  FileCache::ClearSlot(0);
  // The triangles are already in map coordinates, so identity matrices keep the models in the same
  // space as the brute-force arrays and the queries.
  for (int i = 0; i < root->m_numchild; ++i) root->m_child[i]->m_world.SetIdentity();
  FlattenModelTree(root, nullptr, 0, 0, 0);
  return root;
}

// The triangles the model's collision nodes hold, as packs or as trees.
size_t TrianglesHeld(const ModelNode* root) {
  // The count goes through the collision node list, not the children, so a node that did not get
  // into that list shows up as lost triangles.
  size_t held = 0;
  for (int32_t i = 0; i < root->m_numcolnode; ++i) {
    const ModelNode* node = root->m_colnodes[i];
    if (const auto* packs = static_cast<const ColTriPack*>(node->m_vpackindexsp))
      for (int p = 0; p < node->m_numvpacksp; ++p) held += static_cast<size_t>(packs[p].count);
    if (node->m_coltree != nullptr) held += static_cast<size_t>(node->m_coltree->itemCount);
  }
  return held;
}

// Builds side * side cells of two triangles each, then both models and the queries. The start-up
// block must run once only, although this is called for two terrains.
Terrain* MakeTerrain(int side) {
  static bool started = false;
  if (!started) {
    CoreSystemInit();
    FileSystemInit();
    static CTexMgr textures;
    textures.Init(nullptr);
    started = true;
  }
  auto* t = new Terrain;
  const float cell = 40.0f;  // map units: triangle boxes grow by 40
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Both triangles of a cell share the diagonal from a to c and wind the same way, clockwise
      // seen from above, so their normals face the same side. Neighbouring cells compute equal
      // heights at shared corners, which leaves no gaps.
      const float x0 = x * cell, y0 = y * cell, x1 = x0 + cell, y1 = y0 + cell;
      const std::array<float, 3> a = {x0, y0, Height(x0, y0)}, b = {x1, y0, Height(x1, y0)},
                                 c = {x1, y1, Height(x1, y1)}, d = {x0, y1, Height(x0, y1)};
      t->soup.push_back({{a, c, b}});
      t->soup.push_back({{a, d, c}});
    }
  for (const SoupTriangle& tri : t->soup) {
    Vec4 v[3];
    for (int k = 0; k < 3; ++k) {
      v[k] = {tri[k][0], tri[k][1], tri[k][2], 1.0f};
      t->v.push_back(v[k]);
    }
    Plane p;
    PlaneFrom3Points(p, v[0], v[1], v[2]);
    t->planes.push_back(p);
  }
  t->packs = Build(t->soup, false, "terrain" + std::to_string(side) + "p.it3");
  t->tree = Build(t->soup, true, "terrain" + std::to_string(side) + "t.it3");
  // Equal counts are required of both models, since a model short of triangles would have less to
  // search and look faster than it is.
  t->whole = TrianglesHeld(t->packs) == t->soup.size() && TrianglesHeld(t->tree) == t->soup.size();
  // The fixed seed gives the same queries on each run, so timings can be compared.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> across(0.0f, side * cell);
  std::uniform_real_distribution<float> step(-3.0f, 3.0f);
  // Even queries are ground probes. Odd ones are short rays that start 10 above the ground, end 10
  // below that starting height and up to 30 away along x and y, with a radius from 5 to 14.
  for (int q = 0; q < kQueries; ++q) {
    const float x = across(rng), y = across(rng);
    if (q % 2 == 0)
      t->queries.push_back({{x, y, 200.0f, 0}, {x, y, -200.0f, 0}, 10.0f});  // a ground probe
    else
      t->queries.push_back({{x, y, Height(x, y) + 10.0f, 0},
                            {x + 10 * step(rng), y + 10 * step(rng), Height(x, y) - 10.0f, 0},
                            5.0f + std::fabs(step(rng)) * 3.0f});
  }
  return t;
}

Terrain& Get(int triangles) {
  // Both terrains are built on the first call, whichever size is asked for, and are then shared by
  // all the benchmarks. Callers fetch theirs before the timed loop, so building is not measured.
  static Terrain* small = MakeTerrain(71);   // 10,082 triangles
  static Terrain* large = MakeTerrain(224);  // 100,352 triangles
  return triangles < 50000 ? *small : *large;
}

// ---- brute force, every triangle, no boxes ----

int BruteSegment(const Terrain& t, const Query& q, float* nearest) {
  // The distance kept is squared and measured from the end b, not from the start, so the hit
  // closest to b wins. The starting value doubles as the mark for no hit.
  float best = 1.0e10f;
  const Vec4 dir = q.b.Sub(q.a);
  for (size_t i = 0; i < t.planes.size(); ++i) {
    Vec4 p;
    // The plane test comes first because it fills p, which the triangle test then reads.
    if (t.planes[i].IntersectSegment(p, q.a, dir) == 0 || p.InTriangle(t.v[3 * i], t.v[3 * i + 1], t.v[3 * i + 2]) == 0)
      continue;
    best = std::fmin(best, p.DistSq3(q.b));
  }
  *nearest = best;
  return best < 1.0e10f ? 1 : 0;
}

// True when p falls in the triangle or lies closer than r to one of its edges, compared as squares
// to save the root. Callers first make sure that p is near the plane or on it.
bool Touches(const Terrain& t, size_t i, const Vec4& p, float r) {
  const Vec4* v = &t.v[3 * i];
  return p.InTriangle(v[0], v[1], v[2]) != 0 || DistSqPointSegment3(p, v[0], v[1]) < r * r ||
         DistSqPointSegment3(p, v[0], v[2]) < r * r || DistSqPointSegment3(p, v[2], v[1]) < r * r;
}

int BruteSphere(const Terrain& t, const Query& q) {
  // Stops at the first triangle touched, so a query that hits costs less than a miss, which looks
  // at all of them.
  for (size_t i = 0; i < t.planes.size(); ++i)
    if (t.planes[i].Distance(q.a) < q.r && Touches(t, i, q.a, q.r)) return 1;
  return 0;
}

int BruteCapsule(const Terrain& t, const Query& q) {
  for (size_t i = 0; i < t.planes.size(); ++i) {
    const float d0 = t.planes[i].SignedDistance(q.a);
    const float d1 = t.planes[i].SignedDistance(q.b);
    if (std::fabs(d0) < q.r && Touches(t, i, q.a, q.r)) return 1;
    if (std::fabs(d1) < q.r && Touches(t, i, q.b, q.r)) return 1;
    Vec4 p;
    // A product of zero or less means the ends lie on opposite sides of the plane, or one is on
    // it, so the crossing point is within the segment. Over flat ground at height 0 a probe has
    // distances 200 and -200: both ends fail against radius 10, and the crossing decides.
    if (d0 * d1 <= 0.0f && t.planes[i].IntersectLine(p, q.a, q.b.Sub(q.a)) != 0 && Touches(t, i, p, q.r)) return 1;
  }
  return 0;
}

enum Form { kPacks, kTree, kBrute };

template <Form form>
void BM_Segment(benchmark::State& state) {
  const Terrain& t = Get(static_cast<int>(state.range(0)));
  if (!t.whole) {
    state.SkipWithError("a terrain model lost triangles");
    return;
  }
  ModelNode* root = form == kTree ? t.tree : t.packs;
  for (auto _ : state) {
    for (const Query& q : t.queries) {
      // The form is chosen at compile time, so the timed loop carries no branch for it.
      if constexpr (form == kBrute) {
        float nearest;
        benchmark::DoNotOptimize(BruteSegment(t, q, &nearest));
      } else {
        ModelHit hit;
        benchmark::DoNotOptimize(HitTestModelSegment(root, 0x4, &q.a, &q.b, &hit, 0, 0));
      }
    }
  }
  // Time is reported per pass over all 256 queries, while the item rate counts single queries.
  state.SetItemsProcessed(state.iterations() * kQueries);
}

template <Form form>
void BM_Sphere(benchmark::State& state) {
  const Terrain& t = Get(static_cast<int>(state.range(0)));
  if (!t.whole) {
    state.SkipWithError("a terrain model lost triangles");
    return;
  }
  ModelNode* root = form == kTree ? t.tree : t.packs;
  for (auto _ : state)
    for (const Query& q : t.queries) {
      if constexpr (form == kBrute)
        benchmark::DoNotOptimize(BruteSphere(t, q));
      else
        benchmark::DoNotOptimize(HitTestModelSphere(root, 0x4, &q.a, q.r, nullptr, nullptr, 0, 0, 0, 0));
    }
  state.SetItemsProcessed(state.iterations() * kQueries);
}

template <Form form>
void BM_Capsule(benchmark::State& state) {
  const Terrain& t = Get(static_cast<int>(state.range(0)));
  if (!t.whole) {
    state.SkipWithError("a terrain model lost triangles");
    return;
  }
  ModelNode* root = form == kTree ? t.tree : t.packs;
  for (auto _ : state)
    for (const Query& q : t.queries) {
      if constexpr (form == kBrute)
        benchmark::DoNotOptimize(BruteCapsule(t, q));
      else
        benchmark::DoNotOptimize(HitTestModelCapsule(root, 0x4, &q.a, &q.b, q.r, 0, nullptr));
    }
  state.SetItemsProcessed(state.iterations() * kQueries);
}

// Registers one template in three forms at two sizes, six benchmarks a use. The last line has no
// semicolon because the use supplies it.
#define KESTROVA_HIT_BENCH(name)                                                                  \
  BENCHMARK_TEMPLATE(name, kPacks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);       \
  BENCHMARK_TEMPLATE(name, kTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);        \
  BENCHMARK_TEMPLATE(name, kBrute)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)

KESTROVA_HIT_BENCH(BM_Segment);
KESTROVA_HIT_BENCH(BM_Sphere);
KESTROVA_HIT_BENCH(BM_Capsule);

}  // namespace

BENCHMARK_MAIN();
