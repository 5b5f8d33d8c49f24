// Tabs, sliders, text states and the picture read in the background, each
// on the game scene through the menu harness.
#include <optional>
#include <string>
#include <vector>

#include "core/file/file_system.h"
#include "core/file/read_request.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "graphics/texture/tex_mgr.h"
#include "shell/paths.h"
#include "tests/support/frame_scratch.h"
#include "tests/support/menu_harness.h"
#include "tests/support/picture_textures.h"
#include "tests/support/temp_dir.h"
#include "ui/menu_widgets.h"

namespace {

class WidgetTest : public MenuHarness {
protected:
  void SetUp() override {
    MenuHarness::SetUp();
    pictures_.emplace(*game.global, dir_.Path());
    textures_ = &pictures_->textures;
  }
  void TearDown() override {
    // The windows go first: a picture window that is destroyed still queues the release of its
    // texture and gives up its read holder, and both need the game that the later steps take down.
    WindowDestroyAll();
    pictures_.reset();
    MenuHarness::TearDown();
  }

  // Four tabs (part ids 11..14) after the page arrows.
  CKrQuiTab* OpenTabs() {
    // Opening a menu runs the builder registered under its name, and the cast below relies on that
    // builder making a CKrQuiTab. The two arrows carry no part id, so only the four parts with ids
    // become tabs.
    DefineMenu("TABS", [](float x, float y) -> CKrQuiWindowBase* {
      std::vector<WindowBlock> parts = {WindowBlock("LBTN").At(300, 0), WindowBlock("RBTN").At(520, 0)};
      for (int32_t id = 11; id <= 14; ++id)
        parts.push_back(WindowBlock(("TAB" + std::to_string(id)).c_str()).Part(id).Size(80, 40).Hit(0, 0, 80, 40));
      return MakeMenu<CKrQuiTab>(WindowBlock().At(x, y), parts);
    });
    return static_cast<CKrQuiTab*>(Open("TABS"));
  }

  // A picture window named "PIC" over play, showing the picture.
  CKrQuiAsyncLoadDraw* OpenPicture(const char* name) {
    DefineMenu("PIC", [](float x, float y) -> CKrQuiWindowBase* {
      return MakeWindow<CKrQuiAsyncLoadDraw>(WindowBlock().At(x, y).Size(740, 487));
    });
    auto* picture = static_cast<CKrQuiAsyncLoadDraw*>(Open("PIC"));
    if (picture != nullptr) {
      picture->SetPictureName(name);
      // Zero lets the picture be shown; another test sets -1 to hide it.
      picture->pictureWanted = 0;
    }
    return picture;
  }

  TempDir dir_;
  FakePictureTextures* textures_ = nullptr;

private:
  std::optional<PictureScope> pictures_;
};

// ---- tabs ----

TEST_F(WidgetTest, TabsLayOutTheShownOnesFromTheRightWithTheLeftArrowBeforeThem) {
  struct Case {
    int32_t keep;
    std::vector<float> xs;  // of the tabs still shown, in order
    float arrow;
  };
  // Tabs are 80 wide and stand 82 apart, counted back from the last one at 418. With tab 13
  // dropped, three remain from 254; with keep set, all four start at 172. The left arrow stands 8
  // before the first: 254 - 8 = 246 and 172 - 8 = 164.
  for (const Case& c : {Case{0, {254, 336, 418}, 246}, Case{1, {172, 254, 336, 418}, 164}}) {
    CKrQuiTab* tabs = OpenTabs();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->tabCount, 4);
    tabs->keepDisabledTabs = c.keep;
    // Tabs are enabled and selected by part id, but currentTab and the array count from 0, so id
    // 13 is tabs[2].
    tabs->WindowTabEnable(13, 0);
    std::vector<float> xs;
    for (int32_t i = 0; i < 4; ++i) {
      if (tabs->tabs[i]->visible != 0) xs.push_back(tabs->tabs[i]->params.x);
    }
    EXPECT_EQ(xs, c.xs) << "keep " << c.keep;
    EXPECT_EQ(tabs->FindByName("LBTN", 0)->params.x, c.arrow);
    EXPECT_EQ(tabs->tabs[2]->enabled, 0);
    EXPECT_EQ(tabs->FindByName("RBTN", 0)->params.x, 520.0f) << "keeps its place";
    tabs->Close();
    // Gives the closed row time to fade out before the next case opens a menu of the same name.
    Tick(8);
  }
}

