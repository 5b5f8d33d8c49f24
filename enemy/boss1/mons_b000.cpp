/*
 * Picks and steers the attacks of a boss fighting around kArenaCentre. Think counts the cool-downs
 * down, PlanActions chooses the next attack or move from one random draw and the target's place,
 * and Update adds what the playing animation needs (charge, swoon, heart, camera) before the base
 * class runs. They share attackTimer, whose slots 0 to 6 belong to the attacks, 7 to combinations
 * and 8 to the pause. A timer is armed negative and starts counting once PlanActions turns it
 * positive. AISetup must come first, as it stores the normal speed, the animation indexes and the
 * model nodes.
 */
#include "enemy/boss1/mons_b000.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/move_common.h"
#include "actor/prompts.h"
#include "chardef/object_set.h"
#include "core/math/math_constants.h"
#include "core/table/number.h"
#include "enemy/boss2/boss_base.h"
#include "field/camera_system.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "platform/crt.h"
#include "shell/frame_step.h"

namespace {

constexpr float kDegree = 0.0174533f;
constexpr int32_t kPauseSlot = 8;
constexpr int32_t kComboSlot = 7;
constexpr int32_t kAtk4Slot = 3;
constexpr float kPauseAfterSingle = 60.0f;
constexpr float kPauseAfterCombo = 90.0f;
constexpr float kComboCooldown = 300.0f;
// Cool-downs of "ANI_ATK1" to "ANI_ATK7"; the charge arms none.
constexpr float kCooldowns[7] = {0.0f, 180.0f, 300.0f, 570.0f, 240.0f, 450.0f, 600.0f};
constexpr float kChargeStep = 0.05f;
constexpr float kChargeMost = 2.0f;
// Factor on the boss's own defence, given to part 1 while the heart is closed.
constexpr float kClosedDefence = 9999.99f;
constexpr int32_t kSparkEffect = 100101;
constexpr float kArmTipRadius[4] = {0.75f, 0.95f, 0.75f, 0.95f};
constexpr const char* kHeartNodes[3] = {"Bone_chest_center", "Bone_heart", "Bone_heart02"};
constexpr const char* kArmTipNodes[4] = {"Null_EF_LBarm01", "Null_EF_LCarm01", "Null_EF_RBarm01", "Null_EF_RCarm01"};

constexpr int32_t kOrderGoTo = 7;
constexpr int32_t kProcessRefill = 100;

// What a band of draws starts.
enum class Pick : uint8_t { kAtk2, kAtk3, kAtk5, kAtk6, kAtk7, kAtk4Random, kAtk4Forward, kAtk4Behind };
// Bounds are cumulative over draws from 0 to 9999: with 3500 and 5000 the first pick gets 35 %,
// the second 15 %, and the other half starts nothing.
struct Band {
  int32_t below;  // the band takes the draws up to this one
  Pick pick;
};

// A zero vector stays zero, so a boss on the centre measures dot 0.
Vec4 Unit(const Vec4& v) {
  Vec4 u = Vec4::Vec4XYZ(v.x, v.y, v.z);
  return u.Normalize3();
}

}  // namespace

// The cast cuts off the fraction, so anything strictly between -1 and 1 counts as ready. An armed
// timer such as -180 does not.
bool CMonsB000::Ready(int32_t slot) const { return static_cast<int32_t>(attackTimer[slot]) == 0; }

