// A request for an effect tied to a character: the action and event
// scripts, monsters, bosses, skill level-ups and warp points fill one and
// hand it to GameMain::PlayCharEffect, which derives the effect's side,
// attack attributes and hit class and places it by the owner's facing.
#pragma once

#include <cstdint>

class CCharMgr;
struct Mat44;
struct Vec4;

// Request flags.
enum : uint32_t {
  kCharFxGrade1 = 0x1,
  kCharFxClass8 = 0x2,
  kCharFxParamFF = 0x4,
  kCharFxClass5 = 0x8,
  kCharFxClassFlag = 0x10,
  kCharFxGrade2 = 0x20,
  kCharFxGrade3 = 0x40,
  kCharFxGrade4 = 0x80,
  kCharFxMinor = 0x100,  // class 5, parameter 0xFE
  kCharFxPartyA = 0x200,  // with side bit 0 these add kCharFxParamFF
  kCharFxPartyB = 0x400,
  kCharFxParamFD = 0x800,
  kCharFxClearAll = 0x10000,   // clears every flag when the request has an owner
  kCharFxOwnSide = 0x100000,   // the side is the owner's own
};

struct CharEffectRequest {
  CCharMgr* owner;    // null: placed at the controlled character, with no attacker
  uint32_t effectId;
  uint8_t side;       // target mask: 1 party, 2 kind-2 objects, 4 monsters
  uint32_t flags;
  uint32_t classBits;  // bits 12 and up go into the class flags byte
  Vec4* offset;        // from the owner; turned in place with the facing
  const Vec4* position;  // handed to the effect library; null the origin
  const Vec4* place;     // when set, the effect's matrix is moved here at the end
  const Mat44* node;     // a model node's matrix to follow: no facing, no owner position
  const Mat44* attachData;  // the library's second attachment, passed on
  float tilt;       // about x, radians; 0 none
  float yawOffset;  // added to the owner's facing
  int32_t power;
  float valueA;
  float valueB;  // times the attack speed factor for party owners
  // The characters the effect's hits are owned by, or null; kept in the
  // request only (the hit info's 32-bit words cannot hold them).
  CCharMgr* hitOwner;
  CCharMgr* hitOwner2;
  uint32_t attributes;  // 0x10000000 makes the side 7
  int32_t attachMode;   // 1 and 3 take other yaws, 2 no facing; others the facing
  int16_t valueE;
  int16_t valueF;
  float valueG;
};
