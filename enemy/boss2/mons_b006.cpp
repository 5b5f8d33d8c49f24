/*
 * Runs a boss through a state machine kept in planState: PlanActions loops over RunState, Decide
 * picks a single move, a special or a combo, and RunCombo feeds the combo's steps back through the
 * same states. Think drives the special, whose step lives in bossWork[1], and the camera reads
 * that same step to pick its preset. Update steers the camera, ties live effects to body parts so
 * that they can be struck, and plays hurt voices before the base update. AISetup must come first,
 * since it fills the motion table and empties the effect slots.
 */
#include "enemy/boss2/mons_b006.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/char_atari.h"
#include "actor/voices.h"
#include "chardef/object_set.h"
#include "core/math/math_constants.h"
#include "effect/efx_library.h"
#include "enemy/boss2/boss_kit.h"
#include "field/camera_system.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"
#include "shell/frame_step.h"

namespace {

constexpr float kDeg = kPi / 180.0f;
constexpr int32_t kPartEffect = 2006100;
constexpr int32_t kPartHitEffect = 2006110;
constexpr int32_t kPartStruckSound = 322;
constexpr int32_t kSpecialSoundA = 230;
constexpr int32_t kSpecialSoundB = 325;
constexpr int32_t kWalkBackSound = 210;
constexpr int32_t kStepItem = 741;
constexpr float kNearSq = 5.0f;
constexpr float kFarSq = 110.0f;

constexpr BossMotionName kMotions[kB006Motions] = {{"ANI_WAIT", 44},  {"ANI_ATK1", 1},    {"ANI_ATK2", 2},     {"ANI_ATK3", 3},
                            {"ANI_ATK4", 4},   {"ANI_ATK5", 5},    {"ANI_ATK6", 6},     {"ANI_ATK7", 7},
                            {"ANI_ATK8", 8},   {"ANI_STEP_F", 39}, {"ANI_STEP_B", 38},  {"ANI_STEP_R", 40},
                            {"ANI_STEP_L", 41}};

// Indices into motionTable, in the order of kMotions; the two must change together. Index 0, the
// waiting motion, has no name here.
enum Entry : int32_t {
  kAtk1 = 1,
  kAtk2 = 2,
  kAtk3 = 3,
  kAtk4 = 4,
  kAtk5 = 5,
  kAtk6 = 6,
  kAtk7 = 7,
  kAtk8 = 8,
  kStepF = 9,
  kStepB = 10,
  kStepR = 11,
  kStepL = 12,
};

// The two strikes of combos 17 to 22 (at s = 1 and s = 3).
constexpr int32_t kComboStrikes[6][2] = {{7, 7}, {8, 8}, {10, 10}, {9, 9}, {8, 10}, {9, 7}};

CCharMgr* Controlled() {
  CGame* game = GetGame();
  return game != nullptr ? game->ControlledCharacter : nullptr;
}

int32_t Roll() { return crt::rand() % 100; }

}  // namespace

// A motion with a negative index never counts as playing, even if GetAnimation returned the same
// negative value.
bool CMonsB006::Playing(int32_t entry) {
  const int32_t index = motionTable[entry].index;
  return index >= 0 && GetAnimation(-1) == index;
}

// Zeroes variables 33 to 36 as integers and 29 to 32 as floats. Decide calls it before each
// choice, so the 1 or 2 that UpdateSpecial leaves in variable 33 does not outlive the special.
void CMonsB006::ClearWorkVariables() {
  ScriptValue v{};
  v.SetInt(0);
  for (int32_t n = 33; n <= 36; ++n) SetInfo(&v, n);
  v.SetFloat(0.0f);
  for (int32_t n = 29; n <= 32; ++n) SetInfo(&v, n);
}

// Drops the guard once; with stunGuard already 0 the act flag is left alone. UpdateSpecial opens
// the guard this way and closes it with EngageStunGuard.
void CMonsB006::StunGuardOff() {
  if (stunGuard == 0) return;
  stunGuard = 0;
  ResetActFlag2(-1, 0x1);
}

