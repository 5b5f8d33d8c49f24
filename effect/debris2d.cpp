/*
 * Moves, fades and draws one dropped piece. SetupDrop launches it; each Update ages it, lets the
 * motion state change its speeds and then moves it. Within a frame UpdatePose raises visible and
 * finds the shadow point, Draw stores drawAlpha, and DrawShadow uses both and clears visible, so
 * they must run in that order. End only marks the piece and queues its deletion, so Update may
 * still run on a dead piece.
 */
#include "effect/debris2d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actor/char_mgr.h"
#include "core/table/number.h"
#include "game/maps/spawn_object.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/render_states.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/draw_2d.h"
#include "graphics/texture/tex_mgr.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "shell/global.h"

namespace {

constexpr float kPi = 3.1415929f;
constexpr float kDegree = 0.0174533f;
constexpr float kLifetime = 300.0f;
constexpr float kItemLifetime = 1800.0f;
constexpr float kFadeTicks = 30.0f;
constexpr float kStruckFadeTicks = 10.0f;
constexpr float kGravity = 0.0588f;
constexpr float kFastestFall = -3.0f;
constexpr uint32_t kWallGroups = 3;
constexpr float kLandingGap = 0.25f;
constexpr float kBounceKeep = 0.4f;
constexpr float kBounceRise = 0.6f;
constexpr float kSettleSpeed = 0.1f;
constexpr float kLiftOff = 0.5f;
constexpr float kSunk = 0.3f;
constexpr float kFloorRose = 0.35f;
constexpr int32_t kFloatingMap = 738;  // resting pieces stay where they are
constexpr float kNearFocus = 30.0f;
constexpr uint32_t kFlagKeepFarPieces = 434;
constexpr float kShadowLift = 0.05f;
constexpr float kShadowRayStart = 0.25f;
constexpr float kShadowRay = -2000.0f;
constexpr float kShadowHalf = 0.325f;
constexpr int32_t kEndSound = 10;
constexpr uint32_t kAtodeDelete = 10;

float Step(const CArrangeBase& piece) { return static_cast<float>(GetFrameStep()) * piece.timeScale; }

// Without a scene the piece's own height counts as ground, so a flying piece lands on its next
// update.
float Ground(GameMain* scene, const Vec4& at) { return scene != nullptr ? scene->GetGroundHeight(&at) : at.z; }

int32_t Hits(GameMain* scene, const Vec4& from, const Vec4& along, Vec4* hit) {
  return scene != nullptr ? scene->TestMapCollision(&from, &along, hit, nullptr, kWallGroups, nullptr) : 0;
}

}  // namespace

CDebris2D::CDebris2D() {
  SetTypeName("deb2d");
  std::snprintf(name, sizeof name, "%s", "deb2d");
  kind = kDebrisUnset;
  const GameMain* scene = GetGameMain();
  arrangeId = (scene != nullptr ? ReadLiveDebrisCount(scene) : 0) + kDebrisArrangeIdBase;
}

CDebris2D::~CDebris2D() {
  if (GameMain* scene = GetGameMain(); scene != nullptr) LowerLiveDebrisCount(scene);
  ForgetObjectEverywhere(this);
}

void CDebris2D::SetPos(float x, float y, float z) { position = Vec4::Vec4XYZW(x, y, z, 1.0f); }

void CDebris2D::SetPosV(const Vec4* v) { SetPos(v->x, v->y, v->z); }

int CDebris2D::SetupDrop(int32_t item, const Vec4* at, uint32_t kindWord, float factor) {
  itemId = static_cast<uint32_t>(item);
  kind = kindWord;
  if (at != nullptr) SetPosV(at);
  const float a = kPi - static_cast<float>(crt::rand() % 360) * kDegree;
  const float r = RandFloat();
  const float s = (0.075f + 0.1f * r) * factor;
  velocity = Vec4::Vec4XYZW(-s * std::sin(a), s * std::cos(a), 0.0f, 0.0f);
  verticalSpeed = 0.4f + 0.2f * RandFloat();
  lifetime = kLifetime;
  motionState = DebrisMotion::Flying;
  const GameMain* scene = GetGameMain();
  // An unknown item gets icon -1 and keeps the 300 ticks whatever its kind; UpdatePose then ends
  // the piece unless flag 434 is set.
  const ItemRecord* record = scene != nullptr ? scene->GetItemRecord(item) : nullptr;
  if (record == nullptr) {
    iconNo = -1;
  } else {
    iconNo = static_cast<int16_t>(record->iconNo);
    if (kindWord == kDebrisCollectable || kindWord == kDebrisStruck) lifetime = kItemLifetime;
  }
  return 1;
}

void CDebris2D::End() {
  // The pointer becomes a CArrangeBase address before it turns into an integer, because the
  // integer carries no type to adjust it by later.
  if (CGLOBAL* global = GetGlobalObject(); global != nullptr)
    global->AtodePush(kAtodeDelete, reinterpret_cast<uintptr_t>(static_cast<CArrangeBase*>(this)), kAtodeFrame);
  dead = 1;
}