// Part ids 11 to 14 stand for indices 0 to 3. With index 1 disabled, stepping goes 3, 0, back to
// 3, then 0 and 2.
TEST_F(WidgetTest, TabsStepOverDisabledOnesWrapAndSoundOnlyWhenTheyMove) {
  CKrQuiTab* tabs = OpenTabs();
  ASSERT_NE(tabs, nullptr);
  tabs->WindowTabEnable(12, 0);
  tabs->WindowTabSelect(14);
  EXPECT_EQ(tabs->currentTab, 3);
  tabs->WindowTabSelect(12);
  EXPECT_EQ(tabs->currentTab, 3) << "a disabled tab is not selected";
  tabs->WindowTabNext();
  Tick();
  EXPECT_EQ(tabs->currentTab, 0) << "from the last to the first";
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{2});
  tabs->WindowTabPrev();
  EXPECT_EQ(tabs->currentTab, 3) << "and back";
  tabs->WindowTabNext();
  tabs->WindowTabNext();
  EXPECT_EQ(tabs->currentTab, 2) << "past the disabled one";

  Tick();
  // Lets the sounds of the steps above play and then forgets them, so that the empty list below
  // speaks only for the calls that follow.
  ClearLogs();
  // The three tabs go off while tab 12 is still off, so for a moment no tab is enabled at all; the
  // row has to bear that without searching forever for the next one.
  for (int32_t id : {11, 13, 14}) tabs->WindowTabEnable(id, 0);
  tabs->WindowTabEnable(12, 1);
  tabs->WindowTabSelect(12);
  tabs->WindowTabNext();
  tabs->WindowTabPrev();
  Tick();
  EXPECT_EQ(tabs->currentTab, 1) << "a single enabled tab stays";
  EXPECT_TRUE(SoundIds().empty());
  EXPECT_EQ(tabs->FindByName("LBTN", 0)->visible, 0) << "no page arrows for one tab";
  EXPECT_EQ(tabs->FindByName("RBTN", 0)->visible, 0);
}

TEST_F(WidgetTest, ATapOnATabMakesItCurrentWithTheSoundAndTheCurrentTabKeepsItsMark) {
  CKrQuiTab* tabs = OpenTabs();
  ASSERT_NE(tabs, nullptr);
  // Six updates are enough for the menu to fade in fully, and a window takes input only from then
  // on.
  Tick(6);
  EXPECT_NE(tabs->tabs[0]->focusCount, 0);
  ClearLogs();
  Tap(tabs->tabs[2]->TouchRegionId());
  Tick();
  EXPECT_EQ(tabs->currentTab, 2) << Dump();
  EXPECT_EQ(SoundIds(), std::vector<int32_t>{2});
  Tick(2);
  EXPECT_NE(tabs->tabs[2]->focusCount, 0);
}

// The menu has only the left arrow, so neither the tab array nor the right arrow exists. Each call
// has to check for that before it reads an entry.
TEST_F(WidgetTest, ATabRowWithoutTabsHasNoArraysAndItsPageOperationsDoNothing) {
  auto* tabs = MakeMenu<CKrQuiTab>(WindowBlock("EMPTY"), {WindowBlock("LBTN")});
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabs, nullptr);
  tabs->WindowTabNext();
  tabs->WindowTabSelect(1);
  tabs->WindowTabEnable(1, 0);
  tabs->Show(1, 1, 1);
  Tick();
  EXPECT_EQ(tabs->currentTab, 0);
}

// ---- sliders ----

