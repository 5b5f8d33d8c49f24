// Map markers, the explored area with the world map's trail, and the map
// record's set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "actor/char_mgr.h"
#include "game/maps/explored_map_image.h"
#include "tests/game/scene/work_area_fixture.h"
#include "tests/support/fake_char.h"
#include "tests/support/map_marker_record.h"
#include "model/model_release.h"
#include "graphics/texture/tex_mgr.h"
#include "tests/support/model_nodes.h"

namespace {

// Exercises map markers, the explored-cell bitmap, the leader's trail and the map record's set-up
// on the work area's shared state. A test sets the map record, the offset flags and the leader's
// position, calls AddMapMarker, UpdateExploration or SetupMapRecord, and then reads the tables and
// bits back directly. World-map cells start at bit 0; field grids follow at bit 368 * 208 = 76544,
// with 1024 bits between one exploration index and the next. The derived fixture adds node trees
// for the record's set-up, which it releases before the base teardown.
class ExplorationTest : public WorkAreaTest {
protected:
  void SetUp() override {
    WorkAreaTest::SetUp();
    // 0xFF marks an unused queue slot, so a test can tell an untouched entry from a queued
    // achievement.
    std::memset(game.achievementQueue, 0xFF, sizeof game.achievementQueue);
    std::strcpy(main.mapRecord.name, "abcdefghij");
    PackMapKey("abcdefghij", reinterpret_cast<uint32_t*>(main.mapRecord.areaPair));
    game.ControlledCharacter = &leader_;
  }
  void TearDown() override {
    game.ControlledCharacter = nullptr;
    // Entries may still point at characters local to a test body, which are already destroyed when
    // TearDown runs.
    for (PartyCharacterSlot& e : game.partyChars.entries) e.character = nullptr;
    WorkAreaTest::TearDown();
  }

  void SetOffset(int32_t x, int32_t y) {
    // The flag words are unsigned, so a negative offset is kept as its bit pattern and has to be
    // read back as signed.
    game.flags.words[kMapOffsetXFlag] = static_cast<uint32_t>(x);
    game.flags.words[kMapOffsetYFlag] = static_cast<uint32_t>(y);
  }
  void StandAt(float x, float y) { leader_.SetPos(x, y, 0.0f); }
  bool Bit(int64_t bit) const { return ExploredBit(main.ExploreMask, bit); }
  int64_t CountBits() const {
    int64_t n = 0;
    // Counts over the whole bitmap rather than one grid, so a bit set in the wrong place also
    // upsets an expected total.
    for (uint8_t byte : main.ExploreMask) n += __builtin_popcount(byte);
    return n;
  }
  // The set cells of one world-map row.
  int32_t WorldRowWidth(int32_t row) const {
    int32_t n = 0;
    for (int32_t c = 0; c < kWorldMapPixelsWide; ++c) n += Bit(int64_t{row} * kWorldMapPixelsWide + c) ? 1 : 0;
    return n;
  }

