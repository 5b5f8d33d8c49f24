// The cursor of a menu through the game scene's window branch: the first
// step, moves and wraps with their sound, a held direction, the mark left
// behind, pointer mode; and the spatial search, the focus walks, pointer hits
// and the shared input reads.
#include <string>
#include <utility>
#include <vector>

#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "shell/global.h"
#include "tests/support/menu_harness.h"
#include "ui/window_tick.h"

namespace {

// A button that counts the cursor corners drawn around it.
class CursorButton : public CKrQuiWindowBase {
public:
  void DrawCursor() override { ++cursors; }
  int32_t cursors = 0;
};

// A menu with a focus of its own that counts its buttons' marks down before
// its step, as menu classes do.
class FocusMenu : public CKrQuiWindowBase {
public:
  FocusMenu() { focusEnabled = 1; }
  int32_t Update(float x, float y, CKrQuiWindowBase* by, float l, float t, float r, float b, int32_t e) override {
    if (drawPending == 0) TickSelection(0);
    return CKrQuiWindowBase::Update(x, y, by, l, t, r, b, e);
  }
};

struct Spot {
  const char* name;
  float x, y;
};

// Buttons of 40 x 20 at the spots, anchored at their top-left corners,
// parts 1, 2, ... with the same button numbers.
FocusMenu* MakeButtons(const std::vector<Spot>& spots) {
  auto* menu = MakeWindow<FocusMenu>(WindowBlock("BUTTONS").Size(400, 300));
  menu->AllocChildren(static_cast<int32_t>(spots.size()));
  for (size_t i = 0; i < spots.size(); ++i) {
    const auto part = static_cast<int32_t>(i + 1);
    menu->SetChild(part - 1, MakeWindow<CursorButton>(WindowBlock(spots[i].name)
                                                           .At(spots[i].x, spots[i].y)
                                                           .Size(40, 20)
                                                           .Part(part, part)
                                                           .Hit(0, 0, 40, 20)));
  }
  return menu;
}

class WindowFocusTest : public MenuHarness {
protected:
  // Opens the buttons as a menu and waits until they take input.
  FocusMenu* OpenButtons(const std::vector<Spot>& spots) {
    DefineMenu("BUTTONS", [spots](float, float) { return MakeButtons(spots); });
    auto* menu = static_cast<FocusMenu*>(Open("BUTTONS"));
    if (menu == nullptr) return nullptr;
    SetPointerMode(true);  // no cursor step yet
    for (int32_t i = 0; i < 10 && !menu->GetChild(0)->CanAcceptInput(); ++i) Tick();
    SetPointerMode(false);
    ClearLogs();
    return menu;
  }
  static const char* FocusName(const CKrQuiWindowBase* menu) {
    return menu->focus != nullptr ? menu->focus->params.name : "-";
  }
};

TEST_F(WindowFocusTest, ThreeButtonsTheFirstStepIsSilentMovesSoundAndTheLastWraps) {
  FocusMenu* menu = OpenButtons({{"A", 0, 0}, {"B", 100, 0}, {"C", 0, 100}});
  ASSERT_NE(menu, nullptr) << Dump();
  ASSERT_TRUE(menu->GetChild(2)->CanAcceptInput()) << Dump();
  const struct {
    const char* press;  // nullptr: a tick without input
    const char* focus;
    std::vector<int32_t> sounds;
  } steps[] = {
      {nullptr, "A", {}},   // no focus yet: the top-left one, silently
      {"Right", "B", {2}},  // (100, 0)
      {"Right", "A", {2}},  // wraps to the first in that direction
      {"Down", "C", {2}},   // (0, 100)
      {"Down", "A", {2}},   // wraps upwards
      {"Up", "C", {2}},     // wraps from the top to the bottom
      {"Left", "B", {2}},   // C's row has no one to its left: wraps to the right-most
  };
  for (const auto& s : steps) {
    if (s.press != nullptr) PressAction(s.press);
    Tick();
    EXPECT_STREQ(FocusName(menu), s.focus) << (s.press != nullptr ? s.press : "none");
    EXPECT_EQ(SoundIds(), s.sounds) << (s.press != nullptr ? s.press : "none");
    EXPECT_EQ(menu->focus->focusCount, 2) << "the focused button is marked";
    Tick();  // the key goes up: the next press is a new one
    EXPECT_STREQ(FocusName(menu), s.focus) << "resting";
    EXPECT_EQ(SoundIds(), s.sounds) << "resting is silent";
    ClearLogs();
  }
}

TEST_F(WindowFocusTest, AHeldDirectionMovesOnceThenAtTheRepeatRate) {
  std::vector<Spot> row;
  const char* names[] = {"B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7"};
  for (int32_t i = 0; i < 8; ++i) row.push_back({names[i], 60.0f * static_cast<float>(i), 0});
  FocusMenu* menu = OpenButtons(row);
  ASSERT_NE(menu, nullptr);
  Tick();  // the first step rests on B0
  ASSERT_STREQ(FocusName(menu), "B0");
  HoldAction("Right");
  std::vector<std::string> focus;
  for (int32_t i = 0; i < 16; ++i) {
    Tick();
    focus.emplace_back(FocusName(menu));
  }
  ReleaseAction("Right");
  // One step on the press, none while the input system's repeat delay runs
  // (nine more ticks), then one every other tick.
  EXPECT_EQ(focus, (std::vector<std::string>{"B1", "B1", "B1", "B1", "B1", "B1", "B1", "B1", "B1", "B1", "B2", "B2",
                                             "B3", "B3", "B4", "B4"}));
}

TEST_F(WindowFocusTest, TheButtonLeftKeepsItsMarkTwoUpdatesThenFadesOverFive) {
  FocusMenu* menu = OpenButtons({{"A", 0, 0}, {"B", 100, 0}});
  ASSERT_NE(menu, nullptr);
  Tick(6);
  CKrQuiWindowBase* a = menu->GetChild(0);
  ASSERT_EQ(menu->focus, a);
  ASSERT_EQ(a->focusFade, 5.0f);
  PressAction("Right");
  std::vector<std::pair<int32_t, float>> marks;
  for (int32_t i = 0; i < 8; ++i) {
    Tick();
    marks.emplace_back(a->focusCount, a->focusFade);
  }
  EXPECT_EQ(marks, (std::vector<std::pair<int32_t, float>>{
                       {1, 5.0f}, {0, 6.0f}, {0, 7.0f}, {0, 8.0f}, {0, 9.0f}, {0, 10.0f}, {0, 0.0f}, {0, 0.0f}}))
      << "marked 2 before the move, 1 through its tick, then five updates of fading out";
  EXPECT_EQ(menu->GetChild(1)->focusCount, 2) << "the new focus rests marked";
}

TEST_F(WindowFocusTest, PointerModeHidesTheCornersAndFollowsTheMarkAKeyShowsThemAgain) {
  FocusMenu* menu = OpenButtons({{"A", 0, 0}, {"B", 100, 0}});
  ASSERT_NE(menu, nullptr);
  auto* a = static_cast<CursorButton*>(menu->GetChild(0));
  auto* b = static_cast<CursorButton*>(menu->GetChild(1));
  Tick();
  EXPECT_EQ(a->cursors, 1) << "key mode: the corners around the focus";

  // The mouse rests on B, which its class marks every tick: once A's mark
  // has run out the focus follows B, and no corners are drawn.
  SetPointerMode(true);
  for (int32_t i = 0; i < 3; ++i) {
    b->SetFocused(1, 0);
    Tick();
  }
  EXPECT_EQ(menu->focus, b);
  EXPECT_EQ(a->cursors + b->cursors, 1);
  EXPECT_EQ(menu->cursorShown, 0);
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{}) << "following the mark is silent";

