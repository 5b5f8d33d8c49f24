/*
 * A boss that bites party members, holds them at its jaw and later throws them out poisoned, and
 * that also pulls in and eats its own helpers. PlanActions walks planState from Choose through a
 * turn towards the target to the action, and returnState leads back to Choose or to the next leg
 * of a combo. The mouth runs beside the plan: the plan starts a bite or a spit, OnHitVictim
 * records who was caught, and UpdateMouth holds and releases them. Update runs the mouth, and for
 * the main boss the camera and helpers, before the base update. Both state machines share the
 * counters in bossWork and bossTimer.
 */
#include "enemy/boss2/mons_b052.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "chardef/object_set.h"
#include "enemy/boss2/boss_kit.h"
#include "field/camera_system.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"

namespace {

constexpr uint32_t kMainBossCode = 0x100094;
constexpr uint32_t kMonsterKind = 4;
constexpr float kPi = 3.14159265f;
// Limits on the squared distance ruleTargetDistSqXY: 17 is about 4.1 units and 260 about 16.1.
constexpr float kNearSq = 17.0f;
constexpr float kReachSq = 260.0f;
constexpr float kOutOfTheWay = -100000.0f;
// The halt time written to a held member each time HoldCaptured runs. Choose counts a member whose
// halt timer is not zero as unable to fight.
constexpr float kHeld = 3.0f;
constexpr uint16_t kPoisonImmuneBit = 0x4;

constexpr BossMotionName kMotions[kB052Motions] = {{"ANI_WAIT", 44}, {"ANI_ATK1", 1}, {"ANI_ATK1B", 1}, {"ANI_UNI1", 25},
                            {"ANI_ATK2", 2},  {"ANI_ATK3", 3}, {"ANI_ATK4", 4},  {"ANI_ATK5", 5}};

// These values index motionTable, which is filled from kMotions, so the two lists must keep the
// same order.
enum Entry : int32_t { kWait, kAtk1, kAtk1B, kUni1, kAtk2, kAtk3, kAtk4, kAtk5 };

// The arena points a helper is called to; the last two repeat the third and
// second.
constexpr Vec4 kSummonPoints[kB052Helpers] = {{13.0f, 4.0f, 0.0f, 1.0f},  {10.0f, 20.0f, 0.0f, 1.0f},
                                              {-9.0f, 19.0f, 0.0f, 1.0f}, {-12.0f, 4.0f, 0.0f, 1.0f},
                                              {-9.0f, 19.0f, 0.0f, 1.0f}, {10.0f, 20.0f, 0.0f, 1.0f}};

// Hold offsets from the jaw point, by capture order.
constexpr Vec4 kHoldOffsets[kB052Captured] = {
    {-0.5f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.2f, 0.0f}, {0.0f, 0.0f, -0.2f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};

CCharMgr* Controlled() {
  CGame* game = GetGame();
  return game != nullptr ? game->ControlledCharacter : nullptr;
}

// Matches parts of the name and respects case, so "DEAD" also matches a longer name that contains
// it. A character without a name matches nothing.
bool NameContains(CCharMgr* c, std::initializer_list<const char*> words) {
  const char* name = c->GetAnimationName(-1);
  if (name == nullptr) return false;
  for (const char* w : words)
    if (std::strstr(name, w) != nullptr) return true;
  return false;
}

// Height counts here, and the result stays squared: a limit of 100 means ten units.
float DistSq3(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// AISetup keeps the returned pointer, and JawPoint and FootPoint read through it on each later
// call to get the current position of the bone, so it relies on the node staying in place.
const float* TranslationOf(ModelNode* model, const char* name) {
  ModelNode* node = model != nullptr ? FindModelNode(model, name, 0) : nullptr;
  return node != nullptr ? node->m_world.GetTranslationPtr() : nullptr;
}

void SetScriptValues(CCharMgr* c) {
  ScriptValue v{};
  v.SetInt(0);
  for (int32_t n = 33; n <= 36; ++n) c->SetInfo(&v, n);
  v.SetFloat(0.0f);
  for (int32_t n = 29; n <= 32; ++n) c->SetInfo(&v, n);
}

// Only the first count slots are searched. An empty slot within them matches a null c, so callers
// that walk a party test for null first.
bool InList(CCharMgr* const (&list)[4], int32_t count, CCharMgr* c) {
  return std::find(list, list + count, c) != list + count;
}

// Returned by reference because callers both test and write the timer.
float& HoldTimer(CCharMgr* c) { return c->motion.ailments.timers[kAilmentHalt]; }

}  // namespace

// ---- set-up --------------------------------------------------------------

void CMonsB052::AISetup() {
  mainBoss = static_cast<uint32_t>(typeCode) == kMainBossCode ? 1 : 0;
  // Taken before the base set-up and put back after it when this is not the main boss, so that
  // such a boss keeps the scale and immunity it came with.
  const float scaleH = motion.modelScaleH;
  const float scaleV = motion.modelScaleV;
  const uint16_t immunity = ailmentImmuneMask;
  CBossSAI_C::AISetup();
  if (mainBoss) {
    CBossC_Camera::Reset();
  } else {
    motion.modelScaleH = scaleH;
    motion.modelScaleV = scaleV;
    ailmentImmuneMask = immunity;
  }
  CGame* game = GetGame();
  if (mainBoss && game != nullptr) game->bossBarCount = 0;
  cameraPreset = 0;
  planState = kOpening;
  returnState = kChoose;
  comboFirst = comboSecond = 0;
  restOverride = -1;
  waitRequest = 0;
  waitEnd = 0;
  stateAfterWait = kChoose;
  waitSpeed = 1.0f;
  SetScriptValues(this);
  mouth = kMouthEmpty;
  mouthRest = 0;
  strikeChoice = 2;
  FillMotionTable(motionTable, kMotions, kB052Motions);
  swoonMotion = FindMotion(this, "ANI_SWOON");
  if (mainBoss) {
    lookRingIndex = lookRingCount = 0;
    orbitWord = 1;
    tilt = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    // The preset must come before Snap, since it is what fills in the camera targets.
    SetCameraPreset(1, 0, 1);
    Snap();
  }
  hold = 60;
  state = 0;
  onHitHook = &CMonsB052::OnHitHook;
  // Gives UpdateCameraTarget a ground height to compare with on its first call.
  if (CCharMgr* leader = Controlled()) referenceGround = leader->motion.lastGroundPoint;
  for (B052Helper& h : helpers) h = {nullptr, -1, -1, -1};
  if (mainBoss) {
    summon.Setup(this, kB052HelperCode, kB052Helpers, -1, -1, 0.0f);
    // The summon may have room for fewer than kB052Helpers, so loops over its records stop at the
    // smaller of the two.
    for (int32_t k = 0; k < std::min(summon.capacity, kB052Helpers); ++k) {
      CMonster* m = summon.records[k].monster;
      if (m != nullptr)
        helpers[k] = {m, FindMotion(m, "ANI_UNI3"), FindMotion(m, "ANI_UNI3_2"), FindMotion(m, "ANI_UNI3_3")};
    }
  }
  for (CCharMgr*& c : captured) c = nullptr;
  capturedCount = 0;
  // HoldCaptured finds swapped-in members by comparing with this snapshot, so it has to be filled
  // before the first hold.
  GetActiveParty(partySnapshot);
  jawPoint = TranslationOf(motion.model, "Bone_ago");
  pouchNode = motion.model != nullptr ? FindModelNode(motion.model, "Bone_agofukuro", 0) : nullptr;
  footPoint = mainBoss ? TranslationOf(motion.model, "Bone_Rfoot2") : nullptr;
}

// A model without the jaw or foot node holds and pulls at the boss itself.
Vec4 CMonsB052::JawPoint() {
  return jawPoint != nullptr ? Vec4{jawPoint[0], jawPoint[1], jawPoint[2], 1.0f} : motion.position;
}

Vec4 CMonsB052::FootPoint() {
  return footPoint != nullptr ? Vec4{footPoint[0], footPoint[1], footPoint[2], 1.0f} : motion.position;
}

// ---- update --------------------------------------------------------------

int CMonsB052::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  if (work.activated) {
    if (mainBoss) {
      UpdateCameraTarget();
      // The tilt eases towards 0.349066 radians (20 degrees) while the orbit is on and back to 0
      // while it is off. orbitOn is forced to 1 across the camera update so that the tilt still
      // easing out goes on being applied, and is then put back.
      const bool wasOn = orbitOn != 0;
      const float goal = wasOn ? 0.349066f : 0.0f;
      orbitOn = 1;
      tilt.rate = rate;
      StepEased(tilt.start, tilt.end, tilt.output, tilt.position, tilt.rate, goal);
      CBossC_Camera::Update(this, 1.5f, -tilt.output, 0.5f * tilt.output, 12.0f, 3.0f);
      if (!wasOn) orbitOn = 0;
      UpdateHelpers();
    }
    UpdateMouth();
  }
  return CBossSAI_C::Update(think, lastTick, alwaysActive);
}

// PlanActions only starts the eating of a helper; its stages advance here, one step per call.
int CMonsB052::Think() {
  if (planState == kEatHelper) EatHelperStep();
  swoonFlag = motion.stunTimers[0] != 0.0f ? 1 : 0;
  return 1;
}

// ---- plan ----------------------------------------------------------------

int32_t CMonsB052::AttackRest() const { return RestOrDraw(restOverride, 7, (3 - difficultyTier) * 10); }

// The sign test keeps a table entry with a negative index from matching a negative animation
// number.
bool CMonsB052::Playing(int32_t entry) {
  const int32_t index = motionTable[entry].index;
  return index >= 0 && GetAnimation(-1) == index;
}

// Sends the plan through kTurnWait once and back to the same state. bossWork[1] marks the turn as
// done, so whatever enters an attack state must have set it to 0. With waitRequest at 0 the old
// waitEnd stands; once that has passed, the turn takes a single call. The caller must return when
// this is true.
bool CMonsB052::TurnFirst() {
  if (bossWork[1] != 0) return false;
  waitRequest = 0;
  stateAfterWait = planState;
  bossWork[1] = 1;
  waitSpeed = 1.0f;
  planState = kTurnWait;
  return true;
}

// returnState decides what follows: kChoose after a single action, or the combo state itself,
// which then picks its next leg. Clearing restOverride limits a combo's zero rest to one leg.
void CMonsB052::Finish() {
  ++bossWork[2];
  restOverride = -1;
  planState = returnState;
}

void CMonsB052::PlanActions() {
  if (planState != kTurnWait) motion.speedFactor = 1.0f;
  // Entering a state runs its action in the same call; each pass enters one.
  for (int32_t pass = 0; pass < 8; ++pass) {
    // A combo choice takes several passes in one call: kChoose to kEatCombo to kSwallow, which
    // then returns for its turn.
    const int32_t before = planState;
    switch (planState) {
      // Returning here puts the new choice off to the next call, so a choice that found nothing to
      // do cannot spin through the remaining passes.
      case kIdle:
      case kRechoose:
        planState = kChoose;
        return;
      case kOpening:
        waitRequest = mainBoss ? 90 : 30;
        stateAfterWait = kChoose;
        waitSpeed = 1.0f;
        planState = kTurnWait;
        return;
      case kChoose:
        Choose();
        break;
      case kTurnWait: {
        const uint32_t now = thinkState.updateCounter;
        // The request is turned into an end time once and then cleared, or the wait would be
        // extended on each call. A request of 90 at counter 1000 ends at 1090.
        if (waitRequest != 0) {
          waitEnd = now + static_cast<uint32_t>(waitRequest);
          waitRequest = 0;
        }
        motion.speedFactor = waitSpeed;
        TurnToTarget(-180.0f, 180.0f, 45 + (crt::rand() & 7));
        if (now >= waitEnd) planState = stateAfterWait;
        return;
      }
      case kSwallow: {
        if (TurnFirst()) return;
        // With the mouth already in use the bite is skipped, but the state still finishes. The
        // rest is also kept in mouthRest because UpdateMouth sets it again when the bite changes
        // into the holding motion.
        if (mouth == kMouthEmpty) {
          const int32_t r = AttackRest();
          mouthRest = r;
          ChangeAnimation(motionTable[kAtk1].index, -1, 1);
          mouth = kMouthOpen;
          work.queueRestTimer = static_cast<float>(r);
        }
        Finish();
        return;
      }
      // There is no turn first. Setting kMouthReleasing hands the rest to UpdateMouth, which lets
      // the members go once the motion reaches label 1.
      case kSpit: {
        const int32_t r = RestOrDraw(restOverride, 3, (3 - difficultyTier) * 5);
        mouthRest = r;
        ChangeAnimation(motionTable[kUni1].index, -1, 1);
        mouth = kMouthReleasing;
        work.queueRestTimer = static_cast<float>(r);
        Finish();
        return;
      }
      case kStrike:
      case kAttack4: {
        if (TurnFirst()) return;
        int32_t entry = kAtk4;
        if (planState == kStrike) {
          // strikeChoice 1 forces the near attack and 0 the far one; 2 decides by the distance
          // now, after the turn, so a target that moved meanwhile gets the fitting attack.
          const bool nearOne = strikeChoice == 1 || (strikeChoice == 2 && ruleTargetDistSqXY <= kNearSq);
          entry = nearOne ? kAtk3 : kAtk2;
        }
        const int32_t r = AttackRest();
        // A full queue drops the attack; the plan goes on as if queued.
        PushAction(static_cast<uint8_t>(motionTable[entry].opcode), 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
        work.restAfterQueue = static_cast<float>(r);
        Finish();
        return;
      }
      case kEatHelper:
        if (TurnFirst()) return;
        // bossWork[1] is both the turn mark and the stage of EatHelperStep: 1 means turned, 10 and
        // up means eating. Without this test each call would send the stage back to 10.
        if (bossWork[1] >= 10) return;
        eatRest = AttackRest();
        bossWork[1] = 10;
        return;
      case kEatCombo: {
        // Up to two helpers within ten units are eaten without rest, coming back here through
        // returnState after each. The last leg is a bite, or a strike if the mouth is in use; it
        // sets returnState to kChoose and has its rest drawn as usual, since restOverride is back
        // at -1.
        returnState = kEatCombo;
        int32_t next;
        if (bossWork[0] < 2 && NearestHelperDistSq() <= 100.0f) {
          next = kEatHelper;
          restOverride = 0;
        } else {
          next = mouth == kMouthEmpty ? kSwallow : kStrike;
          if (next == kStrike) strikeChoice = 2;
          returnState = kChoose;
        }
        ++bossWork[0];
        // Lets the next leg turn again, and lets a second helper start from the first stage
        // instead of the last one reached.
        bossWork[1] = 0;
        planState = next;
        break;
      }
      case kAttack4Twice: {
        // bossWork[0] counts the legs: 0 runs comboFirst without rest, 1 runs comboSecond with a
        // drawn rest, and the third visit goes to kIdle, from where Choose resets everything.
        returnState = kAttack4Twice;
        int32_t next = kIdle;
        if (bossWork[0] == 0) {
          next = comboFirst;
          restOverride = 0;
        } else if (bossWork[0] == 1) {
          next = comboSecond;
        }
        bossWork[1] = 0;
        ++bossWork[0];
        planState = next;
        break;
      }
      default:
        waitRequest = 0;
        stateAfterWait = kChoose;
        waitSpeed = 1.0f;
        planState = kTurnWait;
        return;
    }
    if (planState == before && before != kChoose) return;
  }
}

// Clears whatever the last action or combo left in the work values before anything is picked,
// since the attack states and combos count on starting from 0. Spitting out held members comes
// before the rules.
void CMonsB052::Choose() {
  ClearActions();
  planState = kIdle;
  bossWork[1] = 0;
  bossWork[0] = 0;
  stateAfterWait = kChoose;
  returnState = kChoose;
  restOverride = -1;
  SetScriptValues(this);
  const int32_t hp = GetHpPercent();
  const float damage = totalDamage;
  // Escape watch: with nobody free to fight, the next choice spits.
  GameMain* scene = GetGameMain();
  CGame* game = GetGame();
  if (bossTimer[2] > 0.0f && scene != nullptr && game != nullptr) {
    CCharMgr* party[4];
    const int32_t count = GetEngagedParty(party);
    int32_t free = 0;
    for (int32_t i = 0; i < count; ++i)
      if (party[i]->GetParam(2) >= 1.0f && HoldTimer(party[i]) == 0.0f) ++free;
    if (free == 0) bossTimer[2] = 0.0f;
  }
  // Zeroing bossTimer[2] above makes this test pass whatever the damage. Otherwise damage taken
  // since the catch brings the spit nearer: with the timer at 400, a total of 400 is enough.
  if (mouth == kMouthHolding && bossTimer[2] <= damage) {
    bossTimer[2] = 0.0f;
    lastHpPercent = hp;
    planState = kSpit;
    return;
  }
  ChooseByRules(hp);
  lastHpPercent = hp;
}

// Tries its rules from top to bottom, and the first that succeeds wins. With 80 per cent health, a
// squared distance of 100 and a bearing of 1.0, the first two blocks are passed over and the third
// decides between eating, biting, attack 4 and a strike.
void CMonsB052::ChooseByRules(int32_t hp) {
  const float d = ruleTargetDistSqXY;
  const float a = std::fabs(ruleTargetBearing);
  auto helperWithin = [this](float limit) { return NearestHelperDistSq() <= limit; };
  auto strike = [this](int32_t choice) {
    strikeChoice = choice;
    planState = kStrike;
  };
  // Each draw is made in the written order; a condition after a draw is
  // read only once the draw succeeded.
  if (hp <= 50 && d <= kReachSq && a < kPi / 2) {
    if (RollPercent(50) && helperWithin(100.0f)) {
      planState = kEatCombo;
      return;
    }
    if (RollPercent(20)) {
      comboFirst = comboSecond = kAttack4;
      planState = kAttack4Twice;
      return;
    }
  }
  if (d <= kNearSq) {
    if (RollPercent(25)) {
      planState = kAttack4;
      return;
    }
    if (RollPercent(20)) {
      strike(1);
      return;
    }
  }
  if (d <= kReachSq && a < kPi / 2) {
    if (RollPercent(50) && helperWithin(50.0f)) planState = kEatHelper;
    else if (RollPercent(50) && mouth == kMouthEmpty) planState = kSwallow;
    else if (RollPercent(50)) planState = kAttack4;
    else strike(2);
    return;
  }
  // Reached only when the target is a quarter turn or more off the facing, because the block above
  // returns for everything within reach in front.
  if (d <= kReachSq) {
    if (d <= kNearSq && RollPercent(50)) {
      strike(1);
      return;
    }
    if (RollPercent(50)) {
      planState = kAttack4;
      return;
    }
  }
  if (d > kReachSq && a < kPi / 4) {
    if (RollPercent(50) && helperWithin(50.0f)) {
      planState = kEatHelper;
      return;
    }
    if (RollPercent(30)) {
      strike(0);
      return;
    }
    if (RollPercent(30)) {
      planState = kAttack4;
      return;
    }
  }
  // No rule matched or every draw failed. The boss is given an order for 30, or just a turn if the
  // target is near, and the choice is made again on the next call.
  planState = kRechoose;
  if (d > kNearSq) {
    thinkState.order.code = 1;
    thinkState.order.timer = 30;
    thinkState.facingMode = kFacingFree;
    thinkState.facingTimer = 30;
  } else {
    TurnToTarget(-180.0f, 180.0f, 30);
  }
}

// Gives FLT_MAX when there is no helper to count, so each distance test against it fails. Measured
// from the boss's position, while EatHelperStep measures from the foot and also takes stunned
// helpers, so the two can disagree about a helper.
float CMonsB052::NearestHelperDistSq() {
  float best = FLT_MAX;
  if (!mainBoss || summon.records == nullptr) return best;
  for (int32_t k = 0; k < std::min(summon.capacity, kB052Helpers); ++k) {
    CMonster* m = summon.records[k].monster;
    if (m != nullptr && m->GetParam(2) >= 2.0f) best = std::min(best, DistSq3(motion.position, m->motion.position));
  }
  return best;
}

// ---- mouth ---------------------------------------------------------------

void CMonsB052::OnHitHook(CCharMgr* boss, CCharMgr* victim) {
  // The hook is handed the base type; a character that is not this boss is ignored.
  if (auto* self = dynamic_cast<CMonsB052*>(boss)) self->OnHitVictim(victim);
}

// A hit has two special meanings. During kEatHelper it makes a struck helper play its own
// reaction, and no member is caught. Otherwise it catches a member, but only while the mouth is
// open and the bite is at label 1.
void CMonsB052::OnHitVictim(CCharMgr* victim) {
  if (victim == nullptr) return;
  if (mainBoss && planState == kEatHelper) {
    if (victim->kind == kMonsterKind && static_cast<uint32_t>(victim->typeCode) == kB052HelperCode &&
        victim->GetParam(2) >= 1.0f && !NameContains(victim, {"DEAD", "SWOON"}))
      victim->ChangeAnimationByName("ANI_UNI1", -1, 1);
    return;
  }
  // A member struck twice by one bite is caught once.
  if (mouth != kMouthOpen || layers[0].label != 1 || victim->GetParam(2) < 1.0f ||
      capturedCount >= kB052Captured || InList(captured, capturedCount, victim))
    return;
  // The place in this list also picks the row of kHoldOffsets, so the list must not grow past
  // kB052Captured.
  captured[capturedCount++] = victim;
  victim->ResetMoveState(1);
  HoldTimer(victim) = kHeld;
}

void CMonsB052::UpdateMouth() {
  const int32_t process = layers[0].label;
  // A boss that is downed, stunned or dead lets go at once: ANI_UNI1 is not playing then, so the
  // switch below takes the release branch in this same call, with the weaker push.
  if ((mouth == kMouthOpen || mouth == kMouthHolding) && NameContains(this, {"DEAD", "KNOCKDOWN", "SWOON"})) {
    mouthRest = 0;
    mouth = kMouthReleasing;
    work.queueRestTimer = 0.0f;
  }
  switch (mouth) {
    case kMouthOpen:
      if (!Playing(kAtk1)) {
        // The bite motion is over or was cut short before it could turn into a hold.
        mouth = kMouthEmpty;
      } else if (process == 2 && capturedCount > 0) {
        ChangeAnimation(motionTable[kAtk1B].index, -1, 1);
        mouth = kMouthHolding;
        work.queueRestTimer = static_cast<float>(mouthRest);
        // Tier 0 gives 600 to 663 and tier 2 gives 900 to 963, so a higher tier holds its catch
        // longer against the same damage.
        bossTimer[2] = static_cast<float>((difficultyTier + 4) * 150 + (crt::rand() & 63));
        // Choose weighs totalDamage against bossTimer[2], so the count has to start from the
        // moment of the catch.
        hitCount = 0;
        sinceLastHit = largestDamage = totalDamage = lastDamage = 0.0f;
        HoldCaptured();
      }
      break;
    case kMouthHolding: {
      CCharMgr* leader = Controlled();
      for (int32_t i = 0; i < capturedCount; ++i) {
        // A held member is no use as a target, so the boss turns to the controlled character,
        // unless that is the one held.
        if (captured[i] == motion.target && captured[i] != leader) {
          motion.target = leader;
          break;
        }
      }
      HoldCaptured();
      break;
    }
    case kMouthReleasing:
      // The members stay at the jaw until the spit motion reaches label 1. If that motion is not
      // playing, they are dropped at once and the pouch is set back by hand.
      if (Playing(kUni1)) {
        if (process == 1) Release(3.0f);
        else HoldCaptured();
      } else {
        PlayModelMotionAtFrame(pouchNode, "eat_e", 0);
        if (GetParam(2) >= 1.0f) PlayModelMotionAtFrame(pouchNode, "default", 1);
        else PlayModelMotionAtFrame(pouchNode, "stop", 0);
        Release(1.25f);
      }
      break;
    default:
      break;
  }
  // Must come after HoldCaptured: taken earlier, it would already contain a member who has just
  // been swapped in, who would then not be recognised as new.
  GetActiveParty(partySnapshot);
}

void CMonsB052::HoldCaptured() {
  CCharMgr* party[4];
  GetActiveParty(party);
  const Vec4 jaw = JawPoint();
  for (int32_t i = 0; i < capturedCount; ++i) {
    CCharMgr* c = captured[i];
    if (!InList(party, 4, c)) {
      // Swapped out of the active party: put out of the way, and the member
      // new to the party since the last tick is held in its place.
      HoldTimer(c) = 0.0f;
      c->motion.position.x = kOutOfTheWay;
      for (CCharMgr* m : party) {
        // With B held and swapped for D, D is missing from the snapshot and takes B's slot. The
        // test against captured keeps two slots from taking the same newcomer when two are swapped
        // at once.
        if (m != nullptr && !InList(partySnapshot, 4, m) && !InList(captured, capturedCount, m)) {
          captured[i] = c = m;
          break;
        }
      }
    }
    // The offsets are added along the world axes and do not turn with the boss. The position is
    // written again on each call, so the members follow the jaw.
    const Vec4 at{jaw.x + kHoldOffsets[i].x, jaw.y + kHoldOffsets[i].y, jaw.z + kHoldOffsets[i].z, 1.0f};
    c->SetPosV(&at);
    HoldTimer(c) = kHeld;
  }
}

// Ends the hold for everyone and empties the mouth; with nobody caught it only resets the state.
void CMonsB052::Release(float push) {
  // Along the boss's facing: a yaw t faces (-sin t, -cos t).
  const float yaw = motion.yaw;
  // At yaw 0 a push of 3 gives (0, -3, 0).
  const Vec4 out{-push * std::sin(yaw), -push * std::cos(yaw), 0.0f, 0.0f};
  const GameMain* scene = GetGameMain();
  for (int32_t i = 0; i < capturedCount; ++i) {
    CCharMgr* c = captured[i];
    HoldTimer(c) = 0.0f;
    if ((c->ailmentImmuneMask & kPoisonImmuneBit) == 0) {
      // The member's armour lessens the poison as it does a hit's.
      const MemberBlock* block = scene != nullptr ? scene->MemberBlockOfChar(c) : nullptr;
      const float scale = block != nullptr ? scene->GetPoisonScale(block->equipIds[1]) : 1.0f;
      // From 1800 to 2699 before scaling; a scale of 0.5 makes it 900 to about 1350.
      c->motion.ailments.timers[kAilmentPoison] = static_cast<float>(1800 + crt::rand() % 900) * scale;
    }
    c->SetPushVector(out.x, out.y, out.z);
    c->ChangeAnimation(c->cachedAnims[kAnimKnockDownF], -1, 1);
    captured[i] = nullptr;
  }
  bossTimer[2] = 0.0f;
  capturedCount = 0;
  mouth = kMouthEmpty;
}

// ---- helpers -------------------------------------------------------------

void CMonsB052::EatHelperStep() {
  // Stage 10 picks a helper, 20 draws it in, 30 lasts as long as the eating motion, and 90 hands
  // back to the plan. Lower values do nothing, which leaves PlanActions time to turn first.
  switch (bossWork[1]) {
    case 10: {
      eatTarget = nullptr;
      float best = FLT_MAX;
      if (mainBoss && summon.records != nullptr) {
        const Vec4 foot = FootPoint();
        for (int32_t k = 0; k < std::min(summon.capacity, kB052Helpers); ++k) {
          CMonster* m = summon.records[k].monster;
          if (m == nullptr || !(m->GetParam(2) >= 2.0f || m->motion.stunTimers[0] > 0.0f)) continue;
          const float s = DistSq3(foot, m->motion.position);
          if (s < best) {
            best = s;
            eatTarget = m;
          }
        }
      }
      // The helper must be within about 12.2 units of the foot. If none is, eatRest becomes 0 so
      // that the boss goes straight on without resting for a meal it did not have.
      if (eatTarget != nullptr && best <= 150.0f) {
        bossTimer[1] = 30.0f;
        bossWork[1] = 20;
      } else {
        eatTarget = nullptr;
        eatRest = 0;
        bossWork[1] = 90;
      }
      return;
    }
    case 20: {
      if (eatTarget == nullptr) {
        bossWork[1] = 90;
        return;
      }
      const float s = DistSq3(FootPoint(), eatTarget->motion.position);
      // Closes in until the helper is within about 1.66 units or the time set in stage 10 runs
      // out, so a helper stuck on the way cannot hold up the plan. The eating motion starts in
      // either case.
      if (s > 2.75f && bossTimer[1] != 0.0f) {
        thinkState.order.code = 3;
        thinkState.order.timer = 1;
        thinkState.facingMode = kFacingTarget;
        thinkState.facingTimer = 1;
      } else {
        eatTarget->motion.yaw = motion.yaw;
        eatTarget->motion.targetYaw = motion.yaw;
        ChangeAnimation(motionTable[kAtk5].index, -1, 1);
        bossWork[1] = 30;
      }
      PullEatTarget(0.05f);
      return;
    }
    case 30:
      // While the motion is before label 1 the helper is still drawn in, at half the step.
      if (!Playing(kAtk5)) bossWork[1] = 90;
      else if (layers[0].label < 1 && eatTarget != nullptr) PullEatTarget(0.025f);
      return;
    case 90:
      // Does what Finish does, and also sets the rest, which was drawn before the eating began.
      ++bossWork[2];
      restOverride = -1;
      planState = returnState;
      work.queueRestTimer = static_cast<float>(eatRest);
      return;
    default:
      return;
  }
}

// Moves eatTarget, which must not be null, by a fixed step towards a point 1.75 units ahead of the
// foot. Half a turn is added because a yaw t faces (-sin t, -cos t): at yaw 0 the point lies at
// foot.y - 1.75. Height is left alone.
void CMonsB052::PullEatTarget(float step) {
  const Vec4 foot = FootPoint();
  const float yaw = motion.yaw + kPi;
  const Vec4 ahead{foot.x + 1.75f * std::sin(yaw), foot.y + 1.75f * std::cos(yaw), 0.0f, 0.0f};
  const float dx = ahead.x - eatTarget->motion.position.x;
  const float dy = ahead.y - eatTarget->motion.position.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  // A helper exactly on the point has no direction to move in, and the division below would fail.
  if (len <= 0.0f) return;
  AddPendingDisplacement(eatTarget, Vec4{dx / len * step, dy / len * step, 0.0f, 0.0f});
}

// Keeps helpers in step with summon.records by index: entries whose monster is gone are cleared
// before a new arrival is entered, so an empty entry means a free place to call to.
void CMonsB052::UpdateHelpers() {
  const int32_t capacity = std::min(summon.capacity, kB052Helpers);
  const int32_t appeared = summon.Update();
  CMonster* fresh = appeared >= 0 && appeared < capacity ? summon.records[appeared].monster : nullptr;
  for (int32_t k = 0; k < kB052Helpers; ++k) {
    if (helpers[k].monster != nullptr && (k >= capacity || summon.records[k].monster == nullptr))
      helpers[k] = {nullptr, -1, -1, -1};
  }
  if (fresh != nullptr) {
    helpers[appeared] = {fresh, FindMotion(fresh, "ANI_UNI3"), FindMotion(fresh, "ANI_UNI3_2"),
                         FindMotion(fresh, "ANI_UNI3_3")};
    // Facing the arena point (0, 10).
    const float dx = 0.0f - fresh->motion.position.x;
    const float dy = 10.0f - fresh->motion.position.y;
    // Both differences are negated to fit the yaw convention, in which yaw 0 looks along -y.
    fresh->motion.yaw = fresh->motion.targetYaw = CalcAngle2D(-dx, -dy);
    fresh->ChangeAnimation(helpers[appeared].uni3, -1, 1);
  }
  if (bossTimer[0] <= 0.0f && GetParam(2) >= 1.0f) {
    // Tier 0 keeps up to four helpers and tier 2 up to six. At most one is called per round, to
    // the point of the first empty entry.
    for (int32_t k = 0; k <= difficultyTier + 3 && k < kB052Helpers; ++k) {
      if (helpers[k].monster == nullptr) {
        summon.Reserve(kSummonPoints[k]);
        break;
      }
    }
    // Restarted even when nobody was called. Tier 0 waits 120 to 135, tier 2 waits 60 to 75.
    bossTimer[0] = static_cast<float>((crt::rand() & 15) + (4 - difficultyTier) * 30);
  }
}

// ---- camera --------------------------------------------------------------

void CMonsB052::UpdateCameraTarget() {
  CCharMgr* leader = Controlled();
  const Vec4 b = motion.position;
  const Vec4 l = leader != nullptr ? *leader->GetPos() : b;
  GameMain* scene = GetGameMain();
  const float yaw = scene != nullptr ? scene->camera.GetYaw() : 0.0f;
  const float vx = b.x - l.x, vy = b.y - l.y;
  // The boss's offset from the leader, turned by the camera's yaw to give its depth in the view;
  // at yaw 0 it is simply vy.
  const float viewY = vx * std::sin(-yaw) + vy * std::cos(-yaw);
  int32_t preset = 1;
  int32_t flag = cameraFlag;
  // The order sets the priority: dead, then stunned, then attacking. Outside the attacks the flag
  // keeps its last value.
  if (GetParam(2) < 1.0f) {
    preset = 4;
  } else if (swoonMotion >= 0 && GetAnimation(-1) == swoonMotion) {
    preset = 3;
  } else if (Playing(kAtk2) || Playing(kAtk3)) {
    preset = 2;
    flag = layers[0].label == 1 ? 1 : 0;
  }
  int32_t variant = std::clamp(cameraVariant, 0, 1);
  // The gap between the limits keeps the camera from flipping back and forth: the variant goes to
  // 0 above 1 and to 1 below -3, and at -1 it stays as it was.
  if (variant == 1 && viewY > 1.0f) variant = 0;
  else if (variant == 0 && viewY < -3.0f) variant = 1;
  // A ground point more than 100 below the reference is ignored, so the camera does not follow it
  // down.
  if (leader != nullptr && leader->motion.lastGroundPoint.z - referenceGround.z >= -100.0f)
    referenceGround = leader->motion.lastGroundPoint;
  const float h = referenceGround.z;
  Vec4 look{(b.x + l.x) * 0.5f, (b.y + l.y) * 0.5f, h, 1.0f};
  // A leader knocked into the air lifts the look point, but by no more than 2 above the reference
  // ground.
  if (leader != nullptr && NameContains(leader, {"KNOCKDOWN"}) && l.z > h) look.z = l.z;
  look.z = std::min(look.z, h + 2.0f);
  PullLookWithin(look, l, preset == 4 ? 8.5f : 3.5f);
  lookAt = PushLookRing(lookRing, lookRingIndex, lookRingCount, look);
  SetCameraPreset(preset, variant, flag);
  Advance();
}

void CMonsB052::SetCameraPreset(int32_t preset, int32_t variant, int32_t flag) {
  // UpdateCameraTarget asks for a preset on each call; leaving when nothing changed keeps the
  // settings below from being reset each time.
  if (!CameraPresetRecord{&cameraPreset, &cameraVariant, &cameraFlag}.Change(preset, variant, flag)) return;
  constexpr float kFov = 0.785398f;
  const bool far = variant == 1;
  // The values of preset 1. The far variant is applied next and the preset last, so each case
  // lists only what it changes; preset 4 comes out the same for both variants.
  float t[kBossCameraChannels] = {14.0f, kFov, 0.75f, 0.0f, 0.279253f};
  float r = 0.025f;
  mode = 2;
  orbitOn = 1;
  extraOn = 0;
  state = 0;
  if (far) {
    t[0] = 17.0f;
    t[2] = -0.25f;
    t[4] = 0.453786f;
  }
  switch (preset) {
    case 2:
      r = 1.0f / 30.0f;
      if (flag != 0) {
        r = 1.0f / 15.0f;
        if (far) {
          t[2] = 0.25f;
          t[4] = 0.418879f;
        } else {
          t[2] = 1.25f;
          t[4] = 0.209440f;
        }
      }
      break;
    case 3:
      r = 1.0f / 45.0f;
      t[0] = far ? 14.0f : 11.0f;
      t[2] = 1.0f;
      t[4] = far ? 0.296706f : 0.226893f;
      break;
    case 4:
      mode = 3;
      // With the orbit off, Update eases the tilt back to 0.
      orbitOn = 0;
      extraOn = 1;
      state = 2;
      hold = 60;
      t[0] = 11.0f;
      t[2] = 1.0f;
      t[4] = 0.226893f;
      r = 1.0f;
      break;
    default:
      break;
  }
  // The targets and the rate must be in place before SetTargets is called. The rate also paces the
  // tilt in Update.
  for (int32_t i = 0; i < kBossCameraChannels; ++i) target[i] = t[i];
  rate = r;
  SetTargets();
}

// ---- death ---------------------------------------------------------------

int CMonsB052::ProcessDeath(int32_t think) {
  // UpdateCameraTarget may have applied preset 4 with a flag of 1 left from a strike, so the flag
  // is tested too and the preset applied again with 0.
  if (motion.deathTimer <= 0.0f && !(cameraPreset == 4 && cameraFlag == 0)) {
    cameraPreset = -1;  // written whatever was applied; the variant stays
    SetCameraPreset(4, cameraVariant, 0);
  }
  return CBossSAI_C::ProcessDeath(think);
}
