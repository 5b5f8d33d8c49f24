// The window step: how the fades become alpha, colour, scale, glow and
// position, the clip fade, what the children receive, the touch region that
// follows the window, and who may update a window at all.
#include <cmath>
#include <vector>

#include "tests/ui/window_fixture.h"

namespace {

using WindowTickTest = WindowTest;

TEST_F(WindowTickTest, TheAppearEffectFadesAndSlidesInFastAndOutSlowly) {
  const struct {
    int32_t effect, visible;
    float fade;  // before the update, which steps it once
    float alpha, x, y;
  } cases[] = {
      {0, 1, 0.0f, 1.0f, 0, 0},                     // shows at once
      {0, 0, 0.0f, 0.0f, 0, 0},                     // hidden while the fade is 0
      {0, 0, 9.0f, 0.0f, 0, 0},                     // and at the end of a fade-out
      {0, 0, 7.0f, 1.0f, 0, 0},                     // shown while fading out
      {1, 1, 1.0f, 0.4f, 0, 0},                     // fade 2
      {2, 1, 0.0f, 0.2f, -0.64f * 160.0f, 0},       // (1 - 0.2)^2 from the left
      {3, 0, 7.0f, 0.4f, std::sqrt(0.6f) * 160.0f, 0},  // leaving: (1 - 0.4)^0.5 to the right
      {4, 1, 2.0f, 0.6f, 0, -0.16f * 80.0f},        // from above
      {5, 0, 5.0f, 0.8f, 0, std::sqrt(0.2f) * 80.0f},  // leaving downwards
      {6, 1, 0.0f, 1.0f, 0, 0},                     // no such effect
  };
  for (const auto& c : cases) {
    CKrQuiWindowBase* w = Shown(WindowBlock("W").Appear(c.effect));
    w->visible = c.visible;
    w->visibleFade = c.fade;
    Step(w);
    EXPECT_NEAR(w->alpha, c.alpha, 1e-5f) << c.effect << " " << c.fade;
    EXPECT_NEAR(w->screenX, c.x, 1e-3f) << c.effect << " " << c.fade;
    EXPECT_NEAR(w->screenY, c.y, 1e-3f) << c.effect << " " << c.fade;
    delete w;
  }
}

TEST_F(WindowTickTest, InactiveAndNotReadyWindowsDarkenTintFadeAndMove) {
  // Inactive with the active fade at 0 and unable to take input with the
  // ready fade at 0 (strength 0: the effects in full), or part way.
  const struct {
    const char* what;
    int32_t inactiveEffect;
    uint32_t readyEffects;
    float activeFade, readyFade;  // before the update
    bool enabled;
    float alpha;
    uint32_t colour;
    float x, y;
  } cases[] = {
      {"inactive, darkened", 1, 0, 0, 0, true, 1.0f, 0xFF7F7F7Fu, 0, 0},
      {"inactive, half alpha", 2, 0, 0, 0, true, 0.5f, 0xFFFFFFFFu, 0, 0},
      {"inactive part way: fade 8", 1, 0, 7, 0, true, 1.0f, 0xFFB2B2B2u, 0, 0},
      {"inactive part way, alpha", 2, 0, 7, 0, true, 0.7f, 0xFFFFFFFFu, 0, 0},
      {"other inactive effects do nothing", 3, 0, 0, 0, true, 1.0f, 0xFFFFFFFFu, 0, 0},
      {"not ready, darkened", 0, 0x1, 5, 0, false, 1.0f, 0xFF7F7F7Fu, 0, 0},
      {"not ready, red", 0, 0x8, 5, 0, false, 1.0f, 0xFFFF0000u, 0, 0},
      {"not ready, half alpha", 0, 0x2, 5, 0, false, 0.5f, 0xFFFFFFFFu, 0, 0},
      {"not ready, invisible", 0, 0x4, 5, 0, false, 0.0f, 0xFFFFFFFFu, 0, 0},
      {"not ready, left", 0, 0x10, 5, 0, false, 1.0f, 0xFFFFFFFFu, -40, 0},
      {"not ready, right", 0, 0x20, 5, 0, false, 1.0f, 0xFFFFFFFFu, 40, 0},
      {"not ready, up", 0, 0x40, 5, 0, false, 1.0f, 0xFFFFFFFFu, 0, -20},
      {"not ready, down", 0, 0x80, 5, 0, false, 1.0f, 0xFFFFFFFFu, 0, 20},
      {"both darkenings, then red", 1, 0x9, 0, 0, false, 1.0f, 0xFF3F0000u, 0, 0},
      // Ready and coming in: fade 3, strength 0.6, (1 - 0.6)^2 of the way.
      {"ready part way in", 0, 0x10, 5, 2, true, 1.0f, 0xFFFFFFFFu, -6.4f, 0},
      // Not ready and going: fade 8, strength 0.4, (1 - 0.4)^0.5 of the way.
      {"not ready part way out", 0, 0x80, 5, 7, false, 1.0f, 0xFFFFFFFFu, 0, std::sqrt(0.6f) * 20.0f},
  };
  for (const auto& c : cases) {
    CKrQuiWindowBase* w = Shown(WindowBlock("W").Inactive(c.inactiveEffect).ReadyEffects(c.readyEffects));
    if (c.activeFade < 5.0f || c.activeFade > 5.0f) w->active = 0;
    w->activeFade = c.activeFade;
    w->enabled = c.enabled ? 1 : 0;
    w->readyFade = c.readyFade;
    Step(w);
    EXPECT_NEAR(w->alpha, c.alpha, 1e-5f) << c.what;
    EXPECT_EQ(w->colour, c.colour) << c.what;
    EXPECT_NEAR(w->screenX, c.x, 1e-4f) << c.what;
    EXPECT_NEAR(w->screenY, c.y, 1e-4f) << c.what;
    delete w;
  }
}

TEST_F(WindowTickTest, TheFocusMarkGlowsPulsesOutlinesAndShifts) {
  // Focused and fully faded in (strength 1); the pulse phase after the
  // update is 1, so p = 14 / 15.
  const float p = 14.0f / 15.0f;
  const struct {
    const char* what;
    uint32_t flags;
    int32_t count;
    float fade;   // before the update
    float phase;  // before the update
    int32_t appear;
    float glow, scale, outline, x, y;
  } cases[] = {
      {"glow", 0x1, 2, 4, 0, 0, p * 0.3f + 0.2f, 1, 0, 0, 0},
      {"pulse", 0x2, 2, 4, 0, 0, 0, 1 + (p * 0.05f + 0.05f), 0, 0, 0},
      {"outline", 0x4, 2, 4, 0, 0, 0, 1, p * 0.5f + 0.5f, 0, 0},
      {"shift left", 0x10, 2, 4, 0, 0, 0, 1, 0, -20, 0},
      {"shift down", 0x80, 2, 4, 0, 0, 0, 1, 0, 0, 20},
      {"all at the pulse's low point", 0x1 | 0x2 | 0x4 | 0x20 | 0x40, 2, 4, 14, 0, 0.2f, 1.05f, 0.5f, 20, -20},
      {"the phase wraps at 31", 0x1, 2, 4, 30.5f, 0, (14.5f / 15.0f) * 0.3f + 0.2f, 1, 0, 0, 0},
      // Unmarked and fading out: fade 7, strength 0.6, shifted 0.6^2.
      {"leaving", 0x1 | 0x20, 0, 6, 0, 0, 0.6f * (p * 0.3f + 0.2f), 1, 0, 0.36f * 20.0f, 0},
      // Marked and coming in: fade 2, strength 0.4, shifted 0.4^0.5.
      {"arriving", 0x40, 2, 1, 0, 0, 0, 1, 0, 0, -std::sqrt(0.4f) * 20.0f},
      // A window at alpha 0.4 (appear fade 2) glows at 0.4 of it.
      {"glow times alpha", 0x1, 2, 4, 0, 1, 0.4f * (p * 0.3f + 0.2f), 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    CKrQuiWindowBase* w = Shown(WindowBlock("W").FocusEffects(c.flags).Appear(c.appear));
    if (c.appear != 0) w->visibleFade = 1.0f;
    w->focusCount = c.count;
    w->focusFade = c.fade;
    w->pulsePhase = c.phase;
    Step(w);
    EXPECT_NEAR(w->glow, c.glow, 1e-5f) << c.what;
    EXPECT_NEAR(w->scale, c.scale, 1e-5f) << c.what;
    EXPECT_NEAR(w->outline, c.outline, 1e-5f) << c.what;
    EXPECT_NEAR(w->screenX, c.x, 1e-4f) << c.what;
    EXPECT_NEAR(w->screenY, c.y, 1e-4f) << c.what;
    delete w;
  }
}

TEST_F(WindowTickTest, APartStickingOutOfItsClipFadesOutOverFortyUnits) {
  // The list clips its parts to 0..100 x 0..100.
  const struct {
    float x, y, width, height;
    float alpha;
  } cases[] = {
      {0, 0, 100, 100, 1.0f},    // inside
      {100, 0, 20, 20, 0.5f},    // 20 over on the right
      {110, 0, 30, 20, 0.0f},    // 40 over
      {150, 0, 30, 20, 0.0f},    // further
      {-10, 0, 20, 20, 0.75f},   // 10 over on the left
      {0, -30, 20, 20, 0.25f},   // 30 over the top
      {0, 90, 20, 20, 0.75f},    // 10 under the bottom
      {-20, 100, 20, 30, 0.25f},  // the worst side counts
  };
  for (const auto& c : cases) {
    CKrQuiWindowBase* list = MakeMenu(WindowBlock("LIST").Clip(0, 0, 100, 100), {WindowBlock("ROW")});
    CKrQuiWindowBase* row = list->GetChild(0);
    row->params.x = c.x;
    row->params.y = c.y;
    row->params.width = c.width;
    row->params.height = c.height;
    list->Show(1, 1, 1);
    list->SetActive(1, 1, 1);
    row->flash = 1.0f;
    row->params.focusEffects = 0x1;
    row->SetFocused(1, 1);
    Step(list);
    EXPECT_NEAR(row->alpha, c.alpha, 1e-5f) << c.x << " " << c.y;
    EXPECT_NEAR(row->flash, c.alpha, 1e-5f) << "the flash goes with the alpha";
    EXPECT_LE(row->glow, c.alpha + 1e-6f);
    delete row;
    delete list;
  }
}

TEST_F(WindowTickTest, ChildrenTakeTheOriginWithTheScrollAndTheClipWithinTheOneReceived) {
  const struct {
    float originX, originY;
    float clip[4];      // received by the parent
    float expectOrigin[2];
    float expectClip[4];
  } cases[] = {
      // Own clip 0..100 x 0..50 at (10, 20), without the scroll (5, 7).
      {0, 0, {-9999, -9999, 9999, 9999}, {15, 27}, {10, 20, 110, 70}},
      {0, 0, {50, 0, 80, 60}, {15, 27}, {50, 20, 80, 60}},
      {0, 0, {200, 200, 300, 300}, {15, 27}, {110, 70, 110, 70}},  // nothing left: an empty rectangle
      {0, 0, {-50, -50, 5, 10}, {15, 27}, {10, 20, 10, 20}},
      {3, 4, {-9999, -9999, 9999, 9999}, {18, 31}, {13, 24, 113, 74}},
  };
  for (const auto& c : cases) {
    CKrQuiWindowBase* parent =
        MakeMenu(WindowBlock("P").At(10, 20).Scroll(5, 7).Clip(0, 0, 100, 50).Size(100, 50), {});
    LoggingWindow* child = MakeWindow<LoggingWindow>(WindowBlock("C"));
    parent->AllocChildren(1);
    parent->SetChild(0, child);
    parent->Update(c.originX, c.originY, nullptr, c.clip[0], c.clip[1], c.clip[2], c.clip[3], 0);
    EXPECT_EQ(std::vector<float>(child->origin, child->origin + 2),
              std::vector<float>(c.expectOrigin, c.expectOrigin + 2));
    EXPECT_EQ(std::vector<float>(child->clip, child->clip + 4), std::vector<float>(c.expectClip, c.expectClip + 4))
        << c.clip[0] << " " << c.originX;
    EXPECT_EQ(child->screenX, c.expectOrigin[0]);
    delete child;
    delete parent;
  }
}

TEST_F(WindowTickTest, ChildrenStartFromTheParentsLookButNotItsFlash) {
  CKrQuiWindowBase* menu = MakeMenu(WindowBlock("MENU").Inactive(1).FocusEffects(0x2), {WindowBlock("PART")});
  menu->Show(1, 1, 1);
  menu->SetEnabled(1, 1, 1);
  menu->SetFocused(1, 1);
  menu->visibleFade = 1.0f;
  menu->params.appearEffect = 1;
  menu->flash = 0.5f;
  CKrQuiWindowBase* part = menu->GetChild(0);
  part->SetActive(1, 1, 0);
  part->flash = 0.0f;
  Step(menu);
  EXPECT_NEAR(part->alpha, 0.4f, 1e-6f);
  EXPECT_EQ(part->colour, 0xFF7F7F7Fu) << "the inactive menu darkens its active part";
  EXPECT_EQ(part->scale, menu->scale);
  EXPECT_GT(part->scale, 1.0f);
  EXPECT_EQ(part->flash, 0.0f);
  EXPECT_NEAR(menu->flash, 0.5f * 0.4f, 1e-6f) << "the flash is multiplied by the alpha every update";
}

TEST_F(WindowTickTest, AWindowIsUpdatedOnlyOnceATickAndOnlyThroughItsOwnParent) {
  CKrQuiWindowBase* menu = MakeMenu(WindowBlock("MENU"), {WindowBlock("PART")});
  CKrQuiWindowBase* other = MakeWindow(WindowBlock("OTHER"));
  CKrQuiWindowBase* part = menu->GetChild(0);
  menu->Show(1, 1, 1);

  EXPECT_EQ(part->Update(0, 0, other, -9999, -9999, 9999, 9999, 0), 0);
  EXPECT_EQ(part->updateCount, 0) << "not through another window";
  EXPECT_EQ(part->Update(0, 0, nullptr, -9999, -9999, 9999, 9999, 0), 0);
  EXPECT_EQ(part->updateCount, 1) << "the pool may";
  EXPECT_EQ(part->drawPending, 1);
  EXPECT_EQ(part->Update(0, 0, menu, -9999, -9999, 9999, 9999, 0), 0);
  EXPECT_EQ(part->updateCount, 1) << "not twice before it is drawn";
  EXPECT_EQ(part->pulsePhase, 1.0f);

  Step(menu);
  EXPECT_EQ(menu->updateCount, 1);
  EXPECT_EQ(part->updateCount, 2);

  // A window that is not created answers 1 and does nothing.
  menu->Release(0);
  menu->ClearDrawn();
  EXPECT_EQ(menu->Update(0, 0, nullptr, -9999, -9999, 9999, 9999, 0), 1);
  EXPECT_EQ(menu->updateCount, 1);
  EXPECT_EQ(menu->drawPending, 0);
}

TEST_F(WindowTickTest, TheTouchRegionFollowsAWindowThatTakesInputAndIsOffOtherwise) {
  const struct {
    const char* what;
    bool enabled;
    uint32_t state;  // the game's state word
    bool regionOn;
    int32_t cursorSteps;  // the menu's and the button's
  } cases[] = {
      {"taking input", true, 0, true, 2},
      {"disabled", false, 0, false, 1},
      {"while a message locks input", true, 0x8, false, 0},
  };
  // Windows that count their cursor steps.
  struct Counting : CKrQuiWindowBase {
    void MoveCursor() override { ++*steps; }
    int32_t* steps = nullptr;
  };
  for (const auto& c : cases) {
    int32_t cursorSteps = 0;
    auto* menu = Shown<Counting>(WindowBlock("MENU").At(20, 10));
    auto* button = Shown<Counting>(WindowBlock("BUTTON").At(100, 50).Part(5, 1).Hit(0, 0, 40, 20));
    menu->steps = button->steps = &cursorSteps;
    menu->AllocChildren(1);
    menu->SetChild(0, button);
    button->enabled = c.enabled ? 1 : 0;
    const int32_t id = button->TouchRegionId();
    EnableTouchRegion(id, 1, 0);
    Game().EventStateBits = c.state;
    Step(menu);
    const TouchRegion* r = FindTouchRegion(id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->enabled != 0, c.regionOn) << c.what;
    EXPECT_EQ(cursorSteps, c.cursorSteps) << c.what;
    if (c.regionOn) {
      // At (20 + 100, 10 + 50), halved into touch units.
      EXPECT_EQ(r->x1, 60.0f);
      EXPECT_EQ(r->y1, 30.0f);
      EXPECT_EQ(r->x2, 80.0f);
      EXPECT_EQ(r->y2, 40.0f);
    }
    EXPECT_EQ(button->readyFade, c.regionOn ? 5.0f : 6.0f) << "the ready fade follows the input state";
    Game().EventStateBits = 0;
    delete button;
    delete menu;
  }
}

TEST_F(WindowTickTest, ADestroyedParentIsAStateOfItsOwnAndTheChildClosesItself) {
  CKrQuiWindowBase* menu = MakeMenu(WindowBlock("MENU"), {WindowBlock("PART")});
  CKrQuiWindowBase* part = menu->GetChild(0);
  menu->Show(1, 1, 1);
  menu->SetActive(1, 1, 1);
  menu->Release(0);  // the menu no longer holds its part
  delete menu;
  EXPECT_EQ(part->parent, nullptr);
  EXPECT_EQ(part->parentDestroyed, 1);
  EXPECT_EQ(part->LiveParent(), nullptr);
  CKrQuiWindowBase* other = MakeWindow(WindowBlock("OTHER"));
  EXPECT_EQ(part->Update(0, 0, other, -9999, -9999, 9999, 9999, 0), 0);
  EXPECT_EQ(part->updateCount, 0) << "no other window updates it";
  Step(part);
  EXPECT_EQ(part->visible, 0) << "it closes itself";
  EXPECT_EQ(part->visibleFade, 6.0f);
  EXPECT_EQ(part->deleteMark, 1);
  // A new parent takes it in again.
  other->AllocChildren(1);
  other->SetChild(0, part);
  EXPECT_EQ(part->parentDestroyed, 0);
  EXPECT_EQ(part->LiveParent(), other);
}

}  // namespace
