// Status values and properties by index, the motion reset, the ailment
// reset and the point light. The two typed setters and the ailment reset
// are whole; the rest come with the work on character properties and
// change nothing until then.
#include "actor/char_mgr.h"

void CCharMgr::SetParam(int32_t /*index*/, float /*f*/, int32_t /*i*/, int32_t /*isFloat*/) {}

void CCharMgr::SetParamInt(int32_t index, int32_t value) { SetParam(index, 0.0f, value, 0); }

void CCharMgr::SetParamFloat(int32_t index, float value) { SetParam(index, value, 0, 1); }

int CCharMgr::SetInfo(const ScriptValue* /*value*/, int32_t /*index*/) { return 0; }

void CCharMgr::ResetMoveState(int32_t /*flag*/) {}

void CCharMgr::UpdateLightPos() {}

void CCharMgr::ClearAilments() {
  motion.ailments = AilmentState{};
  motion.stunPoints = 0;
  motion.stunTimers[0] = motion.stunTimers[1] = 0;
  // A swoon ends with its ailment: the character stands again.
  const int32_t current = GetAnimation(-1);
  if (current == cachedAnims[kAnimSwoonS] || current == cachedAnims[kAnimSwoon] || current == cachedAnims[kAnimSwoonE])
    ChangeAnimationByName("ANI_WAIT", -1, 1);
}
