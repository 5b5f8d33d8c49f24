/*
 * Runs a boss fight whose pace is set by five cores: one on each foot and hand, and one on the
 * head. PlanActions picks a mode through RunMode and Decide; simple attacks are queued as actions,
 * while modes 9, 10 and 11 are stepped by Think through bossWork[1]. Before the base update,
 * Update drives the camera and the cores, and broken cores lead StepKnockDown through the falls
 * and the rise. These parts meet in planMode, knockState and layers[0].label, the step of the
 * running clip, so changing one of them affects attacks, camera and knock-down together.
 */
#include "enemy/boss2/mons_b004.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/char_atari.h"
#include "actor/char_light.h"
#include "chardef/object_set.h"
#include "effect/efx_library.h"
#include "enemy/boss2/boss_kit.h"
#include "field/camera_system.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_tree.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"

namespace {

constexpr float kDeg = 0.0174533f;
constexpr float kRightAngle = 1.5707965f;
// Decide compares the boss's y with this to tell its two sides of the arena apart; the three move
// points in AISetup, with y 7.0 to 7.5, lie beyond it.
constexpr float kPointSideY = 5.0f;
constexpr uint32_t kProtectedBit = 0x2000;
constexpr uint32_t kHitGuardBit = 0x1000;
constexpr uint32_t kNoHpChangeBit = 0x40000;
constexpr float kGuardDefence = 9999.0f;
// An open time at or above this does not count down, so the core stays open until another command
// replaces it.
constexpr float kUntilTold = 1000.0f;
// Lower bound for a positive open command: 1.0 becomes 5.0, while 0 (no command) and negative
// values (close) pass unchanged.
constexpr float kShortestOpen = 5.0f;
constexpr int32_t kFootCommand = 29;
constexpr int32_t kHandCommand = 30;

// Indexed by the Entry values below, so the order of both must match; entry 0, the wait clip, has
// no Entry name. Some entries share a number, such as 6 for ANI_ATK6 and ANI_ATK6_FAILED, so code
// that must tell them apart compares the clip index.
constexpr BossMotionName kMotions[kB004Motions] = {
    {"ANI_WAIT", 44},  {"ANI_ATK1", 1},         {"ANI_ATK2", 2},   {"ANI_ATK3", 3},   {"ANI_ATK4", 4},
    {"ANI_ATK5", 5},   {"ANI_ATK14", 14},       {"ANI_ATK13", 13}, {"ANI_ATK6", 6},   {"ANI_ATK6_FAILED", 6},
    {"ANI_UNI1", 25},  {"ANI_UNI2", 26},        {"ANI_UNI3", 27},  {"ANI_UNI3C", 27}, {"ANI_UNI4", 28},
    {"ANI_UNI4C", 28}, {"ANI_STEP_B", 38}};

enum Entry : int32_t {
  kAtk1 = 1, kAtk2, kAtk3, kAtk4, kAtk5, kAtk14, kAtk13, kAtk6, kAtk6Failed,
  kUni1, kUni2, kUni3, kUni3C, kUni4, kUni4C, kStepB
};

constexpr const char* kCoreNodes[kB004Cores] = {"Bone_Lfoot_core", "Bone_Rfoot_core", "Bone_Lhand_core",
                                                "Bone_Rhand_core", "Bone_head_core"};
constexpr int32_t kHead = 4;

// Two plan modes played one after the other by mode 15. The numbers are RunMode cases, not motion
// entries: {6, 7} is a kAtk1 or kAtk2 strike followed by kAtk3.
struct Combo {
  int32_t first, second;
};
constexpr Combo kNear[5] = {{6, 7}, {6, 6}, {6, 8}, {6, 9}, {9, 9}};
// Holds the near pairs plus five that open with mode 12. The far table is this one without the
// pairs that end in mode 7. The table sizes are repeated in the draws in Decide, so a new row
// needs a change there too.
constexpr Combo kMiddle[10] = {{6, 7}, {6, 6}, {6, 8}, {6, 9}, {9, 9}, {12, 7}, {12, 6}, {12, 12}, {12, 8}, {12, 9}};
constexpr Combo kFar[8] = {{6, 6}, {6, 8}, {6, 9}, {9, 9}, {12, 6}, {12, 12}, {12, 8}, {12, 9}};

CCharMgr* Controlled() {
  CGame* game = GetGame();
  return game != nullptr ? game->ControlledCharacter : nullptr;
}

// (x, y) turned about the vertical axis by a.
Vec4 Turned(float x, float y, float a) {
  // Turns counterclockwise: (0, 1) by a quarter turn gives (-1, 0). Callers pass -yaw to go from
  // world to view and +yaw to go back.
  const float c = std::cos(a);
  const float s = std::sin(a);
  return Vec4{x * c - y * s, x * s + y * c, 0.0f, 0.0f};
}

// Whether the clip the node shows at the boss's frame holds the word.
bool ClipContains(CCharMgr& boss, ModelNode* node, const char* word) {
  const char* name = nullptr;
  return boss.GetModelClipName(node, &name) != 0 && std::strstr(name, word) != nullptr;
}

// The node's clip and its held pose after it, unless it shows that already.
void PlayClipPair(CCharMgr& boss, ModelNode* node, const char* word, const char* keep) {
  // The held clip's name contains the word as well ("open" is in "open_keep"), so a node already
  // resting in the pose does not replay the movement.
  if (ClipContains(boss, node, word)) return;
  PlayModelMotionAtFrame(node, word, 0);
  PlayModelMotionAtFrame(node, keep, 1);
}

}  // namespace

