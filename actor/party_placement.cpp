// Party placement: members stand near the leader, clear of walls, other
// characters and exits, on the ground and facing where the leader faces;
// and the reset of objects chosen by their kind bits.
#include <cmath>
#include <cstring>

#include "actor/arrange_base.h"
#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "field/group_obj.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

// A character is parked by setting x to -100000, with y and z at 0.
constexpr float kParkX = -100000.0f;
constexpr float kQuarterTurn = 0.7854f;
constexpr float kFirstScale = 1.5f;
constexpr float kLastScale = 0.01f;

// Placement's collision groups: 0x1, 0x2 "@CT_", 0x4, 0x10, 0x40, 0x400
// "@LA_" and 0x800.
constexpr uint32_t kPlaceMask = 0xC57;
constexpr uint32_t kGroupCT = 0x2;
constexpr uint32_t kGroupLA = 0x400;
constexpr uint32_t kPathMask = 0x840;  // from where the character stands
constexpr uint32_t kStatePassCT = 0x1000;
constexpr uint32_t kActPassCT = 0x800000;
constexpr uint32_t kActBusy = 0x20;

// ResetCharPosition takes these action bits in the same word as the kind bits: the low byte
// selects characters, the bits from 0x100 up say what happens to them. For example 0x502 sends
// characters of kind bit 0x2 home (0x100) and puts them in the wait animation (0x400).
constexpr uint32_t kResetHome = 0x100;
constexpr uint32_t kResetRefill = 0x200;
constexpr uint32_t kResetWait = 0x400;
constexpr uint32_t kResetPark = 0x800;
constexpr uint32_t kResetParkFallen = 0x1000;

// Used after a character is moved by hand, so that no push, drive or velocity left from the old
// place carries on at the new one.
void ClearMotionVectors(CCharMgr& c) {
  CharMotion& m = c.motion;
  m.moveVector = m.lastMoveVector = m.pushVector = m.extraVelocity = m.driveVector = m.controlVector = Vec4{};
}

// Starts from every placement group and takes out those this character may pass, so the later
// tests do not reject a spot because of them.
uint32_t PlacementMask(CCharMgr& c, const GameMain& scene) {
  uint32_t mask = kPlaceMask;
  if ((c.motion.stateBits & kStatePassCT) != 0 || (c.GetActFlags() & kActPassCT) != 0) mask &= ~kGroupCT;
  if (c.status.sizeClass < 0 || (c.kind == 1 && scene.ActiveFieldItem == kFieldItemShrink)) mask &= ~kGroupLA;
  return mask;
}

Vec4 Add(const Vec4& a, const Vec4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
// The result is a direction, so w is 0, while Add keeps the w of its first argument.
Vec4 Sub(const Vec4& a, const Vec4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

// Turns x and y about the vertical axis and leaves z and w alone; a positive angle turns +x toward
// +y.
Vec4 TurnZ(const Vec4& v, float a) {
  const float c = std::cos(a);
  const float s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z, v.w};
}

}  // namespace

// Tries points along the offset from far to near, drops the accepted one onto the floor and moves
// the character there. The trail and motion are reset before the leader test, so the leader loses
// them too but keeps its position.
void GameMain::PlacePartyMember(int32_t standUp, CCharMgr* character, int32_t /*unused*/, int32_t /*slot*/,
                                const Vec4* target, const Vec4* offset, Vec4* out) {
  if (character == nullptr || target == nullptr || offset == nullptr) return;
  CCharMgr& c = *character;
  if (CPlayer* p = AsPlayer(&c)) p->ResetFollowPoint();
  ClearMotionVectors(c);
  const uint32_t mask = PlacementMask(c, *this);
  CCharMgr* leader = game->ControlledCharacter;
  if (&c == leader) {
    if (out != nullptr) *out = *target;
    return;
  }

  const Vec4 here = *c.GetPos();
  // The first test keeps walls from standing between the target and the spot, the second does the
  // same from where the character is now, with fewer groups. The others check the room at the spot
  // itself: map, characters, entry points and group objects.
  auto rejected = [&](const Vec4& spot) {
    const Vec4 fromTarget = Sub(spot, *target);
    const Vec4 fromHere = Sub(spot, here);
    return TestMapCollision(target, &fromTarget, nullptr, nullptr, mask, nullptr) != 0 ||
           TestMapCollision(&here, &fromHere, nullptr, nullptr, kPathMask, nullptr) != 0 ||
           MapHitSphere(&spot, c.motion.mapCollisionSize, nullptr, mask, nullptr, nullptr) != 0 ||
           c.ContactStep(0x30, 1, &fromHere, 0xE, 0, nullptr, 0) != 0 || c.CheckEntryPointsLeader(&spot) != 0 ||
           GroupObjHitTest(&c, &spot) != 0;
  };
  // If every try is rejected the member ends up on the target itself, so placement always yields a
  // position.
  Vec4 spot = *target;
  // The scale halves from 1.5 through 0.75 and 0.375 to about 0.0117, which makes eight tries; the
  // next, 0.0059, is below the limit.
  for (float s = kFirstScale; s >= kLastScale; s *= 0.5f) {
    const Vec4 tried = Add(*target, Vec4{offset->x * s, offset->y * s, offset->z * s, 0.0f});
    if (!rejected(tried)) {
      spot = tried;
      break;
    }
  }

  const Vec4 down{0.0f, 0.0f, -1000.0f, 0.0f};
  Vec4 hit{};
  // With no floor within 1000 units below, the spot keeps its height and the grounded flag is left
  // as it was.
  if (TestMapCollision(&spot, &down, &hit, nullptr, mask, nullptr) != 0) {
    const float ground = GetGroundHeight(&hit);
    const float leaderZ = leader != nullptr ? leader->GetPos()->z : hit.z;
    spot.x = hit.x;
    spot.y = hit.y;
    // With hit.z 2 and ground 6, a leader at 5 gives z 5 and leaves grounded alone; a leader at 7
    // fails the test, so z becomes 2.1 and the member is grounded.
    if (leader != nullptr && ground > hit.z && hit.z <= leaderZ && leaderZ <= ground) {
      // The leader stands on a floor above the one found: stand beside it.
      spot.z = leaderZ;
    } else {
      spot.z = hit.z + 0.1f;
      c.motion.grounded = 1;
    }
  }
  spot.w = 1.0f;
  c.SetPosV(&spot);
  if (leader != nullptr) c.motion.yaw = c.motion.drawYaw = leader->motion.yaw;
  if (standUp != 0) c.ChangeAnimationByName("ANI_OKIAGARI", -1, 1);
  if (out != nullptr) *out = spot;
}

