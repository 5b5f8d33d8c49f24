// Character information by index: what "CHRWORK[" and the AI read of a
// character. SetInfo (actor/char_props.cpp) writes by the same indices.
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/sys/byte_order.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/member_level_word.h"
#include "script/expr/script_value.h"

namespace {

constexpr uint32_t kFlagNoWeapons = 409;
constexpr float kNoTarget = 999999.0f;

float Distance(const Vec4& a, const Vec4& b) {
  Vec4 d = Vec4::Vec4XYZ(a.x - b.x, a.y - b.y, a.z - b.z);
  return d.Length3();
}

// The party member's block, or null.
MemberBlock* BlockOf(CCharMgr* c) {
  // The kind bit is tested first, so the dynamic_cast runs only for characters that carry it. A
  // null result means either no party bit, another class, or a player without a block.
  CPlayer* player = (c->kind & 1u) != 0 ? dynamic_cast<CPlayer*>(c) : nullptr;
  return player != nullptr ? player->memberBlock : nullptr;
}

// The skill of shortcut n of a party character's member, -1 without one.
int32_t ShortcutSkill(CCharMgr* c, int32_t n) {
  const GameMain* scene = GetGameMain();
  if (c->kind != 1 || scene == nullptr) return -1;
  const int32_t member = GetPartyMemberIndex(static_cast<uint32_t>(c->typeCode));
  if (member < 0 || member >= kPartyMemberCount) return -1;
  // The member index has been checked by now, but n has not: callers must keep it in range, as
  // GetInfo does by passing index - 19, which is 0 to 3.
  const int32_t slot = scene->members[member].shortcuts[n];
  return slot < 0 ? -1 : scene->GetSlotSkillId(member, slot);
}

}  // namespace

// Computes a distance once and then serves it from motion.infoDistances for as long as its bit in
// motion.frameFlag2 stays set. Nothing here clears the bit, so a cached value can lag behind a
// character that has moved since. GetInfo passes 0 to 2; any other value would take the camera
// branch and index the array with it.
float CCharMgr::InfoDistance(int32_t which) {
  const uint8_t bit = static_cast<uint8_t>(1u << which);
  if ((motion.frameFlag2 & bit) != 0) return motion.infoDistances[which];
  float d = 0.0f;
  const CGame* game = GetGame();
  if (which == 0) {
    CCharMgr* leader = game != nullptr ? game->ControlledCharacter : nullptr;
    // Without a controlled character, or when this is that character, the distance is 0. A missing
    // target below gives the opposite, the very large kNoTarget, so that it reads as far away.
    d = leader != nullptr && leader != this ? Distance(*GetPos(), *leader->GetPos()) : 0.0f;
  } else if (which == 1) {
    d = motion.target != nullptr ? Distance(*GetPos(), *motion.target->GetPos()) : kNoTarget;
  } else {
    GameMain* scene = GetGameMain();
    // Starting from the own position makes the distance come out as 0 when there is no scene to
    // ask for a look-at point.
    Vec4 at = *GetPos();
    if (scene != nullptr) scene->camera.GetLookAt(&at);
    d = Distance(*GetPos(), at);
  }
  motion.infoDistances[which] = d;
  motion.frameFlag2 |= bit;
  return d;
}

