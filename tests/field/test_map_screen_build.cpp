// What the map screen builds at opening: marker groups, the free list, the
// revealed-area mesh, the cursor bounds and the exploration ratio.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "field/map_screen.h"
#include "graphics/texture/draw_2d.h"
#include "tests/support/game_scene_fixture.h"

namespace {

// The builders run on a screen state held directly by the fixture, with no window opened. Tests
// fill the markers, mask or warp points, call one builder and read the result from the state.
class MapScreenBuildTest : public GameSceneTest {
protected:
  // No window owns this state, so the groups and the mesh are freed here by hand. The item point
  // table is released only if this fixture allocated it.
  void TearDown() override {
    FreeMarkerGroups(&screen);
    MemFree(screen.meshVertices);
    if (ownItemPts_) game.itemPts.Release();
    GameSceneTest::TearDown();
  }
  // A marker with a world position (a non-zero key).
  void World(int32_t i, int16_t kind, float x, float z, uint32_t param = 0) {
    MapMarker& m = main.mapMarkers[i];
    m = MapMarker{};
    m.kind = kind;
    // Any non-zero id marks value1 and value2 as a world position. Place sets it back to 0.
    m.id = 7;
    m.value1 = x;
    m.value2 = z;
    m.extra = param;
  }
  // A place marker with an image position and a world position to group by.
  void Place(int32_t i, int16_t kind, float x, float z, int32_t px = 0, int32_t py = 0) {
    // World clears the whole marker first, so the id and the image position must be written after
    // it. The world position stays in place for the grouping.
    World(i, kind, x, z);
    main.mapMarkers[i].id = 0;
    main.mapMarkers[i].x = px;
    main.mapMarkers[i].y = py;
  }
  // Null means that the place has no group, which is the normal outcome for a place that no marker
  // joined.
  const MarkerGroup* GroupOf(int32_t anchor) const {
    for (int32_t g = 0; g < screen.groupCount; ++g)
      if (screen.groups[g].anchor == anchor) return &screen.groups[g];
    return nullptr;
  }
  std::vector<std::pair<int32_t, int32_t>> Entries(const MarkerGroup& g) const {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < g.entryCount; ++i) out.emplace_back(g.entries[i].type, g.entries[i].value);
    return out;
  }
  void ItemPoints() {
    // A table that is already there is used as it is. This has to be noted before the allocation,
    // because TearDown decides by it.
    ownItemPts_ = game.itemPts.records == nullptr;
    if (ownItemPts_) { ASSERT_TRUE(game.itemPts.Allocate(289, "ItemPt")); }
    game.itemPts.records[3].firstItem = 120;
    game.itemPts.records[3].secondItem = 121;
  }

  MapScreenState screen;
  bool ownItemPts_ = false;
};

// The reach is 64, not included, and it is tested on x and z alike. Markers 1 and 4 lie exactly 64
// away and stay free, while marker 0 at 63.9 joins.
TEST_F(MapScreenBuildTest, MarkersJoinTheNearestPlaceWithinReachOrStayFree) {
  Place(10, 50, 100.0f, 100.0f);
  Place(11, 43, 300.0f, 100.0f);
  Place(12, 44, 280.0f, 100.0f);
  World(0, 2, 163.9f, 100.0f);   // 63.9 away on x: joins 10
  World(1, 2, 164.0f, 100.0f);   // 64 away: free
  World(2, 12, 100.0f, 100.0f);  // kind 12: nowhere
  World(3, 2, 290.0f, 100.0f);   // equally near 11 and 12: the first keeps it
  World(4, 2, 100.0f, 36.0f);    // 64 away on z only: free
  BuildMarkerGroups(&screen, &main);
  ASSERT_EQ(screen.groupCount, 2);
  ASSERT_NE(GroupOf(10), nullptr);
  ASSERT_NE(GroupOf(11), nullptr);
  // Marker 3 is 10 away from both 11 and 12. A later place has to be strictly nearer to take it,
  // so 12 stays empty and gets no group.
  EXPECT_EQ(GroupOf(12), nullptr);
  ASSERT_EQ(screen.freeMarkerCount, 2);
  EXPECT_EQ(screen.freeMarkers[0].index, 1);
  EXPECT_EQ(screen.freeMarkers[1].index, 4);
  int32_t x = 0, y = 0;
  // The expected position comes from the same conversion the builder must apply, so this checks
  // that free markers carry image and not world coordinates.
  WorldToMapPos(164.0f, 100.0f, &x, &y, 1);
  EXPECT_EQ(screen.freeMarkers[0].x, x);
  EXPECT_EQ(screen.freeMarkers[0].y, y);
}

