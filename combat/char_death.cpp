// The death step of characters: the death motion, the death label and the
// fade of an ordinary object, removed once its death time reaches 20; the
// current boss lying in its death pose with its experience given; a party
// member, who is never removed.
#include <algorithm>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/cached_anims.h"
#include "effect/efx_library.h"
#include "shell/frame_step.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/stand_in_calls.h"
#include "ui/head_popup.h"

namespace {

constexpr float kRemoveAt = 20.0f;
constexpr float kFadeFrom = 10.0f;
constexpr float kFadeTicks = 10.0f;
constexpr float kBossPoseTicks = 360.0f;
// The game's defeated-monster counter.
constexpr uint32_t kFlagDefeated = 528;
constexpr int32_t kAnimDead = 0;
constexpr int32_t kAnimDeadWeak = 2;

bool Plays(CCharMgr& c, int32_t cached, int32_t playing) {
  return c.cachedAnims[cached] >= 0 && playing == c.cachedAnims[cached];
}

}  // namespace

void CCharMgr::QueueDeathLabel() {
  CGame* game = GetGame();
  if (game == nullptr || eventLabel[0] == '\0' || (eventLabel[0] == '-' && eventLabel[1] == '\0')) return;
  game->RequestEvent(eventLabel, this);
}

int CCharMgr::ProcessDeath(int32_t /*think*/) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  const auto grow = static_cast<float>(GetFrameStep()) * motion.speedFactor;
  float& t = motion.deathTimer;

  if (game != nullptr && game->currentBoss == this) {
    if (t <= 0.0f) {
      // A boss beaten during a member's special action waits for its end.
      if (scene != nullptr && scene->partyActionMode != 0) {
        ClearSlowMotion();
        return 0;
      }
      HeadPopupExpire(0, this);
      ChangeAnimationByName("ANI_DEAD", -1, 1);
      motion.deathFade = 1.0f;
      motion.pendingYawFlag = 0;
      QueueDeathLabel();
      if (scene != nullptr) {
        scene->AwardExp(&status, 1, -1);
        ++game->flags.words[kFlagDefeated];
        scene->CheckAchievement19();
      }
      t = 1.0f;
    } else if (t > kBossPoseTicks) {
      // From here on it dies as any other object.
      t = 1.0f;
      game->currentBoss = nullptr;
    } else {
      t += grow;
    }
    ClearAilments();
    return 0;
  }

  if (t <= 0.0f) {
    if (game != nullptr) EfxStopByOwner(&game->efx, this, 0, 1);
    if (!PlaysDeath(*this, GetAnimation(-1))) {
      HeadPopupExpire(0, this);
      ChangeAnimationByName("ANI_DEAD", -1, 1);
    }
    motion.pendingYawFlag = 0;
    t = 1.0f;
    QueueDeathLabel();
  }
  if (t >= kRemoveAt) {
    ClearAilments();
    return 1;
  }
  // The time stands while the death motion plays.
  const int32_t playing = GetAnimation(-1);
  if (!Plays(*this, kAnimDead, playing) && !Plays(*this, kAnimDeadWeak, playing)) t += grow;
  motion.deathFade = 1.0f - std::min(1.0f, std::max(0.0f, t - kFadeFrom) / kFadeTicks);
  ClearAilments();
  return 0;
}

int CPlayer::ProcessDeath(int32_t /*think*/) {
  NoteStandInCall("CPlayer::ProcessDeath");
  return 0;
}
