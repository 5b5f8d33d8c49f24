// Timed game events of effects: a pull toward the effect, the companion of
// character number 5, a sound heard only near the leader and a shot that
// flies back to its thrower.
#include <algorithm>
#include <cmath>

#include "actor/arrange_base.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/playable.h"
#include "core/math/math_constants.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/sys/time.h"
#include "effect/efx_library.h"
#include "game/effects/efx_hooks.h"
#include "game/effects/homing.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/frame_step.h"

namespace {

// Event kinds EffectEventProc acts on; a call with another kind does nothing.
constexpr int32_t kPull = 1;
constexpr int32_t kCompanion = 5;
constexpr int32_t kNearSound = 8;
constexpr int32_t kReturn = 9;

constexpr float kPullFactor = 0.05f;
constexpr float kPullWeightBelow = 499.0f;
constexpr int32_t kCompanionChar = 5;
constexpr int32_t kCompanionShot = 115219;
constexpr float kCompanionShotEvery = 5.0f;
constexpr float kCompanionAttackAge = 15.0f;
// Squared, so the reach is 10 units, and it is compared with a flat distance that ignores height.
constexpr float kCompanionReachSq = 100.0f;
constexpr int32_t kEndlessLength = 0x3FFFFFFF;

// The cycle runs kFollow, kAttack, kBack, kHome and again kFollow. kPlace and kHome have no case
// of their own in Companion and share its default branch.
enum CompanionState : uint8_t { kPlace = 0, kFollow = 1, kAttack = 2, kBack = 3, kHome = 4 };

// The character the effect is bound to, when it is a placed character: the
// library keeps it as an untyped owner, so it is looked up rather than cast.
CCharMgr* BoundChar(const EfxObject& o) {
  // The owner is only compared by address and never dereferenced here, so an owner that is no
  // longer in the arrange list gives null.
  if (o.owner == nullptr) return nullptr;
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    if (object == o.owner) return AsCharMgr(object);
  }
  return nullptr;
}

Vec4 Place(const EfxObject& o) { return Vec4::Vec4XYZ(o.world.m[12], o.world.m[13], o.world.m[14]); }

// The effect stands at the place facing the yaw, from this tick on.
void SetPlacement(EfxObject& o, const Vec4& place, float yaw) {
  Mat44 m;
  MatRotationZ(m, yaw);
  m.SetTranslation(place);
  o.world = m;
  o.base = m;
}

bool IsParty(const CCharMgr& c) { return c.kind == 1; }

// Party characters and monsters are each other's enemies.
bool IsEnemyOf(const CCharMgr& self, const CCharMgr& other) {
  // Kind-2 objects are nobody's enemy by this test, neither as self nor as other.
  return (IsParty(self) && (other.kind & 0x4) != 0) || ((self.kind & 0x4) != 0 && IsParty(other));
}

// The pull's side test: bit 0 party, bit 2 monsters, bit 1 kind-2 objects.
bool OnSide(uint8_t side, uint32_t kind) {
  return ((side & 1) != 0 && kind == 1) || ((side & 4) != 0 && kind == 4) || ((side & 2) != 0 && kind == 2);
}

// b is the reach in units and c the strength in percent. With c = 100 each call pushes a target by
// 0.05, with c = 50 by 0.025, whatever its distance within the reach.
void Pull(const EfxObject& o, int32_t b, int32_t c) {
  const float rate = static_cast<float>(c) * 0.01f;
  const float reach = static_cast<float>(b);
  const Vec4& at = o.position;
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CCharMgr* target = AsCharMgr(GetArrangeObject(i));
    if (target == nullptr || !OnSide(o.hitInfo.side, target->kind)) continue;
    // Both tests are negated comparisons, so a value that is not a number also leaves the target
    // out.
    if (!(target->GetParam(2) >= 1.0f) || !(target->motion.weight < kPullWeightBelow)) continue;
    const Vec4& p = *target->GetPos();
    // The box encloses the sphere tested below, so it drops far targets cheaply without losing one
    // the sphere would take.
    if (!(std::fabs(p.x - at.x) < reach && std::fabs(p.y - at.y) < reach && std::fabs(p.z - at.z) < reach)) continue;
    if (IsParty(*target)) {
      const CPlayer* player = AsPlayer(target);
      // A party member in the middle of an action is not pulled; a party character that is not a
      // CPlayer has no phase to check and still is.
      if (player != nullptr && player->actionPhase != 0) continue;
    }
    if (!(at.DistSq3(p) < reach * reach)) continue;
    Vec4 d = at.Sub(p);
    const float length = d.Length3();
    // A character on the very centre has no way to go.
    if (!(length > 0.0f)) continue;
    d = d.Scale(rate * kPullFactor / length);
    // The push is added, not assigned, so several pulls in a tick sum up. Every early exit lies
    // before the lock, so none can leave it held.
    target->SpinLock();
    target->motion.pushVector.x += d.x;
    target->motion.pushVector.y += d.y;
    target->motion.pushVector.z += d.z;
    target->SpinUnlock();
  }
}