void CMonsB006::AISetup() {
  CBossSAI_C::AISetup();
  CBossC_Camera::Reset();
  if (CGame* game = GetGame()) game->bossBarCount = 1;
  lastHp = status.hp;
  // Every ailment but the one of bit 0x80 is resisted.
  ailmentImmuneMask = 0xFF7F;
  // Mode 0 is none of the presets, so the SetCameraPreset call below counts as a change and loads
  // its targets.
  cameraMode = 0;
  planState = 1;
  afterActionState = 2;
  restOverride = -1;
  specialCount = 0;
  waitRequest = 0;
  waitUntil = 0;
  stateAfterWait = 2;
  waitSpeedFactor = 1.0f;
  ClearWorkVariables();
  ClearPartDamage(0);
  EngageStunGuard(this);
  FillMotionTable(motionTable, kMotions, kB006Motions);
  lookAtCursor = 0;
  lookAtCount = 0;
  orbitWord = 1;
  viewAngleStart = viewAngleGoal = viewAngleValue = 0.0f;
  viewAnglePos = 1.0f;
  viewAngleRate = 0.0f;
  // With the goal at 0, the first preset's limit of 10 differs from it and starts the easing from
  // 0.
  lookAtLimitStart = lookAtLimitGoal = lookAtLimitValue = 0.0f;
  lookAtLimitPos = 1.0f;
  lookAtLimitRate = 0.0f;
  SetCameraPreset(1, 0, 1);
  // The camera starts settled; the look-at limit still widens from 0.
  Snap();
  hold = 60;
  state = 0;
  for (int32_t i = 1; i <= kB006EffectParts; ++i) SetPartMode(i, 1);
  // The slots start unbound and their parts dead, until UpdateEffectParts ties a live effect to
  // them.
  for (int32_t i = 0; i < kB006EffectParts; ++i) {
    effectPartSerials[i] = -1;
    ReleaseEffectPart(i);
  }
}

// The special advances here and not in RunState, which for state 11 only arms step 1 and then
// waits.
int CMonsB006::Think() {
  if (planState == 11) UpdateSpecial();
  swoonFlag = motion.stunTimers[0] != 0.0f ? 1 : 0;
  return 1;
}

// RunState returns true when the new state should run in the same call. A fresh combo takes three
// passes: Decide, RunCombo, then the step or strike that queues a motion. The cap of 8 ends the
// loop should the states keep passing on.
void CMonsB006::PlanActions() {
  for (int32_t pass = 0; pass < 8 && RunState(); ++pass) {
  }
}

