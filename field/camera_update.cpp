// The camera's per-tick follow: partner and stick leads, node and rail
// cameras, transitions, the distance factor, the turns and raises that
// "@CHS_" and "@CH_" nodes ask for, the water band, the look-at limit of the
// "@CL_" areas, and the view matrices built from the result.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/move_common.h"
#include "field/camera_system.h"
#include "graphics/device/graphic_system.h"
#include "model/hit_test.h"
#include "model/key_track.h"
#include "model/model_node.h"
#include "model/node_anim.h"
#include "render/sprite_math.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/scene_queries.h"
#include "core/table/number.h"

namespace {

constexpr float kDegree = 0.0174533f;
constexpr int32_t kMinSlides = 16;
// MatLookAt's up for the world's vertical.
constexpr Vec4 kWorldUp{0.0f, 1.0f, 0.0f, 0.0f};

float Step() { return static_cast<float>(GetFrameStep()); }

// Without a game the word is 0, so each bit test below reads as clear.
uint32_t StateBits() {
  const CGame* game = GetGame();
  return game != nullptr ? game->EventStateBits : 0u;
}

// A component below limit in size becomes 0.
float Settle(float v, float limit) { return std::fabs(v) < limit ? 0.0f : v; }

// a + step towards b, not passing b.
float StepNotPast(float a, float step, float bound) {
  // The sign of bound picks the side that is capped, so step must carry the same sign. With a =
  // 0.5, step 0.04 and bound 0.52 the result is 0.52; with both negated it is -0.52.
  const float v = a + step;
  return bound >= 0.0f ? std::min(v, bound) : std::max(v, bound);
}

GraphicSystem* Kernel(GameMain* scene) {
  return scene != nullptr && scene->game != nullptr ? scene->game->kernel : nullptr;
}

}  // namespace

// At distance 14, elevation 0.40492 and direction 0 this gives about (0, -12.87, 5.52): the eye
// stands on the -y side and above the point.
Vec4 CameraSystem::PolarOffset(float distance, float elevation, float direction) {
  const float flat = distance * std::cos(elevation);
  return Vec4{flat * std::sin(direction), -flat * std::cos(direction), distance * std::sin(elevation), 0.0f};
}

