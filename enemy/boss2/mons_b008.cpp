/*
 * Runs a boss as a planning state machine fed by timers and distance rules. Update moves the
 * camera, the guard and the measure of the player's aggression before the base update, and Think
 * adjusts speed and running motions. PlanActions walks planState: a decision fills comboList or
 * names one state, and that state queues a motion and hands over to the next. Decision, guard,
 * suction and camera talk through bossTimer, the work variables and the label of the first layer,
 * so a changed timer or label in one touches the others.
 */
#include "enemy/boss2/mons_b008.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/player.h"
#include "actor/voices.h"
#include "chardef/object_set.h"
#include "effect/efx_def.h"
#include "effect/efx_library.h"
#include "enemy/boss2/boss_kit.h"
#include "field/camera_system.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"

// Each table is a run of rows: a plan state, the states that may follow it, then 0. A further 0
// ends the table. In the main table the row 6, 12, 0 says that state 6 can only be followed by
// state 12, the forward step.
const int32_t ComboTableMain[] = {8, 5, 7, 12, 6, 8, 0, 12, 7, 5, 0, 5, 7, 8, 12, 6, 5, 0, 7, 8, 12, 6, 0, 6, 12, 0, 0};
const int32_t ComboTableSteps[] = {12, 14, 15, 0, 14, 12, 0, 15, 12, 0, 0};
const int32_t ComboTableGuard[] = {12, 10, 0, 13, 10, 0, 5, 10, 0, 7, 10, 0, 6, 10, 0, 0};
const int32_t ComboTableCounter[] = {8, 5, 7, 12, 6, 0, 12, 8, 5, 0, 5, 7, 8, 12, 6, 0, 0};

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kDeg = 0.0174533f;
// 15 degrees in radians: a target further to the side than this makes the boss turn before it
// acts.
constexpr float kTurnBearing = 0.261799f;
constexpr uint32_t kGuardFlags = 0x40000380;
constexpr uint32_t kHitReactionFlag = 0x1;
constexpr uint32_t kGuardReleasedFlag2 = 0x1000;
constexpr uint32_t kCounterStateBit = 0x8;
constexpr int32_t kOwnEffectFirst = 2008000;
constexpr int32_t kOwnEffectLast = 2008999;
constexpr int32_t kAmbientEffect = 2008000;
constexpr int32_t kRunAnim = 4;
constexpr int16_t kStepItem = 741;

constexpr BossMotionName kMotions[kB008Motions] = {{"ANI_WAIT", 44},     {"ANI_ATK1", 1},       {"ANI_ATK2", 2},        {"ANI_ATK3", 3},
                            {"ANI_ATK4", 4},      {"ANI_STEP_F", 39},    {"ANI_STEP_B", 38},     {"ANI_STEP_R", 40},
                            {"ANI_STEP_L", 41},   {"ANI_GUARD", 42},     {"ANI_GUARDFIN", 42},   {"ANI_GUARD_END", 42},
                            {"ANI_ATK10", 10},    {"ANI_ATK11", 11}};

// Indexes into motionTable in the order of the rows of kMotions, with 0 left to ANI_WAIT. A row
// added to one must be added at the same place in the other.
enum Entry : int32_t {
  kAtk1 = 1, kAtk2, kAtk3, kAtk4, kStepF, kStepB, kStepR, kStepL, kGuard, kGuardFin, kGuardEnd, kAtk10, kAtk11
};

// Distances are squared, so 35 is about 5.9 units. Plan states 10 and 11 have no row, which
// InRange reads as out of range but Reachable as always reachable.
constexpr ComboRangeEntry kRanges[kB008Ranges] = {
    {5, 0, 35, 0, 0},  {6, 0, 35, 0, 0},  {7, 0, 35, 0, 0},  {8, 0, 15, 0, 0},  {9, 0, 105, 120, 0},
    {12, 15, 40, 80, 130}, {13, 0, 30, 0, 0}, {14, 0, 30, 0, 0}, {15, 0, 30, 0, 0}};

// Plan states that may stand directly before the suction attack, state 9, in a finisher combo.
constexpr int32_t kFinishers[3] = {8, 12, 5};
constexpr int32_t kFinisherState = 9;
constexpr int32_t kAtk4State = 8;

CCharMgr* Controlled() {
  CGame* game = GetGame();
  return game != nullptr ? game->ControlledCharacter : nullptr;
}

bool NameHas(const char* name, const char* word) { return name != nullptr && std::strstr(name, word) != nullptr; }

// (x, y) turned about the vertical axis by a.
Vec4 Turned(float x, float y, float a) { return Vec4{x, y, 0.0f, 0.0f}.RotateZ(a); }

void SetWorkFloat(CCharMgr* c, int32_t n, float value) {
  ScriptValue v{};
  v.SetFloat(value);
  c->SetInfo(&v, n);
}

bool IsFinisher(int32_t state) { return std::find(std::begin(kFinishers), std::end(kFinishers), state) != std::end(kFinishers); }

}  // namespace

// A motion missing from the table has a negative index and never counts as playing, even when the
// current animation is -1 too.
bool CMonsB008::Playing(int32_t entry) {
  const int32_t index = motionTable[entry].index;
  return index >= 0 && GetAnimation(-1) == index;
}