bool CMonsB004::Playing(int32_t entry) {
  // A clip with a negative index counts as not playing, so the sequences that wait for a clip to
  // end move on instead of waiting forever.
  const int32_t index = motionTable[entry].index;
  return index >= 0 && GetAnimation(-1) == index;
}

void CMonsB004::ChangeTo(int32_t entry) { ChangeAnimation(motionTable[entry].index, -1, 1); }

void CMonsB004::SetWorkFloat(int32_t n, float value) {
  ScriptValue v{};
  v.SetFloat(value);
  SetInfo(&v, n);
}

float CMonsB004::WorkFloat(int32_t n) {
  ScriptValue v{};
  GetInfo(&v, n);
  return GetArgFloat(v);
}

int32_t CMonsB004::IntactCores() const {
  // Counts the head too, whose broken flag is raised only while it is exposed in the second fall.
  int32_t n = 0;
  for (const B004Core& c : cores) n += c.broken == 0 ? 1 : 0;
  return n;
}

void CMonsB004::AISetup() {
  CBossSAI_C::AISetup();
  CBossC_Camera::Reset();
  if (CGame* game = GetGame()) game->bossBarCount = 1;
  cameraPreset = 0;
  planMode = 1;
  returnMode = 2;
  comboSecond = 2;
  comboFirst = 2;
  lastMode = 0;
  restOverride = -1;
  sideChoice = 2;
  ResetTurn(*this);
  for (int32_t n = 33; n <= 36; ++n) SetWorkVariable(n, 0);
  for (int32_t n = 29; n <= 32; ++n) SetWorkFloat(n, 0.0f);
  for (int32_t i = 0; i < kB004Cores; ++i) ClearPartDamage(i);
  EngageStunGuard(this);
  FillMotionTable(motionTable, kMotions, kB004Motions);
  for (int32_t i = 0; i < kB004Cores; ++i) {
    // Each core is wiped first and then filled, and its part must be in place before the
    // RestorePart loop below, which returns early without one.
    B004Core& c = cores[i];
    c = B004Core{};
    c.state = 1;
    c.index = i;
    c.part = GetPart(i);
    c.lightId = i;
    c.node = motion.model != nullptr ? FindModelNode(motion.model, kCoreNodes[i], 0) : nullptr;
    // Offsets of 0, 2, 4, 6 and 8 stagger the first glow of the cores; the phase then cancels out
    // of the difference UpdateCores takes, leaving the period of 10.
    c.glowPhase = 2.0f * static_cast<float>(i);
    c.glowPeriod = 10.0f;
    c.effectOpen = i == kHead ? -1 : 2004030;
    c.effectBreak = i == kHead ? -1 : 2004050;
    c.effectGlow = i == kHead ? 2004045 : 2004055;
  }
  for (B004Core& c : cores) RestorePart(c, false);
  knockState = 0;
  movePoints[0] = Vec4{0.0f, 7.0f, 6.0f, 1.0f};
  movePoints[1] = Vec4{-10.0f, 7.5f, 6.0f, 1.0f};
  movePoints[2] = Vec4{10.0f, 7.5f, 6.0f, 1.0f};
  // Kept because RunReposition doubles motion.runMul for the move and sets it back from this
  // value.
  baseRunSpeed = motion.runMul;
  moveDestination = movePoints[0];
  repositionRest = 0;
  lookRingCount = 0;
  lookRingIndex = 0;
  orbitWord = 1;
  yawOffsetTarget = yawOffsetStart = yawOffset = 0.0f;
  yawOffsetPos = 1.0f;
  yawOffsetRate = 0.0f;
  // The fight starts on preset 1 without a blend.
  cameraPreset = cameraZone = cameraArg = -1;
  ApplyCameraPreset(1, 0, 1);
  Snap();
  // Set after ApplyCameraPreset, which writes state itself.
  hold = 60;
  state = 0;
}

void CMonsB004::PlanActions() {
  // RunMode returns true when another mode should run in the same call, as after a decision. The
  // limit of 8 ends the loop even if modes keep handing over to each other.
  for (int32_t pass = 0; pass < 8 && RunMode(); ++pass) {
  }
}

void CMonsB004::TurnFirst() {
  // The mark lets the calling mode past its bossWork[1] == 0 test when it is entered again after
  // the turn; without it the boss would start turning anew each time.
  bossWork[1] = 1;
  StartTurn(*this, 0, planMode);
}

