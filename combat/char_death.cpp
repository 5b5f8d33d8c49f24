// The death step of characters: the death motion, the death label and the
// fade of an ordinary object, removed once its death time reaches 20; the
// current boss lying in its death pose with its experience given; a party
// member, who is never removed.
#include <algorithm>

#include "actor/char_atari.h"
#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/cached_anims.h"
#include "core/table/number.h"
#include "effect/efx_library.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/frame_step.h"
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

// A fallen party character.
constexpr int32_t kDownStanding = 0;
constexpr int32_t kDownLying = 1;
constexpr int32_t kDownGetsUp = 900;
constexpr int32_t kActionCancelled = 3;
constexpr uint32_t kStateHidesBody = 0x401;
constexpr float kStandingSize = 10.0f;
constexpr float kTintTicks = 20.0f;
constexpr float kTintGrey = 0.4f;
constexpr float kGetUpTicks = 10.0f;
constexpr uint32_t kFlagNoGameOver = 405;
constexpr float kParkedX = 100000.0f;
constexpr float kCarrySide = 1.0f;
constexpr float kCarryDrop = -0.2f;
constexpr float kProbeUp = 2.0f;
constexpr uint32_t kMaskCeiling = 0x800;
constexpr uint32_t kMaskFloor = 0x3;
constexpr uint32_t kMaskSphere = 0x43;
constexpr uint32_t kMaskLine = 0x803;

bool Down(const CCharMgr& c) { return c.GetParam(2) < 1.0f && c.motion.reviveCounter != kDownStanding; }

// Every active slot that holds a character has it down, or the guest has
// fallen. An empty party is not a wiped one.
bool PartyWiped(const CGame& game, const GameMain& scene) {
  bool any = false;
  bool allDown = true;
  for (int32_t slot = 0; slot < 3; ++slot) {
    const int32_t member = scene.ActiveParty[slot];
    if (member < 0 || member >= kPartyMemberCount) continue;
    const CCharMgr* c = game.partyChars.entries[member].character;
    if (c == nullptr) continue;
    any = true;
    if (!Down(*c)) allDown = false;
  }
  const int32_t guest = scene.ActiveParty[3];
  const CCharMgr* g =
      guest >= 0 && guest < kPartyMemberCount ? game.partyChars.entries[guest].character : nullptr;
  return (any && allDown) || (g != nullptr && g->GetParam(2) < 1.0f);
}

void TestGameOver(CGame& game, GameMain& scene, bool checkQueue) {
  if (checkQueue && (scene.gameOverState > 1 || game.eventPending != 0 || game.EventRunning())) return;
  if (PartyWiped(game, scene) && scene.GetFlag(kFlagNoGameOver) == 0) game.StartGameOver();
}

// The carrying spot beside the leader: the second slot on its right, the
// third on its left, raised onto the floor or lowered under a ceiling.
// False when the member is not carried or the spot is closed off.
bool FindCarrySpot(CPlayer& c, GameMain& scene, Vec4* spot) {
  CCharMgr* leader = scene.game != nullptr ? scene.game->ControlledCharacter : nullptr;
  if (leader == nullptr || leader == &c) return false;
  const int32_t slot = scene.GetPartySlotOfChar(&c);
  if (slot != 1 && slot != 2) return false;
  Vec4 offset = Vec4::Vec4XYZ(slot == 1 ? kCarrySide : -kCarrySide, 0.0f, kCarryDrop);
  offset.RotateZ(-leader->motion.yaw);
  Vec4 p = leader->GetPos()->Add(offset);
  const float height = c.motion.mapCollisionSize;
  const Vec4 up = Vec4::Vec4XYZ(0.0f, 0.0f, kProbeUp);
  Vec4 hit{};
  if (scene.TestMapCollision(&p, &up, &hit, nullptr, kMaskCeiling, nullptr) != 0)
    p.z = hit.z - 2.1f * height;
  else if (scene.TestMapCollision(&p, &up, &hit, nullptr, kMaskFloor, nullptr) != 0)
    p.z = hit.z + 0.1f + height;
  else
    p.z += 0.1f + height;
  if (scene.MapHitSphere(&p, height + 0.01f, nullptr, kMaskSphere, nullptr, nullptr) != 0) return false;
  const Vec4 toLeader = leader->GetPos()->Sub(p);
  if (scene.TestMapCollision(&p, &toLeader, nullptr, nullptr, kMaskLine, nullptr) != 0) return false;
  *spot = p;
  return true;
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
      motion.savedYawSet = 0;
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
    motion.savedYawSet = 0;
    t = 1.0f;
    QueueDeathLabel();
  }
  if (t >= kRemoveAt) {
    ClearAilments();
    return 1;
  }
  // The time stands while the death motion plays.
  const int32_t playing = GetAnimation(-1);
  if (!PlaysOneOf(*this, playing, kAnimDead, 1) && !PlaysOneOf(*this, playing, kAnimDeadWeak, 1)) t += grow;
  motion.deathFade = 1.0f - std::min(1.0f, std::max(0.0f, t - kFadeFrom) / kFadeTicks);
  ClearAilments();
  return 0;
}

