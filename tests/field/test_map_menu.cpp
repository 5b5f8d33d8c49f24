// The map screen's window: its tab bar, exit part, pin buttons and the
// requests the screen polls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/map_menu.h"
#include "field/map_screen.h"
#include "tests/support/menu_harness.h"
#include "ui/menu_widgets.h"

namespace {

// The fixture builds the map window by hand with touch parts at known places, so a test can take a
// part's region from the window itself. Tests drive it in two ways: through updates with keys
// held, or by handing one pointer event straight to the window.
class MapMenuTest : public MenuHarness {
protected:
  // Registers a builder under the name MAPMENU, then opens that name and runs six updates before
  // handing the window out. The builder puts the children at fixed indexes: tab bar 0, exit 1, pin
  // buttons 2, decide part 3, panel 4.
  CKrQuiMapMenu* OpenMapMenu() {
    DefineMenu("MAPMENU", [](float x, float y) -> CKrQuiWindowBase* {
      auto* menu = MakeWindow<CKrQuiMapMenu>(WindowBlock().At(x, y));
      menu->AllocChildren(5);
      // The part numbers 153 and 154 are also the values that SelectMapTab takes and GetMapTab
      // returns, so the tests name the map tab 153 and the warp tab 154.
      menu->SetChild(0, MakeMenu<CKrQuiTab>(WindowBlock("TAB"), {WindowBlock("T1").Part(153).Size(80, 40).Hit(0, 0, 80, 40),
                                                                  WindowBlock("T2").Part(154).Size(80, 40).Hit(0, 0, 80, 40)}));
      menu->SetChild(1, MakeWindow(WindowBlock("EXITBTN").Part(1).At(0, 400).Size(60, 60).Hit(0, 0, 60, 60)));
      menu->SetChild(2, MakeMenu<CKrQuiMapSetObjPtBtn>(WindowBlock("SETOBJPTBTN"),
                                                       {WindowBlock("SETBTN"), WindowBlock("SETTEXT"),
                                                        WindowBlock("RELEASEBTN"), WindowBlock("RELEASETEXT")}));
      menu->SetChild(3, MakeWindow(WindowBlock("DECIDEBTN").Part(152).At(100, 400).Size(60, 60).Hit(0, 0, 60, 60)));
      // The panel: a frame 300 high, the name, its bar and the list.
      auto* panel = MakeWindow<CKrQuiMapMatWnd>(WindowBlock("MATWND").At(600, 100));
      panel->AllocChildren(4);
      panel->SetChild(0, MakeWindow(WindowBlock("WINDOW").Size(260, 300)));
      panel->SetChild(1, MakeWindow(WindowBlock("POSNAME")));
      panel->SetChild(2, MakeWindow(WindowBlock("POSNAMEBAR")));
      panel->SetChild(3, MakeWindow<CKrQuiMapMatList>(WindowBlock("MATLIST").At(8, 0)));
      // Binding comes after the children are set, because the bound parts are those children. The
      // panel binds before it is handed to the menu, and the menu binds last, when all five slots
      // are filled.
      panel->BindParts();
      menu->SetChild(4, panel);
      menu->BindParts();
      return menu;
    });
    auto* menu = static_cast<CKrQuiMapMenu*>(Open("MAPMENU"));
    Tick(6);
    return menu;
  }
  // A pointer event straight to the window, as the screen's touch receiver
  // offers it; began is the region on which the touch began.
  CKrQuiWindowBase* Pointer(CKrQuiMapMenu* menu, int32_t region, int32_t began, uint32_t state, uint32_t flag) {
    // The region where the touch began goes into the shared gesture state first, since OnPointer
    // has no parameter for it. Only region, state and flag travel in the call.
    game.global->gesture.dragRegionId = began;
    return menu->OnPointer(region, kGestureDrag, state, flag);
  }
};

// Each row sends one event and checks both requests, the tab and the press animations, then runs
// one update to see the requests fall back to 0. A part acts only if the touch is on it, began on
// it and carries flag 0.
TEST_F(MapMenuTest, ExitReleaseRequestsBackForOneUpdateAndOnlyFromItsOwnTouch) {
  CKrQuiMapMenu* menu = OpenMapMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->tab, nullptr);
  CKrQuiWindowBase* exitPart = menu->FindByName("EXITBTN", 0);
  CKrQuiWindowBase* decidePart = menu->FindByName("DECIDEBTN", 0);
  const int32_t exit = exitPart->TouchRegionId();
  const int32_t decide = decidePart->TouchRegionId();
  const int32_t warpTab = menu->tab->tabs[1]->TouchRegionId();
  // State 3 is a release, while 1 and 2 are a touch still held. The exit and decide parts raise
  // their request on the release and only animate while held; the warp tab switches already at
  // state 1.
  const struct {
    const char* what;
    int32_t region, began;
    uint32_t state, flag;
    int32_t back, decide, tab;
    CKrQuiWindowBase* pressed;  // the part whose press animation starts
  } cases[] = {
      {"released on the exit", exit, exit, 3, 0, 1, 0, 153, nullptr},
      {"still held on the exit", exit, exit, 2, 0, 0, 0, 153, exitPart},
      {"began on another region", exit, warpTab, 3, 0, 0, 0, 153, nullptr},
      {"a non-zero flag", exit, exit, 3, 1, 0, 0, 153, nullptr},
      {"released on the decide part", decide, decide, 3, 0, 0, 1, 153, nullptr},
      {"still held on the decide part", decide, decide, 1, 0, 0, 0, 153, decidePart},
      {"the decide part, another region's touch", decide, exit, 3, 0, 0, 0, 153, nullptr},
      {"the warp tab", warpTab, warpTab, 1, 0, 0, 0, 154, nullptr},
      {"the warp tab, another region's touch", warpTab, exit, 1, 0, 0, 0, 153, nullptr},
  };
  for (const auto& c : cases) {
    // One menu serves every row, so each starts from tab 153. Without this the warp tab's row
    // would leave 154 behind, and the last row, which expects 153, would fail.
    menu->SelectMapTab(153);
    // Taking the focus away brings focusCount back to 0, so a press animation begun in an earlier
    // row is not counted in this one.
    exitPart->SetFocused(0, 1);
    decidePart->SetFocused(0, 1);
    // The window answers with a part even when it refuses the event: the rows with a foreign touch
    // or a non-zero flag also expect a non-null result, though nothing else changes.
    EXPECT_NE(Pointer(menu, c.region, c.began, c.state, c.flag), nullptr) << c.what;
    EXPECT_EQ(menu->backRequest, c.back) << c.what;
    EXPECT_EQ(menu->decideRequest, c.decide) << c.what;
    EXPECT_EQ(menu->GetMapTab(), c.tab) << c.what;
    // A press that starts the animation leaves focusCount at 2; a release or a refused touch
    // leaves it at 0.
    EXPECT_EQ(exitPart->focusCount, c.pressed == exitPart ? 2 : 0) << c.what;
    EXPECT_EQ(decidePart->focusCount, c.pressed == decidePart ? 2 : 0) << c.what;
    Tick();
    EXPECT_EQ(menu->backRequest, 0) << c.what << ": one update only";
    EXPECT_EQ(menu->decideRequest, 0) << c.what << ": one update only";
  }
}

