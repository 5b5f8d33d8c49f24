// A two-phase boss, the phase given by work variable 34: at first it keeps
// its distance, shoots and brings back fallen helpers; then it cannot be
// stunned, fights up close and runs a two-attack combination whenever its
// long cool-down allows. In both it dodges with step motions, and its
// attacks are a weighted draw with a cool-down each.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "enemy/core/monster.h"

class CMonsB901 : public CBossSAI {
public:
  // The fallen helpers the revival brings back.
  static constexpr int32_t kHelperTypeCode = 0x10000c;
  static constexpr int32_t kMostRevivals = 2;

  // The action script; a second-phase step's push lands when the step
  // motion reaches process value 1.
  int RunActionScript(float rate, float rate2, int32_t layer) override;
  void AISetup() override;
  // Movement by distance, a dodging step or one weighted action.
  void PlanActions() override;
  // A distance kept against a wall turns into a move near the target; the
  // second phase cannot be stunned.
  int Think() override;

  // The step motion that moves by t for a boss of the pending yaw: by the
  // quarter t lies in, seen from the facing.
  static const char* StepMotionName(float pendingYaw, const Vec4& t);

  int32_t savedStunThreshold = 0;
  int32_t stepMotions[4] = {-1, -1, -1, -1};
  Vec4 stepVector{};

private:
  void Step(float d, int32_t phase);
  // Up to two fallen helpers back, 15 units above the boss; while
  // "ANI_ATK5" plays only.
  void Revive();
};