// Installed as the on-hit hook. It notes a hit only if the victim's last animation is not its own
// ANI_GUARDFIN, so a guarded hit does not let UpdateSuction go on to the follow-up motion.
void CMonsB008::OnHitCheckGuard(CCharMgr* boss, CCharMgr* victim) {
  auto* self = dynamic_cast<CMonsB008*>(boss);
  if (self == nullptr || victim == nullptr) return;
  ObjectSet* set =
      victim->objectSetTable != nullptr ? victim->objectSetTable->GetObjectSet(victim->motion.objectSetIndex) : nullptr;
  const int32_t guardFin = set != nullptr ? set->FindAnimeSet("ANI_GUARDFIN") : -1;
  if (victim->GetLastAnimation(-1) != guardFin) self->hitLanded = 1;
}

void CMonsB008::AISetup() {
  CBossSAI_C::AISetup();
  CBossC_Camera::Reset();
  if (CGame* game = GetGame()) game->bossBarCount = 1;
  // The cast keeps the low 16 bits, 0xff7f: every bit but 0x80 is set.
  ailmentImmuneMask = static_cast<uint16_t>(0xffffff7fu);
  planState = 1;
  lastPlanState = 0;
  afterActionState = 2;
  restOverride = -1;
  std::fill(std::begin(comboList), std::end(comboList), 0);
  guardState = 0;
  turnEndTime = 0;
  turnReturnState = 2;
  turnSpeed = 1.0f;
  stepPressure = 0;
  guardComboChance = 0;
  aggression = 0;
  for (int32_t n = 33; n <= 36; ++n) SetWorkVariable(n, 0);
  for (int32_t n = 29; n <= 32; ++n) SetWorkFloat(this, n, 0.0f);
  lastHitCount = 0;
  ClearPartDamage(0);
  atk4Variant = 0;
  onHitHook = &CMonsB008::OnHitCheckGuard;
  speedBoost = 1.0f;
  // The unboosted speed has to be saved here, since Think overwrites baseMaxSpeed with a multiple
  // of it.
  baseMoveSpeed = motion.baseMaxSpeed;
  turnExtraTime = 0;
  EngageStunGuard(this);
  CBossC_Zanzo::Attach(this);
  // The boss never starts above the controlled character's level.
  if (CCharMgr* leader = Controlled()) {
    const auto level = static_cast<int32_t>(leader->GetParam(0));
    if (level < static_cast<int32_t>(GetParam(0))) InitCharStatus(this, level);
  }
  CCharMgr* party[4];
  const int32_t members = std::max(GetActiveParty(party), 1);
  // HP grows with the active party, counted as at least one: three members give three times the
  // maximum. lastHp starts at the same value, so the first Update sees no loss.
  status.maxHp *= static_cast<float>(members);
  status.hp = status.maxHp;
  lastHp = status.maxHp;
  FillMotionTable(motionTable, kMotions, kB008Motions);
  std::copy(std::begin(kRanges), std::end(kRanges), rangeTable);
  lookAtCursor = 0;
  lookAtCount = 0;
  orbitWord = 1;
  viewAngleStart = viewAngleGoal = viewAngleValue = 0.0f;
  viewAnglePos = 1.0f;
  viewAngleRate = 0.0f;
  // The normal preset, settled at once.
  cameraMode = cameraFar = cameraSub = -1;
  // The three recorded keys were set to -1 just before, so this request differs from the record
  // and its targets are applied.
  SetCameraPreset(1, 0, 1);
  Snap();
  hold = 60;
  state = 0;
}

// Drives the steps of the running motion through the layer label, then works out speed and
// after-images. Moving the label on is what keeps a step from running again on the next call.
int CMonsB008::Think() {
  const int32_t m = GetAnimation(-1);
  int32_t& process = layers[0].label;
  const float sq = ruleTargetDistSqXY;
  if (Playing(kAtk3)) {
    if (process == 2) {
      // The push grows with the squared distance: at 5 units it is 25 / 10 + 0.75 = 3.25 along the
      // boss's heading. It stays in pushVector until label 3 finds the boss on the ground and
      // clears it.
      const Vec4 push = Turned(0.0f, sq / 10.0f + 0.75f, kPi - motion.yaw);
      motion.pushVector.x += push.x;
      motion.pushVector.y += push.y;
      process = 3;
    } else if (process == 3 && motion.grounded != 0) {
      motion.pushVector = Vec4{};
      process = 4;
    }
  } else if (Playing(kAtk4) && process == 1) {
    // Variant 2 means that the choice waits until the motion runs: it becomes 1 at about 3.2 to
    // 5.5 units and 0 otherwise. Other values stay as they were queued.
    if (WorkVariable(33) == 2) SetWorkVariable(33, sq >= 10.0f && sq <= 30.0f ? 1 : 0);
    process = 2;
  } else if (Playing(kAtk10) || Playing(kAtk11)) {
    UpdateSuction();
  }
  // The rush: three times the speed from sq 500 until the run ends.
  if (speedBoost == 1.0f && sq >= 500.0f) {
    // Squared distance 500 is about 22.4 units. The run animation is checked from the next call
    // on, so a boost that found the boss not running ends there.
    speedBoost = 3.0f;
  } else if (speedBoost > 1.0f && (cachedAnims[kRunAnim] < 0 || m != cachedAnims[kRunAnim])) {
    speedBoost = 1.0f;
  }
  // Computed from the saved speed each time, so the boost does not multiply itself from call to
  // call.
  motion.maxSpeed = motion.baseMaxSpeed = baseMoveSpeed * speedBoost;
  SetWorkFloat(this, 29, std::sqrt(speedBoost));
  // After-images show during the rush, when work variable 34 asks for them, or in the counter
  // window unless the boss is in its wait motion.
  const bool images = WorkVariable(34) != 0 || (bossTimer[3] > 0.0f && m != waitMotion.index);
  life = speedBoost > 1.0f || images ? 10 : 0;
  swoonFlag = motion.stunTimers[0] != 0.0f ? 1 : 0;
  return 1;
}