// Queues one motion and the rest that follows it. The rest passes through 16 bits, so it must stay
// within -32768 to 32767.
void CMonsB006::QueueEntry(int32_t entry, int32_t rest) {
  PushAction(static_cast<uint8_t>(motionTable[entry].opcode), 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  work.restAfterQueue = static_cast<float>(static_cast<int16_t>(rest));
}

// Ends every move that queues a motion. Control goes back to afterActionState, which is the
// running combo or, for a single move, state 2 and a new decision. The rest override is cleared
// because it holds for one move only.
void CMonsB006::AttackTail() {
  ++bossWork[2];
  planState = afterActionState;
  thinkState.order.defaultCode = 3;
  restOverride = -1;
}

// Returns true when the next state should run at once, false when planning ends for this call.
bool CMonsB006::RunState() {
  const int32_t tier = difficultyTier;
  switch (planState) {
    case 0:
    case 4:
      planState = 2;
      return false;
    case 1:
      // The first plan after setup waits 50 counts of updateCounter, turning to the target, before
      // the first decision.
      waitRequest = 50;
      stateAfterWait = 2;
      waitSpeedFactor = 1.0f;
      planState = 3;
      return false;
    case 2:
      Decide();
      return true;
    case 3:
      // The request is turned into a deadline once and then cleared, so later calls do not push
      // the deadline back.
      if (waitRequest != 0) {
        waitUntil = thinkState.updateCounter + static_cast<uint32_t>(waitRequest);
        waitRequest = 0;
      }
      motion.speedFactor = waitSpeedFactor;
      TurnToTarget(-180.0f, 180.0f, 10 + (crt::rand() & 7));
      if (thinkState.updateCounter >= waitUntil) planState = stateAfterWait;
      return false;
    case 5:
    case 6:
      // The first visit detours through state 3 to turn to the target, then returns here with
      // bossWork[1] at 1 and queues the strike. No new wait is requested, so the old deadline,
      // already past, lets the detour end after one turn.
      if (bossWork[1] == 0) {
        waitRequest = 0;
        stateAfterWait = planState;
        bossWork[1] = 1;
        waitSpeedFactor = 1.0f;
        planState = 3;
        return false;
      }
      // The base rest shrinks with the tier: for kAtk1 at tier 1 it is 20 - 7 = 13, at tier 2 it
      // is 6.
      if (planState == 5) QueueEntry(kAtk1, RestOrDraw(restOverride, 3, 20 - 7 * tier));
      else QueueEntry(kAtk2, RestOrDraw(restOverride, 3, 25 - 8 * tier));
      AttackTail();
      return false;
    case 8: {
      int32_t free = 0;
      for (int32_t s : effectPartSerials) free += s < 0 ? 1 : 0;
      // kAtk4 needs at least four unbound effect slots. With fewer, the strike is skipped but
      // AttackTail still runs, so the combo moves on instead of stalling.
      if (free < 4) {
        AttackTail();
        return false;
      }
      QueueEntry(kAtk4, RestOrDraw(restOverride, 7, (3 - tier) * 10));
      AttackTail();
      return false;
    }
    case 7:
    case 9:
    case 10: {
      const int32_t entry = planState == 7 ? kAtk3 : planState == 9 ? kAtk5 : kAtk6;
      QueueEntry(entry, RestOrDraw(restOverride, 7, (3 - tier) * 10));
      AttackTail();
      return false;
    }
    case 11:
      // Draws the closing rest and sets step 1, which lets UpdateSpecial begin. Later calls do
      // nothing, as the special itself leaves state 11.
      if (bossWork[1] != 0) return false;
      specialRest = RestOrDraw(restOverride, 3, 11 - 5 * tier);
      bossWork[1] = 1;
      return false;
    case 12:
      PushStep(stepDirection, restOverride);
      AttackTail();
      return false;
    default:
      if (planState >= 13 && planState <= 23) {
        RunCombo();
        return true;
      }
      waitRequest = 0;
      stateAfterWait = 2;
      waitSpeedFactor = 1.0f;
      planState = 3;
      return false;
  }
}

// Plays one step of the combo per visit, with bossWork[0] as the step index. It stores the combo
// in afterActionState so that AttackTail comes back here. Combo 14, for example, goes 14, 5, 14,
// 5, 14, and then ends through states 0 and 2.
void CMonsB006::RunCombo() {
  const int32_t combo = planState;
  afterActionState = combo;
  int32_t s = bossWork[0];
  const float d = ruleTargetDistSqXY;
  // The step at s = 2 of combos 17 to 22 only comes near the target.
  if (combo >= 17 && combo <= 22 && s == 2 && d >= kNearSq) s = 3;
  bossWork[0] = s + 1;
  // Cleared for each step, so that states 5 and 6 turn to the target again before their strike.
  bossWork[1] = 0;
  auto step = [this](int32_t direction) {
    planState = 12;
    stepDirection = direction;
    restOverride = 0;
  };
  // An override of 0 chains straight into the next step; -1 lets the attack state draw its own
  // rest.
  auto attack = [this](int32_t state, bool noRest) {
    planState = state;
    restOverride = noRest ? 0 : -1;
  };
  // A step index with no match leaves state 0, which leads to state 2 and a new decision on the
  // next call.
  planState = 0;
  switch (combo) {
    case 13:
      if (s == 0) step(4);
      else if (s == 1) attack(6, true);
      else if (s == 2) attack(6, false);
      break;
    case 14:
      if (s == 0) attack(5, true);
      else if (s == 1) attack(5, false);
      break;
    case 15:
      if (s == 0 || s == 2) step(0);
      else if (s == 1) attack(5, true);
      else if (s == 3) attack(6, false);
      break;
    case 16:
      if (s == 0) step(5);
      else if (s == 1) attack(d >= kFarSq ? 6 : 5, false);
      break;
    case 23:
      if (s == 0 || s == 1) step(4);
      else if (s == 2) step(5);
      break;
    default: {
      // RunState admits 13 to 23 and the others are handled above, so the index stays within 0 to
      // 5. The pairs hold state numbers 7 to 10, not motion entries.
      const int32_t* strikes = kComboStrikes[combo - 17];
      if (s == 0) step(d >= 40.0f ? 5 : 4);
      else if (s == 1) attack(strikes[0], true);
      else if (s == 2) step(4);
      else if (s == 3) attack(strikes[1], false);
      break;
    }
  }
}

// Chooses in order of priority: the special, an answer to a close step forward, a move at close
// range, then a combo. Each later choice is tried only while planState is still 0, so the reset at
// the top matters.
void CMonsB006::Decide() {
  ClearActions();
  planState = 0;
  bossWork[1] = 0;
  bossWork[0] = 0;
  stateAfterWait = 2;
  afterActionState = 2;
  restOverride = -1;
  ClearWorkVariables();
  const int32_t hp = GetHpPercent();
  const float d = ruleTargetDistSqXY;
  CCharMgr* player = Controlled();
  // The threshold is 50 percent for the first special and 15 for the second. After that it is -20,
  // so there is no third.
  if (hp < 50 - 35 * specialCount) {
    planState = 11;
    ++specialCount;
  } else {
    GameMain* scene = GetGameMain();
    const char* name = player != nullptr ? player->GetAnimationName(-1) : nullptr;
    if (scene != nullptr && scene->ActiveFieldItem == kStepItem && name != nullptr && std::strcmp(name, "ANI_STEP_F") == 0 &&
        d < kNearSq) {
      // The rolls run one after another, giving 50 percent for state 9, 25 for state 10 and 12.5
      // for combo 23. The last 12.5 percent falls through to the choices below.
      if (Roll() < 50) {
        planState = 9;
        restOverride = 0;
      } else if (Roll() < 50) {
        planState = 10;
        restOverride = 0;
      } else if (Roll() < 50) {
        planState = 23;
      }
    }
    if (planState == 0 && d < kNearSq) {
      // Combo 23 gets 20 percent and a lone step 16, a fifth of the remaining 80.
      if (Roll() < 20) {
        planState = 23;
      } else if (Roll() < 20) {
        planState = 12;
        stepDirection = 4;
        restOverride = 0;
      }
    }
    if (planState == 0) {
      if (Roll() < 50) {
        // Lower HP opens more of the combo list, and the player's state bit 0x100 removes its
        // first entry. At 60 percent HP with the bit set, n is 2 and u is 1, so the pick is 18 or
        // 19. As n is at least 1, the divisor never reaches 0.
        const int32_t n = hp > 80 ? 1 : hp > 50 ? 2 : hp > 25 ? 3 : 5;
        const int32_t u = player != nullptr && (player->motion.stateBits & 0x100) != 0 ? 1 : 0;
        static constexpr int32_t kCombos[6] = {17, 18, 19, 20, 21, 22};
        planState = kCombos[u + crt::rand() % (n - u + 1)];
      } else if (d >= kFarSq) {
        planState = 15;
      } else {
        static constexpr int32_t kSingles[4] = {16, 14, 13, 15};
        planState = kSingles[crt::rand() & 3];
      }
    }
  }
  lastHpPercent = hp;
}

// Directions 0 to 3 are forward, back, right and left. Direction 4 tries back, left, right,
// forward and direction 5 tries left, right, back, forward, taking the first whose path of 5 units
// meets no map collision. If all four are blocked, one is picked at random.
int32_t CMonsB006::PushStep(int32_t direction, int32_t rest) {
  static constexpr int32_t kEntries[4] = {kStepF, kStepB, kStepR, kStepL};
  int32_t chosen = direction;
  if (direction == 4 || direction == 5) {
    static constexpr int32_t kOrders[2][4] = {{1, 3, 2, 0}, {3, 2, 1, 0}};
    static constexpr float kOffsets[4][2] = {{0.0f, 5.0f}, {0.0f, -5.0f}, {5.0f, 0.0f}, {-5.0f, 0.0f}};
    const int32_t* order = kOrders[direction - 4];
    GameMain* scene = GetGameMain();
    chosen = -1;
    for (int32_t k = 0; k < 4 && chosen < 0; ++k) {
      Vec4 move{kOffsets[order[k]][0], kOffsets[order[k]][1], 0.0f, 0.0f};
      move.RotateZ(kPi - motion.yaw);
      Vec4 hit{}, normal{};
      if (scene == nullptr || scene->TestMapCollision(&motion.position, &move, &hit, &normal, 3, nullptr) == 0)
        chosen = order[k];
    }
    if (chosen < 0) chosen = order[crt::rand() & 3];
  }
  if (chosen < 0 || chosen > 3) chosen = 0;
  // A negative rest asks for a draw: at tier 1 it gives 6 to 13.
  if (rest < 0) rest = (crt::rand() & 7) - 5 * difficultyTier + 11;
  QueueEntry(kEntries[chosen], rest);
  return 1;
}

// Moves the special on, with the step in bossWork[1]: 1 and 2 return to the point (0, 27), 5 to 9
// settle, 10 to 20 play kAtk7, 30 and 31 follow kAtk8, and 100 waits out a stun. Both ways out set
// planState to afterActionState, which Decide had set to 2.
void CMonsB006::UpdateSpecial() {
  int32_t& step = bossWork[1];
  if (step == 0) return;
  CGame* game = GetGame();
  const bool stunned = motion.stunTimers[0] != 0.0f;
  // A stun breaks off the special from any step. The test against 100 makes the sounds stop once
  // rather than on each call.
  if (stunned && step < 100) {
    if (game != nullptr) {
      game->soundTable.StopSEOrVoice(kSpecialSoundA, 1, 0);
      game->soundTable.StopSEOrVoice(kSpecialSoundB, 1, 0);
    }
    step = 100;
  }
  if (step < 20) {
    // The party is pushed back, away from the point the boss returns to.
    CCharMgr* members[4] = {};
    const int32_t n = GetEngagedParty(members);
    for (int32_t i = 0; i < n; ++i)
      if (members[i]->GetPos()->y > motion.position.y - 12.0f)
        AddPendingDisplacement(members[i], Vec4{0.0f, -0.15f, 0.0f, 0.0f});
  }
  const int32_t process = layers[0].label;
  ScriptValue v{};
  if (step == 1) {
    v.SetInt(1);
    SetInfo(&v, 33);
    const Vec4& p = motion.position;
    // The angle to the return point is taken relative to the boss's yaw, to pick the step motion
    // that matches the way it will slide. At 100 degrees, for example, it is neither ahead nor
    // behind, and the positive sign gives kStepR.
    const float g = WrapAngle(CalcAngle2D(-p.x, 27.0f - p.y) + kPi);
    const float delta = WrapAngle(g - WrapAngle(motion.yaw));
    int32_t entry;
    if (std::fabs(delta) < 45.0f * kDeg) entry = kStepF;
    else if (std::fabs(delta) >= 135.0f * kDeg) entry = kStepB;
    else entry = delta > 0.0f ? kStepR : kStepL;
    ChangeAnimation(motionTable[entry].index, -1, 1);
    bossTimer[0] = 15.0f;
    if (game != nullptr) game->soundTable.PlaySEOrVoiceAt(kWalkBackSound, &motion.position.x, 100, 0, 0, 0, 1.0f, 0);
    step = 2;
  }
  // Step 1 falls through to here, so the slide starts in the same call as its motion.
  if (step == 2) {
    if (GameMain* scene = GetGameMain()) scene->SetScreenFade(0, 0.5f, 10);
    // Pushes the boss towards (0, 27) until it is within 4 units. From (3, 13) the way is (-3,
    // 14), about 14.3 long, and the push is about (-0.42, 1.96).
    const Vec4 to{-motion.position.x, 27.0f - motion.position.y, 0.0f, 0.0f};
    const float length = std::hypot(to.x, to.y);
    if (length <= 4.0f) {
      step = 5;
    } else {
      const float speed = std::clamp(length, 0.5f, 2.0f);
      SetPushVector(to.x / length * speed, to.y / length * speed, 0.0f);
    }
    return;
  }
  if (step >= 5 && step <= 9) {
    work.queueRestTimer = 3.0f;
    thinkState.order.defaultCode = 3;
    thinkState.facingMode = kFacingTarget;
    // Steps 5 to 8 pass one per call, but step 9 holds until the stepping motion has ended and the
    // timer set in step 1 has run out.
    if (step == 9 && (Playing(kStepF) || Playing(kStepB) || Playing(kStepR) || Playing(kStepL) ||
                      bossTimer[0] > 0.0f))
      return;
    v.SetInt(2);
    SetInfo(&v, 33);
    ++step;
    return;
  }
  switch (step) {
    case 10:
      ChangeAnimation(motionTable[kAtk7].index, -1, 1);
      step = 11;
      break;
    case 11:
      if (process >= 1) {
        // From here until step 20 sees kAtk7 end, the stun guard is off; a stun in this span leads
        // to step 100.
        StunGuardOff();
        step = 12;
      }
      break;
    case 12:
      if (process >= 2) step = 20;
      break;
    case 20:
      if (!Playing(kAtk7)) {
        EngageStunGuard(this);
        step = 30;
      }
      break;
    case 30:
      if (Playing(kAtk8) && process >= 3) step = 31;
      break;
    case 31:
      // The drawn rest is applied only once kAtk8 is over, and the plan then returns to a new
      // decision.
      if (!Playing(kAtk8)) {
        step = 99;
        planState = afterActionState;
        work.queueRestTimer = static_cast<float>(static_cast<int16_t>(specialRest));
      }
      break;
    case 100:
      // The guard is engaged again only after the stun has run out.
      if (!stunned) {
        EngageStunGuard(this);
        planState = afterActionState;
      }
      break;
    default:
      break;
  }
}

// Frees the slot first, even when its part or object set cannot be found. Slot i belongs to part i
// + 1.
void CMonsB006::ReleaseEffectPart(int32_t slot) {
  if (slot < 0 || slot >= kB006EffectParts) return;
  effectPartSerials[slot] = -1;
  CCharMgr* part = GetPart(slot + 1);
  SASet* entry = nullptr;
  if (part == nullptr || objectSetTable == nullptr ||
      objectSetTable->GetSASet(motion.objectSetIndex, slot + 1, &entry) == 0 || entry == nullptr)
    return;
  part->status.hp = 0.0f;
  SetCharAtariFlags(part, 0x1000);
  EnablePartAtari(slot + 1, 0);
}

// Works in three passes whose order matters: slots of vanished effects are freed, new effects take
// free slots, then bound parts follow their effects and are checked for hits. Freeing first lets a
// new effect use a slot in the same call.
void CMonsB006::UpdateEffectParts() {
  CGame* game = GetGame();
  if (game == nullptr) return;
  EfxLibrary* efx = &game->efx;
  for (int32_t i = 0; i < kB006EffectParts; ++i)
    if (effectPartSerials[i] >= 0 && EfxFindBySerial(efx, effectPartSerials[i]) == nullptr) ReleaseEffectPart(i);
  int32_t index = -1;
  for (EfxSlot* slot = EfxEnumLive(efx, 0, &index); slot != nullptr; slot = EfxEnumLive(efx, index + 1, &index)) {
    const int32_t serial = slot->object->serial;
    if (slot->def->Id() != kPartEffect || serial < 0) continue;
    // An effect already bound keeps its slot; without this test it would take another one on each
    // call.
    if (std::find(std::begin(effectPartSerials), std::end(effectPartSerials), serial) != std::end(effectPartSerials))
      continue;
    int32_t* freeSlot = std::find_if(std::begin(effectPartSerials), std::end(effectPartSerials),
                                     [](int32_t s) { return s < 0; });
    if (freeSlot == std::end(effectPartSerials)) break;  // the rest stay unbound until a slot frees
    *freeSlot = serial;
    const int32_t i = static_cast<int32_t>(freeSlot - effectPartSerials);
    CCharMgr* part = GetPart(i + 1);
    SASet* entry = nullptr;
    if (part == nullptr || objectSetTable == nullptr ||
        objectSetTable->GetSASet(motion.objectSetIndex, i + 1, &entry) == 0 || entry == nullptr)
      continue;
    SetupPart(part, entry);
    // Full HP at binding is what the last pass relies on: anything below the maximum means the
    // part was struck.
    part->status.hp = part->status.maxHp;
    part->status.defence = 0.0f;
    ClearCharAtariFlags(part, 0x1000);
    part->motion.deathEffect = part->motion.weakPointEffect = kPartHitEffect;
    EnablePartAtari(i + 1, 1);
    part->gauge.hpBarTimer = 0.0f;
  }
  for (int32_t i = 0; i < kB006EffectParts; ++i) {
    if (effectPartSerials[i] < 0) continue;
    CCharMgr* part = GetPart(i + 1);
    EfxSlot* slot = EfxFindBySerial(efx, effectPartSerials[i]);
    if (part == nullptr || slot == nullptr) continue;
    const Vec4& at = slot->object->position;
    part->SetPos(at.x, at.y, at.z);
    if (part->status.hp < part->status.maxHp) {
      // A hit stops the effect's whole group, not just the one effect.
      EfxStopByGroup(efx, slot->object->groupId, 0);
      game->soundTable.PlaySEOrVoiceAt(kPartStruckSound, &motion.position.x, 100, 0, 0, 0, 1.0f, 0);
      ReleaseEffectPart(i);
    }
  }
}

// The camera, effect parts and voices wait for activation, but the base update runs regardless.
int CMonsB006::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  if (work.activated != 0) {
    UpdateCamera();
    float goal = 45.0f * kDeg;
    const bool orbitWasOff = orbitOn == 0;
    if (orbitWasOff) {
      goal = 0.0f;
      // Orbiting is switched on just for the camera update, so that the view angle can ease back
      // to 0 instead of jumping there. The flag is restored right after.
      orbitOn = 1;
    }
    viewAngleRate = rate;
    StepEased(viewAngleStart, viewAngleGoal, viewAngleValue, viewAnglePos, viewAngleRate, goal);
    CBossC_Camera::Update(this, 1.5f, -viewAngleValue, viewAngleValue, 12.0f, 3.0f);
    if (orbitWasOff) orbitOn = 0;
    UpdateEffectParts();
    if (!GlobalFlagsSet(0x1) && status.hp >= 1.0f) {
      // A drop in HP since the last call gives a 10 percent chance of a voice, or 15 during the
      // swoon motion.
      if (status.hp < lastHp) {
        const int32_t swoon = cachedAnims[kAnimSwoon];
        const bool swooning = swoon >= 0 && GetAnimation(-1) == swoon;
        if (RollPercent(swooning ? 15 : 10)) PlayCharVoice(this, 773, 774, 775, 100);
      }
      lastHp = status.hp;
    }
  }
  return CBossSAI_C::Update(think, lastTick, alwaysActive);
}

