// The records file: a fresh block and file, reading the layout back,
// damage that resets the block, rewrites that differ yet read alike, the
// flag and record setters with their ranges, a write that cannot finish, and
// a file that cannot be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "game/records/records.h"
#include "tests/support/records_writer.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/test_game.h"

namespace {

constexpr const char* kRecordsFile = "OSTREL/Quilmarion/game/cate.b";

class RecordsTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    InitRecords();
  }

  std::vector<uint8_t> File() const { return dir_.Read(kRecordsFile); }
  void PutFile(const std::vector<uint8_t>& bytes) const { dir_.Write(kRecordsFile, bytes); }

  // The file of the block: scrambled with its key area's key, the key area
  // over the last 32 bytes in the clear.
  static std::vector<uint8_t> FileOf(std::vector<uint8_t> block) {
    const std::vector<uint8_t> key(block.end() - 32, block.end());
    ScrambleRecords(block.data(), key.data());
    std::copy(key.begin(), key.end(), block.end() - 32);
    return block;
  }

  static RecordsSpec Spec() {
    RecordsSpec s;
    std::mt19937 random(7);
    s.times[20][2] = 123456;     // battle 21, level 3
    s.parties[0][0] = 0x15;      // battle 1, level 1
    s.times[9][3] = 0x80000001;  // a time that is negative as a signed word
    s.flags[2] = 1u << 21;
    s.cleared = 1;
    for (int16_t& f : s.entryFillers) f = static_cast<int16_t>(random());
    for (int16_t& f : s.pairFillers) f = static_cast<int16_t>(random());
    s.firstPosition = 17;
    s.secondPosition = 63;
    s.tableFill = 0x0123456789ABCDEFull;
    for (uint8_t& k : s.keyArea) k = static_cast<uint8_t>(random());
    return s;
  }
};

TEST_F(RecordsTest, AMissingFileGivesAFreshBlockWrittenAtOnce) {
  LoadRecords();
  EXPECT_TRUE(VerifyRecords());
  EXPECT_EQ(File().size(), 3056u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / (std::string(kRecordsFile) + ".tmp")));
  for (int32_t level = 1; level <= 4; ++level) {
    EXPECT_EQ(GetRecordFlags(level), 0u);
    for (int32_t battle = 1; battle <= 21; ++battle) EXPECT_EQ(GetRecordTime(level, battle), 0u);
  }
  TestGame play;
  EXPECT_FALSE(HasClearedGame());

  // The file written is one the next start accepts as it is.
  const std::vector<uint8_t> first = File();
  LoadRecords();
  EXPECT_EQ(File(), first) << "a good file is not rewritten";
}

TEST_F(RecordsTest, AFileOfTheLayoutReadsBack) {
  PutFile(FileOf(RecordsBlock(Spec())));
  LoadRecords();
  ASSERT_TRUE(VerifyRecords());
  EXPECT_EQ(GetRecordTime(3, 21), 123456u);
  EXPECT_EQ(GetRecordParty(1, 1), 0x15u);
  EXPECT_EQ(GetRecordTime(4, 10), 0x80000001u);
  EXPECT_EQ(GetRecordFlags(2), 1u << 21);
  EXPECT_EQ(GetRecordFlags(3), 0u);
  EXPECT_FALSE(HasClearedGame()) << "the title has no game scene";
  TestGame play;
  EXPECT_TRUE(HasClearedGame());
}

