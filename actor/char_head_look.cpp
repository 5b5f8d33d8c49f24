// Head look: the head node turns toward a point with easing, nods and
// shakes on request, and faces are swapped on named materials.
#include <algorithm>
#include <cmath>

#include "actor/char_mgr.h"
#include "actor/head_look.h"
#include "core/math/math_constants.h"
#include "core/math/matrix.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "shell/frame_step.h"

namespace {

constexpr float kMinPitch = -0.34907f;  // 20 degrees down
constexpr float kMaxPitch = 0.87266f;   // 50 degrees up
constexpr float kMaxYaw = 0.87266f;
constexpr float kRestPitch = 0.261795f;  // centre of the combined limit
// Scales yaw so that its limit meets the combined radius: 0.7 * 0.87266 is about 0.61086, which is
// also half the pitch range.
constexpr float kYawWeight = 0.7f;
// The square of kCombined, so the limit test needs no root; the two must change together.
constexpr float kCombinedSq = 0.373156f;
constexpr float kCombined = 0.610865f;  // 35 degrees
constexpr float kNodDip = 0.34907f;
constexpr float kShakeSwing = 0.69813f;

}  // namespace

// Turns a direction into pitch and yaw relative to refYaw. Each angle is clamped on its own, then
// the pair is pulled into an ellipse around kRestPitch so the head cannot reach both extremes at
// once. With both at 0.87266 the scale is about 0.707, giving a pitch near 0.694 and a yaw near
// 0.617.
void HeadLookTargets(const Vec4& dir, float refYaw, float* pitch, float* yaw) {
  const float h = std::sqrt(dir.x * dir.x + dir.y * dir.y);
  float p = WrapAngle(CalcAngle2D(dir.z, h));
  float y = WrapAngle(CalcAngle2D(dir.x, dir.y) + kPi - refYaw);
  p = std::clamp(p, kMinPitch, kMaxPitch);
  y = std::clamp(y, -kMaxYaw, kMaxYaw);
  float vx = p - kRestPitch;
  float vy = kYawWeight * y;
  const float lenSq = vx * vx + vy * vy;
  if (lenSq > kCombinedSq) {
    const float scale = kCombined / std::sqrt(lenSq);
    vx *= scale;
    vy *= scale;
    p = vx + kRestPitch;
    y = vy / kYawWeight;
  }
  *pitch = p;
  *yaw = y;
}

void CCharMgr::UpdateHeadLook() {
  ModelNode* head = xform.headNode;
  if (head == nullptr) return;

  // Without a look point the targets stay zero, so the stored angles ease back to the rest pose.
  float targetPitch = 0.0f, targetYaw = 0.0f;
  bool settled = false;
  const bool looking = xform.lookPoint != nullptr;
  if (looking) {
    Vec4 from;
    head->m_world.GetTranslation(from);
    Vec4 d = Vec4::Vec4XYZ(xform.lookPoint->x - from.x, xform.lookPoint->y - from.y,
                           xform.lookPoint->z - from.z);
    d.Normalize3();
    const float ref = motion.savedYawSet != 0 ? motion.savedYaw : motion.yaw;
    HeadLookTargets(d, ref, &targetPitch, &targetYaw);
    // A partner standing still that the head already faces needs no new
    // rotation: the head holds instead of trembling on rounding.
    if (xform.lookTarget != nullptr) {
      const Vec4& mv = xform.lookTarget->motion.lastMoveVector;
      if (std::fabs(mv.x) + std::fabs(mv.y) + std::fabs(mv.z) < 0.001f &&
          std::fabs(targetPitch - xform.headPitch) + std::fabs(targetYaw - xform.headYaw) < 0.01f)
        settled = true;
    }
  }

  xform.headPitch = StepTowards(xform.headPitch, 0.8f, targetPitch);
  xform.headYaw = StepTowards(xform.headYaw, 0.8f, targetYaw);
  // Gestures change only these copies; the stored angles keep following the look target
  // underneath.
  float outPitch = xform.headPitch;
  float outYaw = xform.headYaw;

  if (static_cast<float>(xform.gestureCycle) > xform.gestureTime) {
    xform.gestureTime += static_cast<float>(GetFrameStep());
    if (xform.gestureTime >= static_cast<float>(xform.gestureCycle)) {
      xform.gestureTime = 0.0f;
      // A count of 3 plays three cycles; 0 and 1 both play one. Clearing gestureCycle ends the
      // gesture.
      if (xform.gestureRepeats > 1) {
        --xform.gestureRepeats;
      } else {
        xform.gestureRepeats = 0;
        xform.gestureCycle = 0;
      }
    }
  }
  const bool nodding = xform.gestureCycle != 0;
  if (nodding) {
    const float t = xform.gestureTime / static_cast<float>(xform.gestureCycle);
    if (xform.gestureKind == 0) {
      // A triangle wave: no dip at t = 0, the full kNodDip at 0.5, none again at 1.
      outPitch = xform.headPitch - kNodDip * 2.0f * (0.5f - std::fabs(0.5f - t));
    } else {
      // One swing to each side: s is -0.5 at t = 0.25, 0 at 0.5 and +0.5 at 0.75, so the yaw moves
      // by at most half of kShakeSwing.
      const float u = 2.0f * t - 1.0f;
      float s = 0.5f - std::fabs(std::fabs(u) - 0.5f);
      if (u < 0.0f) s = -s;
      outYaw = xform.headYaw + kShakeSwing * s;
    }
  }

  Quat& rot = xform.headRotation;
  // The exact comparison with zero works because the end of this method snaps a tiny rotation to
  // identity.
  if (!looking && !nodding && rot.x == 0.0f && rot.y == 0.0f && rot.z == 0.0f) {
    rot.w = 1.0f;
    head->m_override = nullptr;
    return;
  }

  // A gesture changes the angles as it plays, so it rebuilds the rotation even when the look is
  // settled.
  if (nodding || !settled) {
    Quat q1, q2;
    QuatFromAxisAngle(q1, Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f), outPitch);
    Vec4 axis = Vec4::Vec4XYZ(0.0f, 1.0f, 0.0f);
    // The yaw turns about the Y axis as already tilted by the pitch.
    axis.RotateX(outPitch);
    QuatFromAxisAngle(q2, axis, outYaw);
    QuatMul(rot, q1, q2);
  }
  xform.headMatrix.FromQuat(rot);
  // The node points at this character's own matrix, so that matrix must stay in place while the
  // override is set.
  head->m_override = &xform.headMatrix;
  if (std::fabs(rot.x) + std::fabs(rot.y) + std::fabs(rot.z) < 0.001f) {
    rot = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    head->m_override = nullptr;
  }
}

// A successful call with force set locks the face: unforced calls then return 0 until a negative
// slot lifts the lock. Lifting it leaves the current texture as it is.
int CCharMgr::SetFace(int32_t slot, const char* nodeName, const char* material, int32_t force) {
  if (slot < 0) {
    faceLock = 0;
    return 0;
  }
  if (faceLock != 0 && force == 0) return 0;
  ModelNode* node = motion.model != nullptr ? FindModelNode(motion.model, nodeName, 0) : nullptr;
  if (node == nullptr) return 0;
  ReplaceMaterialTexture(node, material, slot, 0);
  faceLock = static_cast<uint8_t>(force);
  return 1;
}