void CMonsB004::Queue(int32_t entry, int32_t rest) {
  PushAction(static_cast<uint8_t>(motionTable[entry].opcode), 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  ++bossWork[2];
  restOverride = -1;
  motion.speedFactor = 1.0f;
  lastMode = planMode;
  // Inside a combination returnMode is 15, so each queued attack leads back to mode 15, which can
  // then bring the second one.
  planMode = returnMode;
  work.restAfterQueue = static_cast<float>(static_cast<int16_t>(rest));
}

bool CMonsB004::RunMode() {
  const int32_t tier = difficultyTier;
  switch (planMode) {
    case 0:
    case 4:
      // Modes 0 and 4 only hand over to the decision, which is made on the next PlanActions call
      // because this returns false.
      planMode = 2;
      return false;
    case 1:
      StartTurn(*this, 90, 2);
      return false;
    case 2:
      Decide();
      return true;
    case 3:
      StepTurn(*this, -180.0f, 180.0f);
      return false;
    case 5:
      // Knocked down: nothing is planned, and StepKnockDown alone leaves this mode.
      return false;
    case 6: {
      if (bossWork[1] == 0) {
        TurnFirst();
        return false;
      }
      // A sideChoice of 2 lets the target's bearing pick the clip, positive giving kAtk1; 0 forces
      // kAtk1 and other values force kAtk2. The rest base falls with the tier: 20 at tier 0, 12 at
      // tier 1.
      const bool first = sideChoice == 2 ? ruleTargetBearing > 0.0f : sideChoice == 0;
      Queue(first ? kAtk1 : kAtk2, RestOrDraw(restOverride, 3, 20 - 8 * tier));
      return false;
    }
    case 7:
      Queue(kAtk3, RestOrDraw(restOverride, 7, 25 - 10 * tier));
      return false;
    case 8:
      Queue(kAtk4, RestOrDraw(restOverride, 3, 8 * (2 - tier)));
      return false;
    case 9:
      // The rest is drawn once, on entry, and kept until Think ends the sequence. From 10 upward
      // bossWork[1] belongs to Think, so later planning calls must not reset it.
      if (bossWork[1] < 10) {
        atk5Rest = RestOrDraw(restOverride, 7, 25 - 10 * tier);
        bossWork[1] = 10;
      }
      lastMode = 9;
      return false;
    case 10:
      if (bossWork[1] == 0) {
        TurnFirst();
        return false;
      }
      if (bossWork[1] < 10) {
        atk6Rest = RestOrDraw(restOverride, 7, 10 * (3 - tier));
        bossWork[1] = 10;
      }
      lastMode = 10;
      return false;
    case 11:
      if (bossWork[1] < 10) {
        repositionRest = RestOrDraw(restOverride, 3, 10 - 4 * tier);
        bossWork[1] = 10;
      }
      return false;
    case 12:
      if (bossWork[1] == 0) {
        TurnFirst();
        return false;
      }
      Queue(kAtk14, RestOrDraw(restOverride, 3, 20 - 9 * tier));
      return false;
    case 13:
      Queue(kStepB, RestOrDraw(restOverride, 3, 10 - 4 * tier));
      return false;
    case 14:
      Queue(kAtk13, RestOrDraw(restOverride, 3, 10 - 4 * tier));
      return false;
    case 15:
      // Makes Queue and EndSequence return here after each part of the pair instead of going to a
      // fresh decision.
      returnMode = 15;
      StepCombination(planMode, restOverride, bossWork[0], bossWork[1], comboFirst, comboSecond);
      return true;
    default:
      StartTurn(*this, 0, 2);
      return false;
  }
}

void CMonsB004::Decide() {
  // From here on a planMode of 0 means nothing has been chosen yet; the tests for 0 further down
  // depend on that.
  BeginDecision(*this);
  motion.speedFactor = 1.0f;
  SetWorkVariable(35, 0);
  SetWorkVariable(36, 0);
  SetWorkFloat(31, 0.0f);
  SetWorkFloat(32, 0.0f);
  // After mode 10 the timer gets 900 to 1470 in steps of 30, and the low-HP branch below stays
  // shut until it has run down to 0.
  if (lastMode == 10) bossTimer[2] = static_cast<float>((crt::rand() % 20 + 30) * 30);
  const int32_t hp = GetHpPercent();
  // Squared distance, so the limits 10 and 150 stand for about 3.2 and 12.2 units.
  const float d = ruleTargetDistSqXY;
  const float a = ruleTargetBearing;
  const Vec4& own = motion.position;
  auto combo = [this](int32_t first, int32_t second) {
    comboFirst = first;
    comboSecond = second;
    planMode = 15;
  };
  if (own.y > kPointSideY) {
    // At half HP or less, mode 10 is used directly if the target is at least about 3.2 units away,
    // within a right angle of the front, and the player's y is not above the boss's. Otherwise
    // mode 14 comes first and mode 10 follows as its combination.
    if (hp <= 50 && bossTimer[2] == 0.0f) {
      CCharMgr* player = Controlled();
      const bool below = player == nullptr || player->GetPos()->y <= own.y;
      if (d >= 10.0f && std::fabs(a) <= kRightAngle && below) planMode = 10;
      else combo(14, 10);
    } else if (std::fabs(a) > kRightAngle && lastMode != 11 && lastMode != 14 && crt::rand() % 100 < 25) {
      planMode = 14;
    } else if (d < 10.0f && lastMode != 14) {
      planMode = 14;
    }
  } else {
    if (lastMode != 7 && lastMode != 8) {
      if (d < 150.0f && crt::rand() % 100 < 50) planMode = 7;
      else if (crt::rand() % 100 < 25) planMode = 8;
    }
    // A wall close behind wins over the attack just chosen.
    if (lastMode != 13) {
      // 100 units straight behind the boss.
      const Vec4 behind = Turned(0.0f, 100.0f, -motion.yaw);
      GameMain* scene = GetGameMain();
      if (scene != nullptr && scene->TestMapCollision(&own, &behind, nullptr, nullptr, 3, nullptr) != 0) {
        // Takes the y of a point 12 units back, 0.12 of the 100-unit vector. At yaw 0 and own.y 0
        // that is 12, so with a collision size of 2 the limit is 7 and mode 13 is chosen.
        const float py = own.y + 0.12f * behind.y;
        if (py > motion.mapCollisionSize + 5.0f) planMode = 13;
      }
    }
    // On this side the boss repositions when no attack came up, so the distance tables below serve
    // only the other side.
    if (planMode == 0) planMode = 11;
  }
  if (planMode == 0) {
    if (d < 10.0f) {
      const Combo& c = kNear[crt::rand() % 5];
      combo(c.first, c.second);
    } else if (d < 150.0f) {
      const Combo& c = kMiddle[crt::rand() % 10];
      combo(c.first, c.second);
    } else {
      const Combo& c = kFar[crt::rand() & 7];
      combo(c.first, c.second);
    }
  }
  lastHpPercent = hp;
}

void CMonsB004::EndSequence() {
  // Closes a sequence stepped by Think the way Queue closes a queued action. The caller sets the
  // rest timer itself, and lastMode was already set by RunMode for modes 9 and 10.
  ++bossWork[2];
  restOverride = -1;
  motion.speedFactor = 1.0f;
  planMode = returnMode;
}

int CMonsB004::Think() {
  const int32_t tier = difficultyTier;
  // A reference, so writing step changes the clip's own label, which the camera and the cores read
  // as well.
  int32_t& step = layers[0].label;
  if (planMode == 10) {
    switch (bossWork[1]) {
      case 10:
        // Remembered so that breaking a core during the attack can be noticed: five intact at the
        // start and four now switches to the failed clip, but only while the label is below 10.
        // Later breaks let the attack finish.
        intactAtStart = IntactCores();
        ChangeTo(kAtk6);
        bossWork[1] = 20;
        break;
      case 20:
        if (!Playing(kAtk6)) {
          bossWork[1] = 90;
        } else if (step < 10 && IntactCores() < intactAtStart) {
          StopBossEffects();
          ChangeTo(kAtk6Failed);
          bossWork[1] = 50;
        }
        break;
      case 50:
        if (!Playing(kAtk6Failed)) bossWork[1] = 90;
        break;
      case 90:
        work.queueRestTimer = static_cast<float>(atk6Rest);
        EndSequence();
        break;
      default:
        break;
    }
  } else if (planMode == 9) {
    if (bossWork[1] == 10) {
      ChangeTo(kAtk5);
      bossWork[1] = 20;
      motion.speedFactor = 2.0f + 0.5f * static_cast<float>(tier);
    } else if (bossWork[1] == 20 || bossWork[1] == 21) {
      if (step == 1) {
        if (CCharMgr* player = Controlled()) motion.target = player;
        // The limit is a squared distance: at tier 1 it is 20, about 4.5 units, so higher tiers
        // let the boss chase closer.
        if (ruleTargetDistSqXY > 30.0f - 10.0f * static_cast<float>(tier)) {
          const Vec4 v = Turned(0.0f, 0.25f, 3.1415927f - motion.yaw);
          // Adds 0.25 forward per call until the push is 0.75 long (0.5625 is its square), so from
          // rest along a steady yaw it takes three calls, and the push cannot build up without
          // bound.
          if (motion.pushVector.LengthSq3() < 0.5625f) {
            motion.pushVector.x += v.x;
            motion.pushVector.y += v.y;
          }
        }
      }
      if (step == 2 && bossWork[1] == 20) {
        const Vec4 offset{0.0f, 0.0f, motion.lastGroundPoint.z - motion.position.z, 0.0f};
        StartEffect(2004020, 36, 0x40000, 1.3f, 0, &offset);
        // Step 3 tells UpdateCamera to use the second form of preset 3, and 21 in bossWork[1]
        // keeps the effect from starting twice.
        step = 3;
        bossWork[1] = 21;
      }
      if (!Playing(kAtk5)) {
        work.queueRestTimer = static_cast<float>(atk5Rest);
        EndSequence();
      }
    }
  } else if (planMode == 11) {
    RunReposition();
  }
  if (Playing(kAtk13) && step == 1) ShovePartyBehind(this, Vec4{0.0f, -0.5f, 0.0f, 0.0f});
  swoonFlag = motion.stunTimers[0] != 0.0f ? 1 : 0;
  return 1;
}

void CMonsB004::RunReposition() {
  switch (bossWork[1]) {
    case 10: {
      // With a nonzero script value the clip is skipped, and state 20 goes straight on to the
      // move, since kUni1 is not playing.
      if (GetScriptInt(0) == 0) ChangeTo(kUni1);
      // With the points from AISetup the two squares are 100.25 each when the last destination was
      // a side point, so a candidate must lie at least about 8.7 units from the boss. When it was
      // point 0, the minimum is 0 and every point qualifies.
      const float m2 = std::min(movePoints[0].Sub(moveDestination).LengthSq3(),
                                movePoints[1].Sub(movePoints[0]).LengthSq3());
      int32_t candidates[kB004MovePoints];
      int32_t count = 0;
      for (int32_t i = 0; i < kB004MovePoints; ++i)
        if (movePoints[i].Sub(motion.position).LengthSq3() >= 0.75f * m2) candidates[count++] = i;
      moveDestination = count > 0 ? movePoints[candidates[crt::rand() % count]] : movePoints[crt::rand() % 3];
      bossWork[1] = 20;
      break;
    }
    case 20:
      if (!Playing(kUni1)) {
        MovementOrder& o = thinkState.order;
        o.code = 7;
        o.destination = moveDestination;
        o.timer = 90;
        o.p[0] = 1.0f;
        thinkState.facingMode = kFacingFree;
        thinkState.facingTimer = 90;
        motion.runMul = 2.0f * baseRunSpeed;
        bossWork[1] = 30;
      }
      break;
    case 30:
      // A code other than 7 is taken as the end of the move; state 31 does the same with code 3,
      // and only then does the run speed go back to normal.
      if (thinkState.order.code != 7) {
        thinkState.order.code = 3;
        thinkState.order.timer = 45;
        thinkState.facingMode = kFacingFree;
        thinkState.facingTimer = 45;
        bossWork[1] = 31;
      }
      break;
    case 31:
      if (thinkState.order.code != 3) {
        motion.runMul = baseRunSpeed;
        ChangeTo(kUni2);
        bossWork[1] = 40;
      }
      break;
    case 40:
      if (!Playing(kUni2)) bossWork[1] = 90;
      break;
    case 90:
      work.queueRestTimer = static_cast<float>(repositionRest);
      EndSequence();
      break;
    default:
      break;
  }
}

int CMonsB004::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  if (work.activated != 0) {
    UpdateCamera();
    UpdateYawOffset();
    UpdateCores();
  }
  return CBossSAI_C::Update(think, lastTick, alwaysActive);
}