// The order matters: leads and node cameras must be done before the aim point is summed, the
// transition before the placement is turned into an offset, and the water clamp before the view is
// built. A special mode skips all of that but still gets the tilt step and the hold countdown.
void CameraSystem::Calc(uint32_t noFollow, int32_t reset) {
  const float s = Step();
  const uint32_t bits = StateBits();
  // 1-3.
  ApplyTilt();
  if (holdTime > 0.0f) {
    holdTime -= s;
    if (holdTime <= 0.0f) holdTime = 0.0f;
  }
  if (specialMode > 0) {
    CalcSpecial();
    SetCullFrustum(0, 0);
    return;
  }
  // 4, 5.
  Vec4 u = publishedEye.Sub(lookAt);
  // Unit direction from the last published look-at point to the last published eye. Step 9 uses
  // it, so the target's shift towards the camera follows the previous tick's view.
  u.w = 0.0f;
  u.Normalize3();
  // Equal indices mean an empty history, so after a reset the mean rests on this tick's entry at
  // most.
  if (reset != 0) historyRead = historyWrite;
  // 6. Partner lead.
  partner = followChar != nullptr ? followChar->motion.target : nullptr;
  if (leadLock == 0 && (bits & 0x5u) == 0 && (mode == 0 || mode == 3)) {
    PartnerLeadStep(reset);
  } else if (followPoint != nullptr) {
    // A zero entry is recorded while the lead is off, so that old partner positions are gradually
    // outweighed and the lead does not jump when it comes back.
    partnerHistory[historyWrite] = Vec4{};
    AdvanceHistory();
    partnerLead = Vec4{StepScale(partnerLead.x, 0.9f), StepScale(partnerLead.y, 0.9f),
                       StepScale(partnerLead.z, 0.9f), partnerLead.w};
    extraLead = Vec4{};
  }
  // 7. Node and rail cameras.
  if ((bits & 0x4u) == 0 && mode >= 2 && mode <= 4) NodeCameras(reset);
  // 8. Transition.
  float h = 0.0f;
  if (transitionKind > 0) {
    // Time advances before the blend, so the last step may run past the end, for instance 31 of 30
    // ticks. Copying the to preset then removes the overshoot and also brings over its two nodes.
    transitionElapsed += s;
    ApplyPresetTransition(&h);
    if (transitionElapsed >= static_cast<float>(transitionFrames)) {
      current = to;
      transitionKind = 0;
    }
  } else if (current.nodeA != nullptr) {
    // A node height of 1.0 is the neutral value and gives no offset.
    current.nodeHeight = current.nodeA->m_camheight;
    h = current.nodeA->m_camheight - 1.0f;
  }
  // 9. Target point: H above the followed point (plus the node height) and
  // m towards the camera.
  const float w = CameraWorldScale(owner);
  const float k2 = tiltViewScale * tiltViewScale;
  const float lookHeight = kCameraLookAtHeight;
  // In modes 3 and 4 this replaces the target NodeCameras has just set, so with a followed point
  // the rail supplies only distance, angles and field of view. Mode 2 keeps the node's target.
  if (mode != 2 && followPoint != nullptr && noFollow == 0) {
    const Vec4& p = *followPoint;
    const float m = std::max(w * lookHeight + k2 * h, 0.0f);
    // Below -1000 the followed point's height is ignored and the target's own height serves as the
    // base, so the camera does not drop with it.
    const float b = p.z < -1000.0f ? targetPoint.z : p.z + w * lookHeight;
    targetPoint.x = p.x + m * u.x;
    targetPoint.y = p.y + m * u.y;
    // With a normal base this comes to p.z + 1 + k2 * h * w: the world scale shrinks only the
    // height offset, not the 1.0. For h = 2, k2 = 1 and w = 0.3 the target lies 1.6 above the
    // point.
    targetPoint.z = b + (k2 * h - lookHeight) * w + lookHeight;
  }
  // 10. Aim point.
  const Vec4 previousAim = aimPoint;
  aimPoint = Vec4{targetPoint.x + stickLead.x + partnerLead.x, targetPoint.y + stickLead.y + partnerLead.y,
                  targetPoint.z + stickLead.z + partnerLead.z, targetPoint.w};
  // The ease has two phases. Above 1.0 the time counts down with the factor 0.7; from 1.0 on it
  // stands still with the factor 0.5 until no axis moves by 0.01 or more, and only then ends. A
  // start at 10 with a step of 1 gives nine ticks of the first phase.
  if (aimEaseTime > 0.0f && reset == 0) {
    const float f = aimEaseTime > 1.0f ? 0.7f : 0.5f;
    aimPoint.x = StepTowards(previousAim.x, f, aimPoint.x);
    aimPoint.y = StepTowards(previousAim.y, f, aimPoint.y);
    aimPoint.z = StepTowards(previousAim.z, f, aimPoint.z);
    if (aimEaseTime > 1.0f) {
      aimEaseTime -= s;
    } else if (std::fabs(aimPoint.x - previousAim.x) < 0.01f && std::fabs(aimPoint.y - previousAim.y) < 0.01f &&
               std::fabs(aimPoint.z - previousAim.z) < 0.01f) {
      aimEaseTime = 0.0f;
    }
  }
  // 11. Distance factor: quick towards a nearer framing, slow back out, and
  // at least 0.001 a tick.
  if ((bits & 0x100u) == 0) {
    if (mode == 2) {
      distanceFactor = 1.0f;
    } else {
      if (mode == 5) targetDistanceFactor = fovScaleTarget = 1.0f;
      // The share taken depends on where both values lie: 7 % when falling to a target below 1.0,
      // 6 % when rising to one, 5 % when rising to exactly 1.0, and 10 % when either is above 1.0
      // and the target is not below it. From 1.0 towards 1.5 the first tick gives 1.05.
      const float c = distanceFactor, t = targetDistanceFactor;
      float n;
      if (c > t && t < 1.0f)
        n = 0.07f * t + 0.93f * c;
      else if (t > c && t < 1.0f)
        n = 0.06f * t + 0.94f * c;
      else if (c <= 1.0f && t <= 1.0f)
        n = 0.05f * t + 0.95f * c;
      else
        n = 0.1f * t + 0.9f * c;
      // A pure percentage would slow down without arriving. From 1.0 towards 0.99 the 7 % step is
      // only 0.0007, so 0.001 is taken instead, and max or min stops it exactly on the target.
      const float d = c - n;
      if (d > 0.0f && d < 0.001f)
        distanceFactor = std::max(c - 0.001f, t);
      else if (d < 0.0f && d > -0.001f)
        distanceFactor = std::min(c + 0.001f, t);
      else
        distanceFactor = n;
      if (reset != 0) distanceFactor = t;
    }
  }
  // 12, 13. Impulse.
  if (std::fabs(impulse.x) + std::fabs(impulse.y) + std::fabs(impulse.z) > 0.0f) {
    const GraphicSystem* kernel = Kernel(owner);
    // Behind a cross-fade or on a reset the input is taken whole, which ends an impulse at once
    // when there is no input.
    if ((kernel != nullptr && kernel->IsCrossfadeActive()) || reset != 0)
      impulse = impulseInput;
    else
      impulse = Vec4{0.7f * impulse.x + 0.3f * impulseInput.x, 0.7f * impulse.y + 0.3f * impulseInput.y,
                     0.7f * impulse.z + 0.3f * impulseInput.z, 0.0f};
    impulse = Vec4{Settle(impulse.x, 0.001f), Settle(impulse.y, 0.001f), Settle(impulse.z, 0.001f), 0.0f};
    impulseInput = Vec4{};
  }
  // The impulse goes into a local copy. Stored in aimPoint it would enter the next tick's ease
  // through previousAim.
  const Vec4 a = aimPoint.Add(impulse);
  // 14-16. Eye offset and the camera type's adds.
  Vec4 e = PolarOffset(current.distance, current.elevation, current.direction);
  const int32_t type = GetCameraMode();
  // A zoom with more than 10 ticks left suppresses the camera type's adds; they may return during
  // its last 10 ticks.
  const bool zoomLong = fovZoom.frames != 0 && static_cast<float>(fovZoom.frames) - zoomElapsed > 10.0f;
  // Type 2 without these conditions enters neither branch, so both adds keep their values, even on
  // a reset.
  if ((bits & 0x140u) != 0 || zoomLong || (type != 1 && type != 2)) {
    typeFovAdd = reset != 0 ? 0.0f : Settle(typeFovAdd * 0.75f, 0.0001f);
    typeDistanceAdd = reset != 0 ? 0.0f : Settle(typeDistanceAdd * 0.75f, 0.0001f);
  } else if (type == 1) {
    if (reset != 0) {
      typeFovAdd = 0.06981f;
      typeDistanceAdd = 0.0f;
    } else {
      // The recurrence settles at 0.0174525 / 0.25 = 0.06981, the value a reset sets directly.
      typeFovAdd = 0.75f * typeFovAdd + 0.0174525f;
      typeDistanceAdd *= 0.75f;
    }
  }
  // The three terms are summed before dividing: distance 14 with a factor of 1.0 and a tilt add of
  // 0.2 gives 11.67. The sum must not reach 0.
  e = e.Scale(1.0f / (distanceFactor + typeDistanceAdd + tiltDistanceAdd));
  e.w = 0.0f;
  // 17-19.
  AutoYawStep(a, &e, reset);
  Vec4 eyeAt = a.Add(e);
  // The raise is tested against the eye before it is added; adding it first would count it twice
  // in the hit test.
  HeightRaiseStep(&eyeAt, reset);
  eyeAt.z += tiltHeightAdd + heightRaise;
  // The water clamp works on the member, so the position has to be stored here and read back
  // afterwards.
  eye = eyeAt;
  // 20-22.
  ClampToWaterSurface();
  // Taken before UpdateView eases fovScale, so a change of that scale reaches the projection one
  // tick later.
  const float f = GetViewFOV();
  const Vec4 eyeNow = eye;
  UpdateView(&eyeNow, &a, f, reset);
  SetCullFrustum(0, 0);
}

