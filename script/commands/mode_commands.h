// Mode-command handlers that other tables name.
#pragma once

#include <cstdint>

#include "script/statement.h"

// "PuzzleOpen": starts the puzzle and holds the thread until it has ended.
const uint8_t* CmdPuzzleOpen(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                             ScriptArg* args, CArrangeBase* owner);
// "EndTimeAtk": ends a timed battle, files its record and, in a boss rush,
// queues the next battle's event.
const uint8_t* CmdEndTimeAtk(const uint8_t* next, int32_t* advance, ScriptFunc* function, StatementContext* context,
                             ScriptArg* args, CArrangeBase* owner);
