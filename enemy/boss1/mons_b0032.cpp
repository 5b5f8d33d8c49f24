/*
 * Moves a boss along tracks keyed into the map model, using the controlled character's place on
 * the rail as the clock. AISetup finds the map and body nodes and saves the current camera, so it
 * has to run before Update has a rail to follow. On an activated tick FollowRail turns the
 * character's position into a rail time, drives the camera and reads attack keys into railState;
 * MoveAndAim then moves and turns the boss, and RunRailState starts the motion that was asked for.
 * railState links the three: 1, 3, 5 and 6 are requests, 2, 4 and 7 mark a motion under way, 0
 * means none.
 */
#include "enemy/boss1/mons_b0032.h"

#include <algorithm>
#include <cmath>

#include "actor/move_common.h"
#include "actor/object_factory.h"
#include "chardef/object_set.h"
#include "core/math/math_constants.h"
#include "core/table/number.h"
#include "enemy/boss2/boss_kit.h"
#include "field/camera_system.h"
#include "field/map_record.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/key_track.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/motion_clip.h"
#include "model/node_anim.h"
#include "shell/frame_step.h"

namespace {

constexpr float kBlendTicks = 30.0f;
constexpr float kFlag = 0.1f;
constexpr float kAtk1Hold = 90.0f;  // ticks between two "ANI_ATK1" keys
constexpr float kIdleTicks = 150.0f;
constexpr int32_t kIdleFirstFrame = 16;
constexpr int32_t kIdleLastFrame = 97;
constexpr float kWingTicks = 8.0f;
constexpr int32_t kWingEffect = 2003380;
constexpr uint32_t kSummonMask = 0x45f;
constexpr const char* kWingNames[6] = {"L_wing01:", "L_wing02:", "L_wing03:", "R_wing01:", "R_wing02:", "R_wing03:"};

float Step() { return static_cast<float>(GetFrameStep()); }

Vec4 WorldPos(const ModelNode* node) {
  Vec4 p{};
  node->m_world.GetTranslation(p);
  p.w = 1.0f;
  return p;
}

// The pitch of v: its height against its horizontal length.
float Pitch(const Vec4& v) { return CalcAngle2D(v.z, v.Length2()); }

Vec4 EvalTrack(const KeyTrack& track, float t) {
  Vec4 out{};
  EvalKeyTrack(&track, t, &out, false, false);
  return out;
}

CCharMgr* Leader() {
  CGame* game = GetGame();
  return game != nullptr ? game->ControlledCharacter : nullptr;
}

}  // namespace

// The arm nodes live in the boss's model: once it is gone there is nothing
// to point back.
CMonsB0032::~CMonsB0032() {
  if (motion.model != nullptr) ReleaseArms();
}

// The roots hold a pointer to armMatrix, a member of this object, so it has to be withdrawn before
// the object goes. An override that points elsewhere is left alone.
void CMonsB0032::ReleaseArms() {
  for (ModelNode* root : {armRootR, armRootL})
    if (root != nullptr && root->m_override == &armMatrix) root->m_override = nullptr;
}

int CMonsB0032::ProcessDeath(int32_t) { return 0; }

