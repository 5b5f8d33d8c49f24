// Reading a map's arrangement: each record's effect on the map record and
// the scene, a new map against a reload of the same one, and damaged files
// that end the walk cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/file/bad_data.h"
#include "core/file/file_system.h"
#include "field/arrangement.h"
#include "field/event_box.h"
#include "field/group_obj.h"
#include "field/map_model.h"
#include "field/motion_scr.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/paths.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/arb_writer.h"
#include "tests/support/queued_events.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trigger_file_writer.h"

namespace {

// Data paths lead to a temporary folder; the map is "m01".
class ArrangementTest : public ActorTest {
protected:
  // The old base folder is read before the temporary one replaces it, because TearDown() puts it
  // back. The group pool has room for just two objects, which
  // ANewMapMakesItsTablesAndAReloadRefreshesThem uses by asking for three.
  void SetUp() override {
    ActorTest::SetUp();
    FileSystemInit();
    previousBase_ = GetPathRing().BaseFolder();
    ASSERT_TRUE(GetPathRing().SetBaseFolder(dir.Path().c_str()));
    ASSERT_TRUE(GroupObjPool.Create(2, "GroupObj", kPoolBack));
    ASSERT_TRUE(MotionScrPool.Create(8, "CMotScrMgr", kPoolBelow));
  }
  // Undoes SetUp() in reverse. Release() comes first because it takes group objects out of the
  // pool one by one, so the pool must still exist. The base class goes last, once nothing of the
  // map is held.
  void TearDown() override {
    Release();
    GroupObjPool.Clear();
    MotionScrPool.Clear();
    GetPathRing().SetBaseFolder(previousBase_.c_str());
    FileSystemExit();
    ActorTest::TearDown();
  }
  // Gives back what a read left in the scene. Tests also call it between cases, so it has to work
  // on a scene that holds little or nothing as well as on a full one.
  void Release() {
    main.argData.Release();
    ReleaseMapModel(&main, main.mapRecord.name);
    FreeNodeSets(main.mapRecord);
    ReleaseCountedTable(main.entryPoints);
    ReleaseCountedTable(main.evBox);
    main.pops.FreeRandomPops();
    while (GroupObjPool.count > 0) GroupObjPool.Remove(GroupObjPool.items[0]);
  }
  // Writes the bytes as map/NAME/NAME.arb below the temporary folder and reads that file back,
  // replacing an earlier file of the same name. Passes on the result of ReadArb(): 1 for a file
  // read through, 0 for one refused.
  int32_t Read(const std::vector<uint8_t>& bytes, const char* name = "m01") {
    const std::string relative = std::string("map/") + name + "/" + name + ".arb";
    dir.Write(relative, bytes);
    return ReadArb(main.argData, (dir / relative).c_str(), &game);
  }
  int32_t Read(const ArbWriter& file) { return Read(file.Bytes()); }
  // Marks the map "m01" as the one held, so that reading it is a reload.
  void HoldMap() { std::strcpy(main.mapRecord.name, "m01"); }

