// The camp: which buttons its flags and items leave enabled and shown, the
// focus handed back by the map screen and the gallery, its keys and
// buttons, the screens it opens and the character selector.
#include <cstring>
#include <set>
#include <string>

#include "game/scene/game.h"
#include "game/scene/play_services.h"
#include "tests/menu/camp_fixture.h"

namespace {

using Names = std::set<std::string>;

// Names the camp buttons that pick accepts. A button of the table that the camp lacks is skipped,
// not reported, so a missing one looks the same as one that fails the test. The result is a set,
// so callers compare names without regard to layout order. The predicate is a plain function
// pointer, so the lambdas passed in cannot capture anything.
Names Where(CKrQuiWindowBase* camp, bool (*pick)(const CKrQuiWindowBase*)) {
  Names out;
  for (const auto& b : CampTest::kButtons) {
    if (CKrQuiWindowBase* w = camp->FindByName(b.name, 0); w != nullptr && pick(w)) out.insert(b.name);
  }
  return out;
}
Names Disabled(CKrQuiWindowBase* camp) {
  return Where(camp, [](const CKrQuiWindowBase* w) { return w->enabled == 0; });
}
Names Hidden(CKrQuiWindowBase* camp) {
  return Where(camp, [](const CKrQuiWindowBase* w) { return w->visible == 0; });
}

// Each case changes one thing from a common baseline and compares the complete sets of disabled
// and hidden buttons, so an extra button in either set fails as surely as a missing one.
TEST_F(CampTest, RefreshDisablesAndHidesButtonsByFlagsItemsAndTheScriptWord) {
  struct Case {
    const char* what;
    std::vector<uint32_t> flagsOn;
    std::vector<uint32_t> flagsOff;
    int32_t script;
    std::vector<int32_t> itemsGone;
    Names disabled;
    Names hidden;
  };
  // The columns are the label, flags set, flags cleared, the script word, items taken away, then
  // the disabled and hidden names. Disabled and hidden are separate states: without item 686 the
  // map button is hidden yet still enabled, while flag 557 disables it and leaves it shown.
  const Case cases[] = {
      {"all on", {}, {}, 0, {}, {}, {}},
      {"flag 412", {412}, {}, 0, {}, {"EQUIPBTN", "PARTYBTN", "DIARYBTN", "MEMORYBTN", "MAPBTN"}, {}},
      {"opened by a script", {}, {}, 1, {}, {"MEMORYBTN", "MAPBTN", "DIARYBTN", "ITEMBTN", "SYSTEMBTN"}, {}},
      {"flag 554", {554}, {}, 0, {}, {"PARTYBTN"}, {}},
      {"one membership flag", {}, {414}, 0, {}, {"PARTYBTN"}, {}},
      {"flag 555", {555}, {}, 0, {}, {"MEMORYBTN"}, {}},
      {"flag 556", {556}, {}, 0, {}, {"DIARYBTN"}, {}},
      {"flag 557", {557}, {}, 0, {}, {"MAPBTN"}, {}},
      {"no item 686", {}, {}, 0, {686}, {}, {"MAPBTN"}},
      {"no item 685", {}, {}, 0, {685}, {}, {"DIARYBTN"}},
      {"flag 526 clear", {}, {526}, 0, {}, {}, {"MEMORYBTN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The baseline is laid down again for each case because flags, party and item counts outlive
    // the camp window. Without it flag 412 from the second case would still disable five buttons
    // in the third. The case's own changes must come after it, or they would be overwritten: the
    // last case clears the 526 set here.
    SetFlag(526, 1);
    for (uint32_t f : {412u, 554u, 555u, 556u, 557u}) SetFlag(f, 0);
    SetParty({{0, 100.0f}, {1, 100.0f}});
    main.itemCounts[686] = main.itemCounts[685] = 1;
    for (uint32_t f : c.flagsOn) SetFlag(f, 1);
    for (uint32_t f : c.flagsOff) SetFlag(f, 0);
    for (int32_t item : c.itemsGone) main.itemCounts[item] = 0;
    // Set before the camp opens, because the button states are read off the freshly opened window
    // with no step in between.
    MenuOpenedByScript = c.script;
    CKrQuiWindowBase* camp = Open("CAMPMENU");
    ASSERT_NE(camp, nullptr);
    EXPECT_EQ(Disabled(camp), c.disabled);
    EXPECT_EQ(Hidden(camp), c.hidden);
    // The steps after the close let the old camp go before the next case opens its own.
    main.CloseMenuWindow();
    Tick(12);
  }
}

TEST_F(CampTest, FocusRequestsAreConsumedOnlyWhenTheirButtonCanShow) {
  struct Case {
    int32_t memoryRequest, mapRequest;
    uint32_t flag526, flag557;
    const char* focus;  // null: none
    int32_t memoryLeft, mapLeft;
  };
  // The last two columns are what remains of each request after opening. With both pending and the
  // gallery shown, row five focuses MEMORYBTN, clears that request and leaves the map's at 1. With
  // flag 526 clear, row six passes over the gallery, whose request stays 1, and the map button
  // takes the focus instead.
  const Case cases[] = {
      {1, 0, 1, 0, "MEMORYBTN", 0, 0},
      {1, 0, 0, 0, nullptr, 1, 0},     // the gallery button is hidden: the request waits
      {0, 1, 1, 0, "MAPBTN", 0, 0},
      {0, 1, 1, 1, nullptr, 0, 1},     // the map is locked
      {1, 1, 1, 0, "MEMORYBTN", 0, 1},  // the gallery's request comes first
      {1, 1, 0, 0, "MAPBTN", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.memoryRequest << c.mapRequest << c.flag526 << c.flag557);
    // Both requests are written anew for each case, so one left waiting by the case before cannot
    // leak into this one.
    CampFocusMemoryRequest = c.memoryRequest;
    CampFocusMapRequest = c.mapRequest;
    SetFlag(526, c.flag526);
    SetFlag(557, c.flag557);
    CKrQuiWindowBase* camp = Open("CAMPMENU");
    ASSERT_NE(camp, nullptr);
    if (c.focus == nullptr) {
      EXPECT_EQ(camp->GetFocus(), nullptr);
    } else {
      ASSERT_NE(camp->GetFocus(), nullptr);
      EXPECT_STREQ(camp->GetFocus()->params.name, c.focus);
    }
    EXPECT_EQ(CampFocusMemoryRequest, c.memoryLeft);
    EXPECT_EQ(CampFocusMapRequest, c.mapLeft);
    main.CloseMenuWindow();
    Tick(12);
  }
}

TEST_F(CampTest, BackClosesTheCampFromAnyButtonAndEnterOnExitDoesNothing) {
  for (const char* focused : {"EXITBTN", "EQUIPBTN", "MAPBTN", "MEMORYBTN"}) {
    SCOPED_TRACE(focused);
    CKrQuiWindowBase* camp = OpenCamp();
    ASSERT_NE(camp, nullptr);
    // The focus is set directly instead of with the cursor keys, so the only sound expected is
    // that of leaving.
    camp->focus = Part(camp, focused);
    PressAction("Back");
    Tick();
    EXPECT_EQ(SoundIds(), std::vector<int32_t>{1});
    // One step after the key the camp is only asked to close; it stops being the current window
    // during the later steps.
    EXPECT_NE(camp->closeRequest, 0);
    EXPECT_EQ(main.colourReturn.on, 1);
    EXPECT_EQ(main.colourReturn.length, 30.0f);
    Tick(12);
    EXPECT_EQ(Current(), nullptr) << "play goes on";
    // Cleared so that the next pass sees a colour return started by its own key press, not the one
    // left from this pass.
    main.colourReturn = {};
  }

  CKrQuiWindowBase* camp = OpenCamp();
  camp->focus = Part(camp, "EXITBTN");
  PressAction("Enter");
  Tick(3);
  EXPECT_EQ(Current(), camp);
  EXPECT_EQ(camp->closeRequest, 0);
  EXPECT_TRUE(SoundIds().empty());
}

TEST_F(CampTest, LeavingACampAScriptOpenedAsksFirstAndAnAnswerOfNoKeepsIt) {
  MenuOpenedByScript = 1;
  // The colours are chosen to show how the start values are made: the fraction is dropped and the
  // result is held to 0..255, so 300.7 gives 255, 12.9 gives 12 and -4 gives 0. The old step of 9
  // shows that the count starts again.
  main.colourReturn.colour[0] = 300.7f;
  main.colourReturn.colour[1] = 12.9f;
  main.colourReturn.colour[2] = -4.0f;
  main.colourReturn.step = 9.0f;
  CKrQuiWindowBase* camp = OpenCamp();
  // The answer is queued before the key is pressed, so it is ready when the dialog comes up; 0 is
  // no and 1 is yes.
  AnswerDialogs({0});
  PressAction("Back");
  Tick();
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(main.lastDialogMessage != nullptr ? std::string(main.lastDialogMessage) : "", GetText(185));
  EXPECT_EQ(camp->closeRequest, 0);
  Tick(3);
  EXPECT_EQ(Current(), camp) << "no: the camp stays";
  // The sound and the colour return have started all the same; the dialog's
  // answer sounds its own cancel.
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(main.colourReturn.on, 1);
  EXPECT_EQ(main.colourReturn.step, 3.0f) << "started at 0, three window steps since";
  EXPECT_EQ(main.colourReturn.start[0], 255.0f);
  EXPECT_EQ(main.colourReturn.start[1], 12.0f);
  EXPECT_EQ(main.colourReturn.start[2], 0.0f);

  // The same camp is asked again, which shows that a refusal leaves it able to take the key and
  // close later.
  AnswerDialogs({1});
  PressAction("Back");
  Tick();
  EXPECT_NE(camp->closeRequest, 0) << "yes: it closes";
}

TEST_F(CampTest, TheEquipmentScreenOpensOverTheFrameAndBackImageAndReturnsToARefreshedCamp) {
  CKrQuiWindowBase* camp = OpenCamp();
  camp->focus = Part(camp, "EQUIPBTN");
  PressAction("Enter");
  Tick();
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{0});
  CKrQuiWindowBase* equip = Current();
  ASSERT_NE(equip, nullptr);
  EXPECT_STREQ(equip->params.name, "EQUIPMENU");
  ASSERT_EQ(main.windowStackCount, 1);
  EXPECT_EQ(main.windowStack[0], camp);
  // The state is checked before each step, so the first pass covers the moment of opening and the
  // others the steps while the equipment screen settles.
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(camp->visible, 1);
    EXPECT_EQ(Part(camp, "BACKIMAGE")->visible, 1);
    EXPECT_EQ(Part(camp, "EQUIPBTN")->visible, 0) << "the buttons go";
    Tick();
  }

  // Flag 554 alone disables the party button, so finding it disabled after the return proves that
  // the camp worked its buttons out again.
  SetFlag(554, 1);  // changed behind the camp's back
  equip->RequestClose();
  Tick();
  EXPECT_EQ(Current(), camp);
  EXPECT_EQ(camp->visible, 1);
  EXPECT_EQ(Part(camp, "BACKIMAGE")->visible, 1);
  EXPECT_EQ(Part(camp, "PARTYBTN")->enabled, 0) << "refreshed on return";
  EXPECT_EQ(camp->GetFocus(), Part(camp, "EQUIPBTN")) << "it keeps the button it was left from";
}

TEST_F(CampTest, ItemAndDiaryScreensHideTheCampAndAMissingScreenLeavesTheCampAsItWas) {
  struct Case {
    const char* button;
    const char* screen;
  };
  for (const Case c : {Case{"ITEMBTN", "ITEMMENUTOP"}, Case{"DIARYBTN", "DIARYTOPMENU"}}) {
    SCOPED_TRACE(c.button);
    CKrQuiWindowBase* camp = OpenCamp();
    camp->focus = Part(camp, c.button);
    PressAction("Enter");
    Tick();
    ASSERT_NE(Current(), nullptr);
    EXPECT_STREQ(Current()->params.name, c.screen) << Dump();
    EXPECT_EQ(camp->visible, 0);
    EXPECT_EQ(Part(camp, "BACKIMAGE")->visible, 0);
    // The camp is still kept on the window stack under the screen. The stack is emptied by hand
    // and the camp closed on its own, so the next pass opens its camp with nothing left beneath.
    main.CloseMenuWindow();
    main.windowStackCount = 0;
    camp->Close();
    Tick(12);
  }

  // A builder that returns null plays a screen that cannot be made. The camp must then be visible,
  // active and off the stack, with no half-finished change of screen.
  DefineMenu("SKILLMENU", [](float, float) -> CKrQuiWindowBase* { return nullptr; });
  CKrQuiWindowBase* camp = OpenCamp();
  camp->focus = Part(camp, "SKILLBTN");
  PressAction("Enter");
  Tick();
  EXPECT_EQ(Current(), camp) << "no skill screen: the camp stays current";
  EXPECT_EQ(camp->visible, 1);
  EXPECT_EQ(camp->active, 1);
  EXPECT_EQ(main.windowStackCount, 0);
}

TEST_F(CampTest, TheGalleryReplacesTheCampAndKeepsTheDifficulty) {
  game.flags.words[kDifficultyFlag] = 0x2;  // level 4
  CKrQuiWindowBase* camp = OpenCamp();
  camp->focus = Part(camp, "MEMORYBTN");
  PressAction("Enter");
  Tick();
  ASSERT_NE(Current(), nullptr);
  EXPECT_STREQ(Current()->params.name, "MEMORYMENU");
  EXPECT_EQ(main.windowStackCount, 0) << "the camp is not kept";
  // Read after a single step, while the camp is marked for deletion; the pointer should not be
  // used after further steps.
  EXPECT_NE(camp->deleteMark, 0);
  EXPECT_EQ(GetSavedDifficulty(), 4);
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{0});
}