void CMonsB0032::AISetup() {
  GameMain* scene = GetGameMain();
  ModelNode* map = scene != nullptr ? scene->mapRecord.models[0] : nullptr;
  const auto inMap = [map](const char* name) { return map != nullptr ? FindModelNode(map, name, 0) : nullptr; };
  railNode = inMap("Null_bossrail");
  bossPosNode = inMap("Null_bosspos");
  cameraPathNode = inMap("@CameraY.");
  cameraNode = inMap("CameraY");

  // -1 lies before frame 0, so the first tick on the rail reads the keys from frame 0 up to the
  // character's place, in order.
  railTime = -1.0f;
  railState = 0;
  faceLeader = 0;
  camDistance = camExtraDistance = camElevation = camYaw = bossYaw = 0.0f;
  railVelocity = cameraFocus = leaderPrevPos = leaderDelta = aimPoint = Vec4{};
  if (CGame* game = GetGame()) game->currentBoss = nullptr;

  // A clock at zero makes RailCamera blend for 30 ticks from the view saved below, so the change
  // to the rail camera has no hard cut.
  camBlendClock = 0.0f;
  if (scene != nullptr) {
    const CameraSystem& camera = scene->camera;
    savedCamDistance = camera.GetDistance();
    savedCamPitch = camera.GetPitch();
    savedCamYaw = camera.GetYaw();
    camera.GetLookAt(&savedCamLookAt);
    for (ModelNode* model : scene->mapRecord.models)
      if (model != nullptr) ClearModelAttrFlags(model, 0x4);
  }

  ReleaseArms();
  armMatrix.SetIdentity();
  armAngle = 0.0f;
  ModelNode* own = motion.model;
  const auto inOwn = [own](const char* name) { return own != nullptr ? FindModelNode(own, name, 0) : nullptr; };
  armRootR = inOwn("Null_Rarm_root");
  handR = inOwn("Null_tg_Rhand");
  armRootL = inOwn("Null_Larm_root");
  handL = inOwn("Null_tg_Lhand");
  // Both roots share the one matrix, which stays at identity until MoveAndAim writes it.
  if (armRootR != nullptr && handR != nullptr) armRootR->m_override = &armMatrix;
  if (armRootL != nullptr && handL != nullptr) armRootL->m_override = &armMatrix;
  for (int32_t i = 0; i < 6; ++i) wingNodes[i] = inOwn(kWingNames[i]);
  wingClock = 0.0f;
}

void CMonsB0032::RailCamera(const Vec4& leader) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  float* delta[4] = {&leaderDelta.x, &leaderDelta.y, &leaderDelta.z, &leaderDelta.w};
  const Vec4 moved = leader.Sub(leaderPrevPos);
  const float movedC[4] = {moved.x, moved.y, moved.z, moved.w};
  for (int32_t k = 0; k < 4; ++k) *delta[k] = StepTowards(*delta[k], 0.9f, movedC[k]);
  leaderPrevPos = leader;
  // Looks five eased steps ahead of the character, so the camera can begin backing away before the
  // character gets close to it.
  const Vec4 predicted = leader.Add(leaderDelta.Scale(5.0f));
  const bool moving = leaderDelta.LengthSq3() > 0.25f;

  // The path node gives the time nearest the character, and the tracks of the other camera node
  // are read at that time. The translation is used as an offset whose length, pitch and bearing
  // become distance, elevation and yaw; the w of colourMul raises the focus.
  const float tC = cameraPathSearch.Time(cameraPathNode, &leader);
  Vec4 offset{}, lift{};
  if (const NodeAnim* anim = cameraNode->m_anim) {
    offset = EvalTrack(anim->translation, tC);
    lift = EvalTrack(anim->colourMul, tC);
  }
  const float goalDistance = offset.Length3();
  const float goalElevation = Pitch(offset);
  const float goalYaw = kPi - CalcAngle2D(offset.x, offset.y);
  // The first tick takes the goals as they are. Easing up from zero would sweep the camera out
  // from the focus.
  if (camDistance == 0.0f) {
    camDistance = goalDistance;
    camElevation = goalElevation;
    camYaw = goalYaw;
    leaderDelta = Vec4{};
    camExtraDistance = 0.0f;
    leaderPrevPos = leader;
  } else {
    camDistance = StepTowards(camDistance, 0.9f, goalDistance);
    camElevation = StepTowards(camElevation, 0.9f, goalElevation);
    camYaw += Step() * 0.1f * WrapAngle(goalYaw - camYaw);
  }
  camYaw = WrapAngle(camYaw);

  cameraFocus = leader;
  cameraFocus.z += lift.w;
  Vec4 eye = Vec4::Vec4XYZ(0.0f, -camDistance, 0.0f);
  eye.RotateX(camElevation).RotateZ(camYaw);
  eye = cameraFocus.Add(eye);
  const float e = std::sqrt(predicted.DistSq3(eye));
  float drop;
  if (moving) {
    // While the character runs toward the eye, the camera backs off by three times the shortfall:
    // at camDistance 12 with the eye 10 from the predicted point, the goal is 6 extra. Standing
    // still, the goal is a fixed 7, and the focus sinks toward 0.16 of the extra distance.
    camExtraDistance = camDistance > e ? StepTowards(camExtraDistance, 0.9f, 3.0f * (camDistance - e))
                                       : StepScale(camExtraDistance, 0.9f);
    drop = StepScale(leaderDelta.w, 0.8f);
  } else {
    camExtraDistance = StepTowards(camExtraDistance, 0.9f, 7.0f);
    drop = StepTowards(leaderDelta.w, 0.8f, 0.16f * camExtraDistance);
  }
  cameraFocus.z -= drop;
  leaderDelta.w = drop;

  float distance = camDistance + camExtraDistance;
  if (camBlendClock < kBlendTicks) {
    const float b = camBlendClock / kBlendTicks;
    distance = savedCamDistance * (1.0f - b) + distance * b;
    // The blended surplus is stored as the extra distance, so the easing goes on from the shown
    // view when the blend ends. At clock 15, b is 0.5 and a saved 10 against a goal of 20 gives
    // 15.
    camExtraDistance = distance - camDistance;
    camYaw = savedCamYaw + b * WrapAngle(camYaw - savedCamYaw);
    camElevation = savedCamPitch * (1.0f - b) + camElevation * b;
    cameraFocus = savedCamLookAt.Scale(1.0f - b).Add(cameraFocus.Scale(b));
    camBlendClock += Step();
  }
  SetBossCamera(distance, kPi / 4.0f, camElevation, 0.0f, camYaw, 0, 0, 0.0f, 3, &cameraFocus, 2, 1.0f, 1600.0f, 0.0f,
                0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f);
}

