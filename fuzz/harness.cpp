/*
 * Drives a harness under libFuzzer and turns a broken rule into a crash. LLVMFuzzerInitialize
 * starts the engine and the harness, then either writes the seeds and exits or records the arena's
 * free bytes. LLVMFuzzerTestOneInput runs one input and compares the arena with that record. The
 * other functions serve the harnesses: they split and join inputs, lend a guarded buffer, mount
 * bytes as files and exercise an open handle. The buffer and its taken flag are shared by the
 * whole process, with no locking.
 */
#include "fuzz/harness.h"

#include <sanitizer/asan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/file/file_system.h"
#include "core/file/lz_unpack.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "platform/file.h"
#include "tests/support/arena_check.h"

namespace {

// Taken once after FuzzSetUp and not renewed, so every input must bring the arena back to this
// same figure.
uint32_t g_free_bytes;

void WriteSeeds(const char* dir) {
  FuzzSeedList seeds;
  FuzzSeeds(seeds);
  int n = 0;
  for (const std::vector<uint8_t>& seed : seeds.All()) {
    char name[32];
    std::snprintf(name, sizeof name, "/seed-%03d", n++);
    std::ofstream out(std::string(dir) + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    // Also catches a folder that does not exist, since opening the stream does not create one.
    if (!out) {
      std::fprintf(stderr, "cannot write the seeds to %s\n", dir);
      std::exit(1);
    }
  }
  std::printf("%d seeds written to %s\n", n, dir);
}

// The abort makes libFuzzer report a crash and keep the input that led to it.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "==kestrova-fuzz== %s\n", what);
  std::abort();
}

}  // namespace

void FuzzCheck(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// Splits at no more than count - 1 marks, so further marks stay inside the last part: with a count
// of 2, a, b and c joined by marks give a and the rest from b on. The views point into the input
// and are valid only as long as it is.
std::vector<std::string_view> FuzzParts(const uint8_t* data, size_t size, size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    // memmem, so that the fuzzer sees the mark it is looking for.
    const void* at = memmem(rest.data(), rest.size(), kFuzzPartMark.data(), kFuzzPartMark.size());
    if (at == nullptr) break;
    const size_t length = static_cast<size_t>(static_cast<const char*>(at) - rest.data());
    parts.push_back(rest.substr(0, length));
    rest.remove_prefix(length + kFuzzPartMark.size());
  }
  parts.push_back(rest);
  parts.resize(count);
  return parts;
}

std::vector<uint8_t> FuzzJoin(std::initializer_list<std::string_view> parts) {
  std::vector<uint8_t> out;
  bool first = true;
  for (std::string_view part : parts) {
    // A flag is used because an empty first part leaves `out` empty, yet its mark must still be
    // written.
    if (!first) out.insert(out.end(), kFuzzPartMark.begin(), kFuzzPartMark.end());
    out.insert(out.end(), part.begin(), part.end());
    first = false;
  }
  return out;
}

// Empty lines are kept, but a final LF adds none: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> FuzzLines(std::string_view part) {
  std::vector<std::string> lines;
  while (!part.empty()) {
    const size_t end = part.find('\n');
    std::string_view line = part.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // Needed to end the loop: npos + 1 wraps to 0, and nothing would be removed from the part.
    if (end == std::string_view::npos) break;
    part.remove_prefix(end + 1);
  }
  return lines;
}

namespace {

// The extra bytes keep the poisoned stretch inside the array even for a room of kMaxBytes.
alignas(64) uint8_t g_room[FuzzRoom::kMaxBytes + FuzzRoom::kPoisonedBytes];
bool g_room_taken;

}  // namespace

// The buffer is not cleared, so a room starts with whatever earlier ones left in it.
FuzzRoom::FuzzRoom(uint32_t bytes) : data_(g_room), bytes_(bytes) {
  if (bytes > kMaxBytes) Fail("a room larger than the buffer");
  if (g_room_taken) Fail("two rooms at once");
  g_room_taken = true;
  ASAN_POISON_MEMORY_REGION(data_ + bytes_, kPoisonedBytes);
}

FuzzRoom::~FuzzRoom() {
  // Must cover the same range as the constructor, or a later, larger room would hold poisoned
  // bytes.
  ASAN_UNPOISON_MEMORY_REGION(data_ + bytes_, kPoisonedBytes);
  g_room_taken = false;
}

void ReadEveryWay(CSafeFile& file) {
  const uint32_t size = file.GetSize();
  if (size <= FuzzRoom::kMaxBytes) {
    FuzzRoom whole(size);
    if (file.Read(whole.Data(), 1, size) > size) Fail("a read delivered more than it was asked for");
  }
  file.Seek(0, 0);
  // The limit of 16 ends the loop even if a failing block leaves the position where it was.
  for (int block = 0; block < 16 && file.IsEof() == 0; ++block) {
    const uint32_t total = file.PeekWord2();
    // A total of 0 or above kLzMaxTotal gets a room of one byte, so the unpacker still runs
    // against a tight limit.
    FuzzRoom dest(total >= 1 && total <= kLzMaxTotal ? total : 1);
    const uint32_t got = file.ReadPacked(dest.Data(), dest.Size());
    if (got > dest.Size()) Fail("a packed block unpacked to more than its room");
    // A block that yields nothing is skipped only on odd rounds; after an even one the next round
    // reads on from where the failure left the file.
    if (got == 0 && block % 2 == 1) file.SkipBlock(0);
  }
  uint8_t tail[8];
  // From 4 bytes before the end, a request for 8 may deliver 4 at most. If the seek is refused,
  // the read is not tried.
  if (file.Seek(-4, 2) >= 0 && file.Read(tail, 1, sizeof tail) > 4) Fail("read past the end");
  file.Seek(static_cast<int32_t>(size / 2), 0);
  if (file.Read(tail, 1, sizeof tail) > sizeof tail) Fail("read more than asked");
}

FuzzFile::FuzzFile(std::string_view name, std::string_view bytes) : path_(FuzzPath(name)) {
  platform::MountMemoryFile(path_.c_str(), bytes.data(), bytes.size());
}

FuzzFile::~FuzzFile() { platform::UnmountMemoryFile(path_.c_str()); }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (CoreSystemInit() != 1) Fail("the arena cannot be reserved");
  FileSystemInit();
  // The arena goes before the leak sanitizer's last check, which would
  // otherwise scan all of it.
  std::atexit([] {
    FileSystemExit();
    CoreSystemExit();
  });
  FuzzSetUp();
  static constexpr char kSeedFlag[] = "-write_seeds=";
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], kSeedFlag, sizeof kSeedFlag - 1) == 0) {
      // The length without the terminator leads to the text after the equals sign, which is the
      // folder.
      WriteSeeds((*argv)[i] + sizeof kSeedFlag - 1);
      std::exit(0);
    }
  }
  g_free_bytes = GetMemHeap().FreeBytes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput(data, size);
  // Any difference fails, so freeing a block that FuzzSetUp made counts too. The lists are checked
  // separately, as they can be damaged while the total still agrees.
  if (GetMemHeap().FreeBytes() != g_free_bytes) Fail("arena blocks left behind by the input");
  const std::string broken = CheckArena(GetMemHeap());
  if (!broken.empty()) Fail(("arena damaged: " + broken).c_str());
  return 0;
}
