/*
 * Runs a flying boss that mostly chains two actions picked by its distance from the target.
 * PlanActions steps a state number through RunState, and Decide chooses the next state whenever
 * the previous action or pair is over. Plain attacks are queued as motions, and Think then drives
 * their flight, pushes and summons from the running motion's label. The grab and the barrage queue
 * nothing: their plan state stays put while Think walks them through steps kept in bossWork[1], so
 * that slot must be zero when either begins. Update runs the camera, the helpers and the flight
 * around the base class's own update.
 */
#include "enemy/boss2/mons_b053.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/player.h"
#include "actor/voices.h"
#include "chardef/object_set.h"
#include "core/math/math_constants.h"
#include "effect/efx_library.h"
#include "enemy/boss2/boss_kit.h"
#include "enemy/boss2/mons_b008.h"
#include "field/camera_system.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"

namespace {

constexpr float kDeg = 0.0174533f;
constexpr int32_t kMinionCode = 0x10007a;
// Both bits must arrive together for a catch: UpdateGrab gives them to the foot effect and then
// looks for the same pair in each party member's receivedHitFlags.
constexpr uint32_t kGrabHitFlags = 0x8000100;
// End steps for bossWork[1], set far above the working steps 0 to 4. EndGrab picks the rest by
// which of the two was reached.
constexpr int32_t kGrabFailed = 998;
constexpr int32_t kGrabDone = 999;
// Sits above the barrage's ordinary steps, so the test "w < kBarrageStunned" lets the stun
// teardown run once per stun.
constexpr int32_t kBarrageStunned = 100;

// Rows must stay in the order of Entry, because motionTable is indexed by it. Row 0, the waiting
// motion, has no Entry name, which is why the enum starts at 1.
constexpr BossMotionName kMotions[kB053Motions] = {{"ANI_WAIT", 44},  {"ANI_ATK1", 1},   {"ANI_ATK2", 2},   {"ANI_ATK3", 3},
                            {"ANI_ATK4", 4},   {"ANI_ATK5", 5},   {"ANI_ATK5B", 5},  {"ANI_ATK5C", 5},
                            {"ANI_ATK6", 6},   {"ANI_STEP_F", 39}, {"ANI_STEP_B", 38}, {"ANI_STEP_R", 40},
                            {"ANI_STEP_L", 41}, {"ANI_ATK7", 7}};

enum Entry : int32_t {
  kAtk1 = 1, kAtk2, kAtk3, kAtk4, kAtk5, kAtk5B, kAtk5C, kAtk6, kStepF, kStepB, kStepR, kStepL, kAtk7
};

// Two plan states to perform one after the other; a first of 0 means no pair.
struct Pair {
  int32_t first, second;
};
// Each row is equally likely, so one of these 20 pairs has a 5 percent chance. The numbers are
// RunState cases: {10, 17} is the first attack followed by the grab.
constexpr Pair kNearPairs[] = {{10, 10}, {10, 14}, {14, 10}, {14, 11}, {14, 14}, {14, 17}, {15, 10},
                               {15, 11}, {15, 14}, {15, 17}, {8, 10},   {9, 10},  {8, 15},  {9, 15},
                               {10, 11}, {10, 17}, {6, 10},  {6, 14},   {6, 15},  {7, 11}};
constexpr Pair kMidPairs[] = {{10, 11}, {10, 17}, {6, 10}, {6, 14}, {6, 15}, {7, 11}, {11, 10}, {11, 17}, {11, 11}};
// The {0, 0} row makes a third of the far draws pick no pair, which sends Decide to its ten-tick
// fallback order.
constexpr Pair kFarPairs[] = {{11, 11}, {0, 0}, {6, 6}};

CCharMgr* Controlled() {
  CGame* game = GetGame();
  return game != nullptr ? game->ControlledCharacter : nullptr;
}

Vec4 Turned(float x, float y, float a) { return Vec4{x, y, 0.0f, 0.0f}.RotateZ(a); }

void SetWorkFloat(CCharMgr* c, int32_t n, float value) {
  ScriptValue v{};
  v.SetFloat(value);
  c->SetInfo(&v, n);
}

// Only a CPlayer has a hold time, so for other characters, and for null, this does nothing.
void SetHoldTime(CCharMgr* c, float ticks) {
  if (auto* player = dynamic_cast<CPlayer*>(c)) player->holdTime = ticks;
}

void Shake(float vertical, float horizontal, int32_t frames) {
  if (GameMain* scene = GetGameMain()) scene->camera.SetQuake(vertical, horizontal, frames);
}

void StopEffect(int32_t id, int32_t flag) {
  if (CGame* game = GetGame()) EfxStopById(&game->efx, id, flag, 10);
}

void StopSound(int32_t id) {
  if (CGame* game = GetGame()) game->soundTable.StopSEOrVoice(id, 1, 0);
}

}  // namespace

// Tries eight points on a circle around d, 45 degrees apart, and returns the first one the map
// test lets a move from `from` reach. With radius 0.5 and base 0 the first try is (d.x + 0.5, d.y)
// and the third (d.x, d.y + 0.5). If every point is blocked the result is a zero offset, and
// without a scene the first point is taken untested.
Vec4 FindShotOffset(const Vec4& from, const Vec4& d, float radius, float base) {
  GameMain* scene = GetGameMain();
  for (int32_t k = 0; k < 8; ++k) {
    const float t = base + static_cast<float>(k) * 45.0f * kDeg;
    const Vec4 move{d.x + radius * std::cos(t), d.y + radius * std::sin(t), 0.0f, 0.0f};
    if (scene == nullptr || scene->TestMapCollision(&from, &move, nullptr, nullptr, 3, nullptr) == 0) return move;
  }
  return Vec4{};
}

// The sign test comes first because a negative index marks a motion that was not found, and it
// must not match a negative animation number.
bool CMonsB053::Playing(int32_t entry) {
  const int32_t index = motionTable[entry].index;
  return index >= 0 && GetAnimation(-1) == index;
}

