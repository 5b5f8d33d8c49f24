// The spatial cursor search, the walks over a menu's buttons and the routing
// of pointer hits, on windows by themselves.
#include <string>
#include <vector>

#include "tests/ui/window_fixture.h"

namespace {

struct Button {
  const char* name;
  float x, y;
  bool selectable = true;
};

class WindowSearchTest : public WindowTest {
protected:
  // A menu with a focus of its own over buttons at the points (anchored at
  // their top-left corners), each shown, active and enabled unless not
  // selectable (then disabled).
  static CKrQuiWindowBase* ButtonMenu(const std::vector<Button>& buttons) {
    CKrQuiWindowBase* menu = Shown(WindowBlock("MENU"));
    // SetFocusByName and ClearFocus change the focus word just on a window with this set; the walk
    // test shows them leaving GROUP, which lacks it, alone.
    menu->focusEnabled = 1;
    menu->AllocChildren(static_cast<int32_t>(buttons.size()));
    for (size_t i = 0; i < buttons.size(); ++i) {
      // Numbering starts at 1 because a button number of 0 means no button: the walk test turns
      // GROUP into a mere container by zeroing it. Slots still count from 0, hence n - 1 below.
      const auto n = static_cast<int32_t>(i + 1);
      CKrQuiWindowBase* b = Shown(WindowBlock(buttons[i].name).At(buttons[i].x, buttons[i].y).Part(n, n));
      if (!buttons[i].selectable) b->SetEnabled(0, 1, 0);
      menu->SetChild(n - 1, b);
    }
    return menu;
  }
};

const char* Name(const CKrQuiWindowBase* w) { return w != nullptr ? w->params.name : "-"; }

TEST_F(WindowSearchTest, TheSpatialSearchPicksAheadThenWrapsAndKeepsTheEarlierOnTies) {
  const struct {
    const char* what;
    std::vector<Button> buttons;
    const char* from;  // "-" no focus
    float dx, dy;
    const char* to;
  } cases[] = {
      {"ahead on the line", {{"A", 0, 0}, {"B", 100, 0}, {"C", 200, 0}}, "A", 1, 0, "B"},
      {"sideways offset costs: 100 units off counts the distance once more",
       {{"A", 0, 0}, {"NEAR_OFF", 100, 100}, {"FAR_ON", 190, 0}}, "A", 1, 0, "FAR_ON"},
      {"just under double the distance on the line beats the offset one",
       {{"A", 0, 0}, {"NEAR_OFF", 100, 100}, {"FAR_ON", 199, 0}}, "A", 1, 0, "FAR_ON"},
      {"and beyond double it the offset one wins",
       {{"A", 0, 0}, {"NEAR_OFF", 100, 100}, {"FAR_ON", 201, 0}}, "A", 1, 0, "NEAR_OFF"},
      {"none ahead: the farthest back wraps", {{"A", 0, 0}, {"B", 100, 0}, {"C", 200, 0}}, "C", 1, 0, "A"},
      {"a tie keeps the earlier button", {{"A", 0, 0}, {"UP", 100, -50}, {"DOWN", 100, 50}}, "A", 1, 0, "UP"},
      {"a tie keeps the earlier button, listed the other way",
       {{"A", 0, 0}, {"DOWN", 100, 50}, {"UP", 100, -50}}, "A", 1, 0, "DOWN"},
      {"without a focus: the top-left one", {{"MID", 100, 100}, {"TOP_LEFT", 10, 20}, {"FAR", 300, 0}}, "-",
       0.70710677f, 0.70710677f, "TOP_LEFT"},
      {"a button that cannot take input is skipped",
       {{"A", 0, 0}, {"OFF", 100, 0, false}, {"C", 200, 0}}, "A", 1, 0, "C"},
      {"no selectable button leaves the focus", {{"A", 0, 0}, {"OFF", 100, 0, false}}, "A", 1, 0, "A"},
      {"and none at all leaves no focus", {{"OFF", 100, 0, false}}, "-", 1, 0, "-"},
  };
  for (const auto& c : cases) {
    CKrQuiWindowBase* menu = ButtonMenu(c.buttons);
    // No button is called "-", so for that entry the lookup finds nothing and the search starts
    // without a focus.
    menu->focus = menu->FindByName(c.from, 0);
    // An offset button costs its distance ahead plus a share for the sideways part: NEAR_OFF, 100
    // ahead and 100 aside, counts as 200. FAR_ON on the line therefore wins at 190 and 199 and
    // loses at 201. UP and DOWN, both 100 ahead and 50 aside, cost the same, so list order decides
    // between them.
    menu->MoveFocusSpatial(c.dx, c.dy);
    EXPECT_STREQ(Name(menu->focus), c.to) << c.what;
    DestroyWindowTree(menu, 1);
  }
}

TEST_F(WindowSearchTest, TheSearchMeasuresFromTheAnchorWithTheScrollAndTheOrigin) {
  // B lies ahead of A only through its anchor; the scroll of C's own block
  // moves it behind A.
  CKrQuiWindowBase* menu = ButtonMenu({{"A", 100, 0}, {"B", 0, 0}, {"C", 300, 0}});
  // B now stands at 0 + 150 and C, through the next line, at 300 - 260 = 40. By their plain x
  // values B would be behind A and C ahead, and the first move would choose C.
  menu->GetChild(1)->params.anchorX = 150.0f;
  menu->GetChild(2)->params.scrollX = -260.0f;
  menu->GetChild(0)->screenX = 10.0f;  // the origin A was placed at
  menu->focus = menu->GetChild(0);
  menu->MoveFocusSpatial(1, 0);
  EXPECT_STREQ(Name(menu->focus), "B");
  // Both A and C are behind B now, so the wrap has a choice: C at 40 is farther back than A, whose
  // own x is 100.
  menu->MoveFocusSpatial(1, 0);
  EXPECT_STREQ(Name(menu->focus), "C") << "from B at 150 nothing is ahead: the one farthest back, C at 40";
  DestroyWindowTree(menu, 1);
}

TEST_F(WindowSearchTest, WalksGoDepthFirstAndSkipNullSlotsAndButtonsThatCannotTakeInput) {
  // MENU: B1, GROUP (not a button) with B2 and OFF, an empty slot, B3.
  CKrQuiWindowBase* menu = ButtonMenu({{"B1", 0, 0}, {"GROUP", 0, 0}, {"EMPTY", 0, 0}, {"B3", 0, 0}});
  CKrQuiWindowBase* group = menu->GetChild(1);
  // Number 0 takes GROUP itself out of the count, yet the walks still go down into it, which is
  // how B2 is reached.
  group->params.buttonNo = 0;
  // Destroying a window that its menu still holds nulls the slot, which leaves a gap between GROUP
  // and B3 for the walks to step over.
  DestroyWindowTree(menu->GetChild(2), 0);
  group->AllocChildren(2);
  group->SetChild(0, Shown(WindowBlock("B2").Part(7, 7)));
  group->SetChild(1, Shown(WindowBlock("OFF").Part(8, 8)));
  group->GetChild(1)->SetActive(0, 1, 0);

  EXPECT_EQ(menu->FocusableCount(), 3);
  std::vector<std::string> order;
  for (int32_t n = 0; n < 4; ++n) order.emplace_back(Name(menu->GetFocusable(n, nullptr)));
  EXPECT_EQ(order, (std::vector<std::string>{"B1", "B2", "B3", "-"}));
  int32_t counter = 0;
  EXPECT_EQ(menu->GetFocusable(5, &counter), nullptr);
  EXPECT_EQ(counter, 3) << "not found: the number counted is written back";

  // The first marked button in the same order; GROUP's mark does not count.
  EXPECT_EQ(menu->FindFocused(), nullptr);
  group->focusCount = 2;
  // GROUP holds the higher count and comes earlier, so finding B3 shows that neither makes up for
  // the missing button number.
  menu->GetChild(3)->focusCount = 1;
  EXPECT_STREQ(Name(menu->FindFocused()), "B3");
  // OFF lies inside GROUP and so comes before B3 in the walk, which makes it the first marked
  // button although GetFocusable passes it over.
  group->GetChild(1)->focusCount = 1;
  EXPECT_STREQ(Name(menu->FindFocused()), "OFF") << "a marked button counts whether or not it takes input";

  menu->SetFocusByName("B2");
  EXPECT_STREQ(Name(menu->focus), "B2");
  menu->SetFocusByName("NOBODY");
  EXPECT_EQ(menu->focus, nullptr) << "a name no descendant has clears the focus";
  menu->focus = group->GetChild(0);
  menu->cursorShown = 1;
  menu->ClearFocus();
  EXPECT_EQ(menu->focus, nullptr);
  EXPECT_EQ(menu->cursorShown, 0);
  // A window without a focus of its own keeps its word as it is.
  group->focus = menu->GetChild(0);
  group->SetFocusByName("B2");
  group->ClearFocus();
  EXPECT_EQ(group->focus, menu->GetChild(0));
  DestroyWindowTree(menu, 1);
}

TEST_F(WindowSearchTest, TickSelectionCountsTheMarksDownOnceAnUpdateWhileVisible) {
  CKrQuiWindowBase* menu = ButtonMenu({{"A", 0, 0}, {"B", 0, 40}});
  CKrQuiWindowBase* a = menu->GetChild(0);
  CKrQuiWindowBase* b = menu->GetChild(1);
  b->AllocChildren(1);
  b->SetChild(0, Shown(WindowBlock("INNER").Part(3, 3)));
  CKrQuiWindowBase* inner = b->GetChild(0);
  // SetFocused leaves a count of 2, which is why A needs two counted updates to reach 0.
  a->SetFocused(1, 1);
  inner->SetFocused(1, 1);

  // No real update runs here, so the test moves the counter by hand; TickSelection uses it to tell
  // a repeated call within one update from a new one.
  menu->updateCount = 1;
  menu->TickSelection(0);
  menu->TickSelection(0);  // the same update: nothing more
  EXPECT_EQ(a->focusCount, 1);
  EXPECT_EQ(inner->focusCount, 2) << "not recursive";
  menu->updateCount = 2;
  b->updateCount = 1;  // each window counts its own updates
  // With 1 the tick goes on into the children, so B counts INNER down under B's own update number;
  // with 0 the menu reached just its direct children.
  menu->TickSelection(1);
  EXPECT_EQ(a->focusCount, 0);
  EXPECT_EQ(a->focusFade, 5.0f) << "the fade turns to fading out";
  EXPECT_EQ(inner->focusCount, 1);
  menu->updateCount = 3;
  b->updateCount = 2;
  menu->Show(0, 1, 0);
  menu->TickSelection(1);
  EXPECT_EQ(inner->focusCount, 1) << "a hidden window leaves its marks";
  DestroyWindowTree(menu, 1);
}

TEST_F(WindowSearchTest, APointerHitGoesToTheOwnerOfTheRegionThatTakesInput) {
  // MENU (part 9) > PANEL (no part) > ROW (part 3) > ICON (part 4).
  CKrQuiWindowBase* menu = Shown(WindowBlock("MENU").Part(9));
  CKrQuiWindowBase* panel = Shown(WindowBlock("PANEL"));
  CKrQuiWindowBase* row = Shown(WindowBlock("ROW").Part(3, 1));
  CKrQuiWindowBase* icon = Shown(WindowBlock("ICON").Part(4));
  menu->AllocChildren(2);  // slot 0 stays empty
  menu->SetChild(1, panel);
  panel->AllocChildren(1);
  panel->SetChild(0, row);
  row->AllocChildren(1);
  row->SetChild(0, icon);

  EXPECT_EQ(menu->OnPointer(row->TouchRegionId(), 8, 1, 0), row) << "found through nested children";
  // ROW encloses ICON and both take input; the region id picks between them, not the nesting.
  EXPECT_EQ(menu->OnPointer(icon->TouchRegionId(), 8, 1, 0), icon);
  EXPECT_EQ(menu->OnPointer(menu->TouchRegionId(), 8, 1, 0), menu);
  EXPECT_EQ(menu->OnPointer(12345, 8, 1, 0), nullptr) << "nobody's region";

  const struct {
    const char* what;
    void (*set)(CKrQuiWindowBase*, CGame&);
    void (*undo)(CKrQuiWindowBase*, CGame&);
  } refusals[] = {
      {"hidden", [](CKrQuiWindowBase* w, CGame&) { w->Show(0, 1, 0); },
       [](CKrQuiWindowBase* w, CGame&) { w->Show(1, 1, 0); }},
      {"inactive", [](CKrQuiWindowBase* w, CGame&) { w->SetActive(0, 1, 0); },
       [](CKrQuiWindowBase* w, CGame&) { w->SetActive(1, 1, 0); }},
      {"disabled", [](CKrQuiWindowBase* w, CGame&) { w->SetEnabled(0, 1, 0); },
       [](CKrQuiWindowBase* w, CGame&) { w->SetEnabled(1, 1, 0); }},
      {"still fading in", [](CKrQuiWindowBase* w, CGame&) { w->visibleFade = 4.0f; },
       [](CKrQuiWindowBase* w, CGame&) { w->visibleFade = 5.0f; }},
      {"a message shown", [](CKrQuiWindowBase*, CGame& g) { g.EventStateBits = 0x8; },
       [](CKrQuiWindowBase*, CGame& g) { g.EventStateBits = 0; }},
  };
  for (const auto& r : refusals) {
    r.set(row, Game());
    EXPECT_EQ(menu->OnPointer(row->TouchRegionId(), 8, 1, 0), nullptr) << r.what;
    r.undo(row, Game());
    // The hit must work again after the undo, which ties the refusal to that one condition and
    // leaves ROW ready for the next case.
    EXPECT_EQ(menu->OnPointer(row->TouchRegionId(), 8, 1, 0), row) << r.what;
  }
  DestroyWindowTree(menu, 1);
}

TEST_F(WindowSearchTest, AfterTheRegionCounterWrappedTheLastOwnerInTreeOrderWins) {
  // The counter hands out 501 groups in turn: the 502nd window with the
  // same part gets the first one's region id again.
  CKrQuiWindowBase* menu = Shown(WindowBlock("MENU"));
  // Starting from 0 fixes the ids: FIRST takes group 0 and id 20005, the 500 fillers take groups 1
  // to 500, and AGAIN wraps round to group 0. MENU is made before the reset, so it does not shift
  // this count.
  WindowRegionCounter = 0;
  CKrQuiWindowBase* first = Shown(WindowBlock("FIRST").Part(5, 1));
  std::vector<CKrQuiWindowBase*> fillers;
  for (int32_t i = 0; i < 500; ++i) fillers.push_back(MakeWindow(WindowBlock("FILL").Part(1)));
  CKrQuiWindowBase* again = Shown(WindowBlock("AGAIN").Part(5, 1));
  ASSERT_EQ(again->TouchRegionId(), first->TouchRegionId());
  ASSERT_EQ(first->TouchRegionId(), 20005);
  menu->AllocChildren(2);
  menu->SetChild(0, again);
  menu->SetChild(1, first);
  EXPECT_EQ(menu->OnPointer(20005, 8, 1, 0), first);
  // Swapping the slots swaps the winner, so tree order decides and not which window was made
  // first.
  menu->SetChild(0, first);
  menu->SetChild(1, again);
  EXPECT_EQ(menu->OnPointer(20005, 8, 1, 0), again);
  // The fillers hang under no menu, so destroying the tree would not reach them.
  for (CKrQuiWindowBase* w : fillers) delete w;
  DestroyWindowTree(menu, 1);
}

}  // namespace
