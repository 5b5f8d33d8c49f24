// The rail boss: bound to a rail laid into the map model, it places itself
// where the map's boss-position track says for the rail point nearest the
// controlled character, takes its attacks from flags keyed into the same
// track, drives the boss camera along the map's camera tracks, aims two
// arms, trails effects from six wings and calls monsters out of the ground.
// It never dies.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "enemy/core/monster.h"
#include "model/motion_clip.h"

struct ModelNode;

class CMonsB0032 : public CBossSAI {
public:
  // The monsters the summon calls back.
  static constexpr int32_t kSummonTypeCode = 0x1000a0;

  CMonsB0032() { armMatrix.SetIdentity(); }
  ~CMonsB0032() override;
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  // Nothing to process: no death motion, fade or label ever runs.
  int ProcessDeath(int32_t think) override;
  void AISetup() override;

  // Rail time, rail camera, rail flags and the idle trigger; writes the
  // position the boss moves to.
  void FollowRail(Vec4* target);
  void MoveAndAim(const Vec4& target);
  void RunRailState();

  Mat44 armMatrix;  // both arm roots' extra transform
  Vec4 railVelocity{};
  Vec4 cameraFocus{};
  Vec4 leaderPrevPos{};
  Vec4 leaderDelta{};  // w: the camera's focus drop
  Vec4 aimPoint{};
  float bossYaw = 0.0f;
  float camDistance = 0.0f;  // 0: the camera has not started
  float camExtraDistance = 0.0f;
  float camElevation = 0.0f;
  float camYaw = 0.0f;
  ModelNode* railNode = nullptr;
  ModelNode* bossPosNode = nullptr;
  ModelNode* cameraPathNode = nullptr;
  ModelNode* cameraNode = nullptr;
  NearestPathSearch railSearch;  // of railNode and cameraPathNode, searched every tick
  NearestPathSearch cameraPathSearch;
  ModelNode* armRootR = nullptr;
  ModelNode* handR = nullptr;
  ModelNode* armRootL = nullptr;
  ModelNode* handL = nullptr;
  float armAngle = 0.0f;
  ModelNode* wingNodes[6] = {};
  float wingClock = 0.0f;
  int32_t railState = 0;
  int32_t faceLeader = 0;
  float railTime = -1.0f;
  float camBlendClock = 0.0f;
  float savedCamDistance = 0.0f;
  float savedCamPitch = 0.0f;
  float savedCamYaw = 0.0f;
  Vec4 savedCamLookAt{};

private:
  void RailCamera(const Vec4& leader);
  // The rail keys between the two integer frames, both included.
  void RailFlags(int32_t prev, int32_t cur);
  void AdvanceState();
  void StartMotion(const char* name);
  void Summon();
  void CommonTail();
  // Both arm roots point back at nothing.
  void ReleaseArms();
};
