#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "core/sys/sema.h"
#include "core/sys/time.h"
#include "platform/os.h"

TEST(Sema, NestingByOneThread) {
  Sema s{};
  s.Create("DrawSema");
  EXPECT_EQ(s.state, 1);
  s.Lock();
  s.Lock();
  EXPECT_EQ(s.state, 3);
  EXPECT_EQ(s.Unlock(), 1);
  EXPECT_EQ(s.state, 2);
  EXPECT_EQ(s.IsHeldByMe(), 1);
  EXPECT_EQ(s.Unlock(), 1);
  EXPECT_EQ(s.state, 1);
  EXPECT_EQ(s.owner, 0u);
  EXPECT_EQ(s.IsHeldByMe(), 0);
  EXPECT_EQ(s.Unlock(), 2);  // free: nothing to release
  EXPECT_EQ(s.Delete(), 1);
  EXPECT_EQ(s.state, 0);
  EXPECT_EQ(s.Delete(), 0);
}

TEST(Sema, ZeroFilledRecordIsCreatedOnFirstUse) {
  Sema unlocked{};
  EXPECT_EQ(unlocked.Unlock(), 2);
  EXPECT_EQ(unlocked.state, 1);
  unlocked.Destroy();

  Sema locked{};
  EXPECT_EQ(locked.Lock(), 1);
  EXPECT_EQ(locked.state, 2);
  // Delete releases what the caller holds before tearing down.
  locked.Lock();
  EXPECT_EQ(locked.Delete(), 1);
  EXPECT_EQ(locked.state, 0);
}

TEST(Sema, ReleaseByAnotherThreadIsRefusedAndLockExcludes) {
  Sema s{};
  s.Lock();
  int other_result = 0;
  std::thread([&] { other_result = s.Unlock(); }).join();
  EXPECT_EQ(other_result, 2);
  EXPECT_EQ(s.state, 2);

  std::atomic<int> inside{0};
  std::atomic<int> overlap{0};
  s.Unlock();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        s.Lock();
        s.Lock();
        if (inside.fetch_add(1) != 0) overlap.fetch_add(1);
        inside.fetch_sub(1);
        s.Unlock();
        s.Unlock();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(overlap.load(), 0);
  EXPECT_EQ(s.state, 1);
  s.Delete();
}

// A thread that finds the lock held sleeps through the holder's nested
// releases and gets in only after the last one.
TEST(Sema, AWaiterGetsInOnlyAfterTheHoldersLastRelease) {
  Sema s{};
  s.Lock();
  s.Lock();
  std::atomic<int> stage{0};
  std::atomic<int> seen_at_entry{-1};
  std::thread waiter([&] {
    stage.store(1);
    s.Lock();
    seen_at_entry.store(stage.load());
    EXPECT_EQ(s.state, 2);
    EXPECT_EQ(s.owner, platform::CurrentThreadId());
    s.Unlock();
  });
  while (stage.load() == 0) platform::YieldThread();
  platform::SleepMs(10);  // the waiter is asleep on the lock by now
  stage.store(2);
  EXPECT_EQ(s.Unlock(), 1);
  platform::SleepMs(10);
  EXPECT_EQ(seen_at_entry.load(), -1);  // one level still held
  stage.store(3);
  EXPECT_EQ(s.Unlock(), 1);
  waiter.join();
  EXPECT_EQ(seen_at_entry.load(), 3);
  EXPECT_EQ(s.state, 1);
  EXPECT_EQ(s.owner, 0u);
  s.Delete();
}

TEST(Sema, RacingFirstUseCreatesOnce) {
  for (int round = 0; round < 20; ++round) {
    Sema s{};
    std::atomic<int> counter{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 100; ++i) {
          s.Lock();
          counter.store(counter.load() + 1);
          s.Unlock();
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter.load(), 400);
    s.Delete();
  }
}

TEST(SemaEvent, SignalBeforeWaitDoesNotCountAndTimeOutReturnsZero) {
  SemaEvent e{};
  e.Create("DrawSignal");
  e.Signal();
  EXPECT_EQ(e.Wait(1000), 0u);  // the millisecond clock decides: up to about 1 ms
  EXPECT_EQ(e.sema.state, 1);  // not held after a time-out
  e.sema.Delete();
}

TEST(SemaEvent, SignalFromAnotherThreadEndsTheWait) {
  SemaEvent e{};
  e.Create("DrawSignal");
  std::atomic<bool> waiting{false};
  std::thread signaller([&] {
    while (!waiting.load()) platform::YieldThread();
    platform::SleepMs(5);
    e.Signal();
  });
  waiting.store(true);
  EXPECT_NE(e.Wait(0), 0u);
  signaller.join();
  EXPECT_EQ(e.signalled, 1);  // stays set until the next wait
  EXPECT_EQ(e.sema.state, 1);
  e.sema.Delete();
}

