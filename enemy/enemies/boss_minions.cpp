/*
 * Runs the minions of two bosses, from their set-up to what their deaths do to the boss. AISetup
 * looks the boss up once a life and keeps a pointer that may be null, so each later use tests it
 * first. While a minion lives, the gated AI step calls Think, which moves, tints or hides it
 * before its rules or queued actions run. ProcessDeath is entered repeatedly during a death, so
 * deadFlag limits the report to the boss to one time. That report goes through the boss's own
 * fields, such as its damage, minion counts and summon cool-down. Faded bodies of all but the
 * fighter are then parked far to the side.
 */
#include "enemy/enemies/boss_minions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/char_atari.h"
#include "chardef/object_set.h"
#include "enemy/boss3/mons_b003.h"
#include "enemy/boss3/mons_b007.h"
#include "game/scene/game.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/motion_clip.h"
#include "platform/crt.h"

namespace {

constexpr float kParkX = -100000.0f;
// Lies between the field and kParkX, so a body already parked is not moved again.
constexpr float kParkedAtX = -50000.0f;
constexpr float kFloatHeight = 103.5f;
constexpr float kRiseRate = 0.025f;
constexpr float kGlowMost = 6.0f;
constexpr uint32_t kStateHidden = 0x4;
constexpr uint32_t kAtariHittable = 0x1;
// Where the digits sit in the kind names, counting from 0.
constexpr int32_t kGuardDigitAt = 0;
// Counted in typeName: index 1 is its second character.
constexpr int32_t kFighterDigitAt = 1;
constexpr int32_t kPillarDigitAt = 6;

const char* const kFighterMotions[9] = {"ANI_WAIT", "ANI_WALK", "ANI_RUN",  "ANI_DEAD", "ANI_UNI1",
                                        "ANI_UNI2", "ANI_ATK1", "ANI_ATK2", "ANI_ATK3"};

bool Is(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

bool Standing(const char* m) { return Is(m, "ANI_WAIT") || Is(m, "ANI_WALK") || Is(m, "ANI_RUN"); }

// The faded body leaves play once its death has run a while.
void ParkWhenFaded(CCharMgr& m) {
  // The timer test keeps this to monsters whose death has begun.
  if (m.motion.deathTimer > 0.0f && m.motion.deathFade < 0.1f && m.GetPos()->x > kParkedAtX) {
    Vec4 at = *m.GetPos();
    at.x = kParkX;
    m.SetPosV(&at);
  }
}

void HurtBoss(CCharMgr& boss, float amount) {
  const Vec4 at = *boss.GetPos();
  boss.ApplyDamage(at, at, amount, 0x100, 0);
}

}  // namespace

// ---- CMonsE5320 ----

void CMonsE5320::AISetup() {
  ailmentImmuneMask = 0xFFFF;
  // The cast gives null both when no boss is found and when it is of another class.
  boss = dynamic_cast<CMonsB003*>(CBossKUtils::FindBoss("b003"));
  deadFlag = 0;
}

int CMonsE5320::ProcessDeath(int32_t think) {
  if (deadFlag == 0) {
    deadFlag = 1;
    if (boss != nullptr) {
      HurtBoss(*boss, 0.25f * boss->GetParam(1));
      // Read after the damage, so a boss with less than 1 left is not told of the fall.
      if (boss->GetParam(2) >= 1.0f) boss->minionFellFlag = 1;
      const char digit = typeName[kPillarDigitAt];
      if (digit >= '0' && digit <= '9' && boss->motion.model != nullptr) {
        // A digit of '3' gives the node name "circle3".
        const char node[] = {'c', 'i', 'r', 'c', 'l', 'e', digit, '\0'};
        if (ModelNode* n = FindModelNode(boss->motion.model, node, 0))
          PlayModelMotion(n, "dead", static_cast<int>(n->m_time), 0);
      }
    }
  }
  ParkWhenFaded(*this);
  return CMonster::ProcessDeath(think);
}

// ---- CMonsE5321 ----

void CMonsE5321::AISetup() {
  ailmentImmuneMask = 0xFFFF;
  boss = dynamic_cast<CMonsB003*>(CBossKUtils::FindBoss("b003"));
  motion.modelScaleH = motion.modelScaleV = 1.0f;
  homePoint = motion.position;
}

int CMonsE5321::Think() {
  if (status.hp < 1.0f) return 1;
  if (motion.position.z < kFloatHeight) {
    Vec4 at = motion.position;
    at.x = homePoint.x;
    at.y = homePoint.y;
    // The rise is per think step, and the minimum stops the last one exactly at the height: 103.49
    // becomes 103.5, not 103.515.
    at.z = std::min(at.z + kRiseRate, kFloatHeight);
    SetPosV(&at);
  }
  // The glow runs on while monsters are frozen.
  const float ts = timeScale2;
  // Kept so that the tint is written only on a change; the step that brings the glow down to 0
  // still counts as one and clears the tint.
  const float glowBefore = glow, phaseBefore = glowPhase;
  if (Is(GetAnimationName(0), "ANI_ATK1") && layers[0].label == 1) {
    glowPhase += ts;
    glow = std::min(glow + ts, kGlowMost);
  } else {
    // The phase stands still during the fade, so the colour keeps its hue while it dims.
    glow -= ts;
    if (glow <= 0.0f) glow = glowPhase = 0.0f;
  }
  if (glow != glowBefore || glowPhase != phaseBefore) {
    // The positive half of the wave tints the first two channels, the negative half the third. At
    // glow 3 and s = 1, l is 0.5 and the tint is 0.25, 0.35, 0.
    const float s = std::sin(glowPhase * 1.25f);
    const float l = glow / kGlowMost;
    const float up = std::max(s, 0.0f) * l;
    motion.tintOffset = Vec4{0.5f * up, 0.7f * up, std::max(-s, 0.0f) * l, 0.0f};
  }
  return 1;
}

int CMonsE5321::ProcessDeath(int32_t think) {
  if (deadFlag == 0 && motion.deathTimer > 0.0f && motion.deathFade < 0.1f) {
    deadFlag = 1;
    // A minion the map placed was never counted: the count stays at 0.
    if (boss != nullptr) boss->revivedCount = std::max(boss->revivedCount - 1, 0);
    Vec4 at = motion.position;
    at.x = kParkX;
    SetPosV(&at);
    // Think returns early below 1 HP and no longer fades the glow, so the tint is cleared here.
    motion.tintOffset = Vec4{};
  }
  return CMonster::ProcessDeath(think);
}

// ---- CMonsE700X ----

void CMonsE700X::AISetup() {
  ailmentImmuneMask = 0xFFFF;
  boss = dynamic_cast<CMonsB007*>(CBossKUtils::FindBoss("b007"));
  deadFlag = 0;
  if (boss != nullptr) CBossKUtils::RegisterMinion(boss->e700xMinions, 3, *this, kGuardDigitAt);
}

int CMonsE700X::Think() {
  motion.stunPoints = 0;
  return 1;
}

int CMonsE700X::ProcessDeath(int32_t think) {
  if (deadFlag == 0) {
    deadFlag = 1;
    if (boss != nullptr) {
      // A ninth for each guard, so three guards together cost the boss a third of this value.
      HurtBoss(*boss, boss->GetParam(1) / 9.0f);
      boss->GuardFell(typeName[kGuardDigitAt] - '0');
    }
  }
  ParkWhenFaded(*this);
  return CMonster::ProcessDeath(think);
}

// ---- CMonsE7009 ----

void CMonsE7009::FindMotions() {
  for (int32_t i = 0; i < 9; ++i)
    motions[i] = objectSetTable != nullptr ? objectSetTable->FindAnimeSet(motion.objectSetIndex, kFighterMotions[i]) : -1;
}

void CMonsE7009::AISetup() {
  ailmentImmuneMask = 0xFFFF;
  boss = dynamic_cast<CMonsB007*>(FindBoss("b007"));
  // QueueAIStep runs the action queue only for an engaged monster, and Activate(0) does not engage
  // it.
  thinkState.alertState = kAlertEngaged;
  // Digits 1..3 take entries 0..2; digit 0 would share the live count.
  if (boss != nullptr) RegisterMinion(boss->e7009Minions, 3, *this, kFighterDigitAt, 1);
}

// Steps through the joint move: once ordered, it waits for ANI_UNI2 to play and then for a
// standing motion, hides the fighter, and brings it back near the leader when the boss's jointMove
// is 0 or there is no boss.
int CMonsE7009::Think() {
  if (status.hp < 1.0f) return 1;
  const char* m = GetAnimationName(0);
  if (phase == kFree) {
    motion.stateBits &= ~kStateHidden;
    if (Standing(m)) ready = 1;
  }
  if (phase == kJointOrdered && Is(m, "ANI_UNI2")) phase = kJointPlayed;
  if (phase == kJointPlayed && Standing(m)) {
    motion.stateBits |= kStateHidden;
    EnablePartAtari(-1, 0);
    ClearCharAtariFlags(this, kAtariHittable);
    if (boss == nullptr || boss->jointMove == 0) {
      motion.stateBits &= ~kStateHidden;
      EnablePartAtari(-1, 1);
      SetCharAtariFlags(this, kAtariHittable);
      // Stays 0 until a standing motion is seen again, so PlanActions cannot queue an attack
      // during ANI_UNI1.
      ready = 0;
      phase = kFree;
      attackTimer = 5.0f;
      CMonsB007::PlaceNearLeader(*this, 0);
      ChangeAnimationByName("ANI_UNI1", -1, 1);
    }
  }
  return 1;
}

void CMonsE7009::PlanActions() {
  attackTimer = std::max(attackTimer - 1.0f, 0.0f);
  if (attackTimer != 0.0f || ready == 0 || status.hp < 1.0f) return;
  // A new shuffle comes only at the start of a round, so each of the three attacks is used once
  // before one repeats.
  if (deckIndex == 0) {
    deck[0] = 2, deck[1] = 3, deck[2] = 4;
    for (int32_t swap = 0; swap < 4; ++swap) {
      // With rand giving 0 to 32767 this yields 0 to 2: 32767 * 3 / 32768 is 2.
      const int32_t i = crt::rand() * 3 / 32768;
      const int32_t j = crt::rand() * 3 / 32768;
      std::swap(deck[i], deck[j]);
    }
  }
  if (phase != kFree) return;
  const int32_t a = deck[deckIndex];
  deckIndex = (deckIndex + 1) % 3;
  QueueSoleAction(static_cast<uint8_t>(a - 1));
  static const float kRest[4] = {30.0f, 15.0f, 10.0f, 0.0f};
  // Difficulty 1 rests 30 calls, 4 not at all; the clamp keeps other values inside the table.
  attackTimer += kRest[std::clamp(Difficulty(), 1, 4) - 1];
}

int CMonsE7009::ProcessDeath(int32_t think) {
  if (deadFlag == 0 && motion.deathFade < 0.1f && motion.deathTimer > 0.0f) {
    deadFlag = 1;
    EnablePartAtari(-1, 0);
    ClearCharAtariFlags(this, kAtariHittable);
    if (boss != nullptr && boss->GetParam(2) >= 1.0f) {
      // A fighter the map placed was never counted: the count stays at 0.
      boss->e7009Count = std::max(boss->e7009Count - 1, 0);
      boss->summonCooldown += 360.0f;
    }
  }
  return CCharMgr::ProcessDeath(think);
}
