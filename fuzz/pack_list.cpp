// Pack lists: one pack file mounted in memory, then open with its nested
// packs, and the names of the input opened through the file handle (with
// an empty archive mounted, so that no name reaches the disk).
//
// Input: the pack file and the names (one a line), as parts.
#include <string>
#include <vector>

#include "core/file/archive.h"
#include "core/file/pack_list.h"
#include "core/file/safe_file.h"
#include "fuzz/harness.h"
#include "tests/support/lz_writer.h"
#include "tests/support/pack_writer.h"

namespace {

constexpr uint32_t kMemorySlot = 2;
constexpr uint32_t kOpenSlot = 5;
constexpr uint32_t kFirstNestedSlot = 6;
constexpr uint32_t kNestedSlots = 4;

void OpenEach(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string path = FuzzPath(name);
    GetFileSize(path.c_str());
    uint32_t size = 0;
    FindInCCLm(path.c_str(), nullptr, &size, 0);
    CSafeFile file;
    if (file.Open(path.c_str(), "rb") != 0) ReadEveryWay(file);
  }
}

// Mounts the block in the slot, reads the names, unmounts and frees it.
void Mounted(void* block, uint32_t slot, const std::vector<std::string>& names) {
  if (block == nullptr) return;
  FuzzCheck(SetCCLm(block, slot) == 1, "a free slot refused a block");
  OpenEach(names);
  SetCCLm(nullptr, slot);
  FuzzCheck(DeleteCCLm(block) == 1, "an unmounted pack cannot be deleted");
}

// An archive without files: mounted while the names are read, it answers
// every name no pack holds, so that no name reaches the disk.
std::vector<uint8_t> g_empty_index;
std::vector<uint8_t> g_empty_data;

}  // namespace

void FuzzSetUp() { ArchiveWriter().Build(&g_empty_index, &g_empty_data); }

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::vector<uint8_t> deeper = MakePackFile({{"deep.txt", Bytes("two packs down"), false}});
  const std::vector<uint8_t> nested = MakePackFile({{"inner.txt", Bytes("inside the nested pack"), false},
                                                    {"inpack.bin", MakeTextLike(2000, 7), true},
                                                    {"deeper.pak", deeper, false}});
  const std::vector<uint8_t> pack = MakePackFile({{"plain.txt", Bytes("plain bytes"), false},
                                                  {"packed.bin", MakeTextLike(5000, 1), true},
                                                  {"blocks.dat", LzPackBlock(MakeBinaryLike(3000, 2)), false},
                                                  {"nested.pak", nested, false},
                                                  {"empty.bin", {}, false}});
  const std::string names =
      "plain.txt\npacked.bin\nblocks.dat\nnested.pak\nempty.bin\ninner.txt\ninpack.bin\ndeeper.pak\ndeep.txt\n"
      "sub/PLAIN.TXT\nnone.bin";
  seeds.Add(FuzzJoin({AsText(pack), names}));
  seeds.Add(FuzzJoin({AsText(MakePackFile({{"a", Bytes("a"), false}})), "a"}));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = FuzzParts(data, size, 2);
  const FuzzFile pack("pack.bin", parts[0]);
  const std::vector<std::string> names = FuzzLines(parts[1]);

  void* memory = LoadCCLm(pack.Path(), 0, nullptr, 0);
  void* open = OpenCCLm(pack.Path(), 0, nullptr, 0);
  const FuzzFile index("data.lst", AsText(g_empty_index));
  const FuzzFile psa("data.psa", AsText(g_empty_data));
  FuzzCheck(OpenArchive(index.Path(), psa.Path()) == 1, "the empty archive does not mount");

  Mounted(memory, kMemorySlot, names);
  if (open == nullptr) {
    CloseArchive();
    return;
  }
  FuzzCheck(SetCCLm(open, kOpenSlot) == 1, "a free slot refused an open pack");
  // Each name that is a pack stored plain in the open pack mounts nested,
  // over the open pack's file.
  std::vector<void*> nested;
  for (const std::string& name : names) {
    if (nested.size() == kNestedSlots) break;
    void* block = OpenCCLm(FuzzPath(name).c_str(), 0, nullptr, 0);
    if (block == nullptr) continue;
    FuzzCheck(SetCCLm(block, kFirstNestedSlot + static_cast<uint32_t>(nested.size())) == 1,
              "a free slot refused a nested pack");
    nested.push_back(block);
  }
  OpenEach(names);
  // Last first: a pack found inside an earlier nested pack reads through it.
  for (size_t i = nested.size(); i-- > 0;) {
    SetCCLm(nullptr, kFirstNestedSlot + static_cast<uint32_t>(i));
    FuzzCheck(DeleteCCLm(nested[i]) == 1, "an unmounted nested pack cannot be deleted");
  }
  SetCCLm(nullptr, kOpenSlot);
  FuzzCheck(DeleteCCLm(open) == 1, "an open pack cannot be deleted once its nested packs are");
  CloseArchive();
}
