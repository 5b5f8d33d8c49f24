/*
 * Follows head popups from being shown to being freed, and checks where balloons and item labels
 * are placed. HeadPopupShow makes a popup or restarts one, and HeadPopupUpdate fades it in, counts
 * its life and fades it out. A finished popup is marked released and queued as a message for a
 * later frame; it still occupies its place until that message is run. Detaching an owner takes the
 * same way out without the fade. The placement tests work on bare HeadPopup values and need no
 * ticks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "actor/char_mgr.h"
#include "tests/effect/hud_effect_fixture.h"
#include "tests/support/head_popups.h"
#include "ui/head_popup.h"

namespace {

class HeadPopupTest : public HudEffectTest {
protected:
  void SetUp() override {
    HudEffectTest::SetUp();
    // The popups are made after the base fixture is up and are reset before it goes down, so they
    // live wholly inside its set-up.
    popups = std::make_unique<HeadPopups>();
  }
  void TearDown() override {
    popups.reset();
    HudEffectTest::TearDown();
  }
  void Ticks(int32_t n) {
    for (int32_t i = 0; i < n; ++i) HeadPopupUpdate();
  }
  // Entries of the popup in the frame slots, which run three frames on.
  int QueuedForLater(const HeadPopup* p) {
    int n = 0;
    for (int32_t slot = 0; slot < kAtodeFrameSlots; ++slot)
      for (int32_t e = 0; e < kAtodeEntries; ++e)
        if (global().atode_kinds[slot][e] == kMsgHeadPopup &&
            global().atode_values[slot][e] == reinterpret_cast<uintptr_t>(p))
          ++n;
    return n;
  }

  std::unique_ptr<HeadPopups> popups;
  // Destroyed with the fixture object, after TearDown has reset the popups, so no popup outlives
  // this owner.
  CCharMgr owner;
};

TEST_F(HeadPopupTest, APopupFadesInLivesFadesOutAndIsQueuedOnce) {
  HeadPopupShow(0, &owner, "hello", nullptr, nullptr, 5);
  HeadPopup& p = popups->At(0);
  EXPECT_EQ(p.rise, 38.0f);
  // Life doesn't count during the fade-in: ten ticks bring appear to 1 with elapsed still 0, and
  // the eleventh is the first to count.
  Ticks(10);
  EXPECT_FLOAT_EQ(p.appear, 1.0f) << "0.1 a tick";
  EXPECT_EQ(p.elapsed, 0.0f);
  Ticks(1);
  EXPECT_EQ(p.elapsed, 1.0f);
  Ticks(4);
  EXPECT_EQ(p.elapsed, 5.0f);
  // Elapsed has reached the life of 5 after 15 ticks; the fade-out takes ten more at 0.1 each.
  Ticks(10);
  EXPECT_NEAR(p.appear, 0.0f, 1e-5f);
  EXPECT_EQ(Queued(kMsgHeadPopup), 0);
  // More ticks than the release needs, so that a popup queued again on each tick would show up as
  // a count above 1.
  Ticks(3);
  EXPECT_EQ(p.released, 1u);
  EXPECT_EQ(QueuedForLater(&p), 1) << "queued once, for three frames on";
  // Running the message is what frees the popup; until then a released one still counts.
  EXPECT_EQ(RunQueued(kMsgHeadPopup), 1);
  EXPECT_EQ(popups->Count(), 0u);
}

TEST_F(HeadPopupTest, ASecondSkillBannerFadesInOverTheFirst) {
  HeadPopupShow(1, &owner, "Fire", nullptr, "140", 60);
  // Ten ticks of fading in and two of life, so the first banner is fully shown when the second one
  // arrives.
  Ticks(12);
  HeadPopupShow(1, &owner, "Ice", nullptr, nullptr, 60);
  ASSERT_EQ(popups->Count(), 2u);
  HeadPopup& first = popups->At(0);
  HeadPopup& second = popups->At(1);
  EXPECT_EQ(first.elapsed, 60.0f) << "the first starts fading out at once";
  // The icon number is parsed from the text "140"; a null text gives -1.
  EXPECT_EQ(first.icon, 140);
  EXPECT_EQ(second.icon, -1);
  EXPECT_EQ(second.appear, 0.0f);
  EXPECT_EQ(second.posY, 26.0f);
  EXPECT_EQ(second.posX, 226.0f) << "240 - ((4 + 24) >> 1) for a text measured as empty";
  // The two fades cross at the same rate of 0.1 a tick, one going down from 1 and the other up
  // from 0.
  Ticks(1);
  EXPECT_FLOAT_EQ(first.appear, 0.9f);
  EXPECT_FLOAT_EQ(second.appear, 0.1f);
}

TEST_F(HeadPopupTest, ABalloonShownAgainRestartsItsLifeWithoutFadingIn) {
  HeadPopupShow(0, &owner, "one", nullptr, nullptr, 90);
  // Ten ticks of fading in and twenty of life, so there is an elapsed time for the second call to
  // reset.
  Ticks(30);
  HeadPopupShow(0, &owner, "two", "second", "third", 90);
  ASSERT_EQ(popups->Count(), 1u);
  HeadPopup& p = popups->At(0);
  EXPECT_STREQ(p.line1, "two");
  EXPECT_STREQ(p.line3, "third");
  // The rise grows with the number of lines: 38 for one, 60 for three.
  EXPECT_EQ(p.rise, 60.0f);
  EXPECT_EQ(p.elapsed, 0.0f);
  EXPECT_EQ(p.appear, 1.0f);
  Ticks(1);
  EXPECT_EQ(p.elapsed, 1.0f) << "living again at once";
  CCharMgr other;
  // A balloon is reused only for the same owner, while kind 4 adds a popup on each call: one
  // balloon, one for the other owner and two labels make four.
  HeadPopupShow(0, &other, "other", nullptr, nullptr, 90);
  HeadPopupShow(4, &owner, "#5Iitem", "1", nullptr, 15);
  HeadPopupShow(4, &owner, "#5Iitem", nullptr, nullptr, 15);
  EXPECT_EQ(popups->Count(), 4u) << "other owners and item labels get their own";
  EXPECT_STREQ(popups->At(2).line2, "1");
  // A position of -1 means that the label hasn't been placed yet; PlaceItemLabel replaces it on
  // first use.
  EXPECT_EQ(popups->At(2).posX, -1.0f);
}

TEST_F(HeadPopupTest, TheSixtyFifthPopupIsRefused) {
  // Kind 4 is used because repeated calls with one owner add popups, where kind 0 would keep
  // restarting a single one.
  for (int32_t i = 0; i < 65; ++i) HeadPopupShow(4, &owner, "x", nullptr, nullptr, 15);
  EXPECT_EQ(popups->Count(), 64u);
  HeadPopupShow(4, nullptr, "x", nullptr, nullptr, 15);
  EXPECT_EQ(popups->Count(), 64u);
}

TEST_F(HeadPopupTest, TextsAreCutTo63BytesWithoutSplittingADoubleByteCharacter) {
  const std::string ascii(70, 'a');
  // 62 single bytes put the pair at offsets 62 and 63. A plain cut at 63 would keep its first
  // half, so the whole character goes and 62 bytes remain.
  std::string pair(62, 'a');
  pair += "\x82\xa0tail";  // a double-byte character over bytes 62 and 63
  const struct {
    std::string text;
    size_t kept;
  } cases[] = {{ascii, 63}, {pair, 62}};
  for (const auto& c : cases) {
    // The same owner and kind reuse the balloon, so the second case is also read at index 0.
    HeadPopupShow(0, &owner, c.text.c_str(), c.text.c_str(), nullptr, 90);
    const HeadPopup& p = popups->At(0);
    EXPECT_EQ(std::strlen(p.line1), c.kept);
    EXPECT_EQ(std::strlen(p.line2), c.kept);
    EXPECT_EQ(std::string(p.line1), c.text.substr(0, c.kept));
  }
}

TEST_F(HeadPopupTest, ADetachedOwnerCanBeFreedAndNothingReadsItAgain) {
  // On the ordinary heap, so that the sanitizers see every read after it.
  void* memory = ::operator new(sizeof(CCharMgr));
  CCharMgr* going = ::new (memory) CCharMgr;
  HeadPopupShow(0, going, "bye", nullptr, nullptr, 90);
  HeadPopupShow(0, &owner, "stay", nullptr, nullptr, 90);
  Ticks(12);
  // Detaching must come before the owner is destroyed. It clears the owner pointer and queues the
  // popup at once, without waiting for an update.
  HeadPopupDetach(going);
  going->~CCharMgr();
  ::operator delete(memory);
  HeadPopup& p = popups->At(0);
  EXPECT_EQ(p.appear, 0.0f) << "gone without fading";
  EXPECT_EQ(p.released, 1u);
  EXPECT_EQ(p.owner, nullptr);
  EXPECT_EQ(QueuedForLater(&p), 1);
  Ticks(5);  // the step runs over it without its owner
  EXPECT_EQ(QueuedForLater(&p), 1) << "not queued twice";
  // 12 ticks gave 2 of life after the fade-in, and the 5 since then make 7.
  EXPECT_EQ(popups->At(1).elapsed, 7.0f) << "the other owner's popup lives on";
  EXPECT_EQ(RunQueued(kMsgHeadPopup), 1);
  ASSERT_EQ(popups->Count(), 1u);
  // Expiring everything queues the remaining popup directly, as the message can be run without a
  // tick in between.
  HeadPopupExpireAll();
  EXPECT_EQ(RunQueued(kMsgHeadPopup), 1);
  EXPECT_EQ(popups->Count(), 0u);
}

TEST_F(HeadPopupTest, ADetachedPopupIsFreedByTheFlushThreeFramesLater) {
  const EngineMessageCallback before = global().engine_message;
  // The flush hands its entries to this callback, so the real handler is installed for the test
  // and the former one put back at the end.
  global().engine_message = EngineMessageProc;
  global().kernel.frame_counter = 100;
  HeadPopupShow(0, &owner, "bye", nullptr, nullptr, 90);
  HeadPopupDetach(&owner);
  std::vector<uint32_t> left;
  for (int32_t frame = 0; frame < 4; ++frame) {
    // The popup is queued at frame 100 for frame 103. The count is taken after each flush, so
    // frames 100 to 102 still show it and the fourth flush frees it.
    global().AtodeFlush(0);
    left.push_back(popups->Count());
    ++global().kernel.frame_counter;
  }
  EXPECT_EQ(left, (std::vector<uint32_t>{1, 1, 1, 0}));
  global().engine_message = before;
}

TEST_F(HeadPopupTest, ExpireEndsThePopupsOfTheKindAndOwner) {
  CCharMgr other;
  HeadPopupShow(0, &owner, "a", nullptr, nullptr, 90);
  HeadPopupShow(0, &other, "b", nullptr, nullptr, 90);
  HeadPopupShow(1, &owner, "c", nullptr, nullptr, 90);
  // Expiring moves elapsed to the end of the life and leaves the popup in place, to fade out
  // through later updates.
  HeadPopupExpire(0, &owner);
  EXPECT_EQ(popups->At(0).elapsed, 90.0f);
  EXPECT_EQ(popups->At(1).elapsed, 0.0f);
  EXPECT_EQ(popups->At(2).elapsed, 0.0f);
  // A null owner stands for every owner, but the kind must still match.
  HeadPopupExpire(0, nullptr);
  EXPECT_EQ(popups->At(1).elapsed, 90.0f);
  EXPECT_EQ(popups->At(2).elapsed, 0.0f) << "another kind";
}

TEST_F(HeadPopupTest, ABalloonNearTheTopHangsBelowWithItsTailUp) {
  HeadPopup p{};
  p.width = 100;
  p.rise = 38.0f;
  // The body is centred on the anchor and kept within 0 to 480: at width 100, 470 gives 420, cut
  // to 380, and 5 gives -45, raised to 0. Above the anchor the top is sy - 38 - 16, so 200 gives
  // 146, and 54 gives exactly 0, which still fits.
  const struct {
    float sx, sy;
    bool below;
    float left, top, tail;
  } cases[] = {
      {240.0f, 40.0f, true, 190.0f, 46.0f, 33.0f},    // 40 - 38 - 16 < 0: below, tail from the right of centre
      {240.0f, 54.0f, false, 190.0f, 0.0f, 33.0f},    // just fits above
      {100.0f, 200.0f, false, 50.0f, 146.0f, 45.0f},  // left of centre: the tail leans right
      {470.0f, 268.0f, false, 380.0f, 214.0f, 70.0f}, // the right edge: the tail kept off the corner
      {5.0f, 2.0f, true, 0.0f, 10.0f, 12.0f},
  };
  for (const auto& c : cases) {
    const HeadPopupPlace at = PlaceBalloon(p, c.sx, c.sy);
    EXPECT_EQ(at.below, c.below) << c.sx << "," << c.sy;
    EXPECT_EQ(at.left, c.left) << c.sx << "," << c.sy;
    EXPECT_EQ(at.top, c.top) << c.sx << "," << c.sy;
    EXPECT_EQ(at.tail, c.tail) << c.sx << "," << c.sy;
  }
}

TEST_F(HeadPopupTest, AnItemLabelNearTheRightEdgeEndsAt480AndEasesAfterItsAnchor) {
  HeadPopup p{};
  p.width = 200;
  p.posX = p.posY = -1.0f;
  HeadPopupPlace at = PlaceItemLabel(p, 470.0f, 100.0f);
  // Centred on 470 the label would start at 370 and run past the edge, so it is moved left to 279:
  // 279 + 200 + 1 = 480.
  EXPECT_EQ(at.left + static_cast<float>(p.width) + 1.0f, 480.0f);
  EXPECT_EQ(at.top, 68.0f);
  EXPECT_EQ(p.posX, 470.0f);
  // The wanted top moves from 68 to 168, and posY covers 4 % of those 100 pixels: 68 + 4 = 72.
  at = PlaceItemLabel(p, 470.0f, 200.0f);
  EXPECT_FLOAT_EQ(p.posY, 72.0f) << "4 % of the way to the new anchor";
  EXPECT_EQ(p.posX, 470.0f) << "the first x is kept";
  // Back to -1, since a label already placed would keep its old x and ignore the new anchor.
  p.posX = p.posY = -1.0f;
  // Centred, the label starts at 280 and ends at 280 + 200 + 1 = 481.
  at = PlaceItemLabel(p, 380.0f, 100.0f);
  EXPECT_EQ(at.left, 279.0f) << "one pixel over is shifted too";
  p.width = 10;
  p.rise = -80.0f;
  p.posX = p.posY = -1.0f;
  // Centred on 0, a label of width 10 would start at -5; the left edge is held at 20.
  at = PlaceItemLabel(p, 0.0f, 100.0f);
  EXPECT_EQ(at.left, 20.0f);
  EXPECT_EQ(at.top, 2.0f);
}

}  // namespace
