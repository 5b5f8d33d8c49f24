// The window base class: the fade rule of its four states, the focus mark,
// take-over glides, names, touch regions, children and its life from Create
// to Release.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "tests/ui/window_fixture.h"

namespace {

using MenuWindowTest = WindowTest;

// ---- fades -----------------------------------------------------------------------

// The three setters that follow one rule, each on its own state and fade.
struct Setter {
  const char* name;
  // The arguments are the new state, whether to skip the fade, and whether the children follow.
  // The pointers below name the state and the fade which that setter works on.
  void (CKrQuiWindowBase::*set)(int32_t, int32_t, int32_t);
  int32_t WindowRecord::*state;
  float WindowRecord::*fade;
};
// SetEnabled is the odd one: its fade is readyFade, which also depends on whether the window can
// take input.
const Setter kSetters[] = {
    {"Show", &CKrQuiWindowBase::Show, &WindowRecord::visible, &WindowRecord::visibleFade},
    {"SetActive", &CKrQuiWindowBase::SetActive, &WindowRecord::active, &WindowRecord::activeFade},
    {"SetEnabled", &CKrQuiWindowBase::SetEnabled, &WindowRecord::enabled, &WindowRecord::readyFade},
};

// A fade runs from 0 to 5 while coming in and from 5 to 10 while going out, and after 10 it
// returns to 0. A change of direction mirrors it to 10 - fade: 3 becomes 7, 7 becomes 3, and both
// have the strength 0.6, so nothing jumps. A call with the state the window already has leaves the
// fade alone.
TEST_F(MenuWindowTest, EachStateFadesByOneRuleAndReversesWithoutAJump) {
  const struct {
    const char* what;
    float fps;
    int32_t state;  // before the call
    float fade;
    int32_t on, immediate;
    float after;                // the fade after the call
    std::vector<float> steps;   // after each following update
  } cases[] = {
      {"closing a fully shown one", 30, 1, 5.0f, 0, 0, 5.0f, {6, 7, 8, 9, 10, 0}},
      {"off half way in goes on from 7", 30, 1, 3.0f, 0, 0, 7.0f, {8, 9, 10, 0}},
      {"on half way out goes on from 3", 30, 0, 7.0f, 1, 0, 3.0f, {4, 5, 5}},
      {"on from nothing", 30, 0, 0.0f, 1, 0, 0.0f, {1, 2, 3, 4, 5, 5}},
      {"off before any fade went on", 30, 1, 0.0f, 0, 0, 10.0f, {0}},
      {"on right at the end of a fade-out", 30, 0, 10.0f, 1, 0, 0.0f, {1}},
      {"the state it has already", 30, 1, 3.0f, 1, 0, 3.0f, {4}},
      {"off when off already", 30, 0, 7.0f, 0, 0, 7.0f, {8}},
      {"on at once", 30, 0, 7.0f, 1, 1, 5.0f, {5}},
      {"off at once", 30, 1, 3.0f, 0, 1, 0.0f, {0}},
      {"at 60 frames a second, half steps", 60, 1, 5.0f, 0, 0, 5.0f,
       {5.5f, 6, 6.5f, 7, 7.5f, 8, 8.5f, 9, 9.5f, 10, 0}},
  };
  for (const Setter& setter : kSetters) {
    for (const auto& c : cases) {
      // The step is one at 30 frames a second and one half at 60, so a fade takes the same time at
      // either rate.
      SetMeasuredFrameRate(c.fps);
      // The window can take input or not as its other states have it; this
      // leaves the ready fade to the enabled state alone.
      CKrQuiWindowBase* w = Shown(WindowBlock("W"));
      // State and fade are written directly to put the window in the middle of a fade without
      // running the updates that would lead there.
      w->*setter.state = c.state;
      w->*setter.fade = c.fade;
      (w->*setter.set)(c.on, c.immediate, 0);
      EXPECT_EQ(w->*setter.fade, c.after) << setter.name << ": " << c.what;
      EXPECT_EQ(w->*setter.state, c.on != 0 ? 1 : 0) << setter.name << ": " << c.what;
      std::vector<float> seen;
      for (size_t i = 0; i < c.steps.size(); ++i) {
        Step(w);
        seen.push_back(w->*setter.fade);
      }
      EXPECT_EQ(seen, c.steps) << setter.name << ": " << c.what;
      delete w;
    }
  }
}

// The strength is fade / 5 up to 5 and (10 - fade) / 5 from there: 2.5 gives 0.5 and 7 gives 0.6.
// Both 0 and 10 are invisible.
TEST_F(MenuWindowTest, StrengthRisesToFiveAndFallsAgainToTen) {
  const std::pair<float, float> points[] = {{0, 0}, {1, 0.2f}, {2.5f, 0.5f}, {5, 1}, {7, 0.6f}, {10, 0}};
  for (const auto& [fade, strength] : points) EXPECT_FLOAT_EQ(WindowFadeStrength(fade), strength) << fade;
}

// The fade goes 6, 7, 8, 9, 10 and the window still counts as showing at 10, although its strength
// is 0 there. Only the sixth update brings the fade to 0 and ends it.
TEST_F(MenuWindowTest, ClosingAWindowShowsItUntilItsFadeReachesNothing) {
  CKrQuiWindowBase* w = Shown(WindowBlock("W"));
  w->Close();
  for (int32_t update = 1; update <= 5; ++update) {
    Step(w);
    EXPECT_TRUE(w->IsShowing()) << update;
  }
  Step(w);
  EXPECT_FALSE(w->IsShowing());
  EXPECT_EQ(w->deleteMark, 1);
}

// Marking sets the count to 2, whatever it was, and unmarking sets it to 0. The fade is mirrored
// only when the mark really changes, the fade was running the other way and the window takes
// input: 7 becomes 3 and 4 becomes 6. An immediate call ignores all that and sets the fade to 5 or
// 0.
TEST_F(MenuWindowTest, TheFocusMarkReArmsAndReversesItsFade) {
  const struct {
    const char* what;
    bool accepts;
    int32_t count;
    float fade;
    int32_t on, immediate;
    int32_t countAfter;
    float fadeAfter;
  } cases[] = {
      {"marked at once", false, 0, 2.0f, 1, 1, 2, 5.0f},
      {"unmarked at once", true, 2, 3.0f, 0, 1, 0, 0.0f},
      {"marked while fading out reverses", true, 0, 7.0f, 1, 0, 2, 3.0f},
      {"marked from nothing", true, 0, 0.0f, 1, 0, 2, 0.0f},
      {"a window that takes no input is not reversed", false, 0, 7.0f, 1, 0, 2, 7.0f},
      {"re-armed while marked", true, 1, 4.0f, 1, 0, 2, 4.0f},
      {"unmarked while marked reverses", true, 1, 4.0f, 0, 0, 0, 6.0f},
      {"unmarked when not marked", true, 0, 7.0f, 0, 0, 0, 7.0f},
  };
  for (const auto& c : cases) {
    // A window that was only made is neither visible nor active, so it serves as the one that
    // takes no input.
    CKrQuiWindowBase* w = c.accepts ? Shown(WindowBlock("W")) : MakeWindow(WindowBlock("W"));
    EXPECT_EQ(w->CanAcceptInput(), c.accepts) << c.what;
    w->focusCount = c.count;
    w->focusFade = c.fade;
    w->SetFocused(c.on, c.immediate);
    EXPECT_EQ(w->focusCount, c.countAfter) << c.what;
    EXPECT_EQ(w->focusFade, c.fadeAfter) << c.what;
    delete w;
  }
}

// One condition is broken at a time. The fade has to have reached 5, so 4.9 is not enough, and of
// the two event bits tried only 0x8 blocks input.
TEST_F(MenuWindowTest, InputNeedsActiveEnabledFullyShownAndNoMessageLock) {
  const struct {
    int32_t active, enabled, visible;
    float fade;
    uint32_t state;
    bool accepts;
  } cases[] = {
      {1, 1, 1, 5.0f, 0, true},  {0, 1, 1, 5.0f, 0, false}, {1, 0, 1, 5.0f, 0, false},
      {1, 1, 0, 5.0f, 0, false}, {1, 1, 1, 4.9f, 0, false}, {1, 1, 1, 5.0f, 0x8, false},
      {1, 1, 1, 5.0f, 0x200, true},
  };
  CKrQuiWindowBase* w = MakeWindow(WindowBlock("W"));
  for (const auto& c : cases) {
    w->active = c.active;
    w->enabled = c.enabled;
    w->visible = c.visible;
    w->visibleFade = c.fade;
    Game().EventStateBits = c.state;
    EXPECT_EQ(w->CanAcceptInput(), c.accepts) << c.active << c.enabled << c.visible << " " << c.fade << " " << c.state;
  }
  // The last case left 0x200 set in the game state, which does not belong to the window.
  Game().EventStateBits = 0;
}

// ---- take-over --------------------------------------------------------------------

TEST_F(MenuWindowTest, AWindowShownInPlaceOfOneOfTheSameNameGlidesFromItsRectangleOverSevenSteps) {
  CKrQuiWindowBase* old = Shown(WindowBlock("PART").At(0.0f, 0.0f).Size(100.0f, 50.0f));
  Step(old);
  CKrQuiWindowBase* fresh = MakeMenu(WindowBlock("PART").At(200.0f, 100.0f).Size(50.0f, 20.0f), {WindowBlock("IN")});
  fresh->SetActive(1, 1, 1);
  fresh->Show(1, 0, 0);
  EXPECT_EQ(old->visible, 0) << "the old one vanishes at once";
  EXPECT_EQ(old->alpha, 0.0f);
  EXPECT_EQ(fresh->moveProgress, 0.0f);
  EXPECT_EQ(fresh->moveFromAlpha, 1.0f);
  EXPECT_EQ(std::vector<float>(fresh->moveFrom, fresh->moveFrom + 4), (std::vector<float>{0, 0, 100, 50}));
  // The part inside stands at the blended origin: t = sqrt(k / 7).
  CKrQuiWindowBase* in = fresh->GetChild(0);
  // The child has no offset of its own, so its screen position is the parent's blended origin.
  // After the first step that is 200 * 0.378 = 75.6, and y is half of x as the goal is (200, 100).
  in->Show(1, 1, 0);
  const float expectedX[] = {75.59289f, 106.90450f, 130.93073f, 151.18579f, 169.03085f, 185.16402f, 200.0f, 200.0f};
  for (int32_t k = 1; k <= 8; ++k) {
    Step(fresh);
    EXPECT_NEAR(in->screenX, expectedX[k - 1], 1e-3f) << k;
    EXPECT_NEAR(in->screenY, expectedX[k - 1] / 2.0f, 1e-3f) << k;
  }
  EXPECT_EQ(fresh->moveProgress, -1.0f) << "the glide has ended";
  EXPECT_GT(expectedX[0] / 200.0f, 0.37f) << "the first step covers 38 % of the way";
  EXPECT_LT(expectedX[0] / 200.0f, 0.38f);

  // At 60 frames a second the first step still goes to 1, then by halves.
  SetMeasuredFrameRate(60.0f);
  // The first glide hid the old window, so it is shown again before it can serve as a source once
  // more. TakeOver is called directly here, without keeping the source and without the children.
  old->Show(1, 1, 0);
  fresh->TakeOver(old, 0, 0);
  const float halves[] = {1.0f, 1.5f, 2.0f};
  for (const float progress : halves) {
    Step(fresh);
    EXPECT_EQ(fresh->moveProgress, progress);
    EXPECT_NEAR(in->screenX, 200.0f * std::sqrt(progress / 7.0f), 1e-3f) << progress;
  }
}

// The flags are bits read from different sides: 1 and 4 from the window being replaced, 2 from the
// new one. A moveProgress of 0 or more means a glide has begun; -1 means there is none.
TEST_F(MenuWindowTest, TakeOverFlagsKeepTheSourceSkipTheSearchOrRefuseIt) {
  const struct {
    const char* what;
    uint32_t oldFlags, newFlags;
    bool immediate;
    bool moves;
    int32_t oldVisible;
  } cases[] = {
      {"plain", 0, 0, false, true, 0},
      {"flag 1 on the source keeps it", 1, 0, false, true, 1},
      {"flag 2 on the new one searches nothing", 0, 2, false, false, 1},
      {"flag 4 on the source is never taken over", 4, 0, false, false, 1},
      {"an immediate show searches nothing", 0, 0, true, false, 1},
  };
  for (const auto& c : cases) {
    CKrQuiWindowBase* old = Shown(WindowBlock("PART").TakeOverFlags(c.oldFlags));
    CKrQuiWindowBase* fresh = MakeWindow(WindowBlock("PART").TakeOverFlags(c.newFlags));
    fresh->Show(1, c.immediate ? 1 : 0, 0);
    EXPECT_EQ(fresh->moveProgress >= 0.0f, c.moves) << c.what;
    EXPECT_EQ(old->visible, c.oldVisible) << c.what;
    EXPECT_EQ(fresh->visible, 1) << c.what;
    // Both windows go before the next case, as a visible PART left behind would be found by its
    // search.
    delete fresh;
    delete old;
  }
  // Only a window of the same name, exactly, that is visible.
  CKrQuiWindowBase* hidden = MakeWindow(WindowBlock("PART"));
  CKrQuiWindowBase* other = Shown(WindowBlock("part"));
  CKrQuiWindowBase* fresh = MakeWindow(WindowBlock("PART"));
  fresh->Show(1, 0, 0);
  EXPECT_EQ(fresh->moveProgress, -1.0f);
  EXPECT_EQ(other->visible, 1);
  delete hidden;
}

// A direct take-over does not compare the names of the two windows, and children are paired by
// slot. Only slot 1 is filled on both sides here, so only B glides and only the source's B is
// hidden.
TEST_F(MenuWindowTest, ARecursiveTakeOverPairsChildrenOnlyWhereBothHaveOne) {
  CKrQuiWindowBase* source = MakeMenu(WindowBlock("OLD"), {WindowBlock("A"), WindowBlock("B")});
  source->Show(1, 1, 1);
  // A position of its own lets the moveFrom check below tell the source child's rectangle from the
  // target's, which is at 0.
  source->GetChild(1)->params.x = 30.0f;
  CKrQuiWindowBase* target = MakeMenu(WindowBlock("NEW"), {WindowBlock("A"), WindowBlock("B"), WindowBlock("C")});
  // A null slot on either side pairs nothing.
  target->SetChild(0, nullptr);
  target->TakeOver(source, 0, 1);
  EXPECT_EQ(target->moveProgress, 0.0f);
  CKrQuiWindowBase* b = target->GetChild(1);
  EXPECT_EQ(b->moveProgress, 0.0f);
  EXPECT_EQ(b->moveFrom[0], 30.0f);
  EXPECT_EQ(target->GetChild(2)->moveProgress, -1.0f) << "the source has no third child";
  EXPECT_EQ(source->visible, 0);
  EXPECT_EQ(source->GetChild(0)->visible, 1) << "not paired: left alone";
  EXPECT_EQ(source->GetChild(1)->visible, 0);
  EXPECT_EQ(source->GetChild(1)->alpha, 0.0f);

  // With the keep-source flag nothing of the source changes.
  source->Show(1, 1, 1);
  target->TakeOver(source, 1, 1);
  EXPECT_EQ(source->visible, 1);
  EXPECT_EQ(source->GetChild(1)->visible, 1);
}

// ---- names, text, parameters ------------------------------------------------------

TEST_F(MenuWindowTest, NamesAreHashedAndCutToThirtyOneCharacters) {
  EXPECT_EQ(WindowNameHash(""), 0u);
  EXPECT_EQ(WindowNameHash("AB"), 586u);                  // (65 << 3) + 66
  EXPECT_EQ(WindowNameHash("\xE9"), 0xFFFFFFE9u);         // a signed byte
  EXPECT_EQ(WindowNameHash("ABCDEFGHIJK"), 0x9CBC14EDu);  // the top bits come round

  const std::string longName = "CAMPMENU_PARTY_MEMBER_PORTRAIT_FRAME_012";  // 40 characters
  ASSERT_EQ(longName.size(), 40u);
  WindowParams block;
  InitWndParams(&block);
  SetName(&block, longName.c_str());
  EXPECT_EQ(std::strlen(block.name), 31u);
  EXPECT_EQ(std::string(block.name), longName.substr(0, 31));
  // The hash is taken from the cut name. A lookup with the full 40 characters therefore fails both
  // on the hash and on the text, and callers have to use the stored 31.
  EXPECT_EQ(block.nameHash, WindowNameHash(longName.substr(0, 31).c_str()));

  CKrQuiWindowBase* menu = MakeMenu(WindowBlock("MENU"), {WindowBlock("X"), WindowBlock(longName.c_str())});
  EXPECT_EQ(menu->FindByName(longName.c_str(), 0), nullptr) << "the long name is not the stored one";
  EXPECT_EQ(menu->FindByName(longName.substr(0, 31).c_str(), 0), menu->GetChild(1));
}

// INNER sits in slot 1 and has a TWIN too, while the menu's own TWIN is in slot 2. A search going
// down into each child at once would return the inner one; looking at all direct children first
// returns the menu's.
TEST_F(MenuWindowTest, FindingLooksAtTheChildrenBeforeTheirDescendantsAndSkipsNullSlots) {
  CKrQuiWindowBase* inner = MakeMenu(WindowBlock("INNER"), {WindowBlock("DEEP").Part(7), WindowBlock("TWIN")});
  CKrQuiWindowBase* menu = MakeMenu(WindowBlock("MENU"), {WindowBlock("X"), WindowBlock("Y"), WindowBlock("TWIN").Part(9)});
  menu->SetChild(0, nullptr);
  menu->SetChild(1, inner);
  EXPECT_EQ(menu->FindByName("TWIN", 0), menu->GetChild(2)) << "a direct child first";
  EXPECT_EQ(menu->FindByName("DEEP", 0), inner->GetChild(0));
  // A hash of 0 leaves the name to decide, as in the calls above, but any other value has to match
  // the stored hash even when the name is right.
  EXPECT_EQ(menu->FindByName("TWIN", WindowNameHash("TWIN") + 1), nullptr) << "the hash is compared first";
  EXPECT_EQ(menu->FindByName("NONE", 0), nullptr);
  EXPECT_EQ(menu->FindById(9), menu->GetChild(2));
  EXPECT_EQ(menu->FindById(7), inner->GetChild(0));
  EXPECT_EQ(menu->FindById(8), nullptr);
}

TEST_F(MenuWindowTest, AFreshBlockHasTheDefaultsAndTextsAreCut) {
  WindowParams block;
  // Fills the block with a value that is none of the defaults, so each zero found below was
  // written by InitWndParams.
  std::memset(&block, 0x5A, sizeof block);
  InitWndParams(&block);
  EXPECT_EQ(block.clipLeft, -9999.0f);
  EXPECT_EQ(block.clipTop, -9999.0f);
  EXPECT_EQ(block.clipRight, 9999.0f);
  EXPECT_EQ(block.clipBottom, 9999.0f);
  EXPECT_EQ(block.fillColour, 0xFFFFFFFFu);
  EXPECT_EQ(block.outlineColour, 0xFFFFFFFFu);
  EXPECT_EQ(block.textColour, 0xFFFFFFFFu);
  EXPECT_EQ(block.textSize, 1.0f);
  EXPECT_EQ(block.textScale, 1.0f);
  EXPECT_EQ(block.x, 0.0f);
  EXPECT_EQ(block.partId, 0);
  EXPECT_EQ(block.name[0], '\0');
  EXPECT_EQ(block.partValue, 0);

  CKrQuiWindowBase* w = MakeWindow(WindowBlock("W").Text("old text that is long"));
  const std::string text(300, 'x');
  w->SetText(text.c_str());
  EXPECT_EQ(std::strlen(w->params.text), 255u);
  w->SetText("short");
  EXPECT_STREQ(w->params.text, "short");
  // "short" and its terminator take up places 0 to 5. Place 6 would still hold an x of the long
  // text if only the new characters were copied.
  EXPECT_EQ(w->params.text[6], '\0') << "the old text is cleared";

  WindowParams out;
  w->GetParams(&out);
  // Compares the blocks byte for byte, so a field left out of the copy is noticed.
  EXPECT_EQ(std::memcmp(&out, &w->params, sizeof out), 0);
  out.x = 12.0f;
  w->SetParams(&out);
  EXPECT_EQ(w->params.x, 12.0f);
}

// ---- life ---------------------------------------------------------------------------

TEST_F(MenuWindowTest, CreateStartsAfreshAndKeepsWhatResetDoesNotTouch) {
  CKrQuiWindowBase* w = Shown(WindowBlock("FIRST"));
  w->focusEnabled = 1;
  w->userWord = 7;
  w->alpha = 0.25f;
  w->layoutWord = 3;
  w->moveProgress = 2.0f;
  w->AllocChildren(2);
  w->Create(WindowBlock("SECOND"));
  EXPECT_STREQ(w->params.name, "SECOND");
  EXPECT_EQ(w->created, 1);
  EXPECT_EQ(w->visible, 0);
  EXPECT_EQ(w->visibleFade, 0.0f);
  EXPECT_EQ(w->layoutWord, 0);
  EXPECT_EQ(w->moveProgress, -1.0f);
  EXPECT_EQ(w->childCount, 0);
  EXPECT_EQ(w->children, nullptr);
  EXPECT_EQ(w->focusEnabled, 1);
  EXPECT_EQ(w->userWord, 7);
  EXPECT_EQ(w->alpha, 0.25f);
  EXPECT_EQ(w->texture, -1);
  EXPECT_EQ(w->colour, 0xFFFFFFFFu);
  EXPECT_EQ(w->scale, 1.0f);
}

// AllocChildren copies as many slots as fit in the new size and sets the added ones to null. It
// never releases a window, so the caller has to hold on to those whose slot is about to go.
TEST_F(MenuWindowTest, ChildArraysKeepTheirFirstSlotsOrGo) {
  CKrQuiWindowBase* menu = MakeMenu(WindowBlock("MENU"), {WindowBlock("A"), WindowBlock("B"), WindowBlock("C")});
  CKrQuiWindowBase* a = menu->GetChild(0);
  CKrQuiWindowBase* c = menu->GetChild(2);
  EXPECT_EQ(a->parent, menu);
  menu->AllocChildren(5);
  EXPECT_EQ(menu->ChildCount(), 5);
  EXPECT_EQ(menu->GetChild(0), a);
  EXPECT_EQ(menu->GetChild(2), c);
  EXPECT_EQ(menu->GetChild(3), nullptr);
  // An index on either side of the array reads as an empty slot, so callers need no range check of
  // their own, only one for null.
  EXPECT_EQ(menu->GetChild(5), nullptr);
  EXPECT_EQ(menu->GetChild(-1), nullptr);
  menu->AllocChildren(1);
  EXPECT_EQ(menu->ChildCount(), 1);
  EXPECT_EQ(menu->GetChild(0), a);
  EXPECT_EQ(c->created, 1) << "a window in a dropped slot is not released";
  menu->SetChild(1, c);
  EXPECT_EQ(menu->GetChild(1), nullptr) << "outside the array: ignored";
  menu->AllocChildren(0);
  EXPECT_EQ(menu->ChildCount(), 0);
  EXPECT_EQ(menu->children, nullptr);
  menu->AllocChildren(-3);
  EXPECT_EQ(menu->children, nullptr);

  // Without room for the array the window is left without children.
  menu->AllocChildren(2);
  // The old array of two does not come back when the new one cannot be had: the count and the
  // pointer are both cleared, so they still agree.
  menu->AllocChildren(100000000);
  EXPECT_EQ(menu->ChildCount(), 0);
  EXPECT_EQ(menu->children, nullptr);
}

// Groups are dealt out in order and start again after 501, so the 502nd window has the same group,
// and with the same part id the same region id, as the first. The highest id here is 20000 + 500 *
// 338 + 5 = 189005.
TEST_F(MenuWindowTest, EveryPartWithAnIdRegistersARegionAndThe502ndTakesGroupZeroAgain) {
  std::vector<CKrQuiWindowBase*> parts;
  for (int32_t i = 0; i < 502; ++i) parts.push_back(MakeWindow(WindowBlock("P").Part(5, 3)));
  EXPECT_EQ(parts[0]->params.regionGroup, 0);
  EXPECT_EQ(parts[1]->params.regionGroup, 1);
  EXPECT_EQ(parts[500]->params.regionGroup, 500);
  EXPECT_EQ(parts[501]->params.regionGroup, 0);
  EXPECT_EQ(parts[500]->TouchRegionId(), 20000 + 500 * 338 + 5);

  const TouchRegion* r = FindTouchRegion(20000 + 338 + 5);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->group, 3) << "the button number";
  // A new region starts switched off and with corners at -100, so it cannot be touched until the
  // window has placed it.
  EXPECT_EQ(r->enabled, 0);
  EXPECT_EQ(r->removePending, 0);
  EXPECT_EQ(r->gestures, 8u);
  EXPECT_EQ(r->param, 0u);
  EXPECT_EQ(r->x1, -100.0f);
  EXPECT_EQ(r->y2, -100.0f);