  PressAction("Left");  // a key: the cursor moves on from B, its corners shown
  Tick();
  EXPECT_EQ(menu->focus, a);
  EXPECT_EQ(a->cursors, 2);
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{2});
}

TEST_F(WindowFocusTest, AFocusOnARowThatIsReleasedAndDestroyedIsForgotten) {
  // A list rebuilding its rows: the focused row goes, the list draws on.
  FocusMenu* menu = OpenButtons({{"ROW0", 0, 0}, {"ROW1", 0, 40}});
  ASSERT_NE(menu, nullptr);
  Tick();
  PressAction("Down");
  Tick();
  CKrQuiWindowBase* row = menu->GetChild(1);
  ASSERT_EQ(menu->focus, row);
  DestroyWindowTree(row, 1);
  EXPECT_EQ(menu->focus, nullptr);
  EXPECT_EQ(menu->GetChild(1), nullptr);
  Tick(2);  // drawn, and the cursor finds the other row
  EXPECT_EQ(menu->focus, menu->GetChild(0));
}

TEST_F(WindowFocusTest, OneWheelNotchDrivesTheScrollValueTowardsFortyAndNoneLeavesIt) {
  float value = 5.0f;
  Mgr().wheelDelta = 0;
  EXPECT_FALSE(MenuWheelScroll(&value));
  EXPECT_EQ(value, 5.0f);
  const struct {
    int32_t wheel;
    std::vector<float> values;  // from 0, step by step
  } cases[] = {
      {120, {28.0f, 36.4f, 38.92f}},  // 70 % of the remaining way a step
      {-120, {-28.0f, -36.4f, -38.92f}},
      {240, {56.0f, 72.8f}},  // two notches: towards 80
      {119, {0.0f, 0.0f}},    // less than a notch moves towards 0
  };
  for (const auto& c : cases) {
    Mgr().wheelDelta = c.wheel;
    value = 0.0f;
    for (float expected : c.values) {
      EXPECT_TRUE(MenuWheelScroll(&value)) << c.wheel;
      EXPECT_NEAR(value, expected, 1e-4f) << c.wheel;
    }
  }
  Mgr().wheelDelta = 0;
}

TEST_F(WindowFocusTest, TheZoomAxisTakesTheStickFirstThenZoomInThenZoomOut) {
  Device().rightY = -0.5f;  // up
  EXPECT_EQ(MenuZoomAxis(), 0.5f);
  Device().rightY = 0.0005f;  // below the threshold: the keys decide
  HoldAction("ZoomIn");
  HoldAction("ZoomOut");
  Tick();
  Device().rightY = 0.002f;
  EXPECT_EQ(MenuZoomAxis(), -0.002f) << "a stick off its centre by 0.001 or more goes before the keys";
  Device().rightY = 0.0005f;
  EXPECT_EQ(MenuZoomAxis(), 0.8f) << "ZoomIn is asked first";
  ReleaseAction("ZoomIn");
  Tick();
  Device().rightY = 0.0005f;
  EXPECT_EQ(MenuZoomAxis(), -0.8f);
  ReleaseAction("ZoomOut");
  Tick();
  Device().rightY = 0.0005f;
  EXPECT_EQ(MenuZoomAxis(), -0.0005f) << "nothing held: the stick as it is";
  Device().rightY = 0.0f;
}

TEST_F(WindowFocusTest, TheMinimapCommandComesFromItsKeyOnTheTickItGoesDown) {
  EXPECT_FALSE(MenuMinimapTrigger());
  HoldAction("Minimap");
  Tick();
  EXPECT_TRUE(MenuMinimapTrigger());
  Tick();
  EXPECT_FALSE(MenuMinimapTrigger()) << "held, not triggered";
  ReleaseAction("Minimap");
}

}  // namespace
