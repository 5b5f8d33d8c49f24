// The local achievements store: the bytes of "achievements.txt" read as the
// local backend reads them when a run starts. A store that reads is written
// back and must read as the same store, byte for byte.
//
// Input: the file's bytes.
#include <string>
#include <string_view>

#include "fuzz/harness.h"
#include "platform/achievements/local_store.h"

namespace achievements = platform::achievements;

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  achievements::LocalStore store;
  store.achieved = {"TROPHY_MAPALL", "TROPHY_SCENE01", "TROPHY_NORETRYBOSSRUSH"};
  store.boards["R1_TYPE01"] = {4512, 7};
  store.boards["R4_TYPE21"] = {-2147483647 - 1, 2147483647};
  seeds.Add(achievements::FormatLocalStore(store));
  seeds.Add("achieved TROPHY_PLATINUM\r\n\r\n\tboard  R2_TYPE05\t1 63");
  seeds.Add("achieved A\nachieved A\n");
  seeds.Add("board R1_TYPE01 99999999999 0\n");
  seeds.Add("");
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  achievements::LocalStore store;
  std::string error;
  if (!achievements::ParseLocalStore(bytes, &store, &error)) {
    FuzzCheck(store.achieved.empty() && store.boards.empty(), "a damaged store left records behind");
    FuzzCheck(!error.empty(), "a damaged store without a reason");
    return;
  }
  for (const std::string& id : store.achieved) FuzzCheck(achievements::IsLocalStoreName(id), "a bad name read");
  for (const auto& [name, record] : store.boards) FuzzCheck(achievements::IsLocalStoreName(name), "a bad board read");
  const std::string written = achievements::FormatLocalStore(store);
  achievements::LocalStore again;
  FuzzCheck(achievements::ParseLocalStore(written, &again, &error), "a written store does not read");
  FuzzCheck(achievements::FormatLocalStore(again) == written, "a written store reads as another");
}
