// The window factory: menu windows of the block's class with one child per
// part, nested menus, the parameter blocks of each part kind, and what it
// does when the pool runs out or the layout loops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file/read_request.h"
#include "tests/ui/menu_layout_fixture.h"
#include "ui/config_menu.h"
#include "ui/diary_list.h"
#include "ui/menu_widgets.h"
#include "ui/window_classes.h"
#include "ui/window_pool.h"

namespace {

namespace L = LayoutCol;

// A class that counts its binds and what it found by name then.
class BindingWindow : public CKrQuiWindowBase {
public:
  // Records how many children exist at the moment of the call, which tells whether the parts were
  // already attached when the window was bound.
  void BindParts() override {
    ++binds;
    boundChildren = ChildCount();
  }
  int32_t binds = 0;
  // Stays at -1 until the first bind, so a window never bound differs from one bound with no
  // children.
  int32_t boundChildren = -1;
};

// Registered as the maker for a type id. A successful cast to BindingWindow then proves that the
// factory went through the registration and did not fall back on another class.
CKrQuiWindowBase* MakeBinding() { return new BindingWindow; }

}  // namespace

TEST_F(MenuLayoutTest, AMenuOfZeroPartsIsCreatedBoundAndCanBeShown) {
  // Registration goes by number while the layout names its class in text; the factory maps
  // "CCampMenu" to 5, the same number that shows up in menuWord and layoutWord below.
  ASSERT_TRUE(RegisterMenuClass(5, &MakeBinding));
  MenuLayoutWriter w;
  // The four numbers are the clip rectangle as left, top, right and bottom, not a position. The 42
  // becomes the user state and the last 1 enables focus.
  w.Menu("Top", "CCampMenu", -10.0f, -20.0f, 500.0f, 600.0f, 42, 1).End();
  Load(w);
  CKrQuiWindowBase* top = Open("Top", 30.0f, 40.0f);
  auto* bound = dynamic_cast<BindingWindow*>(top);
  ASSERT_NE(bound, nullptr) << "the registered class of the key";
  EXPECT_EQ(bound->binds, 1);
  EXPECT_EQ(top->ChildCount(), 0);
  EXPECT_EQ(top->IsCreated(), 1);
  EXPECT_STREQ(top->params.name, "Top");
  EXPECT_EQ(top->params.nameHash, WindowNameHash("Top"));
  // The position comes from the call that opens the menu; the block's -10 and -20 end up in the
  // clip rectangle.
  EXPECT_FLOAT_EQ(top->params.x, 30.0f);
  EXPECT_FLOAT_EQ(top->params.y, 40.0f);
  EXPECT_FLOAT_EQ(top->params.clipLeft, -10.0f);
  EXPECT_FLOAT_EQ(top->params.clipBottom, 600.0f);
  EXPECT_EQ(top->params.menuWord, 5);
  EXPECT_EQ(top->layoutWord, 5);
  EXPECT_EQ(top->focusEnabled, 1);
  EXPECT_EQ(top->GetUserState(), 42);
  EXPECT_EQ(top->IsVisible(), 0) << "the factory neither shows nor refreshes";
  top->Show(1, 1, 1);
  EXPECT_EQ(top->IsVisible(), 1);
}

TEST_F(MenuLayoutTest, PlainClassesAndUnknownNames) {
  // These ids, the negative one included, cannot be given a maker, and the refusal is reported by
  // the return value.
  for (int32_t type : {0, 1, 9, 11, 47, 49, 51, 52, 78, -1, 88}) EXPECT_FALSE(RegisterMenuClass(type, &MakeBinding)) << type;
  ASSERT_TRUE(RegisterMenuClass(48, &MakeBinding));
  MenuLayoutWriter w;
  // One class without a registered maker, one whose id 48 was just registered, and one name the
  // factory does not know.
  w.Menu("Equip", "CShopEquipMenu").End().Menu("Drum", "CShopDrumMenu").End().Menu("Odd", "CNoSuchMenu").End();
  Load(w);
  EXPECT_EQ(dynamic_cast<BindingWindow*>(Open("Equip")), nullptr);
  EXPECT_NE(dynamic_cast<BindingWindow*>(Open("Drum")), nullptr);
  CKrQuiWindowBase* odd = Open("Odd");
  ASSERT_NE(odd, nullptr);
  // An unknown class name still yields a window, with type id 0, so a misspelt class in a layout
  // does not lose the menu.
  EXPECT_EQ(odd->layoutWord, 0);

  // The count is taken first to show that a failed lookup uses up no pool slot.
  const uint32_t before = WindowPoolCount();
  EXPECT_EQ(Open("Nowhere"), nullptr);
  EXPECT_EQ(WindowPoolCount(), before);
  // A null name differs from a name that is not in the layout: the latter returns null, while this
  // returns a window that the caller has to deal with.
  CKrQuiWindowBase* unnamed = CreateMenuWindow(&layout, nullptr, 0.0f, 0.0f, &text, nullptr);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->IsCreated(), 0) << "no name: a plain window that is not created";
}

