/*
 * Turns a type code into a new object of the class that belongs to it. ObjectFactory tries the
 * playable and field codes in its switch first, then passes codes in the monster range to
 * MakeMonster with the base taken off, and builds a plain CCharMgr for what is left. The result
 * comes back as a CCharMgr pointer whatever its class, and except for the lever its Init is still
 * to be called.
 */
#include "actor/object_factory.h"

#include "combat/playable.h"
#include "enemy/monster_classes.h"
#include "field/field_objects.h"

namespace {

// The last number, inclusive, that is sent to MakeMonster: 0x1000bf is a monster, 0x1000c0 a plain
// character.
constexpr uint32_t kLastMonsterNumber = 0xbf;

// Takes the number without the base. Numbers that share a class are listed on one line; a new
// class needs its own case here, or its number falls to the default.
CCharMgr* MakeMonster(uint32_t number) {
  switch (number) {
    case 0x0c: case 0x30: return new CMonsE0103();
    case 0x10: case 0x15: return new CMonsE0114();
    case 0x12: return new CMonsE0152();
    case 0x1a: case 0x2b: return new CMonsE0205();
    case 0x1c: return new CMonsE0208();
    case 0x1d: return new CMonsE0209();
    case 0x1f: return new CMonsE0211();
    case 0x20: return new CMonsE0303();
    case 0x25: return new CMonsE0403();
    case 0x2d: return new CMonsE0601();
    case 0x34: return new CMonsE0950();
    case 0x35: return new CMonsE0960();
    case 0x43: return new CMonsE5100();
    case 0x4b: return new CMonsE5202();
    case 0x4e: return new CMonsE5250();
    case 0x51: case 0x76: return new CMonsE5300();
    case 0x53: case 0x69: case 0x6e: return new CMonsE5302();
    case 0x55: case 0x58: case 0x59: return new CMonsE5306();
    case 0x56: return new CMonsE5320();
    case 0x57: return new CMonsE5321();
    case 0x5f: return new CMonsE5453();
    case 0x64: return new CMonsE5600();
    case 0x67: return new CMonsE5603();
    case 0x6a: return new CMonsE5610();
    case 0x6b: return new CMonsE5650();
    case 0x72: return new CMonsE5851();
    case 0x7d: case 0x7e: case 0x7f: return new CMonsE700X();
    case 0x80: return new CMonsE7007();
    case 0x81: return new CMonsB000();
    case 0x82: return new CMonsB001();
    case 0x83: return new CMonsB002();
    case 0x84: return new CMonsB003();
    case 0x85: return new CMonsB0032();
    case 0x86: return new CMonsB0033();
    case 0x88: return new CMonsB004();
    case 0x89: return new CMonsB0042();
    case 0x8a: return new CMonsB005();
    case 0x8b: return new CMonsB006();
    case 0x8c: return new CMonsB007();
    case 0x8d: return new CMonsB008();
    case 0x8e: return new CMonsB050();
    case 0x8f: case 0x90: case 0x91: case 0x92: case 0x93: return new CMonsB051();
    case 0x94: return new CMonsB052();
    case 0x95: return new CMonsB053();
    case 0x96: return new CMonsB054();
    case 0x97: return new CMonsB055();
    case 0x98: return new CMonsB056();
    case 0x99: return new CMonsB057();
    case 0x9a: return new CMonsB099();
    case 0x9b: case 0x9e: return new CMonsB900();
    case 0x9c: return new CMonsB901();
    case 0xa2: return new CMonsE7009();
    default: return new CMonsSAI();  // a monster of its rule table alone
  }
}

}  // namespace

CCharMgr* ObjectFactory(ObjectTypeCode code) {
  switch (code) {
    case 1: return new CVaro();
    case 2: return new CBrum();
    case 3: return new CMiren();
    case 4: return new CHuld();
    case 5: return new CLudmerra();
    case 6: return new CVantile();
    case 7: case 8: return new CPell();
    case kLeverCode: {
      // The only class the factory initialises.
      CLever* lever = new CLever();
      // The qualified name calls CLever's own Init without virtual dispatch. The test before it
      // matters because creation can give null.
      if (lever != nullptr) lever->CLever::Init();
      return lever;
    }
    case 258: return new CLeverD();
    case 259: return new CSwitchS();
    case 260: return new CBoxP();
    // 261 and 262 have no case, nor do 272 to 276, 278 and 279, so these codes end as plain
    // characters.
    case 263: return new CBasicObj();
    case 264: return new CHagitoriObj_BreakVer();
    case 265: return new CBreakObj();
    case 266: return new CWarpPt();
    case 267: return new CMemoryPt();
    case 268: return new CObjFSwitch();
    case 269: return new CObjTBox();
    case 270: return new CObjDoor();
    case 271: return new CEventAtariObj();
    case 277: return new CEventCheckObj();
    case 280: return new CLightObj();
    default: break;
  }
  // The lower bound is exclusive, so the bare base code is no monster. 0x100081 becomes 0x81 and
  // gives CMonsB000.
  if (code > kMonsterCodeBase && code <= kMonsterCodeBase + kLastMonsterNumber) return MakeMonster(code - kMonsterCodeBase);
  return new CCharMgr();
}