CKrQuiSlider* MakeSlider(bool withKnob, int32_t trackEnd) {
  // The knob sets the track: its x is the start, cut to a whole number, and its part value is the
  // end. Without a knob the track runs from 0 to 1.
  std::vector<WindowBlock> parts = {WindowBlock("SLIDERBACK2").At(20, 0).Size(10, 16)};
  parts[0].Params().texLeft = 4.0f;
  if (withKnob) {
    parts.push_back(WindowBlock("SLIDER").At(40.7f, 0).Size(16, 16));
    parts.back().Params().partValue = trackEnd;
  }
  auto* slider = MakeMenu<CKrQuiSlider>(WindowBlock("VOLUME").At(100, 0).Part(5).Size(300, 16).Hit(0, 0, 300, 16),
                                        parts);
  if (slider == nullptr) return nullptr;
  // The first 1 switches the state on, the second skips the fade and the third includes the
  // children, so the slider can take input without waiting.
  slider->Show(1, 1, 1);
  slider->SetActive(1, 1, 1);
  slider->SetEnabled(1, 1, 1);
  slider->minValue = 0;
  slider->maxValue = 100;
  slider->value = 50;
  return slider;
}

// With value 50 in 0 to 100 the knob stands half way along the track: 40 + 200 / 2 = 140. The
// start is 40 because 40.7 lost its fraction.
TEST_F(WidgetTest, ASliderPlacesItsKnobAndFillByItsValue) {
  CKrQuiSlider* slider = MakeSlider(true, 240);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->trackStart, 40);
  EXPECT_EQ(slider->trackEnd, 240);
  Tick();
  EXPECT_EQ(slider->knob->params.x, 140.0f) << "100 of 200 units";
  // The fill reaches to the middle of the knob: 140 + 8 less its own left edge at 20 is 128. Its
  // texture grows by the same amount, from 4 to 132.
  EXPECT_EQ(slider->fill->params.width, 128.0f);
  EXPECT_EQ(slider->fill->params.texRight, 132.0f);

  // With both bounds at 100 there is no range to divide by, so the knob keeps its place although
  // the value changed.
  slider->minValue = 100;  // not below the maximum: the knob stays
  slider->value = 0;
  Tick();
  EXPECT_EQ(slider->knob->params.x, 140.0f);
}

TEST_F(WidgetTest, ADragOverASliderSetsItsValueWithinItsBounds) {
  struct Case {
    const char* what;
    bool knob;
    int32_t trackEnd;
    float past;  // menu units from the slider's left edge plus trackStart
    int32_t value;
    int32_t maxValue = 100;
  };
  // The value is the touch's share of the track times the range, held within the bounds: 50 of 200
  // units gives 25. A track of length zero changes nothing. In the last case 128 of 256 units is
  // exactly one half of a range of 1, and it rounds up to 1.
  const Case cases[] = {
      {"past the end", true, 240, 250.0f, 100},
      {"a quarter", true, 240, 50.0f, 25},
      {"before the start", true, 240, -30.0f, 0},
      {"an empty track keeps the value", true, 40, 250.0f, 50},
      {"no knob: the track 0..1", false, 0, 0.5f, 50},
      {"no knob, past it", false, 0, 3.0f, 100},
      {"halves round away from zero", true, 296, 128.0f, 1, 1},
  };
  for (const Case& c : cases) {
    CKrQuiSlider* slider = MakeSlider(c.knob, c.trackEnd);
    ASSERT_NE(slider, nullptr) << c.what;
    slider->maxValue = c.maxValue;
    Tick();
    TouchGesture& gesture = game.global->gesture;
    gesture.dragState = kGestureContinuing;
    // Touch positions are in units twice as large as menu units, hence the halving. A quarter of
    // the track is at (100 + 40 + 50) / 2 = 95.
    gesture.touchX = (100.0f + static_cast<float>(slider->trackStart) + c.past) / 2.0f;
    EXPECT_EQ(slider->OnPointer(slider->TouchRegionId(), kGestureDrag, kGestureContinuing, 0), slider) << c.what;
    EXPECT_EQ(slider->value, c.value) << c.what;
    EXPECT_EQ(slider->created, 1) << c.what;
    // Ends the drag before the closing updates, so they do not see it as still going on.
    gesture.dragState = kGestureIdle;
    slider->Close();
    Tick(8);
  }
}

// ---- text states ----