namespace {

// The boss's place relative to the character, turned into the view: y is
// how far the boss stands ahead along it.
Vec4 AheadInView(const Vec4& boss, const Vec4& player) {
  GameMain* scene = GetGameMain();
  // Without a scene the view yaw is taken as 0, so the result is the plain world offset.
  const float yaw = scene != nullptr ? scene->camera.GetYaw() : 0.0f;
  return Turned(boss.x - player.x, boss.y - player.y, -yaw);
}

}  // namespace

void CMonsB004::UpdateCamera() {
  CCharMgr* player = Controlled();
  const Vec4 b = motion.position;
  const Vec4 p = player != nullptr ? *player->GetPos() : b;
  const Vec4 dv = AheadInView(b, p);
  const int32_t step = layers[0].label;
  int32_t preset = 1;
  // Presets that set no argument keep the previous one, so a stale argument does not count as a
  // change and restart the preset.
  int32_t arg = cameraArg;
  // The order of the tests is the priority: death wins over the knock-down, which wins over the
  // running attack. Below them, bossTimer[1] holds preset 6 for a while after its step of kAtk14
  // has passed.
  if (status.hp < 1.0f) {
    preset = 8;
  } else if (planMode == 5) {
    preset = 7;
    arg = knockState;
  } else if (planMode == 10) {
    preset = 5;
    arg = step;
  } else if (planMode == 11) {
    preset = 2;
    arg = GetScriptInt(0);
  } else if (planMode == 9) {
    preset = 3;
    arg = step == 3 ? 1 : 0;
  } else if (Playing(kAtk3)) {
    preset = 4;
  } else if (Playing(kAtk14) && step == 1) {
    preset = 6;
    bossTimer[1] = 10.0f;
  } else if (bossTimer[1] > 0.0f) {
    preset = 6;
  }
  // The clamp turns an unset zone of -1 into 0. The gap between 7.5 and 10.5 stops flicker: at a
  // lead of 9 the current zone stays, whichever it is.
  int32_t zone = std::clamp(cameraZone, 0, 1);
  if (zone == 0 && dv.y > 10.5f) zone = 1;
  else if (zone == 1 && dv.y < 7.5f) zone = 0;
  Vec4 moved = p;
  // When the boss is less than 1.5 ahead of the player in the view, or behind, the player's point
  // is moved back until the gap is 1.5. A lead of 0.5 moves it by 1. The look point thus stays
  // ahead of it.
  if (dv.y < 1.5f) {
    GameMain* scene = GetGameMain();
    const Vec4 along = Turned(0.0f, dv.y - 1.5f, scene != nullptr ? scene->camera.GetYaw() : 0.0f);
    moved.x += along.x;
    moved.y += along.y;
  }
  Vec4 look{(moved.x + b.x) * 0.5f, (moved.y + b.y) * 0.5f, 0.0f, 1.0f};
  if (player != nullptr) {
    // Height follows the ground under the player, so a jump does not lift the camera. In a
    // knock-down clip the player's real height is used, capped at 2 above that ground.
    const float ground = player->motion.lastGroundPoint.z;
    const char* name = player->GetAnimationName(-1);
    const bool down = name != nullptr && std::strstr(name, "KNOCKDOWN") != nullptr;
    look.z = std::min(down ? p.z : ground, ground + 2.0f);
  } else {
    look.z = b.z;
  }
  PullLookWithin(look, moved, preset == 8 ? 8.0f : 3.0f);
  lookAt = PushLookRing(lookRing, lookRingIndex, lookRingCount, look);
  ApplyCameraPreset(preset, zone, arg);
  Advance();
}

