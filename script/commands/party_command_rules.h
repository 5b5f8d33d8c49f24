// What the party, item and flag commands of the event scripts share: the
// member numbers they may index and the party-character slots they find by
// name.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/sys/byte_order.h"
#include "core/table/char_table.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

// A member outside 0 to 9 never indexes the member tables.
inline bool IsMemberNumber(int32_t m) { return m >= 0 && m < kPartyMemberCount; }

// The party-character slot holds the name.
inline bool PartySlotNamed(const CGame& game, int32_t slot, const char* name) {
  const auto* entry = reinterpret_cast<const char*>(game.partyChars.entries[slot].params);
  return strnlen(name, kPcParamBytes) < kPcParamBytes && std::strncmp(entry, name, kPcParamBytes) == 0;
}

