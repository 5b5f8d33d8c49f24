#include "game/records/records.h"

#include <cstring>
#include <random>

#include "core/save/save_util.h"
#include "core/sys/byte_order.h"
#include "core/sys/str_format.h"
#include "game/scene/game_main.h"
#include "platform/file.h"
#include "platform/os.h"
#include "shell/paths.h"

namespace {

using R = CateRecords;

CateRecords g_records{};
std::mt19937_64 g_random;
// Set when the file is there but could not be read: it is not ours to
// replace, and stays as it is for the rest of the run.
bool g_file_kept = false;

// The scramble key: 16 of the key area's 32 bytes, the rest random cover.
// Each key byte drifts by one after it is used, up or down by the bit of the
// pattern at the byte's position, so no key byte repeats over the file.
constexpr uint32_t kKeyOffset = 9;
constexpr uint32_t kKeyBytes = 16;
constexpr uint64_t kDriftPattern = 0xC3A5C85C97CB3127ull;

uint8_t* Block() { return g_records.bytes; }

uint64_t LoadLe64(const uint8_t* p) { return LoadLe32(p) | uint64_t{LoadLe32(p + 4)} << 32; }
void StoreLe64(uint8_t* p, uint64_t v) {
  StoreLe32(p, static_cast<uint32_t>(v));
  StoreLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

uint8_t* Entry(int32_t battle) { return Block() + R::kEntries + R::kEntryBytes * static_cast<uint32_t>(battle - 1); }
uint8_t* FlagPair(int32_t pair) { return Block() + R::kFlagPairs + R::kFlagPairBytes * static_cast<uint32_t>(pair); }

bool InRange(int32_t level, int32_t battle) {
  return level >= 1 && level <= kRecordLevels && battle >= 1 && battle <= kRecordBattles;
}

int64_t SignedWord(const uint8_t* p) { return static_cast<int32_t>(LoadLe32(p)); }
int64_t SignedHalf(const uint8_t* p) { return static_cast<int16_t>(LoadLe16(p)); }

// Over the battle entries: their ten words before the filler, and the filler.
int64_t FirstSum() {
  int64_t sum = 0;
  for (int32_t battle = 1; battle <= kRecordBattles; ++battle) {
    const uint8_t* e = Entry(battle);
    for (uint32_t w = 0; w < R::kEntryFiller; w += 4) sum += SignedWord(e + w);
    sum += SignedHalf(e + R::kEntryFiller);
  }
  return sum;
}

// Over the flag pairs: the flag word and the filler.
int64_t SecondSum() {
  int64_t sum = 0;
  for (int32_t pair = 0; pair <= kRecordLevels; ++pair) {
    const uint8_t* p = FlagPair(pair);
    sum += SignedWord(p) + SignedHalf(p + 4);
  }
  return sum;
}

uint32_t RandomPosition() { return static_cast<uint32_t>(g_random() >> 58); }  // 0 to 63

void DrawEntryFillers() {
  for (int32_t battle = 1; battle <= kRecordBattles; ++battle)
    StoreLe16(Entry(battle) + R::kEntryFiller, static_cast<uint32_t>(g_random()));
}

void DrawPairFillers() {
  for (int32_t pair = 0; pair <= kRecordLevels; ++pair) StoreLe16(FlagPair(pair) + 4, static_cast<uint32_t>(g_random()));
}

void ResetBlock() {
  std::memset(Block(), 0, kRecordsBytes);  // the cleared-game word with the rest
  DrawEntryFillers();
  DrawPairFillers();
  SealRecords();
}

}  // namespace

void ScrambleRecords(uint8_t* image, const uint8_t* key_area) {
  uint8_t key[kKeyBytes];
  std::memcpy(key, key_area + kKeyOffset, kKeyBytes);
  for (uint32_t i = 0; i < kRecordsBytes; ++i) {
    uint8_t& k = key[i % kKeyBytes];
    image[i] ^= k;
    k = static_cast<uint8_t>(((kDriftPattern >> (i % 64)) & 1) != 0 ? k + 1 : k - 1);
  }
}

namespace {

void WriteFile() {
  if (g_file_kept || !VerifyRecords()) return;
  SealRecords();
  uint8_t* key_area = Block() + R::kKeyArea;
  for (uint32_t i = 0; i < R::kKeyAreaBytes; ++i) key_area[i] = static_cast<uint8_t>(g_random());
  uint8_t image[kRecordsBytes];
  std::memcpy(image, Block(), kRecordsBytes);
  ScrambleRecords(image, key_area);
  std::memcpy(image + R::kKeyArea, key_area, R::kKeyAreaBytes);

  char path[kPathChars];
  GetRecordsPath(path, sizeof(path));
  if (path[0] == '\0' || EnsureFolderOf(path) == 0) return;
  // Written beside the old file and renamed over it: a crash on the way
  // keeps the old records rather than leaving a file that resets them all.
  SaveFileWriter writer(path);
  if (writer.Write(image, kRecordsBytes)) writer.Commit();
}

bool SomethingAt(const char* path) {
  char real[kPathChars];
  return path[0] != '\0' && platform::ResolveDataPath(path, real, sizeof(real));
}

// The records live in memory only for this run.
void KeepFileForTheRun(const char* path, const char* why) {
  g_file_kept = true;
  DebugPrint("Records - %s %s: kept as it is, records of this run are not written\n", path, why);
}

}  // namespace

void InitRecords() {
  g_random.seed(platform::RandomSeed());
  LoadRecords();
}

void LoadRecords() {
  char path[kPathChars];
  GetRecordsPath(path, sizeof(path));
  g_file_kept = false;
  platform::File* file = path[0] != '\0' ? platform::FileOpen(path, "rb") : nullptr;
  if (file == nullptr) {
    ResetBlock();
    // Only a file that is not there starts anew on disk.
    if (SomethingAt(path)) {
      KeepFileForTheRun(path, "cannot be opened");
    } else if (VerifyRecords()) {
      WriteFile();
    }
    return;
  }
  // One byte more than the block, to tell a longer file from ours.
  uint8_t image[kRecordsBytes + 1];
  const size_t got = platform::FileRead(file, image, sizeof(image));
  const bool read_to_end = got == sizeof(image) || platform::FileEof(file);
  platform::FileClose(file);
  if (!read_to_end) {
    ResetBlock();
    KeepFileForTheRun(path, "cannot be read");
    return;
  }
  LoadRecordsImage(image, got);
}

bool LoadRecordsImage(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size != kRecordsBytes) {
    ResetBlock();
    return false;
  }
  std::memcpy(Block(), bytes, kRecordsBytes);
  uint8_t key_area[R::kKeyAreaBytes];
  std::memcpy(key_area, bytes + R::kKeyArea, R::kKeyAreaBytes);
  ScrambleRecords(Block(), key_area);
  if (VerifyRecords()) return true;
  ResetBlock();
  return false;
}