// The row's texture column names the block to nest. The row supplies the name, place, size and
// effects, while the block supplies the class, clip rectangle, user state, focus and parts.
TEST_F(MenuLayoutTest, ASubMenuTakesItsRowsNameAndPlaceAndTheBlocksClassAndClip) {
  // 4 is the type id of CMoneyMenu, the class of block B; the row itself has no class column
  // filled in.
  ASSERT_TRUE(RegisterMenuClass(4, &MakeBinding));
  MenuLayoutWriter w;
  w.Menu("Outer", "CCampMenu")
      .Part("IMAGE", "bg")
      .Part("SUBMENU", "A",
            {{L::kTexture, "B"}, {L::kX, "50"}, {L::kY, "60"}, {L::kWidth, "120"}, {L::kHeight, "40"},
             {L::kU, "3"}, {L::kV, "4"}, {L::kRotation, "7"}, {L::kHitRight, "120"}, {L::kAnchorX, "9"},
             {L::kAppear, "1"}, {L::kFocusEffects, "2"}, {L::kBlend, "2"}, {L::kPartValue, "5"}})
      .Part("SUBMENU", "Empty", {{L::kTexture, "NoBlock"}})
      .Part("UNKNOWN", "u")
      .End()
      .Menu("B", "CMoneyMenu", 1.0f, 2.0f, 300.0f, 200.0f, 3, 1)
      .Part("TEXT", "inB")
      .End();
  Load(w);
  CKrQuiWindowBase* outer = Open("Outer", 100.0f, 0.0f);
  ASSERT_NE(outer, nullptr);
  // Child indices follow the rows of the block, so a row that yields no window still takes a slot
  // and the later rows keep their numbers.
  ASSERT_EQ(outer->ChildCount(), 4);
  CKrQuiWindowBase* a = outer->FindByName("A", 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, outer->GetChild(1));
  // The nested menu is known by its row's name; the name of the block it was built from cannot be
  // used to find it.
  EXPECT_EQ(outer->FindByName("B", 0), nullptr);
  EXPECT_NE(dynamic_cast<BindingWindow*>(a), nullptr);
  EXPECT_EQ(a->LiveParent(), outer);
  const WindowParams& p = a->params;
  EXPECT_FLOAT_EQ(p.x, 50.0f);
  EXPECT_FLOAT_EQ(p.y, 60.0f);
  EXPECT_FLOAT_EQ(p.width, 120.0f);
  EXPECT_FLOAT_EQ(p.height, 40.0f);
  // A nested menu takes the row's width but leaves the initial width at 0, whereas an image part
  // sets both.
  EXPECT_FLOAT_EQ(p.initialWidth, 0.0f);
  EXPECT_FLOAT_EQ(p.clipLeft, 1.0f);
  EXPECT_FLOAT_EQ(p.clipTop, 2.0f);
  EXPECT_FLOAT_EQ(p.clipRight, 300.0f);
  EXPECT_FLOAT_EQ(p.clipBottom, 200.0f);
  // The single U value fills both left and right, and V both top and bottom, so the row's 3 and 4
  // appear twice each.
  EXPECT_FLOAT_EQ(p.cursorLeft, 3.0f);
  EXPECT_FLOAT_EQ(p.cursorRight, 3.0f);
  EXPECT_FLOAT_EQ(p.cursorTop, 4.0f);
  EXPECT_FLOAT_EQ(p.cursorBottom, 4.0f);
  // The rotation column holds the part id for a nested menu; for an image the same column is an
  // angle. What a column means depends on the kind of the part.
  EXPECT_EQ(p.partId, 7);
  EXPECT_EQ(p.buttonNo, 1);
  EXPECT_FLOAT_EQ(p.hitRight, 120.0f);
  EXPECT_FLOAT_EQ(p.anchorX, 9.0f);
  EXPECT_EQ(p.appearEffect, 1);
  EXPECT_EQ(p.focusEffects, 2u);
  EXPECT_EQ(p.blend, 2);
  EXPECT_EQ(p.partValue, 5);
  // The nested window carries the type id of its own block, 4, and not the 5 of the menu around
  // it.
  EXPECT_EQ(p.menuWord, 4);
  EXPECT_EQ(a->layoutWord, 4);
  EXPECT_EQ(a->GetUserState(), 3);
  EXPECT_EQ(a->focusEnabled, 1);
  ASSERT_EQ(a->ChildCount(), 1);

  // A missing block leaves a plain window that was never created, while an unknown keyword leaves
  // null. Code that walks the children has to allow for both.
  CKrQuiWindowBase* empty = outer->GetChild(2);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->IsCreated(), 0) << "a block that is missing";
  EXPECT_EQ(outer->GetChild(3), nullptr) << "an unknown keyword leaves its slot empty";

  // Placed at the row's x, y from the parent's position.
  outer->Show(1, 1, 1);
  outer->Update(0.0f, 0.0f, nullptr, -9999.0f, -9999.0f, 9999.0f, 9999.0f, 0);
  EXPECT_FLOAT_EQ(a->GetX(), 100.0f);
  EXPECT_FLOAT_EQ(a->GetY(), 0.0f);
}