void CMonsB000::AISetup() {
  work.queueRestTimer = 90.0f;
  thinkState.order.defaultCode = 3;
  motion.noReaction = 1;
  for (int32_t part : {0, 2, 5}) SetPartNoReaction(part, 1);
  ailmentImmuneMask = 0xFFFF;
  motion.modelScaleH = motion.modelScaleV = 1.0f;
  // Later speed changes are multiples of this stored value, so they never build on one another.
  savedMoveSpeed = motion.maxSpeed;
  // -1 stands for not found; Update's comparison turns negative indexes away.
  chargeMotion = objectSetTable != nullptr ? objectSetTable->FindAnimeSet(motion.objectSetIndex, "ANI_ATK1") : -1;
  chargeMotionB = objectSetTable != nullptr ? objectSetTable->FindAnimeSet(motion.objectSetIndex, "ANI_ATK1B") : -1;
  comboCount = 0;
  // Neither open (1) nor closed (0), so the first UpdateHeart always applies a state.
  heartState = -1;
  std::fill(std::begin(attackTimer), std::end(attackTimer), 0.0f);
  ModelNode* model = motion.model;
  for (int32_t i = 0; i < 3; ++i) heartNodes[i] = model != nullptr ? FindModelNode(model, kHeartNodes[i], 0) : nullptr;
  for (int32_t i = 0; i < 4; ++i) {
    armTipNodes[i] = model != nullptr ? FindModelNode(model, kArmTipNodes[i], 0) : nullptr;
    armTipContact[i] = 0;
  }
  // The health that later damage is measured from; the swoon branches of Update take it anew.
  hpMark = GetParam(2);
  if (CGame* game = GetGame()) {
    game->currentBoss = this;
    game->bossBarCount = 1;
  }
}

int CMonsB000::Think() {
  const float step = static_cast<float>(GetFrameStep());
  for (float& t : attackTimer) {
    // Negative timers are armed but not yet running; they wait here for PlanActions to flip them.
    if (t <= 0.0f) continue;
    t -= step;
    if (t < 1.0f) t = 0.0f;
  }
  const char* name = GetAnimationName(-1);
  if (std::strstr(name, "ANI_ATK") == nullptr) return 1;
  // Index 7 is the digit after "ANI_ATK", so this branch takes the animations of attack 4.
  if (std::strlen(name) > 7 && name[7] == '4') {
    float f = 1.0f;
    if (motion.grounded == 0) {
      const int32_t mode = thinkState.order.defaultCode;
      // Within 4 units in the air the speed falls with the squared distance: at 2 units it is 4 /
      // 16, a quarter. Mode 4, the backward move, keeps full speed.
      if (mode != 4 && mode != 12 && ruleTargetDistSqXY < 16.0f) f = ruleTargetDistSqXY / 16.0f;
    }
    motion.maxSpeed = motion.baseMaxSpeed = savedMoveSpeed * f;
  } else if (attackTimer[kComboSlot] >= 0.0f) {
    // Reached in the other attacks unless the combination timer is still negative, so a
    // combination keeps variable 35 at 1 until PlanActions next runs.
    SetWorkVariable(35, 0);
  }
  return 1;
}

void CMonsB000::SetMoveDirection(bool backwards) {
  thinkState.order.timer = 10;
  thinkState.order.defaultCode = backwards ? 4 : 1;
  // Worked from savedYaw, which is not changed here, so a second call in the same plan replaces
  // the first direction instead of adding another half turn.
  motion.yaw = motion.targetYaw = motion.savedYaw + (backwards ? kPi : 0.0f);
}