// Call this after writing the slot at historyWrite. With a step of 0.5 the same slot is written
// twice before the index moves, which keeps about one entry a tick. When the write index catches
// the read index the oldest entry is dropped, so at most 59 are held.
void CameraSystem::AdvanceHistory() {
  historyAccum += Step();
  if (historyAccum >= 1.0f) {
    historyWrite = (historyWrite + 1) % kCameraHistory;
    historyAccum -= 1.0f;
    if (historyRead == historyWrite) historyRead = (historyRead + 1) % kCameraHistory;
  }
}

void CameraSystem::PartnerLeadStep(int32_t reset) {
  if (followPoint == nullptr) return;
  const Vec4& follow = *followPoint;
  // 1, 2. A party partner counts within 15 units; a monster at any distance.
  Vec4 t = follow;
  if (partner != nullptr && (partner->kind & 0x5u) != 0) {
    const Vec4 pp = *partner->GetPos();
    bool counts = true;
    if ((partner->kind & 0x1u) != 0 && followChar != nullptr) counts = followChar->GetPos()->DistSq3(pp) <= 225.0f;
    if (counts) {
      t = pp;
      if (const ModelNode* aim = partner->aimNode) aim->m_world.GetTranslation(t);
    }
  }
  // 3, 4.
  partnerHistory[historyWrite] =
      Vec4{(t.x - follow.x) * 0.5f, (t.y - follow.y) * 0.5f, (t.z - follow.z) * 0.5f, 0.0f};
  AdvanceHistory();
  // 5. Weighted mean, newest first: the weights rise to 16 in all, then fall.
  float weight = 1.0f, total = 0.0f, sx = 0.0f, sy = 0.0f, sz = 0.0f;
  int32_t n = 0;
  // For x and y the weight climbs from 1.0 to 2.0 at the eleventh entry, where the total reaches
  // 16.5, then falls by 0.1 each. The total passes 32 at the 23rd, and older entries no longer
  // count. z is the plain mean of the whole history.
  for (int32_t i = historyWrite; i != historyRead;) {
    i = (i + kCameraHistory - 1) % kCameraHistory;
    const Vec4& entry = partnerHistory[i];
    if (total < 32.0f) {
      sx += entry.x * weight;
      sy += entry.y * weight;
      total += weight;
      weight += total <= 16.0f ? 0.1f : -0.1f;
    }
    sz += entry.z;
    ++n;
  }
  const Vec4 mean{total > 0.0f ? sx / total : 0.0f, total > 0.0f ? sy / total : 0.0f,
                  n > 0 ? sz / static_cast<float>(n) : 0.0f, 0.0f};
  // 6.
  if (reset == 0) {
    extraLead = extraLead.Scale(0.815f);
    partnerLead = mean.Add(extraLead);
  } else {
    partnerLead = Vec4{StepTowards(partnerLead.x, 0.95f, StepScale(mean.x, 0.2f)),
                       StepTowards(partnerLead.y, 0.95f, StepScale(mean.y, 0.2f)),
                       StepTowards(partnerLead.z, 0.95f, StepScale(mean.z, 0.1f)), partnerLead.w};
  }
}