void CMonsB004::UpdateYawOffset() {
  // The offset eases to 45 degrees while orbiting and back to 0 otherwise. orbitOn is forced on
  // for the base call so that the easing back is still applied, then put back because the next
  // call reads it to choose the goal.
  const bool wasOn = orbitOn != 0;
  const float goal = wasOn ? 0.785398f : 0.0f;
  yawOffsetRate = rate;
  StepEased(yawOffsetStart, yawOffsetTarget, yawOffset, yawOffsetPos, yawOffsetRate, goal);
  CCharMgr* player = Controlled();
  const Vec4 dv = player != nullptr ? AheadInView(motion.position, *player->GetPos()) : Vec4{};
  // The lead grows by 3 for each unit the boss falls short of 1.5 ahead: at 0.5 it is 15. Without
  // a player the offset is zero, which gives 16.5.
  const float lead = dv.y < 1.5f ? 12.0f + (1.5f - dv.y) * 3.0f : 12.0f;
  orbitOn = 1;
  CBossC_Camera::Update(this, 1.5f, -yawOffset, yawOffset, lead, 3.0f);
  if (!wasOn) orbitOn = 0;
}

void CMonsB004::ApplyCameraPreset(int32_t preset, int32_t zone, int32_t arg) {
  // Nothing is touched unless the preset, zone or argument differs, so UpdateCamera can call this
  // on each update without restarting the blend. Setting cameraPreset to -1 beforehand forces a
  // reload.
  if (!CameraPresetRecord{&cameraPreset, &cameraZone, &cameraArg}.Change(preset, zone, arg)) return;
  const bool far = zone == 1;
  // Base values that each case overrides only where it differs; a preset that leaves a slot alone
  // shares it with preset 1.
  float t[5] = {16.5f, 46 * kDeg, 3.5f, 0.0f, 2 * kDeg};
  float r = 0.02f;
  mode = 2;
  orbitOn = 1;
  extraOn = 0;
  state = 0;
  auto farLike1 = [&] {
    t[0] = 18.0f;
    t[2] = 3.25f;
    t[4] = 13 * kDeg;
  };
  switch (preset) {
    case 1:
      if (far) farLike1();
      break;
    case 2:
      r = 0.025f;
      if (arg != 0) {
        t[2] = 4.25f;
        t[4] = -4 * kDeg;
      }
      if (far) {
        t[0] = 18.0f;
        // Relative changes, so both argument forms keep their difference: slot 2 goes from 3.5 to
        // 3.25, or from 4.25 to 4.0.
        t[2] -= 0.25f;
        t[4] += 11 * kDeg;
      }
      break;
    case 3:
      t[0] = 23.0f;
      t[4] = 20 * kDeg;
      r = 1.0f / 60.0f;
      if (arg != 0) {
        t[0] = 18.0f;
        t[2] = 1.5f;
        t[4] = 28 * kDeg;
        r = 1.0f / 18.0f;
      }
      break;
    case 4:
    case 6:
      t[0] = far ? 22.0f : 20.0f;
      t[2] = far ? 2.0f : 2.5f;
      t[4] = (far ? 25 : 18) * kDeg;
      break;
    case 5:
      t[2] = 3.0f;
      t[4] = 8 * kDeg;
      if (arg == 1 || arg == 2) {
        t[0] = 11.5f;
        t[1] = 41 * kDeg;
        t[4] = 0.0f;
        r = 0.01f;
      } else if (arg == 3) {
        t[1] = 53 * kDeg;
        t[4] = 10 * kDeg;
        r = 1.0f / 15.0f;
      } else if (arg == 10) {
        t[2] = 3.5f;
        t[4] = 2 * kDeg;
        if (far) farLike1();
      } else if (arg == 11) {
        r = 1.0f / 30.0f;
      }
      break;
    case 7:
      t[0] = 16.0f;
      t[1] = 44 * kDeg;
      t[2] = 2.5f;
      t[4] = 4 * kDeg;
      r = 0.025f;
      if (arg == 1 && far) {
        t[0] = 17.5f;
        t[2] = 2.25f;
        t[4] = 2 * kDeg;
      } else if (arg == 2) {
        t[0] = far ? 14.5f : 13.0f;
        t[2] = 1.0f;
        t[4] = (far ? 14 : 19) * kDeg;
      } else if (arg == 3) {
        t[0] = far ? 17.5f : 16.0f;
        t[2] = far ? 4.0f : 4.25f;
        t[4] = (far ? 7 : -4) * kDeg;
      }
      break;
    case 8:
      mode = 3;
      t[0] = 14.0f;
      t[1] = 44 * kDeg;
      t[2] = 2.5f;
      t[4] = 1 * kDeg;
      r = 1.0f;
      extraOn = 1;
      state = 2;
      hold = 50;
      break;
    default:
      break;
  }
  std::copy(t, t + 5, target);
  rate = r;
  SetTargets();
}