bool CMonsB008::InRange(int32_t s) const {
  for (const ComboRangeEntry& e : rangeTable)
    if (e.state == s && e.state != 0) return ruleTargetDistSqXY >= e.minSq && ruleTargetDistSqXY <= e.maxSq;
  return false;
}

// Looser than InRange: the minimum is ignored and any of three limits will do. At squared distance
// 100 state 12 is not in range (15 to 40) but reachable, because its last limit is 130. Unused
// limits of 0 add nothing.
bool CMonsB008::Reachable(int32_t s) const {
  const float sq = ruleTargetDistSqXY;
  for (const ComboRangeEntry& e : rangeTable)
    if (e.state == s && e.state != 0) return sq <= e.maxSq || sq <= e.reachSq2 || sq <= e.reachSq3;
  return true;
}

// Writes a random chain of plan states to out and returns its length, or 0 with out untouched if
// no first state fits. Nothing after the chain is cleared, so the caller must zero the list first.
// allowAtk4 filters the first state and the finisher's lead-in, not the followers in the chain.
int32_t CMonsB008::BuildCombo(int32_t* out, int32_t length, const int32_t* table, bool finisher, bool allowAtk4) {
  if (table == nullptr) table = ComboTableMain;
  length = std::clamp(length, 1, kB008ComboSlots);
  struct Row {
    int32_t state;
    const int32_t* next;
    int32_t count;
  };
  Row rows[16];
  int32_t rowCount = 0;
  // Splits the flat table into rows that point into it. The limit of 16 also bounds the candidate
  // arrays below.
  for (const int32_t* p = table; *p != 0 && rowCount < 16;) {
    Row& r = rows[rowCount++];
    r.state = *p++;
    r.next = p;
    r.count = 0;
    while (*p != 0) ++p, ++r.count;
    ++p;
  }
  if (rowCount < 2) return 0;
  int32_t a[16], b[16];
  int32_t na = 0, nb = 0;
  for (int32_t i = 0; i < rowCount; ++i) {
    const int32_t s = rows[i].state;
    if (s == kAtk4State && !allowAtk4) continue;
    if (InRange(s)) a[na++] = s;
    if (Reachable(s)) b[nb++] = s;
  }
  int32_t count = 0;
  // States in range win; reachable ones are used only if none is in range. At squared distance 30
  // the main table offers 12, 5, 7 and 6 but not 8, whose limit is 15.
  if (na > 0) out[count++] = a[crt::rand() % na];
  else if (nb > 0) out[count++] = b[crt::rand() % nb];
  else return 0;
  // Followers are drawn without a distance check. The chain stops early at a state that has no row
  // of its own or no followers, as state 10 in the guard table.
  while (count < length) {
    const Row* row = nullptr;
    for (int32_t i = 0; i < rowCount && row == nullptr; ++i)
      if (rows[i].state == out[count - 1]) row = &rows[i];
    if (row == nullptr || row->count == 0) break;
    out[count] = row->next[crt::rand() % row->count];
    ++count;
  }
  if (!finisher) return count;
  // The suction attack goes after the chain if there is room, otherwise over its last state. With
  // length 2, the chain 5, 7 becomes 5, 9, while 6, 12 cannot be kept since 6 is no finisher.
  const int32_t p = count < length ? count : length - 1;
  if (p >= 1 && IsFinisher(out[p - 1])) {
    out[p] = kFinisherState;
    return p + 1;
  }
  int32_t c[3];
  int32_t nc = 0;
  for (const int32_t s : kFinishers)
    if ((s != kAtk4State || allowAtk4) && Reachable(s)) c[nc++] = s;
  // No lead-in can reach the target, so the suction attack stands alone.
  if (nc == 0) {
    out[0] = kFinisherState;
    return 1;
  }
  out[0] = c[crt::rand() % nc];
  out[1] = kFinisherState;
  return 2;
}