// The same keys are tried with and without pointer mode. Without it, Back raises backRequest and
// PageR moves from 153 to 154; with it, neither has an effect.
TEST_F(MapMenuTest, BackAndPagesActOnlyWithoutTheTouchInterface) {
  CKrQuiMapMenu* menu = OpenMapMenu();
  ASSERT_NE(menu, nullptr);
  const struct {
    const char* what;
    const char* action;
    bool pointer;
    int32_t back, tab;
  } cases[] = {
      {"Back", "Back", false, 1, 153},
      {"PageR", "PageR", false, 0, 154},
      {"Back under touch", "Back", true, 0, 153},
      {"PageR under touch", "PageR", true, 0, 153},
      {"PageL under touch", "PageL", true, 0, 153},
  };
  for (const auto& c : cases) {
    menu->SelectMapTab(153);
    // The mode is set before the key goes down, so the update that first sees the key already runs
    // in the row's mode.
    SetPointerMode(c.pointer);
    // The key held by hand: the harness's own presses leave pointer mode.
    SetKey(KeyOf(c.action), true);
    Tick();
    EXPECT_EQ(menu->backRequest, c.back) << c.what;
    EXPECT_EQ(menu->GetMapTab(), c.tab) << c.what;
    // The key is let go before the second update, so a backRequest of 0 afterwards shows that the
    // request was cleared and not raised again by a key still held.
    SetKey(KeyOf(c.action), false);
    Tick();
    EXPECT_EQ(menu->backRequest, 0) << c.what << ": one update only";
  }
  // The last rows leave pointer mode on; it is turned off again before the test ends.
  SetPointerMode(false);
}

