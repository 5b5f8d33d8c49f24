/*
 * Drives hour zones, discovery markers and minimap icons through their public functions and checks
 * what they leave in their pools and in the scene. The fixture builds the three pools on top of
 * the game scene before a test and empties them after it, because they are globals. A zone search
 * stores its answer, which is then read back by separate calls. Markers react to the leader's
 * position when updated, and icons must be projected before they are drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "field/camera_system.h"
#include "render/sprite_math.h"

#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "field/map_explore.h"
#include "tests/support/game_scene_fixture.h"
#include "ui/arg_marker.h"
#include "ui/hour_zone.h"
#include "ui/minimap_icon.h"
#include "shell/display.h"
#include "shell/global.h"
#include "shell/system_data.h"
#include "ui/ui_pools.h"

namespace {

class MarkerTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // The test that creates nine zones relies on this capacity of 8.
    ASSERT_TRUE(HourZonePool.Create(8, "EvTimeShift", kPoolBack));
    ASSERT_TRUE(ArgMarkerPool.Create(16, "ArgMark", kPoolBack));
    ASSERT_TRUE(MinimapIconPool.Create(32, "MMapPopup", kPoolBack));
  }
  void TearDown() override {
    HourZoneClearAll();
    HourZonePool.Clear();
    ArgMarkerPool.Clear();
    MinimapIconClearAll();
    MinimapIconPool.Clear();
    // The minimap test changes this setting byte, so it goes back to 0 for the tests that follow.
    GetSystemData().SetByte(2, 0);
    GameSceneTest::TearDown();
  }
  // The search returns nothing here: it leaves the target hour in shared state, and -1 there means
  // that no zone applies.
  static float Near(float x, float y, float hour) {
    const Vec4 p{x, y, 0.0f, 1.0f};
    HourZoneFindNearest(&p, hour);
    return HourZoneTargetHour();
  }
};

TEST_F(MarkerTest, AZoneOverMidnightAppliesFromItsStartUpToItsEnd) {
  HourZoneCreate(1, -10.0f, 0.0f, 10.0f, 0.0f, 22.0f, 2.0f);
  const struct {
    // The start hour is included and the end hour is not. With 22 to 2 wrapping past midnight, an
    // hour matches when it is at least 22 or below 2, so 22.0 applies and 2.0 does not.
    float hour;
    bool applies;
  } cases[] = {{23.5f, true}, {1.5f, true}, {22.0f, true}, {2.0f, false}, {21.9f, false}, {12.0f, false}};
  for (const auto& c : cases) EXPECT_EQ(Near(0.0f, 5.0f, c.hour), c.applies ? 2.0f : -1.0f) << c.hour;
}

TEST_F(MarkerTest, AZoneReachesLessThan60UnitsFromItsSegment) {
  HourZoneCreate(1, 0.0f, 0.0f, 100.0f, 0.0f, 6.0f, 12.0f);
  // The limit of 60 is exclusive and is measured to the segment, not to its endless line: (-59.9,
  // 0) is 59.9 from the end at x = 0, and (160, 0) is exactly 60 past the end at x = 100.
  const struct {
    float x, y;
    float distance;  // -1: not in the zone
  } cases[] = {{50.0f, 60.0f, -1.0f}, {50.0f, 59.9f, 59.9f}, {-59.9f, 0.0f, 59.9f}, {160.0f, 0.0f, -1.0f}};
  for (const auto& c : cases) {
    const float target = Near(c.x, c.y, 8.0f);
    EXPECT_EQ(target, c.distance < 0.0f ? -1.0f : 12.0f) << c.x << "," << c.y;
    // A miss reports distance 0, the same as standing on the segment, so the target hour has to be
    // checked to tell them apart.
    EXPECT_NEAR(HourZoneDistance(), c.distance < 0.0f ? 0.0f : c.distance, 1e-3f) << c.x << "," << c.y;
  }
  HourZoneSetEnabled(1, 0);
  EXPECT_EQ(Near(50.0f, 1.0f, 8.0f), -1.0f) << "disabled";
}

TEST_F(MarkerTest, OfTwoZonesTheNearerSegmentDecides) {
  HourZoneCreate(1, 0.0f, 0.0f, 100.0f, 0.0f, 6.0f, 12.0f);
  HourZoneCreate(2, 0.0f, 30.0f, 100.0f, 30.0f, 6.0f, 18.0f);
  // Both zones are in reach and share their start hour, so distance decides: y = 10 is 10 from the
  // first and 20 from the second, and y = 20 is the reverse.
  EXPECT_EQ(Near(50.0f, 10.0f, 8.0f), 12.0f);
  EXPECT_EQ(Near(50.0f, 20.0f, 8.0f), 18.0f);
  HourZoneClearAll();
  EXPECT_EQ(HourZonePool.count, 0u);
  EXPECT_EQ(HourZoneTargetHour(), -1.0f);
  for (int32_t i = 0; i < 9; ++i) HourZoneCreate(i, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(HourZonePool.count, 8u) << "a full pool drops the ninth";
}

TEST_F(MarkerTest, ADiscoveryMarkerFiresOnceInsideItsRadiusUnlessDeleted) {
  TickChar* leader = AddLeader();
  leader->motion.position = Vec4{0.0f, 20.0f, 0.0f, 1.0f};
  const struct {
    bool deleted;
    int32_t markers;
  } cases[] = {{false, 1}, {true, 0}};
  for (const auto& c : cases) {
    // Different ids keep the map marker left by the first case from being found in the second.
    const int32_t id = c.deleted ? 61 : 60;
    ArgMarkerCreate(id, 7, 0.0f, 0.0f, 0.0f, 10.0f, 3);
    ASSERT_EQ(ArgMarkerPool.count, 1u);
    const auto& m = *static_cast<const ArgMarker*>(ArgMarkerPool.items[0]);
    EXPECT_EQ(m.point.w, 100.0f) << "the radius squared";
    // Deletion goes by the second argument of the create call, 7, and not by the id.
    if (c.deleted) ArgMarkerDelete(7);
    leader->motion.position.y = 10.0f;
    ArgMarkerUpdate();
    EXPECT_EQ(ArgMarkerPool.count, c.deleted ? 0u : 1u) << "10 units is not inside";
    // The squared distance, 99.8, is now below the stored 100; at exactly 10 units the two were
    // equal and nothing fired.
    leader->motion.position.y = 9.99f;
    ArgMarkerUpdate();
    EXPECT_EQ(ArgMarkerPool.count, 0u);
    int32_t u = 0, v = 0;
    ASSERT_EQ(WorldToMapPos(0.0f, 0.0f, &u, &v, 1), 1);
    EXPECT_EQ(main.FindMapMarker(id, 0, 7, u, v) >= 0, c.markers == 1) << c.deleted;
    leader->motion.position.y = 20.0f;
  }
  // Outside the world map nothing is made.
  ArgMarkerCreate(62, 8, 5000.0f, 5000.0f, 0.0f, 10.0f, 0);
  EXPECT_EQ(ArgMarkerPool.count, 0u);
}

TEST_F(MarkerTest, MinimapIconsAreProjectedInTheirModeKeepingTheCamerasCache) {
  const Vec4 a{0.5f, 0.5f, 0.0f, 1.0f}, b{-0.5f, -0.5f, 0.0f, 1.0f};
  MinimapIconCreate(1, &a, "a", 1, 0x00112233u, 1);
  MinimapIconCreate(2, &b, "b", 2, 0x00112233u, 1);
  // This icon shares id 1 with the first, so a later change by id reaches both.
  MinimapIconCreate(1, &b, "hidden", 3, 0x00112233u, 0);
  auto icon = [](uint32_t i) -> MinimapIcon& { return *static_cast<MinimapIcon*>(MinimapIconPool.items[i]); };
  EXPECT_EQ(icon(0).colour, 0xFF112233u) << "opaque";
  EXPECT_EQ(icon(2).hidden, 1u);
  main.camera.blocks[kCameraTopDownProjection].SetIdentity();
  main.camera.blocks[kCameraTopDownView].SetIdentity();
  CGLOBAL& global = *game.global;
  const uint32_t pixels = 1;  // positions in pixels of the 72 x 72 view
  BindPixelCoordFlag(&pixels);
  const struct {
    int16_t gameMode;  // the game's minimap mode word
    uint8_t cornerOnly;
    bool projected;
  } cases[] = {{1, 0, true}, {1, 1, false}, {4, 0, false}, {2, 0, true}};
  for (const auto& c : cases) {
    game.minimapMode = c.gameMode;
    GetSystemData().SetByte(2, c.cornerOnly);
    Mat44 cached{};  // all zero: icons projected through it would fall on one point
    // Stamping the zero matrix with the current frame makes it look like a valid cache, so a
    // projection that used it would show.
    global.projection = ProjectionCache{cached, global.kernel.frame_counter};
    MinimapIconProject();
    EXPECT_EQ(icon(0).projected, c.projected ? 1u : 0u) << c.gameMode << "," << int{c.cornerOnly};
    EXPECT_EQ(icon(1).projected, c.projected ? 1u : 0u) << c.gameMode;
    EXPECT_EQ(icon(2).projected, 0u) << "hidden";
    EXPECT_EQ(global.projection.stamp, global.kernel.frame_counter);
    EXPECT_EQ(global.projection.matrix.m[0], 0.0f) << "the camera's cached matrix is put back";
    if (c.projected && c.gameMode == 1) {
      // (0.5 + 1) x 36 and (-0.5 + 1) x 36, shifted by 406.
      EXPECT_EQ(icon(0).screenPos.x, 460.0f) << "the minimap's own matrices, shifted";
      EXPECT_EQ(icon(1).screenPos.x, 424.0f);
      EXPECT_EQ(icon(0).screenPos.y, 20.0f);
    }
    // Drawing uses up the projected flag, so icons need projecting again before the next draw.
    MinimapIconDraw(1);
    EXPECT_EQ(icon(0).projected, 0u);
  }
  // The bound flag is a local variable, so it is unbound before it goes out of scope.
  BindPixelCoordFlag(nullptr);
  // A second argument of 1 shows the icons of that id and 0 hides them.
  MinimapIconSetHidden(1, 1);
  EXPECT_EQ(icon(2).hidden, 0u);
  MinimapIconSetHidden(1, 0);
  EXPECT_EQ(icon(0).hidden, 1u);
  EXPECT_EQ(icon(1).hidden, 0u) << "another id";
}

}  // namespace