// Entries come in the type order 0, 3, 2, 1. Type 0 holds the index of a kind 4 or 11 marker, type
// 3 counts kinds 9 and 10, type 2 counts kind 1, and type 1 is an item, with unknown items (-1)
// last.
TEST_F(MapScreenBuildTest, GroupsShowTheirHighestKindAndSortTheirEntries) {
  ItemPoints();
  const struct {
    const char* what;
    // The low part of param names item point 3, and bits 24 and 25 tell whether its first and
    // second item are known. Bit 24 alone gives 120 and -1. In the third row the two markers have
    // four slots, but 121 occurs twice and is listed once.
    std::vector<std::pair<int16_t, uint32_t>> members;  // kind, param
    int32_t displayKind;
    std::vector<std::pair<int32_t, int32_t>> entries;
  } cases[] = {
      {"a story marker outranks the rest", {{2, 3u | 1u << 24}, {1, 0}, {9, 0}, {4, 0}, {11, 0}}, 4,
       {{0, 3}, {0, 4}, {3, 1}, {2, 1}, {1, 120}, {1, -1}}},
      {"kind 10 shows as 9", {{1, 0}, {10, 0}, {1, 0}}, 9, {{3, 1}, {2, 2}}},
      {"the first other kind", {{5, 3u | 1u << 25}, {6, 3u | 3u << 24}}, 5, {{1, 121}, {1, 120}, {1, -1}}},
      {"a quest marker over treasure", {{1, 0}, {11, 0}}, 11, {{0, 1}, {2, 1}}},
  };
  for (const auto& c : cases) {
    for (MapMarker& m : main.mapMarkers) m = MapMarker{};
    Place(100, 60, 0.0f, 0.0f);
    // Member i becomes marker i, which is why the type 0 entries of the first row have the values
    // 3 and 4. The place sits at index 100, clear of them.
    for (size_t i = 0; i < c.members.size(); ++i)
      World(static_cast<int32_t>(i), c.members[i].first, 1.0f, 1.0f, c.members[i].second);
    BuildMarkerGroups(&screen, &main);
    ASSERT_EQ(screen.groupCount, 1) << c.what;
    EXPECT_EQ(screen.groups[0].displayKind, c.displayKind) << c.what;
    EXPECT_EQ(Entries(screen.groups[0]), c.entries) << c.what;
    // The same screen is used for the next row, so its groups are freed before they are built
    // again.
    FreeMarkerGroups(&screen);
  }
}

// Each kind 4 marker takes an entry of its own, so 70 of them overfill the group. The first 64 are
// kept, and entry 63 still belongs to marker 63.
TEST_F(MapScreenBuildTest, GroupHoldsAtMostSixtyFourEntries) {
  Place(599, 60, 0.0f, 0.0f);
  for (int32_t i = 0; i < 70; ++i) World(i, 4, 0.0f, 0.0f);
  World(70, 1, 0.0f, 0.0f);  // past the 64th entry: not even counted
  BuildMarkerGroups(&screen, &main);
  ASSERT_EQ(screen.groupCount, 1);
  EXPECT_EQ(screen.groups[0].entryCount, 64);
  EXPECT_EQ(screen.groups[0].entries[63].type, 0);
  EXPECT_EQ(screen.groups[0].entries[63].value, 63);
}

