// The shared driver of the libFuzzer harnesses: one harness per reader of
// outside data, each fed from memory.
//
// A harness is one file, fuzz/<name>.cpp, defining the three functions
// below, and one line in fuzz/CMakeLists.txt: kestrova_fuzz(<name> <libs>).
//
// The driver starts the engine core and the file layer once, then calls
// FuzzSetUp, then FuzzInput for each input. Whatever an input allocates in
// the arena must be freed by the end of the input: the arena's free bytes
// and its lists are checked after each one, and a difference stops the run
// as a crash (arena blocks are invisible to the leak sanitizer).
//
// "<harness> -write_seeds=DIR" writes the seeds of FuzzSeeds into DIR and
// exits; tools/fuzz starts every run from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Seed inputs, made with the test writers.
class FuzzSeedList {
public:
  void Add(const std::vector<uint8_t>& bytes) { seeds_.push_back(bytes); }
  void Add(std::string_view text) { seeds_.emplace_back(text.begin(), text.end()); }
  const std::vector<std::vector<uint8_t>>& All() const { return seeds_; }

private:
  std::vector<std::vector<uint8_t>> seeds_;
};

// What the engine keeps for the whole run (punctuation sets, pools...);
// its arena blocks are not counted as leaks.
void FuzzSetUp();
void FuzzSeeds(FuzzSeedList& seeds);
void FuzzInput(const uint8_t* data, size_t size);

// Stops the run as a crash, saying what went wrong, unless `ok`.
void FuzzCheck(bool ok, const char* what);

// A folder that exists nowhere on disk: harnesses mount their memory files
// below it and open every name an input gives below it, so that a name
// found in no pack or archive never reaches a real file.
constexpr char kFuzzFolder[] = "/kestrova-fuzz/";
inline std::string FuzzPath(std::string_view name) { return std::string(kFuzzFolder) + std::string(name); }

// Inputs of several parts (a file, the names to look up in it...) separate
// them with this mark; the fuzzer learns it from the search that splits.
constexpr std::string_view kFuzzPartMark = "\n#part#\n";

// The first `count` parts of the input; the missing ones are empty.
std::vector<std::string_view> FuzzParts(const uint8_t* data, size_t size, size_t count);
// The parts joined into one input, for seeds.
std::vector<uint8_t> FuzzJoin(std::initializer_list<std::string_view> parts);
inline std::string_view AsText(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
// The lines of a part (LF or CR LF ends a line), as terminated strings.
std::vector<std::string> FuzzLines(std::string_view part);

// A destination of exactly `bytes` bytes (at most kMaxBytes), the
// bytes after it poisoned while the object lives, so that a write past it
// is caught; writes run forward, so a short poisoned stretch suffices. One
// static buffer serves every room, one room at a time: no page is mapped
// per input.
class FuzzRoom {
public:
  static constexpr uint32_t kMaxBytes = 4194304;
  static constexpr uint32_t kPoisonedBytes = 64;

  explicit FuzzRoom(uint32_t bytes);
  ~FuzzRoom();
  FuzzRoom(const FuzzRoom&) = delete;
  FuzzRoom& operator=(const FuzzRoom&) = delete;

  uint8_t* Data() const { return data_; }
  uint32_t Size() const { return bytes_; }

private:
  uint8_t* data_;
  uint32_t bytes_;
};

class CSafeFile;
// Reads an open handle every way a reader does: whole, then as a chain of
// packed blocks, then around its end. Every destination is exactly the size
// asked for, so that the sanitizer sees a byte written past it.
void ReadEveryWay(CSafeFile& file);

// Mounts bytes as a memory file under kFuzzFolder for the object's life.
class FuzzFile {
public:
  FuzzFile(std::string_view name, std::string_view bytes);
  ~FuzzFile();
  FuzzFile(const FuzzFile&) = delete;
  FuzzFile& operator=(const FuzzFile&) = delete;

  const char* Path() const { return path_.c_str(); }

private:
  std::string path_;
};