// Picks the preset by priority: death, stun, the attack motions, the special, then the default. It
// then aims between boss and player and advances the easing.
void CMonsB006::UpdateCamera() {
  CCharMgr* player = Controlled();
  int32_t newMode = 1;
  int32_t sub = cameraSub;
  if (status.hp < 1.0f) {
    newMode = 6;
  } else if (motion.stunTimers[0] != 0.0f) {
    newMode = 5;
  } else if (Playing(kAtk1) || Playing(kAtk2)) {
    newMode = 2;
  } else if (Playing(kAtk3) || Playing(kAtk4) || Playing(kAtk5) || Playing(kAtk6)) {
    newMode = 3;
  } else if (planState == 11) {
    newMode = 4;
    const int32_t s = bossWork[1];
    // Must match the steps of UpdateSpecial: below 10 is the return, 10 to 19 the first part of
    // kAtk7, 20 to 30 the change to kAtk8, and 31 on its end.
    sub = s >= 31 ? 3 : s >= 20 ? 2 : s >= 10 ? 1 : 0;
  }
  const Vec4 own = motion.position;
  const Vec4 look = player != nullptr ? *player->GetLookAtPoint() : own;
  // The far flag turns on below -5 and off above -1.
  int32_t far = cameraFar == 1 ? 1 : 0;
  if (GameMain* scene = GetGameMain()) {
    Vec4 eye{}, at{};
    scene->camera.GetEye(&eye);
    scene->camera.GetLookAt(&at);
    float ex = at.x - eye.x, ey = at.y - eye.y;
    const float len = std::hypot(ex, ey);
    if (len > 0.0f) {
      ex /= len;
      ey /= len;
    }
    // Measures how far the boss lies beyond the player along the camera's view; negative means it
    // is nearer the camera. The gap between the two limits stops flicker: at -3 the flag keeps its
    // value.
    const float q = ex * (own.x - look.x) + ey * (own.y - look.y);
    if (far == 0 && q < -5.0f) far = 1;
    else if (far == 1 && q > -1.0f) far = 0;
  }
  Vec4 p{(own.x + look.x) * 0.5f, (own.y + look.y) * 0.5f, look.z, 1.0f};
  if (player != nullptr) p.z = std::min(look.z, player->motion.lastGroundPoint.z + 2.0f);
  const float dx = p.x - look.x, dy = p.y - look.y;
  // Keeps the aim within 3 units of the player. With the boss 10 units away the midpoint is 5
  // units off, so it is pulled in.
  if (dx * dx + dy * dy > 9.0f) PullLookWithin(p, look, 3.0f);
  p.x = std::clamp(p.x, -lookAtLimitValue, lookAtLimitValue);
  lookAt = PushLookRing(lookAtRing, lookAtCursor, lookAtCount, p);
  // The early special frames the boss alone, yet the ring above is still fed.
  if (newMode == 4 && sub <= 1) lookAt = own;
  SetCameraPreset(newMode, far, sub);
  Advance();
  // Passing the stored goal back only advances the easing; new limits come from SetCameraPreset.
  StepEased(lookAtLimitStart, lookAtLimitGoal, lookAtLimitValue, lookAtLimitPos, lookAtLimitRate, lookAtLimitGoal);
}

