// The party character's script run with the charge glow, and the charge's
// effects.
#include <cstring>

#include "actor/player.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "script/expr/script_value.h"

namespace {

constexpr uint32_t kFlagNoCharge = 409;
constexpr int32_t kGlowStart = 10;
// The ramp ends at 10 + 14 = 24, the last whole count before ControlCharge marks the charge ready
// and zeroes the counter.
constexpr float kGlowSpan = 14.0f;
constexpr float kUnscaled = 0.75f;
constexpr int32_t kReadyEffect = 110330;
constexpr int32_t kBuildEffect = 110310;
constexpr int32_t kHoldEffect = 110315;
constexpr int32_t kBuildPeriod = 5;
constexpr int32_t kHoldPeriod = 25;

}  // namespace

int CPlayer::RunActionScript(float rate, float rate2, int32_t layer) {
  // Reading the value matters: it sheathes the weapon while skills are off.
  ScriptValue unused;
  std::memset(&unused, 0, sizeof(unused));
  GetInfo(&unused, 1);
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  const bool leader = game != nullptr && game->ControlledCharacter == this;
  if (game != nullptr &&
      (!leader || (game->EventStateBits & (kStateEvent | kStateSceneFraming)) != 0 || game->flags.GetFlag(kFlagNoCharge) != 0))
    ClearCharge();

  // Stays 0 for followers and once the charge is ready, so both glow colours below are then black.
  float t = 0.0f;
  if (leader && scene != nullptr && scene->chargeReady <= 0) {
    const auto n = static_cast<int32_t>(scene->chargeCounter);
    // A count of 17 gives (17 - 10) / 14 = 0.5, so blue is 0.45 when k is 1.
    if (n > kGlowStart) t = static_cast<float>(n - kGlowStart) / kGlowSpan;
  }
  ColorFade& glow = motion.colourPulse2;
  const float k = glow.flag == 0 ? kUnscaled : 1.0f;
  glow.colourA = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  glow.colourB = Vec4{0.45f * t * k, 0.45f * t * k, 0.9f * t * k, 1.0f};
  // Rewound on every run, so the glow's strength follows the counter through colourB.
  glow.clock = 0.0f;
  glow.fadeIn = 0.0f;
  glow.hold = 1.0f;
  glow.fadeOut = 5.0f;
  return CCharMgr::RunActionScript(rate, rate2, layer);
}

namespace {

void ChargeEffect(CPlayer* c, int32_t id) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  scene->RequestEffect(id, nullptr, nullptr, nullptr, &c->motion.worldCopy, c, nullptr, nullptr, c, nullptr, c);
}

}  // namespace

void CPlayer::ChargeReadyEffect() { ChargeEffect(this, kReadyEffect); }

void CPlayer::ChargeBuildEffect() {
  const GameMain* scene = GetGameMain();
  // ControlCharge calls this only above 7 and before the charge is ready, so the whole counts that
  // match are 10, 15 and 20.
  if (scene != nullptr && static_cast<int32_t>(scene->chargeCounter) % kBuildPeriod == 0)
    ChargeEffect(this, kBuildEffect);
}

void CPlayer::ChargeHoldEffect() {
  GameMain* scene = GetGameMain();
  // The lower bound is needed because a counter of 0 also passes the modulo test.
  if (scene == nullptr || !(scene->chargeCounter >= static_cast<float>(kHoldPeriod)) ||
      static_cast<int32_t>(scene->chargeCounter) % kHoldPeriod != 0)
    return;
  // Restarts the 25-count wait and keeps a fractional step, such as 25.0 to 25.5, from firing
  // twice; chargeReady is untouched, so the charge stays ready.
  scene->chargeCounter = 0.0f;
  ChargeEffect(this, kHoldEffect);
}