TEST_F(CampTest, TheMapButtonHidesTheCampAndUsesTheMapItemWithTheLeader) {
  ItemRecord& map = items_[686];
  map.id = 686;
  map.kind = 127;  // a key item: using it switches its field item on
  // The second value, 77, is what ends up as the active field item, so finding it there shows that
  // the item was really used and not just the button pressed.
  map.attrs[0] = {45, 77};
  SetHp(0, 50.0f);
  CKrQuiWindowBase* camp = OpenCamp();
  camp->focus = Part(camp, "MAPBTN");
  PressAction("Enter");
  Tick();
  EXPECT_EQ(MapOpenedFromCamp, 1);
  EXPECT_EQ(camp->visible, 0);
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{0});
  EXPECT_EQ(main.ActiveFieldItem, 77) << "the leader used item 686";
}

TEST_F(CampTest, ThePlayStepOpensTheCampWithSoundAndTheMapScreenReopensItOnItsButton) {
  // From play: captured backdrop, sound 51.
  OpenCampMenu(game, main, 0);
  ASSERT_NE(Current(), nullptr);
  EXPECT_STREQ(Current()->params.name, "CAMPMENU");
  Tick();
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{51});
  EXPECT_EQ(Current()->GetFocus(), nullptr);

  // From the map screen: no capture, no sound, the map button focused.
  main.CloseMenuWindow();
  Tick(12);
  // The log still holds sound 51 from the first opening and must be emptied, or the check for
  // silence at the end would fail. The colour return is switched on and the flash timers zeroed
  // for the same reason: each check below then shows what this opening did.
  ClearLogs();
  main.colourReturn.on = 1;
  std::memset(main.hudFlash, 0, sizeof(main.hudFlash));
  OpenCampMenu(game, main, 1);
  ASSERT_NE(Current(), nullptr);
  EXPECT_EQ(main.colourReturn.on, 0);
  for (const auto& timers : main.hudFlash)
    for (float t : timers) EXPECT_EQ(t, 0.0f) << "only the play step flashes the camp button";
  EXPECT_EQ(CampFocusMapRequest, 0) << "consumed by the camp";
  ASSERT_NE(Current()->GetFocus(), nullptr);
  EXPECT_STREQ(Current()->GetFocus()->params.name, "MAPBTN");
  Tick();
  EXPECT_TRUE(SoundIds().empty());
}

