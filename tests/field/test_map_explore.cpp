// The explored-area readers and the map markers' removal.
#include <gtest/gtest.h>

#include <cmath>

#include "field/map_explore.h"
#include "menu/diary_tables.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/map_marker_record.h"

namespace {

// Converts world positions to map pixels, picks icon cells, finds the bounds of the explored area,
// works out collection ratios and removes map markers. The functions read and change the scene's
// main object, so each test writes the explore bits, markers, map record and flag words it needs
// straight into main and game, then checks the result. Mark and Put do those raw writes without
// going through the game's own code.
class MapExploreTest : public GameSceneTest {
protected:
  // Bits are counted from the lowest in each byte: bit 10 is byte 1, mask 0x04.
  void Mark(int64_t bit) { main.ExploreMask[bit >> 3] |= static_cast<uint8_t>(1u << (bit & 7)); }
  // A marker written straight into entry i.
  void Put(int32_t i, int16_t kind, int16_t subId, uint32_t id, int32_t x, int32_t y, uint32_t key0, uint32_t key1) {
    // Put takes the id before the place, but MakeMapMarker takes x and y before the id.
    main.mapMarkers[i] = MakeMapMarker(kind, subId, x, y, id, key0, key1);
  }
};

TEST_F(MapExploreTest, WorldToMapPosConvertsAndClampsByTheFirstRuleThatApplies) {
  struct Case {
    float x, z;
    int32_t clamp;
    int32_t result, px, py;
  };
  // The map is 736 x 416 pixels over 2300 x 1300 units. u is 0.5 + x / 2300 and v is 0.5 - z /
  // 1300, so x 1265 gives 1.05 and is pulled back to 1, pixel 736. Unclamped, x 1610 gives u 1.2,
  // and 1.2 x 736 = 883.2 is cut to 883.
  const Case cases[] = {
      {0.0f, 0.0f, 1, 1, 368, 208},        // the centre
      {1265.0f, 0.0f, 1, 1, 736, 208},     // u 1.05 pulled to the edge
      {1610.0f, 0.0f, 1, 0, 0, 0},         // u 1.2: too far out
      {1610.0f, 0.0f, 0, 1, 883, 208},     // without the clamp anything goes
      {-2300.0f, 715.0f, 1, 1, -368, 0},   // u -0.5, v -0.05: only v is fixed
      {-1150.0f, -650.0f, 1, 1, 0, 416},   // the corner, inside
      {0.0f, -715.0f, 1, 1, 368, 416},     // v 1.05
  };
  for (const Case& c : cases) {
    // Starting from 7 shows that a refused position still writes both outputs, as 0.
    int32_t px = 7, py = 7;
    EXPECT_EQ(WorldToMapPos(c.x, c.z, &px, &py, c.clamp), c.result) << c.x << ", " << c.z;
    EXPECT_EQ(px, c.px) << c.x << ", " << c.z;
    EXPECT_EQ(py, c.py) << c.x << ", " << c.z;
  }
}

TEST_F(MapExploreTest, IconCellsStartTheirSecondRowAtIconOne) {
  struct Case {
    int32_t icon;
    float column, row;
  };
  // The cell number is icon + 7 in rows of eight: -7 is cell 0, 0 is cell 7 at the end of the
  // first row, 1 is cell 8 and 9 is cell 16, the start of the third row.
  for (const Case& c : {Case{9, 0, 2}, Case{-7, 0, 0}, Case{0, 7, 0}, Case{1, 0, 1}, Case{-3, 4, 0}}) {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    GetMapIconUV(-1, c.icon, &u0, &v0, &u1, &v1);
    EXPECT_FLOAT_EQ(u0, c.column / 8.0f) << c.icon;
    EXPECT_FLOAT_EQ(v0, c.row / 8.0f) << c.icon;
    EXPECT_FLOAT_EQ(u1, (c.column + 1) / 8.0f) << c.icon;
    EXPECT_FLOAT_EQ(v1, (c.row + 1) / 8.0f) << c.icon;
  }
}

TEST_F(MapExploreTest, BoundsCoverTheExploredPixelsOrTheStoredCentre) {
  MapRecord& map = main.mapRecord;
  map.exploreIndex = 3;
  map.width = 200;   // 32 pixels
  map.height = 100;  // 16 pixels
  map.leftEdge = -100;
  map.topEdge = -50;
  main.minimapCentre[0] = 10.7f;
  main.minimapCentre[1] = -20.9f;
  float b[4] = {};
  GetExploredViewBounds(&main, b);
  EXPECT_EQ((std::vector<float>{b[0], b[1], b[2], b[3]}), (std::vector<float>{-90, -120, 110, 80}))
      << "nothing explored: 200 x 200 round the centre, truncated";

  // The world field takes the first 368 x 208 = 76544 bits. Other areas follow, 1024 bits for each
  // step of exploreIndex.
  const int64_t start = 76544 + 3 * 1024;
  Mark(start + 2 * 32 + 1);   // column 1, row 2
  Mark(start + 10 * 32 + 30);  // column 30, row 10
  GetExploredViewBounds(&main, b);
  // left floor(6.25 - 100) + 115 = 21, right ceil(187.5 - 100) - 96 = -8:
  // crossed, both (21 - 8) >> 1 = 6. near floor(100 - 68.75 - 50) + 63 = 44,
  // far ceil(100 - 18.75 - 50) - 56 = -24: crossed, (44 - 24) >> 1 = 10.
  EXPECT_EQ((std::vector<float>{b[0], b[1], b[2], b[3]}), (std::vector<float>{6, 10, 6, 10}));

  // The world field: columns 0 and 367 explored, rows 0 and 207.
  map.exploreIndex = 0;
  map.leftEdge = -1150;
  map.topEdge = -650;
  map.height = 1300;
  Mark(0);
  Mark(207 * 368 + 367);
  // Left is floor(0 - 1150) + 115 = -1035 and right is ceil(2293.75 - 1150) - 96 = 1048. Near is
  // floor(1300 - 1300 - 650) + 63 = -587 and far is ceil(1300 - 6.25 - 650) - 56 = 588. Nothing
  // crosses, so no middle is taken.
  GetExploredViewBounds(&main, b);
  EXPECT_EQ((std::vector<float>{b[0], b[1], b[2], b[3]}), (std::vector<float>{-1035, -587, 1048, 588}));
}

// An area whose region runs past the image's end reads those bits as
// unexplored instead of reading past the buffer.
TEST_F(MapExploreTest, BoundsOfAnAreaPastTheImageEndReadNoFurther) {
  MapRecord& map = main.mapRecord;
  map.exploreIndex = 1973;  // starts 256 bits before the end
  map.width = 6250;         // 1000 x 1000 pixels
  map.height = 6250;
  main.minimapCentre[0] = main.minimapCentre[1] = 0.0f;
  for (uint8_t& byte : main.ExploreMask) byte = 0;
  float b[4] = {};
  GetExploredViewBounds(&main, b);
  EXPECT_EQ((std::vector<float>{b[0], b[1], b[2], b[3]}), (std::vector<float>{-100, -100, 100, 100}));
  Mark(76544 + 1973 * 1024 + 5);    // row 0, columns 5
  Mark(76544 + 1973 * 1024 + 200);  // and 200
  GetExploredViewBounds(&main, b);
  // Column 5 starts at 5 x 6.25 = 31.25, rounded down to 31, and column 200 at 1250. The region's
  // left edge is 0 here.
  EXPECT_EQ(b[0], 31 + 115);
  EXPECT_EQ(b[2], 1250 - 96);
}

TEST_F(MapExploreTest, CollectionRatiosCountTheirTables) {
  EXPECT_EQ(GetMaterialCollectRatio(&main), 1000) << "an empty material library";
  EXPECT_EQ(GetMonsterRecordRatio(&main), 1000) << "an empty monster library";
  EXPECT_EQ(GetGatherPointRatio(&main), 0);
  EXPECT_EQ(GetCollectRatio(&main), 0);

  // Entries with id -1 are not counted. That leaves three materials with one obtained, 1000 / 3 =
  // 333, and two monsters with one killed, 500.
  MaterialEntry materials[] = {{-1, "", "", ""}, {5, "", "", ""}, {6, "", "", ""}, {7, "", "", ""}};
  MonsterEntry monsters[3] = {};
  monsters[0].id = -1;
  monsters[1].id = 0x100000 + 4;
  monsters[2].id = 0x100000 + 300;  // beyond the kill counters: never killed
  game.diary.materials = materials;
  game.diary.materialCount = 4;
  game.diary.monsters = monsters;
  game.diary.monsterCount = 3;
  main.obtained.Set(6);
  main.MonsterKillCount[4] = 1;
  EXPECT_EQ(GetMaterialCollectRatio(&main), 333);
  EXPECT_EQ(GetMonsterRecordRatio(&main), 500);
  // The tables are local arrays, so the diary must let go of them before the test returns.
  game.diary.materials = nullptr;
  game.diary.monsters = nullptr;
  game.diary.materialCount = game.diary.monsterCount = 0;

  // The 143 markers of kinds 2 and 3 count as half of 286, which is 500. The marker of kind 1
  // added after them must not change that.
  for (int32_t i = 0; i < 143; ++i) Put(i, static_cast<int16_t>(2 + i % 2), -1, 0, 0, 0, 0, 0);
  Put(143, 1, -1, 0, 0, 0, 0, 0);
  EXPECT_EQ(GetGatherPointRatio(&main), 500);
  // Nine flags of the 36 from 1301 to 1336 give 9 x 1000 / 36 = 250. Flags 1300 and 1337, just
  // outside, are set too and must not count.
  for (uint32_t flag = 1301; flag <= 1309; ++flag) game.flags.words[flag] = 1;
  game.flags.words[1300] = game.flags.words[1337] = 1;
  EXPECT_EQ(GetCollectRatio(&main), 250);
}

TEST_F(MapExploreTest, RemovingMarkersMatchesBySubIdOrByKeyPlaceAndMap) {
  game.flags.words[kMapOffsetXFlag] = 30;                         // x + 10
  game.flags.words[kMapOffsetYFlag] = static_cast<uint32_t>(-30);  // y + 10
  main.mapRecord.areaPair[0] = 11;
  main.mapRecord.areaPair[1] = 22;
  struct Case {
    const char* what;
    int16_t subId;
    uint32_t key0, key1;
    int32_t argSubId;
    bool removed;
  };
  // A sub id other than -1 decides alone: the second row has the right id, place and map and still
  // stays. With -1 the id, place and map keys must all match, and keys 0, 0 stand for every map.
  const Case cases[] = {
      {"by sub id, whatever the key, place and map", 7, 99, 99, 7, true},
      {"another sub id", 8, 11, 22, 7, false},
      {"by key and place on this map", -1, 11, 22, -1, true},
      {"on every map", -1, 0, 0, -1, true},
      {"another map's", -1, 11, 23, -1, false},
  };
  for (const Case& c : cases) {
    // The row with sub id 7 gets another id and another x, so nothing but the sub id can match.
    // The others sit at 15, 16, which is the call's 5, 6 plus the offset of 10.
    Put(5, 3, c.subId, c.subId == 7 ? 1234u : 77u, c.subId == 7 ? 0 : 15, 16, c.key0, c.key1);
    // The pin is on the entry under test, so removing that marker must also drop the pin, to index
    // -2 and position 0.
    main.mapPinIndex = 5;
    main.mapPinPos[0] = main.mapPinPos[1] = 4.0f;
    RemoveMinimapMarker(&main, 3, 77, c.argSubId, 5, 6);
    EXPECT_EQ(main.mapMarkers[5].kind == 0, c.removed) << c.what;
    EXPECT_EQ(main.mapPinIndex, c.removed ? -2 : 5) << c.what;
    EXPECT_EQ(main.mapPinPos[0], c.removed ? 0.0f : 4.0f) << c.what;
  }
  // Entry 5 still holds the last case's marker, but its key belongs to another map, so the calls
  // below leave it alone.
  Put(6, 3, -1, 77, 15, 16, 0, 0);
  main.mapPinIndex = 2;
  RemoveMinimapMarker(&main, 2, 77, -1, 5, 6);
  EXPECT_EQ(main.mapMarkers[6].kind, 3) << "another kind";
  RemoveMinimapMarker(&main, 3, 77, -1, 5, 6);
  EXPECT_EQ(main.mapMarkers[6].kind, 0);
  EXPECT_EQ(main.mapPinIndex, 2) << "a pin on another marker stays";
}

}  // namespace