  // A window without a part id takes no group and no region.
  CKrQuiWindowBase* plain = MakeWindow(WindowBlock("Q"));
  EXPECT_EQ(plain->params.regionGroup, 0);
  // The counter stands at 1 after 502 windows, and a window without a part id must not move it on,
  // or groups would be used up for nothing.
  EXPECT_EQ(WindowRegionCounter, 1);

  parts[1]->Release(0);
  EXPECT_EQ(FindTouchRegion(20000 + 338 + 5), nullptr) << "the release removes it";
  EXPECT_EQ(parts[1]->created, 0);
}

TEST_F(MenuWindowTest, ReleasingRecursivelyReleasesTheChildrenButKeepsThemPooled) {
  CKrQuiWindowBase* inner = MakeMenu(WindowBlock("INNER"), {WindowBlock("DEEP")});
  CKrQuiWindowBase* menu = MakeMenu(WindowBlock("MENU"), {WindowBlock("A")});
  menu->AllocChildren(2);
  menu->SetChild(1, inner);
  menu->focus = menu->GetChild(0);
  menu->cursorShown = 1;
  // Kept beforehand, since the release empties the menu's child array and the child could no
  // longer be reached through it.
  CKrQuiWindowBase* a = menu->GetChild(0);
  const uint32_t pooled = WindowPoolCount();
  menu->Release(1);
  EXPECT_EQ(menu->created, 0);
  EXPECT_EQ(menu->ChildCount(), 0);
  EXPECT_EQ(menu->focus, nullptr);
  EXPECT_EQ(menu->cursorShown, 0);
  EXPECT_EQ(a->created, 0);
  EXPECT_EQ(inner->created, 0);
  // Release only ends a window's life as a menu part; the object itself stays in the pool, which
  // is why the children can still be read here.
  EXPECT_EQ(WindowPoolCount(), pooled);
  EXPECT_EQ(a->parent, menu) << "the children still name their parent";
}

