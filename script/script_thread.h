// The script threads: event functions, single command texts and embedded
// blocks of compiled statements that run beside the main event, each
// stepped once a frame by the game scene's event step.
#pragma once

#include <cstdint>

#include "script/script_file.h"
#include "script/statement.h"

class CArrangeBase;

constexpr int32_t kScriptThreadSlots = 32;
constexpr int32_t kScriptThreadFinished = -2;
constexpr int32_t kScriptThreadFirstId = 0x10000000;

// Thread kinds.
constexpr int32_t kThreadFunction = 0;  // "file:function"
constexpr int32_t kThreadCommand = 1;   // one command statement as text
constexpr int32_t kThreadBlock = 2;     // a block of compiled statements

struct ScriptThread {
  // A function thread: its start text; a command thread: the command word;
  // a block thread: empty, so by-name waits and stops never match it.
  char name[64];
  int32_t id;        // kScriptThreadFinished once it has run to its end
  int32_t age = -1;  // frames stepped; -1 marks a free slot
  int32_t type;
  CArrangeBase* owner;
  StatementContext context;
  ScriptFunc* function;  // a function thread's own copy
  int32_t fileId;
  int32_t funcIndex;
  // Command and block threads: the record over their private copy, owned
  // by the calling file (which the thread holds a reference of).
  ScriptFunc block;
  const uint8_t* position;
};

struct ScriptThreadSet {
  ScriptThread slots[kScriptThreadSlots];
  uint32_t nextId;

  // Every slot free; automatic ids start again at 0x10000000.
  void Init();
  // Starts a thread in the first free slot with the id, or an automatic one
  // for -1. text: "file:function" (type 0), a command statement (type 1) or
  // `size` bytes of compiled statements (type 2); file: the calling
  // statement's file (types 1 and 2). 1 when started; 0 when no slot is
  // free, a name does not fit, the text has no colon or no "(", or the file
  // or function is missing.
  int32_t Start(const char* text, int32_t id, int32_t type, ScriptFile* file, uint32_t size, CArrangeBase* owner);
  // One frame of every live thread in slot order: a function thread runs
  // statements while each asks to go on, the others one statement; a
  // thread that reaches its end is freed. 1.
  int32_t StepAll(int32_t restricted);
  int32_t IsRunning(int32_t id) const;
  int32_t IsRunningByName(const char* name) const;
  // Frees every live slot with the id (or name). 1.
  int32_t Stop(int32_t id);
  int32_t StopByName(const char* name);
  // Frees every live slot. 1.
  int32_t StopAll();

private:
  void StopSlot(ScriptThread& thread);
};
