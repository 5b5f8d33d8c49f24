// A party member's level word: the level less one, as the member block and
// the save keep it.
#pragma once

#include <cstdint>

#include "game/scene/game_main.h"

// Scripts and saves may give any 32-bit value: the word is worked out as the
// 32-bit word it is, never by signed arithmetic that could overflow.
inline void SetMemberLevelWord(MemberBlock& block, int32_t level) {
  block.MemberLevelWord = static_cast<uint32_t>(level) - 1u;
}
inline int32_t MemberLevelOfWord(const MemberBlock& block) { return static_cast<int32_t>(block.MemberLevelWord + 1u); }
