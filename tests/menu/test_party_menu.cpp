// The party strip, the mini list's dots and page scroll, and the party
// menu's swap: columns, belts, picks, the hit-point rule, the new order,
// trio and leader; the play time text.
#include <string>

#include "game/scene/game.h"
#include "tests/support/sample_folder.h"
#include "ui/menu_factory.h"
#include "ui/menu_layout.h"
#include "tests/menu/camp_fixture.h"

namespace {

using party_windows::Belt;
using party_windows::Column;
using party_windows::Status;
using party_windows::StatusColumn;
using party_windows::View;

// Drives the party strip, the mini list and the party menu through a fixture camp, and checks the
// windows' fields together with the party data in main and game. Tests either build a bare party
// list and destroy it themselves, or open a menu and step it with Tick, because button presses and
// picks take effect over the following ticks. A swap takes two picks: the first marks a column,
// and the second exchanges the two places unless the hit-point rule refuses. SetParty comes before
// the list or menu is built, since the columns are filled from the party at that time. The logs
// are cleared before a step whose sounds or dialogs are checked.
class PartyMenuTest : public CampTest {
protected:
  // Replaces the layout file with a factory for this one menu name. The child slots are allocated
  // and filled before BindParts, so that the menu has its list and exit button when it binds them.
  void SetUp() override {
    CampTest::SetUp();
    DefineMenu("PARTYCHARAMENU", [](float x, float y) -> CKrQuiWindowBase* {
      auto* menu = MakeWindow<CKrQuiPartyMenu>(WindowBlock("PARTYCHARAMENU").At(x, y));
      menu->focusEnabled = 1;
      menu->AllocChildren(2);
      menu->SetChild(0, party_windows::MakePartyList(0.0f, true));
      menu->SetChild(1, MakeWindow(WindowBlock("EXITBTN").At(800, 480).Size(100, 40).Hit(0, 0, 100, 40).Part(1, 1)));
      menu->BindParts();
      return menu;
    });
  }

  // Ticks the menu past its opening and then clears the logs, so later sound and dialog checks see
  // only what the test itself causes. Returns null when the menu did not open.
  CKrQuiPartyMenu* OpenParty() {
    auto* menu = static_cast<CKrQuiPartyMenu*>(Open("PARTYCHARAMENU"));
    if (menu != nullptr) Tick(6);
    ClearLogs();
    return menu;
  }
  static CKrQuiPartyList* ListOf(CKrQuiWindowBase* menu) {
    return static_cast<CKrQuiPartyList*>(menu->FindByName("PARTYLIST", 0));
  }
  // PartyOrder holds member number plus one, with 0 for a free place: members 0, 1 and 2 read as
  // {1, 2, 3, 0, 0, 0}. ActiveParty below holds the plain member numbers, so the same party reads
  // there as {0, 1, 2}.
  std::vector<int32_t> Order() const { return {main.PartyOrder, main.PartyOrder + 6}; }
  std::vector<int32_t> Trio() const { return {main.ActiveParty, main.ActiveParty + 3}; }
};

TEST_F(PartyMenuTest, ColumnsShareTheWidthInTheCampStripAndInTheMenu) {
  struct Case {
    int32_t mode;
    int32_t members;
    std::vector<float> x;  // the columns shown
    int32_t enabled;
  };
  // A column's x is half a step less 160, plus one step per place. In mode 0 two members give 440
  // / 2 - 160 = 60, then 500. Four members still divide by three, so 146 - 160 = -14 and the
  // fourth column at 865 runs out to the right. Mode 1 divides the full 960 by the member count,
  // so all four fit.
  const Case cases[] = {
      {0, 2, {60.0f, 500.0f}, 0},                     // (960 - 2 x 40) / 2 = 440
      {0, 4, {-14.0f, 279.0f, 572.0f, 865.0f}, 0},    // (960 - 80) / 3 = 293, halved 146
      {1, 2, {80.0f, 560.0f}, 1},                     // 960 / 2 = 480
      {1, 4, {-40.0f, 200.0f, 440.0f, 680.0f}, 1},    // 240
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.members << " members");
    if (c.members == 2) SetParty({{0, 100.0f}, {1, 100.0f}});
    if (c.members == 4) SetParty({{0, 100.0f}, {1, 100.0f}, {2, 100.0f}, {3, 100.0f}});
    // Built directly and not through Open, so each pass has to destroy its own tree at the end.
    CKrQuiPartyList* list = party_windows::MakePartyList(40.0f, false);
    list->Show(1, 1, 1);
    list->BuildPartyList(c.mode, nullptr);
    EXPECT_EQ(list->count, c.members);
    for (int32_t i = 0; i < 6; ++i) {
      const bool shown = i < c.members;
      for (CKrQuiWindowBase* w : {Column(list, i), StatusColumn(list, i)}) {
        EXPECT_EQ(w->visible, shown ? 1 : 0) << i;
        // Only mode 1 lets the shown columns be chosen; in mode 0 they are visible but disabled.
        // Hidden columns are disabled in both modes.
        EXPECT_EQ(w->enabled, shown ? c.enabled : 0) << i;
        if (shown) {
          EXPECT_EQ(w->params.x, c.x[i]) << i;
        }
      }
      EXPECT_EQ(View(list, i)->member, shown ? i : -1) << i;
    }
    DestroyWindowTree(list, 1);
  }
}