  TempDir dir;

private:
  // Base folder that was set before the test. The path ring outlives the fixture, so a later test
  // would otherwise look in this test's folder.
  std::string previousBase_;
};

TEST_F(ArrangementTest, RecordsFillTheMapRecordAndTheScene) {
  ArbMapInfo info;
  info.number = 12;
  info.worldX = 0x12345;  // the low 16 bits are kept, signed
  info.worldY = -7;
  info.frameWord = 9;
  info.vectors[4][2] = 2.5f;
  // Starting values that differ from what the file sets, so that the checks below can only pass if
  // the records took effect.
  game.PendingBgm = -1;
  main.ArbDefaultGroundKind = 1;
  ArbWriter file;
  // The two empty records, 0x400B and 0x1234, stand before the ground kind and the arrival event.
  // Those two still taking effect shows that the walk passes over a record it does nothing with
  // and finds the next one.
  file.MapInfo(info)
      .ReferencePoints(1, 2, 3, 4, 5, 6)
      .ClipFar(900.0f)
      .Shadow(1.0f, 2.0f)
      .Fog(1, {{0.1f, 0.2f, 0.3f, 10, 100}, {}, {}, {0.7f, 0.8f, 0.9f, 40, 400}})
      .Flags({5, 7})
      .Music(0x10012)
      .Empty(0x400B)
      .Empty(0x1234)
      .GroundKind(3)
      .Arrival("ev01:start")
      .End();
  ASSERT_EQ(Read(file), 1);
  EXPECT_EQ(main.argData.loadState, 99999999);
  const MapRecord& map = main.mapRecord;
  EXPECT_EQ(main.mapNumber, 12);
  // 0x12345 cut to 16 bits is 0x2345. Its top bit is clear, so it stays positive, while -7 keeps
  // its sign.
  EXPECT_EQ(main.worldMapWords[0], 0x2345);
  EXPECT_EQ(main.worldMapWords[1], -7);
  EXPECT_EQ(map.frameWord, 9);
  EXPECT_EQ(map.mapVectors[4].z, 2.5f);
  EXPECT_EQ(map.mapVectors[4].w, 1.0f);
  EXPECT_EQ(map.referenceB.x, 4.0f);
  EXPECT_EQ(map.referenceA.w, 1.0f);
  // The file gives only the far distance; the near one is expected to be 0.5 beside it.
  EXPECT_EQ(main.camera.current.nearZ, 0.5f);
  EXPECT_EQ(main.camera.current.farZ, 900.0f);
  EXPECT_EQ(map.shadowStart, 16.0f) << "the shadow record's payload is not used";
  EXPECT_EQ(map.shadowEnd, 200.0f);
  EXPECT_EQ(main.camera.shadowEnd, 200.0f);
  EXPECT_EQ(main.camera.shadowScale, 1.0f);
  EXPECT_EQ(map.fogMode, 1);
  EXPECT_EQ(map.fogColours[0].y, 0.2f);
  EXPECT_EQ(map.fogColours[3].w, 1.0f);
  // Each fog phase is written as red, green, blue, near, far, so phase 3 has near 40 and phase 0
  // has far 100.
  EXPECT_EQ(map.fogNear[3], 40.0f);
  EXPECT_EQ(map.fogFar[0], 100.0f);
  EXPECT_EQ(game.flags.GetFlag(5), 1u);
  EXPECT_EQ(game.flags.GetFlag(7), 1u);
  // The record holds 0x10012, and only 0x12 of it arrives.
  EXPECT_EQ(game.PendingBgm, 0x12);
  EXPECT_EQ(main.ArbDefaultGroundKind, 3);
  EXPECT_EQ(QueuedEvents(game), (std::vector<std::string>{"ev01:start"}));
}

TEST_F(ArrangementTest, FrameFlagChoosesTheMinimapFrameOrTheWorldPosition) {
  for (uint32_t flag : {0u, 1u}) {
    SCOPED_TRACE(flag);
    // Both passes share one scene. Without this reset the frame filled in by the flag 0 pass would
    // still be there when the flag 1 pass expects 0.
    main.mapRecord = MapRecord{};
    main.worldMapPos[0] = main.worldMapPos[1] = -1.0f;
    ArbMapInfo info;
    info.worldX = 30;
    info.worldY = -40;
    info.frameFlag = flag;
    ASSERT_EQ(Read(ArbWriter().MapInfo(info).End()), 1);
    const int32_t* frame = main.mapRecord.minimapFrame;
    if (flag == 0) {
      // The last two numbers are minus half of the first two: 2300 goes with -1150, and 1300 with
      // -650.
      EXPECT_EQ(std::vector<int32_t>(frame, frame + 4), (std::vector<int32_t>{2300, 1300, -1150, -650}));
      EXPECT_EQ(main.worldMapPos[0], -1.0f);
    } else {
      EXPECT_EQ(frame[0], 0);
      EXPECT_EQ(main.worldMapPos[0], 30.0f);
      EXPECT_EQ(main.worldMapPos[1], -40.0f);
    }
  }
}

TEST_F(ArrangementTest, RecordEdges) {
  // One row of the table: write adds the records, before prepares the scene just ahead of the
  // read, and check runs after it. Only before may be null; check is called without a test.
  struct Case {
    const char* what;
    std::function<void(ArbWriter&)> write;
    std::function<void()> before;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"reference points below -200000 are not set", [](ArbWriter& f) { f.ReferencePoints(-200001, 0, 0, 1, 1, 1); },
       nullptr,
       [&] {
         // A w of 0 marks a point as not set, and 1 as set. Here one coordinate of the first point
         // is out of range, yet the second point, a plain 1, 1, 1, is left unset too.
         EXPECT_EQ(main.mapRecord.referenceA.w, 0.0f);
         EXPECT_EQ(main.mapRecord.referenceB.w, 0.0f);
       }},
      {"reference points at -200000 are set", [](ArbWriter& f) { f.ReferencePoints(-200000, 0, 0, 1, 1, 1); },
       nullptr, [&] { EXPECT_EQ(main.mapRecord.referenceA.w, 1.0f); }},
      {"fog of mode 0 is the mode word alone", [](ArbWriter& f) { f.Fog(0, {}).GroundKind(5); }, nullptr,
       [&] {
         // The ground kind behind the fog record tests the record's length. If mode 0 were read as
         // having four phases, the walk would run past the next record and the kind would stay 1.
         EXPECT_EQ(main.mapRecord.fogMode, 0);
         EXPECT_EQ(main.ArbDefaultGroundKind, 5);
       }},
      {"fog of any other mode has four phases",
       [](ArbWriter& f) { f.Fog(7, {{}, {}, {0, 0, 0, 3, 4}, {}}).GroundKind(5); }, nullptr,
       [&] {
         EXPECT_EQ(main.mapRecord.fogMode, 7);
         EXPECT_EQ(main.mapRecord.fogFar[2], 4.0f);
         EXPECT_EQ(main.ArbDefaultGroundKind, 5);
       }},
      {"music under the music lock", [](ArbWriter& f) { f.Music(33); },
       [&] {
         game.PendingBgm = -1;
         game.flags.words[451] = 1;
       },
       [&] { EXPECT_EQ(game.PendingBgm, -1); }},
      {"music without the lock", [](ArbWriter& f) { f.Music(33); },
       [&] {
         // The case before set this word to 1, so the lock has to be taken off here.
         game.PendingBgm = -1;
         game.flags.words[451] = 0;
       },
       [&] { EXPECT_EQ(game.PendingBgm, 33); }},
      {"an arrival event without ':' queues nothing", [](ArbWriter& f) { f.Arrival("ev01start"); }, nullptr,
       [&] { EXPECT_TRUE(QueuedEvents(game).empty()); }},
      {"the light record removes lights made before it", [](ArbWriter& f) { f.PointLights(0x00FF3300); },
       [&] { main.pointLights.Add("lamp"); },
       [&] {
         EXPECT_EQ(main.pointLights.Find("lamp"), -1);
         EXPECT_EQ(main.pointLights.Count(), 0);
       }},
      {"a file without its end record stops at its end", [](ArbWriter& f) { f.GroundKind(9); }, nullptr,
       [&] { EXPECT_EQ(main.ArbDefaultGroundKind, 9); }},
      {"records after the end record are not read", [](ArbWriter& f) { f.End().GroundKind(9); }, nullptr,
       [&] { EXPECT_EQ(main.ArbDefaultGroundKind, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No case writes a ground kind of 1, so a 1 after the read means that no ground kind record
    // was reached.
    main.ArbDefaultGroundKind = 1;
    if (c.before) c.before();
    ArbWriter file;
    c.write(file);
    ASSERT_EQ(Read(file), 1);
    c.check();
    Release();
    // The pending event belongs to the game and not to the map, so it is cleared apart from
    // Release() to keep cases from affecting each other.
    game.eventPending = 0;
  }
}

TEST_F(ArrangementTest, ANewMapMakesItsTablesAndAReloadRefreshesThem) {
  EntrySpec gate;
  gate.name = "gate";
  dir.Write("map/entry/m01.ent", EntFile({gate}));
  EventBoxSpec box;
  box.name = "box";
  dir.Write("map/m01/m01.evb", EvbFile({box}));
  ArbWriter file;
  // Three prop groups are asked for while the pool holds two. The third finds no room, and the
  // read still returns 1.
  file.Model("gone.it3", "-", 1, 2, 3)
      .NodeSets({{"a", {1, 2, 3, 4}}, {"b", {5, 6, 7, 8}}})
      .PropGroups({"g1", "g2", "g3"})
      .End();

  ASSERT_EQ(Read(file), 1);
  EXPECT_EQ(main.mapRecord.models[0], nullptr) << "the model file is missing";
  EXPECT_EQ(main.entryPoints.count, 1);
  EXPECT_EQ(main.evBox.count, 1);
  EXPECT_EQ(main.mapRecord.nodeSetCount, 2);
  ASSERT_NE(main.mapRecord.nodeSets, nullptr);
  EXPECT_EQ(main.mapRecord.nodeSets[0], nullptr) << "no model: the names are not found";
  // The file gives no zero byte for either set, so a 0 here shows that the bytes of a set whose
  // name is not found are not taken over.
  EXPECT_EQ(main.mapRecord.nodeSetBytes[3][1], 0);
  ASSERT_EQ(GroupObjPool.count, 2u) << "the pool of two is full";
  EXPECT_EQ(static_cast<GroupObj*>(GroupObjPool.items[1])->viewRange, 120);

  // The same map again: entries reread, boxes kept with their entered
  // words cleared, no node sets or groups made.
  HoldMap();
  ModelNode** sets = main.mapRecord.nodeSets;
  main.evBox.records[0].entered = 1;
  // Both files now hold two records instead of one. The entry count rising to 2 shows a reread,
  // and the box count staying at 1 shows that the first boxes were kept.
  dir.Write("map/entry/m01.ent", EntFile({gate, gate}));
  dir.Write("map/m01/m01.evb", EvbFile({box, box}));
  ASSERT_EQ(Read(file), 1);
  EXPECT_EQ(main.entryPoints.count, 2);
  EXPECT_EQ(main.evBox.count, 1);
  EXPECT_EQ(main.evBox.records[0].entered, 0u);
  EXPECT_EQ(main.mapRecord.nodeSets, sets);
  EXPECT_EQ(GroupObjPool.count, 2u);
}

// Each pop record makes a fresh group block; the groups an earlier record or
// read made are given back first, so a reload or a second record leaves
// nothing behind (the fixture checks the arena).
TEST_F(ArrangementTest, PopRecordsGiveBackTheGroupsMadeBefore) {
  ArbPopEntry pop;
  pop.names[0] = "nobody";
  pop.words[2] = 2;
  pop.words[4] = 3;
  main.pops.owner = &main;  // as the scene's start sets it
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"a reload of the same map", [&] { HoldMap(); }},
      {"a second read as a new map", nullptr},
  };
  for (const auto& [what, between] : cases) {
    SCOPED_TRACE(what);
    ArbWriter file;
    file.PopEntries({pop, pop}).End();
    ASSERT_EQ(Read(file), 1);
    ASSERT_EQ(main.pops.groupCount, 2);
    EXPECT_EQ(main.pops.groups[1].size, 3);
    if (between) between();
    ArbWriter twice;
    // Two records of one entry each: a count of 2 afterwards would mean that the second record had
    // added to the first instead of replacing it.
    twice.PopEntries({pop}).PopEntries({pop}).End();
    ASSERT_EQ(Read(twice), 1);
    EXPECT_EQ(main.pops.groupCount, 1) << "the last record's groups are held";
    EXPECT_EQ(main.pops.groups[0].size, 3);
    Release();
    // HoldMap() set the name in the first case. Left in place, it would turn the next case's reads
    // into reloads.
    main.mapRecord.name[0] = '\0';
  }
}

// A model record whose model cannot be bound empties the map record; the
// node sets a record before it made go with it (the fixture checks the
// arena).
TEST_F(ArrangementTest, AFailedModelAfterNodeSetsFreesThem) {
  for (const char* model : {"gone.it3", "", "../m01.it3"}) {
    SCOPED_TRACE(model);
    ArbWriter file;
    // The node sets come before the model here. With the model first, as in
    // ANewMapMakesItsTablesAndAReloadRefreshesThem, they outlive its failure.
    file.NodeSets({{"a", {1, 2, 3, 4}}}).Model(model, "-", 0, 0, 0).End();
    ASSERT_EQ(Read(file), 1);
    EXPECT_EQ(main.mapRecord.nodeSets, nullptr);
    EXPECT_EQ(main.mapRecord.nodeSetCount, 0);
  }
}

TEST_F(ArrangementTest, AMissingFileReadsNothing) {
  // Starts from the value a finished read leaves, so that the change to -1 is seen.
  main.argData.loadState = 99999999;
  EXPECT_EQ(ReadArb(main.argData, (dir / "map/none/none.arb").c_str(), &game), 0);
  EXPECT_EQ(main.argData.loadState, -1);
  dir.Write("map/m02/m02.arb", ArbWriter().GroundKind(4).Bytes());
  EXPECT_EQ(LoadArg(main.argData, (dir / "map/m02/m02.arg").c_str(), &game), 1) << "the binary twin is read";
  EXPECT_EQ(main.ArbDefaultGroundKind, 4);
}

// Damaged files: every cut of a full file, and counts and lengths that
// the bytes cannot hold, end the walk with nothing left behind; a file that
// ends inside a record is refused and said once, naming the record.
TEST_F(ArrangementTest, DamagedFilesEndTheWalkCleanly) {
  ArbMapInfo info;
  ArbPopEntry pop;
  pop.names[0] = "pop";
  const uint32_t periods[12] = {};
  ArbObject object{0x8, {ArbField::Float(1), ArbField::Int(2), ArbField::String("x"), ArbField::Bare(5)}};
  ArbWriter full;
  full.Model("gone.it3", "", 0, 0, 0)
      .MapInfo(info)
      .ReferencePoints(0, 0, 0, 0, 0, 0)
      .ClipFar(1)
      .Shadow(0, 0)
      .Fog(1, {{}, {}, {}, {}})
      .NodeSets({{"n", {}}})
      .Flags({3})
      .Music(2)
      .MotionScripts({"chr/a.mtd"})
      .PropGroups({"g"})
      .PointLights(0)
      .GroundKind(2)
      .PopParams(periods)
      .PopEntries({pop})
      .Objects({object})
      .Arrival("a:b")
      .End();
  // The first record begins at byte 20, so the cuts start there. The result is not checked because
  // it varies: a cut between two records reads as a file without an end record, which is accepted,
  // while a cut inside a record is refused.
  for (size_t n = 20; n < full.Size(); ++n) {
    SCOPED_TRACE(n);
    Read(full.Cut(n));
    Release();
    game.eventPending = 0;
  }
  // The map information record (tag 0x4002) cut after its first 4 bytes.
  ASSERT_EQ(Read(ArbWriter().MapInfo(info).Cut(26), "cut"), 0);
  char line[256];
  ASSERT_TRUE(BadDataLine((dir / "map/cut/cut.arb").c_str(), line, sizeof line));
  EXPECT_TRUE(std::string(line).ends_with("cut.arb: record 0 (tag 0x4002) at byte 20 does not fit the file")) << line;
  Release();

  // Some sizes are chosen to overflow: 0x40000000 times 4 is 2^32, which is 0 in 32 bits, and
  // 0xFFFFFFF0 plus 16 wraps to 0 as well. The length of a string counts its closing zero, so 0 is
  // too short for any string, and 3 for "a:b" leaves no room for the zero.
  const std::vector<std::pair<const char*, ArbWriter>> cases = {
      {"node sets beyond the file", ArbWriter().U16(0x4007).U32(0x10000000).Str("n")},
      {"flags beyond the file", ArbWriter().U16(0x4008).U32(0x40000000)},
      {"prop groups beyond the file", ArbWriter().U16(0x400C).U32(0x7FFFFFFF).Str("g")},
      {"pop entries beyond the file", ArbWriter().U16(0x4010).U32(0xFFFFFFFF)},
      {"a string of length 0", ArbWriter().U16(0x4014).RawStr(0, "").GroundKind(6)},
      {"a string longer than the file", ArbWriter().U16(0x4014).RawStr(0xFFFFFFF0, "a:b")},
      {"a string without its zero", ArbWriter().U16(0x4014).RawStr(3, "a:b").GroundKind(6)},
      {"an object string longer than the file", ArbWriter().U16(0x4011).U16(0x4012).U32(8).U32(1).U16(0x7FFF).U32(99)},
      {"an object with more fields than the file", ArbWriter().U16(0x4011).U16(0x4012).U32(8).U32(0xFFFFFFFF)},
  };
  for (const auto& [what, file] : cases) {
    SCOPED_TRACE(what);
    main.ArbDefaultGroundKind = 1;
    ASSERT_EQ(Read(file), 0);
    // Two of the string cases have a ground kind of 6 behind the bad string, which would show here
    // if the walk had gone on.
    EXPECT_EQ(main.ArbDefaultGroundKind, 1) << "the walk ended at the damaged record";
    EXPECT_TRUE(QueuedEvents(game).empty());
    Release();
  }
}

}  // namespace
