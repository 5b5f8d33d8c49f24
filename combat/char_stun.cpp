// The stun a monster holds, the swoon it leads to, and the full HP restore
// of a party character. The game-speed step counts a swoon down and lets
// the stun points decay outside one (game/timers/game_speed.cpp).
#include <algorithm>
#include <cstdint>
#include <limits>

#include "actor/char_mgr.h"
#include "core/table/number.h"
#include "effect/efx_library.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "combat/gauge_gain.h"

namespace {

constexpr uint32_t kKindMonster = 4;
constexpr uint32_t kStateSwoonsAtZeroHp = 0x200;
constexpr uint32_t kFlagEventAttack = 539;
constexpr int32_t kSwoonEffect = 110440;
// Parts hang from monsters one level deep; a longer chain is a broken one.
constexpr int32_t kMostPartLevels = 8;

int32_t AddSaturated(int32_t a, int64_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

bool PlaysSwoon(CCharMgr& c) {
  const int32_t playing = c.GetAnimation(-1);
  if (playing < 0) return false;
  for (int32_t anim : {kAnimSwoonS, kAnimSwoon, kAnimSwoonE})
    if (c.cachedAnims[anim] == playing) return true;
  return false;
}

void StartSwoon(CCharMgr& c, CGame* game) {
  CharMotion& m = c.motion;
  m.stunTimers[1] = -1.0f;
  m.stunTimers[0] = static_cast<float>(m.stunPoints);
  if (game != nullptr) EfxStopByOwner(&game->efx, &c, 0, 0);
  m.moveVector = Vec4{};
  if (!PlaysSwoon(c)) c.ChangeAnimationByName("ANI_SWOON_S", -1, 1);
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene != nullptr) {
    const Vec4 turn = Vec4::Vec4XYZ(0.0f, 0.0f, m.savedYawSet != 0 ? m.savedYaw : m.yaw);
    scene->RequestEffect(kSwoonEffect, c.GetPos(), &turn, nullptr, nullptr, nullptr, nullptr, nullptr, &c, nullptr, &c);
  }
  if (c.HasEventAttack() != 0 && game != nullptr && game->flags.words[kFlagEventAttack] != 0) c.EventAttack();
}

}  // namespace

int CCharMgr::AddStun(int32_t amount, int32_t direct) {
  // Stun on a sub-hit area goes to the monster it belongs to.
  CCharMgr* c = this;
  for (int32_t level = 0;; ++level) {
    if (c == nullptr || c->kind != kKindMonster || level > kMostPartLevels) return 0;
    if (c->IsSubPart() == 0) break;
    if (amount < 0) return 0;
    c = c->motion.parent;
  }
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  CharMotion& m = c->motion;
  const int32_t most = m.stunResistance;
  if (amount <= 0) {
    m.stunPoints = AddSaturated(m.stunPoints, amount);
  } else if (direct != 0) {
    m.stunPoints = AddSaturated(m.stunPoints, amount);
    if (m.stunPoints >= most)
      m.stunTimers[0] = 0.0f;
    else if (m.stunTimers[0] != 0.0f)
      m.stunTimers[0] = static_cast<float>(m.stunPoints);
  } else if (m.stunTimers[0] == 0.0f) {
    const float scale = scene != nullptr ? scene->GetDifficultyStunScale() : 1.0f;
    const float scaled = std::min(static_cast<float>(amount) * scale, 2147483520.0f);
    const int32_t added = std::max(1, RoundToInt(scaled));
    m.stunPoints = AddSaturated(m.stunPoints, added);
    if (scene != nullptr) {
      int32_t* recent = scene->chainTally.recentGains[kRecentStunGain];
      recent[0] = AddSaturated(recent[0], added);
      recent[1] = static_cast<int32_t>(game->GameTickClock());
    }
  }
  m.stunPoints = std::clamp(m.stunPoints, 0, std::max(most, 0));
  // A monster without a stun maximum has no stun gauge and never swoons.
  const bool full = most > 0 && m.stunPoints >= most;
  const bool canSwoon = c->GetParam(2) >= 1.0f || (m.stateBits & kStateSwoonsAtZeroHp) != 0;
  if (!full || m.stunTimers[0] > 0.0f || !canSwoon) return 0;
  StartSwoon(*c, game);
  return 1;
}

void CCharMgr::RestoreFullHP() {
  if ((kind & 1u) == 0) return;
  // The fallen get up only through a positive HP change.
  if (GetParam(2) < 1.0f) return;
  status.hp = GetParam(30);
}