TEST_F(CampTest, ButtonsThatCannotTakeInputIgnoreTheirHandlersEntirely) {
  // Set before the camp opens, so that its refresh disables all three buttons tried below.
  SetFlag(412, 1);
  auto* camp = static_cast<CKrQuiCampMenu*>(OpenCamp());
  for (const char* name : {"EQUIPBTN", "PARTYBTN", "MAPBTN"}) {
    SCOPED_TRACE(name);
    CKrQuiWindowBase* button = Part(camp, name);
    button->focusCount = 0;
    // The handlers are called directly, past the key handling, to show that they check the button
    // themselves. State 3 is the one that would open a screen.
    if (std::strcmp(name, "EQUIPBTN") == 0) camp->OnEquipBtn(3);
    if (std::strcmp(name, "PARTYBTN") == 0) camp->OnPartyBtn(3);
    if (std::strcmp(name, "MAPBTN") == 0) camp->OnMapBtn(3);
    EXPECT_EQ(button->focusCount, 0) << "not even the focus mark";
    EXPECT_EQ(Current(), camp);
  }
  EXPECT_EQ(MapOpenedFromCamp, 0);
  // Any other state only marks.
  camp->OnSkillBtn(1);
  EXPECT_EQ(Part(camp, "SKILLBTN")->focusCount, 2);
  EXPECT_EQ(Current(), camp);
}

