// Homing effects: acquiring a target once old enough and turning toward it
// by a bounded angle per steering step.
#include "game/effects/homing.h"

#include <algorithm>
#include <cmath>

#include "actor/char_mgr.h"
#include "core/math/math_constants.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "effect/efx_library.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

constexpr int32_t kHomingRecord = 8;
constexpr float kTurnPerRate = 0.34907f;  // 20 degrees
constexpr float kAcquireBack = 10000.0f;
constexpr float kUnplacedX = -100000.0f;
constexpr uint32_t kMonsterMask = 4;

// The way to normalise a vector for steering: false for no direction at all
// (a zero vector would give no heading, only NaNs).
bool Unit3(Vec4& v) {
  const float length = v.Length3();
  // The negated test also catches NaN. On failure the vector is left untouched.
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  v.x /= length;
  v.y /= length;
  v.z /= length;
  return true;
}

// This equals the inverse only for a unit quaternion, which is why SteerToward normalises first.
Quat Conjugate(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }

void Steer(GameMain& scene, EfxSlot* slot, bool flat) {
  if (slot == nullptr || slot->def == nullptr || slot->object == nullptr) return;
  EfxObject& o = *slot->object;
  EffectHitInfo& info = o.hitInfo;
  const HomingParams p = ReadHomingParams(*slot->def, flat ? 0.0f : 1.0f);
  float rate = p.rate;
  const float age = o.time;
  // A target is kept once found. If the search finds nothing, it is repeated on the next call.
  if (info.homingTarget == nullptr && age >= p.start) {
    // Puts the next steering age far in the past so that the first turn happens in this same call:
    // at age 10 it becomes -9990.
    info.nextSteerAge = age - kAcquireBack;
    if ((info.side & 1) != 0) {
      info.homingTarget = scene.GetLeaderChar();
    } else if ((info.side & 4) != 0 && o.position.x > kUnplacedX && o.prevPosition.x > kUnplacedX) {
      // The search direction comes from the last movement, so both positions must be placed; an
      // unplaced one would give a meaningless heading.
      const float heading = CalcAngle2D(o.position.x - o.prevPosition.x, o.position.y - o.prevPosition.y) + kPi;
      CArrangeBase* found = flat ? scene.FindTargetInAngles(&o.position, heading, 30.0f, 0.0f, 1.0f, kMonsterMask, 0, 1)
                                 : scene.FindTargetInAngles(&o.position, heading, 90.0f, -30.0f, -90.0f, kMonsterMask,
                                                            0, 1);
      info.homingTarget = AsCharMgr(found);
    }
    // The rate is local, so the extra turn applies just to the call that acquires the target: rate
    // 1, extra 0.5 and count 4 give 3.
    if (p.count > 0) rate += static_cast<float>(p.count) * p.extraRate;
  }
  // The comparison is strict: after a step at age 10 with interval 1, the next one needs an age
  // above 11. With interval 0 the age merely has to have advanced.
  if (info.homingTarget == nullptr || !(age < p.end) || !(age > info.nextSteerAge)) return;
  info.nextSteerAge = age + p.interval;
  Vec4 target = *info.homingTarget->GetPos();
  if (flat)
    target.z = 0.0f;
  else
    target.z += 1.0f;
  SteerToward(o, target, rate, flat ? SteerMode::kFlat : SteerMode::kSpace);
}

}  // namespace

HomingParams ReadHomingParams(const EfxDef& def, float defaultInterval) {
  HomingParams p;
  p.interval = defaultInterval;
  for (const EfxEventEntry& e : def.events) {
    if (e.kind != kHomingRecord) continue;
    switch (e.param) {
      case 3:
        // Records store hundredths: an id of 150 gives rate 1.5, about 30 degrees a step.
        p.rate = static_cast<float>(e.id) * 0.01f;
        p.start = static_cast<float>(e.count);
        break;
      case 4:
        p.interval = static_cast<float>(e.id);
        p.end = static_cast<float>(e.count);
        break;
      case 10:
        p.extraRate = static_cast<float>(e.id) * 0.01f;
        p.count = e.count;
        break;
      default:
        break;
    }
  }
  return p;
}

