// The touch receivers of the map screen and the system dialog.
#include <gtest/gtest.h>

#include <vector>

#include "field/map_menu.h"
#include "field/map_screen.h"
#include "field/system_dialog.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/played_sounds.h"

namespace {

using ScreenTouchTest = ActorTest;

// A map menu whose parts take every touch when asked to.
class TakingMapMenu : public CKrQuiMapMenu {
public:
  // The id is noted before the answer is chosen, so refused touches are in the list too. Returning
  // the menu itself means the touch is taken; null hands it on to the screen.
  CKrQuiWindowBase* OnPointer(int32_t id, int32_t, uint32_t, uint32_t) override {
    offered.push_back(id);
    return takes ? this : nullptr;
  }
  bool takes = false;
  std::vector<int32_t> offered;
};

constexpr int32_t kTap = 2;
constexpr int32_t kDrag = 8;

// In mode 1 the selected index is the region id less 1600, so 1603 gives 3 and the portal 1645
// gives 45. In mode 0 it is the id less 1000: 1007 gives 7 and 1599 gives 599, while 999 selects
// 600 if the pin is present. State 2 is a touch still held and 3 its release. In mode 1 sound 2
// goes with a changed selection, which is why a release on the point already selected is silent.
TEST_F(ScreenTouchTest, MapScreenSelectsAndDecidesByTab) {
  const struct {
    const char* what;
    int32_t mode, pin, selectedBefore;
    bool windowTakes;
    int32_t id, kind;
    uint32_t state, moved;
    int32_t selected, decided, latch;
    std::vector<int32_t> sounds;
  } cases[] = {
      {"a window part takes it", 1, 0, 4, true, 1603, kDrag, 3, 0, 4, -1, 1, {}},
      {"warp: a drag over a point selects", 1, 0, -1, false, 1603, kDrag, 2, 0, 3, -1, 0, {2}},
      {"warp: its release decides", 1, 0, 3, false, 1603, kDrag, 3, 0, 3, 3, 0, {}},
      {"warp: the portal", 1, 0, 3, false, 1645, kDrag, 3, 0, 45, 45, 0, {2}},
      {"warp: past the portal", 1, 0, 3, false, 1646, kDrag, 3, 0, 3, -1, 0, {}},
      {"warp: below the points", 1, 0, 3, false, 1599, kDrag, 3, 0, 3, -1, 0, {}},
      {"warp: a moved drag", 1, 0, -1, false, 1603, kDrag, 3, 1, -1, -1, 0, {}},
      {"warp: a tap", 1, 0, -1, false, 1603, kTap, 3, 0, -1, -1, 0, {}},
      {"beyond the screen's regions", 1, 0, -1, false, 1659, kDrag, 3, 0, -1, -1, 0, {}},
      {"map: a release on a marker", 0, 0, -1, false, 1007, kDrag, 3, 0, 7, -1, 0, {}},
      {"map: the last marker", 0, 0, -1, false, 1599, kDrag, 3, 0, 599, -1, 0, {}},
      {"map: a drag still held", 0, 0, -1, false, 1007, kDrag, 2, 0, -1, -1, 0, {}},
      {"map: a moved drag", 0, 0, -1, false, 1007, kDrag, 3, 1, -1, -1, 0, {}},
      {"map: the pin while set", 0, 1, 7, false, 999, kDrag, 3, 0, 600, -1, 0, {}},
      {"map: no pin to select", 0, 0, 7, false, 999, kDrag, 3, 0, 7, -1, 0, {}},
      {"map: a warp region", 0, 0, 7, false, 1600, kDrag, 3, 0, 7, -1, 0, {}},
  };
  for (const auto& c : cases) {
    PlayedSounds sounds(game.soundTable);
    TakingMapMenu menu;
    menu.takes = c.windowTakes;
    MapScreenState screen;
    screen.mode = c.mode;
    screen.pinPresent = c.pin;
    screen.selected = c.selectedBefore;
    // No row expects 12, so a row that ends with -1 shows that the call itself cleared the old
    // decision, even when the window took the touch.
    screen.decided = 12;
    screen.window = &menu;
    MapScreenTouch(&screen, c.id, c.kind, c.state, c.moved);
    EXPECT_EQ(menu.offered, std::vector<int32_t>{c.id}) << c.what << ": the window is offered every touch";
    EXPECT_EQ(screen.selected, c.selected) << c.what;
    EXPECT_EQ(screen.decided, c.decided) << c.what;
    EXPECT_EQ(screen.touchLatch, c.latch) << c.what;
    EXPECT_EQ(sounds.Ids(), c.sounds) << c.what;
  }

  // Without its window the screen still takes the touch itself.
  MapScreenState screen;
  // The window is left at its default here, and 1610 less 1600 decides point 10.
  screen.mode = 1;
  MapScreenTouch(&screen, 1610, kDrag, 3, 0);
  EXPECT_EQ(screen.decided, 10);
  // A null screen has no result to compare; the test passes if the call returns.
  MapScreenTouch(nullptr, 1610, kDrag, 3, 0);
}

// Regions 3000 and 3001 stand for choices 0 and 1. Movement cancels a hover but not a release,
// unlike on the map screen, where a moved release does nothing.
TEST_F(ScreenTouchTest, SystemDialogHighlightsOnHoverAndDecidesOnReleaseOrTap) {
  const struct {
    const char* what;
    int32_t id, kind;
    uint32_t state, moved;
    int32_t selection, decided;
  } cases[] = {
      {"hover over the first", 3000, kDrag, 2, 0, 0, 0},
      {"hover over the second", 3001, kDrag, 1, 0, 1, 0},
      {"a moved hover", 3001, kDrag, 2, 1, -1, 0},
      {"release on the second", 3001, kDrag, 3, 0, 1, 1},
      {"release after moving", 3000, kDrag, 3, 1, 0, 1},
      {"tap on the first", 3000, kTap, 1, 0, 0, 1},
      {"a hold", 3000, 4, 1, 0, -1, 0},
      {"another region", 6504, kTap, 1, 0, -1, 0},
  };
  for (const auto& c : cases) {
    SystemDialogState dialog{};
    // Zero is the first choice, so the record starts at -1 to tell an untouched selection from a
    // selected first choice.
    dialog.selection = -1;
    SystemDialogTouch(&dialog, c.id, c.kind, c.state, c.moved);
    EXPECT_EQ(dialog.selection, c.selection) << c.what;
    EXPECT_EQ(dialog.decided, c.decided) << c.what;
  }
  SystemDialogTouch(nullptr, 3000, kTap, 1, 0);
}

}  // namespace
