// The map screen's tick on scripted input: zoom, tilt, the cursor's jumps
// and magnet, the pin, the bounds and the back request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/map_menu.h"
#include "field/map_screen.h"
#include "input/key_binding.h"
#include "menu/camp_menu.h"
#include "shell/paths.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/played_sounds.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_params.h"

namespace {

// The fixture opens the real screen and calls its tick directly, with keys or a pad as input. Pin,
// markers and the camp flag are globals of the game, so they are reset before and after each test.
class MapScreenCalcTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // The old base folder is noted before the switch to the temporary one, so that TearDown can
    // put it back.
    previousBase_ = GetPathRing().BaseFolder();
    ASSERT_TRUE(GetPathRing().SetBaseFolder(dir_.Path().c_str()));
    for (MapMarker& m : main.mapMarkers) m = MapMarker{};
    // In mapPinIndex, -2 means that no pin is set and -1 a free pin that belongs to no marker.
    main.mapPinIndex = -2;
    MapOpenedFromCamp = 0;
  }
  void TearDown() override {
    // Several tests end with the screen still open. It is closed first, while the markers and the
    // folder it was opened with are still in place.
    if (main.windowKind == kWindowKindMapScreen) main.CloseMenuWindow();
    for (MapMarker& m : main.mapMarkers) m = MapMarker{};
    main.mapPinIndex = -2;
    MapOpenedFromCamp = 0;
    GetPathRing().SetBaseFolder(previousBase_.c_str());
    GameSceneTest::TearDown();
  }

  // Returns null if the map screen did not open. Otherwise the view is put into a known state:
  // zoom 1, the cursor at 116, which is image pixel 100 plus the inset of 16, and bounds wide
  // enough not to hold it back.
  MapScreenState* Open(int32_t mode = 0) {
    OpenWarpMenu(&main, mode);
    auto* s = main.windowKind == kWindowKindMapScreen ? static_cast<MapScreenState*>(main.window) : nullptr;
    if (s != nullptr) {
      s->zoom = 1.0f;
      s->cursor[0] = s->centre[0] = 116.0f;
      s->cursor[1] = s->centre[1] = 116.0f;
      s->bounds[0] = s->bounds[2] = 0.0f;
      s->bounds[1] = s->bounds[3] = 800.0f;
    }
    return s;
  }
  // A marker on the map (key 0) at image pixel (x, y).
  void Marker(int32_t index, int32_t x, int32_t y) {
    MapMarker& m = main.mapMarkers[index];
    m.kind = 5;
    m.x = x;
    m.y = y;
  }
  // Looks through the three binding slots for the first one of kind 1, a keyboard key. If there is
  // none the test is marked as failed and 0 comes back, which Tick treats as no key.
  static uint8_t KeyOf(const char* action) {
    for (int32_t slot = 0; slot < 3; ++slot) {
      uint8_t kind = 0;
      uint32_t code = 0;
      if (GetKeyBinding(action, slot, &kind, &code, 0) && kind == 1) return static_cast<uint8_t>(code);
    }
    ADD_FAILURE() << action << " has no key";
    return 0;
  }
  // One tick with the action's key newly pressed (nullptr: none).
  int32_t Tick(MapScreenState* s, const char* action = nullptr) {
    const uint8_t key = action != nullptr ? KeyOf(action) : 0;
    if (key != 0) SetKey(key, true);
    PollInput();
    const int32_t result = MapScreenCalc(s, &main);
    // The release is polled as well, so input has seen the key up and the same action counts as
    // newly pressed in the next Tick.
    if (key != 0) SetKey(key, false);
    PollInput();
    return result;
  }

  TempDir dir_;
  std::string previousBase_;
};

