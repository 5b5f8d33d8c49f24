// The music table: "text/bgmtbl.tbl" (read as ".tbb") in the data folder,
// read by ReadBGMTable and loaded into the game's BGMController by
// LoadBGMTable. The reader reads no more records than the table holds or
// the block gives, every name ends within 12 characters, and the records
// after those read stay zeroed; the controller holds what the reader read.
// Then every id the table names, 0, 999 and an id it does not name are
// started, at once and through the ring, with and without fades, each
// followed by a few ticks of UpdateBGM and of the sound engine: 0 and an
// unknown id leave no track current, 999 and the playing id change
// nothing, a named id becomes current, and the music level stays within
// its range.
//
// Input: a FuzzPackedFile: the record count, then the block.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/sys/byte_order.h"
#include "fuzz/harness.h"
#include "fuzz/sound_world.h"
#include "fuzz/table_files.h"
#include "game/scene/game.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "sound/bgm_controller.h"
#include "sound/sound_channel.h"
#include "tests/support/game_table_writer.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/sound_table_writer.h"

namespace {

void Tick(BGMController& bgm, int ticks) {
  for (int i = 0; i < ticks; ++i) {
    bgm.UpdateBGM();
    FuzzCheck(bgm.attenuation_ >= 0 && bgm.attenuation_ <= kSoundSilent, "the music level leaves its range");
    FuzzSound::Run(1, true);
  }
}

bool Named(const BGMRecord* records, int32_t id) {
  return std::any_of(records, records + kBGMCount, [id](const BGMRecord& r) { return r.id == id; });
}

void Start(BGMController& bgm, int32_t id, int32_t n) {
  CGLOBAL& global = *GetGlobalObject();
  const int32_t before = bgm.GetCurrentBGM();
  const uint8_t channel = global.music_channel;
  bgm.StartBGM(id, (n * 37) % 500, n & 1, (n & 2) != 0 ? 0 : 15);
  FuzzCheck(global.music_channel <= 1, "the music on a channel that does not exist");
  if (id == kBGMKeep || (id == before && id != kBGMStop)) {
    FuzzCheck(bgm.GetCurrentBGM() == before && global.music_channel == channel, "a start that should keep the music changed it");
  } else if (id == kBGMStop || !Named(bgm.records_, id)) {
    FuzzCheck(bgm.GetCurrentBGM() == -1, "a stop or an unknown id leaves a track current");
  } else {
    FuzzCheck(bgm.GetCurrentBGM() == id, "a track the table names does not become current");
  }
  Tick(bgm, 3);
  bgm.IsBGMPlaying();
}

}  // namespace

void FuzzSetUp() { FuzzSound::SetUpGame(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  std::vector<uint8_t> count;
  PutLe32(count, 4);
  seeds.Add(FuzzPackedSeed(count, BgmRecords({{.id = 1, .name = "bgm001", .loopStart = 48000, .loopEnd = 96000},
                                              {.id = 2, .name = "bgm002", .loop = 0},
                                              {.id = 3, .name = "bg6999"},
                                              {.id = 4, .name = "bgm001", .loopStart = 9, .loopEnd = 9}})));
  seeds.Add(FuzzPackedSeed(count, BgmRecords({{.id = 999, .name = "bgm001"},
                                              {.id = 0, .name = "bgm002"},
                                              {.id = -1, .name = "abcdefghijkl"},
                                              {.id = 2, .name = "bgm002", .loopStart = 0xFFFFFFFF, .loopEnd = 1}})));
  std::vector<uint8_t> many;
  PutLe32(many, 70);
  seeds.Add(FuzzPackedSeed(many, BgmRecords(std::vector<BgmEntry>(70, BgmEntry{.id = 3, .name = "x"}))));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes = FuzzPackedFile(data, size);
  const uint32_t count = bytes.size() >= 4 ? LoadLe32(bytes.data()) : 0;
  static const std::vector<uint8_t> wav = MakeToneWav(2000, 22050, 220.0f);
  static const std::vector<uint8_t> ogg = MakeOggTone(2000, 22050, 1);
  const FuzzFile file("text/bgmtbl.tbb", AsText(bytes));
  const FuzzFile track1("bgm/bgm001.wav", AsText(wav));
  const FuzzFile track2("bgm/bgm002.ogg", AsText(ogg));

  static BGMRecord records[kBGMCount];
  const int32_t read = ReadBGMTable(GetPathRing().MakeDataPath(kBGMTablePath), records);
  CheckSoundNames(records, read, kBGMCount, count);
  GetGlobalObject()->music_channel = 0;
  BGMController& bgm = FuzzSound::Game().bgm;
  bgm.LoadBGMTable();
  bgm.SetBGMVolumeLevel(4);
  FuzzCheck(std::memcmp(bgm.records_, records, sizeof records) == 0,
            "the controller holds other records than the reader read");

  std::vector<int32_t> ids;
  for (int32_t i = 0; i < read; ++i) ids.push_back(records[i].id);
  int32_t unknown = 1;
  while (Named(records, unknown) || unknown == kBGMKeep) ++unknown;
  for (const int32_t id : {kBGMStop, kBGMKeep, unknown, ids.empty() ? 1 : ids.front()}) ids.push_back(id);
  int32_t n = 0;
  for (const int32_t id : ids) Start(bgm, id, n++);

  bgm.StartBGMFade(50, 4);
  Tick(bgm, 6);
  bgm.StartBGMFade(100, 0);
  bgm.StopBGM(n & 1);
  Tick(bgm, 2);
  FuzzSound::EndSounds();
}
