// A party member's parameters when its character is not on the field: from
// the stored status and bonus and the member block, without rates or the
// memory-battle rule; every value but the level and the experience within
// 9999.
#include "actor/char_mgr.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

constexpr float kPartyParamCap = 9999.0f;
constexpr int16_t kMaxLevel = 99;

float Capped(float value) { return value > kPartyParamCap ? kPartyParamCap : value; }

}  // namespace

float GameMain::GetPartyMemberParam(int32_t member, int32_t index) {
  if (member < 0 || member >= kPartyMemberCount) return 0.0f;
  if (const CCharMgr* character = game->partyChars.entries[member].character) return character->GetParam(index);
  LevelRecord& stored = MemberStatusStore.levelRecords[member];
  const LevelRecord bonus = BonusRecord(MemberStatusStore.statusBonus[member]);
  const int32_t steps = members[member].equipEffects[kEffectMaxHpSteps];
  const float maxHp = Capped(stored.maxHp + bonus.maxHp + (steps != 0 ? 10.0f * static_cast<float>(steps) : 0.0f));
  switch (index) {
    case 0: return static_cast<float>(stored.level < kMaxLevel ? stored.level : kMaxLevel);
    case 1:
      // Reading the maximum settles the stored HP under it.
      if (stored.hp > maxHp) stored.hp = maxHp;
      if (stored.hp > kPartyParamCap) stored.hp = kPartyParamCap;
      return maxHp;
    case 2: return Capped(stored.hp + bonus.hp);
    case 7:
    case 31: return Capped(stored.strength + bonus.strength);
    case 8:
    case 32: return Capped(stored.defence + bonus.defence);
    case 13: return Capped(GetEquipStr(member));
    case 14: return Capped(GetEquipDef(member));
    case 19: return Capped(GetPartyMemberParam(member, 13) + GetPartyMemberParam(member, 7));
    case 20: return Capped(GetPartyMemberParam(member, 14) + GetPartyMemberParam(member, 8));
    case 25: return stored.experience;
    case 30: return maxHp;
    default: return 0.0f;
  }
}