// Each row holds one stick direction for 200 ticks, long enough to reach the limit. The axis that
// is not pushed must keep its starting value, zoom 1 or tilt 0.96866.
TEST_F(MapScreenCalcTest, ZoomAndTiltStayInRangeWhateverTheStick) {
  const struct {
    const char* what;
    int16_t rightX, rightY;
    float zoom, tilt;
  } cases[] = {
      {"stick up zooms in to 3", 0, 32767, 3.0f, 0.96866f},
      {"stick down zooms out to 0.625", 0, -32768, 0.625f, 0.96866f},
      {"stick right tilts down to 0.62832", 32767, 0, 1.0f, 0.62832f},
      {"stick left tilts up to 1.309", -32768, 0, 1.0f, 1.309f},
  };
  platform::input::PadState& pad = ConnectPad();
  // Input is shut down and started again after the pad is connected, so that it starts with the
  // pad present.
  DestroyInput();
  Start();
  for (const auto& c : cases) {
    MapScreenState* s = Open();
    ASSERT_NE(s, nullptr) << c.what;
    pad = {};
    pad.right_x = c.rightX;
    pad.right_y = c.rightY;
    for (int32_t i = 0; i < 200; ++i) Tick(s);
    EXPECT_FLOAT_EQ(s->zoom, c.zoom) << c.what;
    EXPECT_FLOAT_EQ(s->tilt, c.tilt) << c.what;
    pad = {};
    main.CloseMenuWindow();
  }
}

// The first Enter sets the pin and selects it as 600; the second finds it under the cursor and
// takes it away. Sound 16 goes with setting and sound 1 with removing.
TEST_F(MapScreenCalcTest, EnterOnAnEmptySpotSetsAFreePinAndAgainRemovesIt) {
  MapScreenState* s = Open();
  ASSERT_NE(s, nullptr);
  PlayedSounds sounds(game.soundTable);
  s->cursor[0] = s->centre[0] = 200.4f;
  s->cursor[1] = s->centre[1] = 150.6f;
  Tick(s);
  // The first tick and this clearing come before the key press, so sounds from opening or settling
  // do not count.
  sounds.Tick();
  sounds.Clear();
  Tick(s, "Enter");
  EXPECT_EQ(main.mapPinIndex, -1);
  EXPECT_EQ(s->pinPresent, 1);
  EXPECT_EQ(s->selected, 600);
  // The pin is stored in image pixels, rounded to the nearest: 200.4 - 16 = 184.4 becomes 184, and
  // 150.6 - 16 = 134.6 becomes 135.
  EXPECT_EQ(s->pinPos[0], 184);
  EXPECT_EQ(s->pinPos[1], 135);
  EXPECT_EQ(sounds.Ids(), std::vector<int32_t>{16});
  sounds.Tick();
  sounds.Clear();
  Tick(s, "Enter");
  EXPECT_EQ(main.mapPinIndex, -2);
  EXPECT_EQ(s->pinPresent, 0);
  EXPECT_EQ(s->selected, -1);
  EXPECT_EQ(sounds.Ids(), std::vector<int32_t>{1});
}

