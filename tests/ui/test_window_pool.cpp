// The window pool: allocation and its limits, the pass that updates,
// releases and destroys, the draw walk, and the whole-pool operations.
#include <string>
#include <vector>

#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/ui/window_fixture.h"

namespace {

using WindowPoolTest = WindowTest;
using Log = std::vector<std::string>;

// A menu of logging windows with the parts, all shown, active and enabled.
LoggingWindow* LoggedMenu(Log* log, const char* name, std::initializer_list<const char*> parts) {
  auto* menu = MakeWindow<LoggingWindow>(WindowBlock(name));
  menu->log = log;
  menu->AllocChildren(static_cast<int32_t>(parts.size()));
  int32_t slot = 0;
  for (const char* part : parts) {
    auto* w = MakeWindow<LoggingWindow>(WindowBlock(part));
    w->log = log;
    menu->SetChild(slot++, w);
  }
  // Set after the parts are in their slots, since these calls pass the state down to them.
  menu->Show(1, 1, 1);
  menu->SetActive(1, 1, 1);
  menu->SetEnabled(1, 1, 1);
  return menu;
}

TEST_F(WindowPoolTest, AClosedMenuIsReleasedAndDestroyedWhenItsFadeEndsAndItsPartsATickLater) {
  LoggingWindow* menu = LoggedMenu(&log, "MENU", {"PART1", "PART2"});
  auto* part = static_cast<LoggingWindow*>(menu->GetChild(0));
  Pass();
  menu->Close();
  // Close starts the fade-out at 5 and each pass moves it by 1, so five passes run through the
  // fade and the sixth is the first to find it over.
  for (int32_t pass = 1; pass <= 5; ++pass) {
    Pass();
    EXPECT_EQ(log, Log{}) << pass;
  }
  EXPECT_EQ(WindowPoolCount(), 3u);
  // The pass that ends the fade releases the menu (its child array and
  // region) and its deletion scan destroys it.
  Pass();
  // The first release comes from the update, the second from the destruction, which releases again
  // before it deletes.
  EXPECT_EQ(log, (Log{"release MENU", "release MENU", "delete MENU"}));
  EXPECT_EQ(WindowPoolCount(), 2u);
  EXPECT_EQ(part->parentDestroyed, 1);
  EXPECT_EQ(part->created, 1) << "the parts were updated through the menu in that pass";
  log.clear();
  Pass();
  // The update releases both parts before the scan starts, then the scan handles them one at a
  // time, so each part's second release stands right before its deletion.
  EXPECT_EQ(log, (Log{"release PART1", "release PART2", "release PART1", "delete PART1", "release PART2",
                      "delete PART2"}));
  EXPECT_EQ(WindowPoolCount(), 0u);
}

TEST_F(WindowPoolTest, AMarkedWindowShownAgainKeepsItsMarkAndGoesOnceItNoLongerShows) {
  LoggingWindow* w = LoggedMenu(&log, "W", {});
  w->Close();
  Pass();
  Pass();
  EXPECT_EQ(w->visibleFade, 7.0f);
  // A fade-in runs from 0 to 5 and a fade-out from 5 to 10, so turning round at 7 mirrors it to 10
  // - 7 = 3. Both mean a strength of 0.6, and the window does not jump.
  w->Show(1, 0, 0);
  EXPECT_EQ(w->visibleFade, 3.0f);
  for (int32_t pass = 0; pass < 10; ++pass) Pass();
  EXPECT_EQ(log, Log{}) << "never released while shown";
  EXPECT_EQ(w->deleteMark, 1);
  w->Show(0, 1, 0);
  Pass();
  EXPECT_EQ(log, (Log{"release W", "release W", "delete W"}));
}

TEST_F(WindowPoolTest, ThePoolUpdatesEachWindowOnceAndNotTheOnesMadeDuringItsPass) {
  struct Spawner : CKrQuiWindowBase {
    int32_t Update(float x, float y, CKrQuiWindowBase* by, float l, float t, float r, float b, int32_t e) override {
      // Allocates in the middle of the pool's own pass; the check keeps it to one window, since
      // Update runs again in the later passes.
      if (made == nullptr) made = MakeWindow(WindowBlock("LATE"));
      return CKrQuiWindowBase::Update(x, y, by, l, t, r, b, e);
    }
    CKrQuiWindowBase* made = nullptr;
  };
  CKrQuiWindowBase* menu = MakeMenu(WindowBlock("MENU"), {WindowBlock("PART")});
  auto* spawner = MakeWindow<Spawner>(WindowBlock("SPAWNER"));
  Pass();
  EXPECT_EQ(menu->updateCount, 1);
  EXPECT_EQ(menu->GetChild(0)->updateCount, 1) << "through its menu, and not again";
  EXPECT_EQ(spawner->updateCount, 1);
  ASSERT_NE(spawner->made, nullptr);
  EXPECT_EQ(spawner->made->updateCount, 0) << "after the count the pass started with";
  Pass();
  EXPECT_EQ(spawner->made->updateCount, 1);
  // Without a draw in between, nothing is updated twice.
  UpdateAllWindows();
  // The call before this one leaves the menu waiting to be drawn, and a waiting window refuses the
  // next update: two passes and one counted call give 3.
  UpdateAllWindows();
  EXPECT_EQ(menu->updateCount, 3);
}

TEST_F(WindowPoolTest, WhileTheSystemDialogRunsNoWindowMovesYetEveryOneIsDrawn) {
  CKrQuiWindowBase* fading = Shown(WindowBlock("FADING"));
  fading->Show(0, 0, 0);
  fading->visibleFade = 7.0f;
  LoggingWindow* gone = LoggedMenu(&log, "GONE", {});
  gone->Show(0, 1, 0);
  // Hidden and marked, GONE would go in the next ordinary pass, so the empty log below comes from
  // the dialog bit alone.
  gone->MarkForDelete();
  Game().EventStateBits = 0x200;
  UpdateAllWindows();
  EXPECT_EQ(fading->visibleFade, 7.0f);
  EXPECT_EQ(fading->updateCount, 0);
  EXPECT_EQ(fading->drawPending, 1);
  EXPECT_EQ(log, Log{}) << "nothing is released";
  DrawAllWindows(nullptr, nullptr, nullptr);
  EXPECT_EQ(fading->drawPending + gone->drawPending, 0);
  Game().EventStateBits = 0;
  Pass();
  EXPECT_EQ(fading->visibleFade, 8.0f);
  EXPECT_EQ(log, (Log{"release GONE", "release GONE", "delete GONE"}));
}

TEST_F(WindowPoolTest, The4097thWindowIsNotMadeAndItsMenuLacksThatPart) {
  // 4094 fillers, the menu and A fill the pool to 4096, which leaves B as the one refused.
  for (uint32_t i = 0; i < 4094; ++i) ASSERT_NE(MakeWindow(WindowBlock("FILL")), nullptr) << i;
  CKrQuiWindowBase* menu = MakeMenu(WindowBlock("MENU"), {WindowBlock("A"), WindowBlock("B")});
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(WindowPoolCount(), 4096u);
  EXPECT_NE(menu->GetChild(0), nullptr);
  EXPECT_EQ(menu->GetChild(1), nullptr);
  // The class's own allocation answers null when the pool is full, so new yields null here instead
  // of throwing.
  EXPECT_EQ(new CKrQuiWindowBase, nullptr);
  EXPECT_EQ(WindowPoolCount(), 4096u);
  // The full pool still runs.
  Pass();
  EXPECT_EQ(menu->updateCount, 1);
}

TEST_F(WindowPoolTest, AHeapWithoutRoomLeavesNoHalfMadeWindowInThePool) {
  struct Huge : CKrQuiWindowBase {
    char payload[400u << 20];  // more than the engine heap holds
  };
  MakeWindow(WindowBlock("BEFORE"));
  const uint32_t count = WindowPoolCount();
  EXPECT_EQ(new Huge, nullptr);
  EXPECT_EQ(WindowPoolCount(), count);
  EXPECT_EQ(WindowPoolAlloc(0), nullptr);
  EXPECT_EQ(WindowPoolCount(), count);
}

TEST_F(WindowPoolTest, FreeingKeepsTheOrderAndLeavesStrangersAlone) {
  CKrQuiWindowBase* a = MakeWindow(WindowBlock("A"));
  CKrQuiWindowBase* b = MakeWindow(WindowBlock("B"));
  CKrQuiWindowBase* c = MakeWindow(WindowBlock("C"));
  CKrQuiWindowBase stranger;
  WindowPoolFree(&stranger);
  EXPECT_EQ(WindowPoolCount(), 3u);
  // C moves down into the gap, so live windows stay at indexes 0 to count - 1 and index 2 is past
  // the end.
  delete b;
  ASSERT_EQ(WindowPoolCount(), 2u);
  EXPECT_EQ(WindowPoolAt(0), a);
  EXPECT_EQ(WindowPoolAt(1), c);
  EXPECT_EQ(WindowPoolAt(2), nullptr);
}

// A part that a live menu still holds is destroyed when it is released: the
// menu's slot must not lead to the freed window (the sanitizers would see
// the next update reach it).
TEST_F(WindowPoolTest, ADestroyedPartIsNotReachedAgainThroughItsMenusSlot) {
  CKrQuiWindowBase* menu = MakeMenu(WindowBlock("MENU"), {WindowBlock("A"), WindowBlock("B")});
  menu->Show(1, 1, 1);
  CKrQuiWindowBase* a = menu->GetChild(0);
  // A second way to the part besides the slot; destroying the part has to clear both pointers.
  menu->focus = a;
  a->Release(0);
  Pass();
  EXPECT_EQ(WindowPoolCount(), 2u);
  EXPECT_EQ(menu->GetChild(0), nullptr);
  EXPECT_NE(menu->GetChild(1), nullptr);
  EXPECT_EQ(menu->focus, nullptr) << "nor through its focus";
  Pass();
  menu->Refresh();
  menu->Close();
  menu->MarkForDelete();
  EXPECT_EQ(menu->FindByName("A", 0), nullptr);
  EXPECT_EQ(menu->updateCount, 2);
}

TEST_F(WindowPoolTest, DestroyingATreeClearsItsSlotsAndReleasesWithTheFlag) {
  LoggingWindow* inner = LoggedMenu(&log, "INNER", {"DEEP"});
  LoggingWindow* menu = LoggedMenu(&log, "MENU", {"A"});
  // Growing the array from one slot to two keeps A in slot 0, as the log below shows by starting
  // with it.
  menu->AllocChildren(2);
  menu->SetChild(1, inner);
  CKrQuiWindowBase* bystander = MakeWindow(WindowBlock("BYSTANDER"));
  DestroyWindowTree(menu, 1);
  // Children go before their parent, and each window is released once, unlike in a pass, where the
  // update has already released it.
  EXPECT_EQ(log, (Log{"release A", "delete A", "release DEEP", "delete DEEP", "release INNER", "delete INNER",
                      "release MENU", "delete MENU"}));
  ASSERT_EQ(WindowPoolCount(), 1u);
  EXPECT_EQ(WindowPoolAt(0), bystander);
}

TEST_F(WindowPoolTest, ClosingAllFadesOrHidesEveryWindowAndEmptiesTheSceneStack) {
  GameMain& scene = *Game().gameMain;
  for (const int32_t immediate : {0, 1}) {
    CKrQuiWindowBase* menu = MakeMenu(WindowBlock("MENU"), {WindowBlock("A")});
    menu->Show(1, 1, 1);
    CKrQuiWindowBase* under = Shown(WindowBlock("UNDER"));
    scene.windowStack[0] = under;
    scene.windowStackCount = 1;
    CloseAllWindows(immediate);
    EXPECT_EQ(scene.windowStackCount, 0);
    EXPECT_EQ(scene.windowStack[0], nullptr);
    for (uint32_t i = 0; i < WindowPoolCount(); ++i) {
      const CKrQuiWindowBase* w = WindowPoolAt(i);
      EXPECT_EQ(w->visible, 0) << w->params.name;
      // A fade of 5 is both the end of the fade-in and the start of the fade-out, so a shown
      // window starts leaving from full strength; closing at once puts it at 0.
      EXPECT_EQ(w->visibleFade, immediate != 0 ? 0.0f : 5.0f) << w->params.name;
      EXPECT_EQ(w->deleteMark, 1) << w->params.name;
    }
    // Closing marks the windows and leaves them in the pool, so it is emptied here before the
    // second round.
    WindowDestroyAll();
  }
}

TEST_F(WindowPoolTest, DestroyingAllEmptiesThePoolAtOnceAndForgetsTheScenesMenus) {
  GameMain& scene = *Game().gameMain;
  LoggingWindow* menu = LoggedMenu(&log, "MENU", {"A"});
  CKrQuiWindowBase* under = Shown(WindowBlock("UNDER"));
  scene.window = menu;
  scene.windowKind = kWindowKindMenu;
  scene.menuOpen = 2;
  scene.windowStack[0] = under;
  scene.windowStackCount = 1;
  WindowDestroyAll();
  EXPECT_EQ(WindowPoolCount(), 0u);
  EXPECT_EQ(log, (Log{"release A", "delete A", "release MENU", "delete MENU"})) << "no fade";
  EXPECT_EQ(scene.window, nullptr);
  EXPECT_EQ(scene.windowKind, 0);
  EXPECT_EQ(scene.menuOpen, 0);
  EXPECT_EQ(scene.windowStackCount, 0);
  EXPECT_EQ(scene.windowStack[0], nullptr);

  // The map screen is no window object: it stays.
  int32_t screen = 0;
  // The address of a plain integer serves as the screen: the kind, not the pointer, tells
  // WindowDestroyAll whether the scene holds a window to destroy.
  scene.window = &screen;
  scene.windowKind = kWindowKindMapScreen;
  WindowDestroyAll();
  EXPECT_EQ(scene.window, &screen);
  // The integer is local to this test, so the scene must not keep its address beyond it.
  scene.window = nullptr;
  scene.windowKind = 0;
}

TEST_F(WindowPoolTest, OnlyWindowRegionsAreDisabled) {
  // The ids on both sides of each end of the window range: 20000 and 920169 are the first and last
  // that belong to windows, and their outer neighbours must stay enabled.
  const int32_t ids[] = {19999, 20000, 920169, 920170};
  for (int32_t id : ids) {
    ASSERT_EQ(AddTouchRegion(id), id);
    EnableTouchRegion(id, 1, 0);
  }
  DisableWindowTouchRegions();
  std::vector<int32_t> enabled;
  for (int32_t id : ids) enabled.push_back(FindTouchRegion(id)->enabled);
  EXPECT_EQ(enabled, (std::vector<int32_t>{1, 0, 0, 1}));
  EXPECT_EQ(kWindowPoolCapacity, 4096u);
}

}  // namespace