// Moves the companion toward the destination at twice its follow rate; the
// new place, and false when it stands on it already.
bool Advance(const EfxObject& o, const Vec4& destination, float k, Vec4& next, Vec4& direction) {
  const Vec4 place = Place(o);
  direction = destination.Sub(place);
  const float length = direction.Length3();
  // On false, next keeps what the caller put there. On true, direction has length 1, which the
  // caller needs for its overshoot test.
  if (!(length > 0.0f)) return false;
  direction = direction.Scale(1.0f / length);
  // The step is not cut to the distance left, so the new place may lie beyond the destination; the
  // caller detects that.
  next = place.Add(direction.Scale(k * 2.0f));
  return true;
}

void Companion(GameMain& scene, EfxSlot* slot, int32_t b) {
  EfxObject& o = *slot->object;
  EffectHitInfo& info = o.hitInfo;
  CLudmerra* owner = dynamic_cast<CLudmerra*>(BoundChar(o));
  if (owner == nullptr || owner->typeCode != kCompanionChar) return;
  const float speed = o.timeScale != nullptr ? *o.timeScale : 1.0f;
  // The share of the gap closed per call: 0.3 at normal speed and a frame step of 1. With home 10
  // units away, the companion moves 3 units, then 2.1.
  const float k = speed * 0.3f * static_cast<float>(GetFrameStep());
  const Vec4& ownerAt = *owner->GetPos();
  const float facing = owner->motion.yaw;

  Vec4 offset = Vec4::Vec4XYZ(b == 0 ? 1.0f : -1.0f, 0.0f, 2.0f);
  // A b other than 0 and 1 hovers centred above the owner, but only while following; in the other
  // states it uses the left-hand offset of b = 1.
  if (info.state == kFollow && b != 0 && b != 1) offset = Vec4::Vec4XYZ(0.0f, 0.0f, 2.5f);
  offset.RotateZ(-facing);
  const Vec4 home = ownerAt.Add(offset);

  Vec4 next = Place(o);
  float wanted = info.yaw;
  switch (info.state) {
    case kFollow: {
      next = Place(o).Scale(1.0f - k).Add(home.Scale(k));
      wanted = facing;
      CCharMgr* target = owner->motion.target;
      if (target != nullptr && IsEnemyOf(*owner, *target)) {
        const Vec4& t = *target->GetPos();
        wanted = CalcAngle2D(t.x - next.x, t.y - next.y) + kPi;
      }
      if (owner->shotDone == 0 && owner->shotWindow > 0 && o.time > kCompanionAttackAge) {
        Vec4 point;
        if (target != nullptr && next.DistSq2(*target->GetPos()) < kCompanionReachSq) {
          point = *target->GetPos();
          point.z = ownerAt.z + 1.0f;
        } else {
          Vec4 aside = Vec4::Vec4XYZ(0.0f, -10.0f, 1.0f);
          aside.RotateZ(-facing);
          point = ownerAt.Add(aside);
        }
        // The point is kept in the hit info because the flight lasts several ticks. It is fixed
        // here, so the companion does not chase a target that moves on.
        info.attackPoint[0] = point.x;
        info.attackPoint[1] = point.y;
        info.attackPoint[2] = point.z;
        info.state = kAttack;
        // Using up the window keeps the next tick, or another companion of the same owner, from
        // starting a second attack on it.
        owner->shotWindow = 0;
        owner->shotDone = 2;
      }
      break;
    }
    case kAttack:
    case kBack: {
      const Vec4 point = Vec4::Vec4XYZ(info.attackPoint[0], info.attackPoint[1], info.attackPoint[2]);
      // Home is worked out anew from the owner on each call, so the way back follows an owner who
      // moves.
      const Vec4 destination = info.state == kAttack ? point : home;
      Vec4 direction;
      if (!Advance(o, destination, k, next, direction)) {
        info.state = info.state == kAttack ? kBack : kHome;
        return;
      }
      wanted = CalcAngle2D(direction.x, direction.y) + kPi;
      if (info.state == kAttack) {
        // Fires when the age passes a multiple of 5: from 14.8 to 15.2 the floors go from 2 to 3.
        // A step over several multiples still gives one shot.
        const bool crossed = std::floor(o.time / kCompanionShotEvery) > std::floor(o.prevTime / kCompanionShotEvery) ||
                             (o.prevTime < 0.0f && o.time >= 0.0f);
        if (crossed && scene.game != nullptr) {
          const Vec4 origin{};
          EfxCreateChild(&scene.game->efx, kCompanionShot, &origin, nullptr, nullptr, nullptr, 0.0f, &o.hitInfo,
                         static_cast<int32_t>(sizeof(EffectHitInfo)), slot, 0, o.timeScale, o.owner);
        }
      }
      // A negative product means the step went past the destination: with 0.4 left and a step of
      // 0.6, left points 0.2 backwards. The overshot place is still used for this tick.
      const Vec4 left = destination.Sub(next);
      if (left.x * direction.x + left.y * direction.y + left.z * direction.z < 0.0f)
        info.state = info.state == kAttack ? kBack : kHome;
      break;
    }
    default:
      // Without the endless length the state never becomes kFollow, and the effect is simply put
      // at home on each call.
      if (slot->def->length == kEndlessLength) info.state = kFollow;
      info.yaw = facing;
      SetPlacement(o, home, facing);
      return;
  }
  // The difference is wrapped before it is scaled, so a turn across the end of the angle range
  // goes the short way round.
  info.yaw = WrapAngle(info.yaw + WrapAngle(wanted - info.yaw) * k);
  SetPlacement(o, next, info.yaw);
}

