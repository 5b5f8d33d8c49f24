// The stun a character holds. So far its least form: the amount is added
// to the character's stun points; the swoon it leads to comes with combat.
#include "actor/char_mgr.h"

int CCharMgr::AddStun(int32_t amount, int32_t /*direct*/) {
  motion.stunPoints += amount;
  return 0;
}
