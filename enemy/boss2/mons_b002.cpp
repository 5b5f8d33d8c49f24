/*
 * Runs a boss that fights through a small state machine, four breakable feet and a lid.
 * PlanActions draws a decision from distance, bearing, health and form, then queues the attack,
 * and Think carries out the parts that must wait for a label in the playing clip, such as the
 * jump's push. Work variable 34 ties it together: it leaves 0 when every foot is broken, holds the
 * boss down while a timer runs and returns to 0 when the feet are restored, which can also bring
 * on the form change. Update picks a camera preset and eases the camera before the base update
 * runs.
 */
#include "enemy/boss2/mons_b002.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/char_atari.h"
#include "chardef/object_set.h"
#include "enemy/boss2/boss_kit.h"
#include "game/scene/game.h"
#include "graphics/device/graphic_system.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/motion_clip.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kDeg = 0.0174533f;
constexpr float kNarrowBearing = 1.0461504f;
constexpr float kQuarterBearing = 0.7853982f;
constexpr float kSideBearing = 0.39269912f;
constexpr uint32_t kProtectedBit = 0x2000;
constexpr uint32_t kHitGuardBit = 0x1000;
constexpr uint32_t kModeChangeStateBit = 0x400;
constexpr float kGuardDefence = 9999.0f;
constexpr int32_t kVentEffect = 2002015;
constexpr int32_t kSparkEffect = 2002205;

constexpr BossMotionName kMotions[kB002Motions] = {
    {"ANI_WAIT", 44},  {"ANI_ATK1", 1},   {"ANI_ATK2", 2},   {"ANI_ATK3", 3},         {"ANI_ATK14", 14},
    {"ANI_ATK11", 11}, {"ANI_ATK13", 13}, {"ANI_ATK10", 10}, {"ANI_ATK12", 12},       {"ANI_ATK4", 4},
    {"ANI_ATK5", 5},   {"ANI_ATK6", 6},   {"ANI_ATK7", 7},   {"ANI_ATK8", 8},         {"ANI_ATK9", 9},
    {"ANI_MODECHANGE", 44}, {"ANI_SWOON_S", 44}};

// These values index kMotions and the motion table filled from it, so the two lists must keep the
// same order. They do not follow the attack numbers: kAtk14 is 4 and kAtk4 is 9.
enum Entry : int32_t {
  kAtk1 = 1, kAtk2 = 2, kAtk3 = 3, kAtk14 = 4, kAtk11 = 5, kAtk13 = 6, kAtk10 = 7, kAtk12 = 8, kAtk4 = 9,
  kAtk5 = 10, kAtk6 = 11, kAtk7 = 12, kAtk8 = 13, kAtk9 = 14, kModeChange = 15, kSwoon = 16
};

constexpr const char* kVentNodes[kB002Vents] = {"Null_tg_LFchim", "Null_tg_LBchim", "Null_tg_RFchim",
                                                "Null_tg_RBchim", "Null_tg_LTchim", "Null_tg_RTchim"};
constexpr const char* kFootNodes[kB002Feet] = {"LF_footsp:", "LB_footsp:", "RF_footsp:", "RB_footsp:"};

// A fresh draw below the per cent.
bool Pct(int32_t n) { return crt::rand() % 100 < n; }

// The clip the node shows at the boss's frame; "close" when it shows none.
const char* NodeClipName(CCharMgr& boss, ModelNode* node) {
  const char* name = nullptr;
  return boss.GetModelClipName(node, &name) != 0 ? name : "close";
}

// The state bit, the defence and the collision flag change together; a guarded part has all three
// set against damage. The defence argument counts only when the part is exposed.
void Protect(CCharMgr* part, bool exposed, float defence) {
  if (exposed) {
    part->motion.stateBits &= ~kProtectedBit;
    part->status.defence = defence;
    ClearCharAtariFlags(part, kHitGuardBit);
  } else {
    part->motion.stateBits |= kProtectedBit;
    part->status.defence = kGuardDefence;
    SetCharAtariFlags(part, kHitGuardBit);
  }
}

}  // namespace

bool CMonsB002::Playing(int32_t entry) {
  // A name that was not found has a negative index, which must not match a negative result from
  // GetAnimation.
  const int32_t index = motionTable[entry].index;
  return index >= 0 && GetAnimation(-1) == index;
}

