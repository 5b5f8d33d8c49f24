/*
 * Runs the notice queue and the bouncing status words one update at a time and compares their
 * timers, alphas and counts with fixed timelines. Both kinds of popup live alike: an add call
 * makes a pool record or refuses it, the update call advances it, and once finished it is only
 * queued for removal. The count drops when RunQueued works through that queue, so a pointer to a
 * record stays usable until then. PopupQueueFreeAll empties the notices without that queue. The
 * panel and line shapes are checked apart from the queue, by passing a time or an alpha straight
 * to their functions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effect/bounce_text.h"
#include "effect/effect_pools.h"
#include "effect/notice_popup.h"
#include "tests/effect/hud_effect_fixture.h"

namespace {

// The show level lives outside the fixture, so SetUp puts it to 0 and a level reached in one test
// cannot shift the timers of the next.
class PopupTest : public HudEffectTest {
protected:
  void SetUp() override {
    HudEffectTest::SetUp();
    SetNoticeShowLevel(0.0f);
  }
  // There is no null check, so i must be below GetNoticeCount().
  const NoticePopup& Notice(int32_t i) { return *GetNotice(i); }
};

// ---- notices -------------------------------------------------------------------

TEST_F(PopupTest, ANinthNoticeAndAFreshRepeatAreRefused) {
  EXPECT_EQ(PopupQueueAdd(0, 1, -1, 0), 1);
  EXPECT_EQ(PopupQueueAdd(0, 1, -1, 0), 0) << "the same level-up again";
  // Members 2 to 8 add seven notices to the one already queued, which makes the eight that the
  // next two calls run into. A different member is enough to make a level-up a new notice.
  for (int member = 2; member < 9; ++member) EXPECT_EQ(PopupQueueAdd(0, member, -1, 0), 1);
  EXPECT_EQ(PopupQueueAdd(1, 0, 3, 1), 0) << "eight queued";
  EXPECT_EQ(PopupQueueAddText(3, "Talk"), 0) << "eight queued";
  EXPECT_EQ(GetNoticeCount(), 8);
  EXPECT_EQ(NoticePool.count, 8u) << "the notices are the pool's records";

  // Frees the notices at once, with no RunQueued in between, and the level-up refused above is
  // accepted again.
  PopupQueueFreeAll();
  EXPECT_EQ(GetNoticeCount(), 0);
  EXPECT_EQ(PopupQueueAdd(0, 1, -1, 0), 1);
  for (int tick = 0; tick < 2; ++tick) PopupQueueUpdate();  // shown (play goes on)
  EXPECT_EQ(PopupQueueAdd(0, 1, -1, 0), 1) << "two ticks on it is a new level-up";
}

TEST_F(PopupTest, ATextLineOfTheSameKindAndTextComesBackInsteadOfQueuingTwice) {
  EXPECT_EQ(PopupQueueAddText(3, "Talk"), 1);
  EXPECT_EQ(PopupQueueAddText(3, "Talk"), 0) << "the same line again";
  // A line is known by its kind and its text together, so either one differing makes a second
  // record.
  EXPECT_EQ(PopupQueueAddText(4, "Talk"), 1) << "another kind is another line";
  EXPECT_EQ(GetNoticeCount(), 2);
  EXPECT_STREQ(Notice(0).text, "Talk");
}

TEST_F(PopupTest, ATextLongerThanTheRecordIsCutAndStillMatchesItself) {
  const std::string longLine(300, 'x');
  EXPECT_EQ(PopupQueueAddText(3, longLine.c_str()), 1);
  EXPECT_EQ(std::string(Notice(0).text), longLine.substr(0, 127)) << "127 bytes and the terminator";
  EXPECT_EQ(PopupQueueAddText(3, longLine.c_str()), 0) << "posted again it is the same line";
  // The stored text is the first 127 characters, so a post of exactly those must match it. The
  // comparison has to work on the cut form, or a long line posted every tick would fill the queue.
  EXPECT_EQ(PopupQueueAddText(3, longLine.substr(0, 127).c_str()), 0);
  // The match covers the whole stored text: 126 equal characters followed by an end are not
  // enough.
  EXPECT_EQ(PopupQueueAddText(3, longLine.substr(0, 126).c_str()), 1) << "a shorter text is another line";
  EXPECT_EQ(PopupQueueAddText(3, nullptr), 0);
}

TEST_F(PopupTest, WithoutItsPoolTheQueueRefuses) {
  NoticePool.Clear();
  EXPECT_EQ(PopupQueueAdd(0, 1, -1, 0), 0);
  EXPECT_EQ(PopupQueueAddText(3, "Talk"), 0);
  // An update with no pool has to return quietly, because the game tick does not stop for it.
  PopupQueueUpdate();
  EXPECT_EQ(GetNoticeCount(), 0);
}

TEST_F(PopupTest, ALinePostedOnceIsQueuedForRemovalAtTick17) {
  PopupQueueAddText(3, "Open");
  // The record stays in the pool until the deferred removal runs, so this pointer holds across all
  // the updates below.
  const NoticePopup* line = GetNotice(0);
  float peak = 0.0f;
  for (int tick = 1; tick <= 16; ++tick) {
    PopupQueueUpdate();
    peak = std::max(peak, line->alpha);
    EXPECT_EQ(Queued(kAtodeNotice), 0) << tick;
  }
  EXPECT_EQ(peak, 1.0f) << "full once slid in, from timer 7 to 10";
  // The seventeenth update ends the fade and asks for the removal, but the record itself only
  // leaves in RunQueued.
  PopupQueueUpdate();
  EXPECT_EQ(line->alpha, 0.0f);
  EXPECT_EQ(Queued(kAtodeNotice, line), 1);
  EXPECT_EQ(RunQueued(kAtodeNotice), 1);
  EXPECT_EQ(GetNoticeCount(), 0);
}

TEST_F(PopupTest, ALinePostedEveryTickStaysAtFullAlphaThenFadesAndGoes) {
  const NoticePopup* line = nullptr;
  // Ninety ticks go well past the 60-tick turn, which shows that a line with no rival in its row
  // is not sent away when its turn is over.
  for (int tick = 0; tick < 90; ++tick) {
    PopupQueueAddText(4, "Examine");
    line = GetNotice(0);
    PopupQueueUpdate();
    // tick counts from 0, so tick 7 is the eighth update, when the line has finished sliding in.
    if (tick >= 7) { EXPECT_FLOAT_EQ(line->alpha, 1.0f) << tick; }  // also past its 60-tick turn
  }
  ASSERT_EQ(GetNoticeCount(), 1);
  // After the last post it holds to timer 10, then fades over 7 ticks.
  float before = line->alpha;
  int ticks = 0;
  // The bound of 40 ends the loop if the removal is never queued; the count check below then fails
  // instead of the test hanging.
  while (Queued(kAtodeNotice) == 0 && ticks < 40) {
    PopupQueueUpdate();
    ++ticks;
    // The first three updates are left out because they cover the hold up to timer 10 and the
    // start of the fade. From timer 12 on each step must be lower than the one before.
    if (ticks > 3 && Queued(kAtodeNotice) == 0) { EXPECT_LT(line->alpha, before) << ticks; }
    before = line->alpha;
  }
  EXPECT_EQ(ticks, 9) << "a post holds the timer at 7, its update takes it to 8; queued at 17";
  RunQueued(kAtodeNotice);
  EXPECT_EQ(GetNoticeCount(), 0);
}

TEST_F(PopupTest, TwoLinesOfOneRowTakeTurnsOf60Ticks) {
  const NoticePopup* first = nullptr;
  const NoticePopup* second = nullptr;
  int firstShown = 0, secondShown = 0;
  // Both lines are posted again every tick to keep them alive, so only the turn rule decides which
  // one shows. 150 ticks leave room for the first turn, the change-over and most of a second turn.
  for (int tick = 0; tick < 150; ++tick) {
    PopupQueueAddText(3, "Talk");
    PopupQueueAddText(3, "Search");
    first = GetNotice(0);
    second = GetNotice(1);
    PopupQueueUpdate();
    // Phase 7 is the fully slid-in state, so the sums count ticks of full display and leave out
    // the sliding.
    firstShown += first->phase == 7 ? 1 : 0;
    secondShown += second->phase == 7 ? 1 : 0;
    if (tick == 30) { EXPECT_EQ(second->phase, 0) << "waits for its turn"; }
  }
  EXPECT_GT(firstShown, 60);
  EXPECT_GT(secondShown, 40) << "the second line slid in once the first had its 60 ticks";
}

TEST_F(PopupTest, PanelTimersStandWhileTheShowLevelIsZero) {
  // An open window holds the show level at 0, and a panel's timer only moves while the level is
  // above 0.
  scene().windowStackCount = 1;  // a menu is open
  ASSERT_EQ(PopupQueueAdd(kNoticeLevelUp, 0, -1, 0), 1);
  for (int tick = 0; tick < 5; ++tick) PopupQueueUpdate();
  EXPECT_EQ(Notice(0).timer, 0.0f);
  EXPECT_EQ(GetNoticeShowLevel(), 0.0f);

  scene().windowStackCount = 0;
  // The level climbs by 1 a tick and the timer already moves on the tick that lifts it from 0, so
  // three ticks bring both to 3.
  for (int tick = 0; tick < 3; ++tick) PopupQueueUpdate();
  EXPECT_EQ(Notice(0).timer, 3.0f);
  EXPECT_EQ(GetNoticeShowLevel(), 3.0f);
  for (int tick = 0; tick < 10; ++tick) PopupQueueUpdate();
  EXPECT_EQ(GetNoticeShowLevel(), 7.0f) << "held at 7";

  // The game's pause bits and the quit menu take the level down again.
  struct Case {
    uint32_t stateBits, holdBits;
    float level;
  };
  // Each row starts from level 7 and overwrites both bit fields, so a single update shows what one
  // bit does: 7 falls to 6 if it pauses the panels and stays at 7 if not, as for 0x2.
  for (const Case c : {Case{0x1, 0, 6.0f}, Case{0x200, 0, 6.0f}, Case{0x400, 0, 6.0f}, Case{0x2, 0, 7.0f},
                       Case{0, 0x8, 6.0f}}) {
    SetNoticeShowLevel(7.0f);
    game().EventStateBits = c.stateBits;
    scene().holdBits = c.holdBits;
    PopupQueueUpdate();
    EXPECT_EQ(GetNoticeShowLevel(), c.level) << c.stateBits << " " << c.holdBits;
  }
}

TEST_F(PopupTest, ASecondSkillNoticeWaitsUntilTheFirstIsRemoved) {
  // Starts at the full level so that the timers run from the first update and equal the tick
  // number.
  SetNoticeShowLevel(7.0f);
  ASSERT_EQ(PopupQueueAdd(kNoticeSkill, 0, 2, 1), 1);
  ASSERT_EQ(PopupQueueAdd(kNoticeSkill, 0, 3, 2), 1);
  ASSERT_EQ(PopupQueueAdd(kNoticeLevelUp, 1, -1, 0), 1) << "another kind runs beside them";
  const NoticePopup* first = GetNotice(0);
  const NoticePopup* second = GetNotice(1);
  for (int tick = 1; tick < 90; ++tick) PopupQueueUpdate();
  EXPECT_EQ(Queued(kAtodeNotice, first), 0);
  PopupQueueUpdate();
  EXPECT_EQ(first->timer, 90.0f);
  EXPECT_EQ(Queued(kAtodeNotice, first), 1) << "done at 90";
  EXPECT_EQ(second->timer, 0.0f);
  // An ended notice is queued again on each update until the queue runs: ticks 78 to 90 make 13
  // entries.
  EXPECT_EQ(Queued(kAtodeNotice, GetNotice(2)), 13) << "the level-up ended at 78, asked again each tick";
  // The 13 entries for the level-up remove it just once: three notices less the level-up and the
  // first skill leave one.
  RunQueued(kAtodeNotice);
  ASSERT_EQ(GetNoticeCount(), 1);
  PopupQueueUpdate();
  EXPECT_EQ(second->timer, 1.0f);
}

TEST_F(PopupTest, PanelsOpenHoldAndCloseOnTheirTimeline) {
  // A panel 100 x 23 at full size; p(x) = x^0.75.
  const auto p = [](float x) { return std::pow(x, 0.75f); };
  struct Row {
    float t, width, height, frame, text, flash;
  };
  // Expected shapes along one timeline. The width opens over ticks 0 to 4 at height 4, then the
  // height grows over 4 to 10; closing, the height shrinks over 65 to 75 and the width over 75 to
  // 78. Halfway through a stage p gives 0.5^0.75 = 0.5946, so the width at 2 is 59.46 and the
  // height at 7 is 0.5946 x 19 + 4 = 15.3.
  const Row rows[] = {
      {2.0f, p(2.0f) * 100.0f / p(4.0f), 4.0f, 0.5f, 0.0f, 0.0f},
      {7.0f, 100.0f, p(3.0f) * 19.0f / p(6.0f) + 4.0f, 1.0f, 0.25f, 0.0f},
      {15.0f, 100.0f, 23.0f, 1.0f, 1.0f, 1.0f},
      {12.5f, 100.0f, 23.0f, 1.0f, 1.0f, 0.5f},
      {40.0f, 100.0f, 23.0f, 1.0f, 1.0f, 0.0f},
      {70.0f, 100.0f, p(5.0f) * 19.0f / p(10.0f) + 4.0f, 1.0f, 0.25f, 0.0f},
      {76.5f, p(1.5f) * 100.0f / p(3.0f), 4.0f, 0.5f, 0.0f, 0.0f},
  };
  for (const Row& r : rows) {
    const NoticePanelShape shape = CentrePanelShape(r.t, 100.0f, 23.0f);
    EXPECT_TRUE(shape.shown) << r.t;
    EXPECT_NEAR(shape.width, r.width, 1e-4f) << r.t;
    EXPECT_NEAR(shape.height, r.height, 1e-4f) << r.t;
    EXPECT_NEAR(shape.frameAlpha, r.frame, 1e-6f) << r.t;
    EXPECT_NEAR(shape.textAlpha, r.text, 1e-6f) << r.t;
    EXPECT_NEAR(shape.flash, r.flash, 1e-6f) << r.t;
  }
  // 78 is the first time with nothing to show, the same tick at which the level-up notice above
  // asks for its removal.
  EXPECT_FALSE(CentrePanelShape(78.0f, 100.0f, 23.0f).shown);

  // The skill panel slides in over 10 ticks and out from 80 to 90.
  EXPECT_FLOAT_EQ(SidePanelSlide(5.0f, 120.0f), 60.0f);
  EXPECT_FLOAT_EQ(SidePanelSlide(50.0f, 120.0f), 120.0f);
  // On the way out the distance follows the ticks left: (90 - 85) / 10 x 120 = 60.
  EXPECT_FLOAT_EQ(SidePanelSlide(85.0f, 120.0f), 60.0f);
  EXPECT_FLOAT_EQ(SidePanelSlide(90.0f, 120.0f), 0.0f);
  // A text line comes in from the right edge as its alpha rises, to end
  // 16 pixels inside it.
  EXPECT_EQ(NoticeLineOffset(0.0f, 40), 0);
  // The full way is the line's width of 40 plus the 16 pixel margin. Half alpha gives (1 - 0.5)^2
  // = 0.25, so three quarters of 56 are covered, 42, and the slide runs ahead of the fade.
  EXPECT_EQ(NoticeLineOffset(1.0f, 40), 56);
  EXPECT_EQ(NoticeLineOffset(0.5f, 40), 42) << "(464 - 40 - 480) x (0.25 - 1)";
}

// ---- status words --------------------------------------------------------------

TEST_F(PopupTest, AWordOfTheSameOwnerAndPlaceIsShownOnce) {
  const Vec4 place{};
  int owner = 0;
  SpawnBounceText(&place, &owner, nullptr, "POISON", 0x00FF0000u, 2.0f, 1);
  SpawnBounceText(&place, &owner, nullptr, "POISON", 0x00FF0000u, 2.0f, 1);
  EXPECT_EQ(GetBounceTextCount(), 1);
  // Without a place there is nothing to compare, so these two calls add two words and bring the
  // count from 1 to 3.
  SpawnBounceText(nullptr, &owner, nullptr, "POISON", 0x00FF0000u, 2.0f, 1);
  SpawnBounceText(nullptr, &owner, nullptr, "POISON", 0x00FF0000u, 2.0f, 1);
  SpawnBounceText(&place, &owner, nullptr, "", 0, 1.0f, 0);
  EXPECT_EQ(GetBounceTextCount(), 3) << "without a place both show; an empty word none";
  const BounceTextPopup* word = GetBounceText(0);
  // The top byte is filled in when the word is made. Colour 0 marks a finished word, so a running
  // one must not hold it, even if black was asked for.
  EXPECT_EQ(word->colour, 0xFFFF0000u) << "opaque";
  EXPECT_FLOAT_EQ(word->scale, 1.5f);
  EXPECT_EQ(word->letterCount, 6);
  EXPECT_EQ(StrPopupPool.count, 3u);

  const std::string longWord(40, 'A');
  SpawnBounceText(&place, &owner, nullptr, longWord.c_str(), 1, 1.0f, 0);
  SpawnBounceText(&place, &owner, nullptr, longWord.c_str(), 1, 1.0f, 0);
  EXPECT_EQ(GetBounceTextCount(), 4) << "a cut word still matches itself";
  // Four words are there already, so only the first four of these six calls find room.
  for (int i = 0; i < 6; ++i) SpawnBounceText(nullptr, nullptr, nullptr, longWord.c_str(), 1, 1.0f, 0);
  EXPECT_EQ(GetBounceTextCount(), 8) << "eight at most";
  EXPECT_EQ(std::string(GetBounceText(7)->text), longWord.substr(0, 31));
  EXPECT_EQ(GetBounceText(7)->letterCount, 31);
}

TEST_F(PopupTest, FiveLettersPopInOneATickAndLeaveByStyle) {
  struct Case {
    uint32_t style;
    int endTimer;
  };
  for (const Case c : {Case{0, 31}, Case{1, 34}}) {
    SpawnBounceText(nullptr, nullptr, nullptr, "HEAVY", 0x00FFFFFFu, 1.0f, c.style);
    // The reference points into the pool, so it may only be read until RunQueued removes the word
    // at the end of the pass.
    const BounceTextPopup& word = *GetBounceText(GetBounceTextCount() - 1);
    int ended = 0;
    for (int timer = 1; timer <= 40 && ended == 0; ++timer) {
      UpdateBounceText();
      if (word.colour == 0) ended = timer;
      // Letter i grows from timer i and settles by timer i + 7.
      if (timer == 3) {
        EXPECT_EQ(word.verticalOffset[4], kLetterHidden);
        EXPECT_FLOAT_EQ(word.sizeChange[4], -0.75f);
        // Three ticks of 0.75 x 0.35 = 0.2625 make 0.7875, and less 0.75 that is +0.0375: a letter
        // grows slightly past its full size before it settles.
        EXPECT_FLOAT_EQ(word.sizeChange[0], 3 * 0.75f * 0.35f - 0.75f);
      }
      if (timer == 4) { EXPECT_EQ(word.verticalOffset[4], 0.0f); }
      if (timer == 11) { EXPECT_FLOAT_EQ(word.sizeChange[4], 0.0f); }
      // The first letter leaves at 18, the fifth at 22.
      if (timer == 17) { EXPECT_EQ(word.verticalOffset[0], 0.0f); }
      if (timer == 18) { EXPECT_NE(word.verticalOffset[0], 0.0f); }
      if (timer == 21) { EXPECT_EQ(word.verticalOffset[4], 0.0f); }
      if (timer == 22) { EXPECT_NE(word.verticalOffset[4], 0.0f); }
    }
    EXPECT_EQ(ended, c.endTimer) << "style " << c.style;
    // A word asks for its removal once, since later updates skip it, unlike a notice, which asks
    // again every tick.
    EXPECT_EQ(Queued(kAtodeBounceText, &word), 1);
    const float timer = word.timer;
    UpdateBounceText();
    EXPECT_EQ(word.timer, timer) << "a finished word is no longer updated";
    EXPECT_EQ(RunQueued(kAtodeBounceText), 1);
    EXPECT_EQ(GetBounceTextCount(), 0);
  }
}

TEST_F(PopupTest, ClearingOneOwnersWordsLeavesTheOthersRunning) {
  const Vec4 a{}, b{};
  int ownerA = 0, ownerB = 0;
  SpawnBounceText(&a, &ownerA, nullptr, "CURSE", 0x00FF00FFu, 1.0f, 1);
  SpawnBounceText(&b, &ownerB, nullptr, "FREEZE", 0x0000FFFFu, 1.0f, 1);
  SpawnBounceText(&a, &ownerA, nullptr, "HEAVY", 0x00FFFFFFu, 1.0f, 1);
  UpdateBounceText();
  // The owner's words are only marked and queued here. They keep their indices until RunQueued,
  // which is why the checks below still find them at 0 and 2.
  ClearBounceTextOf(&ownerA);
  EXPECT_EQ(GetBounceText(0)->colour, 0u);
  EXPECT_EQ(GetBounceText(0)->followed, nullptr) << "no longer follows the removed character";
  EXPECT_EQ(GetBounceText(2)->colour, 0u);
  EXPECT_NE(GetBounceText(1)->colour, 0u);
  UpdateBounceText();
  EXPECT_EQ(GetBounceText(1)->timer, 2.0f);
  EXPECT_EQ(GetBounceText(0)->timer, 1.0f);
  EXPECT_EQ(RunQueued(kAtodeBounceText), 2);
  ASSERT_EQ(GetBounceTextCount(), 1);
  // The removals close the gaps, so the word that was at index 1 is now at 0.
  EXPECT_STREQ(GetBounceText(0)->text, "FREEZE");

  ClearBounceText();
  EXPECT_EQ(GetBounceText(0)->colour, 0u);
  EXPECT_EQ(RunQueued(kAtodeBounceText), 1);
  EXPECT_EQ(GetBounceTextCount(), 0);
}

}  // namespace