void CameraSystem::NodeCameras(int32_t reset) {
  const float s = Step();
  const bool running = TransitionRunning();
  PresetRecord& r = running ? to : current;
  if (running && to.nodeA != nullptr && to.nodeB != nullptr) to.nodeHeight = to.nodeA->m_camheight;
  // These modes need both nodes. With either missing, a placement without nodes is requested and
  // the targets stay untouched for this tick.
  if (r.nodeA == nullptr || r.nodeB == nullptr) {
    SetPreset(-1, 0.0f, 0.0f, kCameraDefaultElevation, 0.0f, 0, nullptr, nullptr);
    return;
  }
  ModelNode* nodeA = r.nodeA;
  ModelNode* nodeB = r.nodeB;
  // Both nodes are read at the same time value, so eye and target stay in step along the rail.
  const float t = GetRailTime(nodeA, nodeB);
  // k is the share of the old value that is kept: none on a reset, 0.4 for the fixed camera, 0.9
  // on a rail.
  const float k = reset != 0 ? 0.0f : mode == 2 ? 0.4f : 0.9f;
  const Vec4 a = NodePositionAt(nodeA, t);
  // The node camera's height rides in the first channel of node A's fourth
  // key track.
  float v = 1.0f;
  if (nodeA->m_anim != nullptr && nodeA->m_anim->colourMul.count > 0) {
    Vec4 value{};
    EvalKeyTrack(&nodeA->m_anim->colourMul, t, &value, false, false);
    v = value.x;
  }
  // Small changes are taken almost whole; large jumps are held back by k.
  const float d = std::fabs(r.height - v);
  r.height = StepTowards(v, d < k ? 1.0f - d : 1.0f - k, r.height);
  r.nodeHeight = r.height;
  // The eased height is written back to the node because Calc and ApplyPresetTransition read it
  // from there.
  nodeA->m_camheight = r.height;
  const Vec4 b = NodePositionAt(nodeB, t);
  const auto towards = [k](float cur, float goal) {
    // With k = 0.9 a gap of 0.1 shrinks to 0.01 in one call, while a gap of 5 shrinks only to 4.5.
    // With k = 0 the goal is taken whole.
    const float dd = std::fabs(cur - goal);
    return dd < k ? cur * dd + goal * (1.0f - dd) : cur * k + goal * (1.0f - k);
  };
  targetPoint.x = towards(targetPoint.x, b.x);
  targetPoint.y = towards(targetPoint.y, b.y);
  targetPoint.z = towards(targetPoint.z, b.z);
  // Node A's position is read as the offset from the target, not as a point in the world: distance
  // and both angles come from it alone.
  const float distance = a.Length3();
  const float fov = static_cast<float>(nodeA->m_camparam[1]) * kDegree;
  const float elevation = CalcAngle2D(a.z, a.Length2());
  // Inverts PolarOffset, which places direction d at x = sin d, y = -cos d; hence the subtraction
  // from kPi.
  const float direction = kPi - CalcAngle2D(a.x, a.y);
  // During a transition only its goal follows the nodes, unsmoothed, because the blend itself does
  // the easing.
  if (running) {
    to.distance = distance;
    to.elevation = elevation;
    to.fov = fov;
    to.direction = direction;
    return;
  }
  current.distance = distance * (1.0f - k) + current.distance * k;
  current.elevation = elevation * (1.0f - k) + current.elevation * k;
  current.fov = fov * (1.0f - k) + current.fov * k;
  current.direction = WrapAngle(current.direction);
  // Wrapping the difference turns the short way round: from 3.0 to -3.0 is +0.283, not -6.0.
  // Unlike the lines above, this one is scaled by the frame step.
  current.direction += WrapAngle(direction - current.direction) * (1.0f - k) * s;
}

