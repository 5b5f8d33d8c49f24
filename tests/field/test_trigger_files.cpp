// Reading the entry-point and event-box files: both event-box forms, the
// radius squared, bounded texts, and damaged files leaving empty tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file/file_system.h"
#include "field/ent_base.h"
#include "field/event_box.h"
#include "tests/actor/actor_fixture.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/arena_squeeze.h"
#include "tests/support/fake_char.h"
#include "tests/support/message_box_log.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trigger_file_writer.h"

namespace {

class TriggerFileTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    FileSystemInit();
  }
  // The tables give back their records before the base tear-down checks the arena. Releasing a
  // table that is already empty must do no harm, since some tests have emptied theirs by then.
  void TearDown() override {
    ReleaseCountedTable(entries);
    ReleaseCountedTable(boxes);
    FileSystemExit();
    ActorTest::TearDown();
  }
  // Writing under a name used before replaces that file, which the loops below rely on when they
  // put one form after another in the same place.
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    dir.Write(name, bytes);
    return dir / name;
  }

  TempDir dir;
  EntBase entries;
  EvBox boxes;
};

// Shape 1 takes its radius from sizeX. This is the shape whose radius the loader squares.
EventBoxSpec Cylinder(const std::string& name, float radius) {
  EventBoxSpec b;
  b.name = name;
  b.shape = 1;
  b.sizeX = radius;
  return b;
}

// The height of 2 and the enabled word of the first entry are not set here; they are the spec's
// defaults and pass through the file like the rest.
TEST_F(TriggerFileTest, EntryPointsLoadVerbatim) {
  EntrySpec a;
  a.name = "#M gate";
  a.centre[0] = 1.5f;
  a.centre[2] = -2.0f;
  a.halfX = 4.0f;
  a.angle = 0.25f;
  a.targetMap = "t0102";
  a.targetEntry = 3;
  EntrySpec b;
  // A disabled entry is still loaded and counted, so the indices match the order in the file.
  b.enabled = 0;
  const std::string path = Put("m.ent", EntFile({a, b}));
  ASSERT_EQ(entries.Load(path.c_str()), 1);
  ASSERT_EQ(entries.count, 2);
  const EntryPoint* e = entries.GetEntry(0);
  EXPECT_STREQ(e->name, "#M gate");
  EXPECT_EQ(e->enabled, 1u);
  EXPECT_EQ(e->centre[0], 1.5f);
  EXPECT_EQ(e->centre[2], -2.0f);
  EXPECT_EQ(e->halfX, 4.0f);
  EXPECT_EQ(e->height, 2.0f);
  EXPECT_EQ(e->angle, 0.25f);
  EXPECT_STREQ(e->targetMap, "t0102");
  EXPECT_EQ(e->targetEntry, 3);
  EXPECT_EQ(entries.GetEntry(1)->enabled, 0u);
  // An index equal to the count and a negative one both give null, so callers can pass an index of
  // -1 for "no entry".
  EXPECT_EQ(entries.GetEntry(2), nullptr);
  EXPECT_EQ(entries.GetEntry(-1), nullptr);

  // Loading again frees the old records first (the fixture's arena check).
  ASSERT_EQ(entries.Load(path.c_str()), 1);
  // A release answers 0 and leaves both the count and the pointer cleared, so the tear-down can
  // release the same table again.
  EXPECT_EQ(ReleaseCountedTable(entries), 0);
  EXPECT_EQ(entries.count, 0);
  EXPECT_EQ(entries.records, nullptr);
}

// The older form is a different layout on disk, yet the table built from it must match the current
// one field by field. One set of checks therefore runs over both.
TEST_F(TriggerFileTest, BothEventBoxFormsGiveTheSameRecordsWithRadiiSquared) {
  EventBoxSpec box;
  box.name = "cam_a";
  box.label = "node1";
  box.kind = 12;
  // The word is set to 1 because a zero could not be told from a loader that clears it.
  box.entered = 1;
  box.centre[1] = 7.0f;
  box.sizeX = 3.0f;
  box.sizeY = 2.0f;
  box.height = 5.0f;
  box.angle = 1.0f;
  EventBoxSpec round = Cylinder("round", 3.0f);
  const struct {
    const char* what;
    std::vector<uint8_t> file;
  } forms[] = {{"current", EvbFile({box, round})}, {"older", OldEvbFile({box, round})}};
  // The second pass loads over the table of the first, so the values checked there come from the
  // older file and not from an empty start.
  for (const auto& f : forms) {
    SCOPED_TRACE(f.what);
    ASSERT_EQ(boxes.Load(Put("m.evb", f.file).c_str()), 1);
    ASSERT_EQ(boxes.count, 2);
    const EventBoxRecord& b = boxes.records[0];
    EXPECT_STREQ(b.name, "cam_a");
    EXPECT_STREQ(b.label, "node1");
    EXPECT_EQ(b.kind, 12);
    EXPECT_EQ(b.enabled, 1u);
    EXPECT_EQ(b.entered, 1u) << "a new table starts with the file's entered words";
    EXPECT_EQ(b.centre[1], 7.0f);
    EXPECT_EQ(b.sizeX, 3.0f) << "a box keeps its half extent";
    EXPECT_EQ(b.sizeY, 2.0f);
    EXPECT_EQ(b.height, 5.0f);
    EXPECT_EQ(b.angle, 1.0f);
    // Code that reads sizeX has to look at the shape first: it is a plain half extent for a box
    // but a squared radius for a cylinder.
    EXPECT_EQ(boxes.records[1].sizeX, 9.0f) << "a radius of 3 is held as 9";
  }
}