int CDebris2D::Update(int32_t, int32_t, int32_t) {
  GameMain* scene = GetGameMain();
  const float d = Step(*this);
  const bool struck = kind == kDebrisStruck;
  age += d;

  if (age > lifetime - kFadeTicks) fadeTime += d;
  if (fadeTime > kFadeTicks || (struck && fadeTime > kStruckFadeTicks)) {
    // The sound once, though the end is queued again each tick until the
    // piece goes.
    if (struck && dead == 0 && scene != nullptr && scene->game != nullptr)
      scene->game->soundTable.PlaySEOrVoiceAt(kEndSound, &position.x, 100, 0, 0, 0, 1.0f, 0);
    End();
  }
  // At a fadeTime of 5 a struck piece is at 0.5, others at about 0.83. The outer min holds alpha
  // at 0 while the piece waits for deletion.
  alpha = 1.0f - std::min(std::min(fadeTime, kFadeTicks) / (struck ? kStruckFadeTicks : kFadeTicks), 1.0f);

  // Cleared by the cases that have already placed the piece or hold its height, so that the last
  // step adds no vertical speed.
  bool vertical = true;
  switch (motionState) {
    case DebrisMotion::Flying: {
      verticalSpeed = std::max(verticalSpeed - d * kGravity, kFastestFall);
      if (Hits(scene, position, velocity, nullptr) != 0) {
        velocity.x = -velocity.x;
        velocity.y = -velocity.y;
      }
      groundHeight = Ground(scene, position);
      // Close to the ground the piece stops sideways, halves a downward speed and drops an upward
      // one. The break skips the bounce test, but the remaining fall still applies this tick.
      if (position.z < groundHeight + kLandingGap) {
        velocity.x = velocity.y = 0.0f;
        verticalSpeed = std::min(verticalSpeed * 0.5f, 0.0f);
        motionState = DebrisMotion::Resting;
        break;
      }
      Vec4 hit{};
      // Looks ahead along the vertical speed. A hit puts the piece on the surface and returns 0.6
      // of the speed upwards: -0.5 becomes 0.3 and the flight goes on, while -0.15 becomes 0.09,
      // below 0.1, and leads to Bouncing.
      if (Hits(scene, position, Vec4::Vec4XYZW(0.0f, 0.0f, verticalSpeed * timeScale, 0.0f), &hit) != 0) {
        position.z = hit.z;
        velocity.x *= kBounceKeep;
        velocity.y *= kBounceKeep;
        verticalSpeed = std::fabs(verticalSpeed) * kBounceRise;
        vertical = false;
        if (verticalSpeed < kSettleSpeed) motionState = DebrisMotion::Bouncing;
      }
      break;
    }
    case DebrisMotion::Resting:
      if (scene != nullptr && scene->mapNumber == kFloatingMap) {
        verticalSpeed = 0.0f;
        vertical = false;
        break;
      }
      groundHeight = Ground(scene, position);
      // The speed tends towards 0.1 upwards (0.1 * 0.9 + 0.01 = 0.1), so a piece more than 0.3
      // below the ground is lifted gently until it reaches the band where it stops.
      verticalSpeed = verticalSpeed * 0.9f + 0.01f;
      if (position.z > groundHeight + kLiftOff) {
        motionState = DebrisMotion::Flying;
      } else if (position.z > groundHeight - kSunk) {
        verticalSpeed = 0.0f;
        vertical = false;
      }
      break;
    case DebrisMotion::Bouncing:
      if (verticalSpeed < 0.0f) {
        velocity.x *= kBounceKeep;
        velocity.y *= kBounceKeep;
        verticalSpeed *= -kBounceRise;
      }
      if (verticalSpeed < kSettleSpeed) {
        velocity = Vec4{};
        verticalSpeed = 0.0f;
        motionState = DebrisMotion::Settled;
        // Makes the fade start on the next tick: settled at age 90, the lifetime becomes 120 and
        // fading begins above 90. At one tick per update the piece ends at age 101.
        if (struck) lifetime = age + kFadeTicks;
      } else {
        motionState = DebrisMotion::Flying;
      }
      break;
    default: {
      velocity = Vec4{};
      verticalSpeed = 0.0f;
      // Every eighth tick, staggered by the arrangement id: whether the
      // floor has risen under the piece.
      const auto clock =
          static_cast<uint32_t>(scene != nullptr && scene->game != nullptr ? scene->game->GameTickClock() : 0.0f);
      // True when the low three bits of clock and id agree: id 501 leaves 5 when divided by 8, so
      // it checks on ticks that also leave 5.
      if (((clock ^ static_cast<uint32_t>(arrangeId)) & 7) == 0) {
        groundHeight = Ground(scene, position);
        if (groundHeight - kFloorRose > position.z) motionState = DebrisMotion::Resting;
      }
      break;
    }
  }

  const float tick = static_cast<float>(GetFrameStep());
  position.x += velocity.x * timeScale * tick;
  position.y += velocity.y * timeScale * tick;
  position.z += velocity.z * timeScale * tick;
  position.w += velocity.w * timeScale * tick;
  if (vertical) position.z += verticalSpeed * timeScale * tick;
  return 1;
}