void CameraSystem::ApplyPresetTransition(float* height) {
  // A length of 0 counts as finished, which avoids the division.
  const float r = transitionFrames != 0 ? transitionElapsed / static_cast<float>(transitionFrames) : 1.0f;
  const float w = CameraWorldScale(owner);
  if (transitionKind == 3) {
    // The halving is an integer one, so a length of 31 cuts at 15. The whole record is copied
    // here, nodes included; the blended kinds leave the nodes of current alone until Calc finishes
    // the transition.
    current = transitionElapsed < static_cast<float>(transitionFrames / 2) ? from : to;
    if (current.nodeA != nullptr) {
      *height = current.height = current.nodeHeight = current.nodeA->m_camheight;
    } else {
      *height = current.height = 0.0f;
    }
    return;
  }
  float q;
  if (transitionKind == 1 || transitionKind == -1)
    q = r;
  else if (transitionKind == 2)
    q = (1.0f - std::cos(kPi * r)) / 2.0f;
  else {
    *height = 0.0f;
    return;
  }
  const auto mix = [q](float a, float b) { return a * (1.0f - q) + b * q; };
  current.distance = mix(from.distance, to.distance);
  current.elevation = mix(from.elevation, to.elevation);
  current.nearZ = mix(from.nearZ, to.nearZ);
  current.farZ = mix(from.farZ, to.farZ);
  current.fov = mix(from.fov, to.fov);
  current.direction = WrapAngle(from.direction + WrapAngle(to.direction - from.direction) * q);
  const float g = to.nodeA != nullptr ? to.nodeA->m_camheight - 1.0f : 0.0f;
  const float scale = w * tiltViewScale * tiltViewScale;
  // Calc multiplies the height offset by the tilt scale squared and the world scale, so a stored
  // height is divided by both first. With a tilt scale of 0.8 and world scale 1.0 a height of 0.32
  // becomes 0.5, which Calc turns back into 0.32, and the blend starts without a jump.
  const float e = from.nodeA != nullptr ? from.nodeHeight - 1.0f : scale != 0.0f ? from.height / scale : 0.0f;
  const float h = mix(e, g);
  *height = h;
  current.height = h;
  current.nodeHeight = h + 1.0f;
}

// Two values work together: autoYawTarget is moved by the hit tests, and autoYaw eases after it
// and is what turns the offset. The preset's direction is never changed, so the turn can be
// undone.
void CameraSystem::AutoYawStep(const Vec4& aim, Vec4* offset, int32_t reset) {
  if ((StateBits() & 0x4u) != 0 || owner == nullptr) {
    autoYaw = autoYawTarget = 0.0f;
  } else {
    const auto blocked = [&](float turn, ModelNode** node) {
      // Tests a copy turned by the candidate angle; the real offset is turned only once, at the
      // end.
      Vec4 line = *offset;
      line.RotateZ(-turn);
      return owner->TestCameraHitOffset(&line, &aim, node) != 0;
    };
    ModelNode* node = nullptr;
    if (blocked(autoYawTarget, &node) && node != nullptr) {
      // The node gives its turn in degrees, and its sign gives the side. A value of 30 is 0.5236
      // and grows by 0.0393 a call, so it is reached in 14 calls.
      const float n = node->m_camvalue * kDegree;
      autoYawTarget = StepNotPast(autoYawTarget, 0.075f * n, n);
    } else {
      // The turn is released by 10 % only if the view is also clear at the smaller angle. Without
      // that test the camera would swing back into the wall and out again.
      const float c = autoYawTarget * 0.9f;
      if (c == 0.0f)
        autoYawTarget = 0.0f;
      else if (!blocked(c, nullptr))
        autoYawTarget = c;
    }
    if (reset != 0 || std::fabs(autoYaw - autoYawTarget) < 0.001f)
      autoYaw = autoYawTarget;
    else
      autoYaw = StepTowards(autoYaw, 0.9f, autoYawTarget);
  }
  offset->RotateZ(-autoYaw);
}

void CameraSystem::HeightRaiseStep(Vec4* eyeAt, int32_t reset) {
  if ((StateBits() & 0x4u) != 0 || owner == nullptr) {
    heightRaise = heightRaiseTarget = 0.0f;
    return;
  }
  // Disabled, the raise still eases down to 0 through the last step; the state bit above clears it
  // at once.
  if (heightRaiseEnable == 0) {
    heightRaiseTarget = 0.0f;
  } else {
    const auto blocked = [&](float raise, ModelNode** node) {
      // The line runs to targetPoint, not to the aim point with its leads and impulse.
      const Vec4 from{eyeAt->x, eyeAt->y, eyeAt->z + raise, 0.0f};
      return owner->TestCameraHit(&from, &targetPoint, node) != 0;
    };
    ModelNode* node = nullptr;
    if (blocked(heightRaiseTarget, &node) && node != nullptr) {
      // The full raise takes 25 ticks: a node value of 5 adds 0.2 a tick.
      const float n = node->m_camvalue;
      heightRaiseTarget = StepNotPast(heightRaiseTarget, 0.04f * n * Step(), n);
    } else {
      // The raise falls by 10 %, but at least 1.0, a tick.
      float c;
      if (heightRaiseTarget > 0.0f) {
        // Above 10 the 10 % is the larger fall, below it the 1.0: 20 goes to 18, 5 to 4, and 0.5
        // to 0.
        c = std::min(0.9f * heightRaiseTarget, heightRaiseTarget - 1.0f);
        if (!(c > 0.0f)) c = 0.0f;
      } else {
        c = 0.9f * heightRaiseTarget;
      }
      // Lowered only when the lower eye still sees the target; otherwise the raise is held.
      if (!blocked(c, nullptr)) heightRaiseTarget = c;
    }
  }
  if (reset != 0 || std::fabs(heightRaise - heightRaiseTarget) < 0.01f)
    heightRaise = heightRaiseTarget;
  else
    heightRaise = StepTowards(heightRaise, 0.9f, heightRaiseTarget);
}