// Runs on a key without a flag, or when the character goes back along the rail. Its main use is 4
// to 5, which ends a held "ANI_ATK1"; states not listed stay as they are.
void CMonsB0032::AdvanceState() {
  switch (railState) {
    case 1:
      railState = 2;
      break;
    case 3:
    case 4:
      railState = 5;
      break;
    case 6:
      railState = 7;
      break;
    default:
      break;
  }
}

void CMonsB0032::RailFlags(int32_t prev, int32_t cur) {
  const NodeAnim* anim = bossPosNode->m_anim;
  // Only the keys inside the range can fire; walking every frame between
  // them would stall on a rail of huge times.
  const auto keysIn = [prev, cur](const KeyTrack& track, auto&& visit) {
    if (track.keys == nullptr) return;
    const Key* end = track.keys + track.count;
    // The search needs keys sorted by frame. Both ends count: going from 40.6 to 42.3 visits
    // frames 40, 41 and 42, and the next tick starts at 42 again, so a key can fire on several
    // ticks.
    const Key* k = std::lower_bound(static_cast<const Key*>(track.keys), end, prev,
                                    [](const Key& key, int32_t f) { return key.frame < f; });
    for (; k != end && k->frame <= cur; ++k) {
      Vec4 v{};
      EvalKeyTrackAtFrame(&track, k->frame, &v.x, &v.y, &v.z, &v.w, false, false);
      visit(v);
    }
  };
  keysIn(anim->rotation, [this](const Vec4& k) {
    if (k.x > kFlag) {
      railState = 6;
    } else if (k.y > kFlag) {
      // As the same key can be read on successive ticks, the attack is accepted only once its
      // countdown has run out. The request for state 1 below is guarded by the state instead.
      float& timer = work.countdowns[1];
      if (timer <= 0.0f) {
        timer = kAtk1Hold;
        railState = 3;
      }
    } else if (k.z > kFlag) {
      if (railState != 1 && railState != 2) railState = 1;
    } else {
      AdvanceState();
    }
  });
  keysIn(anim->scale, [this](const Vec4& k) { faceLeader = k.x > 1.1f ? 1 : 0; });
}

