// A flying boss: it hovers, picks attack pairs by distance, dives from
// above, rises to attack, calls in up to three minions, grabs a party
// member to carry it up and slam it down, and fires barrages at the party
// at 60 and 30 per cent HP.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "enemy/boss2/boss_base.h"
#include "enemy/boss2/boss_mixins.h"

constexpr int32_t kB053Motions = 14;

class CTexMgr;
struct Mat44;

// The offset of a barrage shot: from `from`, the horizontal vector (d.x +
// radius cos t, d.y + radius sin t) for t = base, base + 45 degrees, ...;
// the first of the eight the map leaves free, zero when all are blocked.
Vec4 FindShotOffset(const Vec4& from, const Vec4& d, float radius, float base);

class CMonsB053 : public CBossSAI_C, public CBossC_Camera, public CBossC_Zanzo, public CBossC_Flying {
public:
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int Draw(void* renderContext, CTexMgr* texMgr, int32_t flags) override;
  int ProcessDeath(int32_t think) override;
  void AISetup() override;
  void PlanActions() override;
  int Think() override;

  // 0 dash, 2 back, 3 right, 4 left, 5 the first direction the map leaves
  // free. A negative rest is drawn. 1.
  int32_t PushStep(int32_t direction, int32_t rest);
  int32_t UpdateDive();
  int32_t UpdateGrab();
  int32_t UpdateBarrage();
  void UpdateCamera();
  void UpdateViewAngle();
  void SetCameraPreset(int32_t newMode, int32_t far, int32_t sub);
  void StopTrackedEffects(int32_t flag);
  int32_t StartNodeEffect(int32_t id, uint32_t flags, uint32_t flags2, float scale, uint32_t hitFlags,
                          const Mat44* node);

  BossMotionEntry motionTable[kB053Motions]{};
  int32_t cameraMode = 0;  // 1 normal .. 7 dead
  int32_t cameraFar = 0;
  int32_t cameraSub = 0;
  float viewAngleStart = 0.0f, viewAngleGoal = 0.0f, viewAngleValue = 0.0f, viewAnglePos = 1.0f,
        viewAngleRate = 0.0f;
  Vec4 lookAtRing[4]{};
  int32_t lookAtCursor = 0, lookAtCount = 0;
  int32_t planState = 0;
  int32_t comboList[2]{};
  int32_t swoonMotion = -1;
  int32_t afterActionState = 2;
  int32_t restOverride = -1;
  int32_t barrageCount = 0;
  uint32_t turnEndTime = 0;
  int32_t turnExtraTime = 0;
  int32_t turnReturnState = 2;
  float turnSpeed = 1.0f;
  float lastHp = 0.0f;
  float diveHeight = 0.0f;
  Vec4 diveVector{};
  float riseHeight = 0.0f;
  CBossC_Summon summon;
  int32_t summonsLeft = 0;
  Vec4 stepVector{};
  float stepSpeed = 0.0f;
  int32_t grabRestHit = 0, grabRestMiss = 0;
  float savedMoveSpeed = 0.0f;
  CCharMgr* heldCharacter = nullptr;
  const Mat44* leftFootMatrix = nullptr;
  const Mat44* rightFootMatrix = nullptr;
  int32_t trackedEffects[2] = {-1, -1};
  float grabStartHp = 0.0f;
  int32_t barrageRest = 0;
  int32_t shotCount = 0;
  float savedDefence = 0.0f;

private:
  // One planner state; true when the next state runs in this call.
  bool RunState();
  void Decide();
  void Issue(int32_t entry, int32_t rest);
  bool Playing(int32_t entry);
  void SetPartDefence(float defence);
  void ReleaseHeld();
  void EndGrab(bool completed);
};
