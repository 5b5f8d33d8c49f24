// Awarding experience: what the engine messages need of the experience
// rules, which complete it.
#include "actor/char_mgr.h"
#include "shell/game.h"
#include "shell/game_main.h"

namespace {

CCharMgr* MemberChar(const CGame* game, int32_t member) {
  return game != nullptr && member >= 0 && member < kPartyMemberCount ? game->partyChars.entries[member].character
                                                                       : nullptr;
}

}  // namespace

void GameMain::AwardExp(const CharStatus* reward, int32_t, int32_t member) {
  if (reward == nullptr) return;
  const int32_t first = member < 0 ? 0 : member;
  const int32_t last = member < 0 ? 5 : member;
  for (int32_t m = first; m <= last; ++m)
    if (CCharMgr* character = MemberChar(game, m)) character->status.experience += reward->experience;
}
