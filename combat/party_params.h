// A party member's parameters read without its character: the table of
// CCharMgr::GetParam over the member's stored status block.
#pragma once

#include <cstdint>

// Index 0 the level, 1 the maximum HP, 2 the HP; 0 for other indices, for a
// member outside 0..9 and outside play.
float GetPartyMemberParam(int32_t member, int32_t index);
