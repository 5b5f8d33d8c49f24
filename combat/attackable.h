// Which monsters a party character may pick to attack.
#pragma once

#include <cstdint>

class CCharMgr;

// 1 when the searcher has at least 2 HP and the candidate is a living,
// unparked monster (kind bit 4; state bits without 0x2000 and 0x10) of
// target size above 0 and base defence below 9999, without act flag
// 0x40000000, with at least one enabled targetable contact entry whose
// node is a body volume marked targetable (attribute 0x100); else 0.
int32_t IsAttackableMonster(CCharMgr* searcher, CCharMgr* candidate);
