// The SE table: "text/setbl.tbl" (read as ".tbb") in the data folder, read
// by ReadSETable and built into the game's SoundTable by GetVoiceTable. The
// reader reads no more records than the table holds or the block gives,
// every name ends within 12 characters, and the records after those read
// stay zeroed; the table holds what the reader read. Then every SE read
// (the first 16 and the last) and the ids at the edges (-1, 0, 999, 1000)
// are played flat and placed, preloaded, counted, faded and stopped on the
// sound engine: an id outside 0..999 never plays, and an SE with a replay
// limit does not start twice in one tick.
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
#include "shell/paths.h"
#include "sound/sound_table.h"
#include "tests/support/game_table_writer.h"
#include "tests/support/sound_table_writer.h"

namespace {

// The SEs played: those read first and last, and the ids at the edges.
std::vector<int32_t> PlayedIds(int32_t read) {
  std::vector<int32_t> ids = {-1, 0, kSECount - 1, kSECount};
  for (int32_t id = 0; id < std::min(read, 16); ++id) ids.push_back(id);
  if (read > 0) ids.push_back(read - 1);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

void Play(SoundTable& table, int32_t read) {
  const float at[3] = {30.0f, -4.0f, 2.0f};
  const float front[3] = {0.0f, 1.0f, 0.0f};
  table.SetSoundListener(at, front);
  int32_t n = 0;
  for (const int32_t id : PlayedIds(read)) {
    const bool in_table = SoundTable::IsSEId(id);
    const int32_t sound_id = 0x100 + n;
    const int32_t played = table.PlaySEOrVoice(id, 100, n & 1, sound_id, 0, 1);
    FuzzCheck(in_table || played == 0, "an SE outside the table plays");
    if (played == 1 && table.se[id].replayLimit > 0)
      FuzzCheck(table.PlaySEOrVoice(id, 100, 0, sound_id, 0, 1) == 0, "an SE starts twice within its replay limit");
    table.PlaySEOrVoice3D(id, at[0] + static_cast<float>(n), at[1], at[2], 80, 0, sound_id + 0x100, n & 1, 2.0f, 0);
    table.PreloadSE(id, n & 1);
    FuzzCheck(table.CheckSEFile(id) == (in_table ? 1 : 0), "the SE check disagrees with the table's range");
    FuzzSound::Run(1);
    FuzzCheck(table.CountSEPlaying(id) >= 0 && (in_table || table.CountSEPlaying(id) == 0),
              "an SE outside the table counts as playing");
    table.StartSEFade(id, sound_id, 100, 0, 2);
    table.UpdateSE();
    table.StopSEOrVoice(id, 1, 0);
    ++n;
  }
  table.UpdateSE();
  table.StopAllSE();
}

}  // namespace

void FuzzSetUp() { FuzzSound::SetUpGame(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  std::vector<uint8_t> count;
  PutLe32(count, 3);
  seeds.Add(FuzzPackedSeed(count, SeRecords({{.name = "hit", .pitchStep = -2, .volume = 80, .flat = 1, .replayLimit = 5},
                                             {.name = "abcdefghijkl"},
                                             {.name = "hit", .replayLimit = -3}})));
  std::vector<uint8_t> many;
  PutLe32(many, 1001);
  seeds.Add(FuzzPackedSeed(many, SeRecords(std::vector<SeEntry>(1001, SeEntry{.name = "hit", .pitchStep = 40, .replayLimit = 1}))));
  std::vector<uint8_t> short_block;
  PutLe32(short_block, 9);
  seeds.Add(FuzzPackedSeed(short_block, SeRecords({{.name = "../hit"}, {.name = "hit", .volume = -100}})));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes = FuzzPackedFile(data, size);
  const uint32_t count = bytes.size() >= 4 ? LoadLe32(bytes.data()) : 0;
  static const std::vector<uint8_t> hit = MakeToneWav(300, 22050, 440.0f);
  const FuzzFile file("text/setbl.tbb", AsText(bytes));
  const FuzzFile sound("se/hit.wav", AsText(hit));

  static SERecord records[kSECount];
  const int32_t read = ReadSETable(GetPathRing().MakeDataPath(kSETablePath), records);
  CheckSoundNames(records, read, kSECount, count);
  SoundTable& table = FuzzSound::Game().soundTable;
  table.GetVoiceTable(10.0f);
  table.SetSEVolumeLevel(7);
  FuzzCheck(std::memcmp(table.se, records, sizeof records) == 0, "the table holds other records than the reader read");
  Play(table, read);
  FuzzSound::EndSounds();
}