  FakeChar leader_;
};


// A third of the offset is added to x and taken from y, so the query at (100, 50) looks for (90,
// 40). With sub-id -1, kind, id, place and map key must all fit, and a zero key fits every map.
// With sub-id 7, the id, place and key are ignored, and there is no falling back to them when the
// sub-id differs.
TEST_F(ExplorationTest, FindMapMarkerMatchesBySubIdOrByIdAndPlace) {
  // Offsets divide toward zero: -31 / 3 is -10, 32 / 3 is 10.
  SetOffset(-31, 32);
  const uint32_t k0 = static_cast<uint32_t>(main.mapRecord.areaPair[0]);
  const uint32_t k1 = static_cast<uint32_t>(main.mapRecord.areaPair[1]);
  const struct {
    const char* what;
    MapMarker marker;
    int32_t subId;
    int32_t expected;
  } cases[] = {
      {"id and place on this map", MakeMapMarker(5, 3, 90, 40, 77, k0, k1), -1, 0},
      {"id and place, every map", MakeMapMarker(5, 3, 90, 40, 77, 0, 0), -1, 0},
      {"another map's marker", MakeMapMarker(5, 3, 90, 40, 77, k0 + 1, k1), -1, -1},
      {"place with the offset floored", MakeMapMarker(5, 3, 89, 40, 77, k0, k1), -1, -1},
      {"other id", MakeMapMarker(5, 3, 90, 40, 78, k0, k1), -1, -1},
      {"other kind", MakeMapMarker(6, 3, 90, 40, 77, k0, k1), -1, -1},
      {"sub-id anywhere, any map", MakeMapMarker(5, 7, -500, 999, 1, k0 + 9, 4), 7, 0},
      {"sub-id differs", MakeMapMarker(5, 8, 90, 40, 77, k0, k1), 7, -1},
  };
  for (const auto& c : cases) {
    // Emptying the table leaves slot 0 as the only candidate, so the result is its index, 0, or
    // -1.
    std::fill(std::begin(main.mapMarkers), std::end(main.mapMarkers), MapMarker{});
    main.mapMarkers[0] = c.marker;
    EXPECT_EQ(main.FindMapMarker(5, 77, c.subId, 100, 50), c.expected) << c.what;
  }
}

TEST_F(ExplorationTest, AddMapMarkerStoresOnceWithTheKeyAndFillsNoMore) {
  SetOffset(30, -30);
  EXPECT_EQ(main.AddMapMarker(6, 0x123, -1, 10, 20, 1.5f, -2.5f, 99, 0), 1);
  EXPECT_EQ(main.AddMapMarker(6, 0x123, -1, 10, 20, 1.5f, -2.5f, 99, 0), 0) << "the same marker again";
  // A last argument of 1 stores a zero key in place of this map's.
  EXPECT_EQ(main.AddMapMarker(6, 0x124, -1, 10, 20, 0, 0, 0, 1), 1);
  const MapMarker& m = main.mapMarkers[0];
  EXPECT_EQ(m.kind, 6);
  EXPECT_EQ(m.subId, -1);
  // The stored place already includes the offset: 10 + 30 / 3 = 20 and 20 - (-30 / 3) = 30.
  EXPECT_EQ(m.x, 20);
  EXPECT_EQ(m.y, 30);
  EXPECT_EQ(m.id, 0x123u);
  EXPECT_EQ(m.value1, 1.5f);
  EXPECT_EQ(m.value2, -2.5f);
  // The first character is the lowest byte of the word, and "ij" falls outside the eight
  // characters the key holds.
  EXPECT_EQ(m.mapKey[0], 0x64636261u);  // "abcd"
  EXPECT_EQ(m.mapKey[1], 0x68676665u);  // "efgh"
  EXPECT_EQ(m.extra, 99u);
  EXPECT_EQ(main.mapMarkers[1].mapKey[0], 0u) << "no-map markers show on every map";
  EXPECT_EQ(main.mapMarkers[2].kind, 0);

  // Kind 0 marks a free slot, so any other kind fills it. The marker tried next is new, so its 0
  // comes from the full table and not from a duplicate.
  for (int32_t i = 2; i < kMapMarkerCount; ++i) main.mapMarkers[i].kind = 1;
  EXPECT_EQ(main.AddMapMarker(6, 1, -1, 0, 0, 0, 0, 0, 0), 0) << "a full table";
}

TEST_F(ExplorationTest, The286thTreasureMarkerQueuesItsAchievementOnce) {
  // Kinds 2 and 3 count together. Using i as both id and x keeps the markers distinct, which
  // leaves the total one short of 286.
  for (int32_t i = 0; i < 285; ++i) main.AddMapMarker(2 + i % 2, static_cast<uint32_t>(i), -1, i, 0, 0, 0, 0, 0);
  EXPECT_EQ(game.achievementQueue[0], 0xFF);
  main.AddMapMarker(5, 9999, -1, 0, 0, 0, 0, 0, 0);  // other kinds do not count
  EXPECT_EQ(game.achievementQueue[0], 0xFF);
  main.AddMapMarker(2, 9999, -1, 0, 0, 0, 0, 0, 0);
  main.AddMapMarker(3, 10000, -1, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(game.achievementQueue[0], 4);
  EXPECT_EQ(game.achievementQueue[1], 0xFF);
}

TEST_F(ExplorationTest, AreaMarkersExploreTheWorldMapAroundThem) {
  // (62.5, -62.5) is cell (184 + 10, 104 + 10).
  main.AddMapMarker(43, 1, -1, 0, 0, 62.5f, -62.5f, 0, 0);
  // Along the centre row dx may reach 6, as 36 < 42 but 49 is not: 2 * 6 + 1 = 13 cells.
  EXPECT_EQ(WorldRowWidth(114), 13);
  EXPECT_TRUE(Bit(114 * 368 + 194 + 6));
  EXPECT_FALSE(Bit(114 * 368 + 194 + 7));
  EXPECT_EQ(CountBits(), 137);  // the cells with dx^2 + dy^2 < 42
}

TEST_F(ExplorationTest, WorldMapDiscIsNineCellsWideOrThirteenWithTheItem) {
  main.mapRecord.exploreIndex = 0;
  const struct {
    int16_t item;
    int32_t widest;
    int64_t cells;
  } cases[] = {{-1, 9, 61}, {12, 9, 61}, {9999, 13, 137}};
  for (const auto& c : cases) {
    std::memset(main.ExploreMask, 0, sizeof main.ExploreMask);
    main.ActiveFieldItem = c.item;
    StandAt(0.0f, 0.0f);
    main.UpdateExploration();
    // Position (0, 0) is cell (184, 104), so this is the disc's widest row. Going out from it the
    // small disc's rows are 9, 9, 7, 7 and 3 wide: 9 + 2 * (9 + 7 + 7 + 3) = 61.
    EXPECT_EQ(WorldRowWidth(104), c.widest) << c.item;
    EXPECT_EQ(CountBits(), c.cells) << c.item;
  }
}

TEST_F(ExplorationTest, TheOffsetCountsTwiceForTheCentreAndTheWorldPosition) {
  main.mapRecord.exploreIndex = 0;
  SetOffset(50, -25);
  StandAt(12.5f, 0.0f);
  main.UpdateExploration();
  // Centre column 184 + round((100 + 12.5) / 6.25) = 202, row 104 - (-8) = 112.
  EXPECT_TRUE(Bit(112 * 368 + 202));
  EXPECT_TRUE(Bit(112 * 368 + 202 + 4));
  EXPECT_FALSE(Bit(112 * 368 + 202 + 5));
  // The stored position takes the offset once, 50 + 12.5, where the centre took 2 * 50 + 12.5.
  EXPECT_EQ(main.lastWorldPos[0], 62.5f);
  EXPECT_EQ(main.lastWorldPos[1], -25.0f);
}

TEST_F(ExplorationTest, FieldMapGridStartsAtItsIndex) {
  MapRecord& map = main.mapRecord;
  map.exploreIndex = 3;
  map.width = 250;  // 40 cells
  map.height = 125;  // 20 cells
  // The left edge puts x = 0 at column 100 / 6.25 = 16. The top edge is the low-y side: the leader
  // stands 12.5 units, or two cells, from it, hence row 20 - 2.
  map.leftEdge = -100;
  map.topEdge = 50;
  StandAt(-50.0f, 62.5f);
  main.UpdateExploration();
  // Column round(-50 / 6.25) + 16 = 8; row 20 - 10 + 8 = 18.
  const int64_t start = 76544 + 3 * 1024;
  EXPECT_TRUE(Bit(start + 18 * 40 + 8));
  EXPECT_EQ(CountBits(), 3 + 7 + 7 + 9 + 9 + 9);  // rows 14 to 19: the disc is cut at row 20
  EXPECT_EQ(main.LeaderTrailIndex, 0) << "no trail off the world map";
}

TEST_F(ExplorationTest, NothingIsExploredWhileSwitchedOffOrOnAnUnexploredMap) {
  main.mapRecord.exploreIndex = 0;
  // Each of the three calls meets one reason to do nothing while the other two conditions allow
  // exploring, so a lost check would leave a disc at the world's centre.
  game.flags.words[kExploreOffFlag] = 1;
  main.UpdateExploration();
  game.flags.words[kExploreOffFlag] = 0;
  main.mapRecord.exploreIndex = -1;
  main.UpdateExploration();
  main.mapRecord.exploreIndex = 0;
  main.mapRecord.name[0] = '\0';
  main.UpdateExploration();
  EXPECT_EQ(CountBits(), 0);
}

TEST_F(ExplorationTest, LargeGridsStopAtTheEndOfTheBitmap) {
  MapRecord& map = main.mapRecord;
  map.width = 6250;  // 1000 x 1000 cells
  map.height = 6250;
  // Index 1970 starts 30,464 bits before the end; index 3000 past it.
  for (int32_t index : {1970, 3000}) {
    std::memset(main.ExploreMask, 0, sizeof main.ExploreMask);
    map.exploreIndex = index;
    // A step of 25 units is four cells, less than the disc's nine, so neighbouring discs overlap
    // as the leader crosses the grid.
    for (float y = 0; y < 6250; y += 25)
      for (float x = 0; x < 6250; x += 25) {
        StandAt(x, y);
        main.UpdateExploration();
      }
    // Off the world map no trail entry is taken, so a change here would point to bits written past
    // the bitmap.
    EXPECT_EQ(main.LeaderTrail[0][0], 0) << "the field after the bitmap is untouched";
    EXPECT_EQ(main.LeaderTrailIndex, 0);
    if (index == 3000) { EXPECT_EQ(CountBits(), 0); }
    // Index 1970 starts at bit 76544 + 1970 * 1024 = 2,093,824 of 2,097,152. The last byte
    // therefore belongs to the grid's fourth stored row, columns 320 to 327, and must still be
    // filled.
    if (index == 1970) { EXPECT_EQ(main.ExploreMask[kExploredMapBytes - 1], 0xFF); }
  }
}

TEST_F(ExplorationTest, TrailTakesAnEntryEverySixteenUnits) {
  main.mapRecord.exploreIndex = 0;
  for (int32_t tick = 0; tick < 10; ++tick) main.UpdateExploration();
  EXPECT_EQ(main.LeaderTrailIndex, 0) << "standing still";
  // At 16 units the square is exactly 256, which is not enough; a third entry would need x = 51.
  for (int32_t x = 1; x <= 40; ++x) {
    StandAt(static_cast<float>(x), 0.0f);
    main.UpdateExploration();
  }
  // Entries at 17 (17^2 > 256 from 0) and 34 (17 from 17).
  EXPECT_EQ(main.LeaderTrailIndex, 2);
  EXPECT_EQ(main.LeaderTrail[0][0], 17);
  EXPECT_EQ(main.LeaderTrail[1][0], 34);
}

TEST_F(ExplorationTest, TrailWrapsAfterEntry63AndComparesWithIt) {
  main.mapRecord.exploreIndex = 0;
  // The index names the slot the next entry goes into, and the entry before it is the one distance
  // is measured from.
  main.LeaderTrailIndex = 63;
  StandAt(500.0f, -300.0f);
  main.UpdateExploration();
  EXPECT_EQ(main.LeaderTrail[63][0], 500);
  EXPECT_EQ(main.LeaderTrail[63][1], -299);  // -299.5 truncated
  EXPECT_EQ(main.LeaderTrailIndex, 0);
  // Measured from slot 0, still zero, the leader would be far enough away for another entry;
  // measured from slot 63 he has not moved.
  main.UpdateExploration();
  EXPECT_EQ(main.LeaderTrailIndex, 0) << "entry 0 compares with entry 63";
  StandAt(520.0f, -300.0f);
  main.UpdateExploration();
  EXPECT_EQ(main.LeaderTrail[0][0], 520);
  EXPECT_EQ(main.LeaderTrailIndex, 1);
}

// The map's number is its exploration index: 0 the world map, with or
// without a minimap model; a field map needs its minimap model to be
// measured; a number whose grid would start past the 262,144 bytes keeps
// no explored area.
TEST_F(ExplorationTest, TheMapNumberGivesTheExplorationIndex) {
  ModelNode minimap{};
  const struct {
    int32_t number;
    bool minimap;
    int32_t index;
  } rows[] = {{0, false, 0},    {0, true, 0},      {5, true, 5},       {5, false, -1},
              {1973, true, 1973}, {1974, true, -1}, {-3, true, -1}};
  for (const auto& row : rows) {
    main.mapNumber = row.number;
    main.mapRecord.models[2] = row.minimap ? &minimap : nullptr;
    // No row expects 77, so a stale value cannot pass for a result.
    main.mapRecord.exploreIndex = 77;
    // Index 1973 starts at bit 2,096,896, 256 bits before the end, while 1974 would start at
    // 2,097,920, past it.
    main.SetMapExploreIndex();
    EXPECT_EQ(main.mapRecord.exploreIndex, row.index) << row.number << (row.minimap ? " with" : " without");
  }
  main.mapRecord.models[2] = nullptr;
}

// The minimap's model with two boxes below its root.
class SetupMapRecordTest : public ExplorationTest {
protected:
  // No texture manager has published the model tables in this test: the
  // model update must not reach one an earlier test left behind.
  void SetUp() override {
    ExplorationTest::SetUp();
    savedTables_ = g_sharedModelTables;
    g_sharedModelTables = {};
  }
  void TearDown() override {
    g_sharedModelTables = savedTables_;
    for (ModelNode* root : {bounds_, first_}) {
      if (root == nullptr) continue;
      // ReleaseModel needs the root alive, so the root's own memory is freed after it. A test that
      // built no model leaves the pointer null.
      ReleaseModel(root, 0);
      MemFree(root);
    }
    ExplorationTest::TearDown();
  }
  // Needs bounds_ to be set first. The corners are relative to the node, whose position goes into
  // the translation elements 12 to 14.
  void AddBox(const char* name, Vec4 at, Vec4 low, Vec4 high) {
    ModelNode* node = AddNamedChild(bounds_, name);
    node->m_local.m[12] = at.x, node->m_local.m[13] = at.y, node->m_local.m[14] = at.z;
    node->m_bbox[0] = low;
    node->m_bbox[1] = high;
  }
  ModelNode* bounds_ = nullptr;
  ModelNode* first_ = nullptr;
  SharedModelTablesLink savedTables_{};
};

TEST_F(SetupMapRecordTest, BoundsGiveEdgesInFiftiesAndZoomLimits) {
  bounds_ = NewArenaModel("bounds", "bounds");
  AddBox("a", {-20, 30, 1.5f, 0}, {-5, -1, -0.25f, 0}, {5, 1, 0.25f, 0});
  AddBox("b", {100, 95, -3.0f, 0}, {-1, -1, -1, 0}, {1, 4, 2, 0});
  MapRecord& map = main.mapRecord;
  map.models[2] = bounds_;
  map.exploreIndex = 7;
  EXPECT_EQ(main.SetupMapRecord(), 1);
  // The map stands at the origin unturned.
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(map.world.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  // x from -25 - 10 to 101 + 10, y from 29 - 10 to 99 + 10, z from -4 - 1 to 1.75 + 1.
  EXPECT_EQ(map.bounds[0], -35.0f);
  EXPECT_EQ(map.bounds[1], 19.0f);
  EXPECT_EQ(map.bounds[2], 111.0f);
  EXPECT_EQ(map.bounds[3], 109.0f);
  // Edges go down to a multiple of 50: -35 to -50 and 19 to 0. The sizes are then measured from
  // these edges, not from the bounds: 111 + 50 = 161 and 109 - 0 = 109.
  EXPECT_EQ(map.leftEdge, -50);
  EXPECT_EQ(map.topEdge, 0);
  EXPECT_EQ(map.width, 200);   // 161 / 50 rounds up to 4
  EXPECT_EQ(map.height, 150);  // 109 / 50 rounds up to 3
  EXPECT_EQ(map.heightMin, -5);
  EXPECT_EQ(map.heightMax, 3);
  // Set-up drops the old index; SetMapExploreIndex is what derives one from the map's number.
  EXPECT_EQ(map.exploreIndex, -1);
  EXPECT_NE(bounds_->m_attr & kAttrHidden, 0u);
  // The key of the short name's first eight characters.
  EXPECT_EQ(static_cast<uint32_t>(map.areaPair[0]), 0x64636261u);
  EXPECT_EQ(static_cast<uint32_t>(map.areaPair[1]), 0x68676665u);
  // The copy leaves "defghij" behind the terminator, so this also shows that the key stops at the
  // name's end and pads with zeros.
  std::strcpy(map.name, "w1");
  main.SetupMapRecord();
  EXPECT_EQ(static_cast<uint32_t>(map.areaPair[0]), 0x3177u);
  EXPECT_EQ(map.areaPair[1], 0);
}

// A map file's boxes can reach beyond the 32-bit range or be NaN: the edges
// and zoom limits hold at the range's ends instead of overflowing.
TEST_F(SetupMapRecordTest, BoxesBeyondTheIntegerRangeHoldTheEdgesAtItsEnds) {
  bounds_ = NewArenaModel("bounds", "bounds");
  AddBox("far", {0, 0, 0, 0}, {-8e31f, -8e31f, -8e31f, 0}, {8e31f, 8e31f, 8e31f, 0});
  MapRecord& map = main.mapRecord;
  map.models[2] = bounds_;
  EXPECT_EQ(main.SetupMapRecord(), 1);
  EXPECT_EQ(map.leftEdge, INT32_MIN);
  EXPECT_EQ(map.topEdge, INT32_MIN);
  // The distance between the two held edges does not fit 32 bits either, so the size is held as
  // well.
  EXPECT_EQ(map.width, INT32_MAX);
  EXPECT_EQ(map.height, INT32_MAX);
  EXPECT_EQ(map.heightMin, INT32_MIN);
  EXPECT_EQ(map.heightMax, INT32_MAX);
}

TEST_F(SetupMapRecordTest, PartyStandsAtTheEntryTenthsApart) {
  FakeChar members[3];
  for (int32_t m = 0; m < 3; ++m) game.partyChars.entries[m].character = &members[m];
  // A parked member is left where it is but keeps its turn in the spacing: slot 2 still stands 0.2
  // from the entry, not 0.1.
  members[1].SetPos(-60000.0f, 0, 0);  // parked
  main.mapRecord.entryPos = {10, 20, 3, 0};
  main.SetupMapRecord();
  EXPECT_FLOAT_EQ(members[0].GetPos()->x, 10.0f);
  EXPECT_FLOAT_EQ(members[2].GetPos()->x, 10.2f);
  EXPECT_EQ(members[2].GetPos()->y, 20.0f);
  EXPECT_EQ(members[2].GetPos()->z, 3.0f);
  EXPECT_EQ(members[1].GetPos()->x, -60000.0f);

  StandAt(-7, 8);
  // In state 102 the party gathers at the controlled character instead of the entry: -7 + 2 * 0.1
  // = -6.8.
  game.flags.words[kGameStateFlag] = 102;
  main.SetupMapRecord();
  EXPECT_FLOAT_EQ(members[2].GetPos()->x, -6.8f);
  EXPECT_EQ(members[2].GetPos()->y, 8.0f);
}

TEST_F(SetupMapRecordTest, FogsetModelGivesTheFog) {
  main.mapRecord.fog[0] = 1, main.mapRecord.fog[1] = 2, main.mapRecord.fog[2] = 3;
  first_ = NewArenaModel("map0", "map0");
  main.mapRecord.models[0] = first_;
  main.SetupMapRecord();
  EXPECT_EQ(main.fogParams[0], 0.0f);
  // Renaming the same model shows that its name alone decides whether the record's fog values are
  // taken over.
  CopyCut(first_->m_name, "fogset");
  main.SetupMapRecord();
  EXPECT_EQ(main.fogParams[2], 3.0f);
  main.mapRecord.models[0] = nullptr;
}

}  // namespace
