// Stand-in statements for action-script tests: one that notes its integer
// argument in `actionMarks` and goes on, one that waits for ever.
#pragma once

#include <vector>

#include "chardef/action_script.h"

inline std::vector<int32_t> actionMarks;

// The codes the tests register the two under.
inline constexpr uint16_t kMark = 0xC010;  // notes its number and goes on
inline constexpr uint16_t kHold = 0xC01B;  // waits for ever

inline int32_t MarkStatement(CCharMgr*, ActionContext* x) {
  actionMarks.push_back(x->args[0].value.i);
  return kActionGoOn;
}

inline int32_t HoldStatement(CCharMgr*, ActionContext*) { return kActionWait; }