// Loads a preset only when mode, far flag or sub differs from the recorded one, so it can be
// called on each update without restarting the easing.
void CMonsB006::SetCameraPreset(int32_t newMode, int32_t far, int32_t sub) {
  if (!CameraPresetRecord{&cameraMode, &cameraFar, &cameraSub}.Change(newMode, far, sub)) return;
  const bool isFar = far == 1;
  float t[5] = {12.0f, 38.0f, 0.5f, 0.0f, 16.0f};  // channels 1 and 4 in degrees here
  float limit = 10.0f;
  mode = 2;
  orbitOn = 1;
  extraOn = 0;
  state = 0;
  rate = 0.025f;
  switch (newMode) {
    case 1:
      if (isFar) {
        t[0] = 16.0f;
        t[2] = -0.5f;
        t[4] = 20.0f;
        limit = 7.5f;
      }
      break;
    case 2:
    case 3:
      t[0] = isFar ? 17.0f : 14.0f;
      if (newMode == 2) rate = 1.0f / 30.0f;
      else t[4] = 22.0f;
      limit = isFar ? 6.5f : 8.0f;
      if (isFar) {
        t[2] = -0.5f;
        t[4] = newMode == 2 ? 20.0f : 25.0f;
      }
      break;
    case 4:
      orbitOn = 0;
      rate = 1.0f;
      if (sub == 0 || sub == 1) {
        state = 2;
        hold = sub == 1 ? 80 : 20;
        t[0] = 10.0f;
        t[1] = sub == 1 ? 37.5f : 38.0f;
        t[2] = 2.5f;
        t[4] = sub == 1 ? -3.5f : -3.0f;
      } else if (sub == 2) {
        hold = 90;
        t[0] = 10.0f;
        t[1] = 44.0f;
        t[2] = 1.5f;
        t[4] = 9.0f;
      } else if (sub == 3) {
        t[0] = 16.0f;
        t[1] = 44.0f;
        t[2] = 0.0f;
        t[4] = 30.0f;
        rate = 1.0f / 30.0f;
        limit = 5.0f;
      } else {
        return;
      }
      break;
    case 5:
      t[0] = isFar ? 11.0f : 8.0f;
      t[2] = 1.2f;
      t[4] = isFar ? 16.0f : 10.0f;
      rate = 1.0f / 45.0f;
      limit = isFar ? 7.5f : 10.0f;
      break;
    case 6:
      mode = 3;
      extraOn = 1;
      state = 2;
      hold = 60;
      t[1] = 34.0f;
      t[4] = 20.0f;
      rate = 1.0f;
      break;
    default:
      return;
  }
  target[0] = t[0];
  target[1] = t[1] * kDeg;
  target[2] = t[2];
  target[3] = t[3];
  target[4] = t[4] * kDeg;
  lookAtLimitTarget = limit;
  SetTargets();
  lookAtLimitRate = rate;
  // The limit eases from its current value, and only when the goal really changes, so presets
  // sharing a limit do not restart it.
  if (lookAtLimitTarget != lookAtLimitGoal) {
    lookAtLimitStart = lookAtLimitValue;
    lookAtLimitGoal = lookAtLimitTarget;
    lookAtLimitPos = 0.0f;
  }
}

// Until the death timer starts, forces the death preset with sub 0 while keeping the far flag, and
// stops the special's two sounds, since death can come in the middle of it.
int CMonsB006::ProcessDeath(int32_t think) {
  if (motion.deathTimer <= 0.0f) {
    if (!(cameraMode == 6 && cameraSub == 0)) {
      const int32_t keepFar = cameraFar;
      SetCameraPreset(6, keepFar, 0);
      lookAtLimitRate = 1.0f;
      cameraFar = keepFar;
    }
    cameraMode = 6;
    cameraSub = 0;
    if (CGame* game = GetGame()) {
      game->soundTable.StopSEOrVoice(kSpecialSoundA, 1, 0);
      game->soundTable.StopSEOrVoice(kSpecialSoundB, 1, 0);
    }
  }
  return CBossSAI_C::ProcessDeath(think);
}