TEST_F(MapScreenBuildTest, MeshCoversExploredCellsAndSetsBoundsAndRatio) {
  // Cell (2, 1): mask pixels 16..23 by 8..15.
  main.ExploreMask[(8 * 368 + 16) >> 3] |= 1u << ((8 * 368 + 16) & 7);
  screen.cursor[0] = 200.0f;
  screen.cursor[1] = 100.0f;
  BuildWorldMapMesh(&screen, &main);
  // One cell is drawn as four triangles round its centre, three vertices each.
  ASSERT_EQ(screen.vertexCount, 12);
  // A cell is 16 units wide and the map is set in by 16, so cell 2 starts at 2 * 16 + 16 = 48 and
  // ends at 64. The upper bound lies another 16 further, at 80.
  EXPECT_FLOAT_EQ(screen.bounds[0], 48.0f);
  EXPECT_FLOAT_EQ(screen.bounds[1], 80.0f);
  EXPECT_FLOAT_EQ(screen.bounds[2], 32.0f);
  EXPECT_FLOAT_EQ(screen.bounds[3], 64.0f);
  EXPECT_EQ(screen.exploreRatio, 1);  // 1 * 1000 / 730
  const auto* v = reinterpret_cast<const PolygonVertex*>(screen.meshVertices);
  EXPECT_FLOAT_EQ(v[0].x, 56.0f) << "fanned round the centre";
  EXPECT_FLOAT_EQ(v[0].y, 40.0f);
  EXPECT_EQ(v[0].a, 255);
  EXPECT_FLOAT_EQ(v[1].x, 48.0f) << "its own corner";
  EXPECT_EQ(v[1].a, 255);
  EXPECT_FLOAT_EQ(v[2].x, 64.0f) << "the corner of the unexplored cell beside";
  EXPECT_EQ(v[2].a, 0);
}

// Without explored cells the bounds come from markers, or on the warp tab from warp points, and
// failing these from a box of 16 at the cursor. A warp point at (50, 70) gives 66 to 82 and 86 to
// 102, its position moved by 16 and then widened by 16.
TEST_F(MapScreenBuildTest, BoundsFallBackToMarkersThenToTheCursorBox) {
  const struct {
    const char* what;
    bool marker;
    int32_t mode;
    bool warpPoint;
    float bounds[4];
  } cases[] = {
      {"nothing: the cursor's box", false, 0, false, {200.0f, 216.0f, 100.0f, 116.0f}},
      {"a marker's image position", true, 0, false, {30.0f, 30.0f, 40.0f, 40.0f}},
      {"a warp point on the map tab counts not", false, 0, true, {200.0f, 216.0f, 100.0f, 116.0f}},
      {"a warp point on the warp tab", false, 1, true, {66.0f, 82.0f, 86.0f, 102.0f}},
  };
  for (const auto& c : cases) {
    for (MapMarker& m : main.mapMarkers) m = MapMarker{};
    if (c.marker) Place(5, 3, 0.0f, 0.0f, 30, 40);
    // A new state for each row drops the bounds of the row before. No mesh is built in this test,
    // so no allocation is lost by the assignment.
    screen = MapScreenState{};
    screen.cursor[0] = 200.0f;
    screen.cursor[1] = 100.0f;
    screen.mode = c.mode;
    if (c.warpPoint) {
      screen.warpPoints[2].mapX = 50;
      screen.warpPoints[2].mapY = 70;
      screen.warpPoints[2].unlocked = 1;
      screen.warpPoints[2].arrangementPath[0] = 'a';
    }
    BuildWorldMapMesh(&screen, &main);
    EXPECT_EQ(screen.vertexCount, 0) << c.what;
    EXPECT_EQ(screen.meshVertices, nullptr) << c.what;
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(screen.bounds[i], c.bounds[i]) << c.what << " " << i;
  }
}

}  // namespace
