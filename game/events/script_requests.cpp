#include "game/events/script_requests.h"

#include <cstring>

#include "script/script_file.h"
#include "script/script_release.h"

namespace {

constexpr uint32_t kPauseBit = 0x8;

}  // namespace

int32_t ScriptRequestQueue::Waiting() const {
  return (writeIndex - readIndex + kScriptRequestEntries) % kScriptRequestEntries;
}

bool ScriptRequestQueue::Append(const char* text, CArrangeBase* caller) {
  if (text == nullptr) return false;
  const size_t length = strnlen(text, kScriptRequestTextBytes);
  if (length >= kScriptRequestTextBytes) return false;
  SemaGuard guard(lock);
  if (Waiting() >= kScriptRequestEntries - 1) return false;
  std::memset(texts[writeIndex], 0, kScriptRequestTextBytes);
  std::memcpy(texts[writeIndex], text, length);
  objects[writeIndex] = caller;
  writeIndex = (writeIndex + 1) % kScriptRequestEntries;
  return true;
}

void ScriptRequestQueue::ReleaseRunning() {
  if (scriptId >= 0) ReleaseScript(scriptId, -1);
  FreeScriptFuncCopy(function);
  scriptId = -1;
  function = nullptr;
  position = nullptr;
}

bool ScriptRequestQueue::StartNext() {
  const char* text = texts[readIndex];
  CArrangeBase* caller = objects[readIndex];
  readIndex = (readIndex + 1) % kScriptRequestEntries;
  runOn = 1;
  reset = 0;
  ReleaseRunning();
  int32_t id = -1;
  int32_t index = -1;
  ScriptFunc* copy = LoadScriptFunc(text, &id, &index);
  if (copy == nullptr) return false;
  scriptId = id;
  funcIndex = index;
  function = copy;
  position = copy->body;
  object = caller;
  context = FreshStatementContext();
  return true;
}

void ScriptRequestQueue::RunScriptRequests(uint32_t pauseBits) {
  SemaGuard guard(lock);
  // A request that queues itself again and ends would start again without
  // end: a call starts at most as many requests as the queue holds.
  int32_t starts = 0;
  for (;;) {
    const bool running = scriptId >= 0 && position != nullptr;
    if (!running) {
      // Requests that cannot start are dropped; the next one is tried.
      bool started = false;
      while (!started && Waiting() > 0 && (pauseBits & kPauseBit) == 0 && starts < kScriptRequestEntries) {
        ++starts;
        started = StartNext();
      }
      if (!started) break;
    }
    if (position != nullptr && runOn != 0) {
      position = RunStatements(position, function, &context, object, 0);
      // A statement that waits, or a loop over its budget, holds the request
      // until the next call.
      if (position != nullptr) runOn = 0;
    }
    if (position != nullptr) break;
    ReleaseRunning();
  }
  runOn = 1;
}

void ScriptRequestQueue::ClearEventQueue() {
  {
    SemaGuard guard(lock);
    ReleaseRunning();
    readIndex = writeIndex;
  }
  lock.Delete();
}
