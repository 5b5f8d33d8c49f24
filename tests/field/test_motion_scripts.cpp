// Motion scripts: one object per definition file, read once by name, the
// arrangement's record giving a map its files, the system list taken after
// the player characters' files, and the purge that keeps them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/file/file_system.h"
#include "field/arrangement.h"
#include "field/motion_scr.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/paths.h"
#include "tests/actor/actor_fixture.h"
#include "tests/script/expr/script_fixture.h"
#include "tests/support/arb_writer.h"
#include "tests/support/temp_dir.h"

namespace {

// Data paths lead to a temporary folder holding the punctuation file; the
// pool holds `kPoolCapacity` files.
class MotionScriptTest : public ActorTest {
protected:
  // Small enough to fill on purpose: three system files leave room for two of a map's three. The
  // purge test also needs all five places at its second round.
  static constexpr uint32_t kPoolCapacity = 5;

  // The order matters. The old base folder is remembered before it is replaced, and the
  // punctuation file is copied into the temporary folder before the script base is set up, because
  // each motion script takes a punctuation set from that base when it is initialised.
  void SetUp() override {
    ActorTest::SetUp();
    FileSystemInit();
    previousBase_ = GetPathRing().BaseFolder();
    ASSERT_TRUE(GetPathRing().SetBaseFolder(dir.Path().c_str()));
    std::ifstream punc(DataPath("inc/mtdpunc.txt"), std::ios::binary);
    dir.Write("inc/mtdpunc.txt", std::string(std::istreambuf_iterator<char>(punc), {}));
    ASSERT_EQ(game.scriptText.InitScriptBase(), 1);
    ASSERT_TRUE(MotionScrPool.Create(kPoolCapacity, "CMotScrMgr", kPoolBelow));
  }
  // Undoes the set-up from the top down. The map's files go first, then whatever is still in the
  // pool is released while its items can be reached, and only then is the pool emptied. The script
  // base is cleared after that, since every release gives back a hold on one of its sets.
  void TearDown() override {
    main.argData.Release();
    for (uint32_t i = 0; i < MotionScrPool.count; ++i) static_cast<CMotionScr*>(MotionScrPool.items[i])->Release();
    MotionScrPool.Clear();
    ReleaseSystemMotionNames();
    game.scriptText.ClearScriptBase();
    GetPathRing().SetBaseFolder(previousBase_.c_str());
    FileSystemExit();
    ActorTest::TearDown();
  }

  // Gives null only when the pool is full. The result of the read is ignored, so a path with no
  // file behind it still yields a pooled object bearing the name, which is all that the pool and
  // purge tests need.
  CMotionScr* Pooled(const char* path) {
    auto* file = static_cast<CMotionScr*>(MotionScrPool.Add(sizeof(CMotionScr), "CMotScr"));
    if (file == nullptr) return nullptr;
    file->Init(&game);
    file->ReadScript(GetPathRing().MakeDataPath(path));
    return file;
  }
  std::vector<std::string> PoolNames() const {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < MotionScrPool.count; ++i)
      names.emplace_back(static_cast<const CMotionScr*>(MotionScrPool.items[i])->name);
    return names;
  }
  // The motion-script record's payload read as a new map or a reload.
  bool ReadRecord(const ArbWriter& file, bool newMap) {
    // The reader is given only a pointer to these bytes, so they are kept in a member that
    // outlives the call.
    bytes_ = file.Bytes();
    ArbReader in{bytes_.data(), static_cast<uint32_t>(bytes_.size()), 22};
    return ReadArgMotionScripts(main.argData, &game, &main, "m01", in, newMap);
  }

  TempDir dir;

private:
  std::string previousBase_;
  std::vector<uint8_t> bytes_;
};