// Mode 1 shows the set button with its text, mode 0 the release button with its text, and the two
// pairs are never seen together.
TEST_F(MapMenuTest, PinButtonsShowOnePairByTheRememberedMode) {
  CKrQuiMapMenu* menu = OpenMapMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->setObjPtBtn, nullptr);
  CKrQuiMapSetObjPtBtn& pair = *menu->setObjPtBtn;
  // The order 0, 1, 0 covers the change in both directions, so a pair shown by an earlier mode
  // must also disappear again.
  for (const int32_t mode : {0, 1, 0}) {
    menu->SetPinButtonMode(mode);
    // The buttons are hidden and then shown without naming a mode, so the pair that comes back can
    // only be chosen from the stored pinMode.
    menu->ShowPinButtons(0);
    menu->ShowPinButtons(1);
    EXPECT_EQ(pair.pinMode, mode);
    EXPECT_EQ(pair.setBtn->IsVisible() != 0, mode == 1);
    EXPECT_EQ(pair.setText->IsVisible() != 0, mode == 1);
    EXPECT_EQ(pair.releaseBtn->IsVisible() != 0, mode == 0);
    EXPECT_EQ(pair.releaseText->IsVisible() != 0, mode == 0);
  }
}

// A group of n item entries.
struct Rows {
  // The group points into this object's own entries array, so a Rows must outlive the use of its
  // group, and a copy's group would still point at the first object's array. n may not exceed
  // kMarkerGroupEntries. Entry i has type 1 and value 100 + i.
  explicit Rows(int32_t n) : group{0, 0, n, entries} {
    for (int32_t i = 0; i < n; ++i) entries[i] = {1, 100 + i};
  }
  MarkerGroupEntry entries[kMarkerGroupEntries] = {};
  MarkerGroup group;
};

// Rows are 28 high and the list starts at 48 under a name or at 8 without one, with 8 left below.
// A name and three rows give 48 + 84 + 8 = 140; two rows alone give 8 + 56 + 8 = 72. Twenty rows
// would need 616, so the frame stops at 300.
TEST_F(MapMenuTest, PanelSizesItselfToTheNameAndRowsAndScrollsOnlyWhatDoesNotFit) {
  CKrQuiMapMenu* menu = OpenMapMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->matWnd, nullptr);
  CKrQuiMapMatWnd& panel = *menu->matWnd;
  ASSERT_NE(panel.matList, nullptr);
  // This is the full height taken from the WINDOW part at binding. It stays the upper limit while
  // the frame's own height changes from row to row.
  EXPECT_EQ(panel.frameHeight, 300);
  const struct {
    const char* what;
    const char* name;
    int32_t rows;
    bool shown, nameShown, barShown;
    // A band of -9999 to 9999 means that nothing is clipped. When rows overflow, the band is 300 -
    // 48 - 16 = 236 high, and the touch area reaches 8 beyond it at each end, from -8 to 244.
    float frame, listY, bandTop, bandBottom, hitTop, hitBottom;
  } cases[] = {
      {"no name, no rows", nullptr, 0, false, false, false, 300, 0, -9999, 9999, 0, 0},
      {"a name, no rows", "Town", 0, true, true, false, 50, 42, -9999, 9999, -9999, -9999},
      {"a name and three rows", "Town", 3, true, true, true, 140, 48, -9999, 9999, -9999, -9999},
      {"rows without a name", nullptr, 2, true, false, false, 72, 8, -9999, 9999, -9999, -9999},
      {"more rows than fit", "Town", 20, true, true, true, 300, 48, 0, 236, -8, 244},
  };
  for (const auto& c : cases) {
    Rows rows(c.rows);
    // A row count of 0 is passed as a null group and not as an empty one. Mode 0 with -1 in both
    // remaining fields adds no header rows.
    const MapMatInfo info{c.rows > 0 ? &rows.group : nullptr, 0, -1, -1};
    menu->SetMapMatInfo(c.name, &info);
    panel.Show(0, 1, 1);
    panel.Show(1, 1, 1);
    EXPECT_EQ(panel.IsVisible() != 0, c.shown) << c.what;
    // With neither name nor rows the panel stays hidden although Show(1) was called. Its layout is
    // not compared, so the first row's remaining numbers play no part.
    if (!c.shown) continue;
    const WindowParams& list = panel.matList->params;
    EXPECT_EQ(panel.posName->IsVisible() != 0, c.nameShown) << c.what;
    EXPECT_EQ(panel.posNameBar->IsVisible() != 0, c.barShown) << c.what;
    EXPECT_FLOAT_EQ(panel.frame->params.height, c.frame) << c.what;
    EXPECT_FLOAT_EQ(list.y, c.listY) << c.what;
    EXPECT_FLOAT_EQ(list.clipTop, c.bandTop) << c.what;
    EXPECT_FLOAT_EQ(list.clipBottom, c.bandBottom) << c.what;
    EXPECT_FLOAT_EQ(list.hitTop, c.hitTop) << c.what;
    EXPECT_FLOAT_EQ(list.hitBottom, c.hitBottom) << c.what;
    EXPECT_EQ(panel.matList->IsListScrollable(), c.rows == 20) << c.what;
  }
  // Null for both arguments empties the panel: the name becomes an empty string, not a null
  // pointer, and the list lets go of its group. The last group lived only inside the loop body, so
  // the list must not hold on to it.
  menu->SetMapMatInfo(nullptr, nullptr);
  EXPECT_STREQ(panel.posName->params.text, "");
  EXPECT_EQ(panel.matList->markerGroup, nullptr);
  EXPECT_EQ(panel.matList->displayMode, 0);
}

