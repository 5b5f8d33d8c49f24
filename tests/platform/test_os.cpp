/*
 * Checks the platform layer's clock, threads, locks, message boxes and page reservations. Manual
 * time is shared state set through free functions: the clock tests turn it on, move it by
 * sleeping, advancing or yielding, and turn it off again before they end, because later code may
 * read the real clock. The lock and thread tests start short-lived threads and join them before
 * looking at the results.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/os.h"
#include "tests/support/message_box_log.h"

TEST(PlatformOs, ManualClockDrivesCountersAndSleep) {
  platform::UseManualClock(true, 5000000);
  uint64_t count = 0;
  uint64_t frequency = 0;
  ASSERT_TRUE(platform::QueryPerfCounter(&count));
  ASSERT_TRUE(platform::QueryPerfFrequency(&frequency));
  // Half microseconds, read at the middle of the current microsecond.
  EXPECT_EQ(count, 10000001u);
  EXPECT_EQ(frequency, 2000000u);
  EXPECT_EQ(platform::TickMs(), 5000u);
  platform::SleepMs(3);
  EXPECT_EQ(platform::TickMs(), 5003u);
  platform::AdvanceManualClock(500);
  platform::QueryPerfCounter(&count);
  // 5000000 plus 3000 slept and 500 advanced is 5003500 microseconds; doubled, plus the half, that
  // is 10007001.
  EXPECT_EQ(count, 10007001u);
  platform::UseManualClock(false);
  EXPECT_FALSE(platform::IsManualClock());
}

// A count divided by the frequency and multiplied back in floating point is
// truncated to whole microseconds: every manual time must come back exact.
TEST(PlatformOs, ManualCounterConvertsToExactMicroseconds) {
  // For 21 the count is 43, which converts to about 21.5 and is cut to 21. A count of 42 would
  // land on the whole number itself, where the slightest rounding down gives 20. The last value is
  // a full day.
  for (uint64_t micro : {21ull, 35ull, 16668ull, 33338ull, 1000013ull, 86400000000ull}) {
    platform::UseManualClock(true, micro);
    uint64_t count = 0, frequency = 0;
    platform::QueryPerfCounter(&count);
    platform::QueryPerfFrequency(&frequency);
    EXPECT_EQ(static_cast<uint64_t>(static_cast<double>(count) / static_cast<double>(frequency) * 1000.0 * 1000.0),
              micro);
  }
  platform::UseManualClock(false);
}

TEST(PlatformOs, YieldUntilMovesOnlyTheManualClockForward) {
  platform::UseManualClock(true, 1000);
  platform::YieldUntil(5000);
  EXPECT_EQ(platform::TickMs(), 5u);
  platform::YieldUntil(2000);  // already past: time does not go back
  EXPECT_EQ(platform::TickMs(), 5u);
  platform::UseManualClock(false);
  const uint32_t before = platform::TickMs();
  platform::YieldUntil(~0ull);  // the real clock only yields
  // A real wait for the largest possible time would never return. The unsigned difference stays
  // right even if the tick count wraps in between.
  EXPECT_LT(platform::TickMs() - before, 1000u);
}

TEST(PlatformOs, ThreadIdsDiffer) {
  const uint32_t mine = platform::CurrentThreadId();
  uint32_t other = 0;
  std::thread([&] { other = platform::CurrentThreadId(); }).join();
  EXPECT_NE(mine, 0u);
  EXPECT_NE(other, 0u);
  EXPECT_NE(mine, other);
  EXPECT_EQ(platform::CurrentThreadId(), mine);
}

TEST(PlatformOs, CriticalSectionIsRecursive) {
  platform::CriticalSection cs;
  cs.Init();
  // Tries the lock from another thread, since the owner's own attempt succeeds by recursion and
  // proves nothing. The thread that took it also gives it back.
  auto taken_elsewhere = [&cs] {
    bool taken = false;
    std::thread([&] {
      taken = cs.TryEnter();
      if (taken) cs.Leave();
    }).join();
    return taken;
  };
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter());
  cs.Leave();
  EXPECT_FALSE(taken_elsewhere()) << "still held once";
  // Two enters need two leaves; only this second one frees the lock for others.
  cs.Leave();
  EXPECT_TRUE(taken_elsewhere());
  cs.Destroy();
}

TEST(PlatformOs, MessageBoxesReachTheHandler) {
  // Has to exist before the box is shown, as it collects the title and text instead.
  MessageBoxLog log;
  platform::ShowMessageBox("Error", "Memory Allocation Failed.", platform::MessageIcon::Error);
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0], "Error|Memory Allocation Failed.");
}

// The heap's arena: zero-filled, writable at both ends, nothing for nothing.
TEST(PlatformOs, ReservedPagesAreZeroAndWritable) {
  EXPECT_EQ(platform::ReservePages(0), nullptr);
  const size_t bytes = size_t{64} << 20;
  auto* base = static_cast<unsigned char*>(platform::ReservePages(bytes));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base[0], 0);
  EXPECT_EQ(base[bytes / 2], 0);
  EXPECT_EQ(base[bytes - 1], 0);
  base[0] = 1;
  base[bytes - 1] = 2;
  EXPECT_EQ(base[0] + base[bytes - 1], 3);
  platform::ReleasePages(base, bytes);
  // ReservePages gives null for zero bytes, so releasing null has to be accepted.
  platform::ReleasePages(nullptr, bytes);
}