void CMonsB004::UpdateCores() {
  if (status.hp < 1.0f) return;
  // Reads the open time asked for through a work variable, one for both feet and one for both
  // hands.
  auto command = [this](int32_t n) {
    const float v = WorkFloat(n);
    return v > 0.0f && v < kShortestOpen ? kShortestOpen : v;
  };
  const float f = command(kFootCommand);
  const float h = command(kHandCommand);
  for (B004Core& c : cores) {
    StepCore(c, f, h);
    // The bar is refreshed only while a core is open and unbroken; the head never qualifies, since
    // it sets both flags together.
    if (c.part != nullptr) c.part->gauge.hpBarTimer = c.broken == 0 && c.open != 0 ? 300.0f : 0.0f;
  }
  // Commands last for one update. They must be cleared before StepKnockDown, because GetUp writes
  // new ones there that the next update has to see.
  SetWorkFloat(kFootCommand, 0.0f);
  SetWorkFloat(kHandCommand, 0.0f);
  const float clock = motion.globalTimer;
  for (B004Core& c : cores) {
    if (clock + c.glowPhase - c.glowLast < c.glowPeriod) continue;
    // Moves on even for a core that is not broken, so a core broken between beats starts to glow
    // on the next one.
    c.glowLast = clock + c.glowPhase;
    if (status.hp >= 1.0f && c.broken != 0 && c.node != nullptr && c.effectGlow >= 0)
      StartNodeEffect(this, c.effectGlow, c.node);
  }
  StepKnockDown();
}