// A name that fills all 32 bytes of its field loses its last one to the terminator and keeps 31.
// The 16-byte label is kept whole, so the loaded record has room for a terminator behind it.
TEST_F(TriggerFileTest, OlderRecordsCopyTheirTextsBoundedAndTerminated) {
  EventBoxSpec b;
  b.name = std::string(32, 'N');   // no terminator in the file
  b.label = std::string(16, 'L');  // fills the older label field
  ASSERT_EQ(boxes.Load(Put("m.evb", OldEvbFile({b})).c_str()), 1);
  EXPECT_EQ(std::string(boxes.records[0].name), std::string(31, 'N'));
  EXPECT_EQ(std::string(boxes.records[0].label), std::string(16, 'L'));
}

// Every damaged file leaves its table empty with no message box.
TEST_F(TriggerFileTest, DamagedFilesLeaveEmptyTables) {
  EntrySpec e;
  EventBoxSpec b = Cylinder("c", 2.0f);
  // Starts from unchanged hooks and applies one change, so each row that uses it damages a single
  // thing in an otherwise good file.
  auto hooks = [](auto change) {
    TriggerFileHooks h;
    change(h);
    return h;
  };
  // The packed length, a stream declaring one record, one block, then noise.
  const std::vector<uint8_t> badStream = {10, 0, 0, 0, 84, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF};
  // The count of 1 goes in front as a little-endian word. The packed length of 10 matches the ten
  // bytes behind it, so this file passes the length checks and fails only when its stream is
  // unpacked.
  std::vector<uint8_t> entBadStream = {1, 0, 0, 0};
  entBadStream.insert(entBadStream.end(), badStream.begin(), badStream.end());
  // A count of 0 is a good file with nothing in it and answers 1; the damaged rows answer 0. The
  // count must match the unpacked bytes exactly: too few records, too many and a part of one are
  // all refused. The older form's 108-byte row adds 16 bytes to a 92-byte record.
  const struct {
    const char* what;
    bool entryFile;
    std::vector<uint8_t> file;
    int32_t result;
  } cases[] = {
      {"ent: count 0", true, EntFile({}), 1},
      {"ent: empty file", true, {}, 0},
      {"ent: count cut short", true, {1, 0}, 0},
      {"ent: no block", true, EntFile({e}, hooks([](auto& h) { h.truncateTo = 4; })), 0},
      {"ent: count above the records", true, EntFile({e}, hooks([](auto& h) { h.count = 2; })), 0},
      {"ent: records beyond the count", true, EntFile({e, e}, hooks([](auto& h) { h.count = 1; })), 0},
      {"ent: a part record too many", true, EntFile({e}, hooks([](auto& h) { h.extraRecordBytes = {1, 2, 3}; })), 0},
      {"ent: a count no file can hold", true, EntFile({e}, hooks([](auto& h) { h.count = 0xFFFFFFFF; })), 0},
      {"ent: packed size past the end", true, EntFile({e}, hooks([](auto& h) { h.packedSize = 4000; })), 0},
      {"ent: packed size cut", true, EntFile({e}, hooks([](auto& h) { h.packedSize = 6; })), 0},
      {"ent: block cut", true, EntFile({e}, hooks([](auto& h) { h.truncateTo = 20; })), 0},
      {"ent: bad stream", true, entBadStream, 0},
      {"evb: count 0", false, EvbFile({}), 1},
      {"evb: older count 0", false, OldEvbFile({}), 1},
      {"evb: empty file", false, {}, 0},
      {"evb: version 1999 read as the older form", false, EvbFile({b}, hooks([](auto& h) { h.version = 1999; })), 0},
      {"evb: another magic", false, EvbFile({b}, hooks([](auto& h) { h.magic = "MISCEVENTBOY"; })), 0},
      {"evb: header cut", false, EvbFile({b}, hooks([](auto& h) { h.truncateTo = 14; })), 0},
      {"evb: count above the records", false, EvbFile({b}, hooks([](auto& h) { h.count = 2; })), 0},
      {"evb: records beyond the count", false, EvbFile({b, b}, hooks([](auto& h) { h.count = 1; })), 0},
      {"evb: a count no file can hold", false, EvbFile({b}, hooks([](auto& h) { h.count = 0x80000000; })), 0},
      {"evb: packed size past the end", false, EvbFile({b}, hooks([](auto& h) { h.packedSize = 999; })), 0},
      {"evb: block cut", false, EvbFile({b}, hooks([](auto& h) { h.truncateTo = 40; })), 0},
      {"evb older: count above the records", false, OldEvbFile({b}, hooks([](auto& h) { h.count = 2; })), 0},
      {"evb older: 108-byte records", false, OldEvbFile({b}, hooks([](auto& h) { h.extraRecordBytes.resize(16); })),
       0},
      {"evb older: block cut", false, OldEvbFile({b}, hooks([](auto& h) { h.truncateTo = 12; })), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new log for each row. A refused allocation does show a box, as the next test expects, so
    // an empty log also means that an impossible count was turned down before memory was asked
    // for.
    MessageBoxLog shown;
    const std::string path = Put(c.entryFile ? "d.ent" : "d.evb", c.file);
    if (c.entryFile) {
      EXPECT_EQ(entries.Load(path.c_str()), c.result);
      EXPECT_EQ(entries.count, 0);
      EXPECT_EQ(entries.records, nullptr);
    } else {
      EXPECT_EQ(boxes.Load(path.c_str()), c.result);
      EXPECT_EQ(boxes.count, 0);
      EXPECT_EQ(boxes.records, nullptr);
    }
    EXPECT_TRUE(shown.entries.empty());
  }
  // A file that is not there gives the same 0 as a damaged one, so callers cannot tell the two
  // apart from the result.
  EXPECT_EQ(entries.Load((dir / "none.ent").c_str()), 0) << "a missing file";
  EXPECT_EQ(boxes.Load((dir / "none.evb").c_str()), 0);
}

TEST_F(TriggerFileTest, ARefusedAllocationShowsItsBoxAndLeavesTheTableEmpty) {
  std::vector<EntrySpec> many(40);
  std::vector<EventBoxSpec> lots(40);
  // All three files are written before the arena is squeezed, so that only the loads meet the
  // shortage.
  const std::string ent = Put("big.ent", EntFile(many));
  const std::string evb = Put("big.evb", EvbFile(lots));
  const std::string old = Put("old.evb", OldEvbFile(lots));
  MessageBoxLog shown;
  {
    // The squeeze ends with this block, before the results are checked and the fixture is torn
    // down.
    ArenaSqueeze squeeze(1024);
    EXPECT_EQ(entries.Load(ent.c_str()), 0);
    EXPECT_EQ(boxes.Load(evb.c_str()), 0);
    EXPECT_EQ(boxes.Load(old.c_str()), 0);
  }
  EXPECT_EQ(entries.records, nullptr);
  EXPECT_EQ(boxes.records, nullptr);
  // The log keeps the order of the calls. The entry loader has its own text, and the two event-box
  // forms share another.
  EXPECT_EQ(shown.entries, (std::vector<std::string>{"Error|CEBMemory Allocation Failed.",
                                                     "Error|MEBMemory Allocation Failed.",
                                                     "Error|MEBMemory Allocation Failed."}));
}

// The exit check walks a loaded table: the leader inside an exit area
// starts the map change toward the entry's target.
TEST_F(TriggerFileTest, TheExitCheckTakesAnExitOfALoadedTable) {
  // The disabled entry comes first on purpose: the exit is found as index 1, its place in the
  // file, and not as the first among the enabled ones.
  EntrySpec closed;
  closed.enabled = 0;
  closed.targetEntry = 1;
  EntrySpec exit;
  exit.centre[0] = 10.0f;
  exit.angle = 0.5f;
  exit.targetMap = "t0201";
  exit.targetEntry = 4;
  // This is the game's own table, not the fixture's, so the check on the leader can find it. The
  // fixture's tear-down does not release it, and the last line of the test has to.
  ASSERT_EQ(main.entryPoints.Load(Put("m.ent", EntFile({closed, exit})).c_str()), 1);
  auto* leader = new FakeChar("leader");
  leader->kind = 1;
  leader->status.hp = leader->status.maxHp = 10.0f;
  leader->motion.mapCollisionSize = 0.5f;
  game.ControlledCharacter = leader;
  // Both indices start at -1, "none", so the 1 expected later can only have been written by the
  // second check.
  main.ExitEntry = -1;
  main.evBoxIndex = -1;
  leader->CheckEntryPoints(0, 0, nullptr, 0);
  EXPECT_EQ(main.ExitEntry, -1) << "a disabled entry point is no exit";
  leader->SetPos(11.2f, 0.5f, 1.0f);
  leader->CheckEntryPoints(0, 0, nullptr, 0);
  EXPECT_EQ(main.ExitEntry, 1);
  // Finding the exit does more than note its index: the state word changes in the same call, which
  // is what starts the map change.
  EXPECT_EQ(game.GameStateWord, 1);
  EXPECT_STREQ(main.entryPoints.GetEntry(main.ExitEntry)->targetMap, "t0201");
  ReleaseCountedTable(main.entryPoints);
}

}  // namespace
