// LoadPcTable: "text/pc.tbl" (read as ".tbb"); no motion-script path that
// leaves the data folder reaches the host, and the table is read whole or
// left zeroed.
//
// Input: a FuzzPackedFile: the count byte and the paths, then the block.
#include <cstring>
#include <string>
#include <vector>

#include "core/table/char_table.h"
#include "fuzz/harness.h"
#include "fuzz/table_files.h"
#include "tests/support/game_table_writer.h"

namespace {

// Takes what LoadPcTable hands out and checks it on the spot, so a bad name or path fails at the
// call that passed it; only the rebuild count is kept, for FuzzInput to check afterwards.
class CheckingHost final : public MotionScriptHost {
public:
  bool IsCharSetLoaded(const char* name) override {
    FuzzCheck(std::strlen(name) < 64, "a character set name longer than its room");
    // The answer hangs on the first letter alone, so an input can steer the loader through both
    // answers.
    return name[0] == 'L';
  }
  void AddMotionScript(const char* path) override {
    const std::string p(path);
    // The added slashes let a ".." at either end match like one in the middle: "a/.." becomes
    // "/a/../" and is caught at index 2, while a name such as "..x" passes.
    const std::string slashed = "/" + p + "/";
    FuzzCheck(!p.empty() && p.size() <= 127 && p[0] != '/' && p[0] != '\\', "a motion script path not below the data folder");
    for (size_t at = 0; at + 4 <= slashed.size(); ++at) {
      const bool up = (slashed[at] == '/' || slashed[at] == '\\') && slashed.compare(at + 1, 2, "..") == 0 &&
                      (slashed[at + 3] == '/' || slashed[at + 3] == '\\');
      FuzzCheck(!up, "a motion script path that climbs out of the data folder");
    }
  }
  void RebuildSystemMotionNames() override { ++rebuilt; }

  int rebuilt = 0;
};

}  // namespace

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::vector<std::string> paths = {"chr/c01/c01.mot", "chr/L02/L02.mot", "/abs/c04.mot", "chr/../../c05.mot",
                                          "chr\\c03\\c03.mot", ""};
  seeds.Add(FuzzPackedSeed(PcHead(6, paths), PcBlock(kPcTableBytes)));
  seeds.Add(FuzzPackedSeed(PcHead(1, {"a/b.mot"}), PcBlock(3000)));
  seeds.Add(FuzzPackedSeed(PcHead(0x80, {}), PcBlock(100)));
  // The 200-character path is longer than the 127 that AddMotionScript accepts.
  seeds.Add(FuzzRawSeed(PcFile(2, {std::string(200, 'x'), "c/d.mot"}, PcBlock(kPcTableBytes))));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes = FuzzPackedFile(data, size);
  const FuzzLangFile file("text/pc.tbb", AsText(bytes));
  // Static, so it still holds the previous input's table when the next load starts; the zero check
  // below therefore also catches a failed load that leaves old entries behind.
  static PcTable table;
  CheckingHost host;
  const int read = LoadPcTable(FuzzLang(), &table, &host);
  // Checked before looking at the result: both hold for a failed load too.
  FuzzCheck(host.rebuilt == 1 && table.current == -1, "the host is not told once, or a current character is set");
  if (read == 0) {
    for (const PartyCharacterSlot& e : table.entries) {
      for (uint8_t b : e.params) FuzzCheck(b == 0, "a table not read is not left zeroed");
    }
  }
}