void CMonsB0032::FollowRail(Vec4* target) {
  if (railNode == nullptr) return;
  CCharMgr* leaderChar = Leader();
  if (leaderChar == nullptr) return;
  const Vec4 leader = leaderChar->motion.position;
  const float tL = railSearch.Time(railNode, &leader);
  const auto prev = static_cast<int32_t>(railTime);
  const auto cur = static_cast<int32_t>(tL);

  if (cameraPathNode != nullptr && cameraNode != nullptr) RailCamera(leader);

  if (bossPosNode != nullptr && bossPosNode->m_anim != nullptr) {
    if (prev <= cur) {
      RailFlags(prev, cur);
      railTime = tL;
    } else {
      // Going back fires no keys. The time closes nine tenths of the gap per tick: from 50 toward
      // 40 it goes to 41, then 40.1, and then both whole frames are 40 and the forward branch
      // takes over.
      AdvanceState();
      faceLeader = 1;
      railTime = 0.9f * tL + 0.1f * railTime;
    }
    *target = EvalTrack(bossPosNode->m_anim->translation, railTime);
  } else {
    *target = Vec4{};
  }

  // Progress, or a place outside frames 16 to 97, restarts the idle timer. A character who lingers
  // or retreats inside that range until it runs out draws "ANI_ATK2", provided no other action is
  // running.
  if (cur > prev || cur < kIdleFirstFrame || cur > kIdleLastFrame) {
    work.queueRestTimer = kIdleTicks;
  } else if (work.queueRestTimer <= 0.0f && (railState == 0 || railState == 5 || railState == 7) &&
             GetActValue() == 0) {
    railState = 1;
    work.queueRestTimer = kIdleTicks;
  }
}

void CMonsB0032::MoveAndAim(const Vec4& target) {
  const Vec4 pos = motion.position;
  // A tenth of the last step is carried over, which causes a small overshoot that dies out: from 0
  // toward 10 the boss goes to 9, then 10.8, then 10.26.
  railVelocity = target.Sub(pos).Scale(0.9f).Add(railVelocity.Scale(0.1f));
  Vec4 next = pos.Add(railVelocity);
  next.w = pos.w;
  SetPosV(&next);

  CCharMgr* leaderChar = Leader();
  Vec4 dir = railVelocity;
  if (faceLeader == 1 && leaderChar != nullptr) dir = leaderChar->motion.position.Sub(next);
  if (railState == 2) dir = aimPoint.Sub(next);
  dir.w = 0.0f;
  dir.Normalize3();
  const float h = CalcAngle2D(dir.x, dir.y) + kPi;
  const float rate = railState == 2 ? 0.75f : 0.15f;
  bossYaw = WrapAngle(bossYaw + rate * WrapAngle(h - bossYaw));
  // bossYaw keeps turning in every state, but the body takes it only in states 0 and 2; in the
  // others it keeps its heading. All three yaws are set so that the current and target headings
  // agree.
  if (railState == 0 || railState == 2) motion.yaw = motion.savedYaw = motion.targetYaw = bossYaw;

  if (armRootR == nullptr || handR == nullptr || armRootL == nullptr || handL == nullptr) return;
  const int32_t process = layers[0].label;
  if (railState == 2 && (process == 2 || process == 3) && leaderChar != nullptr) {
    const Vec4 root = WorldPos(armRootR);
    // A feedback loop: the pitch from shoulder to hand already includes the current arm turn, so
    // adding a fifth of the remaining error each tick closes in on the character. Only the right
    // arm is measured, and the left one copies it.
    const float a1 = Pitch(leaderChar->motion.position.Sub(root));
    const float a2 = Pitch(WorldPos(handR).Sub(root));
    armAngle += 0.2f * (a1 - a2);
  } else {
    // Rest is minus a quarter turn, which the quarter turn added below cancels to no rotation.
    armAngle += 0.2f * (-kPi / 2.0f - armAngle);
  }
  if (std::fabs(armAngle) < 0.001f) armAngle = 0.0f;
  MatRotationX(armMatrix, armAngle + kPi / 2.0f);
}

// A name not found in the set is ignored, and a motion already playing is not restarted, so a
// request repeated by the same key does no harm.
void CMonsB0032::StartMotion(const char* name) {
  const int32_t index = objectSetTable != nullptr ? objectSetTable->FindAnimeSet(motion.objectSetIndex, name) : -1;
  if (index >= 0 && GetAnimation(-1) != index) ChangeAnimation(index, -1, 1);
}

// Drops the state once no action is running, then picks a gait from the squared distance moved
// since the previous position: 1.0 is one unit, 0.1 about 0.32.
void CMonsB0032::CommonTail() {
  if (GetActValue() != 0) return;
  railState = 0;
  const float moved = motion.position.DistSq2(motion.previousPosition);
  RequestAnimationByName(moved >= 1.0f ? "ANI_RUN" : moved >= 0.1f ? "ANI_WALK" : "ANI_WAIT", -1, 1);
}