void CameraSystem::ClampToWaterSurface() {
  if (owner == nullptr) return;
  const float w = owner->GetGroundHeight(&eye);
  const float near1 = current.nearZ - 1.0f;
  // Half the height of the forbidden band, growing with the near plane: about 0.751 at 0.9, and at
  // most 3.016 once near is 6 or more.
  const float m = 0.75f + std::min(near1 * near1, 25.0f) * 1.45f * 0.0625f;
  // The flag remembers the side, so the eye is pushed back to where it came from and changes sides
  // only after passing the whole band. With the surface at 0 and m = 0.75, an eye at 0.3 goes to
  // 0.75 from above but to -0.75 from below.
  if (underWater != 0) {
    if (eye.z > w + m)
      underWater = 0;
    else if (eye.z > w - m)
      eye.z = w - m;
  } else {
    if (eye.z < w - m)
      underWater = 1;
    else if (eye.z < w + m)
      eye.z = w + m;
  }
}

float CameraSystem::GetViewFOV() const {
  // A special mode takes its base from the hand-over camera and leaves out the type and tilt
  // terms.
  if (specialMode != 0 && previousCamera != nullptr) return previousCamera->fov * fovScale * zoomScale;
  return (fovScale * current.fov * zoomScale + typeFovAdd + tiltFovAdd) * tiltViewScale;
}

void CameraSystem::ApplyTilt() {
  float viewScale, fovAdd, heightAdd, distanceAdd;
  if ((StateBits() & 0x4u) != 0 || mode == 2) {
    viewScale = 1.0f;
    fovAdd = -0.05f;
    heightAdd = 0.0f;
    distanceAdd = 0.0f;
  } else {
    // Up to a tilt of 0.2 the scale stays 1.0; beyond it falls linearly, to 0.85 at 0.25 and 0.7
    // at 0.3.
    const float c = 1.0f - (tilt - 0.2f) / 0.1f;
    viewScale = c > 1.0f ? 1.0f : 0.7f + 0.3f * c;
    // The shrunk party pulls the tilt terms in camera modes 0 and 3.
    float offsetA = tiltOffset;
    float factorB = tiltFactor;
    if (mode == 0 || mode == 3) {
      const float g = CameraShrinkProgress(owner) / 10.0f;
      offsetA -= 0.25f * g;
      factorB -= 0.75f * g;
    }
    const float dist = GetDistance();
    const float fov = GetFOV();
    // Weakens the tilt for cameras nearer or wider than the defaults: a distance of 7 at the
    // default field of view gives 0.5. It does not exceed 1.
    const float q = std::min(1.0f, dist / kCameraDefaultDistance) / std::max(1.0f, fov / kCameraDefaultFov);
    fovAdd = q * offsetA;
    heightAdd = q * factorB;
    distanceAdd = q * std::min(0.2f, tilt);
  }
  tiltViewScale = StepTowards(tiltViewScale, 0.8f, viewScale);
  tiltFovAdd = StepTowards(tiltFovAdd, 0.8f, fovAdd);
  tiltHeightAdd = StepTowards(tiltHeightAdd, 0.8f, heightAdd);
  tiltDistanceAdd = StepTowards(tiltDistanceAdd, 0.8f, distanceAdd);
}

