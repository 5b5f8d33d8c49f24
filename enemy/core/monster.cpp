// The monster base's life: construction and reset, the per-frame update
// with the first update's copies, waking by a hit and the activity hours,
// and the base think step.
#include "enemy/core/monster.h"

#include <cmath>

#include "actor/char_light.h"
#include "chardef/object_set.h"
#include "core/table/number.h"
#include "field/camera_system.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "script/expr/script_value.h"

namespace {

constexpr float kDayHours = 24.0f;
// A vanished monster comes back on one tick in 32, staggered by its id so
// that a crowd does not return at once.
constexpr int32_t kReappearStagger = 31;
// The death timer a returning monster starts with: its death processing
// then fades it in and restores its HP instead of ending it.
constexpr float kReturnFadeTimer = 4050.0f;
// Ticks after the last hit at which a hit streak ends.
constexpr uint32_t kStreakTicks = 90;
// Act flags a hit sets; while any is set the character does not think.
constexpr uint32_t kActHitReaction = 0xE;

bool WithinHours(float hour, float start, float end) {
  float span = end - start;
  float since = hour - start;
  if (span < 0.0f) span += kDayHours;
  if (since < 0.0f) since += kDayHours;
  return span > since;
}

}  // namespace

namespace {

// Monsters made since the game scene started.
uint32_t monstersMade = 0;

}  // namespace

void ResetMonsterCreationOrder() { monstersMade = 0; }

CMonster::CMonster() {
  // Creation order is the same in every run of the same input: it counts
  // from the game scene's start.
  thinkPhase = monstersMade++;
  ClearWork();
}

int32_t CMonster::WorkVariable(int32_t n) {
  ScriptValue v{};
  GetInfo(&v, n);
  return GetArgInt(v);
}

void CMonster::SetWorkVariable(int32_t n, int32_t value) {
  ScriptValue v{};
  v.SetInt(value);
  SetInfo(&v, n);
}

int CMonster::Init() {
  CCharMgr::Init();
  ClearWork();
  return 1;
}

void CMonster::ClearWork() {
  chainRule = nullptr;
  chainRuleIndex = -1;
  work = MonsterWork{};
  lastArmedDeathAttack = nullptr;
  hitRewardCount = 0;
  // No movement order, facing hold, stance, path or AI state survives.
  thinkState = ThinkBlock{};
}

int CMonster::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  if (work.firstUpdateDone == 0) {
    thinkState.order.defaultCode = ai.settings.defaultOrder;
    motion.baseTurnSpeed = motion.turnSpeed;
    savedSize = motion.shadowSize;
    work.firstUpdateDone = 1;
  }
  // A hit wakes a monster that is not yet alerted.
  if (static_cast<uint32_t>(thinkState.alertState) < kAlertNoticed && GetParam(2) >= 1.0f &&
      (GetActFlags() & kActHitReaction) != 0)
    thinkState.alertState = kAlertNoticed;
  StepActivityHours();
  return CCharMgr::Update(think, lastTick, alwaysActive);
}

int CMonster::AIStep(int32_t think) {
  if (CGame* game = GetGame()) {
    const auto now = static_cast<uint32_t>(TruncToInt(game->GameTickClock()));
    if (now - lastHitTime > kStreakTicks) hitStreak = hitStreak2 = 0;
  }
  return CCharMgr::AIStep(think);
}

void CMonster::StepActivityHours() {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr) return;
  // The activity level is the monster's presence: 0 once it has vanished.
  const float presence = motion.activityLevel;
  if (WithinHours(scene->GetDayHour(), objFlags.activeStartHour, objFlags.activeEndHour)) {
    if (present == 0 && presence == 0.0f) {
      if (((TruncToInt(game->GameTickClock()) ^ displayId) & kReappearStagger) != 0) return;
      Reappear();
    }
    present = 1;
    return;
  }
  if (presence == 0.0f) {
    present = 0;
    return;
  }
  if (objFlags.vanishAtEnd != 0) {
    const ObjectSet* set =
        objectSetTable != nullptr ? objectSetTable->GetObjectSet(motion.objectSetIndex) : nullptr;
    const int32_t gone = set != nullptr ? set->FindAnimeSet("ANI_DISAPPEAR2") : -1;
    const int32_t leaving = set != nullptr ? set->FindAnimeSet("ANI_DISAPPEAR") : -1;
    const int32_t playing = GetAnimation(-1);
    if (gone < 0 || playing == gone) {
      present = 0;
    } else if (leaving >= 0 && playing != leaving) {
      RequestAnimation(leaving, -1, 1);
    }
    return;
  }
  present = scene->camera.InSight(*GetPos()) ? 1 : 0;
}

void CMonster::Reappear() {
  StartReturn(thinkState.alertState == kAlertNew);
  // With no HP the death processing fades it in and gives its HP back.
  status.hp = 0.0f;
  motion.activityLevel = 1.0f;
}

void CMonster::StartReturn(bool takeHomeHere) {
  ClearAilments();
  ResetColorFade(&motion.colourPulse, 1);
  ChangeAnimationByName("ANI_RESURRECT", -1, 1);
  RunActionScript(timeScale, timeScale, -1);
  if (takeHomeHere) {
    homePoint = *GetPos();
  } else {
    SetPosV(&homePoint);
  }
  motion.deathTimer = timeScale + kReturnFadeTimer;
  ResetColorFade(&motion.colourPulse, 1);
}
