// What the compiled and the text executor share.
#pragma once

#include <cstdint>

#include "script/statement.h"

// The context as a statement with the opcode starts it: scratch and
// elapsed zeroed.
void MakeContextFresh(StatementContext* context, uint16_t opcode);
// Calls the opcode's handler from the command table (an empty entry
// finishes at once; EndOfBlock's and "while"'s end the function).
const uint8_t* RunHandler(uint16_t opcode, const uint8_t* next, int32_t* advance, ScriptFunc* function,
                          StatementContext* context, ScriptArg* args, CArrangeBase* owner);
// After the handler: ages the branch state; a finished statement lets the
// next one start fresh and gives the handler's result, a waiting one gains
// a frame step and stays where it is.
const uint8_t* FinishStatement(const uint8_t* position, const uint8_t* result, int32_t advance, ScriptFunc* function,
                               StatementContext* context);
