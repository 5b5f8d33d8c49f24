/*
 * Aims one bone of the model for three enemies, and searches for a covered dig point for a fourth.
 * The turners attach their rotator and set its limits in AISetup, then pick a target angle and
 * update the rotator on later steps, so AISetup has to come first. The digger keeps its search
 * state between Think calls, while RuleCondition19 and CustomBehaviour1 share a work value and a
 * deadline.
 */
#include <cmath>
#include <new>

#include "combat/think_step.h"
#include "core/math/vector.h"
#include "core/memory/mem_alloc.h"
#include "enemy/enemies/enemies.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kNoPoint = -100000.0f;
constexpr float kPointBelowX = -50000.0f;
constexpr float kMaxSearchRadius = 10.0f;
// Eight steps of pi/4 sum to a hair below 2 pi in floats.
constexpr float kAngleSlack = 0.001f;
constexpr int32_t kWorkValue = 33;
constexpr uint32_t kGameHoldBit = 0x1;

bool GameHeld() {
  const CGame* game = GetGame();
  return game != nullptr && (game->EventStateBits & kGameHoldBit) != 0;
}

// 0: nothing under the point.
float GroundUnder(const Vec4& p) {
  GameMain* scene = GetGameMain();
  // Without a scene the result is kNoPoint, which fails the callers' kPointBelowX tests.
  return scene != nullptr ? scene->GetGroundHeight(&p) : kNoPoint;
}

// move is a displacement from start, not an end point.
int32_t Segment(const Vec4& start, const Vec4& move, uint32_t mask, Vec4* hit) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return 0;
  Vec4 normal{};
  return scene->TestMapCollision(&start, &move, hit, hit != nullptr ? &normal : nullptr, mask, nullptr);
}

}  // namespace

CMonsE5603::CMonsE5603() {
  // Placement new on a MemAlloc block means the destructor must destroy and free it by hand. A
  // failed allocation leaves rotator null, and the other methods then skip the turning.
  void* block = MemAlloc(sizeof(BoneRotator), "e5603_rotbody");
  rotator = block != nullptr ? new (block) BoneRotator() : nullptr;
}

CMonsE5603::~CMonsE5603() {
  if (rotator != nullptr) {
    rotator->~BoneRotator();
    MemFree(rotator);
    rotator = nullptr;
  }
}

void CMonsE5603::AISetup() {
  if (rotator == nullptr) return;
  rotator->Attach(this, "Bone_tukene_1");
  // Angles are radians: 0.698132 is 40 degrees either way, and the speed is 4 degrees.
  rotator->SetLimitsX(-0.698132f, 0.698132f);
  rotator->SetSpeedX(0.0698132f);
}

int CMonsE5603::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  const AlertState s = thinkState.alertState;
  if (s == kAlertReset || s == kAlertIdle) motion.propByte = 1;
  if (work.activated != 0 && rotator != nullptr) {
    const int32_t process = layers[0].label;
    // Later tests win: the bone aims at the target, returns to zero when the game is held or the
    // layer label is 1, and holds its present angle when stunned, dead or at label 2.
    float a = MeasureTarget(*this).relAngle;
    if (GameHeld() || process == 1) a = 0.0f;
    if (motion.stunTimers[0] != 0.0f || status.hp < 1.0f || process == 2) a = rotator->GetAngleX();
    rotator->SetTargetX(a);
    rotator->Update();
  }
  if (GameHeld()) motion.ailments = AilmentState{};
  return CMonster::Update(think, lastTick, alwaysActive);
}

ModelNode* CMonsE5603::PromptNode() {
  ModelNode* node = motion.model != nullptr ? FindModelNode(motion.model, "e5603:Layer4", 0) : nullptr;
  return node != nullptr ? node : motion.model;
}

void CMonsE0209::AISetup() {
  rotator.Attach(this, "Bone_upperbody");
  rotator.z.lower = -1.0471976f;
  rotator.z.upper = 1.0471976f;
  rotator.z.speed = 0.0523599f;
  attack2 = MotionIndex(*this, "ANI_ATK2");
}

int CMonsE0209::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  if (work.activated != 0) {
    // The attack2 < 0 test covers a model without the motion, where an index of -1 must not count
    // as a match.
    if (GetAnimation(-1) != attack2 || attack2 < 0 || status.hp < 1.0f) {
      rotator.SetTargetZ(0.0f);
    } else if (rotator.node != nullptr && motion.target != nullptr) {
      const Vec4 from = NodeTranslation(*rotator.node);
      const Vec4 d = motion.target->motion.position.Sub(from);
      const float a = CalcAngle2D(d.x, d.y) + kPi - motion.yaw;
      rotator.SetTargetZ(-a);
    }
    rotator.Update();
  }
  return CMonster::Update(think, lastTick, alwaysActive);
}

int CMonsE0209::ProcessDeath(int32_t think) {
  if (motion.deathTimer > 0.0f) {
    rotator.SetTargetZ(0.0f);
    rotator.Update();
  }
  return CMonster::ProcessDeath(think);
}