bool SteerToward(EfxObject& o, const Vec4& target, float rate, SteerMode mode) {
  const bool space = mode == SteerMode::kSpace;
  Mat44 orientation = o.base;
  if (space) {
    // Translation and scale are removed so that a pure rotation goes into the quaternion. A row of
    // zero length stays zero instead of dividing by zero.
    orientation.m[12] = orientation.m[13] = orientation.m[14] = 0.0f;
    for (int row = 0; row < 3; ++row) {
      float* r = &orientation.m[4 * row];
      const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
      const float f = length > 0.0f ? 1.0f / length : 0.0f;
      r[0] *= f;
      r[1] *= f;
      r[2] *= f;
    }
  }
  Quat q;
  QuatFromMat(q, orientation, -1);
  q.Normalize();

  Vec4 d = target.Sub(o.position);
  if (!space) d.z = 0.0f;
  if (!Unit3(d)) return false;
  Quat turned;
  // Multiplying by q and then its conjugate rotates the direction by the base orientation. The 1
  // in w affects only the result's w, which is overwritten below.
  QuatMul(turned, q, Quat{d.x, d.y, d.z, 1.0f});
  QuatMul(turned, turned, Conjugate(q));
  d = {turned.x, turned.y, turned.z, 1.0f};

  Vec4 velocity = o.velocity;
  // Decides which speed is kept: a velocity of (3, 0, 4) flies on at 5 in kFlat but at 3 in
  // kFlatReturn.
  if (mode == SteerMode::kFlatReturn) velocity.z = 0.0f;
  const float speed = velocity.Length3();
  Vec4 vn = o.velocity;
  if (!space) vn.z = 0.0f;
  if (!Unit3(vn)) return false;
  vn.w = 1.0f;

  const float c = vn.x * d.x + vn.y * d.y + vn.z * d.z;
  float limit = rate * kTurnPerRate;
  const float chord = std::sqrt(vn.DistSq3(d));
  // Within about 0.8 degrees the target direction is taken as it is. This also keeps the division
  // by the chord away from zero.
  if (c < 0.9999f) {
    if (c < -0.99f) {
      // Nearly straight behind: fixed turns, whichever side.
      d = vn;
      if (space) limit = std::clamp(limit, -kPi, kPi);
      // Turning a vertical heading about z would leave it unchanged, so it is tipped about x.
      if (space && std::fabs(vn.x) + std::fabs(vn.y) < 0.0001f)
        d.RotateX(limit);
      else
        d.RotateZ(limit);
    } else {
      const float a = std::acos(c);
      if (a > limit) {
        // t is where the chord from vn to d meets the direction turned by
        // the limit, so the point is taken on the chord itself: a spherical
        // blend of the two would turn past the limit for wide angles.
        const float t = std::sin(limit) / std::sin((kPi - a) * 0.5f + a - limit) / chord;
        // For a 90 degree angle and a 20 degree limit, t is about 0.267, which gives the point
        // (0.733, 0.267), exactly 20 degrees round. It lies inside the unit sphere, so the result
        // must be normalised again.
        d = vn.Add(d.Sub(vn).Scale(t));
      }
    }
  }
  if (!space) d.z = 0.0f;
  if (!Unit3(d)) return false;

  // The effect is written from here on, after the last return of false. The acceleration keeps its
  // size and is turned along with the velocity.
  const float accel = o.acceleration.Length3();
  o.velocity = {d.x * speed, d.y * speed, d.z * speed, o.velocity.w};
  o.acceleration = {d.x * accel, d.y * accel, d.z * accel, o.acceleration.w};
  if (!space) o.velocity.z = o.acceleration.z = 0.0f;

  Vec4& angles = o.rotation;
  // A vertical heading has no direction on the ground, so only the x angle is derived.
  if (d.x == 0.0f && d.y == 0.0f) {
    angles.x = -(CalcAngle2D(d.z, d.y) + kPi);
    angles.y = angles.z = 0.0f;
  } else if (space) {
    angles.z = CalcAngle2D(d.x, d.y) - kPi;
    // The z turn is applied to d before the x angle is read from it. This alters d, so the
    // velocity has to be stored beforehand.
    d.RotateZ(angles.z);
    angles.x = -(CalcAngle2D(d.z, d.y) + kPi);
    angles.y = 0.0f;
  } else {
    angles.z = -(CalcAngle2D(d.y, d.x) - kPi * 0.5f);
    d.RotateZ(angles.z - kPi * 0.5f);
    angles.x = -(CalcAngle2D(d.z, d.y) + kPi);
    angles.y = 0.0f;
  }
  return true;
}

void GameMain::SteerHoming(EfxSlot* slot) { Steer(*this, slot, false); }
void GameMain::SteerHomingFlat(EfxSlot* slot) { Steer(*this, slot, true); }