void CameraSystem::UpdateStickLead(float x, float y, int32_t off) {
  const CGame* game = GetGame();
  const uint32_t bits = StateBits();
  const auto decay = [](Vec4& v, float f) {
    v.x = Settle(v.x * f, 0.001f);
    v.y = Settle(v.y * f, 0.001f);
    v.z = Settle(v.z * f, 0.001f);
  };
  if ((mode == 0 || mode == 3) && off == 0 && (bits & 0x1u) == 0) {
    if (partner != nullptr) {
      decay(stickLead, 0.85f);
      stickLeadVelocity.x = stickLeadVelocity.y = 0.0f;
      return;
    }
    decay(partnerLead, 0.965f);
    // A released stick stops the motion but keeps the lead where it is, so the view does not slide
    // back.
    if (x == 0.0f && y == 0.0f) {
      stickLeadVelocity.x = stickLeadVelocity.y = 0.0f;
      return;
    }
    float sx = x / 127.0f, sy = y / 127.0f;
    float wx, wy;
    // A held direction is already in world space and must not be turned by the yaw again.
    if (HoldInputDir(&sx, &sy) != 0) {
      wx = sx;
      wy = sy;
    } else {
      Vec4 turned{x / 127.0f, y / 127.0f, 0.0f, 0.0f};
      turned.RotateZ(GetYaw());
      // Only the direction of the stick counts: a light push gives the same lead as a full one.
      const float l = turned.Length2();
      wx = l > 0.0f ? turned.x / l : 0.0f;
      wy = l > 0.0f ? turned.y / l : 0.0f;
    }
    const float distance = current.distance;
    const float d = distance / (kCameraDefaultDistance * 1.2f);
    const float tx = d * wx;
    float ty = d * wy;
    if (ty > 0.0f) ty *= 0.4f;
    const float elevation = current.elevation;
    // Stretches the y lead according to the elevation; at the default one p is about 0.919 and the
    // factor about 2.68.
    const float p = std::max(0.2f, std::max(0.5f * std::sin(elevation), std::cos(elevation)));
    ty = ty * (p + 2.0f) * p;
    const float q = std::clamp(current.fov / 0.43633f, 0.5f, 1.25f);
    // A nearer framing shortens the lead. With the default field of view q is capped at 1.25, so r
    // * q is 1.0 at a distance factor of 1.0.
    const float r = 0.8f / distanceFactor;
    const float gx = r * q * tx, gy = r * q * ty;
    const float dx = gx - stickLead.x, dy = gy - stickLead.y;
    const float dsq = dx * dx + dy * dy;
    if (dsq < 0.001f) {
      stickLead.x = gx;
      stickLead.y = gy;
      stickLeadVelocity = Vec4{};
      return;
    }
    // The wanted speed grows with the squared gap but stays within 0.01 and 0.2.
    const float c = std::clamp(dsq, 0.1f, 2.0f) * 0.1f;
    const float l = std::sqrt(dsq);
    const float vx = dx / l, vy = dy / l;
    // x changes speed in fixed steps of 0.01, whereas y closes half of the difference at once.
    if (c * vx - stickLeadVelocity.x > 0.01f)
      stickLeadVelocity.x += 0.01f;
    else if (c * vx - stickLeadVelocity.x < -0.01f)
      stickLeadVelocity.x -= 0.01f;
    if (std::fabs(c * vy - stickLeadVelocity.y) > 0.01f) stickLeadVelocity.y += (c * vy - stickLeadVelocity.y) * 0.5f;
    stickLead.x += stickLeadVelocity.x * r * q;
    stickLead.y += stickLeadVelocity.y * r * q;
    return;
  }
  const GraphicSystem* kernel = game != nullptr ? game->kernel : nullptr;
  // The lead can vanish at once here because the cross-fade covers the jump.
  if (kernel != nullptr && kernel->IsCrossfadeActive()) stickLead.x = stickLead.y = 0.0f;
  decay(stickLead, 0.85f);
}