TEST_F(PartyMenuTest, AnEmptyPartyHasNoColumnsAndNoMemberWidth) {
  SetParty({});
  CKrQuiCampMenu* camp = OpenCamp();
  ASSERT_NE(camp, nullptr);
  auto* list = ListOf(camp);
  auto* mini = static_cast<CKrQuiPartyMiniList*>(camp->FindByName("PARTYMINILIST", 0));
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(mini->memberWidth, 0.0f);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(Column(list, i)->visible, 0) << i;
  list->BuildPartyList(1, nullptr);
  EXPECT_EQ(list->count, 0);
  // GetMembers writes six entries whatever the party size, and -1 marks a place without a member.
  int32_t members[6];
  list->GetMembers(members);
  for (int32_t m : members) EXPECT_EQ(m, -1);
  // Paging with a member width of 0 must neither fail nor leave the camp menu.
  PressAction("PageR");
  Tick(3);
  EXPECT_EQ(Current(), camp);
}

TEST_F(PartyMenuTest, BeltsTellFallenMembersThoseInThePartyAndThoseWaiting) {
  // Member 3 has 0.5 hit points and gets the fallen belt, while member 4 with 1.0 does not. Member
  // 3 also stands in fourth place, which shows that the fallen belt wins over the waiting one.
  SetParty({{0, 100.0f}, {1, 0.0f}, {2, 100.0f}, {3, 0.5f}, {4, 1.0f}});
  main.MemberState[2] = 5;  // waiting although in the first three
  CKrQuiPartyList* list = party_windows::MakePartyList(40.0f, false);
  list->BuildPartyList(1, nullptr);
  const uint32_t expected[] = {0x7F007F7Fu, 0x7F7F0000u, 0x7F3F1F00u, 0x7F7F0000u, 0x7F3F1F00u};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(Belt(list, i), expected[i]) << i;
  EXPECT_EQ(View(list, 2)->greyed, 1) << "a waiting member is greyed";
  EXPECT_EQ(View(list, 1)->greyed, 0);
  DestroyWindowTree(list, 1);
}

