// The script threads: event functions that run beside the main event, each
// stepped once a frame by the game scene's event step. So far function
// threads; threads of a command text or an embedded block come with the
// script interpreter.
#pragma once

#include <cstdint>

#include "script/statement.h"

class CArrangeBase;
struct ScriptFunc;

constexpr int32_t kScriptThreadSlots = 32;
constexpr int32_t kScriptThreadFinished = -2;
constexpr int32_t kScriptThreadFirstId = 0x10000000;

struct ScriptThread {
  char name[64];  // the start text of a function thread
  int32_t id;     // kScriptThreadFinished once it has run to its end
  int32_t age = -1;  // frames stepped; -1 marks a free slot
  int32_t type;   // 0 function thread
  CArrangeBase* owner;
  StatementContext context;
  ScriptFunc* function;  // the thread's own copy
  int32_t fileId;
  int32_t funcIndex;
  const uint8_t* position;
};

struct ScriptThreadSet {
  ScriptThread slots[kScriptThreadSlots];
  uint32_t nextId;

  // Every slot free; automatic ids start again at 0x10000000.
  void Init();
  // Starts "file:function" (type 0) in the first free slot with the id, or
  // an automatic one for -1. 1 when started; 0 when no slot is free, the
  // text has no colon, names do not fit, or the file or function is missing.
  int32_t Start(const char* text, int32_t id, int32_t type, void* file, uint32_t size, CArrangeBase* owner);
  // One frame of every live thread: statements run while each asks to go on;
  // a thread that reaches its end is freed. 1.
  int32_t StepAll(int32_t restricted);
  int32_t IsRunning(int32_t id) const;
  // Frees every live slot with the id. 1.
  int32_t Stop(int32_t id);
  // Frees every live slot. 1.
  int32_t StopAll();

private:
  void StopSlot(ScriptThread& thread);
};
