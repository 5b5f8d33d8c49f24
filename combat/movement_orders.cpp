// The movement orders of engaged monsters: the chase trail, the twelve
// orders with their end conditions, the steering toward the target yaw and
// the slow-down on arrival.
#include <algorithm>
#include <cmath>

#include "actor/move_common.h"
#include "combat/think_step.h"
#include "core/math/math_constants.h"
#include "core/table/number.h"
#include "enemy/core/monster.h"
#include "platform/crt.h"
#include "shell/frame_step.h"

namespace {

// Both intervals are compared with the monster's own think phase, so monsters with different
// phases do their sight tests on different updates.
constexpr uint32_t kTrailEvery = 30;
constexpr uint32_t kClearTrailEvery = 5;
// Squared distance at which a waypoint counts as reached.
constexpr float kReachedSq = 0.57f;
constexpr float kFaceDoneAngle = 0.08727f;  // 5 degrees
constexpr float kTurnDoneAngle = 0.017453f;  // 1 degree
constexpr float kSteerSnap = 0.17453f;      // 10 degrees
constexpr float kCircleStep = 20.0f;        // degrees per reached point
constexpr float kDegree = 0.0174533f;
constexpr float kArriveSlack = 0.75f;
constexpr uint32_t kRoamProbeMask = 0x4B;
constexpr float kParkX = -100000.0f;

float Step() { return static_cast<float>(GetFrameStep()); }

Vec4 Up(float h) { return Vec4::Vec4XYZ(0.0f, 0.0f, h); }

// The run bit is written both ways on each step, so a walk flag changed in the middle of an order
// takes effect on the next one.
void RunFromWalkFlag(CCharMgr& c) {
  if (c.thinkState.order.walkFlag == 0)
    c.motion.locomotion |= kLocoRun;
  else
    c.motion.locomotion &= ~kLocoRun;
}

// Move and turn exclude each other: this sets the first and clears the second, while Face and
// TurnTo do the reverse.
void MoveForward(CCharMgr& c) {
  RunFromWalkFlag(c);
  c.motion.locomotion = (c.motion.locomotion | kLocoMove) & ~kLocoTurn;
}

float HeadingTo(const CCharMgr& c, const Vec4& point) {
  return HeadingOf(point.x - c.motion.position.x, point.y - c.motion.position.y);
}

// Without a target the monster's own position stands in, so callers need no null test.
Vec4 TargetPos(const CCharMgr& c, const ThinkGeometry& g) {
  return g.target != nullptr ? *g.target->GetPos() : c.motion.position;
}

// The map mask of the trail and sight tests from `from` raised by 1.0.
bool Blocked(CMonster& m, const Vec4& from, const Vec4& to) {
  // The offset is taken between the unraised points, so the tested segment runs parallel to them
  // and also ends 1.0 above `to`. From height 0 to height 3 it runs from 1 to 4.
  Vec4 d = to.Sub(from);
  d.w = 0.0f;
  return SegmentHits(from.Add(Up(1.0f)), d, SightMask(m)) != 0;
}

// Under way toward a point it nearly faces, with the point inside the
// distance it covers slowing down: the maximum speed falls to arrive there.
bool SlowForArrival(CCharMgr& c, const Vec4& point) {
  CharMotion& mo = c.motion;
  Vec4 to = point.Sub(mo.position);
  to.w = 0.0f;
  // The length has to be taken before Normalize3 overwrites the vector.
  const float distSq2 = to.LengthSq2();
  to.Normalize3();
  if (to.x * mo.moveVector.x + to.y * mo.moveVector.y + to.z * mo.moveVector.z < 0.9f) return false;
  const float s = c.GetLayerSpeedRate() * 0.15f;
  if (!(distSq2 < s * mo.currentSpeed)) return false;
  // At a layer rate of 1, s is 0.15. With a current speed of 10 the slow-down starts below 1.5,
  // and a squared distance of 0.9 sets the maximum to 6. For a tiny s the division is left out,
  // but arrival is still reported.
  if (s >= 0.001f) mo.maxSpeed = distSq2 / s;
  return true;
}

void Steer(CCharMgr& c) {
  CharMotion& mo = c.motion;
  // The move vector goes half the way to the target yaw, by the shorter side. From yaw 0 toward
  // 1.0 it points along 0.5; toward 0.3 the rest of 0.15 is under the snap angle, so it points
  // straight at 0.3.
  float m = mo.yaw + 0.5f * WrapAngle(mo.targetYaw - mo.yaw);
  if (std::fabs(WrapAngle(mo.targetYaw - m)) < kSteerSnap) m = mo.targetYaw;
  mo.moveVector = FacingDirection(m);
  c.TurnMoveVector();
}

// Heads for the first waypoint of the trail UpdateChaseTrail builds, or for the target itself when
// the trail is empty.
void Chase(CMonster& m, const ThinkGeometry& g) {
  MovementOrder& o = m.thinkState.order;
  ChaseTrail& trail = m.thinkState.trail;
  MoveForward(m);
  const Vec4 target = TargetPos(m, g);
  if (trail.count > 0) {
    if (m.motion.position.DistSq3(trail.points[0]) < kReachedSq) {
      // Entries 1 through count move down, so the last-seen point kept just past the waypoints
      // comes along. With a count of 2, points 1 and 2 land in 0 and 1.
      std::copy(trail.points + 1, trail.points + trail.count + 1, trail.points);
      // Once nothing blocks the way to the target, the remaining waypoints are a detour and are
      // thrown away.
      --trail.count;
    } else if (m.thinkState.updateCounter % kClearTrailEvery == m.thinkPhase % kClearTrailEvery &&
               !Blocked(m, m.motion.position, target)) {
      ClearChaseTrail(m, g);
    }
  }
  m.motion.targetYaw = HeadingTo(m, trail.count > 0 ? trail.points[0] : target);
  // p[0] is the distance at which the chase is close enough; 0 turns this end condition off and
  // leaves only the timer.
  if (o.p[0] > 0.0f && g.distSq3 < o.p[0] * o.p[0]) o.timer = 0;
  if (o.timer == 0) EndMovementOrder(m);
}

void Face(CMonster& m, const ThinkGeometry& g) {
  CharMotion& mo = m.motion;
  RunFromWalkFlag(m);
  mo.locomotion = (mo.locomotion | kLocoTurn) & ~kLocoMove;
  mo.targetYaw = HeadingOf(g.toTarget.x, g.toTarget.y);
  const AnimLayer& l = m.layers[0];
  // The turn flag is dropped only when the facing fits and the layer is waiting, past time 30 or
  // at time 0, so a turn animation just begun is not cut off.
  const bool settled = l.curAnim == m.cachedAnims[kAnimWait] || l.animTime > 30.0f || l.animTime == 0.0f;
  if (std::fabs(WrapAngle(mo.targetYaw - g.yawInUse)) < kFaceDoneAngle && settled)
    mo.locomotion &= ~(kLocoMove | kLocoTurn);
  // Only the code is cleared, so unlike with EndMovementOrder the parameters and speeds stay as
  // they are.
  if (m.thinkState.order.timer == 0) m.thinkState.order.code = 0;
}

void BackAway(CMonster& m, const ThinkGeometry& g) {
  CharMotion& mo = m.motion;
  MovementOrder& o = m.thinkState.order;
  MoveForward(m);
  ClearChaseTrail(m, g);
  mo.targetYaw = WrapAngle(HeadingOf(g.toTarget.x, g.toTarget.y) + kPi);
  uint32_t& aux = m.objFlags.turnCounter;
  // Stuck at a wall for long, the monster draws a random turn rate below a full circle and sets
  // the counter to 30 to 89.
  if (mo.wallCounter > 30) {
    o.turnRate = kTwoPi * RandFloat();
    aux = 30 + static_cast<uint32_t>(crt::rand() % 60);
  }
  // The yaw is rebuilt from the target on each step, so this offset does not add up: a rate of 2
  // at a frame step of 1 stays 2 radians off the straight way back.
  if (aux != 0) mo.targetYaw = WrapAngle(mo.targetYaw + Step() * o.turnRate);
  // The reverse of Chase: p[0] is the distance beyond which the monster has backed off far enough.
  if (o.p[0] > 0.0f && g.distSq3 > o.p[0] * o.p[0]) o.timer = 0;
  if (o.timer == 0) EndMovementOrder(m);
}

// True when the step ends.
bool ReturnHome(CMonster& m, const ThinkGeometry& g, int32_t code) {
  CharMotion& mo = m.motion;
  MovementOrder& o = m.thinkState.order;
  mo.locomotion = kLocoRun | kLocoMove;
  ClearChaseTrail(m, g);
  // For this order the destination holds an offset toward home and not a point, so its heading is
  // taken directly.
  mo.targetYaw = HeadingOf(o.destination.x, o.destination.y);
  if (o.timer != 0) return false;
  const float d2 = mo.position.DistSq2(m.homePoint);
  const int32_t limit = std::max(100, RoundToInt(mo.loseSightDistance * mo.loseSightDistance));
  // The nearer home, the likelier the stop. With a lose-sight distance of 20 the limit is 400, and
  // at a squared distance of 100 about three in four rolls give up; at 400 or more none does.
  // Order 5 cannot stop here, so it always goes on to at least one leg of order 6.
  if (static_cast<float>(crt::rand() % limit) > d2 && code == 6) {
    m.thinkState.alertState = kAlertGiveUp;
    o.code = 0;
    o.timer = 30 + static_cast<uint32_t>(crt::rand() % 30);
    mo.maxSpeed = mo.baseMaxSpeed;
    return true;
  }
  o.destination = m.homePoint.Sub(mo.position);
  o.destination.w = 0.0f;
  o.code = 6;
  o.timer = 30 + static_cast<uint32_t>(crt::rand() % 30);
  mo.maxSpeed = mo.baseMaxSpeed * 1.5f;
  return true;
}

// True when the step ends.
bool GoTo(CMonster& m) {
  CharMotion& mo = m.motion;
  MovementOrder& o = m.thinkState.order;
  MoveForward(m);
  mo.targetYaw = HeadingTo(m, o.destination);
  // The slack keeps the order reachable when p[0] is 0: the monster then arrives within 0.75
  // units, and with p[0] at 2 within 2.75.
  const float reach = o.p[0] + kArriveSlack;
  if (o.timer == 0 || mo.position.DistSq2(o.destination) < reach * reach) {
    EndMovementOrder(m);
    return true;
  }
  // RunMovementOrder returns this result directly and skips its shared steering, so the order
  // steers itself. It does so before SlowForArrival, which reads the new move vector.
  Steer(m);
  if (SlowForArrival(m, o.destination)) o.timer = 1;
  return false;
}

// True when the step ends.
bool Reappear(CMonster& m) {
  CharMotion& mo = m.motion;
  MovementOrder& o = m.thinkState.order;
  mo.locomotion &= ~(kLocoMove | kLocoTurn);
  // While easedValue has not risen above 0, the monster is placed at the destination and the fade
  // is set from the timer that is left: 20 gives a step of 0.05.
  if (mo.easedValue <= 0.0f) {
    m.SetPosV(&o.destination);
    mo.alphaTarget = 1.0f;
    // A timer of 0 would divide by zero: the fade completes at once.
    mo.alphaStep = o.timer == 0 ? 1.0f : 1.0f / static_cast<float>(o.timer);
    if (o.p[0] != 0.0f) {
      // SetPosV has just moved the monster, so the direction to the target must be measured again
      // before it is faced.
      const ThinkGeometry g = MeasureTarget(m);
      // All three yaws are set together, so no turn is left over after the jump.
      mo.yaw = mo.savedYaw = mo.targetYaw = HeadingOf(g.toTarget.x, g.toTarget.y);
    }
  }
  if (o.timer != 0) return false;
  std::fill(o.p, o.p + 4, 0.0f);
  mo.tintColor = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  o.code = 0;
  return true;
}

// True when the step ends.
bool TurnTo(CMonster& m, const ThinkGeometry& g) {
  CharMotion& mo = m.motion;
  MovementOrder& o = m.thinkState.order;
  RunFromWalkFlag(m);
  mo.locomotion = (mo.locomotion | kLocoTurn) & ~kLocoMove;
  mo.targetYaw = o.facingHeading;
  // Within one degree the timer is cleared, which makes the next test end the order without an
  // exact match of the yaw.
  if (std::fabs(WrapAngle(o.facingHeading - g.yawInUse)) < kTurnDoneAngle) o.timer = 0;
  if (mo.yaw != o.facingHeading && o.timer != 0) return false;
  o.code = 0;
  mo.locomotion &= ~(kLocoMove | kLocoTurn);
  return true;
}

// A subState of 0 means that a new point on the circle is due; other values count the steps on the
// way to the current one.
void Circle(CMonster& m, const ThinkGeometry& g) {
  CharMotion& mo = m.motion;
  MovementOrder& o = m.thinkState.order;
  if (o.subState == 0) {
    o.subState = 1;
    o.p[1] += o.p[2] * kCircleStep;
    // The angle jumps by two full circles, so the direction stays the same while the value stays
    // bounded.
    if (o.p[1] >= 360.0f)
      o.p[1] = -360.0f;
    else if (o.p[1] <= -360.0f)
      o.p[1] = 360.0f;
    // The present distance becomes the radius. With p[0] at 0, p[1] going from 40 to 60 degrees
    // and a distance of 10, the point lies 5 and 8.66 from the target.
    const float d = std::sqrt(g.distSq3);
    const float a = o.p[1] * kDegree + o.p[0];
    o.destination = TargetPos(m, g).Add(Vec4::Vec4XYZ(d * std::cos(a), d * std::sin(a), 0.0f));
  } else {
    ++o.subState;
    if (mo.position.DistSq3(o.destination) < kReachedSq) o.subState = 0;
    if (SlowForArrival(m, o.destination)) o.subState = 0;
  }
  mo.targetYaw = HeadingTo(m, o.destination);
  if (o.timer == 0) {
    EndMovementOrder(m);
    o.subState = 0;
  }
}

void KeepBand(CMonster& m, const ThinkGeometry& g) {
  CharMotion& mo = m.motion;
  MovementOrder& o = m.thinkState.order;
  const float d = std::sqrt(g.distSq3);
  const Vec4 target = TargetPos(m, g);
  // p[0] is the middle of the band and p[1] its half width: 10 and 2 back off below 8 and close in
  // above 12. In between, the last destination and speeds stay in force.
  const bool backing = d < o.p[0] - o.p[1];
  if (backing) {
    mo.maxSpeed = o.p[2];
    mo.turnSpeed = o.p[3];
    // This mirrors the target through the monster: at x 4 with the target at 10, the destination
    // is -2.
    o.destination = mo.position.Scale(2.0f).Sub(target);
    o.destination.w = 0.0f;
  } else if (d > o.p[0] + o.p[1]) {
    mo.maxSpeed = mo.baseMaxSpeed;
    mo.turnSpeed = mo.baseTurnSpeed;
    o.destination = target;
  }
  mo.targetYaw = HeadingTo(m, o.destination);
  if (o.timer == 0) {
    EndMovementOrder(m);
    return;
  }
  // Backing off while the facing is held: walk backwards rather than turn
  // the back to the target.
  if (mo.savedYawSet != 0 && backing && std::fabs(WrapAngle(mo.targetYaw + kPi - mo.yaw)) < kPi / 2.0f)
    mo.yaw = WrapAngle(mo.yaw + kPi);
}

void Roam(CMonster& m, const ThinkGeometry& g) {
  CharMotion& mo = m.motion;
  MovementOrder& o = m.thinkState.order;
  MoveForward(m);
  ClearChaseTrail(m, g);
  if (mo.wallCounter > 2) mo.targetYaw = WrapAngle(mo.targetYaw + Step() * (o.turnRate + 0.5f));
  uint32_t& aux = m.objFlags.turnCounter;
  // Another order may have left a different rate here, such as BackAway's random one, so anything
  // but 1 or -1 is drawn anew.
  if (aux == 0 || (o.turnRate != 1.0f && o.turnRate != -1.0f)) {
    o.turnRate = (crt::rand() & 1) != 0 ? 1.0f : -1.0f;
    aux = 90 + static_cast<uint32_t>(crt::rand() % 300);
  } else {
    ++aux;
  }
  // 8 units ahead along the target yaw, 16 up.
  Vec4 probe = FacingDirection(mo.targetYaw).Scale(8.0f);
  probe.z = 16.0f;
  if (SegmentHits(mo.position.Add(Up(0.5f)), probe, kRoamProbeMask) != 0)
    mo.targetYaw = WrapAngle(mo.targetYaw + Step() * mo.turnSpeed * o.turnRate);
  if (mo.activityLevel <= 0.0f) m.SetPos(kParkX, 0.0f, 0.0f);
  if (o.timer == 0) {
    EndMovementOrder(m);
    // BackAway uses the same counter, so it is cleared for the next order.
    aux = 0;
  }
}

}  // namespace

