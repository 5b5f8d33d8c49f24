/*
 * Places the field camera: a preset of distance, direction, elevation, field of view and clip
 * range goes straight into current, or into from and to as a transition. SetPreset does this,
 * filling gaps from two model nodes and choosing the mode; Restore relies on it, as does StartMap
 * when both nodes are found. A full reset or map start takes the leader as follow target, clears
 * the leads and runs Calc repeatedly until eased values have settled. These paths share aimPoint,
 * targetPoint, lookAt and acceptedLookAt, so the order of their assignments matters. StoreSave and
 * StartMap share one byte layout.
 */
#include "field/camera_system.h"

#include <cmath>
#include <cstring>

#include "core/sys/byte_order.h"

#include "actor/char_mgr.h"
#include "actor/move_common.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphic_system.h"
#include "input/button_assign.h"
#include "model/hit_test.h"
#include "model/key_track.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "render/sprite_math.h"

namespace {

constexpr float kDegree = 0.0174533f;
constexpr float kFarAway = -100000.0f;
float HorizontalLength(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

ModelNode* MapRoot(GameMain* scene) { return scene != nullptr ? scene->mapRecord.models[0] : nullptr; }

// Node A's flags byte picks the transition kind when it is derived.
int32_t KindOfFlags(uint8_t flags) {
  // The first match wins, so flags 0x14 give 2 and not 3.
  if ((flags & 0x4) != 0) return 2;
  if ((flags & 0x8) != 0) return 4;
  if ((flags & 0x10) != 0) return 3;
  return 1;
}

}  // namespace

// The result is used as a factor, so a missing scene gives the neutral 1.
float CameraWorldScale(const GameMain* scene) { return scene != nullptr ? scene->partyEffectScale : 1.0f; }

float CameraShrinkProgress(const GameMain* scene) { return scene != nullptr ? scene->shrinkTimer : 0.0f; }

void CameraSystem::Init(GameMain* scene) {
  // Wipes owner along with everything else; it is stored again below, before the first Calc.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  forcedType = -1;
  for (Mat44& block : blocks) block.SetIdentity();
  aimPoint = targetPoint = Vec4{kFarAway, 0.0f, 0.0f, 0.0f};
  current.distance = kCameraDefaultDistance;
  current.elevation = kCameraDefaultElevation;
  current.fov = kCameraDefaultFov;
  current.nearZ = kCameraDefaultNear;
  current.farZ = kCameraDefaultFar;
  distanceFactor = targetDistanceFactor = fovScaleTarget = fovScale = 1.0f;
  heightRaiseEnable = 1;
  defaultNear = kCameraDefaultNear;
  defaultFar = kCameraDefaultFar;
  std::memset(splitDepths, 0xFF, sizeof splitDepths);
  shadowStart = 16.0f;
  shadowEnd = 200.0f;
  // Agrees with SetShadowBound for an end of 200, so the two have to change together.
  shadowScale = 1.0f;
  lightDistance = 400.0f;
  aspect = 1600.0f / 900.0f;
  historyWrite = kCameraHistory - 1;
  historyRead = 0;
  zoomScale = 1.0f;
  tiltViewScale = 1.0f;
  scales[0] = scales[1] = 1.0f;
  owner = scene;
  Calc(0, 0);
}

// The scale grows with the square root of the range: an end of 800 gives 2, which puts the light
// at 800 instead of 400 and its near and far planes at 20 and 20000. The end must not be negative.
void CameraSystem::SetShadowBound(float start, float end) {
  shadowStart = start;
  shadowEnd = end;
  shadowScale = std::sqrt(end / 200.0f);
}

Vec4* CameraSystem::Project(Vec4* out, const Vec4* point) const {
  Vec3Transform(*out, *point, blocks[kCameraViewProjection]);
  // Up to 0.001 the divide is left out, which avoids a division by zero and a mirrored point
  // behind the eye. The caller then gets undivided coordinates with their original w, so w tells
  // the two cases apart.
  if (out->w > 0.001f && out->w != 1.0f) {
    const float w = out->w;
    out->x /= w;
    out->y /= w;
    out->z /= w;
    out->w = 1.0f;
  }
  return out;
}

bool CameraSystem::InSight(const Vec4& point) const {
  Vec4 s;
  Project(&s, &point);
  // The screen spans -1 to 1 and depth 0 to 1; the slack keeps points slightly outside, for
  // example x = 1.1.
  return std::fabs(s.x) < 1.2f && std::fabs(s.y) < 1.2f && s.z >= -0.1f && s.z <= 1.1f;
}

// The up vector (0, 1, 0) keeps north at the top of a view looking
// straight down; the main view's (0, 0, 1) would leave it without a side
// direction.
void CameraSystem::RefreshTopDownView() {
  const CGame* game = GetGame();
  const bool bigMap = game != nullptr && game->flags.GetFlag(kBigMapFlag) != 0;
  MakePerspective(&blocks[kCameraTopDownProjection], 0.01745f, bigMap ? 1.76471f : 1.0f, 30.0f,
                  bigMap ? 15000.0f : 13000.0f);
  // At this height the tiny angle of 0.01745 spans about 120 units (2 * 6872.7 * tan(0.008725)),
  // or 180 on the big map, with almost no perspective.
  const Vec4 eyeAbove{lookAt.x, lookAt.y, lookAt.z + (bigMap ? 10309.1f : 6872.7f), 1.0f};
  MatLookAt(blocks[kCameraTopDownView], eyeAbove, lookAt, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 0.0f);
}

// Keeps the pointer itself, so the point is read afresh as it moves and has to stay valid while it
// is followed. Mode 5 holds on to its target and ignores the call.
void CameraSystem::SetFollowPoint(const Vec4* point, CCharMgr* character) {
  if (mode == 5) return;
  followPoint = point;
  followChar = character;
}

// The history indices return to the same start as in Init; the buffer and its indices must be
// reset together, or old entries would be read as new ones.
void CameraSystem::ClearLeads() {
  partnerLead = stickLead = stickLeadVelocity = extraLead = Vec4{};
  std::memset(partnerHistory, 0, sizeof partnerHistory);
  historyWrite = kCameraHistory - 1;
  historyRead = 0;
  historyAccum = 0.0f;
  leadLock = 0;
}

// The leader stands grounded with its ground point and framing taken at
// once, and the camera follows it.
void CameraSystem::TakeLeader() {
  CGame* game = GetGame();
  CCharMgr* leader = game != nullptr ? game->ControlledCharacter : nullptr;
  if (leader == nullptr) return;
  // Set before the ground point and framing are refreshed, so that both updates see a leader who
  // is on the ground.
  leader->motion.grounded = 1;
  leader->UpdateGroundPoint(1);
  leader->UpdateCameraFraming(1);
  if (mode != 5) {
    followChar = leader;
    followPoint = leader->GetPos();
  }
}

// Brings the camera to rest without visible easing: after a Calc has set the targets, each live
// value jumps to its target. The leader is then moved and refreshed, so the second round
// calculates from the new position.
void CameraSystem::SettleSequence() {
  for (int32_t round = 0; round < 2; ++round) {
    Calc(0, 1);
    heightRaise = heightRaiseTarget;
    autoYaw = autoYawTarget;
    fovScale = fovScaleTarget;
    distanceFactor = targetDistanceFactor;
    CGame* game = GetGame();
    if (CCharMgr* leader = game != nullptr ? game->ControlledCharacter : nullptr) {
      leader->MoveVertical();
      leader->UpdateGroundPoint(1);
      leader->UpdateCameraFraming(1);
      if (mode != 5) {
        followChar = leader;
        followPoint = leader->GetPos();
      }
    }
  }
  // Further passes with the leader no longer moved, for whatever still needs several steps to come
  // to rest.
  for (int32_t i = 0; i < 5; ++i) Calc(0, 1);
}

// Leaves any special camera first. Without a follow point the aim, the leads and the accepted
// look-at point stay as they were.
void CameraSystem::ResetFollow() {
  specialMode = 0;
  forcedType = -1;
  FreePreviousCamera();
  if (followPoint == nullptr) return;
  targetPoint = aimPoint = *followPoint;
  ClearLeads();
  FindGroundUnderAim();
  // Copied only now because FindGroundUnderAim may have moved the aim.
  acceptedLookAt = aimPoint;
}

// With keep at 0 the view is rebuilt around the leader and settled; otherwise the present look-at
// point and preset stay, and only the follow state is renewed. Bit 0x4 of the event state is off
// during the work and comes back at the end only if it was on before.
void CameraSystem::ResetObserver(int32_t keep) {
  ++observerResets;
  ResetFollow();
  CGame* game = GetGame();
  const bool hadBit = game != nullptr && (game->EventStateBits & 0x4u) != 0;
  if (game != nullptr) game->EventStateBits &= ~0x4u;
  TakeLeader();
  if (followPoint != nullptr && keep == 0) {
    const Vec4& f = *followPoint;
    // A height below -1000 does not count as a real position, so the target's own height stands in
    // for it.
    const float z = f.z < -1000.0f ? targetPoint.z : f.z + kCameraLookAtHeight;
    targetPoint = aimPoint = lookAt = Vec4{f.x, f.y, z, f.w};
  }
  ClearLeads();
  if (keep == 0) {
    FindGroundUnderAim();
    if (current.nodeA != nullptr && current.nodeB != nullptr)
      SetPreset(0, -1.0f, -10000.0f, -10000.0f, -1.0f, 0, current.nodeA, current.nodeB);
    SettleSequence();
  }
  FindGroundUnderAim();
  acceptedLookAt = aimPoint;
  if (hadBit && game != nullptr) game->EventStateBits |= 0x4u;
}

// Looks for a collision surface up to 9999 units below the aim. If there is none, it probes ahead
// along the follow character's facing and moves both aim and target to the first hit. With no hit,
// or without a character or collision models, the points do not change.
void CameraSystem::FindGroundUnderAim() {
  if (followChar == nullptr || owner == nullptr) return;
  const CollisionGroup& areas = owner->mapRecord.groups[kGroupCL];
  if (areas.models == nullptr || areas.count <= 0) return;
  const auto grounded = [&areas](const Vec4& at) {
    const Vec4 below{at.x, at.y, at.z - 9999.0f, at.w};
    for (int32_t i = 0; i < areas.count; ++i)
      if (areas.models[i] != nullptr && HitTestModelSegment(areas.models[i], 4, &at, &below, nullptr, 0, 0) != 0)
        return true;
    return false;
  };
  if (grounded(aimPoint)) return;
  // (0, -1) turned about z by minus the facing.
  const float a = -followChar->motion.yaw;
  const float dx = std::sin(a), dy = -std::cos(a);
  for (int32_t round = 0; round < 4; ++round) {
    // Each round starts 10 units further out and then takes ten steps of 1 unit: round 2 begins at
    // 20 and tests 21 to 30, so the search ends at 40.
    Vec4 probe{aimPoint.x + dx * 10.0f * static_cast<float>(round), aimPoint.y + dy * 10.0f * static_cast<float>(round),
               aimPoint.z, aimPoint.w};
    for (int32_t step = 0; step < 10; ++step) {
      probe.x += dx;
      probe.y += dy;
      if (grounded(probe)) {
        aimPoint = targetPoint = probe;
        return;
      }
    }
  }
}

// An animated node is read from its translation track at time t; one without keys falls back to
// the fixed offset in its local matrix, where t has no effect.
Vec4 CameraSystem::NodePositionAt(ModelNode* node, float t) {
  if (node->m_anim != nullptr && node->m_anim->translation.count > 0) {
    Vec4 v{};
    EvalKeyTrack(&node->m_anim->translation, t, &v, false, false);
    v.w = 0.0f;
    return v;
  }
  return Vec4{node->m_local.m[12], node->m_local.m[13], node->m_local.m[14], 0.0f};
}

// Finds the key frame time at which node A's track passes closest to the followed point, leads
// included. It can also change the camera: unless mode is 2 with a follow point, mode becomes 3.
// Set mode before calling. A track with fewer than two keys gives 0.
float CameraSystem::GetRailTime(ModelNode* nodeA, ModelNode* /*nodeB*/) {
  if (nodeA == nullptr || nodeA->m_anim == nullptr) return 0.0f;
  KeyTrack* track = &nodeA->m_anim->translation;
  if (track->count < 2) return 0.0f;
  Vec4 f;
  if (mode == 2 && followPoint != nullptr) {
    f = *followPoint;
    f.z += 1.0f;
  } else {
    f = lookAt;
    mode = 3;
  }
  f.x += partnerLead.x + stickLead.x;
  f.y += partnerLead.y + stickLead.y;
  f.z += partnerLead.z + stickLead.z;
  f.w = 0.0f;
  int32_t best = 0;
  float bestDist = 9999999.0f;
  for (int32_t i = 0; i + 1 < track->count; ++i) {
    Vec4 p = track->keys[i].value, q = track->keys[i + 1].value;
    p.w = q.w = 0.0f;
    const float d = DistSqPointSegment3(f, p, q);
    // The strict comparison lets the earlier segment win a tie, as at a key shared by two
    // segments.
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  Vec4 p = track->keys[best].value, q = track->keys[best + 1].value;
  const auto frameA = static_cast<float>(track->keys[best].frame);
  const auto frameB = static_cast<float>(track->keys[best + 1].frame);
  const Vec4 pq{q.x - p.x, q.y - p.y, q.z - p.z, 0.0f};
  const float l = pq.Length3();
  // Two keys at nearly the same place give no direction to project on, and the division below
  // would blow up.
  if (l <= 0.001f) return frameA;
  // How far along the segment the point projects, 0 at p and 1 at q. Between frames 10 and 30, r =
  // 0.25 gives 15; values beyond the ends are clamped to the end frames.
  const float r = ((f.x - p.x) * pq.x + (f.y - p.y) * pq.y + (f.z - p.z) * pq.z) / (l * l);
  if (r > 0.0f && r < 1.0f) return frameA + (frameB - frameA) * r;
  return r >= 1.0f ? frameB : frameA;
}

// Starts a camera change, at once or over a number of frames. Negative values ask for derivation
// from the nodes; direction may be negative in normal use, so only values below -9999 count as
// missing there. Derivation needs both nodes.
void CameraSystem::SetPreset(int32_t kind, float distance, float direction, float elevation, float fov,
                             int32_t frames, ModelNode* nodeA, ModelNode* nodeB) {
  // 1. What is missing comes from the nodes (eye minus target).
  if (nodeA != nullptr && nodeB != nullptr &&
      (distance < 0.0f || fov < 0.0f || elevation < 0.0f || direction < -9999.0f || frames < 0 || kind < 0)) {
    Vec4 a, b;
    nodeA->m_world.GetTranslation(a);
    nodeB->m_world.GetTranslation(b);
    const Vec4 v{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
    if (distance < 0.0f) distance = v.Length3();
    if (fov < 0.0f) fov = static_cast<float>(nodeA->m_camparam[1]) * kDegree;
    if (elevation < 0.0f) elevation = CalcAngle2D(v.z, HorizontalLength(v));
    if (direction < -9999.0f) direction = kPi - CalcAngle2D(v.x, v.y);
    if (frames < 0) frames = nodeA->m_camparam[2];
    if (kind < 0) kind = KindOfFlags(nodeA->m_camparam[0]);
  }
  // 2, 3. The forced type goes; node A's flags pick the camera mode.
  forcedType = -1;
  if (nodeA == nullptr) {
    mode = 0;
  } else if ((nodeA->m_camparam[0] & 0x1) != 0) {
    mode = 2;
  } else if ((nodeA->m_camparam[0] & 0x2) != 0) {
    mode = 3;
    const float t = GetRailTime(nodeA, nodeB);
    const Vec4 p = NodePositionAt(nodeA, t);
    // Replaces the direction passed in with the one node A has at that point of its track.
    direction = WrapAngle(kPi - CalcAngle2D(p.x, p.y));
  } else if (mode > 1) {
    mode = 0;
  }
  // Clip distances below 1, including the 0 of an absent node, count as unset.
  const auto clipOf = [](float value, float fallback) { return value < 1.0f ? fallback : value; };
  // 4. A cross-fade cut keeps the walking direction for a while.
  if (kind == 4) {
    if (owner != nullptr && owner->game != nullptr && owner->game->kernel != nullptr)
      owner->game->kernel->ScreenCrossfadeStart(frames);
    const float sx = static_cast<float>(GetDirAxisX()) / 127.0f;
    const float sy = -static_cast<float>(GetDirAxisY()) / 127.0f;
    // Taken while the old camera is still in place, because the held direction has to be the one
    // the player was walking in before the cut.
    const float yaw = GetYaw();
    float wx = sx * std::cos(yaw) - sy * std::sin(yaw);
    float wy = sx * std::sin(yaw) + sy * std::cos(yaw);
    const float lengthSq = wx * wx + wy * wy;
    // Full deflection on both axes would be longer than 1, so a diagonal is cut back; shorter
    // input keeps its strength.
    if (lengthSq > 1.0f) {
      const float l = std::sqrt(lengthSq);
      wx /= l;
      wy /= l;
    }
    if (std::fabs(sx) + std::fabs(sy) <= 0.01f) {
      // With no stick direction to compare, HoldInputDir ends the hold at the first input.
      heldStick[0] = heldStick[1] = 0.0f;
    } else {
      const float l = std::sqrt(sx * sx + sy * sy);
      heldStick[0] = sx / l;
      heldStick[1] = sy / l;
    }
    heldWorld[0] = wx;
    heldWorld[1] = wy;
    holdTime = 15.0f;
  } else if (kind == -1) {
    // 5. The default placement: 14 units, 40 degrees.
    PresetRecord placed{};
    placed.distance = kCameraDefaultDistance;
    placed.elevation = elevation;
    placed.fov = kCameraDefaultFov;
    placed.nearZ = defaultNear;
    placed.farZ = defaultFar;
    if (frames != 0) {
      from = current;
      from.height = CameraWorldScale(owner) * tiltViewScale * tiltViewScale * from.height;
      const float delta = WrapAngle(direction - from.direction);
      transitionElapsed = 0.0f;
      transitionFrames = frames;
      from.direction = WrapAngle(from.direction);
      placed.direction = from.direction + delta;
      to = placed;
      transitionKind = 1;
      return;
    }
    placed.direction = direction;
    current = placed;
    transitionKind = 0;
    return;
  }
  // 6. Direct placement.
  if (frames <= 0 || kind == 0 || kind == 4) {
    // A running transition is finished first, so fields not assigned below, such as the height,
    // come from its end and not from somewhere in between.
    if (TransitionRunning()) current = to;
    current.distance = distance;
    current.direction = direction;
    current.elevation = elevation;
    current.fov = fov;
    current.nodeA = nodeA;
    current.nodeB = nodeB;
    transitionKind = 0;
    if (nodeA != nullptr) {
      current.nearZ = nodeA->m_camnear;
      current.farZ = nodeA->m_camfar;
    }
    current.nearZ = clipOf(current.nearZ, defaultNear);
    current.farZ = clipOf(current.farZ, defaultFar);
    // Cleared before GetRailTime, which adds the stick lead to the point it searches with.
    if (mode >= 1 && mode <= 3) stickLead = stickLeadVelocity = Vec4{};
    if ((mode == 2 || mode == 3) && nodeA != nullptr && nodeB != nullptr) {
      const float t = GetRailTime(nodeA, nodeB);
      const Vec4 a = NodePositionAt(nodeA, t);
      const Vec4 b = NodePositionAt(nodeB, t);
      if (mode == 3) {
        // In mode 3 node A's position is taken as the offset from target to eye, so its length is
        // the distance and its angles replace the values passed in.
        current.distance = a.Length3();
        current.elevation = CalcAngle2D(a.z, HorizontalLength(a));
        current.fov = static_cast<float>(nodeA->m_camparam[1]) * kDegree;
        current.direction = WrapAngle(kPi - CalcAngle2D(a.x, a.y));
      } else {
        targetPoint = b;
      }
    }
    return;
  }
  // 7. A transition from the camera as seen now.
  PresetRecord start{};
  // The getters also cover a special camera, whose view is measured from the eye and aim, so the
  // move starts from what is on screen.
  start.distance = GetDistance();
  start.elevation = GetPitch();
  start.fov = GetFOV();
  start.direction = GetYaw();
  start.nearZ = current.nearZ;
  start.farZ = current.farZ;
  if (specialMode != 0 && previousCamera != nullptr) {
    start.height = specialParams.p[3].f;
  } else if (current.nodeA != nullptr && current.nodeB != nullptr && followPoint != nullptr) {
    // The height is counted from 1 unit above the follow point: a look-at height of 6 over a
    // follow height of 4 gives 1.
    start.height = followPoint->z < -1000.0f ? lookAt.z - targetPoint.z : lookAt.z - followPoint->z - 1.0f;
  } else if (TransitionRunning()) {
    start.height = CameraWorldScale(owner) * current.height * tiltViewScale * tiltViewScale;
  }
  const float delta = WrapAngle(direction - start.direction);
  transitionElapsed = 0.0f;
  transitionFrames = frames;
  transitionKind = kind;
  start.direction = WrapAngle(start.direction);
  from = start;
  PresetRecord end{};
  end.distance = distance;
  // Start plus the wrapped difference, itself not wrapped again, so that interpolation takes the
  // short way round. From 3.0 to -3.0 the difference is 0.28 and the end 3.28, not a sweep back
  // through 6 radians.
  end.direction = start.direction + delta;
  end.elevation = elevation;
  end.fov = fov;
  end.nodeA = nodeA;
  end.nodeB = nodeB;
  end.nearZ = clipOf(nodeA != nullptr ? nodeA->m_camnear : 0.0f, defaultNear);
  end.farZ = clipOf(nodeA != nullptr ? nodeA->m_camfar : 0.0f, defaultFar);
  to = end;
}

void CameraSystem::Save(SavedCameraRecord* record) const {
  record->preset = current;
  record->eye = publishedEye;
  record->lookAt = lookAt;
}

// SetPreset runs first because it reads the present eye and look-at point for a transition and may
// move targetPoint; the saved points then replace them.
void CameraSystem::Restore(int32_t kind, int32_t frames, const SavedCameraRecord* record) {
  const PresetRecord& p = record->preset;
  SetPreset(kind, p.distance, p.direction, p.elevation, p.fov, frames, p.nodeA, p.nodeB);
  eye = record->eye;
  targetPoint = acceptedLookAt = lookAt = record->lookAt;
  current.nearZ = 0.5f;
  current.farZ = p.farZ;
}

// After a cross-fade cut, keeps replacing the stick input with the old walking direction while the
// stick stays roughly where it was. Returns 1 when x and y were replaced. Releasing the stick or
// turning it away ends the hold for good.
int32_t CameraSystem::HoldInputDir(float* x, float* y) {
  if (holdTime == 0.0f) return 0;
  if (*x == 0.0f && *y == 0.0f) {
    holdTime = 0.0f;
    return 0;
  }
  const float hl = std::sqrt(heldStick[0] * heldStick[0] + heldStick[1] * heldStick[1]);
  const float sl = std::sqrt(*x * *x + *y * *y);
  const float dot = hl > 0.0f ? (heldStick[0] * *x + heldStick[1] * *y) / (hl * sl) : 0.0f;
  // The cosine of the angle between held and present stick; 0.8 allows about 37 degrees either
  // way.
  if (dot >= 0.8f) {
    *x = heldWorld[0];
    *y = heldWorld[1];
    return 1;
  }
  holdTime = 0.0f;
  return 0;
}

// A special camera has no valid preset direction, so the angle is measured from the eye and aim,
// with the same formula SetPreset uses for nodes.
float CameraSystem::GetYaw() const {
  if (specialMode != 0 && previousCamera != nullptr) return kPi - CalcAngle2D(eye.x - aimPoint.x, eye.y - aimPoint.y);
  return current.direction - autoYaw;
}

float CameraSystem::GetPitch() const {
  if (specialMode != 0 && previousCamera != nullptr) {
    const Vec4 d{eye.x - aimPoint.x, eye.y - aimPoint.y, eye.z - aimPoint.z, 0.0f};
    return CalcAngle2D(d.z, HorizontalLength(d));
  }
  return current.elevation;
}

float CameraSystem::GetDistance() const {
  if (specialMode != 0 && previousCamera != nullptr) {
    const Vec4 d{eye.x - aimPoint.x, eye.y - aimPoint.y, eye.z - aimPoint.z, 0.0f};
    return d.Length3();
  }
  return current.distance;
}

float CameraSystem::GetFOV() const {
  if (specialMode != 0 && previousCamera != nullptr) return specialParams.p[1].f;
  return current.fov;
}

ModelNode* CameraSystem::GetFocusObject() const { return TransitionRunning() ? to.nodeA : current.nodeA; }

// Ignores changes under 0.0001, so jitter does not reach the zoom: with 1.0 stored, 1.00005 still
// returns 1.0. The comparison is with the stored value, so slow drift gets through once it adds
// up.
float CameraSystem::FilterValue(float v) {
  if (std::fabs(v - zoom) >= 0.0001f) zoom = v;
  return zoom;
}

Mat44* CameraSystem::BuildViewMatrix(Mat44* out, const Vec4* point, float scale) const {
  // A scale of 2 halves the distance; 0 means no scaling and avoids the division.
  const float reach = scale != 0.0f ? current.distance / scale : current.distance;
  Vec4 eyeAt = point->Add(PolarOffset(reach, current.elevation, current.direction));
  // Only the eye is raised, not the point, so the view tilts down further.
  eyeAt.z += heightRaise;
  MatLookAt(*out, eyeAt, *point, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, 0.0f);
  return out;
}

namespace {

void StoreVec(uint8_t* out, const Vec4& v) {
  StoreLeFloat(out, v.x);
  StoreLeFloat(out + 4, v.y);
  StoreLeFloat(out + 8, v.z);
  StoreLeFloat(out + 12, v.w);
}

Vec4 LoadVec(const uint8_t* in) { return {LoadLeFloat(in), LoadLeFloat(in + 4), LoadLeFloat(in + 8), LoadLeFloat(in + 12)}; }

void StoreName(uint8_t* out, const ModelNode* node) {
  // Clearing the whole field fills the rest after a short name with zeros and leaves a terminator
  // after the longest one.
  std::memset(out, 0, kCameraSaveNameBytes);
  if (node == nullptr) return;
  const size_t n = strnlen(node->m_name, kCameraSaveNameBytes - 1);
  std::memcpy(out, node->m_name, n);
}

// A saved name, bounded and terminated; null when empty or not found.
ModelNode* LoadName(ModelNode* root, const uint8_t* in) {
  char name[kCameraSaveNameBytes];
  std::memcpy(name, in, kCameraSaveNameBytes - 1);
  name[kCameraSaveNameBytes - 1] = '\0';
  if (name[0] == '\0' || root == nullptr) return nullptr;
  return FindModelNode(root, name, 0);
}

}  // namespace

// Writes the fixed layout that StartMap reads, so an offset has to change in both. The buffer must
// hold kCameraRecordBytes.
void CameraSystem::StoreSave(uint8_t* out) const {
  std::memset(out, 0, kCameraRecordBytes);
  // During a transition its end is saved, so a load does not resume halfway.
  const PresetRecord& p = transitionKind >= 1 ? to : current;
  StoreVec(out, lookAt);
  StoreVec(out + 16, reservedVector);
  StoreLe32(out + 32, static_cast<uint32_t>(mode));
  StoreLeFloat(out + 36, p.distance);
  StoreLeFloat(out + 40, p.direction);
  StoreLeFloat(out + 44, p.elevation);
  StoreLeFloat(out + 48, p.fov);
  StoreLeFloat(out + 52, p.nearZ);
  StoreLeFloat(out + 56, p.farZ);
  StoreLeFloat(out + 60, distanceFactor);
  StoreLeFloat(out + 64, heightRaise);
  // Sign extended to 32 bits; StartMap reads just the lowest byte, and -1 survives the round trip.
  StoreLe32(out + 68, static_cast<uint32_t>(static_cast<int32_t>(forcedType)));
  StoreName(out + 72, p.nodeA);
  // The names sit 64 bytes apart, so one name field may not grow beyond that.
  StoreName(out + 136, p.nodeB);
}

// Clears the placement, loads the record over it, then settles. The record's bytes are taken as
// they are, so it must be a full one written by StoreSave.
void CameraSystem::StartMap(const uint8_t* record) {
  // 1. A clean placement.
  current = from = to = PresetRecord{};
  transitionElapsed = 0.0f;
  transitionFrames = 0;
  transitionKind = 0;
  reservedWord = 0;
  eye = Vec4{};
  aimPoint = targetPoint = Vec4{kFarAway, 0.0f, 0.0f, 0.0f};
  ClearLeads();
  current.distance = kCameraDefaultDistance;
  current.elevation = kCameraDefaultElevation;
  current.fov = kCameraDefaultFov;
  current.nearZ = defaultNear;
  current.farZ = defaultFar;
  mode = 0;
  // The old map's point must not be followed any more; TakeLeader sets a new one unless the loaded
  // mode is 5.
  followPoint = nullptr;
  heightRaise = heightRaiseTarget = autoYaw = autoYawTarget = 0.0f;
  distanceFactor = targetDistanceFactor = 1.0f;
  heightRaiseEnable = 1;
  // 2. What the record keeps.
  targetPoint = LoadVec(record);
  reservedVector = LoadVec(record + 16);
  mode = static_cast<int32_t>(LoadLe32(record + 32));
  current.distance = LoadLeFloat(record + 36);
  current.direction = LoadLeFloat(record + 40);
  current.elevation = LoadLeFloat(record + 44);
  current.fov = LoadLeFloat(record + 48);
  current.nearZ = LoadLeFloat(record + 52);
  current.farZ = LoadLeFloat(record + 56);
  distanceFactor = LoadLeFloat(record + 60);
  heightRaise = LoadLeFloat(record + 64);
  forcedType = static_cast<int8_t>(record[68]);
  // Nodes are saved by name and looked up in the present map's tree, so that model has to be
  // loaded already. A name that is not found leaves its node null.
  ModelNode* root = MapRoot(owner);
  ModelNode* nodeA = LoadName(root, record + 72);
  ModelNode* nodeB = LoadName(root, record + 136);
  current.nodeA = nodeA;
  current.nodeB = nodeB;
  // 3, 4. The leader, and the look-at point where the record left it.
  TakeLeader();
  aimPoint = lookAt = acceptedLookAt = targetPoint;
  // 5. Both nodes: every value from them.
  if (nodeA != nullptr && nodeB != nullptr) SetPreset(0, -1.0f, -10000.0f, -10000.0f, -1.0f, 0, nodeA, nodeB);
  SettleSequence();
  // Settling may have moved the look-at point, so the other points are matched to it and no
  // remaining difference is left to ease out.
  aimPoint = targetPoint = acceptedLookAt = lookAt;
}
