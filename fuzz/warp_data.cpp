// The warp destinations: "text/warpdata.tbb" of the language folder, or
// when that is absent "text/warpdata.tbl", read by LoadWarpData into the
// map screen's 45 records. Every name and path ends within its field, the
// unlocked words are 0 or 1, and a compiled table fills no more records
// than its count and its block hold.
//
// Input: a mode byte, then the file. With mode bit 0 the input is the
// compiled file, else the text file.
#include <cstring>
#include <string_view>

#include "field/map_screen.h"
#include "fuzz/harness.h"
#include "fuzz/sound_world.h"
#include "fuzz/table_files.h"
#include "game/scene/game.h"
#include "tests/support/byte_writer.h"
#include "tests/support/warp_data_writer.h"

void FuzzSetUp() { FuzzSound::SetUpGame(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  WarpPointEntry a;
  a.group = 2;
  a.name = "Harbour";
  a.path = "map/ms01/ms01.arg";
  a.x = 1.5f;
  WarpPointEntry b = a;
  b.name = std::string(70, 'n');
  b.path = std::string(64, 'p');
  std::vector<uint8_t> tbb = {1};
  AppendBytes(tbb, WarpDataTbb({a, b}));
  seeds.Add(tbb);
  std::string tbl(1, '\0');
  tbl += WarpDataTblLine({"2", "\"Harbour\"", "0", "0", "\"map/ms01/ms01.arg\"", "1.5", "2", "-3", "4"});
  tbl += WarpDataTblLine({"3", "\"Eight\"", "0", "0", "\"map/e/e.arg\"", "1", "2", "3"});
  tbl += WarpDataTblLine({"45", "\"Past\"", "1200", "-700", "\"map/p/p.arg\"", "1", "2", "3", "4", "5"});
  seeds.Add(tbl);
}

void FuzzInput(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool compiled = (data[0] & 1) != 0;
  const FuzzLangFile tbb("text/warpdata.tbb", compiled ? rest : std::string_view());
  const FuzzLangFile tbl("text/warpdata.tbl", compiled ? std::string_view() : rest);
  CGame& game = FuzzSound::Game();
  game.flags.words[401] = 0x55555555u;
  game.flags.words[402] = 0xAAAAAAAAu;
  static MapScreenState screen;
  LoadWarpData(&screen, game.gameMain);
  uint32_t count = 0;
  if (compiled && rest.size() >= 4) std::memcpy(&count, rest.data(), 4);
  for (int32_t i = 0; i < kWarpPointCount; ++i) {
    const WarpPointRecord& r = screen.warpPoints[i];
    FuzzCheck(strnlen(r.name, sizeof r.name) < sizeof r.name, "a name without its end");
    FuzzCheck(strnlen(r.arrangementPath, sizeof r.arrangementPath) < sizeof r.arrangementPath,
              "a path without its end");
    FuzzCheck(r.unlocked == static_cast<uint16_t>(WarpPointUnlocked(&game, i)), "an unlocked word not from the flags");
    if (compiled && (count > 45u || static_cast<uint32_t>(i) >= count))
      FuzzCheck(r.arrangementPath[0] == '\0' && r.name[0] == '\0', "a record past the count");
  }
}
