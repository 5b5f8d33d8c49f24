// The object factory: placed objects by their type code.
#pragma once

#include <cstdint>

class CCharMgr;

// 1 to 8 playable characters; 257 to 280 field objects; 0x100000 plus a
// monster number 0x01 to 0xbf monsters and bosses; anything else a plain
// character.
using ObjectTypeCode = uint32_t;

constexpr ObjectTypeCode kMonsterCodeBase = 0x100000;
constexpr ObjectTypeCode kLeverCode = 257;

// The new object, constructed in the object array but not yet initialised
// (its placer calls Init); null when the array is full or the arena out.
CCharMgr* ObjectFactory(ObjectTypeCode code);