// ---- the character selector ----

class CharaSelectTest : public CampTest {
protected:
  // Builds the selector over the current party, so SetParty must come first: Refresh takes the
  // count, button places and arrows from it. Part ids 14 to 19 follow member numbers 0 to 5. The
  // arrows start at 5 and 900 so a test can tell which of them Refresh moves.
  CKrQuiCampCharaSelect* MakeSelect() {
    auto* select = MakeMenu<CKrQuiCampCharaSelect>(
        WindowBlock("CHARASELECT"),
        {WindowBlock("VAROBTN").Part(14, 1), WindowBlock("BRASKBTN").Part(15, 1), WindowBlock("SIVELBTN").Part(16, 1),
         WindowBlock("GARNBTN").Part(17, 1), WindowBlock("LUDMERRABTN").Part(18, 1),
         WindowBlock("ONELLABTN").Part(19, 1), WindowBlock("LBTN").At(5, 0), WindowBlock("RBTN").At(900, 0)});
    select->Show(1, 1, 1);
    select->Refresh();
    return select;
  }
};

TEST_F(CharaSelectTest, OneMemberHasNoArrowsAndSelectingIsSilent) {
  SetParty({{0, 100.0f}});
  CKrQuiCampCharaSelect* select = MakeSelect();
  ASSERT_EQ(select->count, 1);
  EXPECT_EQ(select->FindByName("LBTN", 0)->visible, 0);
  EXPECT_EQ(select->FindByName("RBTN", 0)->visible, 0);
  // The left arrow is placed even while hidden: 492 - 82 x 1 = 410.
  EXPECT_EQ(select->FindByName("LBTN", 0)->params.x, 410.0f);
  select->SelectNext();
  select->SelectPrev();
  Tick();
  EXPECT_EQ(select->position, 0);
  EXPECT_TRUE(SoundIds().empty());
}

