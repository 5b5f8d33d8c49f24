// The ring boss: it holds a ring around a fixed centre, drifting back onto
// it, turns and attacks with three single attacks, stands, warps to ring
// points and, with nothing ready, walks to a new ring point chosen from the
// target's direction, keeping off two sectors. Eight part nodes break off
// as its HP falls; its head pitches toward its target on request; it
// drives the boss camera every tick.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "enemy/core/monster.h"

struct ModelNode;

class CMonsB050 : public CBossSAI {
public:
  static constexpr Vec4 kRingCentre{20.9f, 109.21f, -19.45f, 1.0f};
  static constexpr float kRingRadius = 14.5f;
  static constexpr int32_t kSlots = 8;
  static constexpr int32_t kBreakEffect = 2050050;
  static constexpr int32_t kBreakSound = 441;

  CMonsB050() { headTransform.SetIdentity(); }
  ~CMonsB050() override;
  // Camera, live slots, breaking, lift, the "ANI_ATK4" hit count and the
  // drift toward the ring; then the monster update.
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  // Always: the think step never stops its move vector for a motion.
  int CanMoveInAction() override { return 1; }
  // The head's pitch toward its target, in place of following the ground.
  void UpdateHeadLook() override;
  // Right after a warp the boss faces the centre at once.
  void OnActionStart() override;
  void AISetup() override;
  void PlanActions() override;

  // The ring point whose bearing from the centre is a.
  static Vec4 RingPoint(float a);
  // The bearing of a horizontal vector.
  static float Bearing(const Vec4& v);

  Vec4 cameraTarget{};
  float groundLevel = 0.0f;
  int32_t lastEntry = -1;
  int32_t motionIndex[4] = {-1, -1, -1, -1};
  ModelNode* slotNodes[kSlots] = {};
  int32_t slotParts[kSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t liveSlots = kSlots;
  int32_t lastLiveSlot = 0;
  float headPitch = 0.0f;
  float headPitchGoal = 0.0f;
  Mat44 headTransform;  // the head node's extra transform

private:
  bool Idle();
  void RepositionWalk();
  void UpdateCamera();
  void BreakParts();
  ModelNode* Head() const;
};
