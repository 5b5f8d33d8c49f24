// The action-script executor's command table and the context its handlers
// get. Each statement of a layer's compiled script is decoded into up to 16
// argument records and handed to the handler of its opcode; the handler's
// result says whether the layer stays on the statement (0), moves on and
// ends its run for the tick (1) or moves on and runs the next statement in
// the same tick (2).
#pragma once

#include <cstdint>

#include "chardef/action_commands.h"
#include "script/statement.h"

class CCharMgr;

constexpr int32_t kActionArgs = 16;

enum ActionResult : int32_t {
  kActionWait = 0,  // not finished: run again next time, end the layer's run
  kActionDone = 1,  // finished: move on, end the layer's run
  kActionGoOn = 2,  // finished: move on and run the next statement now
};

struct ActionContext {
  ScriptArg* args;  // kActionArgs records
  int32_t layer;
  int32_t other;
  // The motion range of the last layer run in this call that had one; 0
  // and 0 when none had.
  int32_t firstFrame;
  int32_t lastFrame;
  float* timeScale0;
  float* timeScale1;
  const uint8_t** next;  // where the statement ends; a jump overwrites it
};

using ActionCommandHandler = int32_t (*)(CCharMgr* character, ActionContext* context);

// One entry per opcode 0xC000..0xC075 (index opcode - 0xC000), filled by the
// command families; an empty entry finishes its statement with result 1.
extern ActionCommandHandler ActionCommandTable[kActionCommandCount];

// The no-op of the block header, 0xC05A and the case and default labels.
int32_t ActionNoOp(CCharMgr* character, ActionContext* context);

// A layer runs at most this many statements in one call: a script that
// loops without ever waiting ends its layer's run for the tick here.
constexpr int32_t kActionStatementGuard = 10000;

// The opcodes whose result 0 holds a layer that is catching up.
bool IsCatchUpWait(uint16_t opcode);