// A limb core runs through closing (0), closed (1), opening (2), open (3), just broken (4) and
// broken (5). The switch advances timers and commands, the part's HP can then override the result,
// and the effects below run only if the state differs from the one at the start of the call.
void CMonsB004::StepCore(B004Core& c, float footCommand, float handCommand) {
  if (c.index == kHead) {
    // The head ignores the commands: it is exposed only in step 1 of the second fall and closes
    // again as soon as that ends. Its broken flag here means exposed, which also turns on its
    // glow.
    if (knockState == 2 && layers[0].label == 1) {
      if (c.broken == 0) SetPartOpen(c, true);
      c.broken = c.open = 1;
    } else if (c.broken != 0) {
      SetPartOpen(c, false);
      c.broken = c.open = 0;
    }
    return;
  }
  const float cmd = c.index < 2 ? footCommand : handCommand;
  const int32_t before = c.state;
  const float dt = bossClockDelta;
  auto openRule = [&] {
    if (cmd > 0.0f) {
      c.state = 2;
      c.openTime = cmd;
    }
  };
  auto openState = [&] {
    // A command replaces the remaining time. A 1000 holds the core open, a later 5 makes it count
    // down and close, and a negative value closes it at once.
    if (cmd != 0.0f) c.openTime = cmd;
    if (c.openTime < kUntilTold) c.openTime -= dt;
    if (c.openTime <= 0.0f) c.state = 0;
  };
  switch (c.state) {
    case 0:
      c.delay -= dt;
      if (c.delay <= 0.0f) {
        c.delay = 0.0f;
        SetCoreLight(c, 0);
        c.state = 1;
      }
      openRule();
      break;
    case 1:
      openRule();
      break;
    case 2:
      c.delay -= dt;
      if (c.delay <= 0.0f) {
        c.delay = 0.0f;
        SetCoreLight(c, 1);
        c.state = 3;
      }
      openState();
      break;
    case 3:
      openState();
      break;
    case 4:
      SetCoreLight(c, 2);
      c.state = 5;
      break;
    default:
      break;
  }
  if (c.part != nullptr) {
    const bool whole = c.part->status.hp >= 1.0f;
    // Breaking wins over whatever the switch chose. A broken core leaves states 4 and 5 only when
    // its part has HP again, which RestorePart provides.
    if (c.state != 4 && c.state != 5 && !whole) c.state = 4;
    else if ((c.state == 4 || c.state == 5) && whole) c.state = 0;
  }
  if (c.state == before) return;
  if (c.state == 2) {
    StartNodeEffect(this, c.effectOpen, c.node);
    PlayClipPair(*this, c.node, "open", "open_keep");
    c.broken = 0;
    c.open = 1;
    // Delays the light change: the core's light comes on or goes out 5 clock units after the clip
    // starts.
    c.delay = 5.0f;
    SetPartOpen(c, true);
  } else if (c.state == 0) {
    StartNodeEffect(this, c.effectOpen, c.node);
    PlayClipPair(*this, c.node, "close", "close_keep");
    c.broken = 0;
    c.open = 0;
    c.delay = 5.0f;
    SetPartOpen(c, false);
  } else if (c.state == 4) {
    StartNodeEffect(this, c.effectBreak, c.node);
    PlayClipPair(*this, c.node, "close", "close_keep");
    if (GameMain* scene = GetGameMain()) scene->camera.SetQuake(0.5f, 0.05f, 5);
    c.broken = 1;
    c.open = 0;
    SetPartOpen(c, false);
  }
}

void CMonsB004::SetCoreLight(B004Core& c, int32_t look) {
  LightSetCalc* light = FindLight(c.lightId);
  if (light == nullptr) return;
  if (look == 0) {
    SetCharLightBrightness(light, 0.0f, 0.0f, 0.0f);
  } else if (look == 1) {
    SetCharLightColor(light, 255, 64, 0);
    SetCharLightBrightness(light, 0.5f, 0.1f, 0.25f);
    SetCharLightRadius(light, 1.25f, 0.25f, 0.25f);
  } else {
    SetCharLightColor(light, 150, 175, 0);
    SetCharLightBrightness(light, 0.2f, 0.35f, 0.5f);
    SetCharLightRadius(light, 2.0f, 0.1f, 0.1f);
  }
}

void CMonsB004::SetPartOpen(B004Core& c, bool open) {
  CCharMgr* part = c.part;
  if (part == nullptr) return;
  SetPartNoReaction(c.index, 1);
  if (open) {
    // savedDefence must have been set by RestorePart first. Closing overwrites the part's own
    // defence, so this is the only copy to open it with.
    part->status.defence = c.savedDefence;
    part->motion.stateBits &= ~kProtectedBit;
    // The part's two struck-effect ids.
    part->motion.deathEffect = part->motion.weakPointEffect = c.effectBreak;
    // A part without HP keeps its hit guard even when opened.
    if (part->status.hp >= 1.0f) ClearCharAtariFlags(part, kHitGuardBit);
    else SetCharAtariFlags(part, kHitGuardBit);
  } else {
    part->status.defence = kGuardDefence;
    part->motion.stateBits |= kProtectedBit;
    SetCharAtariFlags(part, kHitGuardBit);
  }
}

