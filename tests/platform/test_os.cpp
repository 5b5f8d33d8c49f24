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
  EXPECT_EQ(count, 5000000u);
  EXPECT_EQ(frequency, 1000000u);
  EXPECT_EQ(platform::TickMs(), 5000u);
  platform::SleepMs(3);
  EXPECT_EQ(platform::TickMs(), 5003u);
  platform::AdvanceManualClock(500);
  platform::QueryPerfCounter(&count);
  EXPECT_EQ(count, 5003500u);
  platform::UseManualClock(false);
  EXPECT_FALSE(platform::IsManualClock());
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
  cs.Leave();
  EXPECT_TRUE(taken_elsewhere());
  cs.Destroy();
}

TEST(PlatformOs, MessageBoxesReachTheHandler) {
  MessageBoxLog log;
  platform::ShowMessageBox("Error", "Memory Allocation Failed.", platform::MessageIcon::Error);
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0], "Error|Memory Allocation Failed.");
}
