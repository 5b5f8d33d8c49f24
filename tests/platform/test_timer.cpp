/*
 * Exercises periodic timers in two modes: manual ones, whose callbacks run inside RunDue as the
 * test moves a manual clock, and thread ones, whose callbacks arrive in real time from another
 * thread. The mode and the clock are shared by the whole process, so the fixture sets the clock
 * before a test and puts both back after it. Callbacks reach their state through the user pointer,
 * and that state lives on the test's stack, so a timer has to be stopped before the state goes.
 * What thread callbacks write is atomic or held under a mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os.h"
#include "platform/timer/timer.h"
#include "tests/support/env_var.h"
#include "tests/support/wait_for.h"

namespace timer = platform::timer;

namespace {

class TimerTest : public ::testing::Test {
protected:
  // The clock counts microseconds, so tests begin at 1000 ms. The test that sets the clock back to
  // 0 needs a start above zero.
  void SetUp() override { platform::UseManualClock(true, 1000000); }
  void TearDown() override {
    timer::SetMode(timer::Mode::Backend);
    platform::UseManualClock(false);
  }

  static void AdvanceMs(uint64_t ms) { platform::AdvanceManualClock(ms * 1000); }
};

// Thread timers call this off the test's own thread, hence the atomic.
void Count(void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(1); }

}  // namespace

// Deadlines stay on the grid start + n x 10 ms however late RunDue comes.
TEST_F(TimerTest, ManualTimersRunEveryDueCallbackOnAFixedGrid) {
  timer::SetMode(timer::Mode::Manual);
  std::atomic<int> count{0};
  const int id = timer::Start(10, Count, &count);
  ASSERT_GE(id, 0);
  // The clock stands at 0, 9, 10, 25, 32, 70 and 70 ms after the start. The deadline at 20 runs
  // late, at 25, yet the next remains 30 and so is due at 32; counted from the late run it would
  // be 35. The step to 70 then catches up on 40, 50, 60 and 70, which makes 7 runs in all.
  const struct {
    uint64_t advance_ms;
    int runs;
  } steps[] = {{0, 0}, {9, 0}, {1, 1}, {15, 1}, {7, 1}, {38, 4}, {0, 0}};
  for (const auto& step : steps) {
    AdvanceMs(step.advance_ms);
    EXPECT_EQ(timer::RunDue(), step.runs) << "after " << step.advance_ms;
  }
  EXPECT_EQ(count.load(), 7);
  EXPECT_TRUE(timer::Stop(id));
  AdvanceMs(100);
  EXPECT_EQ(timer::RunDue(), 0);
  // A second stop of the same id reports that there was nothing to stop.
  EXPECT_FALSE(timer::Stop(id));
}

TEST_F(TimerTest, ManualTimersRunEarliestDeadlineFirstAndMayStopThemselves) {
  timer::SetMode(timer::Mode::Manual);
  struct Log {
    std::string order;
    int self_id = -1;
    int self_runs = 0;
  } log;
  const int a = timer::Start(10, [](void* u) { static_cast<Log*>(u)->order += 'a'; }, &log);
  const int b = timer::Start(25, [](void* u) { static_cast<Log*>(u)->order += 'b'; }, &log);
  // The id can be stored after Start returns because a manual timer calls back only from RunDue.
  log.self_id = timer::Start(
      15,
      [](void* u) {
        auto* l = static_cast<Log*>(u);
        l->order += 's';
        // Stopping on the second run, at 30 ms, also drops the deadline at 45, although the clock
        // already stands at 50 and RunDue is still working through what is due.
        if (++l->self_runs == 2) {
          EXPECT_TRUE(timer::Stop(l->self_id));
        }
      },
      &log);
  AdvanceMs(50);
  EXPECT_EQ(timer::RunDue(), 9);
  // a at 10 20 30 40 50, s at 15 30 (then stopped), b at 25 50; a before s
  // at 30 and before b at 50, as the earlier started.
  EXPECT_EQ(log.order, "asabasaab");
  timer::Stop(a);
  timer::Stop(b);
}

TEST_F(TimerTest, AManualClockSetBackStartsTheGridAgain) {
  timer::SetMode(timer::Mode::Manual);
  std::atomic<int> count{0};
  const int id = timer::Start(10, Count, &count);
  // The timer was started at 1000 ms and was due at 1010. With the clock back at 0, keeping that
  // deadline would silence it for 1010 ms; instead the next one comes 10 ms after the new time.
  platform::UseManualClock(true, 0);
  EXPECT_EQ(timer::RunDue(), 0);
  AdvanceMs(10);
  EXPECT_EQ(timer::RunDue(), 1);
  timer::Stop(id);
}

// Headless runs get manual timers; the desktop gets the thread.
TEST_F(TimerTest, TheBackendChoosesTheMode) {
  for (const char* backend : {"headless", "thread"}) {
    // No SetMode call is made here, so the mode is the one that follows the backend named by this
    // variable.
    EnvVar env("KESTROVA_TIMER", backend);
    std::atomic<int> count{0};
    const int id = timer::Start(1, Count, &count);
    ASSERT_GE(id, 0);
    const bool manual = std::string(backend) == "headless";
    if (manual) {
      // Real time passes while the manual clock stands still: a timer thread with a 1 ms period
      // would have counted by now.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_EQ(count.load(), 0);
      AdvanceMs(3);
      EXPECT_EQ(timer::RunDue(), 3);
    } else {
      EXPECT_TRUE(WaitFor([&] { return count.load() >= 3; }));
      // RunDue has no part in thread timers, so it finds nothing to run even while one is active.
      EXPECT_EQ(timer::RunDue(), 0);
    }
    timer::Stop(id);
  }
  // A period of zero is refused with -1, the id that stands for no timer.
  EXPECT_EQ(timer::Start(0, Count, nullptr), -1);
}

// The k-th callback never comes before k periods have passed, and the
// callbacks keep coming.
TEST_F(TimerTest, ThreadCallbacksComeEveryPeriodNeverEarly) {
  timer::SetMode(timer::Mode::Thread);
  struct Times {
    std::mutex lock;
    std::vector<std::chrono::steady_clock::time_point> at;
  } times;
  // Taken before Start, so the time measured can only be longer than the timer's own. The check
  // that callback k comes no sooner than 10 x (k + 1) ms therefore cannot fail through delay in
  // starting.
  const auto start = std::chrono::steady_clock::now();
  const int id = timer::Start(
      10,
      [](void* u) {
        auto* t = static_cast<Times*>(u);
        std::lock_guard<std::mutex> guard(t->lock);
        t->at.push_back(std::chrono::steady_clock::now());
      },
      &times);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> guard(times.lock);
    return times.at.size() >= 5;
  }));
  timer::Stop(id);
  // No lock is needed now: Stop has returned, so no callback can still be adding times.
  for (size_t k = 0; k < times.at.size(); ++k)
    EXPECT_GE(times.at[k] - start, std::chrono::milliseconds(10 * (k + 1))) << k;
}

TEST_F(TimerTest, StopWaitsForARunningCallbackAndNoneRunsAfter) {
  timer::SetMode(timer::Mode::Thread);
  struct State {
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
  } state;
  const int id = timer::Start(
      1,
      [](void* u) {
        auto* s = static_cast<State*>(u);
        // Only the first call takes the slow path; later ones return at once, so `finished` tells
        // about that one call.
        if (s->calls.fetch_add(1) != 0) return;
        s->inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        s->finished = true;
      },
      &state);
  ASSERT_TRUE(WaitFor([&] { return state.inside.load(); }));
  // Called while the callback sleeps its 60 ms. A Stop that returned without waiting would find
  // `finished` still false on the next line.
  EXPECT_TRUE(timer::Stop(id));
  EXPECT_TRUE(state.finished.load());
  const int calls = state.calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(state.calls.load(), calls);
}

TEST_F(TimerTest, AThreadTimerMayStopItselfFromItsCallback) {
  timer::SetMode(timer::Mode::Thread);
  struct State {
    std::atomic<int> id{-1};
    std::atomic<int> calls{0};
    std::atomic<bool> stopped{false};
  } state;
  state.id = timer::Start(
      1,
      [](void* u) {
        auto* s = static_cast<State*>(u);
        s->calls.fetch_add(1);
        // The thread may call back before Start's result has been stored, while `id` is still -1;
        // such calls just count and leave the stop to a later one. `stopped` prevents a second
        // Stop after one has succeeded.
        if (s->id.load() >= 0 && !s->stopped) s->stopped = timer::Stop(s->id.load());
      },
      &state);
  ASSERT_TRUE(WaitFor([&] { return state.stopped.load(); }));
  const int calls = state.calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(state.calls.load(), calls);
  EXPECT_FALSE(timer::Stop(state.id.load()));
}

TEST_F(TimerTest, HundredsOfThreadStartsAndStopsStayClean) {
  timer::SetMode(timer::Mode::Thread);
  std::atomic<int> count{0};
  // Every fourth round sleeps first, for 1000, 1200, 1400, 1600 or 1800 microseconds, which puts
  // the stop at varying points around the 1 ms deadline. The other rounds stop right after
  // starting.
  for (int i = 0; i < 200; ++i) {
    const int id = timer::Start(1, Count, &count);
    ASSERT_GE(id, 0);
    // Some stops come while the thread waits, some while it calls back.
    if (i % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(1000 + 50 * (i % 20)));
    ASSERT_TRUE(timer::Stop(id));
  }
  // A loaded machine may let none of the short waits above see a callback;
  // one more run shows the timers still fire after all those stops.
  const int id = timer::Start(1, Count, &count);
  ASSERT_GE(id, 0);
  EXPECT_TRUE(WaitFor([&] { return count.load() > 0; }));
  ASSERT_TRUE(timer::Stop(id));
}