TEST_F(MotionScriptTest, ObjectGoesFromEmptyToReadAndBack) {
  // Only the .mtb exists, yet the reads below ask for the .mtd: the binary form is found from the
  // script's path and shows in the returned state.
  dir.Write("chr/pc01.mtb", std::string("\x01\x02\x03", 3));
  CMotionScr f;
  ASSERT_EQ(f.Init(&game), 1);
  EXPECT_EQ(f.state, 0);
  EXPECT_STREQ(f.name, "");
  // Saved now because the release sets the object's own index to -1, and the set has to be looked
  // at afterwards.
  const int32_t punc = f.puncSet;
  ASSERT_GE(punc, 0);
  EXPECT_STREQ(game.scriptText.sets.sets[punc].name, "MTD_PUNC");

  EXPECT_EQ(f.ReadScript(GetPathRing().MakeDataPath("chr/pc01.mtd")), kMotionScrBinary);
  EXPECT_STREQ(f.name, "pc01");
  EXPECT_EQ(f.bufferLength, 3u);
  EXPECT_EQ(f.Release(), 1);
  EXPECT_EQ(f.state, -1);
  EXPECT_STREQ(f.name, "");
  EXPECT_EQ(f.buffer, nullptr);
  EXPECT_EQ(f.puncSet, -1);
  EXPECT_FALSE(game.scriptText.sets.sets[punc].IsUsed()) << "its only hold on the set was given back";

  // Clear gives state 0 whether or not a file was held.
  f.Clear();
  EXPECT_EQ(f.state, 0);
  ASSERT_EQ(f.Init(&game), 1);
  // This time a file is held when Clear is called, so the state must go straight to 0 with the
  // name and buffer dropped, and not stop at the -1 that Release leaves.
  f.ReadScript(GetPathRing().MakeDataPath("chr/pc01.mtd"));
  f.Clear();
  EXPECT_EQ(f.state, 0);
  EXPECT_STREQ(f.name, "");
  EXPECT_EQ(f.buffer, nullptr);
}

// The object keeps the base name even when the read failed, and a second request for that name
// returns the held state without touching the disk. Upper and lower case count as the same name. A
// different name replaces the old one with no release in between.
TEST_F(MotionScriptTest, TheSameBaseNameIsNotReadAgain) {
  CMotionScr f;
  ASSERT_EQ(f.Init(&game), 1);
  EXPECT_EQ(f.ReadScript(GetPathRing().MakeDataPath("chr/e0101.mtd")), -1) << "missing: named, id -1";
  EXPECT_STREQ(f.name, "e0101");
  // Written between the two reads, so that opening the file now would succeed; the null buffer
  // then proves it was not tried.
  dir.Write("chr/e0101.mtb", std::string("\x05", 1));
  EXPECT_EQ(f.ReadScript(GetPathRing().MakeDataPath("chr/E0101.mtd")), -1) << "the held id; the file is not opened";
  EXPECT_EQ(f.buffer, nullptr);
  dir.Write("chr/e0102.mtb", std::string("\x05\x06", 2));
  EXPECT_EQ(f.ReadScript(GetPathRing().MakeDataPath("chr/e0102.mtd")), kMotionScrBinary);
  EXPECT_EQ(f.bufferLength, 2u);
  f.Release();
}

TEST_F(MotionScriptTest, MapFilesComeFromTheRecordAndAFullPoolGivesNone) {
  dir.Write("chr/e0101.mtb", std::string("\x01", 1));
  ASSERT_NE(Pooled("chr/pc01.mtd"), nullptr);
  ASSERT_NE(Pooled("chr/pc02.mtd"), nullptr);
  ASSERT_NE(Pooled("chr/pc03.mtd"), nullptr);
  // Whatever the pool holds at this moment counts as a system file, so the snapshot has to come
  // before the map's record is read.
  SnapshotSystemMotionScripts();

  // Three paths into a pool with room for two more.
  ASSERT_TRUE(ReadRecord(ArbWriter().MotionScripts({"chr/e0101.mtd", "chr/e0102.mtd", "chr/e0103.mtd"}), true));
  ArgData& arg = main.argData;
  ASSERT_EQ(arg.motionCount, 3);
  EXPECT_STREQ(arg.motionPaths[2], "chr/e0103.mtd");
  ASSERT_NE(arg.motionScripts[0], nullptr);
  EXPECT_EQ(arg.motionScripts[0]->state, kMotionScrBinary);
  EXPECT_STREQ(arg.motionScripts[1]->name, "e0102");
  EXPECT_EQ(arg.motionScripts[1]->state, -1) << "missing file";
  // The path is kept although there is no object for it, so anyone walking the list by motionCount
  // must expect a null entry.
  EXPECT_EQ(arg.motionScripts[2], nullptr) << "the pool was full";
  EXPECT_EQ(MotionScrPool.count, 5u);

  // A reload copies the paths and makes no files.
  ASSERT_TRUE(ReadRecord(ArbWriter().MotionScripts({"chr/x.mtd", "chr/y.mtd", "chr/z.mtd"}), false));
  EXPECT_STREQ(arg.motionPaths[0], "chr/x.mtd");
  EXPECT_EQ(MotionScrPool.count, 5u);
  // After a reload the paths and the objects no longer match: path 0 is now x.mtd while object 0
  // is still e0101.
  EXPECT_STREQ(arg.motionScripts[0]->name, "e0101");

  // The release skips the path with no file and leaves the system files.
  EXPECT_EQ(arg.Release(), 1);
  EXPECT_EQ(arg.motionScripts, nullptr);
  EXPECT_EQ(arg.motionPaths, nullptr);
  EXPECT_EQ(arg.motionCount, 0);
  EXPECT_EQ(PoolNames(), (std::vector<std::string>{"pc01", "pc02", "pc03"}));
}