// Queues one step; the return value is 1 in every case. Directions 0 to 3 are forward, back, right
// and left, 4 and 5 ask the map, and other values fall back to forward. A rest below 0 is drawn:
// 11 to 14 at tier 0, 6 to 9 at tier 1.
int32_t CMonsB008::PushStep(int32_t direction, int32_t rest) {
  if (rest < 0) rest = (crt::rand() & 3) - 5 * difficultyTier + 11;
  if (direction == 4 || direction == 5) {
    // Order 4 tries back, left, right, forward; order 5 tries right, left, back, forward. The
    // first whose 6 unit move meets no collision is taken, and a random one if all are blocked.
    static constexpr int32_t kOrders[2][4] = {{1, 3, 2, 0}, {2, 3, 1, 0}};
    static constexpr float kMoves[4][2] = {{0.0f, 6.0f}, {0.0f, -6.0f}, {6.0f, 0.0f}, {-6.0f, 0.0f}};
    GameMain* scene = GetGameMain();
    int32_t chosen = -1;
    for (const int32_t d : kOrders[direction - 4]) {
      const Vec4 move = Turned(kMoves[d][0], kMoves[d][1], kPi - motion.yaw);
      const Vec4 from = motion.position;
      if (scene == nullptr || scene->TestMapCollision(&from, &move, nullptr, nullptr, 3, nullptr) == 0) {
        chosen = d;
        break;
      }
    }
    direction = chosen >= 0 ? chosen : crt::rand() & 3;
  }
  static constexpr int32_t kEntries[4] = {kStepF, kStepB, kStepR, kStepL};
  const int32_t entry = direction >= 0 && direction < 4 ? kEntries[direction] : kStepF;
  PushAction(static_cast<uint8_t>(motionTable[entry].opcode), 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  work.restAfterQueue = static_cast<float>(static_cast<int16_t>(rest));
  return 1;
}

// Refuses while the timer started by a recent hit runs, beyond about 8.8 units unless the player's
// animation is an SP_C3, and while the player is being hurt, downed, stunned or the like. Without
// an animation name only timer and distance decide.
bool CMonsB008::CanGuard() {
  if (bossTimer[4] > 0.0f) return false;
  CCharMgr* leader = Controlled();
  const char* name = leader != nullptr ? leader->GetAnimationName(-1) : nullptr;
  if (ruleTargetDistSqXY > 77.0f && !NameHas(name, "SP_C3")) return false;
  for (const char* word : {"DAMAGE", "KNOCKDOWN", "HAJIKARE", "DEAD", "STAGGER", "FEAR", "SWOON"})
    if (NameHas(name, word)) return false;
  return true;
}

// Takes a squared radius, measured in three dimensions to the effect's position. The boss's own id
// range is skipped, or the ambient effect that Update keeps requesting would count as a threat.
bool CMonsB008::IsHazardEffectNear(float radiusSq) {
  CGame* game = GetGame();
  if (game == nullptr) return false;
  const Vec4& own = motion.position;
  int32_t index = -1;
  for (EfxSlot* slot = EfxEnumLive(&game->efx, 0, &index); slot != nullptr;
       slot = EfxEnumLive(&game->efx, index + 1, &index)) {
    const int32_t id = slot->def->Id();
    if (id >= kOwnEffectFirst && id <= kOwnEffectLast) continue;
    const Vec4& p = slot->object->position;
    const float dx = p.x - own.x, dy = p.y - own.y, dz = p.z - own.z;
    if (dx * dx + dy * dy + dz * dz <= radiusSq) return true;
  }
  return false;
}

int32_t CMonsB008::GetAggressionLevel() const { return aggression >= 500 ? 2 : aggression >= 100 ? 1 : 0; }

// The base falls by 7 a tier: 15 at tier 0 and 8 at tier 1, with 5 more for the suction attack.
// Call it before Issued, which drops restOverride.
int32_t CMonsB008::AttackRest(bool suction) {
  return RestOrDraw(restOverride, 3, (suction ? 20 : 15) - 7 * difficultyTier);
}

// Closes an issued action: it remembers the state, so that Decide can avoid two guards in a row,
// and moves on to state 2, or back to 16 inside a combo.
void CMonsB008::Issued() {
  lastPlanState = planState;
  restOverride = -1;
  planState = afterActionState;
}

// Gives an action one chance to turn first. The first call sets the latch and returns true even
// when no turn is needed, so the action is issued on a later call; the second returns false.
// Decide and state 16 clear the latch for the next action.
bool CMonsB008::TurnFirst() {
  if (bossWork[1] != 0) return false;
  bossWork[1] = 1;
  if (std::fabs(ruleTargetBearing) >= kTurnBearing) {
    turnReturnState = planState;
    planState = 3;
    turnExtraTime = 0;
    turnSpeed = 1.0f;
  }
  return true;
}

// Runs states until one returns false, with 8 passes as a bound against endless changes. A
// decision can pass through 2, 16 and 5 in one call.
void CMonsB008::PlanActions() {
  for (int32_t pass = 0; pass < 8; ++pass) {
    if (planState != 3) motion.speedFactor = 1.0f;
    if (!RunState()) break;
  }
}

// Returns true only where planState was just changed to something that should run at once; false
// ends the planning for this call.
bool CMonsB008::RunState() {
  const int32_t s = planState;
  switch (s) {
    case 0:
    case 4:
      planState = 2;
      return false;
    case 1:
      // The opening wait: the timer is started once, and the short orders are renewed on each call
      // so that the boss keeps its own heading until it runs out.
      if (bossWork[1] == 0) {
        bossTimer[7] = 50.0f;
        bossWork[1] = 1;
      }
      if (bossTimer[7] > 0.0f) {
        thinkState.order.code = 9;
        thinkState.order.timer = 1;
        thinkState.order.facingHeading = motion.yaw;
        thinkState.facingMode = kFacingFree;
        thinkState.facingTimer = 1;
      } else {
        planState = 2;
        thinkState.order.code = 1;
        thinkState.order.defaultCode = 1;
      }
      return false;
    case 2:
      Decide();
      return true;
    case 3:
      // The end time moves only if extra time was asked for. With none, an end time already past
      // sends the plan back after a single turn.
      if (turnExtraTime != 0) {
        turnEndTime = thinkState.updateCounter + static_cast<uint32_t>(turnExtraTime);
        turnExtraTime = 0;
      }
      motion.speedFactor = turnSpeed;
      TurnToTarget(-180.0f, 180.0f, (crt::rand() & 3) + 10);
      if (thinkState.updateCounter >= turnEndTime) planState = turnReturnState;
      return false;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: {
      if (TurnFirst()) return false;
      static constexpr int32_t kEntries[5] = {kAtk1, kAtk2, kAtk3, kAtk4, kAtk10};
      // The rest has to be taken before Issued resets restOverride.
      const int32_t rest = AttackRest(s == 9);
      if (s == 8) SetWorkVariable(33, atk4Variant == 1 || atk4Variant == 2 ? atk4Variant : 0);
      PushAction(static_cast<uint8_t>(motionTable[kEntries[s - 5]].opcode), 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
      work.restAfterQueue = static_cast<float>(static_cast<int16_t>(rest));
      Issued();
      return false;
    }
    case 10:
      guardRest = AttackRest(false);
      // planState stays at 10 here, so the guard is tried again after the rest.
      if (!CanGuard()) {
        work.queueRestTimer = static_cast<float>(static_cast<int16_t>(guardRest));
        return false;
      }
      ChangeAnimation(motionTable[kGuard].index, -1, 1);
      guardState = 1;
      bossTimer[1] = 7.0f;
      // The reaction flag is cleared as the guard goes up, so that when UpdateGuard finds it set,
      // it stems from a hit on this guard.
      SetActFlag(-1, kGuardFlags);
      ResetActFlag(-1, kHitReactionFlag);
      Issued();
      return false;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: {
      if (TurnFirst()) return false;
      static constexpr int32_t kDirections[4] = {0, 4, 2, 3};
      PushStep(s == 11 ? evadeDirection : kDirections[s - 12], restOverride);
      Issued();
      return false;
    }
    // Plays comboList one entry per visit. For 6, 12 the first visit runs 6 with rest 0, since
    // another follows, the next runs 12 with a normal rest, and the one after finds no entry and
    // goes to 0, which leads to a new decision.
    case 16: {
      const int32_t i = bossWork[0];
      afterActionState = 16;
      if (i >= 0 && i < kB008ComboSlots && comboList[i] != 0) {
        planState = comboList[i];
        atk4Variant = 0;
        if (i < kB008ComboSlots - 1 && comboList[i + 1] != 0) restOverride = 0;
        else if (comboList[i] == kAtk4State && difficultyTier >= 0) atk4Variant = 2;
      } else {
        planState = 0;
      }
      bossWork[0] = i + 1;
      // Each entry gets its own turn check.
      bossWork[1] = 0;
      return true;
    }
    default:
      if (std::fabs(ruleTargetBearing) >= kTurnBearing) {
        planState = 3;
        turnExtraTime = 0;
        turnSpeed = 1.0f;
        turnReturnState = 2;
      }
      return false;
  }
}

// Chooses the next plan from the most urgent to the most ordinary; each test runs only while
// planState is still 0. The lists and latches are cleared first, because BuildCombo and state 16
// rely on zeros after the last entry.
void CMonsB008::Decide() {
  ClearActions();
  planState = 0;
  bossWork[0] = bossWork[1] = 0;
  std::fill(std::begin(comboList), std::end(comboList), 0);
  turnReturnState = 2;
  afterActionState = 2;
  restOverride = -1;
  for (int32_t n = 33; n <= 36; ++n) SetWorkVariable(n, 0);
  // Starts at 30 because 29 holds the rush factor that Think writes.
  for (int32_t n = 30; n <= 32; ++n) SetWorkFloat(this, n, 0.0f);
  const int32_t hp = GetHpPercent();
  const float sq = ruleTargetDistSqXY;
  const int32_t tier = difficultyTier;
  bool guardComboUsed = false;
  bool stepComboUsed = false;
  auto combo = [this](const int32_t* table, bool finisher, bool atk4) {
    if (BuildCombo(comboList, 2, table, finisher, atk4) > 0) planState = 16;
    return planState == 16;
  };
  // The window opened by a guarded hit. From tier 0 up it gives a counter combo, below that an
  // even choice between a forward step and state 6.
  if (bossTimer[3] > 0.0f) {
    if (tier >= 0) combo(ComboTableCounter, false, true);
    else planState = crt::rand() % 100 < 50 ? 12 : 6;
  }
  // Guards once the part has taken a tenth of maximum HP and a foreign effect is close. The radius
  // grows from 27 to 47 squared in the rush. Clearing the damage makes another tenth necessary
  // before the next such guard.
  if (planState == 0 && lastPlanState != 10 &&
      std::max(GetPartTotalDamage(0), 0.0f) >= 0.1f * status.maxHp && CanGuard() &&
      IsHazardEffectNear((speedBoost - 1.0f) * 10.0f + 27.0f)) {
    planState = 10;
    lastHitCount = 0;
    ClearPartDamage(0);
  }
  // At half HP or less, a combo ending in the suction attack, unless its cooldown from
  // OnMotionChanged still runs.
  if (planState == 0 && hp <= 50 && bossTimer[5] == 0.0f) combo(ComboTableMain, true, false);
  // At 40 percent HP the chance is 60 / 3 + 50 = 70 percent.
  if (planState == 0 && GetAggressionLevel() > 1 && lastPlanState != 10 && RollPercent((100 - hp) / 3 + 50) &&
      sq <= 27.0f && CanGuard())
    planState = 10;
  if (planState == 0) {
    // At 60 percent HP and tier 0 this is 20 + 10 = 30, raised to 45 at long distance. Direction 5
    // tries the sides first and is always used from afar; close up it shares evenly with 4, which
    // tries back first.
    int32_t c = (100 - hp) / 2 + (tier + 1) * 10;
    const float far = (speedBoost - 1.0f) * 10.0f + 40.0f;
    if (sq >= far) c += c / 2;
    if (RollPercent(c) && IsHazardEffectNear(sq * speedBoost * 0.5f + 15.0f)) {
      planState = 11;
      evadeDirection = sq >= far || crt::rand() % 100 < 50 ? 5 : 4;
    }
  }
  // A step combo lowers its own chance, so that it does not repeat at once; decisions without one
  // raise it again below.
  if (planState == 0 && RollPercent(stepPressure) && combo(ComboTableSteps, false, false)) {
    stepPressure -= GetAggressionLevel() > 0 ? 20 : 35;
    stepComboUsed = true;
  }
  if (planState == 0 && RollPercent(guardComboChance) && combo(ComboTableGuard, false, false)) guardComboUsed = true;
  if (planState == 0) combo(ComboTableMain, false, false);
  // Nothing was in reach, so the boss approaches, or only turns when within about 3.2 units. State
  // 12 reaches furthest in the main table, so this happens beyond about 11.4 units.
  if (planState == 0) {
    planState = 4;
    if (sq > 10.0f) {
      thinkState.order.code = 1;
      thinkState.order.timer = 1;
      thinkState.facingMode = kFacingFree;
      thinkState.facingTimer = 1;
    } else {
      TurnToTarget(-180.0f, 180.0f, 1);
    }
  }
  if (!stepComboUsed) stepPressure += planState == 4 ? 1 : 5;
  stepPressure = std::clamp(stepPressure, 0, 60);
  // The cap rises as HP falls: 30 at full HP, 40 at half.
  const int32_t cap = (100 - hp) / 5 + 30;
  if (guardComboUsed) guardComboChance -= GetAggressionLevel() > 0 ? 5 : 30;
  else guardComboChance += planState == 4 ? 1 : 5;
  guardComboChance = std::clamp(guardComboChance, 0, cap);
  lastHpPercent = hp;
}

// Camera, guard and aggression run before the base update so that it works with their fresh flags
// and timers. Before activation only the base update runs.
int CMonsB008::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  if (work.activated != 0) {
    UpdateCamera();
    float goal = cameraFar == 1 ? 1.0472f : 0.523599f;
    // With the orbit off, the view angle eases to 0 instead of 30 or 60 degrees. The orbit is
    // switched on just for the camera update and off again after it.
    const bool orbitWasOff = orbitOn == 0;
    if (orbitWasOff) {
      goal = 0.0f;
      orbitOn = 1;
    }
    // Taken after UpdateCamera, which may have set a new rate with a preset.
    viewAngleRate = rate;
    StepEased(viewAngleStart, viewAngleGoal, viewAngleValue, viewAnglePos, viewAngleRate, goal);
    CBossC_Camera::Update(this, 1.5f, -viewAngleValue, viewAngleValue, 12.0f, 2.0f);
    if (orbitWasOff) orbitOn = 0;
    if (bossTimer[0] == 0.0f) {
      bossTimer[0] = 15.0f;
      if (GameMain* scene = GetGameMain())
        scene->RequestEffect(kAmbientEffect, nullptr, nullptr, nullptr, &motion.worldCopy, nullptr, nullptr, nullptr,
                             this, nullptr, this);
    }
    UpdateGuard();
    // Compares with the count stored after the last base update. A change blocks the guard for 10
    // at tier 0, or 7 at tier 1.
    if (std::max(GetPartHitCount(0), 0) != lastHitCount) bossTimer[4] = static_cast<float>(10 - 3 * difficultyTier);
    UpdateAggression();
    if (status.hp >= 1.0f) {
      if (status.hp < lastHp && RollPercent(15)) PlayCharVoice(this, 871, 872, 873);
      lastHp = status.hp;
    }
  }
  const int result = CBossSAI_C::Update(think, lastTick, alwaysActive);
  if (work.activated != 0) {
    CBossC_Zanzo::Update();
    lastHitCount = std::max(GetPartHitCount(0), 0);
  }
  return result;
}

// Follows the guard through guardState: 1 is up, 2 is being lowered, 0 is none. A hit while up
// turns into the counter, timer 1 running out starts the lowering, and a foreign motion cancels
// it.
void CMonsB008::UpdateGuard() {
  const bool guardMotion = Playing(kGuard) || Playing(kGuardEnd);
  if (guardState == 1) {
    if ((GetActFlags() & kGuardFlags) == kGuardFlags) {
      if (GetLayerValueB() == 0) {  // the motion's script has not blocked turning
        thinkState.order.code = 3;
        thinkState.order.timer = 1;
        thinkState.facingMode = kFacingTarget;
        thinkState.facingTimer = 1;
      }
      if ((GetActFlags() & kHitReactionFlag) != 0) {
        // The guard took a hit: the counter.
        guardState = 0;
        ChangeAnimation(motionTable[kGuardFin].index, -1, 1);
        // Timer 3 opens the counter window that Decide, RollHitChance and the after-images look
        // at; timer 2 keeps the counter state bit on.
        bossTimer[3] = 50.0f;
        bossTimer[2] = 20.0f;
        ResetActFlag(-1, kGuardFlags | kHitReactionFlag);
        return;
      }
    }
    if (guardMotion) {
      if (bossTimer[1] > 0.0f) {
        // Renewed on every call while the guard time lasts.
        SetActFlag(-1, kGuardFlags);
        ResetActFlag(-1, kHitReactionFlag);
      } else {
        ResetActFlag(-1, kGuardFlags | kHitReactionFlag);
        guardState = 2;
        SetActFlag2(0, kGuardReleasedFlag2);
      }
    } else {
      ResetActFlag2(0, kGuardReleasedFlag2);
      ResetActFlag(-1, kGuardFlags | kHitReactionFlag);
      guardState = 0;
    }
  } else if (guardState == 2) {
    if (guardMotion) {
      SetActFlag2(0, kGuardReleasedFlag2);
    } else {
      guardState = 0;
      ResetActFlag2(0, kGuardReleasedFlag2);
      // The rest drawn when the guard began is applied only now that its motion is over.
      work.queueRestTimer = static_cast<float>(static_cast<int16_t>(guardRest));
    }
  } else if (auto* leader = dynamic_cast<CPlayer*>(Controlled()); leader != nullptr && leader->actionState != -1) {
    bossTimer[2] = 0.0f;
  }
  CGame* game = GetGame();
  if (game != nullptr && game->currentBoss != nullptr) {
    if (bossTimer[2] > 0.0f) motion.stateBits |= kCounterStateBit;
    else motion.stateBits &= ~kCounterStateBit;
  }
}

// Pulls the player in and starts the follow-up motion after an unguarded hit. Think calls it only
// during the two suction motions, so the pull stops with them even if time is left.
void CMonsB008::UpdateSuction() {
  const int32_t pull = WorkVariable(35);
  if (pull > 0) {
    bossTimer[6] = static_cast<float>(pull);
    // Work variable 35 is a request; clearing it keeps the timer from being restarted on every
    // call.
    SetWorkVariable(35, 0);
  }
  if (bossTimer[6] > 0.0f) {
    // Draws the controlled character toward the boss from between 1.4 and 10 units away.
    if (CCharMgr* leader = Controlled()) {
      const Vec4 v = motion.position.Sub(*leader->GetPos());
      const float sq = v.x * v.x + v.y * v.y + v.z * v.z;
      if (sq >= 1.96f && sq <= 100.0f) {
        // Scales the offset to a length of 0.1, so the pull per call is the same at any distance.
        const float k = 0.1f / std::sqrt(sq);
        AddPendingDisplacement(leader, Vec4{v.x * k, v.y * k, v.z * k, 0.0f});
      }
    }
  }
  int32_t& process = layers[0].label;
  // Label 10 forgets earlier hits and 11 waits for a new one; 12 keeps the change of motion from
  // repeating.
  if (process == 10) {
    hitLanded = 0;
    process = 11;
  } else if (process == 11 && hitLanded != 0) {
    ChangeAnimation(motionTable[kAtk11].index, -1, 1);
    process = 12;
  }
}

// Scores what the player does on each call; the first matching case counts, so the order matters.
// Attacking adds 10, which takes ten calls from 0 to level 1 and fifty to level 2, while waiting
// takes 2 away.
void CMonsB008::UpdateAggression() {
  auto* leader = dynamic_cast<CPlayer*>(Controlled());
  if (leader == nullptr) return;
  const char* name = leader->GetAnimationName(-1);
  const Vec4 to = motion.position.Sub(*leader->GetPos());
  const Vec4& mv = leader->motion.moveVector;
  const float dot = mv.x * to.x + mv.y * to.y + mv.z * to.z;
  // The offset points from player to boss, so a positive product means moving closer.
  const int32_t toward = dot > 0.0f ? 1 : dot < 0.0f ? -1 : 0;
  GameMain* scene = GetGameMain();
  const bool stepping = name != nullptr && std::strcmp(name, "ANI_STEP_F") == 0;
  if (scene != nullptr && scene->ActiveFieldItem == kStepItem && stepping) {
    aggression += ruleTargetDistSqXY < 40.0f ? 1 : -1;
  } else if ((leader->motion.stateBits & 0x100) != 0) {
    aggression += toward > 0 ? 2 : toward < 0 ? -2 : 0;
  } else if (leader->guardHitTimer > 0.0f && NameHas(name, "GUARD")) {
    aggression += 20;
  } else if (NameHas(name, "ATK") || NameHas(name, "SP_") || NameHas(name, "BOM")) {
    aggression += 10;
  } else if (NameHas(name, "STEP") || NameHas(name, "WALK") || NameHas(name, "RUN")) {
    aggression += toward > 0 ? 2 : toward < 0 ? -3 : 0;
  } else if (NameHas(name, "WAIT")) {
    aggression -= 2;
  } else if (leader->guardWindow == 0.0f && NameHas(name, "GUARD")) {
    aggression -= 3;
  } else if (leader->status.hp < 1.0f) {
    aggression = 0;
  }
  aggression = std::clamp(aggression, 0, 1000);
}

// In the counter window the boss's attacks on the controlled character give 1 without a roll.
int CMonsB008::RollHitChance(CCharMgr* attacker, CCharMgr* defender) {
  if (bossTimer[3] > 0.0f && attacker == this && defender != nullptr && defender == Controlled()) return 1;
  return CBossSAI_C::RollHitChance(attacker, defender);
}

// Starts the suction cooldown when the boss leaves both suction motions; passing from the first to
// the second does not count. At tier 0 and 50 percent HP it is 30 * (25 + 0 to 4 - 2), or 690 to
// 810.
void CMonsB008::OnMotionChanged(int32_t newIndex, int32_t oldIndex) {
  const auto suction = [this](int32_t index) {
    return index >= 0 && (index == motionTable[kAtk10].index || index == motionTable[kAtk11].index);
  };
  if (!suction(oldIndex) || suction(newIndex)) return;
  const int32_t h = GetHpPercent();
  bossTimer[5] = static_cast<float>(30 * (25 + crt::rand() % 5 - 3 * difficultyTier - (100 - h) / 20));
}

void CMonsB008::UpdateCamera() {
  CCharMgr* player = Controlled();
  const Vec4 b = motion.position;
  const Vec4 p = player != nullptr ? *player->GetPos() : b;
  GameMain* scene = GetGameMain();
  // The offset from player to boss in the camera's own axes, so that d.y compares their depth on
  // screen.
  const Vec4 d = Turned(b.x - p.x, b.y - p.y, -(scene != nullptr ? scene->camera.GetYaw() : 0.0f));
  const float dd = (b.x - p.x) * (b.x - p.x) + (b.y - p.y) * (b.y - p.y);
  const int32_t process = layers[0].label;
  int32_t newMode = 1;
  int32_t sub = cameraSub;
  if (status.hp < 1.0f) {
    newMode = 4;
  } else if (Playing(kAtk3)) {
    newMode = 2;
    sub = process == 1 ? 1 : 0;
  } else if (Playing(kAtk10) || Playing(kAtk11)) {
    newMode = 3;
    // Labels 10 to 19 give sub 1, 20 to 29 give 2. A negative label keeps the former one.
    if (process >= 0) sub = process / 10;
  }
  int32_t far = std::min(cameraFar, 1);
  // Two thresholds keep the view from flickering: it goes far at 8 units and returns only below
  // about 7.1, with d.y having its own pair. At a squared distance of 55 the current choice can
  // stay.
  if (far <= 0) far = d.y < -8.0f || dd >= 64.0f ? 1 : 0;
  else if (d.y > -5.0f && dd < 50.0f) far = 0;
  Vec4 look{(b.x + p.x) * 0.5f, (b.y + p.y) * 0.5f, 0.0f, 1.0f};
  if (player != nullptr) {
    const float ground = player->motion.lastGroundPoint.z;
    const float top = ground + (newMode == 3 ? 0.5f : 2.0f);
    // The height follows the ground under the player, so a jump does not lift the view. In a
    // knockdown it follows the body, up to the cap.
    look.z = std::min(NameHas(player->GetAnimationName(-1), "KNOCKDOWN") ? p.z : ground, top);
  } else {
    look.z = b.z;
  }
  PullLookWithin(look, p, newMode == 4 ? 8.0f : 3.0f);
  lookAt = PushLookRing(lookAtRing, lookAtCursor, lookAtCount, look);
  SetCameraPreset(newMode, far, sub);
  Advance();
}

// Does nothing if the record reports no change, so it can be called on every update. Each preset
// starts from the full default set, never from the last preset's values.
void CMonsB008::SetCameraPreset(int32_t newMode, int32_t far, int32_t sub) {
  if (!CameraPresetRecord{&cameraMode, &cameraFar, &cameraSub}.Change(newMode, far, sub)) return;
  if (newMode == 4) {
    mode = 3;
    orbitOn = 1;
    extraOn = 1;
    state = 2;
    hold = 50;
    const float t[5] = {7.0f, 33 * kDeg, 1.5f, 0.0f, 5 * kDeg};
    std::copy(t, t + 5, target);
    rate = 1.0f;
    SetTargets();
    return;
  }
  mode = 2;
  orbitOn = 1;
  extraOn = 0;
  state = 0;
  float t[5] = {12.0f, 38 * kDeg, 1.5f, 0.0f, 5 * kDeg};
  rate = newMode == 2 ? 1.0f / 30.0f : 0.025f;
  const bool isFar = far != 0;
  if (newMode == 1 || newMode == 2) {
    if (isFar) {
      t[4] = 10 * kDeg;
      t[0] = 16.0f;
      t[2] = 1.0f;
    }
    if (newMode == 2 && sub != 0) {
      t[4] = (isFar ? 8 : -1) * kDeg;
      t[2] = isFar ? 1.5f : 2.5f;
      rate = 1.0f / 15.0f;
    }
  } else if (newMode == 3) {
    if (sub == 0 || sub == 1) {
      t[0] = isFar ? 12.0f : 10.0f;
      t[4] = (isFar ? 5 : 2) * kDeg;
      if (isFar) t[2] = 1.0f;
    } else if (sub == 2) {
      t[0] = 9.0f;
      t[4] = 2 * kDeg;
      rate = 0.05f;
    } else if (sub == 3) {
      t[0] = 9.5f;
      t[2] = 2.0f;
      t[4] = 8 * kDeg;
    } else if (sub == 4) {
      t[0] = 9.0f;
      t[2] = 1.0f;
      t[4] = 7 * kDeg;
    } else if (sub == 5) {
      rate = 1.0f / 60.0f;
    }
  }
  std::copy(t, t + 5, target);
  SetTargets();
}

int CMonsB008::ProcessDeath(int32_t think) {
  if (motion.deathTimer <= 0.0f) {
    // Requests the final view only once; later calls find mode 4 with sub 0 already recorded.
    if (!(cameraMode == 4 && cameraSub == 0)) SetCameraPreset(4, cameraFar, 0);
    cameraMode = 4;
    cameraSub = 0;
  }
  life = 0;
  return CBossSAI_C::ProcessDeath(think);
}

// Draws the images before the boss. The qualified call avoids virtual dispatch, which would lead
// back into the boss's own Draw and never end.
int DrawWithAfterImages(CMonster& boss, CBossC_Zanzo& images, void* renderContext, CTexMgr* texMgr, int32_t flags) {
  if (boss.work.activated != 0 && boss.motion.drawn == 1 && (boss.motion.stateBits & 0x4) == 0) {
    if (GameMain* scene = GetGameMain()) images.Draw(scene->GetCurCameraView(), scene->GetCurCamera());
  }
  return boss.CCharMgr::Draw(renderContext, texMgr, flags);
}

int CMonsB008::Draw(void* renderContext, CTexMgr* texMgr, int32_t flags) {
  return DrawWithAfterImages(*this, *this, renderContext, texMgr, flags);
}
