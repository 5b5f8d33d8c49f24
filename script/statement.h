// Statement execution: one statement of a running event-script function per
// call, handed to its command's handler. So far the compiled executor's
// frame (decoding, the handler contract, the end of a function); the
// command words and their handlers come with the script interpreter, and
// until then a statement without a handler finishes at once.
#pragma once

#include <cstdint>

#include "script/expr/script_value.h"

class CArrangeBase;
struct ScriptFunc;

// The execution context of one running function.
struct StatementContext {
  uint32_t scratch[20];  // the running command's own state across frames
  float elapsed;         // frame steps the current statement has waited
  int32_t opcode;        // -1: the next statement starts fresh
  uint32_t continueFlag;  // set by a command: the next statement may run this frame
};

constexpr int32_t kScriptArgs = 16;
constexpr uint32_t kScriptArgTextBytes = 256;

struct ScriptArg {
  ScriptValue value;
  char text[kScriptArgTextBytes];
};

// Compiled statements: a u16 opcode, then tagged arguments.
constexpr uint16_t kOpEndOfBlock = 0x8000;
constexpr uint16_t kOpLast = 0x811F;
constexpr int32_t kEventCommandCount = 288;
constexpr uint16_t kArgInt = 0x82DD;
constexpr uint16_t kArgFloat = 0x82DE;
constexpr uint16_t kArgText = 0x82DF;
constexpr uint16_t kArgExpr = 0x82E0;

// A command: sets *advance to 1 when its statement has finished and the
// context's continueFlag when the caller may go on in this frame; returns
// where the function goes on (0 ends it).
using ScriptCommandHandler = const uint8_t* (*)(const uint8_t* next, int32_t* advance, ScriptFunc* function,
                                                StatementContext* context, ScriptArg* args, CArrangeBase* owner);

// One handler per opcode 0x8000 + n; an empty entry finishes at once and lets
// the caller go on.
extern ScriptCommandHandler EventCommandTable[kEventCommandCount];

// Runs the statement at position and returns where the function goes on, 0
// when it has ended. A statement that waits returns its own position.
const uint8_t* ExecStatement(const uint8_t* position, ScriptFunc* function, StatementContext* context,
                             CArrangeBase* owner, int32_t restricted);

// Frees a function copy that getfunc made; null is ignored.
void FreeScriptFuncCopy(ScriptFunc* copy);