TEST_F(RecordsTest, AnyChangeToTheRecordsOrTheSumsResetsTheBlock) {
  using Damage = std::function<void(std::vector<uint8_t>&)>;
  const struct {
    const char* what;
    Damage damage;
  } cases[] = {
      {"a byte of a best time", [](auto& b) { b[516 + 44 * 20 + 4 + 8] ^= 0x01; }},
      {"a byte of a party mask", [](auto& b) { b[516 + 24 + 3] ^= 0x80; }},
      {"a reserved word of an entry", [](auto& b) { b[516 + 44 * 5] ^= 0x10; }},
      {"an entry's filler", [](auto& b) { b[516 + 44 * 3 + 41] ^= 0x40; }},
      {"a flag word", [](auto& b) { b[2980 + 8 * 4] ^= 0x02; }},
      {"a pair's filler", [](auto& b) { b[2980 + 4] ^= 0x01; }},
      {"the first sum", [](auto& b) { b[8 * 17 + 7] ^= 0x01; }},
      {"the second sum", [](auto& b) { b[1440 + 8 * 63] ^= 0x01; }},
      {"the first position", [](auto& b) { b[3020] = 16; }},
      {"the second position", [](auto& b) { b[512] = 62; }},
      {"a position outside the table", [](auto& b) { b[3020] = 64; }},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> block = RecordsBlock(Spec());
    c.damage(block);
    PutFile(FileOf(block));
    LoadRecords();
    EXPECT_TRUE(VerifyRecords()) << c.what << ": the reset block is sealed";
    EXPECT_EQ(GetRecordTime(3, 21), 0u) << c.what;
    EXPECT_EQ(GetRecordFlags(2), 0u) << c.what;
    TestGame play;
    EXPECT_FALSE(HasClearedGame()) << c.what;
  }

  const std::vector<uint8_t> good = FileOf(RecordsBlock(Spec()));
  for (size_t size : {size_t{0}, size_t{3055}, size_t{3057}}) {
    std::vector<uint8_t> bytes = good;
    bytes.resize(size, 0);
    PutFile(bytes);
    LoadRecords();
    EXPECT_EQ(GetRecordTime(3, 21), 0u) << "a file of " << size << " bytes";
  }
  // A change anywhere in the scrambled file is a change of the record under it.
  std::vector<uint8_t> bytes = good;
  bytes[516 + 44 * 20 + 12] ^= 0x20;
  PutFile(bytes);
  LoadRecords();
  EXPECT_EQ(GetRecordTime(3, 21), 0u);
}

TEST_F(RecordsTest, TwoWritesOfTheSameRecordsDifferAndReadAlike) {
  LoadRecords();
  SetRecord(2, 7, 900, 0x3);
  SetRecordFlag(4, 1, 1);
  SaveRecords();
  const std::vector<uint8_t> first = File();
  SaveRecords();
  const std::vector<uint8_t> second = File();
  ASSERT_EQ(first.size(), 3056u);
  EXPECT_NE(first, second);
  EXPECT_FALSE(std::equal(first.end() - 32, first.end(), second.end() - 32)) << "a new key for each write";

  for (const auto& bytes : {first, second}) {
    PutFile(bytes);
    LoadRecords();
    EXPECT_EQ(GetRecordTime(2, 7), 900u);
    EXPECT_EQ(GetRecordParty(2, 7), 0x3u);
    EXPECT_EQ(GetRecordFlags(4), 0x2u);
  }
}

TEST_F(RecordsTest, SettersTakeLevelsOneToFourAndBattlesOneToTwentyOne) {
  LoadRecords();
  SetRecordFlag(2, 21, 1);
  EXPECT_EQ(GetRecordFlags(2), 1u << 21);
  SetRecordFlag(2, 1, 1);
  EXPECT_EQ(GetRecordFlags(2), (1u << 21) | 0x2u);
  SetRecordFlag(2, 21, 0);
  EXPECT_EQ(GetRecordFlags(2), 0x2u);

  const int32_t outside[][2] = {{2, 0}, {2, 22}, {0, 5}, {5, 5}, {-1, 3}};
  for (const auto& [level, battle] : outside) {
    SetRecordFlag(level, battle, 1);
    SetRecord(level, battle, 77, 1);
    EXPECT_EQ(GetRecordTime(level, battle), 0u) << level << ", " << battle;
    EXPECT_EQ(GetRecordParty(level, battle), 0u) << level << ", " << battle;
  }
  for (int32_t level = 0; level <= 5; ++level) EXPECT_EQ(GetRecordFlags(level), level == 2 ? 0x2u : 0u) << level;

  SetRecord(4, 21, 5000, 0x7);
  SetRecord(1, 1, 30, 0x1);
  EXPECT_EQ(GetRecordTime(4, 21), 5000u);
  EXPECT_EQ(GetRecordParty(4, 21), 0x7u);
  EXPECT_EQ(GetRecordTime(1, 1), 30u);
  EXPECT_EQ(GetRecordTime(3, 21), 0u);
}

