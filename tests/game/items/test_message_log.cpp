// The pick-up log ring: appending with a full ring, and the per-tick hold
// and scroll of the shown line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/items/message_log.h"
#include "shell/frame_step.h"

namespace {

// The hold and scroll count ticks at 30 frames a second, whatever rate an
// earlier test in this process left measured.
class MessageLogRing : public testing::Test {
 protected:
  void SetUp() override { SetMeasuredFrameRate(30.0f); }
};

TEST_F(MessageLogRing, FullRingKeepsTheLastNinetyNineLines) {
  auto log = std::make_unique<MessageLog>();
  for (int32_t i = 0; i < 100; ++i) log->AddTextLog(0, ("line " + std::to_string(i)).c_str(), 0xFF000000u + i);
  EXPECT_EQ(log->writeIndex, 0);
  EXPECT_EQ(log->firstShown, 1);
  EXPECT_EQ(log->readIndex, 1) << "the oldest line was still waiting";
  EXPECT_STREQ(log->text[99], "line 99");
  EXPECT_EQ(log->colour[99], 0xFF000063u);

  // Other kinds append nothing; a long text is cut to 95 characters.
  log->AddTextLog(1, "ignored", 0);
  EXPECT_EQ(log->writeIndex, 0);
  const std::string longer(200, 'x');
  log->AddTextLog(0, longer.c_str(), 7);
  EXPECT_EQ(std::string(log->text[0]), std::string(95, 'x'));
  EXPECT_EQ(log->readIndex, 2);
}

TEST_F(MessageLogRing, LineHoldsNinetyTicksThenScrollsFive) {
  auto log = std::make_unique<MessageLog>();
  log->AddTextLog(0, "one", 0);
  int32_t ticks = 0;
  while (log->scrollTimer <= 0.0f && ticks < 200) {
    log->StepTextLog();
    ++ticks;
  }
  EXPECT_EQ(ticks, 91);
  EXPECT_EQ(log->readIndex, 0);
  for (int32_t i = 0; i < 5; ++i) log->StepTextLog();
  EXPECT_EQ(log->readIndex, 1);
  log->StepTextLog();
  EXPECT_EQ(log->displayTimer, 0.0f) << "nothing waits";
}

TEST_F(MessageLogRing, BacklogScrollsWithoutHoldingAcrossTheWrap) {
  auto log = std::make_unique<MessageLog>();
  log->readIndex = log->writeIndex = log->firstShown = 95;
  for (int32_t i = 0; i < 12; ++i) log->AddTextLog(0, "x", 0);
  EXPECT_EQ(log->writeIndex, 7);
  // Two lines over ten: each goes after one tick and a five-tick scroll.
  for (int32_t i = 0; i < 12; ++i) log->StepTextLog();
  EXPECT_EQ(log->readIndex, 97);
  log->StepTextLog();
  EXPECT_EQ(log->scrollTimer, 0.0f) << "ten left: the hold starts";
  EXPECT_GT(log->displayTimer, 0.0f);
}

// Ticks until the read index leaves the line (at most 1000).
int32_t TicksOnLine(MessageLog& log, int32_t line) {
  int32_t ticks = 0;
  while (log.readIndex == line && ticks < 1000) {
    log.StepTextLog();
    ++ticks;
  }
  return ticks;
}

// Four lines waiting across the wrap (write 2, read 98) are each held and
// scrolled in turn: at 30 frames a second a line takes 91 ticks of hold and
// 5 of scroll; at 60 the tick step halves and so every count doubles, the
// hold passing 90 after 181 steps of 0.5.
TEST_F(MessageLogRing, LinesAcrossTheWrapEachTakeTheirTurnAtEitherRate) {
  const struct {
    float rate;
    int32_t ticksPerLine;
  } rows[] = {{30.0f, 96}, {60.0f, 191}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rate);
    SetMeasuredFrameRate(row.rate);
    auto log = std::make_unique<MessageLog>();
    log->readIndex = log->firstShown = 98;
    log->writeIndex = 2;
    for (int32_t line : {98, 99, 0, 1}) {
      ASSERT_EQ(log->readIndex, line);
      EXPECT_EQ(TicksOnLine(*log, line), row.ticksPerLine) << line;
    }
    for (int32_t i = 0; i < 3; ++i) log->StepTextLog();
    EXPECT_EQ(log->readIndex, 2) << "the log then stays still";
    EXPECT_EQ(log->displayTimer, 0.0f);
  }
}

// Eleven lines at once: the first goes without a hold, then ten are left
// and each is held again.
TEST_F(MessageLogRing, ElevenLinesSkipTheHoldOnlyUntilTenAreLeft) {
  const struct {
    float rate;
    int32_t scrollTicks;
    int32_t heldTicks;
  } rows[] = {{30.0f, 6, 96}, {60.0f, 11, 191}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rate);
    SetMeasuredFrameRate(row.rate);
    auto log = std::make_unique<MessageLog>();
    for (int32_t i = 0; i < 11; ++i) log->AddTextLog(0, "x", 0);
    EXPECT_EQ(TicksOnLine(*log, 0), row.scrollTicks) << "one tick to start the scroll, then the scroll";
    EXPECT_EQ(TicksOnLine(*log, 1), row.heldTicks);
  }
}

}  // namespace
