// Reading a model file: ReadIt3Model on a file of megabytes of packed
// compact vertices, indices and key-track blocks, read from memory, beside
// LzUnpack of exactly the same packed blocks in the same run. Both report
// the unpacked bytes per second, so their ratio is the cost of the reader
// on top of unpacking.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/file/file_cache.h"
#include "core/file/file_system.h"
#include "core/file/lz_unpack.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "graphics/texture/tex_mgr.h"
#include "model/model_file.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "tests/support/lz_writer.h"
#include "tests/support/model_writer.h"

namespace {

// Times two routes over the same synthetic model data. World builds the vertices, indices and key
// tracks once, then hands them both to the chunk writer that makes the .it3 image and to its own
// list of packed blocks. One benchmark parses the image, the other unpacks the list, and both
// scale their rate by the same unpacked total.
constexpr int kPacks = 4;
constexpr int kGrid = 128;  // vertices per side of each pack's grid
constexpr int kKeys = 16000;
constexpr size_t kSplit = 262144;

struct World {
  ByteVector file;
  std::vector<ByteVector> streams;  // every packed block of the file's payload
  size_t unpacked = 0;
  CTexMgr textures;

  World() {
    CoreSystemInit();
    FileSystemInit();
    textures.Init(nullptr);

    std::vector<PackSpec> packs(kPacks);
    ByteVector vertices, indices;
    for (int p = 0; p < kPacks; ++p) {
      // Row by row, so vertex (x, y) sits at index y * kGrid + x; the triangle loop below depends
      // on this order.
      for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
          packs[p].compact.push_back({.pos = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(p)},
                                      .uv = {x / 128.0f, y / 128.0f},
                                      .colour = {100, 90, 80},
                                      .indices = {1, 0, 0, 0},
                                      .weights = {127, 0, 0, 0},
                                      .normal = {0, 0, 127}});
      // Stops one short of the last row and column, since each cell reaches one vertex right and
      // one down. The largest index is 127 * 128 + 127 = 16383, which fits the two bytes written
      // for it below.
      for (int y = 0; y + 1 < kGrid; ++y)
        for (int x = 0; x + 1 < kGrid; ++x) {
          const uint32_t a = static_cast<uint32_t>(y * kGrid + x);
          for (uint32_t i : {a, a + 1, a + kGrid, a + 1, a + kGrid + 1, a + kGrid}) packs[p].indices.push_back(i);
        }
      for (const CompactVertex& v : packs[p].compact) {
        const ByteVector b = CompactVertexBytes(v);
        vertices.insert(vertices.end(), b.begin(), b.end());
      }
      // Low byte first, two bytes an index: 127 * 127 * 6 = 96774 indices, or 193548 bytes, a
      // pack.
      for (uint32_t i : packs[p].indices) indices.push_back(static_cast<uint8_t>(i)), indices.push_back(static_cast<uint8_t>(i >> 8));
    }
    KeyAnimSpec anim;
    anim.options = {1, 0, 0, 0, 0};
    for (int t = 0; t < 3; ++t) {
      TrackBlockSpec block;
      for (int k = 0; k < kKeys; ++k)
        block.keys.push_back({.frame = k, .value = {static_cast<float>(k % 97), static_cast<float>(t), 0.5f, 1.0f},
                              .mode = 4});
      anim.blocks[t] = block;
      // The whole track block becomes one stream, however long; only vertices and indices are cut
      // at kSplit.
      AddStream(TrackBlockBytes(block));
    }
    AddSplit(vertices);
    AddSplit(indices);

    It3Writer w;
    w.Chunk("INFO", InfoBody({.name = "body"}));
    w.Chunk("VPA5", VertexPackBody("VPA5", packs));
    w.Chunk("KAN7", KeyAnimBody("KAN7", anim));
    file = w.Bytes();
  }

  void AddStream(const ByteVector& data) {
    streams.push_back(LzPack(data));
    unpacked += data.size();
  }
  void AddSplit(const ByteVector& data) {
    // The last piece takes what is left: the 774192 index bytes give streams of 262144, 262144 and
    // 249904. Empty data adds none.
    for (size_t at = 0; at < data.size(); at += kSplit)
      AddStream(ByteVector(data.begin() + at, data.begin() + std::min(data.size(), at + kSplit)));
  }
};

// Built on the first call and shared by both benchmarks, so the set-up runs once and outside the
// timed loops.
World& GetWorld() {
  static World world;
  return world;
}

void BM_ReadIt3Model(benchmark::State& state) {
  World& w = GetWorld();
  FileCache::Register("bench.it3", static_cast<uint32_t>(w.file.size()), w.file.data(), 0);
  ModelNode root;
  // Must come before InitModelNode, as clearing afterwards would wipe what that sets.
  std::memset(static_cast<void*>(&root), 0, sizeof(root));
  InitModelNode(&root);
  for (auto _ : state) {
    CSafeFile f;
    f.Open("model/bench.it3", "rb");
    // SkipWithError does not leave the function, so the file is still closed and the model
    // released.
    if (ReadIt3Model(&root, &f, 0, 0, 0, 0) != 1) state.SkipWithError("the model did not read");
    f.Close();
    // The next pass reads into the same root, so the release belongs in the loop and its time
    // counts.
    ReleaseModel(&root, 0);
  }
  FileCache::ClearSlot(0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.unpacked));
}
BENCHMARK(BM_ReadIt3Model)->Unit(benchmark::kMillisecond);

void BM_LzUnpackSameBlocks(benchmark::State& state) {
  World& w = GetWorld();
  // Every block unpacks to the start of this one buffer, so it must hold the largest, an uncut
  // track block included.
  std::vector<uint8_t> dest(4 * 1024 * 1024);
  LzContext ctx;
  for (auto _ : state) {
    for (const ByteVector& s : w.streams) {
      const uint32_t got = LzUnpack(&ctx, s.data(), dest.data(), static_cast<uint32_t>(s.size()),
                                    static_cast<uint32_t>(dest.size()));
      benchmark::DoNotOptimize(got);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.unpacked));
}
BENCHMARK(BM_LzUnpackSameBlocks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