TEST_F(RecordsTest, ClearingTheFlagsKeepsTimesAndParties) {
  LoadRecords();
  SetRecord(3, 4, 1800, 0x9);
  for (int32_t level = 1; level <= 4; ++level) SetRecordFlag(level, level + 2, 1);
  ClearRecordFlags();
  for (int32_t level = 1; level <= 4; ++level) EXPECT_EQ(GetRecordFlags(level), 0u);
  EXPECT_EQ(GetRecordTime(3, 4), 1800u);
  EXPECT_EQ(GetRecordParty(3, 4), 0x9u);
  EXPECT_TRUE(VerifyRecords());
}

TEST_F(RecordsTest, TheClearedGameMarkHoldsOnlyDuringPlay) {
  LoadRecords();
  SetClearedGame();
  SaveRecords();
  EXPECT_FALSE(HasClearedGame());
  LoadRecords();
  EXPECT_FALSE(HasClearedGame());
  TestGame play;
  EXPECT_TRUE(HasClearedGame()) << "the mark was written and read back";
}

TEST_F(RecordsTest, AWriteThatCannotFinishKeepsTheOldFile) {
  LoadRecords();
  SetRecord(1, 2, 300, 0x1);
  SaveRecords();
  const std::vector<uint8_t> before = File();
  // The new file is written beside the old one first: with that place
  // taken, nothing is written and the old file stays whole.
  const std::string beside = dir_ / (std::string(kRecordsFile) + ".tmp");
  std::filesystem::create_directory(beside);
  SetRecord(1, 2, 200, 0x1);
  SaveRecords();
  EXPECT_EQ(File(), before);
  LoadRecords();
  EXPECT_EQ(GetRecordTime(1, 2), 300u);

  std::filesystem::remove(beside);
  SetRecord(1, 2, 200, 0x1);
  SaveRecords();
  LoadRecords();
  EXPECT_EQ(GetRecordTime(1, 2), 200u);
}

}  // namespace

// Something stands at the file's place that cannot be opened: a folder, a
// link that leads nowhere it can be followed, a file without read
// permission (not for root, who reads it all the same). It is left as it is
// for the run, however the records change and are saved; the records of the
// run live in memory. Once it is gone, the next load starts a file anew.
TEST_F(RecordsTest, AFileThatCannotBeOpenedIsLeftAsItIs) {
  const std::filesystem::path file = dir_ / kRecordsFile;
  const std::vector<uint8_t> old_bytes = FileOf(RecordsBlock(Spec()));
  struct Case {
    const char* what;
    std::function<void()> make;
    std::function<bool()> unchanged;
  } cases[] = {
      {"a folder",
       [&] { std::filesystem::create_directories(file / "inside"); },
       [&] { return std::filesystem::is_directory(file / "inside"); }},
      {"a link to itself",
       [&] {
         std::filesystem::create_directories(file.parent_path());
         std::filesystem::create_symlink(file.filename(), file);
       },
       [&] { return std::filesystem::is_symlink(file) && std::filesystem::read_symlink(file) == file.filename(); }},
      {"a file without read permission",
       [&] {
         PutFile(old_bytes);
         std::filesystem::permissions(file, std::filesystem::perms::owner_write);
       },
       [&] {
         std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
         const bool same = File() == old_bytes;
         std::filesystem::permissions(file, std::filesystem::perms::owner_write);
         return same;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(file.parent_path());
    c.make();
    if (std::string(c.what) == "a file without read permission" && std::ifstream(file).good()) continue;  // root
    LoadRecords();
    EXPECT_TRUE(c.unchanged()) << "after the load";
    ASSERT_TRUE(VerifyRecords());
    EXPECT_EQ(GetRecordTime(3, 21), 0u) << "a fresh block";
    SetRecord(3, 21, 999, 0x3);
    SaveRecords();
    EXPECT_EQ(GetRecordTime(3, 21), 999u) << "kept in memory";
    EXPECT_TRUE(c.unchanged()) << "after a save";
    EXPECT_FALSE(std::filesystem::exists(dir_ / (std::string(kRecordsFile) + ".tmp")));
  }

  std::filesystem::remove_all(file.parent_path());
  LoadRecords();
  EXPECT_EQ(File().size(), 3056u) << "a missing file is made anew";
}