// Called each tick of state 7, but acts only while the motion's label is 2 (right hand) or 4 (left
// hand). It probes from the hand toward the boss's position and places the monster one normal's
// length off the surface it hits, or at the shifted hand point when it hits nothing.
void CMonsB0032::Summon() {
  const int32_t process = layers[0].label;
  ModelNode* hand = process == 2 ? handR : process == 4 ? handL : nullptr;
  GameMain* scene = GetGameMain();
  if (hand == nullptr || scene == nullptr) return;
  const Vec4 q = WorldPos(hand);
  const Vec4 d = motion.position.Sub(q);
  Vec4 p = q;
  p.x += RandFloat() - 0.5f;
  p.y += RandFloat() - 0.5f;
  Vec4 hit{}, normal{};
  if (scene->TestMapCollision(&p, &d, &hit, &normal, kSummonMask, nullptr) != 0) {
    p = hit.Add(normal);
    p.w = 1.0f;
  }
  // Overwriting the label keeps the next tick from summoning again for the same one, even when no
  // monster could be revived.
  layers[0].label = 3;
  CCharMgr* revived = scene->RespawnMonster(kSummonTypeCode - static_cast<int32_t>(kMonsterCodeBase), &p, nullptr, 1);
  if (revived == nullptr) return;
  const float radius = revived->motion.mapCollisionSize;
  Vec4 at = revived->motion.position, touch{}, n{};
  if (scene->MapHitSphere(&at, radius + 0.1f, &touch, kSummonMask, nullptr, &n) == 0) return;
  // Out along the normal until a sphere a little larger rests on the face.
  const Vec4 rel = at.Sub(touch);
  const float along = rel.x * n.x + rel.y * n.y + rel.z * n.z;
  // Brings the centre to radius + 0.01 from the face. With radius 1 and the centre 0.6 out, the
  // push is 0.41; at 1.05 out it is -0.04, a pull back in.
  const float push = radius + 0.01f - along;
  at.x += n.x * push;
  at.y += n.y * push;
  at.z += n.z * push;
  revived->SetPosV(&at);
}

// The request states return early: CommonTail would clear the new state and ask for a gait if no
// action counted as running yet.
void CMonsB0032::RunRailState() {
  CCharMgr* leaderChar = Leader();
  const Vec4 aimAt = leaderChar != nullptr ? leaderChar->motion.position.Add(Vec4{0.0f, 0.0f, 1.0f, 0.0f}) : aimPoint;
  switch (railState) {
    case 1:
      aimPoint = aimAt;
      railState = 2;
      StartMotion("ANI_ATK2");
      return;
    case 2:
      // The aim trails the character by a tenth of the gap per tick, and from label 3 on it is
      // fixed, so the character can step out of the line.
      if (layers[0].label < 3) aimPoint = aimPoint.Scale(0.9f).Add(aimAt.Scale(0.1f));
      break;
    case 3:
      railState = 4;
      SetWorkVariable(33, 0);
      StartMotion("ANI_ATK1");
      return;
    case 5:
      railState = 0;
      SetWorkVariable(33, 1);
      StartMotion("ANI_ATK1_C");
      return;
    case 6:
      railState = 7;
      StartMotion("ANI_ATK3");
      return;
    case 7:
      Summon();
      break;
    default:
      break;
  }
  CommonTail();
}

int CMonsB0032::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  if (work.activated != 0) {
    Vec4 target{};
    FollowRail(&target);
    MoveAndAim(target);
    RunRailState();
    wingClock += Step() * timeScale;
    if (wingClock >= kWingTicks) {
      for (ModelNode* wing : wingNodes)
        if (wing != nullptr) StartNodeEffect(this, kWingEffect, wing);
      // Subtracting keeps the remainder, so the rhythm holds at uneven steps: 7.5 plus 1 fires and
      // leaves 0.5.
      wingClock -= kWingTicks;
    }
  }
  return CMonster::Update(think, lastTick, alwaysActive);
}