// RowCount is the group's entries plus header rows chosen by the mode. Mode 1 adds one row for
// each item slot that is not 0, with -1 counting as an unknown item: two items and a group of
// three give 5. Modes 4 and 5 add a single row, and modes 0 and 2 add none.
TEST_F(MapMenuTest, HeaderRowsCountByDisplayMode) {
  CKrQuiMapMenu* menu = OpenMapMenu();
  ASSERT_NE(menu, nullptr);
  Rows three(3);
  const struct {
    const char* what;
    MapMatInfo info;
    int32_t rows;
  } cases[] = {
      {"a place", {&three.group, 0, -1, -1}, 3},
      {"an item point with one item", {nullptr, 1, 540, 0}, 1},
      {"an item point with two unknown slots", {nullptr, 1, -1, -1}, 2},
      {"an item point and a group", {&three.group, 1, 540, 541}, 5},
      {"a quest", {&three.group, 4, 9, -1}, 4},
      {"a story place", {nullptr, 5, 2, -1}, 1},
      {"treasure", {nullptr, 2, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    menu->SetMapMatInfo("Place", &c.info);
    EXPECT_EQ(menu->matWnd->matList->RowCount(), c.rows) << c.what;
  }
}

// Valid positions run from 0 at the top down to a negative limit, so 30 lies past the top. The
// same overshoot is corrected in one step without touch and gradually with it.
TEST_F(MapMenuTest, ScrollingPastTheTopSnapsBackWithoutTouchAndSpringsWithIt) {
  CKrQuiMapMenu* menu = OpenMapMenu();
  ASSERT_NE(menu, nullptr);
  CKrQuiMapMatList& list = *menu->matWnd->matList;
  Rows many(20);
  const MapMatInfo info{&many.group, 0, -1, -1};
  menu->SetMapMatInfo("Town", &info);
  menu->ShowMatWindow(1);
  Tick(6);
  ASSERT_TRUE(list.IsListScrollable());
  for (const bool touch : {false, true}) {
    SetPointerMode(touch);
    list.scrollPos = 30.0f;
    list.scrollSpeed = 0.0f;
    Tick();
    if (!touch) {
      EXPECT_FLOAT_EQ(list.scrollSpeed, -30.0f) << "the whole way back in one step";
      // The first update only sets the speed to -30; the second one adds it to the position, 30 -
      // 30 = 0. The snap therefore takes two updates to show.
      Tick();
      EXPECT_FLOAT_EQ(list.scrollPos, 0.0f);
      continue;
    }
    EXPECT_GT(list.scrollPos, 20.0f) << "eased, not snapped";
    Tick(60);
    EXPECT_EQ(list.scrollPos, 0.0f) << "settled within 0.1";
    EXPECT_EQ(list.scrollSpeed, 0.0f);
  }
  SetPointerMode(false);

  // Past the bottom: 20 rows of 28 in a band of 236 go down to -324.
  list.scrollPos = -400.0f;
  list.scrollSpeed = 0.0f;
  Tick(2);
  EXPECT_FLOAT_EQ(list.scrollPos, -324.0f);

  // Rows that fit: the stick moves nothing.
  Rows few(2);
  const MapMatInfo fit{&few.group, 0, -1, -1};
  menu->SetMapMatInfo("Town", &fit);
  menu->ShowMatWindow(1);
  // With the old speed at 0, the blend in AddMatListScroll leaves only the new share, 14.
  list.scrollSpeed = 0.0f;
  list.AddMatListScroll(20.0f);
  EXPECT_FLOAT_EQ(list.scrollSpeed, 14.0f) << "20 * 0.7 + 0 * 0.3";
  // The stick's speed is accepted at first, and it is the update that drops it: two rows fit, so
  // position and speed both go back to 0.
  Tick();
  EXPECT_FALSE(list.IsListScrollable());
  EXPECT_EQ(list.scrollPos, 0.0f);
  EXPECT_EQ(list.scrollSpeed, 0.0f);
}

}  // namespace
