// Finding and reading 1,000 small files (0.2 to 4 KiB) through the safe file:
// from a pack kept in memory, from an open pack and from the data archive.
// References in the same run: the same files opened loose through the
// platform layer, and the same bytes copied out of an in-memory map. Each
// figure is the time per found-and-read file and its ratio to the references.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/file/archive.h"
#include "core/file/file_system.h"
#include "core/file/pack_list.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "platform/file.h"
#include "tests/support/lz_writer.h"
#include "tests/support/pack_writer.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kFiles = 1000;
using Clock = std::chrono::steady_clock;

// The files as archive paths ("s3/f341.bin": ten folders of 100) with their bytes.
struct Sample {
  TempDir dir;
  std::vector<std::string> names;  // relative paths
  std::map<std::string, std::vector<uint8_t>> bytes;
  std::vector<std::string> loose, archived;  // full paths of each place

  Sample() {
    std::vector<PackFileEntry> entries;
    ArchiveWriter archive;
    for (int i = 0; i < kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof(name), "s%d/f%03d.bin", i / 100, i);
      const size_t size = 200 + (static_cast<size_t>(i) * 3907) % 3900;
      std::vector<uint8_t> data = MakeBinaryLike(size, static_cast<uint32_t>(i));
      names.push_back(name);
      dir.Write(std::string("loose/") + name, data);
      archive.Add(name, data);
      entries.push_back({name + 3, data, false});
      bytes[name] = std::move(data);
      loose.push_back(dir / (std::string("loose/") + name));
      archived.push_back(dir / (std::string("d/") + name));
    }
    archive.Write(dir, "d");
    dir.Write("files.pak", MakePackFile(entries));
  }
};

Sample& Get() {
  static Sample sample;
  return sample;
}

// Opens, reads whole and closes every file through the safe file.
size_t ReadAllSafe(const std::vector<std::string>& paths, std::vector<uint8_t>& buffer) {
  size_t total = 0;
  for (const std::string& path : paths) {
    CSafeFile f;
    if (f.Open(path.c_str(), "rb") == 0) return 0;
    total += f.Read(buffer.data(), 1, std::min<uint32_t>(f.GetSize(), static_cast<uint32_t>(buffer.size())));
  }
  return total;
}

// Best of a few rounds, in seconds per file.
template <class F>
double BestPerFile(F&& round) {
  double best = 1e9;
  for (int r = 0; r < 5; ++r) {
    const auto start = Clock::now();
    round();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / kFiles);
  }
  return best;
}

double LooseSeconds() {
  static const double seconds = [] {
    std::vector<uint8_t> buffer(8192);
    return BestPerFile([&] {
      for (const std::string& path : Get().loose) {
        platform::File* f = platform::FileOpen(path.c_str(), "rb");
        benchmark::DoNotOptimize(platform::FileRead(f, buffer.data(), buffer.size()));
        platform::FileClose(f);
      }
    });
  }();
  return seconds;
}

double MemorySeconds() {
  static const double seconds = [] {
    std::vector<uint8_t> buffer(8192);
    return BestPerFile([&] {
      for (const std::string& name : Get().names) {
        const std::vector<uint8_t>& data = Get().bytes.find(name)->second;
        std::memcpy(buffer.data(), data.data(), data.size());
        benchmark::ClobberMemory();
      }
    });
  }();
  return seconds;
}

size_t ExpectedTotal() {
  size_t total = 0;
  for (const auto& [name, data] : Get().bytes) total += data.size();
  return total;
}

void Run(benchmark::State& state, const std::vector<std::string>& paths) {
  std::vector<uint8_t> buffer(8192);
  const size_t expected = ExpectedTotal();
  const auto start = Clock::now();
  for (auto _ : state) {
    if (ReadAllSafe(paths, buffer) != expected) state.SkipWithError("a file was not found or read whole");
    benchmark::ClobberMemory();
  }
  const double per_file =
      std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations()) / kFiles;
  state.counters["ns/file"] = per_file * 1e9;
  state.counters["x_loose"] = per_file / LooseSeconds();
  state.counters["x_memory"] = per_file / MemorySeconds();
}

// A pack mounted as LoadCCLm or OpenCCLm makes it. Names are given as callers
// give them: a pack finds a file by its key, whatever the folder.
void BM_Pack(benchmark::State& state, void* (*make)(const char*, int, const char*, int)) {
  void* pack = make((Get().dir / "files.pak").c_str(), 0, nullptr, 0);
  SetCCLm(pack, 0);
  Run(state, Get().loose);
  SetCCLm(nullptr, 0);
  DeleteCCLm(pack);
}
BENCHMARK_CAPTURE(BM_Pack, in_memory, &LoadCCLm);
BENCHMARK_CAPTURE(BM_Pack, open, &OpenCCLm);

void BM_Archive(benchmark::State& state) {
  OpenArchive((Get().dir / "d/data.lst").c_str(), (Get().dir / "d/data.psa").c_str());
  Run(state, Get().archived);
  CloseArchive();
}
BENCHMARK(BM_Archive);

// The safe file on the loose files, for the cost of its own disk path.
void BM_LooseThroughSafeFile(benchmark::State& state) { Run(state, Get().loose); }
BENCHMARK(BM_LooseThroughSafeFile);

}  // namespace

int main(int argc, char** argv) {
  if (CoreSystemInit() != 1) return 1;
  FileSystemInit();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FileSystemExit();
  CoreSystemExit();
  return 0;
}
