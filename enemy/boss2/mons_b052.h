// A boss that swallows the party members it strikes and holds them in its
// throat while it fights on, spitting them out after enough damage, when
// nobody free is left, or at once when it is knocked down, swoons or dies.
// It calls helpers in at fixed arena points and eats the nearest one, and
// keeps the party leader and itself in view with four camera presets.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "enemy/boss2/boss_base.h"
#include "enemy/boss2/boss_mixins.h"

struct ModelNode;

constexpr int32_t kB052Motions = 8;
constexpr int32_t kB052Helpers = 6;
constexpr int32_t kB052Captured = 4;
constexpr int32_t kB052HelperCode = 0x1000a3;

// A helper and its three arrival motions.
struct B052Helper {
  CMonster* monster;
  int32_t uni3, uni3b, uni3c;
};

class CMonsB052 : public CBossSAI_C, public CBossC_Camera {
public:
  // The plan states.
  enum : int32_t {
    kIdle, kOpening, kChoose, kTurnWait, kRechoose, kSwallow, kSpit, kStrike, kAttack4, kEatHelper,
    kEatCombo, kAttack4Twice
  };
  // The mouth states.
  enum : int32_t { kMouthEmpty, kMouthOpen, kMouthHolding, kMouthReleasing };

  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int ProcessDeath(int32_t think) override;
  void AISetup() override;
  void PlanActions() override;
  int Think() override;

  // After each hit the boss lands: a struck helper reels while it eats, a
  // struck party member is caught while the mouth is open.
  void OnHitVictim(CCharMgr* victim);
  // The landed-hit callback: the boss's bite on its victim.
  static void OnHitHook(CCharMgr* boss, CCharMgr* victim);
  void UpdateMouth();
  void EatHelperStep();
  void UpdateHelpers();
  void UpdateCameraTarget();
  void SetCameraPreset(int32_t preset, int32_t variant, int32_t flag);
  // The largest float when no helper lives (always for a plain enemy).
  float NearestHelperDistSq();

  uint8_t mainBoss = 0;
  BossMotionEntry motionTable[kB052Motions]{};
  int32_t cameraPreset = 0;
  int32_t cameraVariant = 0;
  int32_t cameraFlag = 0;
  BossCameraTween tilt{};
  Vec4 referenceGround{};
  Vec4 lookRing[4]{};
  int32_t lookRingIndex = 0;
  int32_t lookRingCount = 0;
  int32_t planState = kOpening;
  int32_t comboFirst = 0;
  int32_t comboSecond = 0;
  int32_t swoonMotion = -1;
  int32_t returnState = kChoose;
  int32_t restOverride = -1;  // -1: a random rest
  int32_t mouth = kMouthEmpty;
  ModelNode* pouchNode = nullptr;
  const float* jawPoint = nullptr;
  CCharMgr* captured[kB052Captured]{};
  CCharMgr* partySnapshot[4]{};
  int32_t capturedCount = 0;
  int32_t mouthRest = 0;
  CMonster* eatTarget = nullptr;
  const float* footPoint = nullptr;
  int32_t eatRest = 0;
  int32_t strikeChoice = 2;  // 0 the far strike, 1 the near one, 2 by distance
  CBossC_Summon summon;
  B052Helper helpers[kB052Helpers]{};
  uint32_t waitEnd = 0;
  int32_t waitRequest = 0;
  int32_t stateAfterWait = kChoose;
  float waitSpeed = 1.0f;

private:
  void Choose();
  void ChooseByRules(int32_t hp);
  // The first visit of an attack state turns toward the target; true then.
  bool TurnFirst();
  void Finish();
  // The rest set for the next action, else (rand() & 7) + (3 - tier) x 10.
  int32_t AttackRest() const;
  bool Playing(int32_t entry);
  void HoldCaptured();
  using CBossSAI_C::Release;
  void Release(float push);
  Vec4 JawPoint();
  Vec4 FootPoint();
  // Draws the eat target toward the point 1.75 ahead of the foot by `step`.
  void PullEatTarget(float step);
};