TEST_F(PartyMenuTest, FourMembersShowDotsAndPageRightStopsAtThePageOfTheLastThree) {
  // The member numbers are out of sequence on purpose: the dots must follow the places in the
  // party, not the numbers.
  SetParty({{0, 100.0f}, {3, 100.0f}, {1, 100.0f}, {5, 100.0f}});
  CKrQuiCampMenu* camp = OpenCamp();
  auto* mini = static_cast<CKrQuiPartyMiniList*>(camp->FindByName("PARTYMINILIST", 0));
  ASSERT_EQ(mini->count, 4);
  // 960 less a margin of 40 on both sides; a third of it is one member's width and also the
  // distance of one page.
  EXPECT_EQ(mini->visibleWidth, 880.0f);
  EXPECT_FLOAT_EQ(mini->memberWidth, 880.0f / 3.0f);
  EXPECT_EQ(mini->FindByName("DOTFRAME", 0)->visible, 1);
  EXPECT_EQ(mini->FindByName("SIVELDOT", 0)->visible, 0) << "member 2 is not in the party";
  // Dots in party order from 120 - 20 x 4.
  EXPECT_EQ(mini->FindByName("VARODOT", 0)->params.x, 40.0f);
  EXPECT_EQ(mini->FindByName("GARNDOT", 0)->params.x, 60.0f);
  EXPECT_EQ(mini->FindByName("BRASKDOT", 0)->params.x, 80.0f);
  EXPECT_EQ(mini->FindByName("ONELLADOT", 0)->params.x, 100.0f);

  PressAction("PageR");
  // Long enough for the scroll to come to rest, so the exact end position can be compared.
  Tick(40);
  // The last page is the member count less the three shown: 4 - 3 = 1.
  EXPECT_EQ(mini->page, 1);
  EXPECT_FLOAT_EQ(mini->position, 880.0f / 3.0f);
  EXPECT_FLOAT_EQ(ListOf(camp)->params.scrollX, -880.0f / 3.0f) << "the strip scrolls with it";
  // The frame moves one dot, 20 units, per page: from the first dot at 40 to 60.
  EXPECT_FLOAT_EQ(mini->FindByName("DOTFRAME", 0)->params.x, 60.0f);
  PressAction("PageR");
  Tick(40);
  EXPECT_EQ(mini->page, 1) << "no page past the last three";
  EXPECT_FLOAT_EQ(mini->position, 880.0f / 3.0f);
  PressAction("PageL");
  Tick(40);
  EXPECT_EQ(mini->page, 0);
  EXPECT_EQ(mini->position, 0.0f);
}

TEST_F(PartyMenuTest, TwoMembersShowNoDots) {
  CKrQuiCampMenu* camp = OpenCamp();
  auto* mini = static_cast<CKrQuiPartyMiniList*>(camp->FindByName("PARTYMINILIST", 0));
  for (const char* name : {"DOTFRAME", "VARODOT", "BRASKDOT", "PARTYLISTHELP_BACK", "PARTYLISTHELP"})
    EXPECT_EQ(mini->FindByName(name, 0)->visible, 0) << name;
  PressAction("PageR");
  Tick(10);
  EXPECT_EQ(mini->position, 0.0f);
}

TEST_F(PartyMenuTest, ThePartyButtonOpensTheMenuWhereEnterPicksAndBackCancelsThePick) {
  SetParty({{0, 100.0f}, {1, 100.0f}, {2, 100.0f}});
  CKrQuiCampMenu* camp = OpenCamp();
  camp->focus = camp->FindByName("PARTYBTN", 0);
  PressAction("Enter");
  Tick(7);
  auto* menu = static_cast<CKrQuiPartyMenu*>(Current());
  ASSERT_NE(menu, nullptr);
  EXPECT_STREQ(menu->params.name, "PARTYCHARAMENU");
  CKrQuiWindowBase* first = Column(ListOf(menu), 0);
  menu->focus = first;
  ClearLogs();
  PressAction("Enter");
  Tick(2);  // stored, then run
  EXPECT_EQ(menu->picked, first);
  // The picked column is disabled so that the cursor cannot return to it while the second one is
  // chosen.
  EXPECT_EQ(first->enabled, 0);
  EXPECT_EQ(first->focusCount, 2) << "it keeps its focus look";
  EXPECT_EQ(menu->focus, Column(ListOf(menu), 1)) << "the cursor moves right";
  ClearLogs();

  // Picks are given by part id, 112 for the first column and one more for each next one.
  menu->PickColumn(112);
  EXPECT_EQ(menu->picked, first) << "the same column again does nothing";
  EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2, 3, 0, 0, 0}));

  PressAction("Back");
  Tick();
  EXPECT_EQ(menu->picked, nullptr);
  EXPECT_EQ(first->enabled, 1);
  EXPECT_EQ(menu->focus, first);
  EXPECT_EQ(Current(), menu) << "cancelling the pick keeps the menu";
  // The logs were cleared after the pick, so this is the cancel sound alone.
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{1});
  Tick();
  PressAction("Back");
  Tick();
  // With no pick left, Back asks the menu to close; the camp menu is current again one tick later.
  EXPECT_NE(menu->closeRequest, 0);
  Tick();
  EXPECT_EQ(Current(), camp);
  EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2, 3, 0, 0, 0}));
}