// The cursor lands on the marker's pixel plus 16, and snapped holds the marker's index. In the
// second row marker 3 is 10 to the right but 30 down, so it counts as aside and loses to marker 4,
// which is 200 to the right and only 10 down.
TEST_F(MapScreenCalcTest, DirectionKeysJumpAheadElseAsideElseToTheFarthestBehind) {
  // The cursor rests at image pixel (100, 100).
  const struct {
    const char* what;
    const char* key;
    std::vector<std::vector<int32_t>> markers;  // index, x, y
    float x, y;
    int32_t snapped;
  } cases[] = {
      {"the nearest ahead", "Right", {{3, 150, 100}, {4, 200, 100}, {5, 20, 100}}, 166.0f, 116.0f, 3},
      {"ahead beats a near one aside", "Right", {{3, 110, 130}, {4, 300, 110}}, 316.0f, 126.0f, 4},
      {"aside when nothing ahead", "Down", {{3, 160, 105}, {4, 100, 20}}, 176.0f, 121.0f, 3},
      {"nothing ahead: the farthest behind", "Right", {{3, 60, 100}, {4, 20, 100}, {5, 90, 100}}, 36.0f, 116.0f, 4},
      {"up counts y downwards", "Up", {{3, 100, 40}, {4, 100, 160}}, 116.0f, 56.0f, 3},
      {"no candidate leaves the cursor", "Left", {}, 116.0f, 116.0f, -1},
  };
  for (const auto& c : cases) {
    for (const auto& m : c.markers) Marker(m[0], m[1], m[2]);
    MapScreenState* s = Open();
    ASSERT_NE(s, nullptr) << c.what;
    Tick(s, c.key);
    EXPECT_FLOAT_EQ(s->cursor[0], c.x) << c.what;
    EXPECT_FLOAT_EQ(s->cursor[1], c.y) << c.what;
    EXPECT_EQ(s->snapped, c.snapped) << c.what;
    // The screen is closed before the markers are cleared, and the next row sets its own markers
    // before it opens a new one.
    main.CloseMenuWindow();
    for (MapMarker& m : main.mapMarkers) m = MapMarker{};
  }
}

// The reach is 15 screen units, not included, so it shrinks on the map as the zoom grows: at zoom
// 2, 7 map units make 14 and are caught, while 8 make 16 and are not.
TEST_F(MapScreenCalcTest, MagnetPullsOnlyAfterTenTicksAndWithinFifteenScreenUnits) {
  const struct {
    const char* what;
    float zoom;
    int32_t markerX;  // the cursor rests at image x 100
    int32_t snapped;
    bool pulls;
  } cases[] = {
      {"14 units away", 1.0f, 114, 3, true},
      {"15 units away", 1.0f, 115, -1, false},
      {"7 map units at zoom 2", 2.0f, 107, 3, true},
      {"8 map units at zoom 2", 2.0f, 108, -1, false},
  };
  for (const auto& c : cases) {
    Marker(3, c.markerX, 100);
    MapScreenState* s = Open();
    ASSERT_NE(s, nullptr) << c.what;
    s->zoom = c.zoom;
    s->magnetTimer = 0.0f;
    // MoveMapCursor is called directly so that the magnet timer advances exactly ten times. The
    // marker already counts as snapped in this time, although the cursor does not move yet.
    for (int32_t i = 0; i < 10; ++i) MoveMapCursor(s, &main);
    EXPECT_EQ(s->snapped, c.snapped) << c.what;
    EXPECT_FLOAT_EQ(s->cursor[0], 116.0f) << c.what << ": no pull up to 10";
    MoveMapCursor(s, &main);
    if (c.pulls) {
      // The eleventh call moves the cursor by 0.11 of the remaining distance: 14 units away gives
      // 1.54, so it stands at 117.54.
      EXPECT_FLOAT_EQ(s->cursor[0], 116.0f + (c.markerX - 100) * 0.11f) << c.what;
    } else {
      EXPECT_FLOAT_EQ(s->cursor[0], 116.0f) << c.what;
    }
    main.CloseMenuWindow();
    main.mapMarkers[3] = MapMarker{};
  }
}

TEST_F(MapScreenCalcTest, WithNothingExploredTheCursorStaysInItsStartBox) {
  platform::input::PadState& pad = ConnectPad();
  DestroyInput();
  Start();
  // The screen is opened without the fixture's Open, which would replace the very bounds this test
  // is about.
  OpenWarpMenu(&main, 0);
  auto* s = static_cast<MapScreenState*>(main.window);
  ASSERT_NE(s, nullptr);
  const float x = s->cursor[0], y = s->cursor[1];
  // The cursor may go up to the upper bound less 16. With a box just 16 wide that is the lower
  // bound again, so there is no room in either direction.
  EXPECT_FLOAT_EQ(s->bounds[1] - s->bounds[0], 16.0f);
  for (const int16_t lx : {int16_t{32767}, int16_t{-32768}}) {
    pad = {};
    pad.left_x = lx;
    pad.left_y = lx;
    for (int32_t i = 0; i < 30; ++i) Tick(s);
    EXPECT_FLOAT_EQ(s->cursor[0], x);
    EXPECT_FLOAT_EQ(s->cursor[1], y);
  }
  pad = {};
  // Explored bounds give room: the stick moves the cursor up to max - 16.
  s->bounds[0] = 100.0f;
  s->bounds[1] = 140.0f;
  s->cursor[0] = 100.0f;
  pad.left_x = 32767;
  for (int32_t i = 0; i < 30; ++i) Tick(s);
  // The limit is 140 - 16 = 124, and thirty ticks from 100 are enough to reach it.
  EXPECT_FLOAT_EQ(s->cursor[0], 124.0f);
  pad = {};
}

