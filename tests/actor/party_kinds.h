// Party members whose characters can be made: each member m gets the
// definition "pcm" of kind m + 1, a status record (HP 100 at level 1 to
// 1090 at 99) and a loaded status entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/table/char_table.h"
#include "field/party_char.h"
#include "game/scene/game.h"
#include "tests/actor/status_entries.h"

inline void AddPartyKinds(CGame& game, int32_t records, std::initializer_list<int32_t> members) {
  ASSERT_TRUE(game.status.Allocate(records, "status"));
  for (int32_t m : members) {
    StatusRecord& r = game.status.records[m];
    r.charId = static_cast<uint32_t>(m + 1);
    r.hpMin = 100.0f;
    r.hpMax = 1090.0f;
    r.strMin = r.defMin = 10.0f;
    r.strMax = r.defMax = 500.0f;
    r.expMin = 10.0f;
    r.expMax = 1000.0f;
    const std::string name = "pc" + std::to_string(m);
    ASSERT_NE(AddStatusEntry(name.c_str(), static_cast<uint32_t>(m + 1), 100.0f), nullptr);
    std::memcpy(game.partyChars.entries[m].params + kPcDefinitionOffset, name.c_str(), name.size());
  }
}