TEST_F(MenuLayoutTest, PartWindowsOfEachKind) {
  MenuLayoutWriter w;
  // The texture rows resolve to handles in their order, t0 to 100 and t1 to 101, which is how the
  // checks below tell which row a part picked.
  w.Tex("t0", "system/a").Tex("t1", "system/b");
  w.Menu("M", "CSkillMenu")
      .Part("IMAGE", "img",
            {{L::kTexture, "t1"}, {L::kX, "3"}, {L::kY, "4"}, {L::kWidth, "32"}, {L::kHeight, "16"}, {L::kU, "0"},
             {L::kV, "0"}, {L::kTexWidth, "32"}, {L::kTexHeight, "16"}, {L::kRotation, "90"},
             {L::kFocusEffects, "1"}, {L::kReadyEffects, "2"}, {L::kInactive, "1"}, {L::kTakeOver, "2"}})
      .Part("BUTTON", "btn",
            {{L::kTexture, "t0"}, {L::kWidth, "10"}, {L::kHeight, "10"}, {L::kRotation, "4"},
             {L::kHitLeft, "1"}, {L::kAnchorY, "2"}})
      .Part("SELECTBUTTON", "sel", {{L::kTexture, "none"}, {L::kRotation, "5"}})
      .Part("WINDOW", "win",
            {{L::kTexture, "t0"}, {L::kWidth, "200"}, {L::kHeight, "100"}, {L::kU, "8"}, {L::kV, "8"},
             {L::kTexWidth, "16"}, {L::kTexHeight, "16"}, {L::kFocusEffects, "80FFFFFF"}, {L::kReadyEffects, "3"},
             {L::kRotation, "2"}, {16, "4"}, {17, "12"}, {18, "5"}, {19, "11"}})
      .Part("BELT", "belt",
            {{L::kTexture, "Band"}, {L::kWidth, "400"}, {L::kHeight, "30"}, {L::kU, "6"}, {L::kV, "7"},
             {9, "10"}, {10, "390"}, {L::kFocusEffects, "40000000"}, {L::kRotation, "FF0000"}, {16, "18"},
             {17, "1.5"}, {18, "2"}})
      .End();
  Load(w);
  CKrQuiWindowBase* m = Open("M");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->ChildCount(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    ASSERT_NE(m->GetChild(i), nullptr) << i;
    // Parts have layoutWord 1, where a menu window holds its type id there. The type id of the
    // enclosing menu, 22 for CSkillMenu, is in menuWord instead.
    EXPECT_EQ(m->GetChild(i)->layoutWord, 1) << i;
    EXPECT_EQ(m->GetChild(i)->params.menuWord, 22) << "the menu's type id";
    EXPECT_EQ(m->GetChild(i)->ChildCount(), 0);
  }

  const CKrQuiWindowBase* img = m->GetChild(0);
  const WindowParams& i = img->params;
  EXPECT_STREQ(i.name, "img");
  EXPECT_EQ(i.nameHash, WindowNameHash("img"));
  EXPECT_EQ(i.drawKind, 1);
  EXPECT_FLOAT_EQ(i.x, 3.0f);
  EXPECT_FLOAT_EQ(i.y, 4.0f);
  EXPECT_FLOAT_EQ(i.initialWidth, 32.0f);
  EXPECT_FLOAT_EQ(i.width, 32.0f);
  EXPECT_FLOAT_EQ(i.initialHeight, 16.0f);
  EXPECT_FLOAT_EQ(i.height, 16.0f);
  // The texture rectangle is drawn in by half a texel on each side: from 0 and 32 wide it runs
  // from 0.5 to 31.5, and from 0 and 16 high it runs from 0.5 to 15.5.
  EXPECT_FLOAT_EQ(i.texLeft, 0.5f);
  EXPECT_FLOAT_EQ(i.texTop, 0.5f);
  EXPECT_FLOAT_EQ(i.texRight, 31.5f);
  EXPECT_FLOAT_EQ(i.texBottom, 15.5f);
  // The layout gives degrees and the window keeps radians, so 90 becomes about 1.5708.
  EXPECT_NEAR(i.rotation, 1.570797f, 1e-6f);
  EXPECT_EQ(i.focusEffects, 1u);
  EXPECT_EQ(i.readyEffects, 2u);
  EXPECT_EQ(i.inactiveEffect, 1);
  EXPECT_EQ(i.takeOverFlags, 2u);
  EXPECT_EQ(img->GetTexture(), 101);

  const CKrQuiWindowBase* btn = m->GetChild(1);
  EXPECT_EQ(btn->params.drawKind, 1);
  // A button reads the rotation column as its part id, so the 4 lands here and the angle stays 0.
  EXPECT_EQ(btn->params.partId, 4);
  EXPECT_EQ(btn->params.buttonNo, 0);
  EXPECT_FLOAT_EQ(btn->params.hitLeft, 1.0f);
  EXPECT_FLOAT_EQ(btn->params.anchorY, 2.0f);
  EXPECT_FLOAT_EQ(btn->params.rotation, 0.0f);
  EXPECT_EQ(btn->GetTexture(), 100);

  const CKrQuiWindowBase* sel = m->GetChild(2);
  // This number separates the two button kinds: SELECTBUTTON gets 1 and BUTTON gets 0.
  EXPECT_EQ(sel->params.buttonNo, 1);
  EXPECT_EQ(sel->params.partId, 5);
  EXPECT_EQ(sel->GetTexture(), -1) << "a texture name that is no TEX row";

  const WindowParams& win = m->GetChild(3)->params;
  EXPECT_EQ(win.drawKind, 4);
  // The same half-texel inset with an offset: 8 + 0.5 = 8.5 on the left and 8 + 16 - 0.5 = 23.5 on
  // the right.
  EXPECT_FLOAT_EQ(win.texLeft, 8.5f);
  EXPECT_FLOAT_EQ(win.texRight, 23.5f);
  // For a window part the focus effects column is a hexadecimal fill colour and the ready effects
  // column is the outline width. That is why focusEffects is expected to stay 0 although its
  // column is filled.
  EXPECT_EQ(win.fillColour, 0x80FFFFFFu);
  EXPECT_EQ(win.outlineWidth, 3);
  // Columns 16 to 19 hold the two x cuts first and then the two y cuts, so 4, 12, 5, 11 pair up as
  // x 4 and 12, y 5 and 11.
  EXPECT_FLOAT_EQ(win.cut1X, 4.0f);
  EXPECT_FLOAT_EQ(win.cut2X, 12.0f);
  EXPECT_FLOAT_EQ(win.cut1Y, 5.0f);
  EXPECT_FLOAT_EQ(win.cut2Y, 11.0f);
  EXPECT_EQ(win.focusEffects, 0u);
  EXPECT_EQ(m->GetChild(3)->GetTexture(), 100);

  const WindowParams& belt = m->GetChild(4)->params;
  EXPECT_EQ(belt.drawKind, 6);
  // A belt takes the texture column as its caption, so "Band" is never looked up among the texture
  // rows.
  EXPECT_STREQ(belt.text, "Band");
  EXPECT_FLOAT_EQ(belt.initialWidth, 400.0f);
  EXPECT_FLOAT_EQ(belt.height, 30.0f);
  EXPECT_FLOAT_EQ(belt.textX, 6.0f);
  EXPECT_FLOAT_EQ(belt.textY, 7.0f);
  // Belts keep their x cuts in columns 9 and 10, not in 16 and 17 as window parts do, and have no
  // y cuts in their row.
  EXPECT_FLOAT_EQ(belt.cut1X, 10.0f);
  EXPECT_FLOAT_EQ(belt.cut2X, 390.0f);
  EXPECT_FLOAT_EQ(belt.cut1Y, 0.0f);
  EXPECT_EQ(belt.fillColour, 0x40000000u);
  // Six hexadecimal digits are taken as they are, leaving the top byte 0; no opaque alpha is
  // added.
  EXPECT_EQ(belt.textColour, 0xFF0000u);
  // Columns 16 to 18 are text size, scale and style here, the same columns that a window part
  // reads as cuts.
  EXPECT_FLOAT_EQ(belt.textSize, 18.0f);
  EXPECT_FLOAT_EQ(belt.textScale, 1.5f);
  EXPECT_EQ(belt.textStyle, 2);
  EXPECT_EQ(m->GetChild(4)->GetTexture(), -1) << "belts take no texture";
}