void CMonsB002::Queue(int32_t entry) {
  PushAction(static_cast<uint8_t>(motionTable[entry].opcode), 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
}

void CMonsB002::SetRestAfterQueue(int32_t rest) {
  // The rest passes through 16 bits, so a value outside -32768 to 32767 would not survive.
  work.restAfterQueue = static_cast<float>(static_cast<int16_t>(rest));
}

// Order matters here: the vents are filled before the feet, which borrow their nodes, and the lid
// node is found before UpdateLid reads its clip. The base setup runs first so that the values
// below stand.
void CMonsB002::AISetup() {
  CBossSAI_C::AISetup();
  CBossC_Camera::Reset();
  if (CGame* game = GetGame()) game->bossBarCount = 1;
  cameraPreset = 0;
  // State 1 opens the fight with a wait of 90 before the first decision in state 2.
  planState = 1;
  formStage = 0;
  lastStandUsed = 0;
  waitRequest = 0;
  waitUntil = 0;
  stateAfterWait = 2;
  waitSpeedFactor = 1.0f;
  jumpVector = Vec4{};
  for (int32_t n = 33; n <= 36; ++n) SetWorkVariable(n, 0);
  EngageStunGuard(this);
  ObjectSet* set = objectSetTable != nullptr ? objectSetTable->GetObjectSet(motion.objectSetIndex) : nullptr;
  FillMotionTable(motionTable, kMotions, kB002Motions);
  swoonContinueMotion = set != nullptr ? set->FindAnimeSet("ANI_SWOON_CONTINUE") : -1;
  upperBodyRotator.Attach(this, "Bone_upperbody01");
  ModelNode* model = motion.model;
  // The phases spread the vents over their period of 20, so they puff in turn at 0, 3.33, 6.67 and
  // so on.
  for (int32_t i = 0; i < kB002Vents; ++i)
    vents[i] = {model != nullptr ? FindModelNode(model, kVentNodes[i], 0) : nullptr, 0.0f,
                static_cast<float>(i) * 20.0f / 6.0f};
  // Feet are parts 5 to 8. Their spark phases are 0, 2.5, 5 and 7.5 within a period of 10.
  for (int32_t i = 0; i < kB002Feet; ++i)
    feet[i] = {model != nullptr ? FindModelNode(model, kFootNodes[i], 0) : nullptr, GetPart(5 + i), 5 + i, 0, 0,
               vents[i].node, 0.0f, static_cast<float>(i) * 10.0f * 0.25f};
  for (int32_t part : {5, 6, 7, 8, 4}) SetPartNoReaction(part, 1);
  lidOpen = 0;
  lidNode = model != nullptr ? FindModelNode(model, "L_lid:", 0) : nullptr;
  // Forcing writes the lid's flags whichever way it stands, also replacing the no-reaction setting
  // just made for part 4.
  UpdateLid(true);
  // The preset was set to 0 above because asking for the current preset does nothing. Snap then
  // makes the fight start on this view instead of easing to it.
  ApplyCameraPreset(1);
  Snap();
  // Preset 1 leaves the hold alone, so the opening hold is set by hand.
  hold = 60;
  state = 0;
  cameraPreset = 1;
}

int CMonsB002::Think() {
  const int32_t w = WorkVariable(33);
  for (FootRecord& f : feet) {
    if (f.part == nullptr) continue;
    f.part->gauge.hpBarTimer = (w == 0 && f.part->status.hp >= 1.0f && f.broken == 0) ? 300.0f : 0.0f;
  }
  for (VentRecord& v : vents) {
    const float t = v.phase + motion.globalTimer;
    if (t - v.last < 20.0f) continue;
    // The time is noted even when no effect starts, so the vents keep their rhythm instead of all
    // firing at once when variable 33 turns nonzero.
    v.last = t;
    if (w != 0 && status.hp >= 1.0f) StartNodeEffect(this, kVentEffect, v.node);
  }
  UpdateFeet();
  UpdateLid(false);
  if (WorkVariable(34) == 0) {
    int32_t& process = layers[0].label;
    // States 8 to 10 stay in force after the jump is queued, until the clip reaches label 1.
    // Clearing the label uses it up, and the push worked out by JumpAttack is applied at that
    // moment.
    if (planState >= 8 && planState <= 10 && process == 1) {
      process = 0;
      SetPushVector(jumpVector.x, jumpVector.y, jumpVector.z);
      ++bossWork[2];
      planState = 2;
    } else if (planState == 11) {
      if (process == 1) {
        // In state 11 label 1 aims the upper body within 90 degrees to either side, at tier + 2
        // degrees as its speed; label 2 ends the state.
        upperBodyRotator.y.lower = -kHalfPi;
        upperBodyRotator.y.upper = kHalfPi;
        upperBodyRotator.y.speed = std::fabs(static_cast<float>(difficultyTier + 2) * kDeg);
        // This wraps the bearing into -pi to pi: 3.5 becomes 0.358 after the shift and fmod, and
        // -2.783 after pi is taken off again.
        float b = std::fmod(ruleTargetBearing + kPi, 2.0f * kPi);
        if (b < 0.0f) b += 2.0f * kPi;
        upperBodyRotator.y.target = b - kPi;
      } else if (process == 2) {
        ++bossWork[2];
        planState = 2;
      }
    }
  }
  return 1;
}

void CMonsB002::PlanActions() {
  // A decision's new state runs in the same call.
  for (int32_t pass = 0; pass < 2 && RunState(); ++pass) {
  }
}

// Returns true only after a decision, which lets PlanActions run the chosen state at once. Attack
// states 5 to 7 go straight back to state 2, while 8 to 11 wait for Think to do so.
bool CMonsB002::RunState() {
  const int32_t tier = difficultyTier;
  auto waitTail = [this] {
    stateAfterWait = 2;
    waitSpeedFactor = 1.0f;
    planState = 3;
  };
  switch (planState) {
    case 0:
    case 4:
      planState = 2;
      return false;
    case 1:
      waitRequest = 90;
      waitTail();
      return false;
    case 2:
      Decide();
      return true;
    case 3:
      // The wait hands over to stateAfterWait only when RunTurnWait reports that it is done.
      if (RunTurnWait(this, waitUntil, waitRequest, waitSpeedFactor, -180.0f, 180.0f)) planState = stateAfterWait;
      return false;
    case 5:
      ChooseStrike(0, -1);
      planState = 2;
      ++bossWork[2];
      return false;
    case 6: {
      // A higher tier shortens the rest: 16 to 23 at tier 0, 8 to 15 at tier 2.
      const int32_t rest = (crt::rand() & 7) + (4 - tier) * 4;
      const float b = ruleTargetBearing;
      if (formStage != 0 && ruleTargetDistSqXY < 40.0f && Pct(35)) {
        // Without this close-range draw, which needs a changed form, the bearing picks one of four
        // attacks by quadrant, so each covers 90 degrees around the boss.
        Queue(kAtk4);
      } else if (b >= 0.0f && b <= kHalfPi) {
        Queue(kAtk10);
      } else if (b >= kHalfPi) {
        Queue(kAtk12);
      } else if (b >= -kHalfPi) {
        Queue(kAtk11);
      } else {
        Queue(kAtk13);
      }
      SetRestAfterQueue(rest);
      planState = 2;
      ++bossWork[2];
      return false;
    }
    case 7:
      Queue(kAtk6);
      SetRestAfterQueue((crt::rand() & 15) + (5 - tier) * 8);
      planState = 2;
      ++bossWork[2];
      return false;
    case 8:
    case 9:
    case 10:
      JumpAttack(planState - 8, -1);
      ++bossWork[0];
      return false;
    case 11:
      Queue(kAtk5);
      SetRestAfterQueue((crt::rand() & 15) - tier * 8 + 30);
      ++bossWork[0];
      return false;
    default:
      waitRequest = 0;
      waitTail();
      return false;
  }
}

// Clears the old plan and picks the next state from the target's place and the boss's condition.
// The distances are squared, so 20, 45 and 384 stand for about 4.5, 6.7 and 19.6. Each Pct call is
// a new draw, so a later chance applies only to what the earlier ones left over.
void CMonsB002::Decide() {
  ClearActions();
  planState = 0;
  bossWork[1] = 0;
  bossWork[0] = 0;
  stateAfterWait = 2;
  SetWorkVariable(35, 0);
  SetWorkVariable(36, 0);
  const int32_t hp = GetHpPercent();
  const int32_t v = WorkVariable(34);
  const int32_t tier = difficultyTier;
  const float d2 = ruleTargetDistSqXY;
  const float ab = std::fabs(ruleTargetBearing);
  // While the boss is down with more than 5 left on the timer, it picks from three attacks of its
  // own. At tier 2 kAtk9 has a chance of 20 per cent, and the other two share the rest evenly.
  if (v == 1 && bossTimer[0] > 5.0f) {
    int32_t entry = kAtk9;
    if (!RollPercent((tier + 2) * 5)) entry = Pct(50) ? kAtk8 : kAtk7;
    ChangeAnimation(motionTable[entry].index, -1, 1);
    work.queueRestTimer = static_cast<float>((crt::rand() & 15) - tier * 12 + 30);
    ++bossWork[2];
  } else if (v > 1) {
    work.queueRestTimer = 10.0f;
  } else if (ab >= kHalfPi) {
    // From here the target is more than 90 degrees off. At long range the chance of state 9 grows
    // as health falls: 70 per cent health gives 60.
    if (d2 > 45.0f) {
      if (RollPercent((100 - hp) * 2)) planState = 9;
      else ApproachOrTurn(30, 384.0f);
    } else if (formStage != 0) {
      planState = Pct(50) ? 6 : (Pct(50) ? 11 : 8);
    } else {
      planState = Pct(70) ? 6 : 8;
    }
  } else if (lastStandUsed == 0 && hp <= (tier + 5) * 5 && d2 < 384.0f) {
    // This is allowed once per setup, at or below 35 per cent health for tier 2, and goes ahead of
    // the draws by distance.
    planState = 7;
    lastStandUsed = 1;
  } else if (d2 < 20.0f && formStage != 0) {
    if (Pct(40)) planState = 6;
    else if (Pct(40) && ab < kNarrowBearing) planState = 11;
    else if (Pct(33)) planState = 8;
    else if (Pct(40) && ab < kQuarterBearing) planState = 7;
    else planState = 10;
  } else if (d2 < 20.0f) {
    // With the target well in front, state 6 gets 50 per cent, state 7 gets 25 and state 8 gets
    // 6.25; the remaining 18.75 is split between 10 and 9 at one to three. A target outside the
    // narrow bearing passes state 7's share down.
    if (Pct(50)) planState = 6;
    else if (Pct(50) && ab < kNarrowBearing) planState = 7;
    else if (Pct(25)) planState = 8;
    else planState = Pct(25) ? 10 : 9;
  } else if (d2 < 45.0f) {
    if (Pct(40)) planState = 11;
    else if (Pct(40) && ab < kNarrowBearing) planState = 7;
    else if (Pct(40)) planState = 5;
    else if (Pct(33)) planState = 6;
    else planState = Pct(25) ? 8 : 10;
  } else if (d2 < 384.0f) {
    // The shares work out as 60 per cent for state 5, 20 for 11, 8 for 7, 3 for 8 and 9 for 10.
    if (Pct(60)) planState = 5;
    else if (Pct(50)) planState = 11;
    else if (Pct(40)) planState = 7;
    else planState = Pct(25) ? 8 : 10;
  } else {
    // Beyond 384 the boss jumps in 20 + 16 = 36 per cent of the draws and otherwise closes in.
    if (Pct(20)) planState = 8;
    else if (Pct(20)) planState = 10;
    else ApproachOrTurn(60, 70.0f);
  }
  // A branch that only set a rest has chosen no state yet and gets a move or a turn here, so the
  // state never stays 0.
  if (planState == 0) ApproachOrTurn(60, 70.0f);
  lastHpPercent = hp;
}

// State 4 makes RunState return to a decision on its next run. The boss walks when the target is
// beyond the squared distance and otherwise turns toward it for the same number of ticks.
void CMonsB002::ApproachOrTurn(int32_t ticks, float distSq) {
  planState = 4;
  if (ruleTargetDistSqXY > distSq) {
    thinkState.order.code = 1;
    thinkState.order.timer = static_cast<uint32_t>(ticks);
    thinkState.facingTimer = static_cast<uint32_t>(ticks);
    thinkState.facingMode = kFacingFree;
  } else {
    TurnToTarget(-180.0f, 180.0f, ticks);
  }
}

// A negative rest asks for a drawn one: 8 to 23 at tier 2, and half as much again for the double
// strike of kind 3. A kind outside 0 to 3 queues nothing but still sets the rest.
int32_t CMonsB002::ChooseStrike(int32_t kind, int32_t rest) {
  if (rest < 0) {
    rest = (crt::rand() & 15) + (3 - difficultyTier) * 8;
    if (kind == 3) rest += rest / 2;
  }
  const float d2 = ruleTargetDistSqXY;
  switch (kind) {
    case 0: {
      int32_t e;
      // About a fifth of the draws ignore the distance, so the choice between the two strikes
      // cannot be read from range alone.
      if (Pct(10)) e = kAtk2;
      else if (Pct(10)) e = kAtk1;
      else if ((d2 > 35.0f && d2 < 200.0f) || (formStage != 0 && std::fabs(ruleTargetBearing) >= kSideBearing))
        e = kAtk2;
      else e = kAtk1;
      Queue(e);
      // In the last form a kAtk2 from this branch is followed by a second strike in a third of the
      // cases.
      if (formStage == 2 && e == kAtk2 && Pct(33)) Queue((crt::rand() & 1) != 0 ? kAtk1 : kAtk2);
      break;
    }
    case 1:
      Queue(kAtk1);
      break;
    case 2:
      Queue(kAtk2);
      break;
    case 3:
      Queue(kAtk2);
      Queue(kAtk2);
      break;
    default:
      break;
  }
  SetRestAfterQueue(rest);
  return 1;
}

// Works out the push for a jump, keeps it in jumpVector for Think and queues the clip that suits
// where it lands. Kind 0 aims at the target, kind 1 goes backward and kind 2 aims 10 units past
// the target.
void CMonsB002::JumpAttack(int32_t kind, int32_t rest) {
  const int32_t tier = difficultyTier;
  if (rest < 0) rest = (crt::rand() & 15) + (5 - tier) * 8;
  // The strength limit rises with the tier: 5.5 at tier 0, 10 at tier 1 and 23.5 at tier 2. The
  // outer max matters for negative tiers, where the product turns negative.
  const float most = std::max(0.0f, static_cast<float>(std::abs(tier) * tier) * 4.5f + 5.5f);
  const float yaw = motion.yaw + kPi;
  const float fx = std::sin(yaw);
  const float fy = std::cos(yaw);
  const float d = std::sqrt(std::max(ruleTargetDistSqXY, 0.0f));
  float s = 1.0f;
  // This is the inverse of reach below: a distance of 20 needs a strength of 10, and reach turns
  // 10 back into 20.
  if (kind == 0) s = (d / 40.0f) * (d / 40.0f) * 40.0f;
  else if (kind == 1) s = -3.5f;
  else if (kind == 2) s = ((d + 10.0f) / 40.0f) * ((d + 10.0f) / 40.0f) * 40.0f;
  s = std::min(s, most);
  const float len = std::sqrt(fx * fx + fy * fy);
  const float k = len > 0.0f ? s / len : 0.0f;
  jumpVector = Vec4{fx * k, fy * k, 0.0f, 0.0f};
  // Where the jump lands: each horizontal component eased as the push decays.
  auto reach = [](float c) { return std::copysign(40.0f * std::sqrt(std::fabs(c) / 40.0f), c); };
  Vec4 toTarget{};
  if (motion.target != nullptr) {
    const Vec4* at = motion.target->GetPos();
    toTarget = Vec4{at->x - motion.position.x, at->y - motion.position.y, 0.0f, 0.0f};
  }
  // The error runs from the landing point to the target. If it points the same way as the target,
  // the jump falls short and kAtk3 is used; a jump that reaches or passes the target uses kAtk14,
  // as does one without a target.
  const float ex = toTarget.x - reach(jumpVector.x);
  const float ey = toTarget.y - reach(jumpVector.y);
  Queue(ex * toTarget.x + ey * toTarget.y > 0.0f ? kAtk3 : kAtk14);
  SetRestAfterQueue(rest);
}

// Tracks broken feet, then moves variable 34 along: 0 to 1 when every foot is broken, 1 to 2 when
// the timer has run out, and 3 back to 0 with the feet restored.
void CMonsB002::UpdateFeet() {
  const int32_t hp = GetHpPercent();
  const int32_t tier = difficultyTier;
  int32_t broken = 0;
  for (FootRecord& f : feet) {
    if (f.part != nullptr && f.part->status.hp < 1.0f && f.broken == 0) {
      f.broken = 1;
      // The broken foot gets its health back but is guarded, so it cannot be broken again while
      // the others are still being worked on.
      RestoreFeet(static_cast<int32_t>(&f - feet), false);
      if (f.sparking == 0) {
        f.sparking = 1;
        PlayModelMotionAtFrame(f.node, "rapid", 0);
      }
    }
    if (f.sparking != 0 && WorkVariable(34) != 0) f.sparking = 0;
    if (f.part != nullptr) {
      // Health alone does not prove a foot whole, since a broken one is refilled at once; it must
      // be unguarded too. Clearing the mark before the count keeps freshly restored feet from
      // bringing the boss down again.
      if (f.part->status.hp >= 1.0f && (f.part->motion.stateBits & kProtectedBit) == 0 && f.broken != 0) {
        f.broken = 0;
        f.sparking = 0;
      } else if (f.broken != 0) {
        ++broken;
      }
    }
    const float t = f.phase + motion.globalTimer;
    if (t - f.last >= 10.0f) {
      f.last = t;
      if (status.hp >= 1.0f && f.sparking != 0) StartNodeEffect(this, kSparkEffect, f.vent);
    }
  }
  const int32_t v = WorkVariable(34);
  if (broken == kB002Feet && v == 0) {
    // At tier 2 the timer starts at 18 * 30 = 540, so a higher tier gets up sooner.
    bossTimer[0] = static_cast<float>((20 - tier) * 30);
    SetWorkVariable(34, 1);
    ChangeAnimation(motionTable[kSwoon].index, -1, 1);
    planState = 2;
    work.queueRestTimer = static_cast<float>((crt::rand() & 31) - tier * 16 + 40);
    return;
  }
  // At tier 2 this means 45 per cent health or less. It cuts the time on the ground short and
  // marks the first form for its change.
  const bool low = hp <= (tier + 7) * 5;
  if (v == 1) {
    if (bossTimer[0] != 0.0f && low) bossTimer[0] = 0.0f;
    if (bossTimer[0] == 0.0f) {
      SetWorkVariable(34, 2);
      if (low && formStage == 0) formStage = 1;
    }
  } else if (v == 3) {
    const int32_t m = formStage;
    SetWorkVariable(34, 0);
    // Foot 4 means all of them. They come back open to damage only in the first form; once a
    // change is due or done they stay guarded.
    RestoreFeet(4, m <= 0);
    work.queueRestTimer = 60.0f;
    if (formStage == 1) {
      ChangeAnimation(motionTable[kModeChange].index, -1, 1);
      formStage = 2;
      // The feet were restored guarded, so the test in the loop above would not clear these marks,
      // and the full count would bring the boss down again on the next call.
      for (FootRecord& f : feet) f.broken = f.sparking = 0;
    }
  }
}

// Sets up one foot, or every foot for the value 4, again from its definition with full health.
// Protect comes last so that its guard settings are the ones that stand.
void CMonsB002::RestoreFeet(int32_t foot, bool exposed) {
  for (int32_t i = 0; i < kB002Feet; ++i) {
    if (foot != 4 && foot != i) continue;
    CCharMgr* part = feet[i].part;
    if (part == nullptr) continue;
    SASet* def = nullptr;
    if (objectSetTable != nullptr) objectSetTable->GetSASet(motion.objectSetIndex, feet[i].partIndex, &def);
    if (def != nullptr) SetupPart(part, def);
    part->status.hp = part->status.maxHp;
    float defence = status.defence;
    // The first parameter is a percentage of the boss's defence: 50 with a defence of 200 gives
    // 100. A 0 leaves the defence unscaled.
    if (def != nullptr && def->params[0] != 0) defence *= static_cast<float>(def->params[0]) * 0.01f;
    Protect(part, exposed, defence);
  }
}

// The lid follows the clip its node shows: any name beginning with "open" exposes part 4, and
// anything else, including no clip, guards it. Without force the flags are written only when the
// lid changes.
void CMonsB002::UpdateLid(bool force) {
  const bool open = std::strncmp(NodeClipName(*this, lidNode), "open", 4) == 0;
  CCharMgr* lid = GetPart(4);
  if (open && (force || lidOpen == 0)) {
    SetPartNoReaction(4, 1);
    if (lid != nullptr) Protect(lid, true, status.defence);
    lidOpen = 1;
  } else if (!open && (force || lidOpen == 1)) {
    SetPartNoReaction(4, 0);
    if (lid != nullptr) Protect(lid, false, status.defence);
    lidOpen = 0;
  }
}

// Picks one preset by priority, from death and the time on the ground through single attacks down
// to plain distance, then applies it and eases one step. CBossC_Camera::Update must follow to push
// the result.
void CMonsB002::UpdateCamera() {
  CGame* game = GetGame();
  CCharMgr* player = game != nullptr ? game->ControlledCharacter : nullptr;
  float c2 = 0.0f;
  if (player != nullptr) {
    const Vec4* p = player->GetPos();
    const float dx = p->x - motion.position.x;
    const float dy = p->y - motion.position.y;
    c2 = dx * dx + dy * dy;
  }
  const int32_t now = GetAnimation(-1);
  const int32_t process = layers[0].label;
  int32_t preset;
  if (status.hp < 1.0f) {
    preset = 12;
  } else if ((swoonContinueMotion >= 0 && now == swoonContinueMotion) || Playing(kAtk7) || Playing(kAtk8) ||
             Playing(kAtk9)) {
    preset = 11;
  } else if (WorkVariable(34) == 1) {
    preset = 5;
  } else if (Playing(kModeChange) && process > 0) {
    preset = process == 1 ? 8 : process == 2 ? 9 : 10;
  } else if ((Playing(kAtk3) || Playing(kAtk14)) && motion.verticalSpeed >= 0.0f && motion.grounded == 0) {
    preset = c2 < 55.0f ? 4 : 3;
  } else if (Playing(kAtk5)) {
    preset = 5;
  } else if (Playing(kAtk6) && process > 0) {
    preset = process == 1 && formStage != 0 ? 6 : process == 2 && formStage != 0 ? 7 : 5;
  } else {
    // Near and far with a dead band: back to far only beyond 70, near below 55.
    const int32_t p = cameraPreset;
    // At a squared distance of 60 both near and far stay as they are, while a view coming from any
    // other preset goes to far. This keeps a player at the border from flipping the camera back
    // and forth.
    preset = p;
    if (p == 2 || c2 >= 55.0f) {
      if (p != 1 && (c2 > 70.0f || p != 2)) preset = 1;
    } else {
      preset = 2;
    }
  }
  if (player != nullptr) {
    const Vec4* p = player->GetPos();
    // The height is the boss's, so a jumping player does not make the view bob.
    lookAt = Vec4{p->x, p->y, motion.position.z, p->w};
  }
  ApplyCameraPreset(preset);
  Advance();
}

void CMonsB002::ApplyCameraPreset(int32_t preset) {
  // Presets are applied once, on change. Applying one again every tick would keep resetting the
  // hold and the state.
  if (preset == cameraPreset) return;
  struct Row {
    float t[5];
    float rate;
    int32_t mode, hold;  // hold -1 leaves it
    uint8_t orbit, extra;
  };
  static constexpr float k30 = 1.0f / 30.0f, k45 = 1.0f / 45.0f, k15 = 1.0f / 15.0f;
  // Rows are indexed by preset. Row 0 is a filler, and row 9 is empty because that preset is
  // handled separately below.
  static constexpr Row kRows[13] = {
      {},
      {{16.0f, 36 * kDeg, 4.0f, 0.0f, 8 * kDeg}, k30, 1, -1, 1, 1},
      {{12.0f, 36 * kDeg, 2.25f, 0.0f, 2 * kDeg}, k45, 1, -1, 1, 1},
      {{16.0f, 36 * kDeg, 4.0f, 0.0f, 6 * kDeg}, k15, 1, -1, 1, 1},
      {{18.0f, 36 * kDeg, 4.0f, 0.0f, 6 * kDeg}, k15, 1, -1, 1, 1},
      {{18.0f, 38 * kDeg, 4.0f, 0.0f, 8 * kDeg}, k30, 1, -1, 1, 1},
      {{18.0f, 36 * kDeg, 4.0f, 0.0f, 4 * kDeg}, 1.0f, 2, 30, 1, 0},
      {{16.0f, 36 * kDeg, 4.0f, 0.0f, 2 * kDeg}, 1.0f, 1, 60, 1, 1},
      {{16.0f, 36 * kDeg, 6.5f, 0.0f, 0.0f}, 1.0f, 2, 0, 0, 0},
      {},
      {{22.0f, 36 * kDeg, 6.0f, 0.0f, 8 * kDeg}, 1.0f, 1, 56, 1, 0},
      {{12.0f, 36 * kDeg, 2.5f, 0.0f, 10 * kDeg}, k45, 1, -1, 1, 1},
      {{16.0f, 28 * kDeg, 3.0f, 0.0f, 4 * kDeg}, 1.0f, 1, 20, 1, 0},
  };
  // Preset 9 changes only two channels, over 90 steps of 1, and keeps the mode, direction and
  // flags of the preset before it.
  if (preset == 9) {
    target[1] = 31 * kDeg;
    target[2] = 6.0f;
    rate = 1.0f / 90.0f;
    hold = 0;
  } else if (preset >= 1 && preset <= 12) {
    const Row& r = kRows[preset];
    for (int32_t c = 0; c < kBossCameraChannels; ++c) target[c] = r.t[c];
    if (preset == 2 && formStage != 0) {
      target[0] = 14.0f;
      target[2] = 3.0f;
    }
    if (preset == 8) {
      // Turns the view by the target's bearing, at most 22.5 degrees to either side. The preset's
      // rate of 1 makes this a cut, which the crossfade softens.
      target[3] = -motion.yaw - std::clamp(ruleTargetBearing, -22.5f * kDeg, 22.5f * kDeg);
      CGame* game = GetGame();
      if (game != nullptr && game->kernel != nullptr) game->kernel->ScreenCrossfadeStart(20);
    }
    rate = r.rate;
    mode = r.mode;
    if (r.hold >= 0) hold = r.hold;
    orbitOn = r.orbit;
    extraOn = r.extra;
    // The death view is pushed once and the camera block then stays off; any other preset here
    // starts in the holding state.
    state = preset == 12 ? 2 : 0;
  }
  SetTargets();
  cameraPreset = preset;
}

// Keeps a game state bit set for as long as the form change plays, clearing it when another motion
// takes over. If the motion was not found, its negative index must not be compared.
void CMonsB002::OnMotionChanged(int32_t newIndex, int32_t oldIndex) {
  const int32_t change = motionTable[kModeChange].index;
  CGame* game = GetGame();
  if (game == nullptr || change < 0) return;
  if (newIndex == change) {
    game->EventStateBits |= kModeChangeStateBit;
    CCharMgr* party[4];
    GetEngagedParty(party);
    for (CCharMgr* c : party) {
      if (c == nullptr) continue;
      const char* name = c->GetAnimationName(-1);
      // Party members caught running or walking are put into their wait; the prefix test also
      // takes in longer names that begin the same way.
      if (name != nullptr && (std::strncmp(name, "ANI_RUN", 7) == 0 || std::strncmp(name, "ANI_WALK", 8) == 0))
        c->ChangeAnimationByName("ANI_WAIT", -1, 1);
    }
  } else if (oldIndex == change) {
    game->EventStateBits &= ~kModeChangeStateBit;
  }
}

// The camera and the upper body are handled before the base update, and only once the boss is
// activated.
int CMonsB002::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  if (work.activated != 0) {
    UpdateCamera();
    CBossC_Camera::Update(this, 1.5f, 0.0f, 6.283186f, 20.0f, 3.0f);
    // Outside the aimed attack the upper body swings back to the front; during it, the target and
    // speed set by Think are left alone.
    if (!(planState == 11 && Playing(kAtk5))) {
      upperBodyRotator.y.target = 0.0f;
      upperBodyRotator.y.speed = 0.05f;
    }
    upperBodyRotator.Update();
  }
  return CBossSAI_C::Update(think, lastTick, alwaysActive);
}

int CMonsB002::ProcessDeath(int32_t think) {
  // The death view has to be chosen before the death timer starts, because the camera refuses to
  // push once the timer is above 0.
  if (motion.deathTimer <= 0.0f && cameraPreset != 12) ApplyCameraPreset(12);
  return CBossSAI_C::ProcessDeath(think);
}

int CMonsB002::Draw(void* renderContext, CTexMgr* texMgr, int32_t flags) {
  if (work.activated != 0 && motion.drawn == 1 && (motion.stateBits & 0x4) == 0) {
    // Sparking feet are tinted to at least 0.6 in the first colour component; max leaves a
    // stronger tint from elsewhere in place.
    for (FootRecord& f : feet)
      if (f.sparking != 0 && f.node != nullptr) f.node->m_coladd.x = std::max(f.node->m_coladd.x, 0.6f);
  }
  return CCharMgr::Draw(renderContext, texMgr, flags);
}
