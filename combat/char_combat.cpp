// The character operations whose bodies belong to the combat work: the
// think step, the two hit reactions, the ailment step and the map areas.
// Until it comes, a character neither thinks nor reacts, ailments do not
// count down and areas do nothing.
// The parameter query answers what the status and the equipment give.
#include "actor/char_mgr.h"
#include "shell/game.h"
#include "shell/game_main.h"

int CCharMgr::AIStep(int32_t /*think*/) { return 0; }

void CCharMgr::UpdateAilments() {}

void CCharMgr::ApplyAreaEffects(int32_t /*flag*/) {}

void CCharMgr::PushByHit(const HitParams* /*hit*/, int8_t /*ignored*/, Vec4* /*push*/, int32_t /*launchKind*/,
                         CCharMgr* /*attacker*/) {}

void CCharMgr::ReactToHit(const HitParams* /*hit*/, int32_t /*damageAnim*/, int32_t /*knockDownAnim*/,
                          uint32_t /*reaction*/, Vec4* /*push*/, int32_t /*launchKind*/, float /*knockBackResist*/,
                          float /*flinchResist*/, int32_t /*keepAnim*/, CCharMgr* /*attacker*/) {}

namespace {

constexpr float kPartyParamCap = 9999.0f;
constexpr int32_t kMaxLevel = 99;

}  // namespace

// Levels, hit points, strength and defence with the equipment totals. The
// bonus record and the rates come with the rest of combat and add nothing
// until then.
float CCharMgr::GetParam(int32_t index) const {
  const auto i = static_cast<uint32_t>(index);
  if (i == 0) return static_cast<float>(status.level < kMaxLevel ? status.level : kMaxLevel);
  if (i == 25) return status.experience;
  if (i == 26) return status.money;
  const GameMain* scene = GetGame() != nullptr ? GetGame()->gameMain : nullptr;
  const int32_t member = scene != nullptr && (kind & 1) != 0 ? scene->GetMemberIdOfChar(this) : -1;
  const bool isMember = member >= 0 && member < kPartyMemberCount;
  float value = 0.0f;
  switch (i) {
    case 1:
    case 30:
      value = status.maxHp;
      if (kind == 1 && isMember) value += 10.0f * static_cast<float>(scene->members[member].equipEffects[kEffectMaxHpSteps]);
      break;
    case 2: value = status.hp; break;
    case 7:
    case 31: value = status.strength; break;
    case 8:
    case 32: value = status.defence; break;
    case 13: value = isMember ? scene->GetEquipStr(member) : 0.0f; break;
    case 14: value = isMember ? scene->GetEquipDef(member) : 0.0f; break;
    case 19: value = GetParam(13) + GetParam(7); break;
    case 20: value = GetParam(14) + GetParam(8); break;
    default: return 0.0f;
  }
  return kind == 1 && value > kPartyParamCap ? kPartyParamCap : value;
}
