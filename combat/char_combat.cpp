// The character operations whose bodies belong to the combat work: the
// think step, the death sequence, the two hit reactions, the ailment step
// and the map areas. Until it comes, a character neither thinks nor reacts,
// a death never completes, ailments do not count down and areas do nothing.
#include "actor/char_mgr.h"

int CCharMgr::AIStep(int32_t /*think*/) { return 0; }

int CCharMgr::ProcessDeath(int32_t /*think*/) { return 0; }

void CCharMgr::UpdateAilments() {}

void CCharMgr::ApplyAreaEffects(int32_t /*flag*/) {}

void CCharMgr::PushByHit(const HitParams* /*hit*/, int8_t /*ignored*/, Vec4* /*push*/, int32_t /*launchKind*/,
                         CCharMgr* /*attacker*/) {}

void CCharMgr::ReactToHit(const HitParams* /*hit*/, int32_t /*damageAnim*/, int32_t /*knockDownAnim*/,
                          uint32_t /*reaction*/, Vec4* /*push*/, int32_t /*launchKind*/, float /*knockBackResist*/,
                          float /*flinchResist*/, int32_t /*keepAnim*/, CCharMgr* /*attacker*/) {}

// The bonuses of levels, equipment and memory battles come with combat.
float CCharMgr::GetParam(int32_t index) const {
  switch (index) {
    case 0: return static_cast<float>(status.level);
    case 1: return status.maxHp;
    case 2: return status.hp;
    case 8: return status.defence;
    default: return 0.0f;
  }
}
