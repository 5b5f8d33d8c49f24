// What the three stages of character movement share: the state bits and
// act flags they read, the field items that change their rules and the
// results the sweep hands back to the horizontal move.
#pragma once

#include <cmath>
#include <cstdint>

#include "actor/player.h"
#include "core/math/math_constants.h"
#include "core/math/matrix.h"

struct ModelNode;

namespace move {

constexpr uint32_t kKindParty = 0x1;
constexpr uint32_t kKindMonster = 0x4;

// State bits.
constexpr uint32_t kStateNoMove = 0x1;       // no horizontal motion
constexpr uint32_t kStateHeld = 0x2;         // held at its height, grounded at once
constexpr uint32_t kStateNoCollision = 0x40;
constexpr uint32_t kStateFlying = 0x80;
constexpr uint32_t kStateDashing = 0x100;
constexpr uint32_t kStatePassCT = 0x1000;
constexpr uint32_t kStateKeepHeight = 0x4000;  // also walks through walls
constexpr uint32_t kStateSwimming = 0x80000;
constexpr uint32_t kStateOnStepModel = 0x1000000;
constexpr uint32_t kStateInWater = 0x2000000;
constexpr uint32_t kStateFloat = 0x4000000;
constexpr uint32_t kStateWading = 0x8000000;
constexpr uint32_t kStateSliding = 0x10000000;

// Combined act flags.
constexpr uint32_t kActStepBack = 0x400;
constexpr uint32_t kActNoRetries = 0x4000;
constexpr uint32_t kActFineRetries = 0x8000;
constexpr uint32_t kActNoGravity = 0x200000;
constexpr uint32_t kActPassCT = 0x800000;
constexpr uint32_t kAct2MovesDead = 0x800;

constexpr int16_t kFieldItemMagnet = 737;

// The game state word's first phase of a running warp.
constexpr int32_t kGameStateWarp = 101;

constexpr uint32_t kMoveMaskBase = 0x45F;
constexpr uint32_t kLandMaskBase = 0x457;

// A follower held against a wall or a monster: its hold count grows by
// `add`, it sways past 60, and at 145 (where the count waits) it is due to
// step back. True when due.
bool HeldLongEnough(CPlayer& p, float add);
// The follower steps back and turns away from what holds it; the count
// starts again at 72.
void StepBackAndTurn(CPlayer& p);

// The slide tilt that leans the up axis onto the unit normal: the identity
// when the two (nearly) agree.
inline Quat TiltTo(const Vec4& n) {
  Quat q{0.0f, 0.0f, 0.0f, 1.0f};
  const Vec4 axis = Vec4::Vec4XYZ(-n.y, n.x, 0.0f);
  if (std::fabs(axis.x) < 0.001f && std::fabs(axis.y) < 0.001f) return q;
  const float angle = std::acos(n.z < -1.0f ? -1.0f : (n.z > 1.0f ? 1.0f : n.z));
  return QuatFromAxisAngle(q, axis, -angle);
}

}  // namespace move

// What MoveSweep hands back to the horizontal move.
struct SweepResults {
  bool group3 = false;   // a test touched "@CD_"
  bool tiltSet = false;  // wall running tilted the character
  ModelNode* settleModel = nullptr;  // the last "@CE_" model a free target settled on
  ModelNode* blockModel = nullptr;   // the last "@CE_" model that blocked
};
