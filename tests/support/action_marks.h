// Stand-in statements for action-script tests: one that notes its integer
// argument in `actionMarks` and goes on, one that waits for ever.
#pragma once

#include <vector>

#include "chardef/action_script.h"

inline std::vector<int32_t> actionMarks;

inline int32_t MarkStatement(CCharMgr*, ActionContext* x) {
  actionMarks.push_back(x->args[0].value.i);
  return kActionGoOn;
}

inline int32_t HoldStatement(CCharMgr*, ActionContext*) { return kActionWait; }