TEST_F(CharaSelectTest, ButtonsLineUpLeftOfTheRightArrowAndSelectionWraps) {
  SetParty({{2, 100.0f}, {0, 100.0f}, {5, 100.0f}});
  CKrQuiCampCharaSelect* select = MakeSelect();
  ASSERT_EQ(select->count, 3);
  EXPECT_EQ(select->FindByName("LBTN", 0)->params.x, 246.0f);  // 492 - 82 x 3
  EXPECT_EQ(select->FindByName("LBTN", 0)->visible, 1);
  EXPECT_EQ(select->FindByName("RBTN", 0)->params.x, 900.0f) << "kept";
  // The buttons array is indexed by member, but the places follow party order 2, 0, 5. The first
  // stands 8 right of the left arrow, 246 + 8 = 254, and the others follow 82 apart at 336 and
  // 418.
  EXPECT_EQ(select->buttons[2]->params.x, 254.0f);
  EXPECT_EQ(select->buttons[0]->params.x, 336.0f);
  EXPECT_EQ(select->buttons[5]->params.x, 418.0f);
  for (int32_t m : {1, 3, 4}) EXPECT_EQ(select->buttons[m]->visible, 0) << m;

  EXPECT_EQ(select->Selected(), 2);
  // Going back from the first place wraps to the third, member 5; the next step wraps forward to
  // member 2, and the one after reaches member 0. Selected gives the member number, not the place
  // in the row.
  select->SelectPrev();
  Tick();
  EXPECT_EQ(select->Selected(), 5);
  select->SelectNext();
  Tick();
  select->SelectNext();
  Tick();
  EXPECT_EQ(select->Selected(), 0);
  EXPECT_EQ(SoundIds(), (std::vector<int32_t>{2, 2, 2}));
}

}  // namespace
