// The monster base's own work: its reset and the activity hours of its
// per-tick update. The AI that fills the rest of the work area comes with
// the enemy behaviour.
#include "enemy/monster.h"

#include <cmath>

#include "actor/char_light.h"
#include "chardef/object_set.h"
#include "core/table/number.h"
#include "field/camera_system.h"
#include "shell/game.h"
#include "shell/game_main.h"

namespace {

constexpr float kDayHours = 24.0f;
// A vanished monster comes back on one tick in 32, staggered by its id so
// that a crowd does not return at once.
constexpr int32_t kReappearStagger = 31;
// The death timer a returning monster starts with: its death processing
// then fades it in and restores its HP instead of ending it.
constexpr float kReturnFadeTimer = 4050.0f;

bool WithinHours(float hour, float start, float end) {
  float span = end - start;
  float since = hour - start;
  if (span < 0.0f) span += kDayHours;
  if (since < 0.0f) since += kDayHours;
  return span > since;
}

bool InSight(const Vec4& s) {
  return std::fabs(s.x) < 1.2f && std::fabs(s.y) < 1.2f && s.z >= -0.1f && s.z <= 1.1f;
}

}  // namespace

void CMonster::ClearWork() {
  activated = 0;
  hitRewardCount = 0;
}

int CMonster::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  StepActivityHours();
  return CCharMgr::Update(think, lastTick, alwaysActive);
}

void CMonster::StepActivityHours() {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr) return;
  if (WithinHours(scene->GetDayHour(), objFlags.activeStartHour, objFlags.activeEndHour)) {
    if (present == 0 && visibility == 0.0f) {
      if (((TruncToInt(game->GameTickClock()) ^ displayId) & kReappearStagger) != 0) return;
      Reappear();
    }
    present = 1;
    return;
  }
  if (visibility == 0.0f) {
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
  Vec4 screen;
  present = InSight(*scene->camera.Project(&screen, GetPos())) ? 1 : 0;
}

void CMonster::Reappear() {
  ClearAilments();
  ResetColorFade(&motion.colourPulse, 1);
  ChangeAnimationByName("ANI_RESURRECT", -1, 1);
  RunActionScript(timeScale, timeScale, -1);
  if (aiState == 0) {
    homePoint = *GetPos();
  } else {
    SetPosV(&homePoint);
  }
  status.hp = 0.0f;
  motion.deathTimer = timeScale + kReturnFadeTimer;
  ResetColorFade(&motion.colourPulse, 1);
  visibility = 1.0f;
}