// Even an empty trail keeps a last-seen point in slot 0, which UpdateChaseTrail tests before it
// adds the first waypoint.
void ClearChaseTrail(CMonster& m, const ThinkGeometry& g) {
  m.thinkState.trail.count = 0;
  m.thinkState.trail.points[0] = TargetPos(m, g);
}

void UpdateChaseTrail(CMonster& m, const ThinkGeometry& g) {
  ChaseTrail& trail = m.thinkState.trail;
  // A think phase of 7 does this at counts 7, 37, 67 and so on.
  if (m.thinkState.updateCounter % kTrailEvery != m.thinkPhase % kTrailEvery) return;
  if (trail.count >= kChaseWaypoints) return;
  const Vec4 target = TargetPos(m, g);
  // Sight is tested from the last waypoint, because that is where the monster will stand when it
  // needs the next one.
  const Vec4 from = trail.count > 0 ? trail.points[trail.count - 1] : m.motion.position;
  // The target went out of sight where it was last seen: that point becomes
  // a waypoint.
  if (Blocked(m, from, target) && !Blocked(m, from, trail.points[trail.count])) ++trail.count;
  // The count may just have grown, so the room is tested again before the new last-seen point is
  // stored.
  if (trail.count < kChaseWaypoints) trail.points[trail.count] = target;
}

