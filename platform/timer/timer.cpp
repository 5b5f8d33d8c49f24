#include "platform/timer/timer.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/backend.h"
#include "platform/os.h"

namespace platform::timer {
namespace {

struct Timer {
  Callback callback = nullptr;
  void* user = nullptr;
  uint32_t period_ms = 0;
  bool manual = false;

  // Everything below is guarded by the lock.
  std::mutex lock;
  std::condition_variable changed;
  bool stopping = false;
  uint32_t running = 0;   // the thread inside the callback, 0 for none
  uint64_t next_due = 0;  // manual timers: the next deadline in microseconds
  std::thread thread;     // thread timers; joined or detached by Stop only
};

// The timers that run, by id. Lock order: this lock, then a timer's.
std::mutex g_lock;
std::map<int, std::shared_ptr<Timer>> g_timers;
int g_next_id = 0;
Mode g_mode = Mode::Backend;

bool ManualMode() {
  if (g_mode != Mode::Backend) return g_mode == Mode::Manual;
  const char* backend = BackendName("timer");
  return std::strcmp(backend, "headless") == 0 || std::strcmp(backend, "manual") == 0;
}

uint64_t NowMicro() {
  uint64_t count = 0;
  uint64_t frequency = 1;
  QueryPerfCounter(&count);
  QueryPerfFrequency(&frequency);
  return count / frequency * 1000000 + count % frequency * 1000000 / frequency;
}

// Runs the callback with the timer marked as running it; the caller holds
// the timer's lock, which is released around the call.
void RunCallback(Timer& t, std::unique_lock<std::mutex>& held) {
  t.running = CurrentThreadId();
  held.unlock();
  t.callback(t.user);
  held.lock();
  t.running = 0;
  t.changed.notify_all();
}

void ThreadLoop(std::shared_ptr<Timer> t) {
  using Clock = std::chrono::steady_clock;
  const Clock::duration period = std::chrono::milliseconds(t->period_ms);
  std::unique_lock<std::mutex> held(t->lock);
  Clock::time_point next = Clock::now() + period;
  for (;;) {
    if (t->changed.wait_until(held, next, [&] { return t->stopping; })) return;
    RunCallback(*t, held);
    if (t->stopping) return;
    next += period;
    const Clock::time_point now = Clock::now();
    if (next <= now) next += ((now - next) / period + 1) * period;
  }
}

// The manual timer whose deadline is due and earliest, marked as running
// with its next deadline set; null when none is due.
std::shared_ptr<Timer> TakeDue(std::unique_lock<std::mutex>* held) {
  std::lock_guard<std::mutex> guard(g_lock);
  const uint64_t now = NowMicro();
  std::shared_ptr<Timer> due;
  std::unique_lock<std::mutex> due_held;
  for (auto& [id, t] : g_timers) {
    if (!t->manual) continue;
    std::unique_lock<std::mutex> timer_held(t->lock);
    const uint64_t period = uint64_t{t->period_ms} * 1000;
    // A clock set back (a new manual timeline) starts the grid again.
    if (now + period < t->next_due) t->next_due = now + period;
    if (t->stopping || t->running != 0 || t->next_due > now) continue;
    if (due && due->next_due <= t->next_due) continue;
    due = t;
    due_held = std::move(timer_held);
  }
  if (due) {
    due->next_due += uint64_t{due->period_ms} * 1000;
    *held = std::move(due_held);
  }
  return due;
}

}  // namespace

void SetMode(Mode mode) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_mode = mode;
}

int Start(uint32_t period_ms, Callback callback, void* user) {
  if (period_ms == 0 || callback == nullptr) return -1;
  auto t = std::make_shared<Timer>();
  t->callback = callback;
  t->user = user;
  t->period_ms = period_ms;
  std::lock_guard<std::mutex> guard(g_lock);
  t->manual = ManualMode();
  if (t->manual) {
    t->next_due = NowMicro() + uint64_t{period_ms} * 1000;
  } else {
    try {
      t->thread = std::thread(ThreadLoop, t);
    } catch (const std::system_error&) {
      return -1;
    }
  }
  int id = g_next_id;
  while (g_timers.count(id)) id = id == INT32_MAX ? 0 : id + 1;
  g_next_id = id == INT32_MAX ? 0 : id + 1;
  g_timers[id] = t;
  return id;
}

bool Stop(int id) {
  std::shared_ptr<Timer> t;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_timers.find(id);
    if (found == g_timers.end()) return false;
    t = std::move(found->second);
    g_timers.erase(found);
  }
  std::unique_lock<std::mutex> held(t->lock);
  t->stopping = true;
  t->changed.notify_all();
  // From inside its own callback the timer cannot wait for itself.
  const bool own_callback = t->running == CurrentThreadId();
  if (!own_callback) t->changed.wait(held, [&] { return t->running == 0; });
  held.unlock();
  if (t->thread.joinable()) {
    if (own_callback)
      t->thread.detach();
    else
      t->thread.join();
  }
  return true;
}

int RunDue() {
  int ran = 0;
  for (;;) {
    // The timer outlives the lock on it: a callback may stop it, leaving
    // this the last reference.
    std::shared_ptr<Timer> t;
    std::unique_lock<std::mutex> held;
    t = TakeDue(&held);
    if (!t) return ran;
    RunCallback(*t, held);
    ++ran;
  }
}

}  // namespace platform::timer
