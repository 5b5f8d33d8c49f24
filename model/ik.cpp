#include "model/ik.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "model/model_node.h"
#include "model/node_anim.h"

namespace {

constexpr float kPi = 3.141593f;
constexpr float kTwoPi = 6.283186f;
constexpr float kFastSwingLimit = 0.1121997f;  // pi / 28
constexpr float kLookStep = 0.12566371f;        // 2 pi / 50 per unit of speed
constexpr float kLookAcceleration = 0.15f;
constexpr float kLookTopSpeed = 3.0f;
constexpr float kLookTurn = 0.03f;
constexpr float kStoredAngleLimit = 10000.0f;
constexpr int kColliderRestarts = 5;

float Wrap(float a) {
  // Far outside the circle one division does what many steps would.
  if (std::fabs(a) > 1000.0f) a = std::fmod(a, kTwoPi);
  while (a > kPi) a -= kTwoPi;
  while (a < -kPi) a += kTwoPi;
  return a;
}

float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

Vec4 Position(const Mat44& m) { return {m.m[12], m.m[13], m.m[14], 0.0f}; }

ModelNode* FirstChild(const ModelNode* node) {
  return node->m_numchild > 0 && node->m_child != nullptr ? node->m_child[0] : nullptr;
}

bool Captured(const IkRecord* record) { return record != nullptr && record->state != 0; }

// The child's offset and the goal, from the joint posed by `local`, in the
// joint's own frame.
void JointFrameVectors(const Mat44& local, const Mat44& parentWorld, const Mat44& child, const Vec4& goal, Vec4* c,
                       Vec4* g) {
  Mat44 world, childWorld, inverse;
  local.Mul(world, parentWorld);
  child.Mul(childWorld, world);
  const Vec4 origin = Position(world);
  MatInverseAffine(inverse, world);
  Vec3Rotate(*c, Position(childWorld).Sub(origin), inverse);
  Vec3Rotate(*g, goal.Sub(origin), inverse);
}

// Turns the joint from its rest pose so that the child (local matrix
// `child`) points at the goal: first about Y, then about Z, each within
// the joint's limits. The angles grow from the child's heading toward the
// goal's, so each turn is taken that way round: MatRotationY and
// MatRotationZ turn a row vector the other way, hence the negated angles.
void AimJoint(ModelNode* joint, const IkRecord* record, const Mat44& parentWorld, const Vec4& goal,
              const Mat44& child) {
  Vec4 c, g;
  JointFrameVectors(record->rest, parentWorld, child, goal, &c, &g);
  const float a1 = Clamp(Wrap(CalcAngle2D(g.x, g.z) - CalcAngle2D(c.x, c.z)), record->minAngle.y, record->maxAngle.y);
  Mat44 turn, turned;
  MatRotationY(turn, -a1).Mul(turned, record->rest);
  JointFrameVectors(turned, parentWorld, child, goal, &c, &g);
  const float a2 =
      Clamp(Wrap(CalcAngle2D(-g.x, g.y) - CalcAngle2D(-c.x, c.y)), record->minAngle.x, record->maxAngle.x);
  MatRotationZ(turn, -a2).Mul(joint->m_local, turned);
}

void RestCapture(ModelNode* node, IkRecord* record) {
  if (record->state != 0) return;
  record->rest = node->m_local;
  record->state = 1;
  const Vec4 keep = Position(node->m_local);
  node->m_local.SetIdentity().SetTranslation(keep);
}

// A joint that was posed from its rest goes back to it before a new
// capture.
void Unpose(ModelNode* node, uint32_t mode) {
  IkRecord* record = node->m_ik;
  if ((node->m_attr & mode) == 0 || !Captured(record)) return;
  node->m_local = record->rest;
  record->state = 0;
}

void Aim(ModelNode* node, IkRecord* record, const Mat44& parentWorld) {
  ModelNode* child = FirstChild(node);
  if (child == nullptr) return;
  if (record->state == 0) {
    record->rest = node->m_local;
    record->state = 1;
    Unpose(child, kAttrIkRestCapture);
    child->m_attr |= kAttrIkRestCapture;
    CreateIkRecord(child);
    return;
  }
  // The goal is the two-bone joint's above.
  const ModelNode* parent = node->m_parent;
  if (parent == nullptr || parent->m_ik == nullptr) return;
  AimJoint(node, record, parentWorld, parent->m_ik->goal, child->m_local);
}

// The elbow of a reach from p toward the goal with upper length a and lower
// length b: where the two circles meet in the horizontal plane, lifted to
// distance a from p, on the side nearer the child's present position when
// both sides are possible. False when no real elbow exists.
bool FindElbow(const Vec4& p, const Vec4& goal, float a, float b, const Vec4& childNow, Vec4* elbow) {
  const float dx = goal.x - p.x, dy = goal.y - p.y;
  const float d2 = dx * dx + dy * dy;
  const float s = a * a + b * b, l = b * b - a * a;
  const float disc = 2.0f * s * d2 - d2 * d2 - l * l;
  if (!(d2 >= 1e-15f) || !(disc >= -1e-15f)) return false;
  const float k = 0.5f / d2;
  const float f = 0.5f - k * l;
  const float mx = p.x + f * dx, my = p.y + f * dy;
  Vec4 c[2] = {{mx, my, 0.0f, 0.0f}, {mx, my, 0.0f, 0.0f}};
  if (!(disc < 1e-15f)) {
    const float r = std::sqrt(disc) * k;
    c[0] = {mx - dy * r, my + dx * r, 0.0f, 0.0f};
    c[1] = {mx + dy * r, my - dx * r, 0.0f, 0.0f};
  }
  float h[2];
  for (int i = 0; i < 2; ++i) {
    const float ex = c[i].x - p.x, ey = c[i].y - p.y;
    h[i] = a * a - ex * ex - ey * ey;
    if (std::fabs(h[i]) < 0.01f) h[i] = 0.0f;
    c[i].z = p.z + (h[i] >= 0.0f ? std::sqrt(h[i]) : 0.0f);
  }
  if (h[0] < 0.0f && h[1] < 0.0f) return false;
  int pick = 0;
  if (h[0] < 0.0f)
    pick = 1;
  else if (h[1] >= 0.0f)
    pick = c[1].DistSq3(childNow) < c[0].DistSq3(childNow) ? 1 : 0;
  *elbow = c[pick];
  return true;
}

void TwoBone(ModelNode* node, IkRecord* record, const Mat44& parentWorld) {
  ModelNode* child = FirstChild(node);
  ModelNode* grandchild = child != nullptr ? FirstChild(child) : nullptr;
  if (grandchild == nullptr) return;
  if (record->state == 0) {
    Unpose(child, kAttrIkAim);
    CreateIkRecord(child);
    child->m_attr |= kAttrIkAim;
    record->rest = node->m_local;
    record->state = 1;
    record->angles.x = Position(child->m_local).Length3();
    record->angles.y = Position(grandchild->m_local).Length3();
    record->goal = {100.0f, 100.0f, 100.0f, 0.0f};
    return;
  }
  Mat44 world;
  record->rest.Mul(world, parentWorld);
  const Vec4 p = Position(world);
  const float a = record->angles.x, b = record->angles.y;
  // Out of reach, or with no real elbow, the arm reaches straight for the
  // goal.
  Vec4 elbow = record->goal;
  if (a + b > p.Dist3(record->goal)) {
    Vec4 found;
    if (FindElbow(p, record->goal, a, b, Position(child->m_world), &found)) elbow = found;
  }
  CreateIkRecord(child);
  if (child->m_ik == nullptr) return;
  AimJoint(node, record, parentWorld, elbow, child->m_ik->rest);
}

// The first solve of a swing or look joint: its rest pose, and its
// particle where the joint stands, with nothing moving yet.
void CaptureFromWorld(ModelNode* node, IkRecord* record, const Mat44& parentWorld) {
  Mat44 world;
  node->m_local.Mul(world, parentWorld);
  record->particle = Position(world);
  record->rest = node->m_local;
  record->state = 1;
  record->goal.x = record->goal.y = record->goal.z = 0.0f;
  record->angles.x = record->angles.y = record->angles.z = 0.0f;
}

// RotX(x) * RotZ(z): the turn about X applies first.
Mat44 RotXThenZ(float x, float z) {
  Mat44 rx, rz, out;
  MatRotationX(rx, x);
  MatRotationZ(rz, z);
  return rx.Mul(out, rz);
}

int Swing(ModelNode* node, IkRecord* record, const Mat44& parentWorld) {
  ModelNode* child = FirstChild(node);
  if (child == nullptr) return 0;
  if (record->state == 0) {
    CaptureFromWorld(node, record, parentWorld);
    return 0;
  }
  // The swing decays toward rest.
  record->angles = record->angles.Scale(0.5f);
  const float limit = (node->m_attr & kAttrSpringFast) != 0 ? kFastSwingLimit : record->swingLimit;
  Mat44 restWorld, toRest;
  record->rest.Mul(restWorld, parentWorld);
  MatInverseAffine(toRest, restWorld);
  const int colliders = std::min(record->colliderCount, kIkColliders);
  int pushes = 0;
  for (bool again = true; again;) {
    again = false;
    Mat44 world, childWorld;
    node->m_local.Mul(world, parentWorld);
    child->m_local.Mul(childWorld, world);
    Vec4 c, q;
    Vec3Rotate(c, Position(childWorld).Sub(Position(world)), toRest);
    Vec3Rotate(q, record->particle.Sub(Position(world)), toRest);
    const float a = CalcAngle2D(-c.x, c.y), b = CalcAngle2D(-q.x, q.y);
    c.RotateZ(-a);
    q.RotateZ(-b);
    const float x = Clamp(record->angles.x + Clamp(a - b, -limit, limit), record->minAngle.x, record->maxAngle.x);
    const float d2 = Clamp(CalcAngle2D(c.y, c.z) - CalcAngle2D(q.y, q.z), -limit, limit);
    const float y = Clamp(record->angles.y - d2, record->minAngle.y, record->maxAngle.y);
    RotXThenZ(y, x).Mul(node->m_local, record->rest);
    // A diverged solve is not kept.
    if (x > -kStoredAngleLimit && x < kStoredAngleLimit) record->angles.x = x;
    if (y > -kStoredAngleLimit && y < kStoredAngleLimit) record->angles.y = y;

    if (colliders <= 0) break;
    node->m_local.Mul(world, parentWorld);
    child->m_local.Mul(childWorld, world);
    const Vec4 tip = Position(childWorld);
    for (int i = 0; i < colliders && !again; ++i) {
      const ModelNode* collider = record->colliders[i];
      if (collider == nullptr || !Captured(collider->m_ik)) continue;
      const IkRecord* sphere = collider->m_ik;
      const Vec4 centre = {sphere->goal.x, sphere->goal.y, sphere->goal.z, 0.0f};
      if (!(collider->m_bsphere.w * 0.5f > centre.Dist3(tip))) continue;
      Vec4 out = tip.Sub(centre);
      out.Normalize3();
      record->particle = tip.Add(out.Scale(2.0f)).Add(sphere->angles.Scale(0.5f));
      ++pushes;
      again = pushes < kColliderRestarts;
    }
  }
  return pushes > 0 ? 1 : 0;
}

// Moves the angle toward the target by speed steps that grow by 0.15 a
// solve up to 3.0, stopping at the target; the speed the other way drops
// to 0.
void Accelerate(float* angle, float target, float* forward, float* backward) {
  if (target > *angle) {
    *backward = 0.0f;
    if (*forward < kLookTopSpeed) *forward += kLookAcceleration;
    *angle = std::min(*angle + *forward * kLookStep, target);
  } else if (target < *angle) {
    *forward = 0.0f;
    if (*backward < kLookTopSpeed) *backward += kLookAcceleration;
    *angle = std::max(*angle - *backward * kLookStep, target);
  } else {
    *forward = *backward = 0.0f;
  }
}

void Look(ModelNode* node, const Mat44& parentWorld, float t) {
  CreateIkRecord(node);
  IkRecord* record = node->m_ik;
  if (record == nullptr) return;
  if (record->state == 0) CaptureFromWorld(node, record, parentWorld);
  node->m_local = record->rest;
  NodeAnimatedLocal(node, t, true, &node->m_local);

  float ax = 0.0f, az = 0.0f;
  if (record->state == 1 || record->state == 2) {
    // Following the look point, or going back to rest (both angles 0).
    float d1 = 0.0f, d2 = 0.0f;
    if (record->state == 1 && node->m_ikparam != nullptr) {
      const Vec4 target = {node->m_ikparam->x, node->m_ikparam->y, node->m_ikparam->z, 0.0f};
      Mat44 world, ahead, aheadWorld, inverse;
      node->m_local.Mul(world, parentWorld);
      const Vec4 origin = Position(world);
      MatTranslation(ahead, 0.0f, origin.Dist3(target), 0.0f).Mul(aheadWorld, world);
      Vec4 u = Position(aheadWorld).Sub(origin), v = target.Sub(origin);
      u.Normalize3();
      v.Normalize3();
      MatInverseAffine(inverse, world);
      Vec3Rotate(u, u, inverse);
      Vec3Rotate(v, v, inverse);
      d1 = Wrap(CalcAngle2D(u.z, u.y) - CalcAngle2D(v.z, v.y));
      d2 = Wrap(CalcAngle2D(-u.x, u.y) - CalcAngle2D(-v.x, v.y));
    }
    Accelerate(&record->angles.y, d1, &record->angles.z, &record->goal.y);
    ax = Clamp(record->angles.y, record->minAngle.x, record->maxAngle.x);
    float& turn = record->angles.x;
    turn = d2 > turn ? std::min(turn + kLookTurn, d2) : d2 < turn ? std::max(turn - kLookTurn, d2) : turn;
    az = Clamp(turn, record->minAngle.y, record->maxAngle.y);
  }
  // Applied after the pose, in the node's own frame.
  node->m_local.Mul(node->m_local, RotXThenZ(ax, az));
}

}  // namespace

