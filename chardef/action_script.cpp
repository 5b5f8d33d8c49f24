// The character operations whose bodies belong to the action scripts: the
// executor, its statement readers and the character information values.
// Until they come, no script runs; the condition queries answer from the
// state that is already there.
#include "actor/char_mgr.h"
#include "shell/game.h"

int CCharMgr::RunActionScript(float /*rate*/, float /*rate2*/, int32_t layer) {
  // The executor clears the changed mark of each layer it runs.
  for (int32_t l = 0; l < 2; ++l)
    if (layer < 0 || layer == l) layers[l].actFlags &= ~0x800u;
  return 0;
}

int32_t CCharMgr::ReadActionStatement(int32_t /*puncSet*/, AnimLayer* /*layer*/, const uint8_t** /*next*/,
                                      char* /*tokens*/, int32_t /*tokenSize*/) {
  return 0;
}

int32_t CCharMgr::EvalActionArgs(AnimLayer* /*layer*/, const uint8_t** /*next*/, void* /*args*/) { return 0; }

uint16_t CCharMgr::GetStatementCode(AnimLayer* /*layer*/) { return 0xFFF9; }  // no script position

void CCharMgr::GetInfo(ScriptValue* /*out*/, int32_t /*index*/) {}

int32_t CCharMgr::IsKey(int32_t layer) {
  // The controlled character answers with the attack input of the layer;
  // the others' random roll comes with the statement reader.
  return this == GetLeaderChar() ? layers[layer == 1 ? 1 : 0].attackInput : 0;
}

int32_t CCharMgr::IsMoving() { return motion.currentSpeed > 0.1f ? 1 : 0; }

int32_t CCharMgr::IsWalking() {
  if (IsMoving() == 0) return 1;
  return motion.currentSpeed < motion.maxSpeed * 0.5f ? 1 : 0;
}