void NearSound(GameMain& scene, EfxObject& o, int32_t b, int32_t c) {
  EffectHitInfo& info = o.hitInfo;
  if (info.state != 0) return;
  // Set before the checks, so the effect gets one chance: if the leader is missing or too far away
  // now, a later event does not play the sound.
  info.state = 1;
  CCharMgr* leader = scene.GetLeaderChar();
  if (leader == nullptr || scene.game == nullptr) return;
  const float reach = static_cast<float>(b);
  if (o.position.DistSq3(*leader->GetPos()) < reach * reach)
    scene.game->soundTable.PlaySEOrVoiceAt(c, &o.position.x, 100, 0, 0, 0, 1.0f, 0);
}

void ReturnToThrower(EfxSlot* slot, int32_t b, int32_t c) {
  EfxObject& o = *slot->object;
  const HomingParams p = ReadHomingParams(*slot->def, 0.0f);
  const float age = o.time;
  // Before the start age the catch test is skipped too, so a shot just leaving the thrower is not
  // caught at once.
  if (!(age >= p.start)) return;
  o.hitInfo.nextSteerAge = age - 10000.0f;
  Vec4 destination;
  if (o.attachA != nullptr) {
    o.attachA->GetTranslation(destination);
  } else if (CCharMgr* thrower = BoundChar(o)) {
    destination = *thrower->GetPos();
  } else {
    return;  // nowhere to return to: it flies on unsteered
  }
  float rate = p.rate;
  // The age since the start, rounded to the nearest whole and capped at count, times extraRate.
  // With start 10, age 14.6 and count 3, 5 is capped to 3.
  if (p.count > 0)
    rate += static_cast<float>(std::min(static_cast<int32_t>(std::floor(age - p.start + 0.5f)), p.count)) *
            p.extraRate;
  if (age < p.end && age > o.hitInfo.nextSteerAge) {
    o.hitInfo.nextSteerAge = age + p.interval;
    const float dz = destination.z - o.position.z;
    // Height is closed separately, by c percent of the gap, and only on a tick that steers.
    if (SteerToward(o, destination, rate, SteerMode::kFlatReturn))
      o.motionPosition.z += dz * static_cast<float>(c) * 0.01f;
  }

  // b is in tenths of a unit: 15 gives a radius of 1.5. With b = 0 the shot is never caught. The
  // test also runs after the end age, when steering has stopped.
  const float catchRadius = static_cast<float>(b) * 0.1f;
  if (!(catchRadius * catchRadius > 0.0f)) return;
  bool caught = o.position.DistSq3(destination) < catchRadius * catchRadius;
  if (!caught && catchRadius > o.position.z - destination.z) {
    // Passed over the thrower between two ticks: the directions from the
    // thrower to the shot before and after point apart.
    Vec4 now = Vec4::Vec4XY(o.position.x - destination.x, o.position.y - destination.y);
    Vec4 before = Vec4::Vec4XY(o.prevPosition.x - destination.x, o.prevPosition.y - destination.y);
    const float a = now.Length2(), z = before.Length2();
    // Only the sign matters; the length checks keep the division from a zero divisor.
    if (a > 0.0f && z > 0.0f) caught = (now.x * before.x + now.y * before.y) / (a * z) < 0.0f;
  }
  if (caught) {
    o.endCountdown = 0.0f;
    o.time = static_cast<float>(slot->def->length);
  }
}

}  // namespace

int32_t GameMain::EffectEventProc(EfxSlot* slot, int32_t kind, int32_t b, int32_t c) {
  // The handlers use the slot, its definition and its object without checking them again, so this
  // guard must stay ahead of the switch. What b and c mean depends on the kind.
  if (slot == nullptr || slot->def == nullptr || slot->object == nullptr) return 0;
  switch (kind) {
    case kPull: Pull(*slot->object, b, c); break;
    case kCompanion: Companion(*this, slot, b); break;
    case kNearSound: NearSound(*this, *slot->object, b, c); break;
    case kReturn: ReturnToThrower(slot, b, c); break;
    default: break;
  }
  return 0;
}
