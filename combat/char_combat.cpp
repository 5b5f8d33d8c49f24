// The character operation whose body belongs to the combat work: the
// think step. Until it comes, a character does not think.
// The parameter query: every combat number of a character by index, with
// its bonuses, rates, equipment, memory-battle rule and caps.
#include <algorithm>

#include "actor/char_mgr.h"
#include "menu/memory_battle.h"
#include "shell/game.h"
#include "shell/game_main.h"

int CCharMgr::AIStep(int32_t /*think*/) { return 0; }

namespace {

constexpr float kPartyParamCap = 9999.0f;
constexpr int32_t kMaxLevel = 99;
constexpr uint32_t kLastParam = 32;

}  // namespace

float CCharMgr::GetParam(int32_t index) const {
  const auto i = static_cast<uint32_t>(index);
  if (i > kLastParam) return 0.0f;
  const LevelRecord bonus = BonusRecord(status.bonus);
  if (i == 0) return static_cast<float>(std::min(status.level + bonus.level, kMaxLevel));
  if (i == 25) return status.experience;
  if (i == 26) return status.money;
  if (i >= 27 && i <= 29) return 0.0f;

  // A memory battle replays a fight with the status alone: the bonus record
  // is left out, the rates and the equipment still count.
  const LevelRecord b = IsMemoryBattle() != 0 ? LevelRecord{} : bonus;
  const GameMain* scene = GetGameMain();
  const bool party = (kind & 1) != 0;
  const int32_t member = scene != nullptr && party ? scene->GetMemberIdOfChar(this) : -1;
  const bool isMember = member >= 0 && member < kPartyMemberCount;
  float value = 0.0f;
  switch (i) {
    case 1:
      value = GetParam(30);
      // Characters are never const objects; the readers that hold them
      // const still settle the HP under its maximum.
      if (status.hp > value) const_cast<CCharMgr*>(this)->status.hp = value;
      break;
    case 2: value = status.hp + b.hp; break;
    case 7: value = GetParam(31); break;
    case 8: value = GetParam(32); break;
    case 13: value = isMember ? scene->GetEquipStr(member) * (1.0f + statusRates[kRateEquipAttack]) : 0.0f; break;
    case 14: value = isMember ? scene->GetEquipDef(member) * (1.0f + statusRates[kRateEquipDefence]) : 0.0f; break;
    case 19: value = GetParam(13) + GetParam(7); break;
    case 20: value = GetParam(14) + GetParam(8); break;
    case 30: {
      value = status.maxHp + b.maxHp;
      const int32_t steps = kind == 1 && isMember ? scene->members[member].equipEffects[kEffectMaxHpSteps] : 0;
      if (steps != 0) value += 10.0f * static_cast<float>(steps);
      break;
    }
    case 31: value = (status.strength + b.strength) * (1.0f + statusRates[kRateAttack]); break;
    case 32: value = (status.defence + b.defence) * (1.0f + statusRates[kRateDefence]); break;
    default: return 0.0f;  // reserved
  }
  return kind == 1 ? std::min(value, kPartyParamCap) : value;
}