// The four parameters mean something different in each order, so they are cleared along with the
// code. Timer, destination, turn rate and subState stay as they are.
void EndMovementOrder(CCharMgr& c) {
  MovementOrder& o = c.thinkState.order;
  std::fill(o.p, o.p + 4, 0.0f);
  c.motion.maxSpeed = c.motion.baseMaxSpeed;
  c.motion.turnSpeed = c.motion.baseTurnSpeed;
  o.code = 0;
}

// Orders that break out of the switch share the steering at the end, even on the step in which
// they finish; those that return skip it. True tells the caller that the think step is over.
bool RunMovementOrder(CMonster& m, const ThinkGeometry& g, int32_t code) {
  switch (code) {
    case 1: Chase(m, g); break;
    case 2:
      m.motion.locomotion &= ~(kLocoMove | kLocoTurn);
      if (m.thinkState.order.timer != 0) return false;
      m.thinkState.order.code = 0;
      return true;
    case 3: Face(m, g); return false;
    case 4: BackAway(m, g); break;
    case 5:
    case 6:
      if (ReturnHome(m, g, code)) return true;
      // Order 5 only sets the target yaw until its timer runs out and ReturnHome turns it into
      // order 6, which is steered.
      if (code == 5) return false;
      break;
    case 7: return GoTo(m);
    case 8: return Reappear(m);
    case 9: return TurnTo(m, g);
    case 10: Circle(m, g); break;
    case 11: KeepBand(m, g); break;
    case 12: Roam(m, g); break;
    default: return false;
  }
  Steer(m);
  return false;
}