int CDebris2D::UpdatePose(int32_t) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return 1;
  const Vec4& focus = *scene->camera.GetLookAtPtr();
  const bool near = std::fabs(position.x - focus.x) + std::fabs(position.y - focus.y) < kNearFocus;
  if (near && iconNo >= 0) {
    visible = 1;
    shadowPoint = position;
    // The piece was just put on the surface it hit, so its own height serves and no ray is needed.
    if (motionState == DebrisMotion::Bouncing) {
      shadowPoint.z = position.z + kShadowLift;
    } else {
      // Starting 0.25 higher lets a piece lying slightly in the floor still find it. A miss puts
      // the shadow about 2000 below, where it is drawn at its faintest.
      const Vec4 from = Vec4::Vec4XYZW(position.x, position.y, position.z + kShadowRayStart, position.w);
      Vec4 hit{};
      shadowPoint.z = Hits(scene, from, Vec4::Vec4XYZW(0.0f, 0.0f, kShadowRay, 0.0f), &hit) != 0
                          ? hit.z + kShadowLift
                          : from.z + kShadowRay;
    }
    return 1;
  }
  if (scene->GetFlag(kFlagKeepFarPieces) != 1) End();
  return 1;
}

int CDebris2D::Draw(void*, CTexMgr*, int32_t) {
  GameMain* scene = GetGameMain();
  if (visible == 0 || iconNo < 0 || scene == nullptr || scene->shadowMapPass != 0) return 1;
  // alpha is still 0 before the first Update, so it counts only once fading has begun. The stored
  // value also scales the shadow drawn afterwards.
  drawAlpha = fadeTime > 0.0f ? alpha : 1.0f;
  if (GraphicSystem* gs = scene->game != nullptr ? scene->game->kernel : nullptr; gs != nullptr)
    gs->SetRenderState(kRsBlend, 0, 0);
  scene->DrawItemIcon3D(iconNo, &position, drawAlpha, 1.0f, 0xFFFFFFFFu, 0);
  return 1;
}

void CDebris2D::DrawShadow(const Mat44* world, const Mat44* view, const Mat44* projection, float alphaFactor) {
  GameMain* scene = GetGameMain();
  CGame* game = scene != nullptr ? scene->game : nullptr;
  if (game == nullptr || game->kernel == nullptr || game->texMgr == nullptr) {
    visible = 0;
    return;
  }
  DrawShadowIn(*game->kernel, *game->texMgr, game->gameTextures[kGameTexSystem01], world, view, projection,
               alphaFactor);
}

void CDebris2D::DrawShadowIn(GraphicSystem& gs, CTexMgr& tex, int32_t sheet, const Mat44* world, const Mat44* view,
                             const Mat44* projection, float alphaFactor) {
  const float a = drawAlpha * alphaFactor;
  if (visible == 0 || !(a > 0.0f)) {
    visible = 0;
    return;
  }
  const float h = std::max(position.z - shadowPoint.z, 0.0f);
  // Falls linearly with height: at 3 units, 3 * 0.55 / 6 + 0.05 = 0.325, and times 255 that gives
  // 82 at full alpha.
  const auto shadowAlpha =
      static_cast<uint8_t>(static_cast<int32_t>((std::max(6.0f - h, 0.0f) * 0.55f / 6.0f + 0.05f) * 255.0f * a));
  visible = 0;
  auto* v = static_cast<PolygonVertex*>(gs.AllocCuePayload(4 * sizeof(PolygonVertex), 16));
  if (v == nullptr) return;  // no room left this frame
  const float sx = shadowPoint.x, sy = shadowPoint.y, sz = shadowPoint.z;
  // The round blob in the lower-left quarter cell of the system sheet.
  v[0] = PolygonVertex{0.001953125f, 0.751953125f, 255, 255, 255, shadowAlpha, sx - kShadowHalf, sy - kShadowHalf, sz};
  // The corners run in strip order, left pair then right pair. Texture edges lie 1/512 inside the
  // cell (0.25 - 1/512 = 0.248046875) to keep filtering off the neighbouring cells.
  v[1] = PolygonVertex{0.001953125f, 0.998046875f, 255, 255, 255, shadowAlpha, sx - kShadowHalf, sy + kShadowHalf, sz};
  v[2] = PolygonVertex{0.248046875f, 0.751953125f, 255, 255, 255, shadowAlpha, sx + kShadowHalf, sy - kShadowHalf, sz};
  v[3] = PolygonVertex{0.248046875f, 0.998046875f, 255, 255, 255, shadowAlpha, sx + kShadowHalf, sy + kShadowHalf, sz};
  // Without depth writes the flat blob cannot hide what is drawn after it at nearly the same
  // depth.
  gs.SetRenderState(kRsDepthWrite, 0, 0);
  tex.DrawPolygon3D(sheet, world, view, projection, v, 4, kPrimTriangleStrip, nullptr, nullptr, nullptr, 1);
  gs.SetRenderState(kRsDepthWrite, 1, 0);
}
