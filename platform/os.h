// Operating-system services the engine needs: threads, clocks, the lock
// behind every engine lock, message boxes and fatal stops. Engine code
// includes this header, never an OS header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// ---- threads ---------------------------------------------------------------

// Id of the calling thread; never 0, so 0 can mean "no owner".
uint32_t CurrentThreadId();

// Sleeps whole milliseconds; 0 only yields the rest of the time slice.
void SleepMs(uint32_t ms);
void YieldThread();

// ---- clocks ----------------------------------------------------------------

// High-resolution counter and its frequency in counts per second; false when
// the counter is not available.
bool QueryPerfCounter(uint64_t* count);
bool QueryPerfFrequency(uint64_t* frequency);

// Millisecond clock that wraps at 2^32 (the multimedia timer's).
uint32_t TickMs();

// Test and replay runs drive time themselves: while the manual clock is on,
// the counters read it and sleeping advances it instead of waiting.
void UseManualClock(bool on, uint64_t start_micro = 0);
void AdvanceManualClock(uint64_t micro);
bool IsManualClock();
// Microseconds of the real clock, which the manual clock never steers: for
// telling how fast a run went.
uint64_t RealMicro();
// One step of a wait for a moment of the microsecond clock: yields the rest
// of the time slice. Under the manual clock nothing else would move time, so
// the step also moves the clock on to the moment when it stands before it;
// a wait that reads the clock and steps until the moment therefore ends.
void YieldUntil(uint64_t target_micro);

// ---- random source -----------------------------------------------------------

// A seed from the system's random source, for generators whose values must
// not repeat between runs. Headless runs (the "random" service's backend)
// get a fixed seed, so that they repeat exactly.
uint64_t RandomSeed();

// ---- memory ----------------------------------------------------------------

// Zero-filled memory reserved in one piece, whose pages are only backed when
// first touched, so a large arena costs nothing for the parts a run never
// uses. Null when the address space cannot be had.
void* ReservePages(size_t bytes);
// Gives back what ReservePages returned; bytes is the size asked for.
void ReleasePages(void* base, size_t bytes);

// ---- locks -----------------------------------------------------------------

// A recursive lock that blocks without a time-out, placed in storage owned by
// the caller: engine lock records are plain bytes that may be zero-filled, so
// construction and destruction are explicit.
class CriticalSection {
public:
  void Init();
  void Destroy();
  void Enter();
  void Leave();
  bool TryEnter();

private:
  alignas(16) unsigned char storage_[64];
};

// ---- user-facing messages ----------------------------------------------------

enum class MessageIcon { None, Error, Warning, Information };

// Blocks the calling thread until the message is dismissed. Headless runs
// write the title and text to standard error and return at once.
void ShowMessageBox(const char* title, const char* text, MessageIcon icon);

// Tests observe message boxes through a handler; null restores the default.
using MessageBoxHandler = void (*)(const char* title, const char* text, MessageIcon icon, void* user);
void SetMessageBoxHandler(MessageBoxHandler handler, void* user);

// Stops the program at once after writing the reason to standard error.
[[noreturn]] void FatalError(const char* text);

// Writes bytes to standard output (the debug print's destination).
void WriteStdout(const char* text, size_t length);
// Writes bytes to the error output.
void WriteStderr(const char* text, size_t length);

}  // namespace platform
