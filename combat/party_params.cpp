#include "combat/party_params.h"

#include "shell/game_main.h"

float GetPartyMemberParam(int32_t member, int32_t index) {
  const GameMain* scene = GetGameMain();
  if (scene == nullptr || member < 0 || member >= kPartyMemberCount) return 0.0f;
  const LevelRecord& r = scene->levelRecords[member];
  switch (index) {
    case 0:
      return static_cast<float>(r.level);
    case 1:
      return r.maxHp;
    case 2:
      return r.hp;
    default:
      return 0.0f;
  }
}