TEST_F(WidgetTest, TextStatesColourTheirLabelsByLimitAndCurrent) {
  std::vector<WindowBlock> labels;
  for (int32_t i = 0; i < 7; ++i) labels.push_back(WindowBlock(("L" + std::to_string(i)).c_str()));
  auto* states = MakeMenu<CKrQuiTextState>(WindowBlock("STATES"), labels);
  ASSERT_NE(states, nullptr);
  // Growing the array keeps the seven labels and adds a null slot, which the colouring has to
  // skip.
  states->AllocChildren(8);  // an empty slot at the end
  EXPECT_EQ(states->stateLimit, 5);
  states->stateCurrent = 2;
  states->Show(1, 1, 1);
  Tick();
  const uint32_t grey = 0xFF3F3F3Fu;
  const uint32_t white = 0xFFFFFFFFu;
  const uint32_t red = 0xFF7F0000u;
  const std::vector<uint32_t> expected = {grey, grey, white, grey, grey, red, red};
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(states->children[i]->params.textColour, expected[i]) << i;
}

// ---- the picture ----

TEST_F(WidgetTest, APictureAlreadyLoadedShowsAtFullStrengthInTheSameUpdate) {
  textures_->SetName(7, "pic01");
  CKrQuiAsyncLoadDraw* picture = OpenPicture("pic01");
  ASSERT_NE(picture, nullptr);
  Tick();
  EXPECT_EQ(picture->loadedTexture, 7);
  EXPECT_EQ(picture->pictureFade, 7.0f);
  EXPECT_EQ(textures_->paths, std::vector<std::string>{"visual/pic01.itp"});
  EXPECT_EQ(picture->readTicket, 0u) << "nothing was read";
  Tick();
  EXPECT_EQ(picture->shownTexture, 7);
}

// One update starts the read and the next takes its result. While the read is under way the
// request's user_value holds the window's ticket, and 0 means that none is.
TEST_F(WidgetTest, APictureReadInTheBackgroundFadesInOverSevenSteps) {
  dir_.Write("visual/pic02.itp", std::vector<uint8_t>(40, 0x5A));
  CKrQuiAsyncLoadDraw* picture = OpenPicture("pic02");
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->readRequest, nullptr);
  Tick();
  EXPECT_EQ(picture->readTicket, 3u);
  EXPECT_EQ(picture->readRequest->user_value, 3u) << "a read in flight";
  EXPECT_EQ(picture->loadedTexture, -1);
  Tick();
  EXPECT_EQ(picture->loadedTexture, 40);
  EXPECT_EQ(picture->readRequest->user_value, 0u);
  EXPECT_EQ(textures_->paths, std::vector<std::string>{"pic02.itp"}) << "from the file cache";
  EXPECT_EQ(textures_->cachedSizes, std::vector<uint32_t>{40});
  EXPECT_EQ(GetFileSize("pic02.itp"), 0u) << "the cache slot was cleared";
  EXPECT_EQ(picture->pictureWidth, 800);
  std::vector<float> fades;
  for (int32_t i = 0; i < 8; ++i) {
    Tick();
    fades.push_back(picture->pictureFade);
  }
  // The eighth update shows that the fade stops at 7 and does not run past it.
  EXPECT_EQ(fades, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 7}));
  EXPECT_EQ(picture->shownTexture, 40);
}

// A finished read counts only if its ticket is still the window's. Here it comes back with 3 while
// the window stands at 4, so it is dropped, and the next update asks again with 5.
TEST_F(WidgetTest, AReadForAnOlderTicketIsDroppedAndAFailedReadIsAskedForAgain) {
  dir_.Write("visual/pic03.itp", std::vector<uint8_t>(20, 1));
  CKrQuiAsyncLoadDraw* picture = OpenPicture("pic03");
  ASSERT_NE(picture, nullptr);
  Tick();
  ++picture->readTicket;  // a newer request stands
  Tick();
  EXPECT_EQ(picture->loadedTexture, -1) << "dropped";
  EXPECT_EQ(picture->readRequest->user_value, 0u);
  EXPECT_TRUE(textures_->paths.empty());
  Tick();
  EXPECT_EQ(picture->readTicket, 5u);
  Tick();
  EXPECT_EQ(picture->loadedTexture, 40);

  picture->SetPictureName("nothere");
  Tick();
  EXPECT_EQ(picture->readTicket, 6u);
  // No such file was written, so the read fails. The failure only clears user_value; the new
  // request follows one update later under the next ticket.
  Tick();
  EXPECT_EQ(picture->readRequest->user_value, 0u) << "failed";
  Tick();
  EXPECT_EQ(picture->readTicket, 7u) << "asked for again";
}