void CMonsB000::StartSingle(int32_t opcode) {
  ExecActionNow(static_cast<uint8_t>(opcode), 30, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  // Opcodes run from 1 to 7 and use slot opcode - 1. Attack 4 gets -570, which counts only from
  // the next plan, so the attack's own length is not taken off the cool-down.
  attackTimer[opcode - 1] = -kCooldowns[opcode - 1];
  attackTimer[kPauseSlot] = -kPauseAfterSingle;
}

// Arms the pause and the combination slot but leaves the single attacks' cool-downs alone. The
// count it raises leads PlanActions to a charge after two combinations.
void CMonsB000::StartCombination(const uint8_t (&opcodes)[4]) {
  ++comboCount;
  attackTimer[kPauseSlot] = -kPauseAfterCombo;
  attackTimer[kComboSlot] = -kComboCooldown;
  ClearActions();
  for (int32_t i = 0; i < 4; ++i) PushAction(opcodes[i], 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, i < 3 ? 3 : 1);
  SetWorkVariable(35, 1);
}

void CMonsB000::StartCharge() {
  // Variable 33 tells whether health is below half of the maximum when the charge starts.
  SetWorkVariable(33, GetParam(2) < status.maxHp * 0.5f ? 1 : 0);
  motion.maxSpeed = motion.baseMaxSpeed = 2.0f * savedMoveSpeed;
  thinkState.order.defaultCode = 1;
  // Starts the count over, so the next charge needs two more combinations or enough damage.
  comboCount = 0;
  if (GameMain* scene = GetGameMain()) scene->camera.ZoomFOV(this, 90, 1.65f, 3.0f);
  RequestTimeScale(0.75f, 90);
  StartSingle(1);
}

// Returns true once an attack has started; on false the caller goes on to choose a move. d is a
// squared distance, so 36, 144 and 324 stand for 6, 12 and 18 units. Front reaches 45 degrees to
// either side and the flanks 135.
bool CMonsB000::SingleByPlace(int32_t r, float absRel, float d, float dot) {
  using P = Pick;
  static constexpr Band kFrontNear[] = {{3500, P::kAtk3}, {5000, P::kAtk4Random}};
  static constexpr Band kFrontMid[] = {{6000, P::kAtk2}, {9000, P::kAtk3}, {9200, P::kAtk4Random}};
  static constexpr Band kFrontFar[] = {{3500, P::kAtk5}, {8000, P::kAtk7}, {9500, P::kAtk4Forward}};
  static constexpr Band kFrontFarthest[] = {{3000, P::kAtk5}, {5000, P::kAtk7}, {7000, P::kAtk4Forward}};
  static constexpr Band kSideNear[] = {{10000, P::kAtk4Random}};
  static constexpr Band kSideFar[] = {{5000, P::kAtk6}, {7000, P::kAtk4Forward}};
  static constexpr Band kSideFarthest[] = {{5000, P::kAtk6}, {9000, P::kAtk4Forward}};
  static constexpr Band kBehindNear[] = {{1000, P::kAtk4Behind}};
  static constexpr Band kBehindFar[] = {{1000, P::kAtk4Forward}};

  const Band* first = nullptr;
  const Band* last = nullptr;
  const auto use = [&](const auto& bands) {
    first = std::begin(bands);
    last = std::end(bands);
  };
  if (absRel < kPi / 4.0f) {
    if (d < 36.0f)
      use(kFrontNear);
    else if (d < 144.0f)
      use(kFrontMid);
    else if (d < 324.0f)
      use(kFrontFar);
    else
      use(kFrontFarthest);
  } else if (absRel < 3.0f * kPi / 4.0f) {
    if (d < 144.0f)
      use(kSideNear);
    else if (d < 324.0f)
      use(kSideFar);
    else
      use(kSideFarthest);
  } else if (d <= 324.0f) {
    use(kBehindNear);
  } else {
    use(kBehindFar);
  }
  // Takes the first band whose bound lies above the draw. In front at 10 units (d = 100) a draw of
  // 7000 passes 6000 and lands below 9000, giving attack 3; 9500 finds no band.
  const Band* band = std::find_if(first, last, [r](const Band& b) { return r < b.below; });
  if (band == last) return false;

  static constexpr int32_t kOpcode[] = {2, 3, 5, 6, 7};
  const auto pick = static_cast<int32_t>(band->pick);
  // The order of Pick matters: the values before kAtk4Random index kOpcode, and the rest are
  // attack 4 with different directions.
  if (pick < static_cast<int32_t>(P::kAtk4Random)) {
    const int32_t opcode = kOpcode[pick];
    // An attack still cooling down is not replaced by another band; the whole try fails.
    if (!Ready(opcode - 1)) return false;
    StartSingle(opcode);
    return true;
  }
  if (!Ready(kAtk4Slot)) return false;
  SetWorkVariable(35, 1);
  if (band->pick == P::kAtk4Random) {
    SetMoveDirection((crt::rand() & 1) != 0);
  } else if (band->pick == P::kAtk4Behind) {
    SetMoveDirection(dot >= 0.0f);
  } else {
    thinkState.order.defaultCode = 1;
    motion.yaw = motion.targetYaw = motion.savedYaw;
    thinkState.order.timer = 10;
  }
  StartSingle(4);
  return true;
}

void CMonsB000::PlanActions() {
  // One draw serves all the choices below, so they are not independent. Near the centre, with a
  // combination ready and the target in front, draws under 2500 are used up there, which cuts
  // attack 3's share at close range from 35 % to 10 %.
  const int32_t r = crt::rand() % 10000;
  const Vec4& s = motion.position;
  CGame* game = GetGame();
  const CCharMgr* leader = game != nullptr ? game->ControlledCharacter : nullptr;
  // Without a controlled character the boss's own position stands in, which makes dot 0.
  const Vec4 p = leader != nullptr ? leader->motion.position : s;
  const float dx = s.x - kArenaCentre.x, dy = s.y - kArenaCentre.y;
  const float dC = dx * dx + dy * dy;
  const Vec4 out = Unit(s.Sub(kArenaCentre));
  const Vec4 toLeader = Unit(p.Sub(s));
  const float dot = out.x * toLeader.x + out.y * toLeader.y + out.z * toLeader.z;
  const float facing = CalcAngle2D(p.x - s.x, p.y - s.y) + kPi;
  const float absRel = std::fabs(WrapAngle(motion.savedYaw - facing));
  const float d = ruleTargetDistSqXY;

  // Undoes the doubled speed of the charge and the slowing of attack 4.
  motion.maxSpeed = motion.baseMaxSpeed = savedMoveSpeed;
  // Starts the timers armed since the last plan: -180 becomes 180 and Think counts it down. Those
  // already running are positive and stay as they are.
  for (float& t : attackTimer) t = std::fabs(t);
  thinkState.facingMode = kFacingTarget;
  thinkState.facingTimer = kHoldForever;
  thinkState.order.defaultCode = 3;
  const bool pauseReady = Ready(kPauseSlot);

  // Away from the centre the boss backs off towards it or presses on
  // outwards, by where the target stands.
  if (dC >= 64.0f) {
    const bool outwards = dot >= 0.0f;
    // Even odds, but on opposite halves of the draw. When the target lies inwards and both timers
    // are ready, this takes every draw the combination test below could use.
    if (pauseReady && Ready(kAtk4Slot) && (outwards ? r >= 5000 : r < 5000)) {
      SetWorkVariable(35, 0);
      thinkState.facingMode = kFacingHold;
      SetMoveDirection(outwards);
      StartSingle(4);
      return;
    }
    // Leaves the default code at 1 or 4, so the approach and retreat at the end, which ask for
    // code 3, are skipped.
    SetMoveDirection(outwards);
  }

  if (Ready(kComboSlot) && r < 2500) {
    const float maxHp = GetParam(1);
    // Share of maximum health lost since hpMark: 200 of 1000 gives 0.2 and triggers the charge,
    // whatever the angle.
    const float taken = maxHp > 0.0f ? (hpMark - GetParam(2)) / maxHp : 0.0f;
    if (comboCount >= 2 || taken >= 0.2f) {
      StartCharge();
      return;
    }
    static constexpr uint8_t kA[4] = {3, 3, 6, 4}, kB[4] = {2, 3, 7, 4}, kC[4] = {7, 5, 7, 4},
                             kD[4] = {5, 5, 6, 4}, kE[4] = {6, 6, 7, 4};
    if (absRel < kPi / 4.0f) {
      StartCombination(d < 36.0f ? kA : d < 144.0f ? kB : d < 324.0f ? kC : kD);
      return;
    }
    // On the flanks a combination starts only between 12 and 18 units; elsewhere the same draw
    // goes on to the single attacks.
    if (absRel < 3.0f * kPi / 4.0f && d >= 144.0f && d < 324.0f) {
      StartCombination(kE);
      return;
    }
  }

  if (!pauseReady || SingleByPlace(r, absRel, d, dot)) return;
  thinkState.order.timer = 10;
  if (absRel < kPi / 4.0f && thinkState.order.defaultCode == 3) {
    if (d < 36.0f) {
      SetMoveDirection(true);
      // Must follow SetMoveDirection, which sets the timer to 10. Closer than 6 units the boss
      // backs off, from 12 units on it advances, and in between it keeps code 3.
      thinkState.order.timer = 30;
    } else if (d >= 144.0f) {
      SetMoveDirection(false);
      thinkState.order.timer = 30;
    }
  }
}

// Allows movement only during the swoon's opening animation, while Update sends the boss to the
// arena centre.
int CMonsB000::CanMoveInAction() {
  const int32_t swoonStart = cachedAnims[kAnimSwoonS];
  return swoonStart >= 0 && GetAnimation(-1) == swoonStart ? 1 : 0;
}

void CMonsB000::UpdateCamera() {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  CameraSystem& camera = scene->camera;
  Vec4 q{};
  camera.GetLookAt(&q);
  // The test point lies 8 units from the look-at point, turned by the camera's yaw.
  Vec4 ahead = Vec4::Vec4XYZ(0.0f, -8.0f, 0.0f);
  ahead.RotateZ(camera.GetYaw());
  const float qx = q.x + ahead.x - kArenaCentre.x, qy = q.y + ahead.y - kArenaCentre.y;
  const float qd = qx * qx + qy * qy;
  float elevation = 8.0f, distance = 9.0f;
  if (qd > 324.0f) {
    // Past 18 units from the centre the camera rises and draws back: at 21.5 units t is 0.5,
    // giving 25 degrees and distance 14. From 25 units on both stay at their caps, 42 and 19.
    const float t = (std::sqrt(qd) - 18.0f) / 7.0f;
    elevation = std::min(42.0f, 8.0f + 34.0f * t);
    distance = std::min(19.0f, 9.0f + 10.0f * t);
  }
  SpecialCameraBlock block{};
  block.p[0].f = distance;
  block.p[1].f = 0.8727f;
  block.p[2].f = elevation * kDegree;
  block.p[3].f = 2.0f;
  block.p[5].f = 2.0f;
  block.p[6].i = 1;
  block.p[8].i = 3;
  block.p[26].f = 10.0f;
  block.p[27].f = 1.5f;
  block.p31 = &motion.position;
  camera.SetSpecialMode(1, 0, 0);
  camera.SetSpecialParam(&block);
}

void CMonsB000::UpdateCharge(int32_t playing) {
  motion.stunDecrease = 0;
  float speed = 0.0f;
  if (motion.grounded != 0) {
    // Forty float steps of 0.05 fall just short of 2.0; the cap holds it
    // there instead of letting one more step through.
    if (chargeSpeedFactor < kChargeMost) chargeSpeedFactor = std::min(chargeSpeedFactor + kChargeStep, kChargeMost);
    speed = savedMoveSpeed * chargeSpeedFactor;
  } else {
    // Leaving the ground drops the factor to 0, so the run builds up from standstill after
    // landing.
    chargeSpeedFactor = 0.0f;
  }
  motion.maxSpeed = motion.baseMaxSpeed = speed;
  const int32_t t = motion.stunResistance;
  // The charge adds stun in small steps up to five sixths: with a resistance of 6000 it adds 2 a
  // tick while below 5000. The crash below then adds the remaining sixth, 1000.
  if (motion.stunPoints < t - t / 6) AddStun(t >> 11, 1);
  if (motion.wallCounter > 2) {
    // The crash animation has to belong to the charge variant that is playing.
    const char* crash = playing == chargeMotionB ? "ANI_ATK1B_CRUSH" : "ANI_ATK1_CRUSH";
    const int32_t index = objectSetTable != nullptr ? objectSetTable->FindAnimeSet(motion.objectSetIndex, crash) : -1;
    layers[0].requestAnim = index;
    ChangeAnimation(index, -1, 0);
    AddStun(t / 6, 1);
  }
}

void CMonsB000::UpdateHeart() {
  const bool open = WorkVariable(34) != 0;
  // Acts only on a change, so the node motions are not restarted every tick.
  if (heartState == (open ? 1 : 0)) return;
  heartState = open ? 1 : 0;
  for (ModelNode* node : heartNodes) {
    if (open) {
      PlayModelMotionAtFrame(node, "open", 0);
    } else {
      PlayModelMotionAtFrame(node, "close", 0);
      PlayModelMotionAtFrame(node, "close_fix", 1);
    }
  }
  // Computed from the boss's defence rather than the part's own, so opening and closing repeatedly
  // does not pile up the factor.
  if (CCharMgr* heart = GetPart(1)) heart->status.defence = open ? status.defence : status.defence * kClosedDefence;
}

void CMonsB000::UpdateArmTips() {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  for (int32_t i = 0; i < 4; ++i) {
    const ModelNode* node = armTipNodes[i];
    if (node == nullptr) continue;
    Vec4 at{};
    node->m_world.GetTranslation(at);
    at.w = 1.0f;
    // The spark comes once per contact: the flag stays set while the tip touches the map, and only
    // a tick without a hit allows another.
    if (scene->MapHitSphere(&at, kArmTipRadius[i], nullptr, 3, nullptr, nullptr) == 0) {
      armTipContact[i] = 0;
    } else if (armTipContact[i] == 0) {
      armTipContact[i] = 1;
      scene->RequestEffect(kSparkEffect, &at, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, this, nullptr,
                           this);
    }
  }
}

int CMonsB000::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  if (work.activated != 0) {
    const int32_t playing = GetAnimation(-1);
    UpdateCamera();
    // Rejects -1, so an animation that was not found cannot match.
    const auto is = [playing](int32_t index) { return index >= 0 && playing == index; };
    const float t = static_cast<float>(motion.stunResistance);
    if (is(chargeMotion) || is(chargeMotionB)) {
      UpdateCharge(playing);
    } else if (is(cachedAnims[kAnimSwoonS])) {
      MovementOrder& order = thinkState.order;
      order.code = kOrderGoTo;
      order.destination = kArenaCentre;
      order.timer = 10;
      thinkState.facingMode = kFacingFree;
      thinkState.facingTimer = 10;
      motion.maxSpeed = motion.baseMaxSpeed = 2.0f * savedMoveSpeed;
      // The stun timer is held at 0 until the layer's label reaches kProcessRefill; it is then
      // filled from the stun points, and damage is counted afresh from that moment.
      motion.stunTimers[0] = 0.0f;
      if (layers[0].label == kProcessRefill) {
        motion.stunTimers[0] = static_cast<float>(motion.stunPoints);
        hpMark = GetParam(2);
      }
    } else if (is(cachedAnims[kAnimSwoon])) {
      const float maxHp = GetParam(1);
      // Losing 31.25 % of maximum health during the swoon uses up the whole stun time. A loss of
      // 10 % gives f = 0.32, so a resistance of 1000 leaves at most 680. The timer is only ever
      // lowered here.
      const float f = maxHp > 0.0f ? (hpMark - GetParam(2)) / maxHp * 3.2f : 0.0f;
      // Damage past the drain's end leaves the stun time empty, not below.
      if (t > 0.0f && motion.stunTimers[0] / t > 1.0f - f)
        motion.stunTimers[0] = static_cast<float>(std::max(0, RoundToInt((1.0f - f) * t)));
      motion.maxSpeed = motion.baseMaxSpeed = savedMoveSpeed;
    } else if (is(cachedAnims[kAnimSwoonE])) {
      // Marks health again at the end, so damage taken during the swoon does not count towards the
      // next charge.
      hpMark = GetParam(2);
    } else {
      motion.stunDecrease = 999999;
    }
    UpdateHeart();
    UpdateArmTips();
  }
  // Runs last, so the base class works with the speed, orders and stun values set above; it runs
  // even while the boss is not activated.
  return CMonster::Update(think, lastTick, alwaysActive);
}
