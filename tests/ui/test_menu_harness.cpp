// Menus through the game scene's real window branch, driven by the menu
// harness: opening, fading in, closing back down the stack, a map change;
// and what the harness itself feeds in and logs.
#include <string>
#include <vector>

#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "shell/global.h"
#include "tests/support/menu_harness.h"

namespace {

using MenuHarnessTest = MenuHarness;

std::vector<float> Alphas(const CKrQuiWindowBase* menu) {
  std::vector<float> alphas{menu->alpha};
  for (int32_t i = 0; i < menu->childCount; ++i) alphas.push_back(menu->children[i]->alpha);
  return alphas;
}

TEST_F(MenuHarnessTest, AThreePartMenuFadesInClosesOnRequestAndTheStackTakesItsPlace) {
  const std::vector<WindowBlock> parts = {WindowBlock("TITLE").Appear(1).Size(200, 40),
                                          WindowBlock("LIST").Appear(1).At(0, 40).Size(200, 300),
                                          WindowBlock("HELP").Appear(1).At(0, 340).Size(200, 40)};
  DefineMenu("FIRSTMENU", WindowBlock().Appear(1), parts);
  DefineMenu("TESTMENU", WindowBlock().Appear(1).Size(200, 380), parts);
  CKrQuiWindowBase* first = Open("FIRSTMENU");
  ASSERT_NE(first, nullptr);
  Tick(5);
  CKrQuiWindowBase* menu = Open("TESTMENU");
  ASSERT_NE(menu, nullptr) << Dump();
  EXPECT_EQ(Current(), menu);
  EXPECT_EQ(main.windowStackCount, 1);
  EXPECT_EQ(main.windowStack[0], first);
  EXPECT_EQ(main.menuOpen, 2);
  EXPECT_EQ(menu->childCount, 3);
  EXPECT_EQ(WindowPoolCount(), 8u);
  // The parts of the same names glide from the first menu's, which vanish.
  EXPECT_EQ(menu->children[1]->moveProgress, 0.0f);
  EXPECT_EQ(first->children[1]->visible, 0);

  // Five ticks of fading in, the menu and its parts together.
  const float steps[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
  for (const float alpha : steps) {
    Tick();
    EXPECT_NEAR(menu->alpha, alpha, 1e-6f) << Dump();
    // Gliding, a part takes its menu's alpha without its own appear effect.
    EXPECT_NEAR(menu->children[0]->alpha, alpha, 1e-6f);
  }
  EXPECT_EQ(menu->visibleFade, 5.0f);
  EXPECT_TRUE(menu->CanAcceptInput());
  EXPECT_EQ(first->visibleFade, 0.0f) << "the first menu faded out on the stack";
  EXPECT_EQ(first->created, 1) << "and waits there";

  // Its close request: the first menu comes back and the closed one fades
  // out, then goes; its parts a tick later.
  menu->RequestClose();
  Tick();
  EXPECT_EQ(Current(), first) << Dump();
  EXPECT_EQ(main.windowStackCount, 0);
  EXPECT_EQ(first->visible, 1);
  EXPECT_EQ(first->active, 1);
  EXPECT_EQ(first->enabled, 1);
  EXPECT_EQ(menu->deleteMark, 1);
  Tick(5);
  EXPECT_EQ(WindowPoolCount(), 8u) << Dump();
  Tick();
  EXPECT_EQ(WindowPoolCount(), 7u) << "the menu" << Dump();
  Tick();
  EXPECT_EQ(WindowPoolCount(), 4u) << "and its parts" << Dump();
  EXPECT_EQ(Alphas(first), (std::vector<float>{1, 1, 1, 1}));

  // The last menu's close ends the window kind once it has faded out, and
  // the pool is empty soon after.
  first->RequestClose();
  int32_t ticks = 0;
  while (Current() != nullptr && ticks < 20) {
    Tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 7) << "the close, five steps of the fade, its end";
  EXPECT_EQ(main.windowKind, 0);
  EXPECT_EQ(main.menuOpen, 0);
  Tick(2);
  EXPECT_EQ(WindowPoolCount(), 0u) << Dump();
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{});
  EXPECT_EQ(Dialogs(), std::vector<Dialog>{});
}

TEST_F(MenuHarnessTest, AMapChangeEmptiesThePoolAndTheScenesMenus) {
  Open("FIRSTMENU");
  Open("SECONDMENU");
  Tick(2);
  ASSERT_EQ(WindowPoolCount(), 2u);
  ASSERT_EQ(main.windowStackCount, 1);
  main.ChangeMap(1);
  EXPECT_EQ(WindowPoolCount(), 0u);
  EXPECT_EQ(Current(), nullptr);
  EXPECT_EQ(main.window, nullptr);
  EXPECT_EQ(main.windowStackCount, 0);
  EXPECT_EQ(main.menuOpen, 0);
  Tick(2);  // play goes on
  EXPECT_EQ(WindowPoolCount(), 0u);
}

// A window that acts on what the harness feeds in: "Enter" plays sound 0,
// queues deferred releases and asks a question; it notes held keys, the
// pointer state and every hit offered to it.
class ProbeWindow : public CKrQuiWindowBase {
public:
  int32_t Update(float x, float y, CKrQuiWindowBase* by, float l, float t, float r, float b, int32_t e) override {
    const int32_t before = updateCount;
    const int32_t result = CKrQuiWindowBase::Update(x, y, by, l, t, r, b, e);
    if (updateCount == before) return result;
    CGLOBAL& global = *GetGlobalObject();
    if (IsActionTrigger("Enter", 0)) {
      global.game->soundTable.PlaySEOrVoice(0, 100, 0, 0, 0, 1);
      global.AtodePush(3, reinterpret_cast<uintptr_t>(&kTextureSlot), 1);
      global.AtodePush(24, 0x1234, 0);
      global.AtodePush(40, 0x5678, 0);
      global.AtodePush(7, 0x9, 0);  // not a release: not logged
      answers.push_back(global.game->gameMain->ShowSystemDialog("Sure?", nullptr, nullptr, 1, 1, 7, 0, 0, 10, 0,
                                                                0, 0));
    }
    if (IsActionHeld("Back", 0)) ++backHeld;
    wheels.push_back(GetMouseWheel());
    pointer.push_back(global.gesture.pointerMode);
    drags.push_back(global.gesture.dragState);
    return result;
  }
  CKrQuiWindowBase* OnPointer(int32_t id, int32_t event, uint32_t state, uint32_t) override {
    hits.push_back({id, event, static_cast<int32_t>(state)});
    return this;
  }
  static constexpr int32_t kTextureSlot = 17;
  std::vector<int32_t> answers;
  int32_t backHeld = 0;
  std::vector<int32_t> wheels;
  std::vector<uint32_t> pointer;
  std::vector<uint32_t> drags;
  std::vector<std::vector<int32_t>> hits;
};

TEST_F(MenuHarnessTest, TheHarnessFeedsActionsPointerAndHitsAndLogsSoundsReleasesAndDialogs) {
  DefineMenu("PROBE", [](float x, float y) -> CKrQuiWindowBase* {
    auto* w = MakeWindow<ProbeWindow>(WindowBlock("PROBE").At(x, y).Size(100, 40).Part(5, 1).Hit(0, 0, 100, 40));
    return w;
  });
  auto* probe = static_cast<ProbeWindow*>(Open("PROBE"));
  ASSERT_NE(probe, nullptr);
  const int32_t region = probe->TouchRegionId();

  // A tap before the window takes input reaches nothing.
  Tap(region);
  Tick(5);
  EXPECT_TRUE(probe->hits.empty());
  EXPECT_EQ(probe->pointer.back(), 1u) << "a tap is the mouse's";

  AnswerDialogs({0});
  PressAction("Enter");
  HoldAction("Back");
  Tick();
  EXPECT_EQ(probe->pointer.back(), 0u) << "keys end the pointer mode";
  Tick();
  ReleaseAction("Back");
  Tick();
  EXPECT_EQ(probe->answers, std::vector<int32_t>{0});
  EXPECT_EQ(probe->backHeld, 2);
  // The window's sound, then the dialog's own for the second choice.
  EXPECT_EQ(Sounds(), (std::vector<Sound>{{5, 0}, {5, 1}}));
  EXPECT_EQ(DeferredReleases(), (std::vector<Deferred>{{5, 3, 17}, {5, 24, 0x1234}, {5, 40, 0x5678}}));
  EXPECT_EQ(Dialogs(), (std::vector<Dialog>{{5, "Sure?", 0}}));

  // Once it takes input its region is enabled: a tap is a drag that begins
  // on it and ends on it a tick later.
  Tap(region);
  Tick(2);
  EXPECT_EQ(probe->hits, (std::vector<std::vector<int32_t>>{{region, kGestureDrag, kGestureBegan},
                                                             {region, kGestureDrag, kGestureEnded}}));
  Touch(region + 1, kGestureDrag, kGestureBegan, 0);  // no such region
  Wheel(120);
  Drag(kGestureContinuing, 10, 20, 1, 2);
  Tick();
  EXPECT_EQ(probe->hits.size(), 2u);
  EXPECT_EQ(probe->wheels.back(), 120);
  EXPECT_EQ(probe->drags.back(), kGestureContinuing);
  EXPECT_EQ(probe->pointer.back(), 1u);
  Tick();
  EXPECT_EQ(probe->drags.back(), kGestureIdle) << "a drag lasts its tick";

  // An empty queue answers yes; the logs start again when cleared.
  ClearLogs();
  PressAction("Enter");
  Tick();
  EXPECT_EQ(probe->answers, (std::vector<int32_t>{0, 1}));
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].answer, 1);
  EXPECT_NE(Dump().find("PROBE vis 1/5.00 act 1/5.00 en 1/5.00"), std::string::npos) << Dump();
}

}  // namespace
