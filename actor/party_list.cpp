// The party list's entry exchange, the member blocks' copy of their
// characters' live state, and the party character of a character.
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

void GameMain::SetPartyListEntry(int32_t oldCode, int32_t newCode) {
  int32_t target = -1;
  int32_t source = -1;
  for (int32_t i = 0; i < kPartyListEntries; ++i) {
    const int32_t code = PartyOrder[i];
    if (target < 0 && (oldCode < 1 ? code < 1 : code == oldCode)) target = i;
    if (source < 0 && newCode >= 1 && code == newCode) source = i;
  }
  if (target < 0) return;
  // A code that stands already swaps places, so the list never holds one
  // twice.
  if (source >= 0) PartyOrder[source] = PartyOrder[target];
  PartyOrder[target] = newCode;
}

void GameMain::StorePartyMemberState() {
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    const CCharMgr* c = game->partyChars.entries[m].character;
    if (c == nullptr) continue;
    MemberBlock& block = members[m];
    static_assert(sizeof c->motion.ailments == sizeof block.ailments);
    std::memcpy(block.ailments, &c->motion.ailments, sizeof block.ailments);
    block.storedWord = c->memberWord;
    // The HP is kept as a whole number; what does not fit the field is
    // taken as 0 or the field's largest.
    const float hp = c->status.hp;
    block.storedValue = !(hp > 0.0f) ? 0 : (hp >= 65535.0f ? 65535 : static_cast<uint16_t>(hp));
  }
}

CPlayer* AsPlayer(CCharMgr* character) {
  return character != nullptr && (character->kind & 1) != 0 ? dynamic_cast<CPlayer*>(character) : nullptr;
}
