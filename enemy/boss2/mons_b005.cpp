/*
 * Runs a boss whose choices split on script value 0. While it is 0, the boss places minions, runs
 * to them and regains health from their attack; at half health it queues a motion that swaps its
 * hit volumes and raises its speeds, and with the value set it relies more on steps, swipes and a
 * run around the arena. Decide writes planMode, RunMode turns that into queued actions, and
 * EndAction returns to the combination that asked, which counts its progress in bossWork[0]. Think
 * carries out what lasts over many ticks, the minion walk and the circle run included. Update
 * handles camera, spine and minions before the base update.
 */
#include "enemy/boss2/mons_b005.h"

#include <algorithm>
#include <cmath>

#include "actor/char_atari.h"
#include "chardef/object_set.h"
#include "core/math/math_constants.h"
#include "enemy/boss2/boss_kit.h"
#include "game/effects/char_effect.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"

namespace {

constexpr float kDeg = 0.0174533f;
constexpr uint32_t kProtectedBit = 0x2000;
constexpr uint32_t kHitGuardBit = 0x1000;
constexpr float kClosedDefence = 9999.0f;
constexpr uint32_t kStunGuardActFlag = 0x1;
constexpr uint32_t kPushedActFlag = 0x400;
// PlaceMinion advances its angle by 0.28125 pi, which is 9/64 of a turn. As 9 and 64 share no
// factor, 64 steps give 64 different angles before the first returns; a new step size needs a new
// count here.
constexpr int32_t kPlaceCycle = 64;
constexpr int32_t kMinionAttackStep = 111;
const Vec4 kArenaCentre{-1080.0f, 150.0f, 5.0f, 1.0f};

// The order has to match Entry, whose values index motionTable. Entry 0 is the waiting motion,
// which lets QueueStep use 0 for no second step.
constexpr BossMotionName kMotions[kB005Motions] = {
    {"ANI_WAIT", 44},  {"ANI_ATK1", 1},  {"ANI_ATK2", 2},   {"ANI_ATK3", 3},    {"ANI_ATK4", 4},   {"ANI_ATK5", 5},
    {"ANI_ATK6", 6},   {"ANI_ATK7", 7},  {"ANI_ATK8", 8},   {"ANI_ATK9", 9},    {"ANI_ATK10", 10}, {"ANI_STEP_F", 39},
    {"ANI_STEP_B", 38}, {"ANI_STEP_R", 40}, {"ANI_STEP_L", 41}, {"ANI_UNI1", 25}};

enum Entry : int32_t {
  kAtk1 = 1, kAtk2, kAtk3, kAtk4, kAtk5, kAtk6, kAtk7, kAtk8, kAtk9, kAtk10, kStepF, kStepB, kStepR, kStepL, kUni1
};

bool Pct(int32_t n) { return crt::rand() % 100 < n; }

// (x, y) turned about the vertical axis by a.
Vec4 Turned(float x, float y, float a) {
  // Callers pass kPi - yaw to bring a vector from the boss's own frame, where +y is ahead, into
  // the arena, and yaw - kPi to go back. At yaw 0 the vector (0, 1) becomes (0, -1).
  const float c = std::cos(a);
  const float s = std::sin(a);
  return Vec4{x * c - y * s, x * s + y * c, 0.0f, 0.0f};
}

float SqXY(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

// A motion that was not found has a negative index and counts as not playing, whatever
// GetAnimation returns.
bool CMonsB005::Playing(int32_t entry) {
  const int32_t index = motionTable[entry].index;
  return index >= 0 && GetAnimation(-1) == index;
}

void CMonsB005::SetWorkFloat(int32_t n, float value) {
  ScriptValue v{};
  v.SetFloat(value);
  SetInfo(&v, n);
}

void CMonsB005::AISetup() {
  CBossSAI_C::AISetup();
  CBossC_Camera::Reset();
  if (CGame* game = GetGame()) game->bossBarCount = 1;
  // Every ailment but the one of bit 0x80 is blocked.
  ailmentImmuneMask = static_cast<uint16_t>(0xFFFFFF7Fu);
  cameraPreset = 0;
  planMode = 1;
  returnMode = 2;
  restOverride = -1;
  ResetTurn(*this);
  for (int32_t n = 33; n <= 36; ++n) SetWorkVariable(n, 0);
  for (int32_t n = 29; n <= 32; ++n) SetWorkFloat(n, 0.0f);
  lastTailHits = 0;
  for (int32_t i = 0; i <= 2; ++i) ClearPartDamage(i);
  SetPartSet(0);
  ObjectSet* set = objectSetTable != nullptr ? objectSetTable->GetObjectSet(motion.objectSetIndex) : nullptr;
  auto find = [set](const char* name) { return set != nullptr ? set->FindAnimeSet(name) : -1; };
  leapMotion = find("ANI_ATK9B");
  // The unscaled speed is kept because later code computes runMul from it each time; scaling
  // runMul itself would build up.
  baseRunSpeed = motion.runMul;
  runSpeedScale = 1.0f;
  baseSpeedFactor = 1.0f;
  summonRepeat = 0;
  EngageStunGuard(this);
  FillMotionTable(motionTable, kMotions, kB005Motions);
  swoonMotion = find("ANI_SWOON");
  orbitWord = 0;
  ApplyCameraPreset(1, 0, 0);
  Snap();
  hold = 60;
  state = 0;
  for (int32_t i = 0; i < 2; ++i)
    tailNodes[i] = motion.model != nullptr
                       ? FindModelNode(motion.model, i == 0 ? "Bone_coretail01" : "Bone_coretail02", 0)
                       : nullptr;
  spine.Attach(this, "Bone_spine");
  if (motion.model != nullptr) {
    // The pointer leads to the translation in the node's world matrix, not to a copy, so ArmEffect
    // reads where the arm is at that moment. It holds only as long as the model's node does.
    if (ModelNode* n = FindModelNode(motion.model, "Rarm", 0)) rightArm = reinterpret_cast<Vec4*>(&n->m_world.m[12]);
    if (ModelNode* n = FindModelNode(motion.model, "Larm", 0)) leftArm = reinterpret_cast<Vec4*>(&n->m_world.m[12]);
  }
  summon.Setup(this, kB005MinionCode, kB005Minions, 2005090, 318, 10.0f);
  placeCounter = 0;
  for (int32_t& s : minionState) s = 0;
}

// Set 0 turns on parts 0 and 7; set 1 turns on 1 to 6 and 8 instead. Other values change nothing.
// Set 1 also closes parts 3 to 6 with a very high defence and the guard bits, and going back to
// set 0 does not undo that.
void CMonsB005::SetPartSet(int32_t set) {
  if (set != 0 && set != 1) return;
  for (int32_t i = 0; i < 9; ++i) {
    bool on = false;
    if (set == 0) on = i == 0 || i == 7;
    else on = i != 0 && i != 7;
    EnablePartAtari(i, on ? 1 : 0);
  }
  if (set != 1) return;
  for (int32_t i = 3; i <= 6; ++i) {
    CCharMgr* part = GetPart(i);
    if (part == nullptr) continue;
    part->motion.stateBits |= kProtectedBit;
    part->status.defence = kClosedDefence;
    SetCharAtariFlags(part, kHitGuardBit);
    SetPartNoReaction(i, 1);
  }
}

void CMonsB005::SetPartyActFlag(bool on) {
  CCharMgr* party[4];
  const int32_t count = GetEngagedParty(party);
  for (int32_t i = 0; i < count; ++i) {
    if (on) party[i]->SetActFlag(-1, kPushedActFlag);
    else party[i]->ResetActFlag(-1, kPushedActFlag);
  }
}

// Moves party members 0.15 along the boss's facing on each call. The test has just an upper bound
// on the forward distance, so a member beside or behind the boss passes too. The act flag goes to
// the whole engaged party, pushed or not.
void CMonsB005::PushPartyAhead() {
  // Members within 12 ahead of the face are carried along the facing.
  const Vec4 v = Turned(0.0f, 0.15f, kPi - motion.yaw);
  CCharMgr* members[4] = {};
  const int32_t n = GetEngagedParty(members);
  for (int32_t i = 0; i < n; ++i) {
    const Vec4 rel = members[i]->GetPos()->Sub(motion.position);
    if (Turned(rel.x, rel.y, motion.yaw - kPi).y < 12.0f) AddPendingDisplacement(members[i], v);
  }
  SetPartyActFlag(true);
}

// Closes an action the same way for attacks, steps and the minion walk. The rest override is used
// up here, and returnMode decides whether a combination goes on or Decide chooses anew.
void CMonsB005::EndAction() {
  restOverride = -1;
  ++bossWork[2];
  thinkState.order.defaultCode = GetScriptInt(0) != 0 ? 3 : 1;
  planMode = returnMode;
}

void CMonsB005::PlanActions() {
  // Combinations loop back through the decision within one call.
  for (int32_t pass = 0; pass < 16 && RunMode(); ++pass) {
  }
}

// True means that the turn has just started and the caller must leave. The turn comes back to the
// same planMode, where the mark in bossWork[1] lets the attack through. The combo helper in
// RunMode clears the mark so that the next attack turns again.
bool CMonsB005::TurnFirst() {
  if (bossWork[1] != 0) return false;
  bossWork[1] = 1;
  StartTurn(*this, 0, planMode);
  return true;
}

void CMonsB005::Queue(int32_t entry, int32_t rest) {
  PushAction(static_cast<uint8_t>(motionTable[entry].opcode), 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  work.restAfterQueue = static_cast<float>(static_cast<int16_t>(rest));
  EndAction();
}

// The distance is compared squared, so 400 stands for 20 units. Mode 4 becomes mode 2 on the next
// pass, which ends the call; the call after it decides again.
int32_t CMonsB005::ApproachOrTurn(int32_t ticks, float distance) {
  planMode = 4;
  if (ruleTargetDistSqXY > distance) {
    thinkState.order.code = 1;
    thinkState.order.timer = ticks;
    thinkState.facingMode = kFacingFree;
    thinkState.facingTimer = ticks;
  } else {
    TurnToTarget(-180.0f, 180.0f, ticks);
  }
  return 1;
}

bool CMonsB005::RunMode() {
  const int32_t tier = difficultyTier;
  // An override replaces the draw. Otherwise the base falls by 7 per tier, to 30, 23 and 16 for
  // tiers 0, 1 and 2.
  auto usualRest = [this, tier] { return RestOrDraw(restOverride, 3, 30 - 7 * tier); };
  const float d = ruleTargetDistSqXY;
  const float a = ruleTargetBearing;
  // Moves a combination on: bossWork[0] counts its steps and bossWork[1] is cleared for the next
  // mode's turn. Returning true runs that mode within the same call. Mode 0 ends the combination,
  // since its case leads back to the decision.
  auto combo = [this](int32_t mode) {
    ++bossWork[0];
    bossWork[1] = 0;
    planMode = mode;
    return true;
  };
  auto step = [this](int32_t kind) {
    stepKind = kind;
    return 14;
  };
  switch (planMode) {
    case 0:
    case 4:
      planMode = 2;
      return false;
    case 1:
      StartTurn(*this, 90, 2);
      return false;
    case 2:
      Decide();
      return true;
    case 3:
      StepTurn(*this, -180.0f, 180.0f, baseSpeedFactor);
      return false;
    case 5:
    case 6:
    case 8:
      if (TurnFirst()) return false;
      Queue(planMode == 5 ? kAtk1 : planMode == 6 ? kAtk2 : kAtk4, usualRest());
      return false;
    case 7:
      if (TurnFirst()) return false;
      Queue(kAtk3, RestOrDraw(restOverride, 3, 10 - 3 * tier));
      return false;
    case 9: {
      // With script value 0 at 0 this is ATK5 after a turn; otherwise it is ATK8, queued at once
      // without one.
      const bool first = GetScriptInt(0) == 0;
      if (first && TurnFirst()) return false;
      Queue(first ? kAtk5 : kAtk8, usualRest());
      return false;
    }
    case 10: {
      if (TurnFirst()) return false;
      bool six;
      // Sides 0 and 1 fix the arm; any other value chooses by bearing. A target at -25 degrees
      // gets ATK6, one at 25 gets ATK10, and within 10 degrees of straight ahead it is a coin
      // toss.
      if (swipeSide == 0) six = true;
      else if (swipeSide == 1) six = false;
      else if (a < -10.0f * kDeg) six = true;
      else if (a > 10.0f * kDeg) six = false;
      else six = (crt::rand() & 1) != 0;
      Queue(six ? kAtk6 : kAtk10, usualRest());
      return false;
    }
    case 11:
      if (TurnFirst()) return false;
      // From 10 upwards bossWork[1] is the state of RunCircle, which Think calls every tick.
      // Leaving here keeps a later planning call from restarting the run.
      if (bossWork[1] >= 10) return false;
      // Drawn now but used when the run ends; tier 1 gives 23 to 30 ticks.
      circleRest = (crt::rand() & 7) + 30 - 7 * tier;
      circleSpeed = 0.0f;
      circleYaw = motion.yaw;
      bossWork[1] = 10;
      motion.speedFactor = 1.0f + 0.1f * static_cast<float>(tier);
      return false;
    case 12:
      if (TurnFirst()) return false;
      Queue(kAtk9, usualRest());
      return false;
    case 13:
      // The hit volumes and speeds change as the motion is queued, not when it finishes. The new
      // factors are also stored, because the minion walk and the circle run restore their speeds
      // from them.
      PushAction(static_cast<uint8_t>(motionTable[kUni1].opcode), 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
      work.restAfterQueue = static_cast<float>(static_cast<int16_t>(usualRest()));
      SetPartSet(1);
      runSpeedScale = 2.5f;
      baseSpeedFactor = 3.0f;
      motion.speedFactor = 3.0f;
      motion.runMul = baseRunSpeed * 2.5f;
      EndAction();
      return false;
    case 14:
      QueueStep(stepKind, restOverride);
      EndAction();
      return false;
    case 15:
      WalkToMinion();
      return false;
    case 16: {
      // Queues two attacks: EndAction returns here through returnMode with bossWork[0] at 1, then
      // at 2, where the combination ends. The second list leaves out the first pick, so an attack
      // does not follow itself.
      returnMode = 16;
      const int32_t s = bossWork[0];
      if (s == 0) {
        static constexpr int32_t kFirst[3] = {5, 7, 9};
        lastPick = kFirst[crt::rand() % 3];
        // A rest of 0 joins the second attack directly to the first. EndAction sets the override
        // back to -1, so the second draws a normal rest.
        restOverride = 0;
        return combo(lastPick);
      }
      if (s == 1) {
        static constexpr int32_t k5[3] = {7, 8, 9}, k7[3] = {5, 8, 9}, k9[3] = {5, 7, 8};
        const int32_t* next = lastPick == 5 ? k5 : lastPick == 7 ? k7 : lastPick == 9 ? k9 : nullptr;
        return combo(next != nullptr ? next[crt::rand() % 3] : 0);
      }
      return combo(0);
    }
    case 17: {
      returnMode = 17;
      const int32_t s = bossWork[0];
      if (s == 0) {
        static constexpr int32_t kFirst[3] = {6, 7, 9};
        lastPick = kFirst[crt::rand() % 3];
        restOverride = 0;
        return combo(lastPick);
      }
      if (s == 1) {
        // Here mode 6 may follow itself, while 7 and 9 may not.
        static constexpr int32_t k6[3] = {7, 6, 9}, k7[2] = {6, 9}, k9[2] = {6, 7};
        if (lastPick == 6) return combo(k6[crt::rand() % 3]);
        if (lastPick == 7) return combo(k7[crt::rand() & 1]);
        if (lastPick == 9) return combo(k9[crt::rand() & 1]);
      }
      return combo(0);
    }
    case 18: {
      returnMode = 18;
      const int32_t s = bossWork[0];
      if (s == 0) {
        // A far target skips the step: the minion move follows in this call.
        restOverride = 0;
        return combo(d <= 80.0f ? step(4) : 18);
      }
      if (s == 1) {
        // Fewer free records than the capacity means that at least one is in use, so there is
        // something to walk to.
        if (summon.CountFree() < summon.capacity) {
          summonRepeat = 0;
          bossTimer[4] = 450.0f;
          return combo(15);
        }
        // With no minion to walk to, the boss places some instead. The first such try keeps the
        // timer at 150 or more, a repeated one at 450 or more, and Decide leaves this mode alone
        // until the timer is 0.
        bossTimer[4] = std::max(bossTimer[4], summonRepeat != 0 ? 450.0f : 150.0f);
        summonRepeat = 1;
        return combo(7);
      }
      return combo(0);
    }
    case 19: {
      returnMode = 19;
      const int32_t s = bossWork[0];
      if (s == 0) {
        restOverride = 0;
        // Beyond 80, about 8.9 units, the combination ends at once without a swipe.
        return combo(d <= 80.0f ? step(5) : 0);
      }
      if (s == 1) {
        swipeSide = 2;
        return combo(10);
      }
      return combo(0);
    }
    case 20: {
      returnMode = 20;
      const int32_t s = bossWork[0];
      if (s <= 1) {
        // Two swipes in a row; just the first goes without a rest.
        if (s == 0) restOverride = 0;
        swipeSide = 2;
        return combo(10);
      }
      return combo(0);
    }
    case 21: {
      returnMode = 21;
      const int32_t s = bossWork[0];
      if (s == 0) {
        const float x = a / kDeg;
        // The angle passed on lies 90 degrees from the bearing, towards the other side: a bearing
        // of 30 gives -60 and one of -30 gives 60.
        const float y = x >= 0.0f ? x - 90.0f : x + 90.0f;
        ClearActions();
        PushAction(48, 130, y, 0.0f, 0.0f, 0.0f, 0.0f, 0);
        work.restAfterQueue = 0.0f;
        restOverride = 0;
        // The counters are moved by hand because planMode stays at 21. The next pass sees step 1
        // and goes on to mode 9 in the same call, with the rest override still 0.
        ++bossWork[0];
        bossWork[1] = 0;
        return true;
      }
      return combo(s == 1 ? 9 : 0);
    }
    case 22: {
      returnMode = 22;
      const int32_t s = bossWork[0];
      if (s == 0) {
        const float x = std::fabs(a);
        restOverride = 0;
        // The step depends on how far the target is off the facing: forward below 60 degrees,
        // sideways first below 120, backward first beyond that.
        return combo(step(x < 60.0f * kDeg ? 0 : x < 120.0f * kDeg ? 5 : 4));
      }
      return combo(s == 1 ? 9 : 0);
    }
    case 23: {
      returnMode = 23;
      const int32_t s = bossWork[0];
      if (s == 0) {
        restOverride = 0;
        return combo(step(5));
      }
      return combo(s == 1 ? step(4) : 0);
    }
    case 24: {
      returnMode = 24;
      const int32_t s = bossWork[0];
      if (s <= 1) {
        // Up to two steps try to bring the target within 22.5 degrees before mode 12. If it is
        // there already, next stays 24 and the combination moves on without queuing a step. A
        // bearing of -40 steps right, 40 left and 80 back.
        int32_t next = 24;
        if (std::fabs(a) > 67.5f * kDeg) next = step(1);
        else if (a < -22.5f * kDeg) next = step(2);
        else if (a > 22.5f * kDeg) next = step(3);
        restOverride = 0;
        return combo(next);
      }
      return combo(s == 2 ? 12 : 0);
    }
    default:
      StartTurn(*this, 0, 2);
      return false;
  }
}

// Tests run from most to least urgent: the change at half health, the minion move, the circle run,
// then a choice by distance and bearing. Chances are drawn one after another, so each applies to
// what the earlier ones left over.
void CMonsB005::Decide() {
  BeginDecision(*this);
  // Variable 33, which AISetup clears too, is left as it is, unlike the ones after it.
  for (int32_t n = 34; n <= 36; ++n) SetWorkVariable(n, 0);
  for (int32_t n = 29; n <= 32; ++n) SetWorkFloat(n, 0.0f);
  const int32_t hp = GetHpPercent();
  const int32_t p = GetScriptInt(0);
  const float d = ruleTargetDistSqXY;
  const float a = ruleTargetBearing;
  const float tier = static_cast<float>(difficultyTier);
  auto step = [this](int32_t kind) {
    stepKind = kind;
    planMode = 14;
  };
  if (hp <= 50 && p == 0) {
    planMode = 13;
  } else if (p == 0 && status.hp <= (0.9f + 0.05f * tier) * status.maxHp && bossTimer[4] == 0.0f) {
    planMode = 18;
  } else if (hp <= 40 && bossTimer[1] == 0.0f && p != 0) {
    planMode = 11;
  } else if (p == 0) {
    // Squared distances again: 80 is about 8.9 units and 400 is 20. Farther out, with a record
    // free, the chances are 50 percent to approach, 25 for mode 7, 12.5 for mode 6 and 6.25 each
    // for mode 9 and a forward step.
    if (d <= 80.0f) planMode = 16;
    else if (d <= 400.0f) planMode = 17;
    else if (Pct(50)) ApproachOrTurn(30, 400.0f);
    else if (Pct(50) && summon.CountFree() > 0) planMode = 7;
    else if (Pct(50)) planMode = 6;
    else if (Pct(50)) planMode = 9;
    else step(0);
  } else if (std::fabs(a) > 60.0f * kDeg) {
    // The draws give 40 percent, then 24, then about 11. In the remaining quarter of cases
    // planMode is left as it was.
    if (Pct(40)) step(4);
    else if (Pct(40)) planMode = 23;
    else if (Pct(30)) planMode = 12;
    lastPick = planMode;
  } else if (d <= 400.0f) {
    if (Pct(30)) planMode = 19;
    else if (Pct(30)) planMode = 20;
    else if (Pct(30)) planMode = 24;
    else if (d <= 80.0f && Pct(30)) planMode = 22;
    else if (Pct(30)) planMode = 21;
    else if (d > 80.0f) {
      // lastPick remembers the previous choice so that a pair of side steps does not directly
      // follow another step.
      if (lastPick == 14) planMode = 24;
      else step(6);
    } else {
      planMode = 23;
    }
    lastPick = planMode;
  } else {
    if (Pct(40)) planMode = 24;
    else if (Pct(50)) step(0);
    else ApproachOrTurn(30, 400.0f);
    lastPick = planMode;
  }
  lastHpPercent = hp;
}

// Queues one or two steps as actions. Kinds 0 to 3 are fixed directions, 4 and 5 take the first
// direction the map leaves free, and 6 steps to one side and back. A rest of -1 asks for a draw:
// tier 1 gives 6 to 13 ticks.
int32_t CMonsB005::QueueStep(int32_t kind, int32_t rest) {
  if (rest == -1) rest = (crt::rand() & 7) + 11 - 5 * difficultyTier;
  GameMain* scene = GetGameMain();
  const Vec4 own = motion.position;
  auto clear = [&](float x, float y) {
    // The step is tested as a straight move from the boss's position in its own frame. Without a
    // scene, each direction counts as free.
    const Vec4 move = Turned(x, y, kPi - motion.yaw);
    return scene == nullptr || scene->TestMapCollision(&own, &move, nullptr, nullptr, 3, nullptr) == 0;
  };
  struct Way {
    float x, y;
    int32_t entry;
  };
  auto firstClear = [&](const Way (&ways)[4]) {
    for (const Way& w : ways)
      if (clear(w.x, w.y)) return w.entry;
    // With all four ways blocked a step is still queued, drawn at random, so the caller can count
    // on an action.
    return ways[crt::rand() & 3].entry;
  };
  int32_t steps[2] = {kStepF, 0};
  switch (kind) {
    case 0: steps[0] = kStepF; break;
    case 1: steps[0] = kStepB; break;
    case 2: steps[0] = kStepR; break;
    case 3: steps[0] = kStepL; break;
    case 4:
      steps[0] = firstClear({{0.0f, -6.0f, kStepB}, {-6.0f, 0.0f, kStepL}, {6.0f, 0.0f, kStepR}, {0.0f, 6.0f, kStepF}});
      break;
    case 5:
      steps[0] = firstClear({{6.0f, 0.0f, kStepR}, {-6.0f, 0.0f, kStepL}, {0.0f, -6.0f, kStepB}, {0.0f, 6.0f, kStepF}});
      break;
    case 6: {
      bool rightFirst;
      // A blocked right side starts with the left step and a blocked left side with the right one.
      // If both are free, chance decides; if both are blocked, it starts left.
      if (!clear(5.0f, 0.0f)) rightFirst = false;
      else if (!clear(-5.0f, 0.0f)) rightFirst = true;
      else rightFirst = (crt::rand() & 1) != 0;
      steps[0] = rightFirst ? kStepR : kStepL;
      steps[1] = rightFirst ? kStepL : kStepR;
      break;
    }
    default: break;
  }
  for (int32_t entry : steps)
    if (entry != 0) PushAction(static_cast<uint8_t>(motionTable[entry].opcode), 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  work.restAfterQueue = static_cast<float>(static_cast<int16_t>(rest));
  return 1;
}

// Gives the order to run to the nearest living minion once; bossWork[1] stops later calls from
// renewing it. Think watches for the end of the order. With no living minion the action ends here,
// so that the combination is not left waiting.
void CMonsB005::WalkToMinion() {
  if (bossWork[1] != 0) return;
  int32_t nearest = -1;
  float best = 0.0f;
  for (int32_t i = 0; i < summon.capacity && i < kB005Minions; ++i) {
    CMonster* m = summon.records[i].monster;
    if (m == nullptr || m->status.hp < 1.0f) continue;
    const float q = m->GetPos()->Sub(motion.position).LengthSq3();
    if (nearest < 0 || q < best) {
      nearest = i;
      best = q;
    }
  }
  if (nearest < 0) {
    EndAction();
    return;
  }
  MovementOrder& o = thinkState.order;
  o.code = 7;
  o.destination = *summon.records[nearest].monster->GetPos();
  o.timer = 150;
  o.p[0] = 5.0f;
  thinkState.facingMode = kFacingFree;
  thinkState.facingTimer = 150;
  // The extra quarter of speed lasts for this walk; Think puts the stored speeds back.
  motion.runMul = runSpeedScale * baseRunSpeed * 1.25f;
  motion.speedFactor = baseSpeedFactor * 1.25f;
  // Clearing the state lets UpdateMinions start this minion's attack again once the boss is near.
  minionState[nearest] = 0;
  bossWork[1] = 1;
}

int CMonsB005::Think() {
  const int32_t tier = difficultyTier;
  if (Playing(kAtk9)) {
    if (leapMotion >= 0 && GetLastAnimation(-1) == leapMotion && bossTimer[0] == 0.0f) {
      // The cap on the push grows with the square of the tier but keeps its sign: 0.75, 1.15 and
      // 2.35 for tiers 0, 1 and 2, and 0 at the lowest for negative ones. At a squared distance of
      // 100 the push would be 2.5, so tier 1 uses 1.15.
      const float cap = std::max(0.0f, 0.75f + 0.4f * static_cast<float>(tier * std::abs(tier)));
      const float s = std::min(ruleTargetDistSqXY / 40.0f, cap);
      const float yaw = motion.yaw + kPi;
      Vec4 dir{std::sin(yaw), std::cos(yaw), 0.0f, 0.0f};
      const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
      if (len > 0.0f) dir = Vec4{dir.x / len * s, dir.y / len * s, 0.0f, 0.0f};
      SetPushVector(dir.x, dir.y, dir.z);
      // The push waits until this timer is back at 0, which spaces repeated pushes within one
      // leap.
      bossTimer[0] = 3.0f;
    }
  } else if (Playing(kAtk3)) {
    PlaceMinion();
  } else if (planMode == 15) {
    // Any code other than 7 means that the walk is over. Time left on the timer means it ended
    // early, so the boss stands for a short rest and the next minion move waits 450; a walk that
    // ran out of time waits just 150.
    if (thinkState.order.code != 7) {
      motion.speedFactor = baseSpeedFactor;
      motion.runMul = runSpeedScale * baseRunSpeed;
      if (thinkState.order.timer > 0) {
        thinkState.order.code = 2;
        thinkState.facingMode = kFacingHold;
        thinkState.order.timer = (crt::rand() & 3) + 30 - 7 * tier;
        bossTimer[4] = 450.0f;
        thinkState.facingTimer = (crt::rand() & 3) + 30 - 7 * tier;
      } else {
        bossTimer[4] = 150.0f;
      }
      EndAction();
    }
  } else if (planMode == 11) {
    RunCircle();
  } else if (Playing(kUni1) && layers[0].label < 40) {
    // The party is pushed during the steps below 40 of this motion, once per Think.
    PushPartyAhead();
  }
  swoonFlag = motion.stunTimers[0] != 0.0f ? 1 : 0;
  return 1;
}

int32_t CMonsB005::PlaceMinion() {
  // A reference, because the step works as a request: it is set back to 0 at the end, so one
  // request places at most one minion.
  int32_t& step = layers[0].label;
  if (step <= 0) return 1;
  // Later steps accept fewer minions in use. With 4 in use, step 3 still places one, as its limit
  // is 5, but step 4 does not.
  static constexpr int32_t kLimits[4] = {12, 6, 5, 4};
  const int32_t limit = kLimits[std::min(step, 4) - 1];
  const int32_t inUse = kB005Minions - summon.CountFree();
  GameMain* scene = GetGameMain();
  if (inUse < limit && scene != nullptr) {
    const Vec4 from{kArenaCentre.x, kArenaCentre.y, 6.0f, 1.0f};
    // The angles repeat after a full cycle: once every point of it is
    // taken, nothing is placed.
    for (int32_t tried = 0; tried < kPlaceCycle; ++tried) {
      // The counter carries over between calls, so the next minion starts at the next angle, 50.6
      // degrees on, instead of at the same wall point.
      const float angle = static_cast<float>(placeCounter++) * 0.28125f * kPi;
      const Vec4 move{100.0f * std::cos(angle), 100.0f * std::sin(angle), 6.0f, 0.0f};
      Vec4 hit{};
      // The line runs 100 units out from the centre to find the wall. If it meets nothing there is
      // no point to use, and this request ends without a minion.
      if (scene->TestMapCollision(&from, &move, &hit, nullptr, 3, nullptr) == 0) break;
      // 0.0075 of a 100 unit move draws the point 0.75 back from the wall towards the centre.
      Vec4 h{hit.x - 0.0075f * move.x, hit.y - 0.0075f * move.y, motion.position.z, 1.0f};
      bool taken = false;
      for (int32_t i = 0; i < summon.capacity && !taken; ++i) {
        CMonster* m = summon.records[i].monster;
        if (m == nullptr) continue;
        const Vec4* at = m->GetPos();
        // The sum of the x and y differences is compared, so a point 1.5 off in x and 1 off in y
        // is free while 1 and 0.5 is taken.
        taken = std::fabs(at->x - h.x) + std::fabs(at->y - h.y) < 2.0f;
      }
      if (taken) continue;
      summon.Reserve(h);
      break;
    }
  }
  step = 0;
  return 1;
}

// A state machine in bossWork[1]: 10 starts the motion, 11 waits for script value 1 to become 1,
// 20 and 30 run around the centre in opposite senses, 40 and 41 are the pauses between them, and
// 90 and 91 end the run in a stun. The legs go 20, 40, 30, 41 and back to 20.
int32_t CMonsB005::RunCircle() {
  const int32_t tier = difficultyTier;
  const int32_t s = GetScriptInt(1);
  const float turnStep = motion.speedFactor * 0.9f * motion.turnSpeed * bossClockDelta;
  const float accel = motion.acceleration * bossClockDelta;
  const float limit = motion.maxSpeed;
  int32_t& st = bossWork[1];
  switch (st) {
    case 10:
      SetWorkVariable(34, 0);
      ChangeAnimation(motionTable[kAtk7].index, -1, 1);
      st = 11;
      break;
    case 11:
      if (s == 1) {
        // Timer 2 limits the whole run and timer 3 the current leg. Tier 1 gets 510 ticks in all
        // and 105 to 134 for the first leg. Both are set before a running state is entered, so the
        // check after the switch does not end the run at once.
        bossTimer[2] = static_cast<float>(60 * tier + 450);
        bossTimer[3] = static_cast<float>(15 * (8 - tier) + crt::rand() % 30);
        st = Pct(50) ? 20 : 30;
      }
      break;
    case 20:
    case 30: {
      const float t = CalcAngle2D(motion.position.x - kArenaCentre.x, motion.position.y - kArenaCentre.y);
      // 1.5393806 is about 88.2 degrees, a little short of a right angle to the line from the
      // centre, so the course follows nearly a circle around it.
      const float goal = WrapAngle(st == 20 ? t - 1.5393806f : t + 1.5393806f);
      // The change per tick is held to turnStep, so the boss bends into the new direction instead
      // of snapping to it.
      const float diff = std::clamp(WrapAngle(goal - circleYaw), -turnStep, turnStep);
      circleYaw = WrapAngle(circleYaw + diff);
      motion.yaw = circleYaw;
      if (bossTimer[3] == 0.0f) {
        bossTimer[3] = static_cast<float>(10 * tier + 45 + crt::rand() % 10);
        st = st == 20 ? 40 : 41;
      }
      break;
    }
    case 40:
    case 41:
      // Facing is left free in the pause, so circleYaw follows the real yaw; the next leg then
      // starts from it without a jump.
      circleYaw = motion.yaw;
      thinkState.facingMode = kFacingFree;
      thinkState.facingTimer = 4;
      if (bossTimer[3] == 0.0f) {
        bossTimer[3] = static_cast<float>(15 * (8 - tier) + crt::rand() % 30);
        st = st == 40 ? 30 : 20;
      }
      break;
    case 90:
      SetWorkVariable(34, 3);
      // Mode 11 ran with its own factor, so the stored one is put back before the stun.
      motion.speedFactor = baseSpeedFactor;
      work.queueRestTimer = static_cast<float>(circleRest);
      // The guard is given up before the stun is added, and state 91 engages it again once the
      // stun has passed.
      if (stunGuard != 0) {
        stunGuard = 0;
        ResetActFlag2(-1, kStunGuardActFlag);
      }
      AddStun(999999, 1);
      st = 91;
      break;
    case 91:
      if (motion.stunTimers[0] != 0.0f) break;
      EngageStunGuard(this);
      // Decide waits for this timer, so 1200 to 1649 ticks pass before the next run.
      bossTimer[1] = static_cast<float>(1200 + crt::rand() % 450);
      SetWorkVariable(34, 0);
      EndAction();
      break;
    default:
      break;
  }
  // States 10 and 11 are left out because the timer has not been set for this run yet, and 90 and
  // 91 so that the ending does not restart.
  if (bossTimer[2] == 0.0f && st >= 20 && st <= 89) st = 90;
  if (s == 1 || s == 2) {
    circleSpeed = std::min(circleSpeed + accel, limit);
    const Vec4 v = Turned(0.0f, circleSpeed, kPi - motion.yaw);
    Vec4& push = motion.pushVector;
    // Speed is added just while the push vector is shorter than the limit, which keeps the
    // additions from piling up from tick to tick.
    if (push.x * push.x + push.y * push.y < limit * limit) {
      push.x += v.x;
      push.y += v.y;
    }
  }
  return 1;
}

// Works through each place, also those beyond the capacity, so that a dead or absent minion gets
// its state cleared for the next one. Nothing happens once the boss is dead.
void CMonsB005::UpdateMinions() {
  if (status.hp < 1.0f) return;
  const float tier = static_cast<float>(difficultyTier);
  for (int32_t i = 0; i < kB005Minions; ++i) {
    CMonster* m = i < summon.capacity ? summon.records[i].monster : nullptr;
    if (m == nullptr || m->status.hp < 1.0f) {
      minionState[i] = 0;
      continue;
    }
    if (m->thinkState.alertState != kAlertNoticed && m->thinkState.alertState != kAlertEngaged)
      m->thinkState.alertState = kAlertNoticed;
    const float q = m->GetPos()->Sub(motion.position).LengthSq3();
    // The attack starts when the squared distance falls below 60 and is ready again only beyond
    // 200, about 14 units, so a minion hovering at the edge does not restart it.
    if (minionState[i] == 0 && q < 60.0f) {
      m->RequestAnimationByName("ANI_ATK1", -1, 1);
      minionState[i] = 1;
    } else if (minionState[i] == 1 && q > 200.0f) {
      minionState[i] = 0;
    }
    const float reach = motion.mapCollisionSize + 4.0f;
    // The minion must be at the marked step of its attack and close to the boss. The boss then
    // gains 2 percent of its maximum health plus 1 per tier: 3000 of 100000 at tier 1.
    if (m->attackFlagAny != 0 && m->layers[0].label == kMinionAttackStep && q < reach * reach) {
      const float amount = (0.02f + 0.01f * tier) * status.maxHp;
      AddHP(amount, 0, nullptr);
      if (GameMain* scene = GetGameMain()) {
        scene->AddTimedMarker(8, static_cast<int32_t>(amount), 0.0f, 0.0f, 4.0f, 1.143f, &motion.position, this,
                              motion.mapCollisionSize, 1.0f, 1.0f, 1.0f);
      }
      if (GameMain* scene = GetGameMain()) {
        const Vec4 above{0.0f, 0.0f, 1.0f, 0.0f};
        scene->RequestEffect(100200, &above, nullptr, nullptr, &motion.worldCopy, nullptr, nullptr, nullptr, this,
                             nullptr, this);
      }
      if (CGame* game = GetGame()) game->soundTable.PlaySEOrVoiceAt(7, &motion.position.x, 100, 0, 0, 0, 1.0f, 0);
      // Moving the step on keeps the same attack from healing again on the next tick.
      m->layers[0].label = kMinionAttackStep + 1;
    }
  }
}

void CMonsB005::ArmEffect(int32_t step) {
  const bool right = Playing(kAtk6);
  const Vec4* arm = right ? rightArm : leftArm;
  GameMain* scene = GetGameMain();
  if (arm == nullptr || scene == nullptr) return;
  // Step 2 places its effect on the ground below the arm, using this copy; step 4 uses the live
  // arm position. The copy ends with this method, so the request must not be kept with its
  // pointer.
  Vec4 grounded = *arm;
  grounded.z = motion.lastGroundPoint.z;
  CharEffectRequest r{};
  r.owner = this;
  r.side = static_cast<uint8_t>((kind & 0x3) != 0 ? 12 : 3);
  // The spine's twist is taken into account so that the effect turns with the upper body.
  r.yawOffset = (right ? -30.0f : 30.0f) * kDeg - spine.z.angle;
  r.valueB = 1.0f;
  r.valueE = static_cast<int16_t>(layers[0].hitStopTime);
  r.valueF = static_cast<int16_t>(layers[0].hitSlowTime);
  r.valueG = GetHitFloatPow();
  if (step == 4) {
    r.effectId = 2005120;
    r.position = arm;
  } else {
    r.effectId = 2005200;
    r.flags = 0x824;
    r.classBits = 0x10000;
    r.position = &grounded;
  }
  scene->PlayCharEffect(&r, nullptr);
}

// Turns the upper body towards the target during the two swipes and back to 0 otherwise. Step 1
// aims, steps 2 and 4 start an arm effect, step 6 returns, and the other steps stop the twist
// where it is.
void CMonsB005::UpdateSpine() {
  if (!Playing(kAtk6) && !Playing(kAtk10)) {
    spine.z.speed = 3.0f * kDeg;
    spine.z.target = 0.0f;
  } else {
    const int32_t step = layers[0].label;
    const float tier = static_cast<float>(difficultyTier);
    if (step == 1) {
      if (Playing(kAtk6)) {
        // The limits are set before the target. At tier 2, ATK6 may twist from -10 to 30 degrees
        // and ATK10 from -30 to 10; a target at bearing -25 asks for 25.
        spine.z.lower = -10.0f * kDeg;
        spine.z.upper = (10.0f + 10.0f * tier) * kDeg;
      } else {
        spine.z.upper = 10.0f * kDeg;
        spine.z.lower = -(10.0f + 10.0f * tier) * kDeg;
      }
      spine.z.speed = (3.0f + 0.5f * tier) * kDeg;
      spine.SetTargetZ(-ruleTargetBearing);
    } else if (step == 2 || step == 4) {
      ArmEffect(step);
      // Raising the step marks the effect as started, so it appears once per mark.
      layers[0].label = step + 1;
    } else if (step == 6) {
      spine.z.speed = 3.0f * kDeg;
      spine.SetTargetZ(0.0f);
    } else {
      spine.z.speed = 0.0f;
    }
  }
  spine.Update();
}

// Chooses the camera preset by priority, death first, then the swoon, the playing motion and the
// circle run. Motions without a stage of their own hand the previous argument on, so it does not
// cause a change.
void CMonsB005::UpdateCamera() {
  CGame* game = GetGame();
  CCharMgr* player = game != nullptr ? game->ControlledCharacter : nullptr;
  const Vec4 b = motion.position;
  const Vec4 p = player != nullptr ? *player->GetPos() : b;
  const float e = SqXY(p, b);
  const int32_t step = layers[0].label;
  int32_t preset = 1;
  int32_t arg = cameraArg;
  const int32_t m = GetAnimation(-1);
  if (status.hp < 1.0f) {
    preset = 7;
    arg = motion.deathTimer > 60.0f ? 1 : 0;
  } else if (swoonMotion >= 0 && m == swoonMotion) {
    preset = 6;
  } else if (Playing(kUni1)) {
    preset = 5;
    // The tens digit of the step selects the stage of the shot: step 23 gives stage 2.
    arg = step / 10;
  } else if (Playing(kAtk5) || Playing(kAtk8)) {
    preset = 4;
  } else if (Playing(kAtk9)) {
    preset = 3;
    // Argument 1 means that the boss is no more than 8 above the ground and not rising, so the
    // wide view of the leap ends on the way down.
    arg = motion.position.z - motion.lastGroundPoint.z <= 8.0f && motion.verticalSpeed <= 0.0f ? 1 : 0;
  } else if (planMode == 11) {
    preset = 2;
  }
  int32_t zone = cameraZone == 1 ? 1 : 0;
  // Entering below 80 and leaving above 100 keeps the zone steady for a target near the border.
  if (zone == 0 && e < 80.0f) zone = 1;
  else if (zone == 1 && e > 100.0f) zone = 0;
  GameMain* scene = GetGameMain();
  Vec4 eye = b;
  Vec4 seen = b;
  if (scene != nullptr) {
    scene->camera.GetEye(&eye);
    scene->camera.GetLookAt(&seen);
  }
  int32_t passed = zone;
  for (int32_t i = 0; i < summon.capacity && i < kB005Minions; ++i) {
    CMonster* minion = summon.records[i].monster;
    // A minion within 4 units of the line of sight forces zone 0 for this tick.
    if (minion != nullptr && DistSqPointSegment2(*minion->GetPos(), eye, seen) < 16.0f) passed = 0;
  }
  Vec4 view = seen.Sub(eye);
  view.w = 0.0f;
  view.Normalize3();
  // The camera looks at a point up to 4 units from the boss towards the eye, at the player's
  // height except during preset 5.
  lookAt = Vec4{b.x - 4.0f * view.x, b.y - 4.0f * view.y, preset == 5 ? b.z : p.z, 1.0f};
  ApplyCameraPreset(preset, passed, arg);
  Advance();
}

namespace {

struct PresetValues {
  float t0, t1, t2, t3, t4, rate;
};

}  // namespace

// Runs its body just when the preset, zone or argument changes. Most presets reset the camera
// state through usual and then load a full set of targets, with the second and fifth values given
// in degrees.
void CMonsB005::ApplyCameraPreset(int32_t preset, int32_t zone, int32_t arg) {
  if (!CameraPresetRecord{&cameraPreset, &cameraZone, &cameraArg}.Change(preset, zone, arg)) return;
  const bool near = zone == 1;
  auto load = [this](const PresetValues& v) {
    target[0] = v.t0;
    target[1] = v.t1 * kDeg;
    target[2] = v.t2;
    target[3] = v.t3;
    target[4] = v.t4 * kDeg;
    rate = v.rate;
  };
  auto usual = [this] {
    mode = 1;
    orbitOn = 1;
    extraOn = 0;
    state = 0;
  };
  switch (preset) {
    case 1:
      usual();
      load({10.5f, 42.0f, 2.5f, 0.0f, near ? 2.0f : 7.0f, 0.025f});
      break;
    case 2:
      usual();
      load({near ? 13.5f : 10.5f, 46.0f, 2.5f, 0.0f, near ? 22.0f : 7.0f, 1.0f / 30.0f});
      break;
    case 3:
      usual();
      load({10.5f, 42.0f, 2.5f, 0.0f, near ? 2.0f : 7.0f, 0.04f});
      // Argument 0 is the boss high up or rising; it replaces three of the targets just loaded.
      if (arg == 0) {
        target[1] = 48.0f * kDeg;
        target[2] = 4.0f;
        target[4] = -2.0f * kDeg;
      }
      break;
    case 4:
      usual();
      load({10.5f, 45.0f, 3.5f, 0.0f, near ? 20.0f : 15.0f, 0.025f});
      break;
    case 6:
      usual();
      load({near ? 9.0f : 10.0f, 38.0f, near ? 2.0f : 2.25f, 0.0f, near ? 4.0f : 7.0f, 0.025f});
      break;
    case 7:
      usual();
      state = 2;
      hold = 120;
      load({10.0f, 38.0f, 2.5f, 0.0f, 0.0f, 1.0f});
      break;
    case 5: {
      const float a = ruleTargetBearing;
      // The stages of this preset build on each other: stages 2 and 3 set some targets and keep
      // the rest from before, and stage 4 returns to the usual view. Other arguments leave the
      // targets alone.
      if (arg == 1) {
        mode = 2;
        orbitOn = 0;
        extraOn = 0;
        state = 0;
        target[0] = 10.5f;
        target[1] = 40.0f * kDeg;
        target[2] = 4.0f;
        target[3] = -motion.yaw - std::clamp(a, -22.5f * kDeg, 22.5f * kDeg);
        rate = 1.0f;
        hold = 20;
      } else if (arg == 2) {
        orbitOn = 0;
        target[1] = 26.0f * kDeg;
        target[0] = 8.0f;
        target[2] = 5.5f;
        rate = 0.025f;
      } else if (arg == 3) {
        orbitOn = 0;
        target[1] = 42.0f * kDeg;
        target[0] = 8.5f;
        target[2] = 3.5f;
        rate = 1.0f / 150.0f;
        target[4] = 7.0f * kDeg;
        // This adds to the current value, so it relies on the early return above; run each tick,
        // the view would keep turning.
        target[3] += a < -11.25f * kDeg ? 11.25f * kDeg : -11.25f * kDeg;
      } else if (arg == 4) {
        state = 0;
        hold = 60;
        extraOn = 0;
        orbitOn = 1;
        mode = 1;
        load({10.5f, 42.0f, 2.5f, 0.0f, 7.0f, 1.0f});
      }
      break;
    }
    default:
      break;
  }
  SetTargets();
}

int CMonsB005::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  if (work.activated != 0) {
    UpdateCamera();
    CBossC_Camera::Update(this, 1.5f, 0.0f, 6.283186f, 30.0f, 3.0f);
    const int32_t n = std::max(GetPartHitCount(2), 0);
    // Any difference counts, a lower count included, so a counter that starts over also plays the
    // tail motions once.
    if (n != lastTailHits) {
      for (ModelNode* node : tailNodes) {
        if (node == nullptr) continue;
        PlayModelMotionAtFrame(node, "swing", 0);
        PlayModelMotionAtFrame(node, "open_keep", 1);
      }
      lastTailHits = n;
    }
    UpdateSpine();
    // The summon records are updated first, so UpdateMinions works with this tick's minions.
    summon.Update();
    UpdateMinions();
  }
  return CBossSAI_C::Update(think, lastTick, alwaysActive);
}

int CMonsB005::ProcessDeath(int32_t think) {
  // Loads the death view directly and records it as preset 7 with argument 0, so that neither this
  // block nor UpdateCamera loads it again while that argument stands. Once the death timer passes
  // 60, UpdateCamera passes argument 1 and the view is loaded a second time.
  if (motion.deathTimer <= 0.0f && !(cameraPreset == 7 && cameraArg == 0)) {
    mode = 1;
    orbitOn = 1;
    extraOn = 0;
    state = 2;
    hold = 120;
    target[0] = 10.0f;
    target[1] = 38.0f * kDeg;
    target[2] = 2.5f;
    target[3] = 0.0f;
    target[4] = 0.0f;
    rate = 1.0f;
    SetTargets();
    cameraPreset = 7;
    cameraArg = 0;
  }
  if (motion.deathTimer < 100.0f) SetPartyActFlag(true);
  return CBossSAI_C::ProcessDeath(think);
}
