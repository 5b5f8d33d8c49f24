// The map screen's window: its tab bar, exit part, pin buttons and the
// requests the screen polls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/map_menu.h"
#include "tests/support/menu_harness.h"
#include "ui/menu_widgets.h"

namespace {

class MapMenuTest : public MenuHarness {
protected:
  CKrQuiMapMenu* OpenMapMenu() {
    DefineMenu("MAPMENU", [](float x, float y) -> CKrQuiWindowBase* {
      auto* menu = MakeWindow<CKrQuiMapMenu>(WindowBlock().At(x, y));
      menu->AllocChildren(3);
      menu->SetChild(0, MakeMenu<CKrQuiTab>(WindowBlock("TAB"), {WindowBlock("T1").Part(153).Size(80, 40).Hit(0, 0, 80, 40),
                                                                  WindowBlock("T2").Part(154).Size(80, 40).Hit(0, 0, 80, 40)}));
      menu->SetChild(1, MakeWindow(WindowBlock("EXITBTN").Part(1).At(0, 400).Size(60, 60).Hit(0, 0, 60, 60)));
      menu->SetChild(2, MakeMenu<CKrQuiMapSetObjPtBtn>(WindowBlock("SETOBJPTBTN"),
                                                       {WindowBlock("SETBTN"), WindowBlock("SETTEXT"),
                                                        WindowBlock("RELEASEBTN"), WindowBlock("RELEASETEXT")}));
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
    game.global->gesture.dragRegionId = began;
    return menu->OnPointer(region, kGestureDrag, state, flag);
  }
};

TEST_F(MapMenuTest, ExitReleaseRequestsBackForOneUpdateAndOnlyFromItsOwnTouch) {
  CKrQuiMapMenu* menu = OpenMapMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->tab, nullptr);
  const int32_t exit = menu->FindByName("EXITBTN", 0)->TouchRegionId();
  const int32_t warpTab = menu->tab->tabs[1]->TouchRegionId();
  const struct {
    const char* what;
    int32_t region, began;
    uint32_t state, flag;
    int32_t back, tab;
  } cases[] = {
      {"released on the exit", exit, exit, 3, 0, 1, 153},
      {"still held on the exit", exit, exit, 2, 0, 0, 153},
      {"began on another region", exit, warpTab, 3, 0, 0, 153},
      {"a non-zero flag", exit, exit, 3, 1, 0, 153},
      {"the warp tab", warpTab, warpTab, 1, 0, 0, 154},
      {"the warp tab, another region's touch", warpTab, exit, 1, 0, 0, 153},
  };
  for (const auto& c : cases) {
    menu->SelectMapTab(153);
    EXPECT_NE(Pointer(menu, c.region, c.began, c.state, c.flag), nullptr) << c.what;
    EXPECT_EQ(menu->backRequest, c.back) << c.what;
    EXPECT_EQ(menu->GetMapTab(), c.tab) << c.what;
    Tick();
    EXPECT_EQ(menu->backRequest, 0) << c.what << ": one update only";
  }
}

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
    SetPointerMode(c.pointer);
    // The key held by hand: the harness's own presses leave pointer mode.
    SetKey(KeyOf(c.action), true);
    Tick();
    EXPECT_EQ(menu->backRequest, c.back) << c.what;
    EXPECT_EQ(menu->GetMapTab(), c.tab) << c.what;
    SetKey(KeyOf(c.action), false);
    Tick();
    EXPECT_EQ(menu->backRequest, 0) << c.what << ": one update only";
  }
  SetPointerMode(false);
}

TEST_F(MapMenuTest, PinButtonsShowOnePairByTheRememberedMode) {
  CKrQuiMapMenu* menu = OpenMapMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->setObjPtBtn, nullptr);
  CKrQuiMapSetObjPtBtn& pair = *menu->setObjPtBtn;
  for (const int32_t mode : {0, 1, 0}) {
    menu->SetPinButtonMode(mode);
    menu->ShowPinButtons(0);
    menu->ShowPinButtons(1);
    EXPECT_EQ(pair.pinMode, mode);
    EXPECT_EQ(pair.setBtn->IsVisible() != 0, mode == 1);
    EXPECT_EQ(pair.setText->IsVisible() != 0, mode == 1);
    EXPECT_EQ(pair.releaseBtn->IsVisible() != 0, mode == 0);
    EXPECT_EQ(pair.releaseText->IsVisible() != 0, mode == 0);
  }
}

}  // namespace