TEST_F(MenuWindowTest, StatesCloseAndRefreshReachTheWholeTree) {
  // Counts the calls and then hands on to the base class, whose Refresh passes the call to the
  // children. Without that last step the walk would end at this window.
  struct Counting : CKrQuiWindowBase {
    void Refresh() override {
      ++refreshes;
      CKrQuiWindowBase::Refresh();
    }
    int32_t refreshes = 0;
  };
  auto* leaf = MakeWindow<Counting>(WindowBlock("LEAF"));
  CKrQuiWindowBase* inner = MakeMenu(WindowBlock("INNER"), {WindowBlock("X")});
  inner->SetChild(0, leaf);
  CKrQuiWindowBase* menu = MakeMenu(WindowBlock("MENU"), {WindowBlock("A"), WindowBlock("B")});
  // The empty slot stands in front of the filled one, so a walk that stopped at the first null
  // would not reach the leaf.
  menu->SetChild(0, nullptr);
  menu->SetChild(1, inner);
  menu->Refresh();
  EXPECT_EQ(leaf->refreshes, 1);
  menu->Show(1, 1, 1);
  menu->SetActive(1, 1, 1);
  menu->SetEnabled(1, 1, 0);
  EXPECT_EQ(leaf->visible, 1);
  EXPECT_EQ(leaf->active, 1);
  EXPECT_EQ(leaf->enabled, 0) << "not recursive";
  leaf->drawPending = inner->drawPending = menu->drawPending = 1;
  menu->ClearDrawn();
  EXPECT_EQ(leaf->drawPending + inner->drawPending + menu->drawPending, 0);
  menu->Close();
  EXPECT_EQ(leaf->visible, 0);
  // The leaf was fully shown at 5, and mirroring gives 10 - 5 = 5, so the fade-out begins where
  // the window stood. It is marked for deletion at once, without waiting for the fade to end.
  EXPECT_EQ(leaf->visibleFade, 5.0f);
  EXPECT_EQ(leaf->deleteMark, 1);
  EXPECT_EQ(menu->deleteMark, 1);
}

}  // namespace