int CPlayer::ProcessDeath(int32_t /*think*/) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr) return 0;
  const auto step = static_cast<float>(GetFrameStep());

  // 1. A special action in progress ends.
  if (actionPhase == kActionCancelled) {
    actionPhase = 0;
    actionState = -1;
    scene->actionLock = 0;
  }
  // 2. The lying body shrinks out of the target searches.
  if (PlaysOneOf(*this, GetAnimation(-1), kAnimDead2, 1))
    motion.activityLevel = std::max(0.0f, motion.activityLevel - step);
  // 3.
  const bool visible = (game->EventStateBits & kStateHidesBody) == 0 && motion.activityLevel != 0.0f;
  // 4. The tint drifts toward grey.
  ColorFade& tint = motion.tintPulse;
  // Without the record's flag both colours are taken at 0.75: the grey
  // is then 0.3.
  const Vec4 current = tint.current;
  SetColorFadeEx(&tint, current.x, current.y, current.z, 1.0f, kTintGrey, kTintGrey, kTintGrey, 1.0f, kTintTicks,
                 kTintTicks, kTintTicks);

  int32_t& down = motion.reviveCounter;
  if (down == kDownStanding) {
    // 5. Just fallen.
    down = kDownLying;
    motion.tintColor.x = motion.tintColor.y = motion.tintColor.z = 1.0f;
    motion.tintOffset = Vec4{};
    gauge.skillCharge = 0.0f;
    EfxStopByOwner(&game->efx, this, 0, 1);
    if (!PlaysDeath(*this, GetAnimation(-1))) {
      HeadPopupExpire(0, this);
      ChangeAnimationByName("ANI_DEAD", -1, 1);
      ResetMoveState(0);
    }
    QueueDeathLabel();
    // A wipe starts the game over even while events wait.
    TestGameOver(*game, *scene, false);
  } else if (down >= kDownGetsUp) {
    // 6. Healed: up again.
    down = kDownStanding;
    motion.activityLevel = kStandingSize;
    SetCharAtariFlags(this, 1);
    ChangeAnimationByName("ANI_OKIAGARI", -1, 1);
    motion.tintColor.x = motion.tintColor.y = motion.tintColor.z = 1.0f;
    const Vec4 grey = tint.current;
    SetColorFade(&tint, 1.0f, 1.0f, 1.0f, grey.x, grey.y, grey.z, 0.0f, 0.0f, kGetUpTicks);
    return 0;
  } else if (motion.activityLevel == 0.0f) {
    // 7. Down: every fourth tick the body is parked or carried.
    const auto clock = static_cast<uint32_t>(TruncToInt(game->GameTickClock()));
    if ((clock & 3u) == 3u) {
      if (motion.ailments.timers[kAilmentHalt] > 0.0f) {
        SetPos(kParkedX, 0.0f, 0.0f);
        if ((clock & 15u) == 15u) DetachObjectEverywhere(this);
      } else if (Vec4 spot{}; FindCarrySpot(*this, *scene, &spot)) {
        SetPosV(&spot);
      }
    }
  }

  // 8.
  TestGameOver(*game, *scene, true);
  // 9. Anything that moved the body off its death motion is undone.
  if (visible && !PlaysDeath(*this, GetAnimation(-1))) {
    HeadPopupExpire(0, this);
    ChangeAnimationByName("ANI_DEAD", -1, 1);
    ResetMoveState(0);
  }
  return 0;
}