void GameMain::ResetPartyPositions(int32_t skipBusy) {
  CCharMgr* leader = game->ControlledCharacter;
  if (leader != nullptr) {
    Vec4 target = *leader->GetPos();
    // Raised so that the line tests and the downward probe start above the floor the leader stands
    // on.
    target.z += 1.0f;
    const float yaw = leader->motion.yaw;
    for (int32_t s = 0; s < kActivePartySlots; ++s) {
      const int32_t member = ActiveParty[s];
      CCharMgr* c = member >= 0 && member < kPartyMemberCount ? game->partyChars.entries[member].character : nullptr;
      if (c == nullptr || (skipBusy != 0 && (c->GetActFlags() & kActBusy) != 0)) continue;
      const float turn = s == 1 ? kQuarterTurn : (s == 2 ? -kQuarterTurn : 0.0f);
      // At yaw 0, slot 1 gets about (-0.71, 0.71, 1) and slot 2 (0.71, 0.71, 1), so the two stand
      // 45 degrees to either side of the line the other slots use.
      const Vec4 offset = TurnZ(Vec4{0.0f, 1.0f, 1.0f, 0.0f}, -yaw + turn);
      // skipBusy doubles as the stand-up flag: a reset that passes over busy members also plays
      // the animation on those it moves.
      PlacePartyMember(skipBusy, c, 0, s, &target, &offset, nullptr);
    }
  }
  // Runs over the whole roster, not just the active slots, and also when there is no leader.
  for (PartyCharacterSlot& entry : game->partyChars.entries) {
    if (CCharMgr* c = entry.character) {
      c->xform.lookTarget = nullptr;
      c->xform.partnerNode = nullptr;
    }
  }
}

int32_t GameMain::ResetCharPosition(uint32_t mask) {
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CCharMgr* c = AsCharMgr(GetArrangeObject(i));
    if (c == nullptr || (c->kind & 0xFF) == 0 || (c->kind & mask & 0xFF) == 0) continue;
    // Characters with kind bit 0 are never moved here, though the refill and wait steps below
    // still apply to them.
    if ((c->kind & 1) == 0) {
      if ((mask & kResetHome) != 0) {
        c->SetPosV(&c->position);  // the placed position
        ClearMotionVectors(*c);
      }
      // Comes after the home step, so parking wins when both are asked for.
      if ((mask & kResetPark) != 0 || ((mask & kResetParkFallen) != 0 && c->GetParam(2) < 1.0f)) {
        c->SetPos(kParkX, 0.0f, 0.0f);
        ClearMotionVectors(*c);
      }
    }
    if ((mask & kResetRefill) != 0) {
      if (c->GetParam(2) < 1.0f) SetCharAtariFlags(c, 0x1);
      c->SetParamFloat(1, c->GetParam(1));
      std::memset(c->status.bonus, 0, sizeof c->status.bonus);
      c->motion.deathTimer = 0.0f;
      c->motion.deathFade = 1.0f;
    }
    if ((mask & kResetWait) != 0) {
      c->objFlags.objectFlags = 0;
      c->ChangeAnimationByName("ANI_WAIT", -1, 1);
      ClearMotionVectors(*c);
    }
  }
  return 1;
}
