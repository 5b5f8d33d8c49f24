/*
 * Decides whether a candidate can be targeted: plain state tests come first, and the contact
 * entries are scanned under the guard when those pass.
 */
#include "combat/attackable.h"

#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "model/model_node.h"

int32_t IsAttackableMonster(CCharMgr* searcher, CCharMgr* candidate) {
  // Written as a negated >=, so a NaN is refused too.
  if (searcher == nullptr || candidate == nullptr || !(searcher->GetParam(2) >= 2.0f)) return 0;
  if ((candidate->kind & 4) == 0 || !(candidate->GetParam(2) >= 1.0f) || candidate->GetPos()->x < -50000.0f) return 0;
  if ((candidate->motion.stateBits & 0x2010) != 0 || !(candidate->motion.activityLevel > 0.0f)) return 0;
  if (!(candidate->GetParam(32) < 9999.0f) || (candidate->GetActFlags() & 0x40000000) != 0) return 0;
  ContactLockGuard guard(false);
  for (int32_t i = 0; i < candidate->atariCount; ++i) {
    const CharAtari* e = candidate->atariList[i];
    // Flag bits 0x200 and 0x1 must be set and 0x1000 clear; 0x1201 fails.
    if ((e->flags & 0x1201) == 0x201 && e->node != nullptr && (e->node->m_attr & 0x100) != 0 &&
        (e->node->m_attr & 0xE00) != 0)
      return 1;
  }
  return 0;
}
