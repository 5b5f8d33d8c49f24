#include "combat/gauge_gain.h"

#include <algorithm>

#include "actor/char_mgr.h"
#include "core/math/vector.h"
#include "effect/orb_sprite.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/global.h"

namespace {

constexpr int32_t kSpFull = 10000;
constexpr int32_t kExFull = 100000;
constexpr uint32_t kFlagEx = 435;
constexpr uint32_t kFlagExOn = 440;

// Throws one orb of the kind from the victim along the line from the
// attacker (its own facing when it hit itself).
void Throw(GameMain& scene, CCharMgr* attacker, CCharMgr* victim, int32_t kind) {
  CGLOBAL* global = GetGlobalObject();
  const Vec4 at = *victim->GetPos();
  const Vec4 from = *attacker->GetPos();
  const float angle = victim == attacker ? attacker->motion.yaw : CalcAngle2D(at.x - from.x, at.y - from.y);
  OrbSpriteSpawn(global != nullptr ? &global->kernel : nullptr, &at, angle, scene.camera.GetViewMatrix(),
                 &scene.camera.blocks[0], kind);
}

}  // namespace

void AddSP(GameMain* scene, int32_t amount, CCharMgr* attacker, CCharMgr* victim, int32_t, int32_t) {
  if (scene == nullptr) return;
  if (amount < 0) {
    scene->spGauge = std::max(scene->spGauge + amount, 0);
    return;
  }
  if (attacker == nullptr) {
    scene->spGauge = std::min(scene->spGauge + amount, kSpFull);
    return;
  }
  scene->spOrbStore += amount;
  while (scene->spOrbStore >= kOrbSPValue && victim != nullptr) {
    scene->spOrbStore -= kOrbSPValue;
    Throw(*scene, attacker, victim, kOrbSP);
  }
}

void AddEXGauge(GameMain* scene, int32_t amount, CCharMgr* attacker, CCharMgr* victim, int32_t, int32_t) {
  CGame* game = scene != nullptr ? scene->game : nullptr;
  if (game == nullptr) return;
  uint32_t& ex = game->flags.words[kFlagEx];
  if (amount >= 0 && game->flags.words[kFlagExOn] == 0) return;
  if (amount < 0) {
    ex = static_cast<uint32_t>(std::max(static_cast<int64_t>(ex) + amount, int64_t{0}));
    return;
  }
  if (attacker == nullptr) {
    ex = static_cast<uint32_t>(std::min(static_cast<int64_t>(ex) + amount, int64_t{kExFull}));
    return;
  }
  scene->exOrbStore += amount;
  while (scene->exOrbStore >= kOrbEXValue && victim != nullptr) {
    scene->exOrbStore -= kOrbEXValue;
    Throw(*scene, attacker, victim, kOrbEX);
  }
}