void InitIkJointLimits(IkRecord* record) {
  std::memset(static_cast<void*>(record), 0, sizeof(*record));
  constexpr float kQuarterPi = 0.7853982f;
  record->minAngle = {-kQuarterPi, -kQuarterPi, -kQuarterPi, 0.0f};
  record->maxAngle = {kQuarterPi, kQuarterPi, kQuarterPi, 0.0f};
  record->pull = 0.65f;
  record->gain = 0.65f;
  record->damping = 0.9f;
  record->swingLimit = 0.2617994f;  // pi / 12
  record->reserved = 0.08f;
}

int CreateIkRecord(ModelNode* node) {
  if (node->m_ik != nullptr) return 1;
  node->m_ik = static_cast<IkRecord*>(MemAlloc(sizeof(IkRecord), "setik"));
  if (node->m_ik != nullptr) InitIkJointLimits(node->m_ik);
  return 1;
}

int SolveNodeIk(ModelNode* node, const Mat44* parentWorld, float t) {
  if (node == nullptr || parentWorld == nullptr) return 0;
  const Mat44 parent = *parentWorld;
  const uint32_t attr = node->m_attr;
  int pushed = 0;
  if ((attr & kAttrIkRestCapture) != 0 && node->m_ik != nullptr) RestCapture(node, node->m_ik);
  if ((attr & kAttrIkAim) != 0 && node->m_ik != nullptr) Aim(node, node->m_ik, parent);
  if ((attr & kAttrIkTwoBone) != 0 && node->m_ik != nullptr) TwoBone(node, node->m_ik, parent);
  if ((attr & kAttrChained) != 0 && node->m_ik != nullptr) pushed = Swing(node, node->m_ik, parent);
  if ((attr & kAttrIkLook) != 0) Look(node, parent, t);
  return pushed;
}

void SwingPostStep(ModelNode* node, bool fast) {
  IkRecord* record = node->m_ik;
  const ModelNode* child = FirstChild(node);
  if (record == nullptr || child == nullptr) return;
  const Vec4 tip = Position(child->m_world);
  const float pull = fast ? 0.75f : record->pull;
  const float gain = fast ? 0.9f : record->gain;
  if (record->particle.DistSq3(tip) > 0.0f) {
    record->particle = record->particle.Add(tip.Sub(record->particle).Scale(pull));
    record->goal = record->goal.Add(tip.Sub(record->particle).Scale(gain));
  }
  if (record->goal.LengthSq3() > 2.0f) record->particle = record->particle.Add(record->goal);
  record->goal = record->goal.Scale(fast ? 0.95f : record->damping);
  if ((node->m_attr & kAttrSpringNoGravity) == 0) record->particle.z -= fast ? 0.025f : record->swingLimit;
}