// From the field the tick returns 1 and leaves the closing to its caller, so the map screen is
// still the window. From the camp it replaces the window with the camp menu itself and returns 0.
TEST_F(MapScreenCalcTest, BackClosesOrReturnsToTheCampItCameFrom) {
  ScopedPlainMenus menus;  // the camp opens as a plain window
  const struct {
    const char* what;
    int32_t fromCamp;
    int32_t result;
    int32_t kindAfter;
  } cases[] = {
      {"from the field", 0, 1, kWindowKindMapScreen},
      {"from the camp", 1, 0, kWindowKindMenu},
  };
  for (const auto& c : cases) {
    MapScreenState* s = Open();
    ASSERT_NE(s, nullptr) << c.what;
    PlayedSounds sounds(game.soundTable);
    CKrQuiMapMenu menu;
    menu.backRequest = 1;
    s->window = &menu;
    MapOpenedFromCamp = c.fromCamp;
    EXPECT_EQ(Tick(s), c.result) << c.what;
    EXPECT_EQ(sounds.Ids(), std::vector<int32_t>{1}) << c.what;
    EXPECT_EQ(main.windowKind, c.kindAfter) << c.what;
    EXPECT_NE(main.window, nullptr) << c.what;
    EXPECT_EQ(MapOpenedFromCamp, 0) << c.what;
    // After the return to the camp, s is no longer the current window and is not touched. In the
    // other case the menu, a local object, is detached before the screen closes.
    if (main.windowKind == kWindowKindMapScreen) {
      s->window = nullptr;
      main.CloseMenuWindow();
    } else {
      main.CloseMenuWindow();
      // The return to the camp can leave this request set; clearing it keeps it from the tests
      // that follow.
      CampFocusMapRequest = 0;
    }
  }
}

// Here the scene's own frame calls the tick, so its return value is acted on: the back request
// ends with the window closed, which the direct calls above leave to the caller.
TEST_F(MapScreenCalcTest, ThroughTheSceneTheCursorMovesAPinIsSetAndBackClosesTheScreen) {
  platform::input::PadState& pad = ConnectPad();
  DestroyInput();
  Start();
  AddLeader();
  MapScreenState* s = Open();
  ASSERT_NE(s, nullptr);
  pad.left_x = 32767;
  Frame();
  // The stick is let go after one frame, so the cursor rests when Enter is pressed and the pin
  // goes to an empty spot as a free pin, -1.
  pad = {};
  EXPECT_GT(s->cursor[0], 116.0f) << "the stick moves the cursor";
  const uint8_t enter = KeyOf("Enter");
  Hold(enter, true);
  Frame();
  Hold(enter, false);
  EXPECT_EQ(main.mapPinIndex, -1);
  EXPECT_EQ(s->pinPresent, 1);
  CKrQuiMapMenu menu;
  menu.backRequest = 1;
  s->window = &menu;
  Frame();
  EXPECT_EQ(main.window, nullptr) << "closed through the scene";
  EXPECT_EQ(main.windowKind, 0);
  EXPECT_EQ(main.mapPinIndex, -1) << "the pin outlasts the screen";
}

}  // namespace
