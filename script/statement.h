// Statement execution: one statement of a running event-script function per
// call, compiled or text, decoded with its arguments and handed to its
// command's handler.
//
// A handler answers with an advance flag (1: the statement has finished; 0:
// it runs again next frame with its context kept) and the context's
// continueFlag (1: the caller may run the next statement in this frame); a
// result position of 0 ends the function (or the current text block).
#pragma once

#include <cstdint>

#include "script/expr/script_value.h"

class CArrangeBase;
struct ScriptFile;
struct ScriptFunc;

// The execution context of one running function.
struct StatementContext {
  // The running command's own state across frames; each word is wide
  // enough for a pointer (words 8 and 11 hold the CCharMgr a movement
  // statement is moving).
  uintptr_t scratch[20];
  float elapsed;         // frame steps the current statement has waited
  int32_t opcode;        // -1: the next statement starts fresh
  uint32_t continueFlag;  // set by a command: the next statement may run this frame
};

// A context about to run its first statement.
constexpr StatementContext FreshStatementContext() {
  StatementContext context{};
  context.opcode = -1;
  return context;
}

constexpr int32_t kScriptArgs = 16;
constexpr uint32_t kScriptArgTextBytes = 256;

struct ScriptArg {
  ScriptValue value;
  char text[kScriptArgTextBytes];
};

// Compiled statements: a u16 opcode, then up to 16 tagged arguments.
constexpr uint16_t kOpEndOfBlock = 0x8000;
constexpr uint16_t kOpLast = 0x811F;
constexpr int32_t kEventCommandCount = 288;
constexpr uint16_t kArgInt = 0x82DD;    // u32
constexpr uint16_t kArgFloat = 0x82DE;  // f32
constexpr uint16_t kArgText = 0x82DF;   // u32 n, n bytes (at most 255)
constexpr uint16_t kArgExpr = 0x82E0;   // u32 n, n bytes of expression code
constexpr uint32_t kMaxArgText = 255;
// Expression texts of text statements compile into a buffer of this size.
constexpr int32_t kEventExprCodeBytes = 256;

// A command: sets *advance to 1 when its statement has finished and the
// context's continueFlag when the caller may go on in this frame; returns
// where the function goes on (0 ends it).
using ScriptCommandHandler = const uint8_t* (*)(const uint8_t* next, int32_t* advance, ScriptFunc* function,
                                                StatementContext* context, ScriptArg* args, CArrangeBase* owner);

// One handler per opcode 0x8000 + n, filled by the command families'
// installers. An empty entry of EndOfBlock or "while" ends the function;
// any other empty entry finishes at once and lets the caller go on.
extern ScriptCommandHandler EventCommandTable[kEventCommandCount];

// Runs the statement at position and returns where the function goes on, 0
// when it has ended. A statement that waits, and with restricted set any
// statement but character motion, "Wait" and the camera, returns its own
// position. The compiled executor serves functions of compiled files (and
// functions without a file), the text executor the rest.
const uint8_t* ExecStatement(const uint8_t* position, ScriptFunc* function, StatementContext* context,
                             CArrangeBase* owner, int32_t restricted);
// Statements one function may run in one frame without waiting.
constexpr int32_t kStatementsPerFrame = 10000;
// Runs statements from position for as long as each lets the next one run
// in the same frame, at most kStatementsPerFrame of them: a loop that never
// waits goes on in the next frame instead of holding the game, and a debug
// line names its script and function. Returns where the function goes on,
// 0 when it has ended.
const uint8_t* RunStatements(const uint8_t* position, ScriptFunc* function, StatementContext* context,
                             CArrangeBase* owner, int32_t restricted);
const uint8_t* ExecCompiledStatement(const uint8_t* position, ScriptFunc* function, StatementContext* context,
                                     CArrangeBase* owner, int32_t restricted);
const uint8_t* ExecTextStatement(const uint8_t* position, ScriptFunc* function, StatementContext* context,
                                 CArrangeBase* owner, int32_t restricted);

// Compiles the expression text (into kEventExprCodeBytes) and evaluates it
// with the owner as the default character and the file's definitions for
// names; a text that does not compile gives the integer 0. Writes out and
// returns it.
ScriptValue EvalEventExpr(ScriptFile* file, ScriptValue* out, const char* text, CArrangeBase* owner);
// The variable callback of event expressions (user: the ScriptFile): the
// name (at most 255 bytes) read as an integer and as a float in the file's
// definition context, without an owner; the integer when the two differ by
// less than 0.0001, else the float. A compiled file has no definitions, so
// the name is read as a plain number. Always 1.
int32_t EventExprVar(const char* name, ScriptValue* out, void* file, uint32_t length);

// Frees a function copy that getfunc made; null is ignored.
void FreeScriptFuncCopy(ScriptFunc* copy);