void CMonsE5300::AISetup() {
  rotator.Attach(this, typeCode == 0x100051 ? "e5300:Layer5" : "e5952:Layer5");
  rotator.SetLimitsX(-0.5235988f, 0.0f);
  rotator.SetSpeedX(0.0349066f);
  attack3 = MotionIndex(*this, "ANI_ATK3");
}

int CMonsE5300::Think() {
  if (work.activated == 0) return 1;
  if (attack3 >= 0 && GetAnimation(-1) == attack3) {
    const CGame* game = GetGame();
    const CCharMgr* leader = game != nullptr ? game->ControlledCharacter : nullptr;
    if (leader != nullptr && layers[0].label == 1) {
      const float h = 2.6f * motion.modelScaleV;
      // p is a copy, so clamping it does not move the leader: one whose y lies beyond the start
      // point's is measured as level with it.
      Vec4 p = leader->motion.position;
      Vec4 ahead = Vec4::Vec4XYZ(0.0f, -0.28f, 0.0f);
      ahead.RotateZ(kPi - motion.yaw);
      const Vec4 s = motion.position.Add(ahead);
      if (p.y > s.y) p.y = s.y;
      const float l = std::sqrt((p.x - s.x) * (p.x - s.x) + (p.y - s.y) * (p.y - s.y));
      rotator.SetTargetX(CalcAngle2D(h, l) - kPi / 2.0f);
    }
  } else {
    rotator.SetTargetX(0.0f);
  }
  rotator.Update();
  return 1;
}

void CMonsE0208::AISetup() {
  digPoint = Vec4{kNoPoint, 0.0f, 0.0f, 0.0f};
  searchAngle = 0.0f;
  searchRadius = 0.0f;
  digThreshold = 2 + (crt::rand() & 1);
  buried = motion.position;
}

int CMonsE0208::Think() {
  if (work.activated == 0) return 1;
  const Vec4& own = motion.position;
  // One candidate is tested per call, so the search spreads over many thinks. Radius 0 gets one
  // test, then radii 0.5 to 10 are walked in steps of pi/4. At 0.5 the angle goes from 0 up to
  // about 2 pi, where the slack test ends the ring and the radius becomes 1.0. buried stays fixed
  // meanwhile, because it is updated in the other branch.
  if (digPoint.x < kPointBelowX && searchRadius <= kMaxSearchRadius) {
    const Vec4 c = Vec4::Vec4XYZW(buried.x + searchRadius * std::cos(searchAngle),
                                  buried.y + searchRadius * std::sin(searchAngle), buried.z + 1.0f, 1.0f);
    const float ground = GroundUnder(c);
    bool taken = false;
    if (ground > kPointBelowX) {
      Vec4 hit{};
      // A candidate needs a floor at least 0.125 below the ground height: with ground at 5.0, a
      // hit at 4.875 passes and 4.9 does not. The line to it must also be clear of map hits.
      const bool floor = Segment(c, Vec4::Vec4XYZ(0.0f, 0.0f, -10.0f), 1, &hit) != 0 && hit.z <= ground - 0.125f;
      const Vec4 from = own.Add(Vec4::Vec4XYZ(0.0f, 0.0f, 1.0f));
      const Vec4 to = c.Sub(Vec4::Vec4XYZ(0.0f, 0.0f, 1.0f));
      taken = floor && Segment(from, to.Sub(from), 1, nullptr) == 0;
    }
    if (taken) {
      digPoint = c.Sub(Vec4::Vec4XYZ(0.0f, 0.0f, 1.0f));
    } else if (searchRadius != 0.0f && searchAngle < kTwoPi - kAngleSlack) {
      searchAngle += kPi / 4.0f;
    } else {
      searchAngle = 0.0f;
      searchRadius += 0.5f;
    }
  } else {
    const float ground = GroundUnder(own.Add(Vec4::Vec4XYZ(0.0f, 0.0f, 1.0f)));
    if (ground > kPointBelowX && own.z <= ground - 0.125f) buried = own;
  }
  return 1;
}

int CMonsE0208::RuleCondition19() {
  ScriptValue v{};
  GetInfo(&v, kWorkValue);
  if (GetArgInt(v) < digThreshold) return 0;
  digThreshold = 2 + (crt::rand() & 1);
  digDeadline = motion.globalTimer + 300.0f;
  return 1;
}

int CMonsE0208::CustomBehaviour1() {
  // Arrival, a missing point and a passed deadline all fall through to the reset, so the count
  // that RuleCondition19 tests starts again from zero.
  if (digPoint.x > kPointBelowX && motion.globalTimer <= digDeadline) {
    if (motion.position.DistSq3(digPoint) > 1.0f) {
      GoToPoint(*this, digPoint);
      return 1;
    }
    ExecActionNow(25, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  }
  ScriptValue zero{};
  zero.SetInt(0);
  SetInfo(&zero, kWorkValue);
  return 0;
}