void CMonsB053::SetPartDefence(float defence) {
  if (CCharMgr* part = GetPart(0)) part->status.defence = defence;
}

// Clears the parent link only if it still points at this boss, so a member since attached to
// something else keeps that link. With nobody held it changes nothing but the already null
// pointer.
void CMonsB053::ReleaseHeld() {
  if (CCharMgr* h = heldCharacter) {
    if (h->motion.parent == this) h->motion.parent = nullptr;
    SetHoldTime(h, 0.0f);
  }
  heldCharacter = nullptr;
}

void CMonsB053::AISetup() {
  CBossSAI_C::AISetup();
  CBossC_Camera::Reset();
  if (CGame* game = GetGame()) game->bossBarCount = 1;
  // The cast keeps the low 16 bits, 0xff7f: every bit set but bit 7.
  ailmentImmuneMask = static_cast<uint16_t>(0xffffff7fu);
  cameraMode = 0;
  // State 1 is the opening: a turn toward the target with 50 extra ticks before the first
  // decision.
  planState = 1;
  afterActionState = 2;
  restOverride = -1;
  turnEndTime = 0;
  turnExtraTime = 0;
  turnReturnState = 2;
  turnSpeed = 1.0f;
  barrageCount = 0;
  for (int32_t n = 33; n <= 36; ++n) SetWorkVariable(n, 0);
  for (int32_t n = 29; n <= 32; ++n) SetWorkFloat(this, n, 0.0f);
  ClearPartDamage(0);
  lastHp = status.hp;
  EngageStunGuard(this);
  // Overwrites the whole flying part with defaults, so flight values have to be set after this
  // line; placed earlier they would be wiped.
  static_cast<CBossC_Flying&>(*this) = CBossC_Flying{};
  boss = this;
  floor = motion.lastGroundPoint.z;
  motion.stateBits |= 0x80;
  CBossC_Zanzo::Attach(this);
  ObjectSet* set = objectSetTable != nullptr ? objectSetTable->GetObjectSet(motion.objectSetIndex) : nullptr;
  FillMotionTable(motionTable, kMotions, kB053Motions);
  swoonMotion = set != nullptr ? set->FindAnimeSet("ANI_SWOON") : -1;
  lookAtCursor = lookAtCount = 0;
  orbitWord = 1;
  viewAngleStart = viewAngleGoal = viewAngleValue = 0.0f;
  viewAnglePos = 1.0f;
  viewAngleRate = 0.0f;
  // The record starts at values no preset uses, so the SetCameraPreset call below counts as a
  // change and fills the targets that Snap then jumps to.
  cameraFar = cameraSub = -1;
  SetCameraPreset(1, 0, 1);
  Snap();
  hold = 60;
  state = 0;
  summon.Setup(this, kMinionCode, 5, 2053360, 318, 30.0f);
  // The grab's reach multiplies runMul, and EndGrab puts this value back.
  savedMoveSpeed = motion.runMul;
  ModelNode* model = motion.model;
  ModelNode* left = model != nullptr ? FindModelNode(model, "Mesh_Lfoot", 0) : nullptr;
  ModelNode* right = model != nullptr ? FindModelNode(model, "Mesh_Rfoot", 0) : nullptr;
  // Points into the node's live world matrix, so effects tied to it follow the foot. It stays null
  // when the model or the node is absent, and users of the right foot fall back to the boss's
  // position where they read it.
  leftFootMatrix = left != nullptr ? &left->m_world : nullptr;
  rightFootMatrix = right != nullptr ? &right->m_world : nullptr;
  trackedEffects[0] = trackedEffects[1] = -1;
  // The part's collision stays off except while the grab carries someone; UpdateGrab switches it
  // on at the catch.
  EnablePartAtari(2, 0);
  shotCount = 0;
  CCharMgr* part = GetPart(0);
  // The barrage doubles the part's defence and later restores it from here, so this must be read
  // before any fight state runs.
  savedDefence = part != nullptr ? part->status.defence : status.defence;
}

// Label values 10 and 20 act as cues in the running motion. The handlers move the label on, 10 to
// 11 or 20 to 21, so that a cue starts its flight once and not on each think. Motions are tested
// before the plan state because planState already names the next action while a queued motion
// plays.
int CMonsB053::Think() {
  int32_t& p = layers[0].label;
  if (Playing(kAtk3)) {
    UpdateDive();
  } else if (Playing(kAtk4)) {
    if (p == 10) {
      // The climb and descent speeds scale with the height: for 5.5 they are 0.55 going up and
      // 0.275 coming down.
      Start(2, riseHeight, riseHeight * 0.1f, 0.05f);
      p = 11;
    } else if (p == 20) {
      // Caps what is left of the climb speed so that the descent begins gently.
      velocity = std::min(velocity, 0.05f);
      Start(1, 0.0f, riseHeight / 20.0f, 0.0075f);
      p = 21;
    }
  } else if (Playing(kAtk6)) {
    if (p == 10) {
      if (summonsLeft <= 0) {
        p = 11;
      } else if (bossTimer[0] <= 0.0f) {
        // bossWork[1] counts the helpers of this call, and the combo state zeroed it beforehand.
        // They fan out from the boss's facing at -30, 30 and 90 degrees for k = 0, 1, 2, each 2
        // units away and 2 units up, with 5 timer units between them.
        const int32_t k = bossWork[1];
        const float a = motion.yaw + kPi + (60.0f * static_cast<float>(k) - 30.0f) * kDeg;
        const Vec4 at{motion.position.x + 2.0f * std::sin(a), motion.position.y + 2.0f * std::cos(a),
                      motion.position.z + 2.0f, 1.0f};
        summon.Reserve(at);
        --summonsLeft;
        bossWork[1] = k + 1;
        bossTimer[0] = 5.0f;
      }
    }
  } else if (Playing(kStepF) || Playing(kStepB) || Playing(kStepR) || Playing(kStepL)) {
    if (p == 10) {
      SetPushVector(stepVector.x * stepSpeed, stepVector.y * stepSpeed, stepVector.z * stepSpeed);
      // The push fades from full strength to zero in about 15 thinks at a clock delta of 1, since
      // 1 / 0.07 is 14.3.
      stepSpeed = std::max(stepSpeed - 0.07f * bossClockDelta, 0.0f);
    }
  } else if (planState == 17) {
    UpdateGrab();
  } else if (planState == 18) {
    UpdateBarrage();
  }
  swoonFlag = motion.stunTimers[0] != 0.0f ? 1 : 0;
  return 1;
}