// The cases are written as raw records: the tag, a 32-bit count, then each path with its length in
// front. A count of -1 in the table means the read fails and motionCount is not checked.
TEST_F(MotionScriptTest, RecordCountsAndLengthsAreChecked) {
  struct Case {
    const char* what;
    ArbWriter file;
    bool fits;
    int32_t count;
  };
  const std::string longPath(40, 'a');
  std::vector<Case> cases;
  cases.push_back({"no paths", ArbWriter().MotionScripts({}), true, 0});
  // The count is read as signed, so this is -1; it passes as a record without paths and is not
  // taken for a huge number.
  cases.push_back({"a negative count", ArbWriter().U16(0x400A).U32(0xFFFFFFFF), true, 0});
  // The count is far beyond what the remaining bytes could hold, so the record is refused.
  cases.push_back({"more paths than the file holds", ArbWriter().U16(0x400A).U32(1000).Str("chr/a.mtd"), false, -1});
  cases.push_back({"a path cut by the end", ArbWriter().U16(0x400A).U32(1).RawStr(20, "chr/a.mtd"), false, -1});
  cases.push_back({"a path of length 0", ArbWriter().U16(0x400A).U32(1).RawStr(0, "").U32(0), false, -1});
  // The zeros that follow lie outside the stated length of 4. A check that ran on past the length
  // would find one there and wrongly accept the path.
  cases.push_back({"a path without its zero", ArbWriter().U16(0x400A).U32(1).RawStr(4, "abcd").U32(0), false, -1});
  cases.push_back({"a path longer than its slot", ArbWriter().MotionScripts({longPath}), true, 1});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadRecord(c.file, true), c.fits);
    if (c.count >= 0) {
      EXPECT_EQ(main.argData.motionCount, c.count);
    }
    if (c.count == 1) {
      // A slot holds 32 characters with the closing zero, so 31 of the 40 remain.
      EXPECT_EQ(std::string(main.argData.motionPaths[0]), longPath.substr(0, 31));
    }
    // Released after refused records too, to show that a read which stops halfway leaves nothing
    // behind in the pool.
    main.argData.Release();
    EXPECT_EQ(MotionScrPool.count, 0u);
  }
}

TEST_F(MotionScriptTest, ThePurgeKeepsTheSystemNames) {
  // A 16-character name is cut to the 15 a system slot holds; the purge
  // still knows it.
  ASSERT_NE(Pooled("chr/pc01.mtd"), nullptr);
  ASSERT_NE(Pooled("chr/abcdefghijklmnop.mtd"), nullptr);
  SnapshotSystemMotionScripts();

  ASSERT_NE(Pooled("map/e0101.mtd"), nullptr);
  // The purge goes by name and not by object, so this file survives it although it was added after
  // the snapshot.
  ASSERT_NE(Pooled("map/pc01.mtd"), nullptr) << "a map file named like a system one";
  PurgeMapMotionScripts();
  EXPECT_EQ(PoolNames(), (std::vector<std::string>{"pc01", "abcdefghijklmno", "pc01"}));

  // Two neighbours to remove both go.
  ASSERT_NE(Pooled("map/e3.mtd"), nullptr);
  // Removing an item moves the later ones down a place. A loop that stepped on after each removal
  // would pass over e4 once e3 was gone.
  ASSERT_NE(Pooled("map/e4.mtd"), nullptr);
  // No new snapshot is taken: the first purge leaves the list of system names intact for later
  // ones.
  PurgeMapMotionScripts();
  EXPECT_EQ(PoolNames(), (std::vector<std::string>{"pc01", "abcdefghijklmno", "pc01"}));
}

}  // namespace
