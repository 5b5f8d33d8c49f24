// Control-flow, thread, wait and timing commands: the handlers of compiled
// statements, and the flow statements and thread starts that the text
// executor runs itself.
#pragma once

#include <cstdint>

#include "script/statement.h"

// EndOfBlock: the function (or the embedded block) ends here.
const uint8_t* EndOfBlockHandler(const uint8_t* next, int32_t* advance, ScriptFunc* function,
                                 StatementContext* context, ScriptArg* args, CArrangeBase* owner);

// A flow statement of a text script: "if", "else if", "else", "switch",
// "while", "break" or a closing brace (CloseBlock). position: the
// statement; next: where the reader put the next statement; condition: the
// condition or value text. Returns where the function goes on; sets
// *advance and the context's continueFlag.
const uint8_t* ExecTextFlowStatement(uint16_t opcode, const uint8_t* position, const uint8_t* next,
                                     ScriptFunc* function, StatementContext* context, const char* condition,
                                     CArrangeBase* owner, int32_t* advance);
// The text "ExecuteCmd" (thread id, command word, up to 13 argument texts)
// and "ExecuteFunc" (thread id, "file:function"): start a command-text or a
// function thread with the calling statement's owner.
void ExecTextExecuteCmd(const ScriptArg* args, ScriptFunc* function, CArrangeBase* owner);
void ExecTextExecuteFunc(const ScriptArg* args, ScriptFunc* function, CArrangeBase* owner);