TEST_F(MenuLayoutTest, ATextPartIsSizedByItsText) {
  MenuLayoutWriter w;
  w.Menu("M")
      .Part("TEXT", "short", {{L::kTexture, "#1rAB"}, {16, "15.5"}, {17, "1"}, {L::kRotation, "FF00FF"}})
      .Part("TEXT", "long", {{L::kTexture, "#1rABCD"}, {16, "15.5"}, {17, "1"}})
      .End();
  Load(w);
  CKrQuiWindowBase* m = Open("M");
  ASSERT_NE(m, nullptr);
  // The leading #1r counts for no width: two letters give 2 x 16 x 0.7 = 22.4, cut to 22, and four
  // give 44.8, cut to 44.
  const WindowParams& s = m->GetChild(0)->params;
  const WindowParams& l = m->GetChild(1)->params;
  // The rune font: trunc(n x 16 x 0.7) at the size rounded up from 15.5.
  EXPECT_FLOAT_EQ(s.width, 22.0f);
  EXPECT_FLOAT_EQ(s.initialWidth, 22.0f);
  EXPECT_FLOAT_EQ(l.width, 44.0f);
  EXPECT_GT(s.height, 0.0f);
  EXPECT_FLOAT_EQ(s.initialHeight, s.height);
  EXPECT_EQ(s.drawKind, 0);
  EXPECT_STREQ(s.text, "#1rAB");
  EXPECT_EQ(s.textColour, 0xFF00FFu);
  // Rounding up to 16 is for measuring; the stored size keeps the 15.5 of the layout.
  EXPECT_FLOAT_EQ(s.textSize, 15.5f);
}

