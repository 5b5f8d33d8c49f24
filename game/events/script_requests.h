// The game scene's script-request queue: short script functions (an item's
// or a field object's) run outside the event system's own threads, one
// after another, each until it waits.
#pragma once

#include <cstdint>

#include "core/sys/sema.h"
#include "script/statement.h"

class CArrangeBase;
struct ScriptFunc;

constexpr int32_t kScriptRequestEntries = 128;
constexpr uint32_t kScriptRequestTextBytes = 32;

struct ScriptRequestQueue {
  // "script:function" texts with the object each runs for; the entries from
  // the read index up to the write index wait.
  char texts[kScriptRequestEntries][kScriptRequestTextBytes];
  CArrangeBase* objects[kScriptRequestEntries];
  int32_t readIndex;
  int32_t writeIndex;
  Sema lock;
  // The running request: script id (-1 none), function index, the copy of
  // the function, the statement position (null when finished), the object.
  int32_t scriptId = -1;
  int32_t funcIndex;
  ScriptFunc* function;
  const uint8_t* position;
  CArrangeBase* object;
  StatementContext context;
  uint32_t runOn;
  uint32_t reset;

  // Queues the request. Refused (false) while 127 wait, since one more would
  // make the queue look empty, and for a text of 32 bytes or more, which
  // would lose its end.
  bool Append(const char* text, CArrangeBase* caller);
  // Starts waiting requests and runs each until it waits; a function that
  // ends lets the next start in the same call, up to 128 starts a call.
  // Nothing new starts while the game is paused (bit 0x8 of pauseBits); a
  // running one goes on.
  void RunScriptRequests(uint32_t pauseBits);
  // Leaving play: the running request released, every waiting one dropped,
  // the lock deleted.
  void ClearEventQueue();
  int32_t Waiting() const;

private:
  void ReleaseRunning();
  // Takes the entry at the read index and loads its function; false when
  // it could not be started (the entry is passed over either way).
  bool StartNext();
};