TEST_F(WidgetTest, APictureTooLargeForTheArenaKeepsItsHolderAndIsAskedForAgain) {
  dir_.Write("visual/pic06.itp", std::vector<uint8_t>(64 * 1024, 3));
  CKrQuiAsyncLoadDraw* picture = OpenPicture("pic06");
  ASSERT_NE(picture, nullptr);
  ReadRequest* holder = picture->readRequest;
  ASSERT_NE(holder, nullptr);
  MemHeap& heap = GetMemHeap();
  // Takes all but 16 KB of the largest free block, so no buffer for the 64 KB picture can be had
  // until the filler is freed.
  void* filler = MemAllocBack(heap.LargestFree() - 16 * 1024, "filler");
  ASSERT_NE(filler, nullptr);
  Tick();
  EXPECT_EQ(picture->readRequest, holder);
  EXPECT_NE(holder->buffer, nullptr) << "a holder without a buffer would be handed back to the pool";
  EXPECT_EQ(holder->user_value, 0u) << "no read in flight";
  EXPECT_EQ(picture->loadedTexture, -1);
  MemFree(filler);
  Tick(2);
  EXPECT_EQ(picture->loadedTexture, 40) << "asked for again";
}

// A change of name queues the old texture for release in the same update that starts the new read,
// so the window shows nothing until the new one is in. Hiding through pictureWanted releases
// nothing.
TEST_F(WidgetTest, ANewNameReleasesTheOldPictureAndTheDestructorAbandonsItsHolder) {
  dir_.Write("visual/pic04.itp", std::vector<uint8_t>(20, 1));
  dir_.Write("visual/pic05.itp", std::vector<uint8_t>(24, 2));
  CKrQuiAsyncLoadDraw* picture = OpenPicture("pic04");
  ASSERT_NE(picture, nullptr);
  Tick(3);
  ASSERT_EQ(picture->loadedTexture, 40);
  EXPECT_TRUE(QueuedTextureReleases(*game.global).empty());
  picture->SetPictureName("pic05");
  Tick();
  EXPECT_EQ(QueuedTextureReleases(*game.global), std::vector<int32_t>{40});
  EXPECT_EQ(picture->shownTexture, -1);
  Tick();
  EXPECT_EQ(picture->loadedTexture, 41);

  picture->pictureWanted = -1;
  Tick();
  EXPECT_EQ(picture->loadedTexture, 41) << "hidden, not released";

  // The holder belongs to the request pool and not to the window, so it can still be looked at
  // after the window is gone. It must be remembered here, as the window's own pointer goes with
  // it.
  ReadRequest* holder = picture->readRequest;
  WindowDestroyAll();
  EXPECT_EQ(holder->done, 1u) << "abandoned";
  EXPECT_EQ(holder->buffer, nullptr);
  EXPECT_EQ(holder->status, kReadIdle);
  EXPECT_EQ(QueuedTextureReleases(*game.global), (std::vector<int32_t>{40, 41}));
}

// The shut-down frees the request registry before the windows: a picture
// window destroyed after it leaves the freed holder alone.
TEST_F(WidgetTest, AHolderFreedWithTheRegistryIsOnlyForgotten) {
  CKrQuiAsyncLoadDraw* picture = OpenPicture("pic04");
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->readRequest, nullptr);
  FreeAsyncMgr();
  ASSERT_EQ(GetAsyncMgr(), nullptr);
  // The sanitizer fails a write into the freed holder.
  WindowDestroyAll();
  // A holder of a registry made afresh is one it lists: dropped as usual.
  ASSERT_NE(CreateAsyncMgr(8), nullptr);
  ReadRequest* holder = TakePictureRequest();
  ASSERT_NE(holder, nullptr);
  // DropPictureRequest sets the caller's pointer to null, so a second one is kept to look at the
  // dropped holder.
  ReadRequest* kept = holder;
  DropPictureRequest(&holder);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(kept->done, 1u);
  EXPECT_EQ(kept->buffer, nullptr);
}

}  // namespace