// A signalled wait returns the time-out less the milliseconds spent, in
// microseconds, and never 0, which would read as a time-out.
TEST(SemaEvent, SignalledWaitReturnsTheTimeLeft) {
  platform::UseManualClock(true, 7000000);  // the clock stands still
  struct Case {
    uint32_t timeout;
    uint32_t result;
  } cases[] = {{0, 1}, {1, 1}, {5000, 5000}};
  for (const Case& c : cases) {
    SemaEvent e{};
    e.Create("DrawSignal");
    std::atomic<bool> done{false};
    std::thread signaller([&] {
      while (!done.load()) {
        e.Signal();
        platform::YieldThread();
      }
    });
    EXPECT_EQ(e.Wait(c.timeout), c.result) << c.timeout;
    done.store(true);
    signaller.join();
    e.sema.Delete();
  }
  platform::UseManualClock(false);
}

TEST(RwLock, ReadersShareAndTheWriterExcludesThem) {
  RwLock rw{};
  rw.Init(nullptr);
  int value = 0;
  std::atomic<int> readers_inside{0};
  std::atomic<bool> bad{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 3000; ++i) {
        rw.ReadLock();
        readers_inside.fetch_add(1);
        const int seen = value;
        if (seen % 2 != 0) bad.store(true);  // a writer is half-way
        readers_inside.fetch_sub(1);
        rw.ReadUnlock();
      }
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < 300; ++i) {
      rw.WriteLock();
      if (readers_inside.load() != 0) bad.store(true);
      ++value;
      ++value;
      rw.WriteUnlock();
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(bad.load());
  EXPECT_EQ(value, 600);
  EXPECT_EQ(rw.readers, 0u);
  EXPECT_EQ(rw.writer, 0xFFFFFFFFu);
  rw.Destroy();
}

// Starts a reader on another thread, checks that it waits while the write
// hold stands, then lets the hold go and checks that the reader got in.
void ExpectReaderWaitsUntil(RwLock& rw, const std::function<void()>& release) {
  std::atomic<bool> readIn{false};
  std::thread reader([&] {
    rw.ReadLock();
    readIn.store(true);
    rw.ReadUnlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(readIn.load()) << "the outer write hold still stands";
  release();
  reader.join();
  EXPECT_TRUE(readIn.load());
}

// The contact lists rebuild under the writer side and create entries under
// it again on the same thread.
TEST(RwLock, TheWriterNestsAndStillExcludesReadersUntilTheOuterRelease) {
  RwLock rw{};
  rw.Init(nullptr);
  rw.WriteLock();
  rw.WriteLock();
  rw.WriteUnlock();
  ExpectReaderWaitsUntil(rw, [&] { rw.WriteUnlock(); });
  rw.WriteLock();  // free again for the writer
  rw.WriteUnlock();
  rw.Destroy();
}

// The contact step holds the writer side and takes the read side for each
// search inside it; whatever nesting of the two the writer's thread makes
// must neither stall it nor let another thread in early.
TEST(RwLock, TheWriterTakesTheReadSideAndWritesAgainInAnyNesting) {
  RwLock rw{};
  rw.Init(nullptr);
  std::atomic<bool> nested{false};
  std::atomic<bool> release{false};
  std::thread owner([&] {
    rw.WriteLock();
    rw.ReadLock();
    rw.WriteLock();  // inside its own read
    rw.WriteUnlock();
    rw.ReadUnlock();
    rw.WriteLock();
    rw.WriteUnlock();  // an inner release leaves the outer hold standing
    rw.ReadLock();
    rw.WriteLock();
    rw.WriteUnlock();
    rw.ReadUnlock();
    nested.store(true);
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rw.WriteUnlock();
  });
  for (int i = 0; i < 200 && !nested.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!nested.load()) {
    owner.detach();
    FAIL() << "the writer stalled on its own nesting";
  }
  EXPECT_EQ(rw.readers, 0u);
  ExpectReaderWaitsUntil(rw, [&] {
    release.store(true);
    owner.join();
  });
  EXPECT_EQ(rw.writer, 0xFFFFFFFFu);
  rw.Destroy();
}

TEST(Time, SleepMicroSleepsWholeMilliseconds) {
  platform::UseManualClock(true, 1000000);
  struct Case {
    uint32_t micro;
    uint64_t advanced;
  } cases[] = {{0, 0}, {999, 0}, {1000, 1000}, {2500, 2000}, {10999, 10000}};
  for (const Case& c : cases) {
    const uint64_t before = GetTimeMicro();
    SleepMicro(c.micro, 1);
    EXPECT_EQ(GetTimeMicro() - before, c.advanced) << c.micro;
  }
  // The microsecond clock reads the counter through its frequency.
  EXPECT_EQ(GetTimeMicro(), 1013000u);
  platform::UseManualClock(false);
}

TEST(Time, MainThreadIsTheOneThatCalledSet) {
  SetMainThread();
  EXPECT_EQ(IsMainThread(), 1);
  int other = -1;
  std::thread([&] { other = IsMainThread(); }).join();
  EXPECT_EQ(other, 0);
}