TEST_F(PartyMenuTest, ASwapNeedsSomeoneStandingInTheFirstThreePlaces) {
  struct Case {
    const char* what;
    std::vector<float> hp;  // members 0.. in party order
    int32_t a, b;           // the columns swapped
    bool accepted;
  };
  // The rule looks at the first three places as they would be after the swap: one of them must
  // have hit points. With {100, 0, 0, 0}, exchanging columns 0 and 3 would leave 0, 0, 0 there and
  // is refused. With {0, 0, 0, 100}, column 3 going to place 2 gives 0, 0, 100 and is accepted.
  const Case cases[] = {
      {"a fallen member into first place", {100, 0, 0, 100}, 1, 0, true},
      {"the only one standing out of the three", {100, 0, 0, 0}, 0, 3, false},
      {"someone standing comes in", {100, 0, 0, 100}, 0, 3, true},
      {"all three fallen, one standing comes in", {0, 0, 0, 100}, 3, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetParty({{0, c.hp[0]}, {1, c.hp[1]}, {2, c.hp[2]}, {3, c.hp[3]}});
    CKrQuiPartyMenu* menu = OpenParty();
    ASSERT_NE(menu, nullptr);
    menu->PickColumn(112 + c.a);
    ClearLogs();
    // The second pick is left pending for the next Tick to run, as opposed to the direct call for
    // the first.
    menu->pendingPart = 112 + c.b;
    menu->pendingState = 3;
    Tick();
    std::vector<int32_t> order = {1, 2, 3, 4, 0, 0};
    if (c.accepted) std::swap(order[c.a], order[c.b]);
    EXPECT_EQ(Order(), order);
    if (c.accepted) {
      EXPECT_EQ(SoundIds().back(), 56);
      EXPECT_TRUE(Dialogs().empty());
    } else {
      // A refusal gives its own sound and one dialog, and the order stays as it was.
      EXPECT_EQ(SoundIds().back(), 6);
      ASSERT_EQ(Dialogs().size(), 1u);
      EXPECT_EQ(std::string(main.lastDialogMessage), GetText(164));
    }
    // The next case opens the menu again with another party, so this one is closed and ticked away
    // first.
    main.CloseMenuWindow();
    Tick(12);
  }
}

TEST_F(PartyMenuTest, ASwapSetsTheOrderTheTrioTheLeaderAndTheColumns) {
  // Member 1 needs a character of its own, because control passes to it when it takes the first
  // place below.
  TickChar* second = AddMember(1, -1);
  SetParty({{0, 100.0f}, {1, 80.0f}, {2, 100.0f}, {3, 0.0f}, {4, 100.0f}});
  CKrQuiPartyMenu* menu = OpenParty();
  CKrQuiPartyList* list = ListOf(menu);

  // Outside the first three: the order changes, the trio and leader do not.
  menu->PickColumn(115);
  menu->PickColumn(116);
  EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2, 3, 5, 4, 0}));
  EXPECT_EQ(Trio(), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(game.ControlledCharacter, game.partyChars.entries[0].character);
  // Members 3 and 4 have changed columns, and the fallen belt goes with member 3 to column 4.
  EXPECT_EQ(Status(list, 3)->member, 4);
  EXPECT_EQ(Status(list, 4)->member, 3);
  EXPECT_EQ(Belt(list, 4), 0x7F7F0000u);
  EXPECT_EQ(Belt(list, 3), 0x7F3F1F00u);
  // Both columns glide from each other's place.
  EXPECT_EQ(Column(list, 3)->moveProgress, 0.0f);
  EXPECT_EQ(Column(list, 3)->moveFrom[0], Column(list, 4)->GetX() + Column(list, 4)->params.x);
  EXPECT_EQ(StatusColumn(list, 4)->moveFrom[0], StatusColumn(list, 3)->GetX() + StatusColumn(list, 3)->params.x);
  Tick();
  EXPECT_EQ(SoundIds().back(), 56);

  // The leader's column: member 1 leads.
  ClearLogs();
  menu->PickColumn(113);
  menu->PickColumn(112);
  Tick();
  EXPECT_EQ(SoundIds().back(), 56);
  EXPECT_EQ(Order(), (std::vector<int32_t>{2, 1, 3, 5, 4, 0}));
  EXPECT_EQ(Trio(), (std::vector<int32_t>{1, 0, 2}));
  EXPECT_EQ(main.MemberState[1], 2);
  EXPECT_EQ(game.ControlledCharacter, second);
  EXPECT_NE(second->motion.grounded, 0);
  EXPECT_EQ(View(list, 0)->member, 1);
  EXPECT_EQ(View(list, 1)->member, 0);
}