void CMonsB004::RestorePart(B004Core& c, bool open) {
  SASet* entry = nullptr;
  if (c.part == nullptr || objectSetTable == nullptr ||
      objectSetTable->GetSASet(motion.objectSetIndex, c.index, &entry) == 0 || entry == nullptr)
    return;
  SetupPart(c.part, entry);
  c.part->status.hp = c.part->status.maxHp;
  float defence = status.defence;
  // A percentage of the boss's defence: 50 gives half, and 0 means the full value is used. It is
  // worked out before SetPartOpen, which reads it when opening.
  if (entry->params[0] != 0) defence *= static_cast<float>(entry->params[0]) * 0.01f;
  c.savedDefence = defence;
  SetPartOpen(c, open);
}

void CMonsB004::GetUp() {
  motion.stateBits |= kNoHpChangeBit;
  // UpdateCores raises 1.0 to 5.0 on its next pass: a core held open by a long command now closes
  // soon, and a closed unbroken one opens briefly.
  SetWorkFloat(kFootCommand, 1.0f);
  SetWorkFloat(kHandCommand, 1.0f);
  knockState = 3;
}

void CMonsB004::Recover() {
  // Fallback for a fall whose clip stopped playing before the timer or the next stage took over:
  // it clears the HP lock, refills all parts and sends the boss back to a decision.
  motion.stateBits &= ~kNoHpChangeBit;
  knockState = 0;
  planMode = 2;
  for (B004Core& c : cores) RestorePart(c, false);
}

void CMonsB004::StepKnockDown() {
  const int32_t tier = difficultyTier;
  const int32_t step = layers[0].label;
  switch (knockState) {
    case 0:
      if (cores[0].broken != 0 && cores[1].broken != 0) {
        ChangeTo(kUni3);
        // Damage is counted from the moment of the fall. The second fall does not clear it again,
        // so its head total covers both stages.
        for (int32_t i = 0; i < kB004Cores; ++i) ClearPartDamage(i);
        StopBossEffects();
        motion.speedFactor = 1.0f;
        knockState = 1;
        bossTimer[0] = 900.0f;
        planMode = 5;
      }
      break;
    case 1:
      if (!Playing(kUni3) && !Playing(kUni4)) {
        // Tested first, so a replaced clip ends the fall before any other rule is looked at.
        Recover();
      } else if (step == 1 && cores[2].broken != 0 && cores[3].broken != 0) {
        ChangeTo(kUni4);
        bossTimer[0] = 900.0f;
        knockState = 2;
        planMode = 5;
      } else if (bossTimer[0] == 0.0f) {
        ChangeTo(kUni3C);
        // Only the feet are refilled on this path; a hand broken during the fall stays broken.
        // Rising from the second fall refills all four limbs.
        RestorePart(cores[0], false);
        RestorePart(cores[1], false);
        GetUp();
      } else {
        float damage = 0.0f;
        for (int32_t i = 0; i < kB004Cores; ++i) damage += std::max(GetPartTotalDamage(i), 0.0f);
        float hands = 0.0f;
        for (int32_t i = 2; i <= 3; ++i)
          if (cores[i].part != nullptr) hands += cores[i].part->status.maxHp;
        // Enough damage shortens the fall: with two hands of 1000 HP, a total of 1000 over all
        // parts cuts the timer to at most 120 at tier 1. The min keeps a timer that is already
        // shorter.
        if (damage >= 0.5f * hands) bossTimer[0] = std::min(bossTimer[0], static_cast<float>(150 - 30 * tier));
      }
      break;
    case 2:
      if (!Playing(kUni4)) {
        Recover();
      } else if (bossTimer[0] == 0.0f) {
        ChangeTo(kUni4C);
        for (int32_t i = 0; i < 4; ++i) RestorePart(cores[i], false);
        GetUp();
      } else if (std::max(GetPartTotalDamage(kHead), 0.0f) >= 0.2f * status.maxHp) {
        bossTimer[0] = std::min(bossTimer[0], static_cast<float>(180 - 30 * tier));
      }
      break;
    case 3:
      if (!Playing(kUni3C) && !Playing(kUni4C)) {
        // The boss rises into a reposition; bossWork[1] at 0 makes RunMode start that sequence
        // from its first state.
        planMode = 11;
        moveDestination = movePoints[crt::rand() % 3];
        motion.stateBits &= ~kNoHpChangeBit;
        bossWork[1] = 0;
        knockState = 0;
      }
      break;
    default:
      break;
  }
}

void CMonsB004::StopBossEffects() {
  CGame* game = GetGame();
  if (game == nullptr) return;
  EfxStopById(&game->efx, 2004320, 0, 0);
  EfxStopById(&game->efx, 2004340, 0, 1);
  EfxStopById(&game->efx, 2004370, 0, 0);
}

int CMonsB004::ProcessDeath(int32_t think) {
  // Loads the death preset with argument 0 once: when it is already loaded that way the test fails
  // and the blend is not restarted.
  if (motion.deathTimer <= 0.0f && !(cameraPreset == 8 && cameraArg == 0)) {
    // Loaded directly: the zone stays.
    cameraPreset = -1;
    ApplyCameraPreset(8, cameraZone, 0);
  }
  return CBossSAI_C::ProcessDeath(think);
}
