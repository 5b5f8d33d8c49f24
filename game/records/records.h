// The records file: what the player has achieved across all games, kept
// outside the save slots. For each of 21 record battles and each of the four
// difficulty levels the best time and the party of that run, per level a set
// of flag bits over the battles, and whether a cleared game was carried into
// a new one.
//
// The block lives in memory as the 3056 bytes of the file ("\game\cate.b" in
// the save folder), little-endian. Two sums over the records, each hidden at
// a random place among random values, prove the file is ours and untouched;
// the file on disk is the block scrambled with a key that changes with every
// write. A block that fails its sums is reset, and while it does not verify
// every getter answers 0 and every setter does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kRecordsBytes = 3056;
constexpr int32_t kRecordLevels = 4;    // difficulty levels 1 to 4
constexpr int32_t kRecordBattles = 21;  // battles 1 to 21

// The block's layout: byte offsets, the same in the file.
struct CateRecords {
  static constexpr uint32_t kFirstTable = 0;  // 64 u64, one of them the first sum
  static constexpr uint32_t kSecondPosition = 512;
  static constexpr uint32_t kEntries = 516;  // 21 battle entries of 44 bytes
  static constexpr uint32_t kEntryBytes = 44;
  static constexpr uint32_t kEntryTimes = 4;     // u32 by level, in frames of 1/30 s; 0 none
  static constexpr uint32_t kEntryParties = 24;  // u32 by level, a mask of member ids
  static constexpr uint32_t kEntryFiller = 40;   // i16, random
  static constexpr uint32_t kSecondTable = 1440;  // 64 u64, one of them the second sum
  static constexpr uint32_t kClearedGame = 2976;
  static constexpr uint32_t kFlagPairs = 2980;  // {u32 bits, i16 filler, u16}: pair 0, then levels 1 to 4
  static constexpr uint32_t kFlagPairBytes = 8;
  static constexpr uint32_t kFirstPosition = 3020;
  static constexpr uint32_t kKeyArea = 3024;  // 32 bytes; the file's scramble key travels here
  static constexpr uint32_t kKeyAreaBytes = 32;
  static constexpr int32_t kTableEntries = 64;

  uint8_t bytes[kRecordsBytes];
};

// Makes the records' generator, seeded from the system's random source, then
// loads the file. Run once at start-up.
void InitRecords();
// Reads, unscrambles and verifies the file; a missing file gives a fresh
// block, which is written at once; an altered one gives a fresh block that
// the next save writes. A file that is there but cannot be opened or read
// gives a fresh block that lives in memory only: the file stays as it is
// until the next load.
void LoadRecords();
// The loading steps over a file's bytes: a file of any other size than
// 3056 bytes, or one that fails its sums, resets the block. True when the
// file's records were taken.
bool LoadRecordsImage(const uint8_t* bytes, size_t size);
// Scrambles a file's image with the key that the key area holds, or
// unscrambles it: one call both ways. The key area itself is scrambled too;
// a written file carries it in the clear over the last 32 bytes.
void ScrambleRecords(uint8_t* image, const uint8_t* keyArea);
// Seals the block and writes it scrambled, replacing the old file whole, so
// a failed write leaves the old file as it was. Nothing when the block does
// not verify, the file cannot be written or the load could not read it.
void SaveRecords();
// Both check positions lie within the tables and both stored sums match.
bool VerifyRecords();
// Fresh random tables, with both sums stored at fresh random places.
void SealRecords();

// Levels 1 to 4, battles 1 to 21; anything else reads 0 and writes nothing.
uint32_t GetRecordTime(int32_t level, int32_t battle);
uint32_t GetRecordParty(int32_t level, int32_t battle);
void SetRecord(int32_t level, int32_t battle, uint32_t time, uint32_t party);
uint32_t GetRecordFlags(int32_t level);
// Sets or clears bit (1 << battle) of the level's flags.
void SetRecordFlag(int32_t level, int32_t battle, int32_t on);
// Clears the flags of every level; times and parties stay.
void ClearRecordFlags();
void SetClearedGame();
// Only during play: false on the title whatever the file holds.
bool HasClearedGame();