TEST_F(MenuLayoutTest, NestedMenusCarryTheirOwnTypeIds) {
  MenuLayoutWriter w;
  w.Menu("One", "CCampMenu")
      .Part("IMAGE", "i1")
      .Part("SUBMENU", "two", {{L::kTexture, "Two"}})
      .End()
      .Menu("Two", "CMoneyMenu")
      .Part("IMAGE", "i2")
      .Part("SUBMENU", "three", {{L::kTexture, "Three"}})
      .End()
      .Menu("Three", "CPlayTimeMenu")
      .Part("IMAGE", "i3")
      .End();
  Load(w);
  CKrQuiWindowBase* one = Open("One");
  ASSERT_NE(one, nullptr);
  CKrQuiWindowBase* two = one->FindByName("two", 0);
  ASSERT_NE(two, nullptr);
  CKrQuiWindowBase* three = two->FindByName("three", 0);
  ASSERT_NE(three, nullptr);
  // The search by name goes down through nested menus, so all three images are found from the top.
  // Each holds the type id of the menu directly around it, which would fail if the outermost id
  // were passed down.
  EXPECT_EQ(one->FindByName("i1", 0)->params.menuWord, 5);
  EXPECT_EQ(one->FindByName("i2", 0)->params.menuWord, 4);
  EXPECT_EQ(one->FindByName("i3", 0)->params.menuWord, 3);
  EXPECT_EQ(three->layoutWord, 3);
  // Three menus and one image in each.
  EXPECT_EQ(WindowPoolCount(), 6u);
}

