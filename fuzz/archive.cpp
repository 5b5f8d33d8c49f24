// The data archive: an index ("data.lst") and a data file ("data.psa"),
// mounted from memory, then names looked up and their files read.
//
// Input: the index, the data file and the names (one a line, below the
// archive's folder), as parts.
#include <cstring>
#include <string>

#include "core/file/archive.h"
#include "core/file/safe_file.h"
#include "fuzz/harness.h"
#include "tests/support/lz_writer.h"
#include "tests/support/pack_writer.h"

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  ArchiveWriter a;
  a.Add("tex/hero.itp", std::string("hero texture"));
  a.Add("tex/sword.itp", LzPackBlock(MakeTextLike(3000, 1)));
  a.Add("system/eightchr.txt", std::string("eight characters"));
  a.Add("map/m01/field.bin", std::string("the field"));
  a.Add("map/m01.bin", std::string("a file beside a folder of its name"));
  a.Add("zz.dat", std::string("at the root"));
  std::vector<uint8_t> index, data;
  a.Build(&index, &data);
  const std::string names =
      "tex/hero.itp\ntex/sword.itp\nsystem/eightchr.txt\nmap/m01/field.bin\nmap\\m01.bin\nzz.dat\ntex/none.itp\n"
      "map/m01\nzz.da\ndisc0:/PSP_GAME/USRDIR/TEX/Hero.ITP";
  seeds.Add(FuzzJoin({AsText(index), AsText(data), names}));

  ArchiveWriter one;
  one.Add("a.b", std::string("x"));
  one.Build(&index, &data);
  seeds.Add(FuzzJoin({AsText(index), AsText(data), "a.b"}));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = FuzzParts(data, size, 3);
  FuzzFile index("data.lst", parts[0]);
  FuzzFile psa("data.psa", parts[1]);
  if (OpenArchive(index.Path(), psa.Path()) == 0) return;
  for (const std::string& name : FuzzLines(parts[2])) {
    // Lookups skip the index's folder; the disc form is looked up as given.
    const std::string path = FuzzPath(name);
    uint32_t sector = 0;
    uint32_t bytes = 0;
    ArchiveFind(name.c_str(), &sector, &bytes);
    const bool found = ArchiveFind(path.c_str(), &sector, &bytes) != 0;
    GetFileSize(path.c_str());
    CSafeFile file;
    if (file.Open(path.c_str(), "rb") == 0) {
      FuzzCheck(!found, "a file the archive finds does not open");
      continue;
    }
    // A file found lies inside the data file and reads as its bytes there.
    const uint64_t start = uint64_t{sector} * 2048;
    FuzzCheck(found && start + bytes <= parts[1].size() && file.GetSize() == bytes,
              "a file opened from the archive is not the one its lookup finds");
    if (bytes > FuzzRoom::kMaxBytes) continue;
    {
      const FuzzRoom whole(bytes);
      FuzzCheck(file.Read(whole.Data(), 1, bytes) == bytes &&
                    std::memcmp(whole.Data(), parts[1].data() + start, bytes) == 0,
                "an archive file does not read as its bytes in the data file");
    }
    ReadEveryWay(file);
  }
  CloseArchive();
}