void CameraSystem::LimitLookAt(Vec4* eyeAt, Vec4* lookAtPoint) {
  // Kept so that the eye can be put back at the same offset, which leaves the viewing angle and
  // distance unchanged.
  const Vec4 o = eyeAt->Sub(*lookAtPoint);
  Vec4 r = *lookAtPoint;
  const CollisionGroup* areas = owner != nullptr ? &owner->mapRecord.groups[kGroupCL] : nullptr;
  if (areas != nullptr && areas->models != nullptr && areas->count > 0) {
    Vec4 p = *lookAtPoint;
    p.z += 1.0f;
    p.w = 0.0f;
    const Vec4 below{p.x, p.y, p.z - 1000.0f, 0.0f};
    bool inside = false;
    // A point is inside when a vertical line from 1 above it down to 1000 lower meets at least one
    // area.
    for (int32_t i = 0; i < areas->count && !inside; ++i)
      inside = areas->models[i] != nullptr && HitTestModelSegment(areas->models[i], 4, &p, &below, nullptr, 0, 0) != 0;
    if (!inside) {
      // Slide along the nearest area border; bounded so that walls facing
      // each other cannot hold the tick.
      Vec4 from = acceptedLookAt;
      from.w = 0.0f;
      const int32_t slides = std::max(kMinSlides, 4 * static_cast<int32_t>(areas->count));
      for (int32_t slide = 0; slide < slides; ++slide) {
        ModelHit nearest{};
        float best = -1.0f;
        for (int32_t i = 0; i < areas->count; ++i) {
          ModelHit hit{};
          if (areas->models[i] == nullptr || HitTestModelSegment(areas->models[i], 4, &p, &from, &hit, 0, 0) == 0)
            continue;
          // The hit closest to the start is the first border crossed on the way, so that is the
          // one to slide along.
          const float d = from.DistSq3(hit.point);
          if (best < 0.0f || d < best) {
            best = d;
            nearest = hit;
          }
        }
        if (best < 0.0f) break;
        // A level surface has no sideways normal to slide along, and normalising it below would
        // divide by 0.
        if (std::fabs(nearest.normal.x) < 0.0001f && std::fabs(nearest.normal.y) < 0.0001f) break;
        const float nl = std::sqrt(nearest.normal.x * nearest.normal.x + nearest.normal.y * nearest.normal.y);
        const float nx = nearest.normal.x / nl, ny = nearest.normal.y / nl;
        const float tx = -ny, ty = nx;
        // Keeps only the movement along the border. For a wall at x = 5 with normal (1, 0), hit at
        // (5, 2), a wanted point (3, 6) becomes (5.01, 6) and the new start is (5.01, 2). The 0.01
        // keeps the next test from starting on the same border.
        const float along = (p.x - nearest.point.x) * tx + (p.y - nearest.point.y) * ty;
        p.x = nearest.point.x + tx * along + 0.01f * nx;
        p.y = nearest.point.y + ty * along + 0.01f * ny;
        from = Vec4{nearest.point.x + 0.01f * nx, nearest.point.y + 0.01f * ny, nearest.point.z, 0.0f};
      }
      r.x = p.x;
      r.y = p.y;
    }
  }
  // A jump over 10 units cuts behind a cross-fade; smaller moves are
  // followed half way a tick.
  const float dx = r.x - acceptedLookAt.x, dy = r.y - acceptedLookAt.y;
  if (dx * dx + dy * dy > 100.0f) {
    lookAtPoint->x = r.x;
    lookAtPoint->y = r.y;
    if (GraphicSystem* kernel = Kernel(owner)) kernel->ScreenCrossfadeStart(5);
  } else {
    // At a step of 2 the remaining distance is covered whole. Only x and y are limited; the height
    // passes through unchanged.
    const float half = 0.5f * Step();
    lookAtPoint->x = acceptedLookAt.x + dx * half;
    lookAtPoint->y = acceptedLookAt.y + dy * half;
  }
  lookAtPoint->w = 0.0f;
  acceptedLookAt = *lookAtPoint;
  *eyeAt = lookAtPoint->Add(o);
}

void CameraSystem::UpdateView(const Vec4* eyeAt, const Vec4* lookAtPoint, float fov, int32_t reset) {
  if (reset != 0 || std::fabs(fovScale - fovScaleTarget) < 0.001f)
    fovScale = fovScaleTarget;
  else
    fovScale = 0.15f * fovScaleTarget + 0.85f * fovScale;
  Vec4 e = *eyeAt;
  Vec4 at = *lookAtPoint;
  // Holds the eye before the zoom and the area limit; publishedEye below holds it after them.
  eye = e;
  // The field of view is kept at about one degree or more, so the projection does not degenerate.
  MakePerspective(&blocks[0], std::max(fov, 0.01745f), aspect, current.nearZ, current.farZ);
  ZoomStep(&e, &at, reset);
  LimitLookAt(&e, &at);
  // Published before the shake, so that the next tick's follow direction does not pick up the
  // jitter.
  lookAt = at;
  publishedEye = e;
  // The shake moves only the look-at point the view is built with.
  if (quakeFrames > 0.0f) {
    quakeFrames -= Step() * (owner != nullptr ? owner->timeScale : 1.0f);
    if (quakeFrames < 0.0f) quakeFrames = 0.0f;
    const float r1 = RandFloat(), r2 = RandFloat(), r3 = RandFloat();
    at.x += (r1 - 0.5f) * quakeHorizontal;
    at.y += (r2 - 0.5f) * quakeHorizontal;
    at.z += (r3 - 0.5f) * quakeVertical;
  }
  e.w = at.w = 1.0f;
  MatLookAt(blocks[1], e, at, kWorldUp, roll);
  RefreshTopDownView();
  // Needs both the projection and the finished view, so it has to come after MatLookAt.
  blocks[1].Mul(blocks[kCameraViewProjection], blocks[0]);
}

int32_t CameraSystem::SetMapLightDistance(const char* mapName) {
  // Set first, so a null or unmatched name does not keep the previous map's distance.
  lightDistance = 400.0f;
  if (mapName == nullptr) return 0;
  if (std::strstr(mapName, "mp5201") != nullptr) {
    lightDistance = 588.0f;
    return 1;
  }
  if (std::strstr(mapName, "mp8101") != nullptr) {
    lightDistance = 239.0f;
    return 1;
  }
  return 0;
}
