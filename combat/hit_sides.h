// The side a character of a hit stands on, by its kind word: null is
// neither.
#pragma once

#include "actor/char_mgr.h"

inline bool IsParty(const CCharMgr* c) { return c != nullptr && c->kind == 1; }
inline bool IsMonster(const CCharMgr* c) { return c != nullptr && (c->kind & 4) != 0; }