// A block that is already being built higher up the same branch is not built again. Here B sits
// inside A, so B's rows naming A and B itself both stop, which keeps the nesting finite.
TEST_F(MenuLayoutTest, ACycleOfNestedMenusEndsInAPlainChild) {
  MenuLayoutWriter w;
  w.Menu("A").Part("SUBMENU", "toB", {{L::kTexture, "B"}}).End();
  w.Menu("B").Part("SUBMENU", "toA", {{L::kTexture, "A"}}).Part("SUBMENU", "self", {{L::kTexture, "B"}}).End();
  Load(w);
  CKrQuiWindowBase* a = Open("A");
  ASSERT_NE(a, nullptr);
  CKrQuiWindowBase* b = a->GetChild(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->IsCreated(), 1);
  ASSERT_EQ(b->ChildCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    ASSERT_NE(b->GetChild(i), nullptr);
    // Each stopped row still gets a window in its slot, but one that is not created and has no
    // children, the same result as for a missing block.
    EXPECT_EQ(b->GetChild(i)->IsCreated(), 0) << i;
    EXPECT_EQ(b->GetChild(i)->ChildCount(), 0) << i;
  }
  // A, B and the two plain children of B.
  EXPECT_EQ(WindowPoolCount(), 4u);
  // A block may still appear twice side by side.
  MenuLayoutWriter twice;
  // Q is not nested in itself here, so both rows must get its image. Remembering all blocks built
  // so far, instead of those on the current branch, would leave the second one empty.
  twice.Menu("P").Part("SUBMENU", "x", {{L::kTexture, "Q"}}).Part("SUBMENU", "y", {{L::kTexture, "Q"}}).End();
  twice.Menu("Q").Part("IMAGE", "q").End();
  layout.Release();
  Load(twice);
  CKrQuiWindowBase* p = Open("P");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetChild(0)->ChildCount(), 1);
  EXPECT_EQ(p->GetChild(1)->ChildCount(), 1);
}

