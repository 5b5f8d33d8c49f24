// Periodic timers: a callback every period, with deadlines on a fixed grid
// (start + n x period) so that a late callback never shifts the ones after
// it. The sound engine does all its work on one.
//
// A timer runs in one of two modes, fixed when it starts:
// - thread: a thread of its own waits for each deadline on the steady clock
//   and calls back; deadlines it missed while a callback ran long are
//   skipped, not made up in a burst;
// - manual: no thread; whoever drives time (tests, deterministic headless
//   runs) calls RunDue, which runs every callback that is due by the
//   platform clock, the manual clock of platform/os.h when that is on.
#pragma once

#include <cstdint>

namespace platform::timer {

using Callback = void (*)(void* user);

enum class Mode {
  Backend,  // as BackendName("timer") says: "headless" (or "manual") is
            // manual, anything else the thread
  Thread,
  Manual,
};

// The mode of the timers started from now on (Backend until set).
void SetMode(Mode mode);

// Starts a periodic timer whose first deadline is one period from now. Its
// id (0 or more), or -1 for a period of 0 or a thread that cannot start.
int Start(uint32_t period_ms, Callback callback, void* user);

// Stops a timer. It returns once no callback of the timer runs and none
// will; called from the timer's own callback it returns at once, and that
// callback is the last. False for an id that is not running.
bool Stop(int id);

// Runs the due callbacks of every manual timer, earliest deadline first,
// until none is due; the number run.
int RunDue();

}  // namespace platform::timer