// Queues one motion and the rest that follows it. The rest passes through 16 bits, so it has to
// fit a signed short.
void CMonsB053::Issue(int32_t entry, int32_t rest) {
  PushAction(static_cast<uint8_t>(motionTable[entry].opcode), 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  work.restAfterQueue = static_cast<float>(static_cast<int16_t>(rest));
}

// Repeats while RunState returns true, which means that it only changed the state and the new one
// should run in the same call. Only the decision and the combo state do so, and both lead on to a
// state that returns false.
void CMonsB053::PlanActions() {
  while (RunState()) {
  }
}

bool CMonsB053::RunState() {
  const int32_t s = planState;
  const int32_t tier = difficultyTier;
  // Shared ending of the queued actions: go on to afterActionState, which is 2 for a lone action
  // or 19 inside a pair, and drop the one-time rest so the next action draws its own.
  auto issued = [this] {
    planState = afterActionState;
    restOverride = -1;
  };
  switch (s) {
    case 0:
    case 4:
      planState = 2;
      return false;
    case 1:
      turnExtraTime = 50;
      turnReturnState = 2;
      turnSpeed = 1.0f;
      planState = 3;
      return false;
    case 2:
      Decide();
      return true;
    // Stays in this state, call after call, until RunTurnWait reports the end of the wait.
    case 3:
      if (RunTurnWait(this, turnEndTime, turnExtraTime, turnSpeed, -180.0f, 180.0f)) planState = turnReturnState;
      return false;
    // States 6 to 9 step forward, toward whichever side is open, right and left, in that order.
    case 6:
    case 7:
    case 8:
    case 9: {
      static constexpr int32_t kDirections[4] = {0, 5, 3, 4};
      PushStep(kDirections[s - 6], restOverride);
      issued();
      return false;
    }
    case 10:
    case 11:
      // The base rest shrinks with the tier: 15, 8 and 1 for tiers 0, 1 and 2.
      Issue(s == 10 ? kAtk1 : kAtk2, RestOrDraw(restOverride, 7, 15 - 7 * tier));
      issued();
      return false;
    case 14: {
      const int32_t rest = RestOrDraw(restOverride, 7, 20 - 8 * tier);
      diveHeight = 12.0f;
      SetWorkVariable(35, 1);
      // Turns the local forward (0, 1.7) to the boss's heading at this moment. UpdateDive applies
      // it only at the plunge, so the dive does not track a target that moves during the climb.
      diveVector = Turned(0.0f, 1.7f, kPi - motion.yaw);
      diveHeight = std::max(diveHeight, targetHeight);
      Issue(kAtk3, rest);
      issued();
      return false;
    }
    case 15: {
      const int32_t rest = RestOrDraw(restOverride, 7, 20 - 8 * tier);
      riseHeight = std::max(5.5f, targetHeight);
      Issue(kAtk4, rest);
      issued();
      return false;
    }
    case 16: {
      const int32_t rest = RestOrDraw(restOverride, 3, 5 * (2 - tier));
      const int32_t free = summon.CountFree();
      // With no free helper slot nothing is queued, yet the plan still moves on, so a pair does
      // not get stuck here. The zeroed timer lets the first helper come at once.
      if (free >= 1) {
        summonsLeft = std::min(free, 3);
        bossTimer[0] = 0.0f;
        Issue(kAtk6, rest);
      }
      issued();
      return false;
    }
    case 17:
      // A non-zero step means that UpdateGrab already has the grab in hand, and planning must
      // leave it alone. At zero the two rests are drawn ahead: for tier 0, 60 to 67 after a
      // completed grab and 20 to 27 after a failed one.
      if (bossWork[1] != 0) return false;
      grabRestHit = restOverride >= 0 ? restOverride : (crt::rand() & 7) + 15 * (4 - tier);
      grabRestMiss = (crt::rand() & 7) + 10 * (2 - tier);
      ReleaseHeld();
      restOverride = -1;
      return false;
    case 18:
      // Same handover as the grab: step zero prepares, and afterwards UpdateBarrage owns the
      // state. The drawn rest is 30 to 37 for tier 0.
      if (bossWork[1] != 0) return false;
      barrageRest = restOverride >= 0 ? restOverride : (crt::rand() & 7) + 10 * (3 - tier);
      shotCount = 0;
      restOverride = -1;
      return false;
    // Runs a pair by coming back here after each half. For {10, 17}, visit 0 runs state 10 with a
    // rest of 0 so that the second half follows directly, visit 1 runs 17 with its own rest, and
    // visit 2 sets state 0, which ends the pair. bossWork[1] is cleared each time because the
    // grab, barrage and summon count from zero.
    case 19: {
      const int32_t i = bossWork[0];
      afterActionState = 19;
      if (i == 0) {
        planState = comboList[0];
        restOverride = 0;
      } else {
        planState = i == 1 ? comboList[1] : 0;
      }
      bossWork[0] = i + 1;
      bossWork[1] = 0;
      return true;
    }
    default:
      turnExtraTime = 0;
      turnReturnState = 2;
      turnSpeed = 1.0f;
      planState = 3;
      return false;
  }
}

// Goes through its choices in order of priority, with planState 0 meaning that nothing is chosen
// yet: barrage, reply to hits on the part, reply to a leader behind the boss, a pair by distance,
// and last a short move or turn.
void CMonsB053::Decide() {
  ClearActions();
  planState = 0;
  bossWork[0] = bossWork[1] = 0;
  turnReturnState = 2;
  afterActionState = 2;
  restOverride = -1;
  SetWorkVariable(35, 0);
  SetWorkVariable(36, 0);
  for (int32_t n = 29; n <= 32; ++n) SetWorkFloat(this, n, 0.0f);
  const int32_t hp = GetHpPercent();
  const float sq = ruleTargetDistSqXY;
  bool clearDamage = false;
  // The first barrage is due at (2 - 0) x 30 = 60 percent health and the second at 30. The count
  // rises here, so a barrage cut short by a stun still uses up its turn, and bossTimer[4] delays
  // the next one after such a stun.
  if (bossTimer[4] == 0.0f && hp <= (2 - barrageCount) * 30) {
    planState = 18;
    ++barrageCount;
  }
  // After 64 hits on the part the boss steps away and then calls helpers. The hit count is cleared
  // at the end so that the next 64 start afresh.
  if (planState == 0 && GetPartHitCount(0) >= 64) {
    comboList[0] = 7;
    comboList[1] = 16;
    planState = 19;
    clearDamage = true;
  }
  if (planState == 0) {
    if (CCharMgr* leader = Controlled()) {
      const Vec4 to = leader->GetPos()->Sub(motion.position);
      // Bearing of the leader from the boss's front, which lies at yaw + pi; 90 degrees or more
      // means behind.
      const float b = WrapAngle(CalcAngle2D(to.x, to.y) - (motion.yaw + kPi));
      if (std::fabs(b) >= 90.0f * kDeg) {
        // Each roll happens only if the one before failed, so the real odds are about 33 percent
        // for a side step, 22 for a change of target, 9 for the dive, 7 for the grab and 29 for
        // nothing. A change of target leaves planState at 0, so a pair is still drawn below.
        if (crt::rand() % 100 < 33) planState = crt::rand() % 2 == 0 ? 9 : 8;
        else if (crt::rand() % 100 < 33) motion.target = leader;
        else if (crt::rand() % 100 < 20) planState = 14;
        else if (crt::rand() % 100 < 20) planState = 17;
      }
    }
  }
  if (planState == 0) {
    const Pair* list = kNearPairs;
    int32_t n = std::size(kNearPairs);
    // These are squared distances: far begins at about 14.1 units and mid range at about 7.1.
    if (sq >= 200.0f) {
      list = kFarPairs;
      n = std::size(kFarPairs);
    } else if (sq >= 50.0f) {
      list = kMidPairs;
      n = std::size(kMidPairs);
    }
    const Pair pick = list[crt::rand() % n];
    if (pick.first != 0) {
      comboList[0] = pick.first;
      comboList[1] = pick.second;
      planState = 19;
    }
  }
  if (planState == 0) {
    // State 4 goes straight back to deciding, so the order given here fills the ten ticks before
    // the next choice.
    planState = 4;
    if (sq > 10.0f) {
      thinkState.order.code = 1;
      thinkState.order.timer = 10;
      thinkState.facingMode = kFacingFree;
      thinkState.facingTimer = 10;
    } else {
      TurnToTarget(-180.0f, 180.0f, 10);
    }
  }
  if (clearDamage) ClearPartDamage(0);
  lastHpPercent = hp;
}

// Works out a step's heading and length and queues its motion; Think does the pushing while that
// motion plays. A negative rest asks for a drawn one, 10 to 13 for tier 0.
int32_t CMonsB053::PushStep(int32_t direction, int32_t rest) {
  float a = motion.yaw + kPi;
  float length = 1.0f;
  int32_t entry = kStepF;
  if (direction == 5) {
    // Direction 5 tests moves of 8 units backward, right, left and forward against the map and
    // takes the first clear one. If the four are blocked it picks one at random, so a step is
    // still made.
    static constexpr float kMoves[4][2] = {{0.0f, -8.0f}, {8.0f, 0.0f}, {-8.0f, 0.0f}, {0.0f, 8.0f}};
    static constexpr int32_t kGives[4] = {2, 3, 4, 0};
    GameMain* scene = GetGameMain();
    direction = -1;
    for (int32_t i = 0; i < 4 && direction < 0; ++i) {
      const Vec4 move = Turned(kMoves[i][0], kMoves[i][1], kPi - motion.yaw);
      const Vec4 from = motion.position;
      if (scene == nullptr || scene->TestMapCollision(&from, &move, nullptr, nullptr, 3, nullptr) == 0)
        direction = kGives[i];
    }
    if (direction < 0) direction = kGives[crt::rand() & 3];
  }
  switch (direction) {
    case 0:
      // A forward step grows with the squared distance: 200 gives 5, and 5 x 0.75 is a push of
      // 3.75. The clamp below keeps the result between 0.75 and 12.
      length = ruleTargetDistSqXY / 40.0f;
      break;
    case 2:
      a += kPi;
      length = 2.0f;
      entry = kStepB;
      break;
    case 3:
      a += 0.5f * kPi;
      length = 1.5f;
      entry = kStepR;
      break;
    case 4:
      a -= 0.5f * kPi;
      length = 1.5f;
      entry = kStepL;
      break;
    default:
      break;
  }
  const float scale = std::clamp(length, 1.0f, 16.0f) * 0.75f;
  stepVector = Vec4{std::sin(a) * scale, std::cos(a) * scale, 0.0f, 0.0f};
  stepSpeed = 1.0f;
  if (rest < 0) rest = (crt::rand() & 3) + 5 * (2 - difficultyTier);
  PushAction(static_cast<uint8_t>(motionTable[entry].opcode), 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  work.restAfterQueue = static_cast<float>(static_cast<int16_t>(rest));
  return 1;
}

// Takes the dive through climb, plunge, impact and rebound, using the motion's label as its step.
// Label 11 waits for the climb to finish before 19 lets the motion go on, so the plunge cannot
// begin early.
int32_t CMonsB053::UpdateDive() {
  int32_t& p = layers[0].label;
  if (p == 10) {
    Start(2, diveHeight, 0.7f, 0.05f);
    p = 11;
  } else if (p == 11) {
    if (flightMode == 0) p = 19;
  } else if (p == 20) {
    Start(4, -2.5f, diveHeight / 14.0f, 0.005f);
    motion.pushVector = diveVector;
    p = 21;
  } else if (p == 21) {
    // The margin above -2.5 equals the speed given to the plunge, so the impact is taken just
    // before the goal: for a height of 12 it comes at 0.857 - 2.5 = -1.643.
    if (height <= diveHeight / 14.0f - 2.5f) {
      p = 22;
      // Offset from the boss down to the ground, so the burst lies on the floor even though the
      // boss is off it.
      const Vec4 at{0.0f, 0.0f, motion.lastGroundPoint.z - motion.position.z, 0.0f};
      StartEffect(2053250, 4, 0x10000, 1.0f, 0, &at);
      if (CGame* game = GetGame()) game->soundTable.PlaySEOrVoiceAt(316, &motion.position.x, 100, 0, 0, 0, 1.0f, 0);
      Shake(0.4f, 0.1f, 10);
      // Removes the plunge's speed so that the rebound starts from rest.
      velocity = 0.0f;
      Start(4, 2.0f, 0.22f, 0.005f);
    }
  } else if (p == 22) {
    if (height > 0.0f) {
      Start(1, 0.0f, 0.2f, 0.01f);
      p = 23;
    }
  }
  return 1;
}

// Shared exit of the grab. It writes the rest timer directly because no action was queued to carry
// a rest, and undoes the reach's speed and the part's collision. bossWork[1] keeps its end value
// until Decide or the combo state clears it.
void CMonsB053::EndGrab(bool completed) {
  work.queueRestTimer = static_cast<float>(completed ? grabRestHit : grabRestMiss);
  Start(1, 0.0f, completed ? 0.2f : 0.1f, 0.005f);
  motion.runMul = savedMoveSpeed;
  EnablePartAtari(2, 0);
  planState = afterActionState;
}

// Runs the grab by step: 0 rises, 1 waits for the flight and starts the reach, 2 looks for a
// catch, 3 carries the member up, 4 waits for the fall, and 998 or 999 finishes on the next think.
int32_t CMonsB053::UpdateGrab() {
  int32_t& w = bossWork[1];
  int32_t& p = layers[0].label;
  auto faceTarget = [this] {
    thinkState.order.code = 3;
    thinkState.order.timer = 1;
    thinkState.facingMode = kFacingFree;
    thinkState.facingTimer = 1;
  };
  auto sound = [this](int32_t id) {
    if (CGame* game = GetGame()) game->soundTable.PlaySEOrVoiceAt(id, &motion.position.x, 100, 0, 0, 0, 1.0f, 0);
  };
  CCharMgr* members[kActivePartySlots] = {};
  switch (w) {
    case 0:
      StopTrackedEffects(0);
      Start(1, 5.0f, 0.25f, 0.0075f);
      ReleaseHeld();
      sound(380);
      w = 1;
      break;
    case 1: {
      if (flightMode != 0) {
        faceTarget();
        break;
      }
      ChangeAnimation(motionTable[kAtk5].index, -1, 1);
      const int32_t n = GetEngagedParty(members);
      // Old hit flags are wiped before the reach so that an earlier hit cannot pass for a catch.
      for (int32_t i = 0; i < n; ++i) members[i]->receivedHitFlags = 0;
      w = 2;
      break;
    }
    case 2: {
      // An interrupted reach ends the grab whatever the process value.
      if (p < 10) {
        faceTarget();
      } else if (p == 10) {
        Start(1, 0.5f, 0.25f, 0.03f);
        life = 10;
        // The reach runs at 1.5, 1.75 or 2 times the normal speed for tiers 0, 1 and 2.
        motion.runMul = (1.5f + 0.25f * static_cast<float>(difficultyTier)) * savedMoveSpeed;
        p = 11;
      } else if (p == 20) {
        trackedEffects[0] = StartNodeEffect(2053380, 0x100, 0x40000, 1.0f, kGrabHitFlags, rightFootMatrix);
        p = 21;
      }
      if (!Playing(kAtk5)) {
        StopTrackedEffects(0);
        life = 0;
        w = kGrabFailed;
        break;
      }
      const int32_t n = GetEngagedParty(members);
      for (int32_t i = 0; i < n; ++i) {
        CCharMgr* m = members[i];
        if ((m->receivedHitFlags & kGrabHitFlags) != kGrabHitFlags) continue;
        auto* player = dynamic_cast<CPlayer*>(m);
        // A guarding player sheds the grab bits and stays free, while the loop goes on to the
        // other members.
        if (player != nullptr && player->guardHitTimer > 0.0f) {
          m->receivedHitFlags &= ~kGrabHitFlags;
          continue;
        }
        // The first unguarded member in party order is taken, and the break below ends the search,
        // so one member at most is held.
        heldCharacter = m;
        m->receivedHitFlags = 0;
        m->motion.grounded = 0;
        m->motion.parent = this;
        sound(249);
        StopTrackedEffects(0);
        life = 0;
        trackedEffects[0] = StartNodeEffect(2053370, 0x10, 0x10000, 1.0f, 0x100, rightFootMatrix);
        SetPoseCode(0xf0, 0);
        ChangeAnimation(motionTable[kAtk5B].index, -1, 1);
        if (GameMain* scene = GetGameMain()) {
          const Vec4 at = rightFootMatrix != nullptr
                              ? Vec4{rightFootMatrix->m[12], rightFootMatrix->m[13], rightFootMatrix->m[14], 1.0f}
                              : motion.position;
          scene->RequestEffect(2053410, &at, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, this, nullptr,
                               this);
        }
        EnablePartAtari(2, 1);
        w = 3;
        break;
      }
      break;
    }
    case 3: {
      CCharMgr* h = heldCharacter;
      if (h == nullptr) {
        w = kGrabFailed;
        break;
      }
      const int32_t jump = FindMotion(h, "ANI_JUMP");
      if (jump < 0 || h->GetAnimation(-1) != jump) {
        // Carried: in the air, facing along the boss or straight against it.
        h->motion.grounded = 0;
        if (h->motion.verticalSpeed > 0.0f) h->motion.verticalSpeed = 0.0f;
        if (jump >= 0) h->ChangeAnimation(jump, -1, 1);
        const bool away = std::fabs(WrapAngle(h->motion.yaw - motion.yaw)) > kPi / 2.0f;
        h->motion.yaw = h->motion.targetYaw = away ? WrapAngle(motion.yaw + kPi) : motion.yaw;
      }
      // A held member who no longer rides on the boss has slipped off, so the grab ends as a
      // failure with the closing motion.
      if (h->motion.ridingIndex < 0) {
        StopTrackedEffects(1);
        SetHoldTime(h, 0.0f);
        ChangeAnimation(motionTable[kAtk5C].index, -1, 1);
        SetPoseCode(0xf0, 0);
        w = kGrabFailed;
        break;
      }
      const int32_t n = GetEngagedParty(members);
      for (int32_t i = 0; i < n; ++i) {
        // Anyone else standing on the boss is put back at the previous position and taken off,
        // which leaves the held member as the only rider.
        if (members[i] == h || members[i]->motion.ridingIndex < 0) continue;
        members[i]->motion.position = members[i]->motion.previousPosition;
        members[i]->motion.ridingIndex = -1;
      }
      // Renewed on each think of the carry, so the hold needs this step to keep running.
      SetHoldTime(h, 3.0f);
      // Damage frees the member only during the climb, pose code 0x10, and takes 150, 200 or 250
      // points for tiers 0, 1 and 2. The pose code is set together with grabStartHp, so the
      // comparison never uses a health value from an earlier grab.
      if (GetPoseCode(0xf0) == 0x10 &&
          grabStartHp - status.hp >= static_cast<float>((difficultyTier + 3) * 50)) {
        PlayCharVoice(this, 721, 0, 0);
        StopTrackedEffects(1);
        SetHoldTime(h, 0.0f);
        ChangeAnimation(motionTable[kAtk5C].index, -1, 1);
        SetPoseCode(0xf0, 0);
        w = kGrabFailed;
        break;
      }
      if (p == 10) {
        SetPoseCode(0xf0, 0x10);
        Start(1, 6.0f, 0.075f, 0.001f);
        grabStartHp = status.hp;
        p = 11;
      } else if (p == 11 && flightMode == 0) {
        SetPoseCode(0xf0, 0x20);
        p = 18;
      } else if (p == 18) {
        SetPoseCode(0xf0, 0x20);
        p = 19;
      } else if (p == 20) {
        // Turning the part's collision off takes away what the member rides on and starts the fall
        // that step 4 watches.
        EnablePartAtari(2, 0);
        StopTrackedEffects(1);
        StartNodeEffect(2053390, 0x44, 0x10000, 0.75f, 0, rightFootMatrix);
        w = 4;
      }
      break;
    }
    case 4: {
      CCharMgr* h = heldCharacter;
      if (h == nullptr) {
        w = kGrabDone;
        break;
      }
      // Waits until the member is within 1.5 units of the ground, so the impact effect meets the
      // fall.
      if (h->motion.position.z > h->motion.lastGroundPoint.z + 1.5f) break;
      StopTrackedEffects(1);
      // Measured from the boss to the ground under the member. It must be read before ReleaseHeld,
      // which forgets who was held.
      const Vec4 at{h->motion.position.x - motion.position.x, h->motion.position.y - motion.position.y,
                    h->motion.lastGroundPoint.z - motion.position.z, 0.0f};
      StartEffect(2053400, 0x44, 0x10000, 1.5f, 0x18000000, &at);
      Shake(0.4f, 0.1f, 10);
      w = kGrabDone;
      ReleaseHeld();
      break;
    }
    case kGrabFailed:
    case kGrabDone:
      EndGrab(w == kGrabDone);
      break;
    default:
      break;
  }
  return 1;
}

// Runs the barrage by step: 0 and 1 come down to the floor and start the motion, 2 is the charge,
// 3 fires until the motion ends, and kBarrageStunned waits out a stun. Each way out restores the
// part's defence.
int32_t CMonsB053::UpdateBarrage() {
  int32_t& w = bossWork[1];
  const int32_t p = layers[0].label;
  const bool stunned = motion.stunTimers[0] != 0.0f;
  if (stunned && w < kBarrageStunned) {
    StopEffect(2053230, 0);
    StopSound(230);
    SetPartDefence(savedDefence);
    w = kBarrageStunned;
  }
  switch (w) {
    case 0:
      if (targetHeight > 0.0f) Start(1, 0.0f, 0.25f, 0.005f);
      w = 1;
      [[fallthrough]];
    case 1:
      if (flightMode != 0) break;
      // The part takes hits at twice its defence during the charge; label 10 or a stun brings the
      // saved value back.
      SetPartDefence(2.0f * savedDefence);
      ChangeAnimation(motionTable[kAtk7].index, -1, 1);
      w = 2;
      break;
    case 2:
      if (p >= 10) {
        EngageStunGuard(this);
        SetPartDefence(savedDefence);
        w = 3;
      } else if (p >= 1) {
        // The stun guard is down only for labels 1 to 9, the stretch in which the barrage can be
        // broken. It goes up again at label 10, before the first shot.
        stunGuard = 0;
        ResetActFlag2(-1, 0x1);
      }
      break;
    case 3: {
      if (!Playing(kAtk7)) {
        w = 4;
        planState = afterActionState;
        work.queueRestTimer = static_cast<float>(barrageRest);
        break;
      }
      if (p < 20 && bossTimer[1] == 0.0f) {
        const bool easy = difficultyTier < 0;
        bossTimer[1] = easy ? 4.0f : 2.0f;
        const int32_t period = easy ? 6 : 3;
        CCharMgr* party[4];
        const int32_t n = GetActiveParty(party);
        // An empty party aims along the boss's target vector.
        CCharMgr* aim = n > 0 ? party[(shotCount / period) % n] : nullptr;
        CCharMgr* toward = aim != nullptr ? aim : motion.target != nullptr ? motion.target : Controlled();
        const Vec4 d = toward != nullptr ? toward->GetPos()->Sub(motion.position) : Vec4{};
        // The first shot of a group lands within about 0.5 of its target; the others scatter
        // between 0.75 and about 15.8 units.
        const float radius = shotCount % period == 0 ? 0.125f + 0.375f * static_cast<float>(crt::rand() % 100) / 100.0f
                                                     : 0.75f + 15.25f * static_cast<float>(crt::rand() % 100) / 100.0f;
        const float base = 2.0f * kPi * static_cast<float>(crt::rand() % 100) / 100.0f;
        const Vec4 from{motion.position.x, motion.position.y, motion.position.z + 1.0f, 1.0f};
        const Vec4 offset = FindShotOffset(from, d, radius, base);
        StartEffect(2053220, 4, 0x10000, 1.1f, 0, &offset);
        if (shotCount == 0) {
          bossTimer[2] = 20.0f;
          if (CGame* game = GetGame()) game->soundTable.PlaySEOrVoice(379, 100, 0, -1, 0, 0);
        } else {
          bossTimer[3] = 20.0f;
        }
        ++shotCount;
      }
      // The shaking starts 20 timer units after the first shot and lasts until 20 units after the
      // latest one.
      if (bossTimer[2] == 0.0f && bossTimer[3] > 0.0f) Shake(0.2f, 0.05f, 10);
      break;
    }
    case kBarrageStunned:
      if (stunned) break;
      EngageStunGuard(this);
      planState = afterActionState;
      SetPartDefence(savedDefence);
      // Holds back the next barrage for 300 timer units after a stun; Decide checks this timer.
      bossTimer[4] = 300.0f;
      break;
    default:
      break;
  }
  return 1;
}

// Sets each slot to -1 once stopped, so a second call does not stop an id that is no longer the
// boss's.
void CMonsB053::StopTrackedEffects(int32_t flag) {
  for (int32_t& id : trackedEffects) {
    if (id == -1) continue;
    StopEffect(id, flag);
    id = -1;
  }
}

int32_t CMonsB053::StartNodeEffect(int32_t id, uint32_t flags, uint32_t flags2, float scale, uint32_t hitFlags,
                                   const Mat44* node) {
  return StartEffect(id, flags, flags2, scale, hitFlags, nullptr, node);
}

int CMonsB053::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  if (work.activated != 0) {
    UpdateCamera();
    UpdateViewAngle();
    summon.Update();
    if (status.hp >= 1.0f) {
      const bool swoon = swoonMotion >= 0 && GetAnimation(-1) == swoonMotion;
      // Speaks only when health has dropped since the last update, with a 10 percent chance, or 15
      // while swooning. Refreshing lastHp each time makes one loss count once.
      if (status.hp < lastHp && RollPercent(swoon ? 15 : 10)) PlayCharVoice(this, 719, 720, 0);
      lastHp = status.hp;
    }
  }
  const int result = CBossSAI_C::Update(think, lastTick, alwaysActive);
  if (work.activated != 0) {
    CBossC_Flying::Update();
    CBossC_Zanzo::Update();
  }
  return result;
}

namespace {

// The boss's position from the controlled character, turned by minus the
// camera's yaw.
Vec4 ViewOffset(const CCharMgr& boss, const CCharMgr* player) {
  const Vec4 b = boss.motion.position;
  const Vec4 p = player != nullptr ? player->motion.position : b;
  GameMain* scene = GetGameMain();
  return Turned(b.x - p.x, b.y - p.y, -(scene != nullptr ? scene->camera.GetYaw() : 0.0f));
}

}  // namespace

void CMonsB053::UpdateViewAngle() {
  const Vec4 d = ViewOffset(*this, Controlled());
  float orbit = 12.0f;
  float goal = 45.0f * kDeg;
  if (d.y < -12.5f) {
    orbit = 12.0f + 4.0f * (-12.5f - d.y);
    goal = 11.25f * kDeg;
  }
  // With the orbit off, it is turned on just for this update with a goal of 0, so the swing eases
  // shut instead of stopping at its last angle.
  const bool orbitWasOff = orbitOn == 0;
  if (orbitWasOff) {
    goal = 0.0f;
    orbitOn = 1;
  }
  viewAngleRate = rate;
  StepEased(viewAngleStart, viewAngleGoal, viewAngleValue, viewAnglePos, viewAngleRate, goal);
  CBossC_Camera::Update(this, 1.5f, -viewAngleValue, viewAngleValue, orbit, 3.0f);
  if (orbitWasOff) orbitOn = 0;
}

// Picks the preset from the boss's state, with death first and the swoon second, and then aims
// between the boss and the player.
void CMonsB053::UpdateCamera() {
  CCharMgr* player = Controlled();
  const int32_t p = layers[0].label;
  int32_t newMode = 1;
  int32_t sub = cameraSub;
  if (status.hp < 1.0f) {
    newMode = 7;
  } else if (swoonMotion >= 0 && GetAnimation(-1) == swoonMotion) {
    newMode = 6;
  } else if (Playing(kAtk3)) {
    newMode = 3;
  } else if (Playing(kAtk4)) {
    newMode = 4;
    sub = p >= 10 && p <= 19 ? 1 : p >= 20 && p <= 29 ? 2 : 0;
  } else if (planState == 17) {
    newMode = 2;
    // During the carry the sub value is ten times the height, so the preset is rebuilt as the boss
    // climbs: a height of 2 gives 20.
    sub = bossWork[1] == 3 ? static_cast<int32_t>(height * 10.0f) : bossWork[1] == 4 ? -1 : 0;
  } else if (planState == 18) {
    newMode = 5;
    sub = bossWork[1] == 3 ? 1 : 0;
  }
  const Vec4 d = ViewOffset(*this, player);
  int32_t far = cameraFar == 1 ? 1 : 0;
  // At exactly -3 neither test passes and the previous choice stands.
  if (far == 0 && d.y < -3.0f) far = 1;
  else if (far == 1 && d.y > -3.0f) far = 0;
  const Vec4 b = motion.position;
  Vec4 c = player != nullptr ? player->motion.position : b;
  if (d.y < -12.5f) {
    GameMain* scene = GetGameMain();
    // Shifts the player's point toward the boss so that at most 12.5 units of depth count: at a
    // depth of -20 the shift is -7.5.
    const Vec4 move = Turned(0.0f, d.y + 12.5f, scene != nullptr ? scene->camera.GetYaw() : 0.0f);
    c.x += move.x;
    c.y += move.y;
  }
  Vec4 look{(b.x + c.x) * 0.5f, (b.y + c.y) * 0.5f, b.z, 1.0f};
  if (player != nullptr) {
    const float ground = player->motion.lastGroundPoint.z;
    const char* name = player->GetAnimationName(-1);
    const bool down = name != nullptr && std::strstr(name, "KNOCKDOWN") != nullptr;
    // Aims at the player's ground height and not the body, so jumps do not rock the view. A
    // knocked down player is followed by the body instead, up to 2 units above the ground.
    look.z = std::min(down ? player->motion.position.z : ground, ground + 2.0f);
  }
  PullLookWithin(look, c, newMode == 7 ? 8.0f : 3.0f);
  lookAt = PushLookRing(lookAtRing, lookAtCursor, lookAtCount, look);
  SetCameraPreset(newMode, far, sub);
  Advance();
}

void CMonsB053::SetCameraPreset(int32_t newMode, int32_t far, int32_t sub) {
  // An unchanged preset returns here; without this the per-update call would restart the camera's
  // move each time.
  if (!CameraPresetRecord{&cameraMode, &cameraFar, &cameraSub}.Change(newMode, far, sub)) return;
  mode = 2;
  orbitOn = 1;
  extraOn = 0;
  state = 0;
  const bool isFar = far != 0;
  float t[5] = {14.0f, 38.0f, 1.5f, 0.0f, 10.0f};
  rate = 0.025f;
  switch (newMode) {
    case 2:
    case 3:
      t[0] = 18.0f;
      t[2] = 2.5f;
      t[4] = 6.0f;
      rate = newMode == 3 ? 1.0f / 45.0f : 1.0f / 60.0f;
      if (newMode == 2 && sub > 0) {
        // At sub 20, a height of 2, this gives 2.7 for channel 2 and 3.5 for channel 4.
        rate = 0.1f;
        t[2] = 2.5f + 0.01f * static_cast<float>(sub);
        t[4] = 6.0f - 0.125f * static_cast<float>(sub);
      } else if (newMode == 2 && sub == -1) {
        rate = 1.0f / 7.0f;
      }
      break;
    case 5:
      t[1] = 32.0f;
      t[4] = 8.0f;
      if (isFar) {
        t[4] = 13.0f;
        t[0] = 18.0f;
        t[2] = 1.0f;
      }
      // Added on top of the near or far values: channel 4 becomes 20 when near and 25 when far.
      if (sub == 1) {
        t[0] += 3.0f;
        t[1] = 38.0f;
        t[4] += 12.0f;
        t[2] += 1.0f;
        rate = 0.05f;
      }
      break;
    case 6:
      t[0] = 10.0f;
      t[2] = 1.1f;
      rate = 1.0f / 45.0f;
      if (isFar) {
        t[4] = 14.0f;
        t[0] = 13.0f;
      }
      break;
    case 7:
      mode = 3;
      extraOn = 1;
      state = 2;
      hold = 60;
      t[1] = 34.0f;
      t[2] = 0.0f;
      t[4] = 20.0f;
      rate = 1.0f;
      break;
    default:  // 1 normal, 4 the rising attack
      if (isFar) {
        t[4] = 14.0f;
        t[0] = 18.0f;
        t[2] = 1.0f;
      }
      if (newMode == 4 && sub == 1) {
        t[4] -= 4.0f;
        t[0] += 4.0f;
        t[2] += 0.5f;
        rate = 0.05f;
      } else if (newMode == 4 && sub == 2) {
        rate = 1.0f / 60.0f;
      }
      break;
  }
  // Channels 0 and 2 are used as they are; the others are written in degrees above and turned into
  // radians here.
  for (int32_t i = 0; i < kBossCameraChannels; ++i) target[i] = i == 0 || i == 2 ? t[i] : t[i] * kDeg;
  SetTargets();
}

// Clears up until the death timer starts, since death can cut into a grab or a barrage: the held
// member is let go and running effects and sounds stop. The base class then handles the death
// itself.
int CMonsB053::ProcessDeath(int32_t think) {
  if (motion.deathTimer <= 0.0f) {
    if (cameraMode == 7 && cameraSub == 0) {
      cameraMode = 7;
      cameraSub = 0;
    } else {
      SetCameraPreset(7, cameraFar, 0);
    }
    // A boss already moving faster than 0.25 gets the quicker drop, so its fall does not visibly
    // slow down.
    if (velocity > 0.25f) Start(3, 0.0f, 0.4f, 0.05f);
    else Start(3, 0.0f, 0.25f, 0.01f);
    StopEffect(2053230, 0);
    StopEffect(2053421, 0);
    StopSound(230);
    StopSound(379);
    ReleaseHeld();
    StopTrackedEffects(0);
    life = 0;
  }
  return CBossSAI_C::ProcessDeath(think);
}

int CMonsB053::Draw(void* renderContext, CTexMgr* texMgr, int32_t flags) {
  return DrawWithAfterImages(*this, *this, renderContext, texMgr, flags);
}