TEST_F(MenuLayoutTest, APoolThatFillsMidBuildLeavesEmptySlotsAndNoHalfMadeMenus) {
  MenuLayoutWriter w;
  w.Menu("M").Part("IMAGE", "a").Part("SUBMENU", "sub", {{L::kTexture, "S"}}).Part("IMAGE", "b").End();
  w.Menu("S").Part("IMAGE", "s").End();
  Load(w);
  std::vector<CKrQuiWindowBase*> fillers;
  // Room for the menu window and its first part only.
  while (WindowPoolCount() < kWindowPoolCapacity - 2) fillers.push_back(new CKrQuiWindowBase);
  // The menu and image a take the last two slots, so sub and b find the pool full.
  CKrQuiWindowBase* m = Open("M");
  ASSERT_NE(m, nullptr);
  // The child count is the number of rows, not of windows made, so null slots have to be expected
  // within it.
  ASSERT_EQ(m->ChildCount(), 3);
  EXPECT_NE(m->GetChild(0), nullptr);
  EXPECT_EQ(m->GetChild(1), nullptr);
  EXPECT_EQ(m->GetChild(2), nullptr);
  EXPECT_EQ(WindowPoolCount(), kWindowPoolCapacity);
  // Gives back the menu and its one part, so the pool is again two short of full before a filler
  // is removed.
  DestroyWindowTree(m, 1);

  // Room for the nested menu window but not its part: the nested menu keeps
  // an empty slot of its own.
  delete fillers.back();
  fillers.pop_back();
  ASSERT_EQ(WindowPoolCount(), kWindowPoolCapacity - 3);
  // Three slots are free now: the menu, image a and the nested window take them, and nothing is
  // left for the image inside sub or for b.
  m = Open("M");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->GetChild(1), nullptr);
  EXPECT_EQ(m->GetChild(1)->GetChild(0), nullptr);
  DestroyWindowTree(m, 1);

  // No room at all.
  while (WindowPoolCount() < kWindowPoolCapacity) fillers.push_back(new CKrQuiWindowBase);
  ASSERT_EQ(WindowPoolCount(), kWindowPoolCapacity);
  // Without a slot for the menu itself the result is null, and the unchanged count shows that
  // nothing was left behind.
  EXPECT_EQ(Open("M"), nullptr);
  EXPECT_EQ(WindowPoolCount(), kWindowPoolCapacity);
}

TEST_F(MenuLayoutTest, TheFrameworksWidgetsAreBuiltByTheirClassKeysAndAListBuildsItsRowsFromTheTable) {
  // The asynchronous manager is made before any window and freed after all of them, so it is there
  // for the whole life of the picture's read request.
  ASSERT_NE(CreateAsyncMgr(4), nullptr);
  RegisterWindowClasses();
  MenuLayoutWriter w;
  w.Menu("OWNER")
      .Part("SUBMENU", "LIST", {{L::kTexture, "LISTBLOCK"}, {L::kPartValue, "1"}})
      .Part("SUBMENU", "TABS", {{L::kTexture, "TABBLOCK"}})
      .Part("SUBMENU", "VOLUME", {{L::kTexture, "SLIDERBLOCK"}})
      .Part("SUBMENU", "STATES", {{L::kTexture, "STATEBLOCK"}})
      .Part("SUBMENU", "PICTURE", {{L::kTexture, "PICTUREBLOCK"}})
      .End();
  w.Menu("LISTBLOCK", "CDiaryListMenu").End();
  // No row refers to this block. The list looks it up by name in the game's table when it makes
  // its rows.
  w.Menu("QUESTLISTBTNMENU", "CDiaryListBtnMenu").Part("IMAGE", "DIARYLISTBTN").Part("IMAGE", "UNKNOWN").End();
  w.Menu("TABBLOCK", "CDiaryTab").Part("BUTTON", "T1", {{L::kRotation, "1"}}).End();
  w.Menu("SLIDERBLOCK", "CSliderMenu").Part("IMAGE", "SLIDER", {{L::kX, "30"}, {L::kPartValue, "230"}}).End();
  w.Menu("STATEBLOCK", "CTextStateMenu").End();
  w.Menu("PICTUREBLOCK", "CAsyncLoadDraw").End();
  Load(w);
  std::swap(game.menuLayout, layout);  // the rows come from the game's table
  CKrQuiWindowBase* owner = CreateMenuWindow(&game.menuLayout, "OWNER", 0.0f, 0.0f, &text, nullptr);
  ASSERT_NE(owner, nullptr);
  auto* list = dynamic_cast<CKrQuiDiaryListMenu*>(owner->FindByName("LIST", 0));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->params.partValue, 1) << "the kind";
  auto* tabs = dynamic_cast<CKrQuiTab*>(owner->FindByName("TABS", 0));
  ASSERT_NE(tabs, nullptr);
  // The tab block holds a single button, and the tab widget counts it.
  EXPECT_EQ(tabs->tabCount, 1);
  auto* slider = dynamic_cast<CKrQuiSlider*>(owner->FindByName("VOLUME", 0));
  ASSERT_NE(slider, nullptr);
  // The slider takes its track from the part named SLIDER: the x of 30 is the start and the part
  // value of 230 is the end.
  EXPECT_EQ(slider->trackStart, 30);
  EXPECT_EQ(slider->trackEnd, 230);
  auto* states = dynamic_cast<CKrQuiTextState*>(owner->FindByName("STATES", 0));
  ASSERT_NE(states, nullptr);
  // The block gives no number, so the limit of 5 comes from the widget.
  EXPECT_EQ(states->stateLimit, 5);
  auto* picture = dynamic_cast<CKrQuiAsyncLoadDraw*>(owner->FindByName("PICTURE", 0));
  ASSERT_NE(picture, nullptr);
  // -1 in both fields means that no picture is asked for and none is loaded.
  EXPECT_EQ(picture->pictureWanted, -1);
  EXPECT_EQ(picture->loadedTexture, -1);
  ASSERT_NE(picture->readRequest, nullptr);
  EXPECT_EQ(picture->readRequest->capacity, 16u);

  const ListEntry entries[3] = {{7, "a"}, {8, "b"}, {9, "c"}};
  list->SetList(entries, 3);
  // Three entries still give ten row windows, so the number of rows does not follow the number of
  // entries.
  ASSERT_EQ(list->childCount, 10);
  for (int32_t i = 0; i < 10; ++i) {
    auto* row = dynamic_cast<CKrQuiDiaryListBtn*>(list->children[i]);
    ASSERT_NE(row, nullptr) << i;
    ASSERT_NE(row->button, nullptr);
    // The list's kind, 1 from its row in OWNER, is handed on to the button of each row.
    EXPECT_EQ(row->button->params.partValue, 1);
    EXPECT_EQ(row->params.width, 208.0f);
  }
  EXPECT_EQ(list->listKind, 1);
  // The windows are destroyed while the game still holds the table they were built from; the
  // tables are swapped back after that.
  WindowDestroyAll();
  std::swap(game.menuLayout, layout);
  FreeAsyncMgr();
}