// Writes the value for one index into out. The return value does not tell whether a value was
// written: many cases fill out and still return 0, so the split between 0 and 1 has to be kept
// case by case. An index without a case, such as 37 to 40, leaves out untouched.
int CCharMgr::GetInfo(ScriptValue* out, int32_t index) {
  const bool party = (kind & 1u) != 0;
  const bool partyExactly = kind == 1;
  const bool monster = (kind & 4u) != 0;
  const AilmentState& a = motion.ailments;
  switch (index) {
    case 0: {
      const GameMain* scene = GetGameMain();
      out->SetInt(party && scene != nullptr ? GetMemberWeaponAttribute(scene->GetMemberIdOfChar(this)) : 0);
      return 1;
    }
    case 1:
      if (party) {
        const CGame* game = GetGame();
        // Reading this index can change the character: while the game flag is set, weaponDrawn is
        // cleared here and stays cleared for later readers.
        if (game != nullptr && game->flags.GetFlag(kFlagNoWeapons) != 0) motion.weaponDrawn = 0;
        out->SetInt(motion.weaponDrawn);
      } else if (monster) {
        const int32_t state = thinkState.alertState;
        // This is a range test over the alert states, so it depends on their numeric order: a
        // state inserted between the two ends counts as 1 as well.
        out->SetInt(state >= kAlertNoticed && state <= kAlertChantDone ? 1 : 0);
      }
      return 1;
    case 2: out->SetInt(motion.propByte); return 1;
    case 3: out->SetInt(motion.propWord3); return 1;
    case 4: out->SetInt((motion.stateBits & 0x80u) != 0 ? 1 : 0); return 1;
    case 5: out->SetFloat(GetParam(0)); return 1;
    case 6: out->SetFloat(GetParam(2)); return 1;
    case 7: out->SetFloat(GetParam(1)); return 1;
    case 8: out->SetInt(0); return 0;
    case 9: {
      const MemberBlock* block = party ? BlockOf(this) : nullptr;
      out->SetInt(block != nullptr ? MemberLevelOfWord(*block) : 0);
      return 0;
    }
    case 10: case 11: case 12:
      if (party) {
        float f;
        // The bonus words hold float bits, so they are copied rather than converted. The offset is
        // 9, not 10: indices 10, 11 and 12 read bonus[1], bonus[2] and bonus[3].
        std::memcpy(&f, &GetStatus()->bonus[index - 9], sizeof f);
        out->SetFloat(f);
      } else {
        out->SetInt(0);
      }
      return 1;
    case 13: case 14: out->SetInt(0); return 1;
    case 15: case 16: case 17: case 18: {
      const MemberBlock* block = partyExactly ? BlockOf(this) : nullptr;
      out->SetInt(block != nullptr ? block->equipIds[index - 15] : -1);
      return 0;
    }
    case 19: case 20: case 21: case 22: out->SetInt(ShortcutSkill(this, index - 19)); return 0;
    case 23: out->SetFloat(GetMutekiTime()); return 0;
    case 24: {
      const GameMain* scene = GetGameMain();
      // The cast makes the byte signed: a stored 0xFF reads as -1, not 255.
      out->SetInt(scene != nullptr ? static_cast<int8_t>(scene->propertyByte) : 0);
      return 0;
    }
    case 25: case 26: case 27: case 28: out->SetInt(motion.propWordA[index - 25]); return 1;
    case 29: case 30: case 31: case 32: out->SetFloat(motion.propFloat[index - 29]); return 1;
    case 33: case 34: case 35: case 36: out->SetInt(motion.propWordB[index - 33]); return 1;
    case 41: out->SetFloat(objFlags.revivePos.x); return 1;
    case 42: out->SetFloat(objFlags.revivePos.y); return 1;
    case 43: out->SetFloat(objFlags.revivePos.z); return 1;
    case 44:
      // Rising. Together with index 45 this splits the airborne state: with grounded 0, exactly
      // one of the two gives 1. A vertical speed of exactly 0 counts as falling there.
      out->SetInt(motion.grounded == 0 && motion.falling == 0 && motion.verticalSpeed > 0.0f ? 1 : 0);
      return 1;
    case 45:
      out->SetInt(motion.falling != 0 || (motion.grounded == 0 && !(motion.verticalSpeed > 0.0f)) ? 1 : 0);
      return 1;
    case 46: out->SetInt(createAttribute != 0 ? 1 : 0); return 1;
    case 47: {
      const CPlayer* player = partyExactly ? dynamic_cast<CPlayer*>(this) : nullptr;
      // The type of the value differs with the character: a float for a player, an integer 0 for
      // others.
      if (player != nullptr)
        out->SetFloat(player->guardSlowTimer);
      else
        out->SetInt(0);
      return 0;
    }
    case 48: {
      const CPlayer* player = partyExactly ? dynamic_cast<CPlayer*>(this) : nullptr;
      out->SetInt(player != nullptr ? player->dodgeCount : 0);
      return 1;
    }
    case 49: out->SetInt(motion.grounded != 0 ? 1 : 0); return 1;
    case 50: out->SetFloat(motion.verticalSpeed); return 1;
    case 51: out->SetInt(static_cast<int32_t>(motion.stateBits)); return 0;
    case 52: {
      int32_t bits = 0;
      if (monster) {
        // Attributes 24, 25 and 26 become bits 0, 1 and 2, so a monster with 24 and 26 gives 5.
        // The order of the pairs and duplicates make no difference.
        for (const AttributePair& p : GetStatus()->attrs) {
          if (p.attr >= 24 && p.attr <= 26) bits |= 1 << (p.attr - 24);
        }
      }
      out->SetInt(bits);
      return 0;
    }
    case 53: case 54: case 55: out->SetFloat(InfoDistance(index - 53)); return 0;
    case 56: {
      const CPlayer* player = party ? dynamic_cast<CPlayer*>(this) : nullptr;
      out->SetInt(player != nullptr ? player->attrOverride : 0);
      return 0;
    }
    case 57: {
      const MovementOrder& o = thinkState.order;
      // An order code of 0 means no current order, and the default code is reported in its place.
      out->SetInt(monster ? (o.code != 0 ? o.code : o.defaultCode) : 0);
      return 0;
    }
    case 58: out->SetInt(monster ? static_cast<int32_t>(thinkState.facingMode) : 0); return 0;
    case 59: out->SetInt(lastStrikerKind); return 0;
    case 60: out->SetInt(captureWord >= 0 ? 1 : 0); return 0;
    case 61: {
      const GameMain* scene = GetGameMain();
      out->SetInt(scene != nullptr ? scene->GetGroundKind(this) : 0);
      return 0;
    }
    case 62: out->SetInt(a.timers[kAilmentPoison] > 0.0f ? 1 : 0); return 0;
    case 63: out->SetInt(a.timers[kAilmentParalyze] > 0.0f ? 1 : 0); return 0;
    case 64: out->SetInt(a.timers[kAilmentMisfortune] > 0.0f ? 1 : 0); return 0;
    case 65: out->SetInt(a.timers[kAilmentCurse] > 0.0f ? 1 : 0); return 0;
    case 66: out->SetInt(a.timers[kAilmentHeavy] > 0.0f ? 1 : 0); return 0;
    case 67: out->SetInt(a.timers[kAilmentFreeze] > 0.0f ? 1 : 0); return 0;
    case 68: out->SetInt(a.timers[kAilmentFlame] > 0.0f ? 1 : 0); return 0;
    default: return 0;
  }
}
