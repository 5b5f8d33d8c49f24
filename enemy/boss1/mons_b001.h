// The boss fought twice on one map, its work variable 33 telling which
// fight runs. First it swims round a fixed centre, rams and dashes by where
// the player lies on the circle, drags the party with its current and
// brings back fallen minions; at half HP it stops and asks for the event
// that starts the second fight. Then it stands on one of two anchor points
// with a weighted attack table, seizes party members into its eye and
// throws them out, dives to the other anchor, and while stunned opens its
// weak part.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "enemy/core/monster.h"

struct ModelNode;

class CMonsB001 : public CBossSAI {
public:
  // The centre of the swim, the two anchor points and their midpoint.
  static constexpr Vec4 kSwimCentre{-350.927f, 530.033f, -58.925f, 1.0f};
  static constexpr Vec4 kAnchor0{-329.71f, 618.79f, -39.18f, 0.0f};
  static constexpr Vec4 kAnchor1{-341.15f, 612.53f, -39.18f, 0.0f};
  static constexpr Vec4 kAnchorMiddle{-335.43f, 615.66f, -38.97f, 1.0f};
  static constexpr int32_t kMinionTypeCode = 0x10001a;
  static constexpr int32_t kEntries = 8;
  // The motions the boss looks up at set-up, in the order of motionIndex.
  enum Motion : int32_t {
    kSwimDash, kAtk1, kAtk2, kAtk4, kAtk4B, kAtk8, kAtk8_3, kUni1, kUni2, kUni3, kUni4, kMotions
  };

  // The first fight's swim, or the second's camera, held members and
  // stun; the first fight's last tick skips the monster update.
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  // Held still after the first fight until work variable 33 changes; else
  // the boss step.
  int AIStep(int32_t think) override;
  // The dash, the ram and the dive's two walking motions keep their
  // movement (KeepsMoving).
  int CanMoveInAction() override;
  int ProcessDeath(int32_t think) override;
  void ForgetObject(CArrangeBase* object) override;
  void AISetup() override;
  void PlanActions() override;
  // Seizing and throwing out, the anchor walk's facing and the dive flags.
  int Think() override;
  // Opens or covers the weak part and plays the map node of the anchor.
  void SetHitBoxesOpen(int32_t open);
  // A hit part makes the node flinch with clip a or b.
  void PlayPartHitMotion(ModelNode* node, int32_t part, const char* a, const char* b);
  // The first fight's depth: eased toward the look-at height, kept within
  // the swim's band; a dash runs fast and slows across its marked frames.
  void FollowDepth(int32_t playing, float lookZ);

  Vec4 cameraTarget{};
  Vec4 anchorPoints[2]{};
  float swimRiseSpeed = 0.0f;
  int32_t motionIndex[kMotions] = {};
  int32_t lastEntry = -1;
  int32_t guardPart = 0;
  int32_t feelerPart = 0;
  int32_t weakPart = 0;
  // Which of the three parts the kind marks: only those are switched.
  bool guardFound = false;
  bool feelerFound = false;
  bool weakFound = false;
  float uni1Time = 0.0f;
  int32_t anchorIndex = 0;
  int32_t diveFlag = 0;
  int32_t hitBoxesOpen = 0;
  ModelNode* layerNode = nullptr;
  ModelNode* feelerNode = nullptr;
  ModelNode* eyeNode = nullptr;
  CCharMgr* heldChars[4] = {};  // by active party slot
  int32_t holding = 0;

private:
  bool Playing(int32_t playing, Motion which) const;
  void ScanPartVolumes(bool secondFight);
  void PlanFirstFight(int32_t r);
  void PlanSecondFight();
  void QueueDive();
  // True on the tick the first fight ends.
  bool UpdateFirstFight(int32_t playing);
  void UpdateSecondFight(int32_t playing);
  void ReviveMinion(const Vec4& towardLeader);
};