TEST_F(PartyMenuTest, PlayTimeReadsHoursMinutesAndSeconds) {
  struct Case {
    uint32_t h, m, s;
    const char* text;
  };
  // Hours are padded with blanks to three places and simply grow wider beyond 999; minutes and
  // seconds have two digits with leading zeros.
  for (const Case c : {Case{0, 0, 0, "  0:00:00"}, Case{5, 7, 9, "  5:07:09"}, Case{123, 59, 59, "123:59:59"},
                       Case{1000, 0, 1, "1000:00:01"}}) {
    char line[32];
    FormatPlayTime(line, sizeof line, c.h, c.m, c.s);
    EXPECT_STREQ(line, c.text);
  }
  // The counter runs at 30 ticks a second: 2:03:04 is 7384 seconds, or 221520 ticks.
  main.PlayTimeTicks = (2 * 3600 + 3 * 60 + 4) * 30;
  auto* time = MakeMenu<CKrQuiPlayTime>(WindowBlock("PLAYTIME"), {WindowBlock("PLAYTIME_TIME")});
  time->Update(0, 0, nullptr, -9999, -9999, 9999, 9999, 0);
  EXPECT_STREQ(time->FindByName("PLAYTIME_TIME", 0)->params.text, "  2:03:04");
  DestroyWindowTree(time, 1);
}

}  // namespace

namespace {

// The sample data's layout table builds the camp and the party menu of
// their classes, with the party list's columns and views.
TEST_F(PartyMenuTest, TheSampleLayoutBuildsTheCampAndThePartyMenu) {
  ASSERT_FALSE(SampleDataFolder().empty());
  game.menuBlocks = &game.menuLayout;
  RegisterCampClasses();
  MenuLayout layout{};
  // Keeps the fixture's layout aside and loads into an empty one; the second swap at the end puts
  // it back.
  std::swap(game.menuLayout, layout);
  ASSERT_TRUE(game.menuLayout.Load((SampleDataFolder() + "/lang/en/text/menudef.csv").c_str(), game.global,
                                   game.texMgr));
  SetParty({{0, 100.0f}, {1, 100.0f}, {2, 100.0f}, {3, 100.0f}});

  auto* camp = dynamic_cast<CKrQuiCampMenu*>(Open("CAMPMENU"));
  ASSERT_NE(camp, nullptr);
  for (const auto& b : kButtons) {
    const CKrQuiWindowBase* button = camp->FindByName(b.name, 0);
    ASSERT_NE(button, nullptr) << b.name;
    EXPECT_EQ(button->params.partId, b.part) << b.name;
  }
  auto* list = dynamic_cast<CKrQuiPartyList*>(camp->FindByName("PARTYLIST", 0));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 4);
  for (int32_t i = 0; i < 4; ++i) {
    const auto* view = dynamic_cast<const CKrQuiChara2DView*>(list->views[i]);
    // A view of the wrong class gives -2, which matches no column number, so it fails here without
    // a null access.
    EXPECT_EQ(view != nullptr ? view->member : -2, i) << i;
  }
  EXPECT_NE(dynamic_cast<CKrQuiLargeCharaStatusWnd*>(list->FindByName("STWINDOW", 0)), nullptr);
  auto* mini = dynamic_cast<CKrQuiPartyMiniList*>(camp->FindByName("PARTYMINILIST", 0));
  ASSERT_NE(mini, nullptr);
  EXPECT_EQ(mini->visibleWidth, 880.0f);

  Tick(6);
  camp->focus = camp->FindByName("PARTYBTN", 0);
  PressAction("Enter");
  Tick(7);
  auto* menu = dynamic_cast<CKrQuiPartyMenu*>(Current());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(ListOf(menu)->FindByName("CHARA2DVIEWWND0", 0)->params.partId, 112);
  menu->PickColumn(112);
  menu->PickColumn(113);
  EXPECT_EQ(Order(), (std::vector<int32_t>{2, 1, 3, 4, 0, 0}));

  main.CloseMenuWindow();
  // The windows are destroyed before the layout they were built from is released.
  WindowDestroyAll();
  game.menuLayout.Release();
  std::swap(game.menuLayout, layout);
  // A null factory takes back the class registrations, so that they do not outlast this test.
  for (int32_t type : {2, 3, 4, 5, 6, 7, 8, 10, 12, 18}) RegisterMenuClass(type, nullptr);
}

}  // namespace