void SaveRecords() { WriteFile(); }

bool VerifyRecords() {
  const uint32_t first = LoadLe32(Block() + R::kFirstPosition);
  const uint32_t second = LoadLe32(Block() + R::kSecondPosition);
  if (first >= R::kTableEntries || second >= R::kTableEntries) return false;
  return LoadLe64(Block() + R::kFirstTable + 8 * first) == static_cast<uint64_t>(FirstSum()) &&
         LoadLe64(Block() + R::kSecondTable + 8 * second) == static_cast<uint64_t>(SecondSum());
}

void SealRecords() {
  for (int32_t i = 0; i < R::kTableEntries; ++i) {
    StoreLe64(Block() + R::kFirstTable + 8 * i, g_random());
    StoreLe64(Block() + R::kSecondTable + 8 * i, g_random());
  }
  const uint32_t first = RandomPosition();
  StoreLe32(Block() + R::kFirstPosition, first);
  StoreLe64(Block() + R::kFirstTable + 8 * first, static_cast<uint64_t>(FirstSum()));
  const uint32_t second = RandomPosition();
  StoreLe32(Block() + R::kSecondPosition, second);
  StoreLe64(Block() + R::kSecondTable + 8 * second, static_cast<uint64_t>(SecondSum()));
}

uint32_t GetRecordTime(int32_t level, int32_t battle) {
  if (!InRange(level, battle) || !VerifyRecords()) return 0;
  return LoadLe32(Entry(battle) + R::kEntryTimes + 4 * static_cast<uint32_t>(level - 1));
}

uint32_t GetRecordParty(int32_t level, int32_t battle) {
  if (!InRange(level, battle) || !VerifyRecords()) return 0;
  return LoadLe32(Entry(battle) + R::kEntryParties + 4 * static_cast<uint32_t>(level - 1));
}

void SetRecord(int32_t level, int32_t battle, uint32_t time, uint32_t party) {
  if (!InRange(level, battle) || !VerifyRecords()) return;
  StoreLe32(Entry(battle) + R::kEntryTimes + 4 * static_cast<uint32_t>(level - 1), time);
  StoreLe32(Entry(battle) + R::kEntryParties + 4 * static_cast<uint32_t>(level - 1), party);
  DrawEntryFillers();
  SealRecords();
}

uint32_t GetRecordFlags(int32_t level) {
  if (level < 1 || level > kRecordLevels || !VerifyRecords()) return 0;
  return LoadLe32(FlagPair(level));
}

void SetRecordFlag(int32_t level, int32_t battle, int32_t on) {
  if (!InRange(level, battle) || !VerifyRecords()) return;
  uint8_t* pair = FlagPair(level);
  const uint32_t bit = 1u << battle;
  StoreLe32(pair, on != 0 ? LoadLe32(pair) | bit : LoadLe32(pair) & ~bit);
  DrawPairFillers();
  SealRecords();
}

void ClearRecordFlags() {
  for (int32_t pair = 0; pair <= kRecordLevels; ++pair) StoreLe32(FlagPair(pair), 0);
  DrawPairFillers();
  SealRecords();
}

void SetClearedGame() {
  StoreLe32(Block() + R::kClearedGame, 1);
  SealRecords();
}

bool HasClearedGame() {
  return GetGameMain() != nullptr && VerifyRecords() && LoadLe32(Block() + R::kClearedGame) != 0;
}