TEST_F(MenuLayoutTest, TheButtonAssignmentMenusAreBuiltByTheirClassKeys) {
  RegisterWindowClasses();
  MenuLayoutWriter w;
  // The part's name picks the slot in the menu: SKILLBTN fills rows[5], whatever its position in
  // the block.
  w.Menu("CONFIGMENU", "CConfigMenu").Part("SUBMENU", "SKILLBTN", {{L::kTexture, "ROWBLOCK"}}).End();
  w.Menu("CONFIGKEYMENU", "CConfigKeyMenu")
      .Part("SUBMENU", "LBTN", {{L::kTexture, "CHOICEBLOCK"}})
      .Part("SUBMENU", "NOWBTN", {{L::kTexture, "ROWBLOCK"}})
      .End();
  w.Menu("ROWBLOCK", "CConfigBtnMenu").End();
  // The two button class keys differ in variant: CConfigBtnMenu gives 0 and CConfigBtnMenu2 gives
  // 1.
  w.Menu("CHOICEBLOCK", "CConfigBtnMenu2").End();
  Load(w);
  auto* menu = dynamic_cast<CKrQuiConfigMenu*>(CreateMenuWindow(&layout, "CONFIGMENU", 0.0f, 0.0f, &text, nullptr));
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->rows[5], nullptr) << "the skill row";
  EXPECT_EQ(menu->rows[5]->variant, 0);
  // A row with no part in the layout stays null, so the rows need a check before use.
  EXPECT_EQ(menu->rows[0], nullptr);
  auto* popup =
      dynamic_cast<CKrQuiConfigKeyMenu*>(CreateMenuWindow(&layout, "CONFIGKEYMENU", 0.0f, 0.0f, &text, nullptr));
  ASSERT_NE(popup, nullptr);
  ASSERT_NE(popup->choices[4], nullptr);
  EXPECT_EQ(popup->choices[4]->variant, 1);
  // The choice takes its value from its slot: LBTN is number 4 in both.
  EXPECT_EQ(popup->choices[4]->value, 4);
  EXPECT_NE(dynamic_cast<CKrQuiConfigBtn*>(popup->FindByName("NOWBTN", 0)), nullptr);
  WindowDestroyAll();
}
