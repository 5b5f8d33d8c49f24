// Damage that does not come through full hit resolution: traps, map
// damage models and areas, event damage. The loss goes through AddHP with a
// damage number and a sound; then the reaction from the side the damage
// came from, the death start and an orange flash.
#include <algorithm>
#include <cmath>

#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "combat/cached_anims.h"
#include "combat/hit_sector.h"
#include "core/table/number.h"
#include "effect/efx_library.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "ui/head_popup.h"

namespace {

constexpr uint32_t kFlagNoDamage = 406;  // a map transition is under way
constexpr int32_t kDamageMarker = 2;
constexpr int32_t kDamageSound = 20;
constexpr float kNumberScale = 1.143f;
constexpr float kFollowerNumberScale = 0.74295f;
// Weights from this value up take damage without any reaction.
constexpr float kUnshakableWeight = 500.0f;
constexpr uint32_t kStateUnshakable = 0x1;
constexpr float kPi = 3.14159265f;
constexpr float kQuarter = 0.7854f;
constexpr float kThreeQuarters = 2.35619f;
constexpr uint32_t kReactLaunch = 0x1;
constexpr uint32_t kReactKnockDown = 0x2;

struct Reaction {
  bool reacts;
  uint32_t bits;
  int32_t launchKind;
};

// Kinds 2 and 5 knock down alike. A kind not listed, such as -1, gives damage without a reaction.
Reaction ReactionOfKind(int32_t kind) {
  switch (kind) {
    case 0: return {true, 0, 0};
    case 1: return {true, kReactLaunch, 0};
    case 2:
    case 5: return {true, kReactKnockDown, 0};
    case 3: return {true, 0, 2};
    default: return {false, 0, 0};
  }
}

}  // namespace

// Expects an angle within -pi to pi, relative to the facing. Each sector includes its lower bound
// and excludes its upper one, so exactly +45 degrees counts as right; what remains around 180 on
// either side is the back.
HitSector HitSectorOf(float a) {
  if (a >= -kQuarter && a < kQuarter) return kHitFront;
  if (a >= -kThreeQuarters && a < -kQuarter) return kHitLeft;
  if (a >= kQuarter && a < kThreeQuarters) return kHitRight;
  return kHitBack;
}

// The direction of the push runs from source to victim, while soundPoint only places the sound.
// For others than the party an amount of 0 or less skips the number and the loss, yet sound,
// reaction and flash still follow.
void CCharMgr::ApplyDamage(const Vec4& source, const Vec4& soundPoint, float amount, int32_t reaction, int32_t mode) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr) return;
  if ((game->EventStateBits & kStateEvent) != 0 || scene->gameOverState != 0 || scene->GetFlag(kFlagNoDamage) != 0 ||
      (scene->window != nullptr && scene->windowKind == kWindowKindMapScreen))
    return;
  const bool party = kind == 1;
  const float scale = party && game->ControlledCharacter != this ? kFollowerNumberScale : kNumberScale;
  if (party) {
    // Only mode 0 applies the difficulty. The minimum of 1 comes after it, so a party member
    // always loses something.
    if (mode == 0) amount *= scene->GetDifficultyHitScale();
    amount = std::max(amount, 1.0f);
  }

  // A victim standing on the source point has no direction to be pushed
  // in: it takes the hit from the front.
  Vec4 push = Vec4::Vec4XYZ(motion.position.x - source.x, motion.position.y - source.y, 0.0f);
  const float length = std::sqrt(push.x * push.x + push.y * push.y);
  // Written as a negation so that a length that is not a number also counts as no direction, and
  // the division is skipped.
  const bool onSource = !(length > 0.0f);
  push = onSource ? Vec4{} : push.Scale(1.0f / length);

  if (amount > 0.0f) {
    scene->AddTimedMarker(kDamageMarker, std::max(1, RoundToInt(amount)), 0.0f, 0.0f, 0.5f, scale, GetPos(), this,
                          motion.shadowSize, 1.0f, 1.0f, 1.0f);
    AddHP(-amount, 1, nullptr);
  }
  game->soundTable.PlaySEOrVoiceAt(kDamageSound, &soundPoint.x, 100, 0, 0, 0, 1.0f, 0);

  const Reaction r = ReactionOfKind(reaction);
  if (r.reacts && motion.weight < kUnshakableWeight && (motion.stateBits & kStateUnshakable) == 0) {
    HitSector sector = kHitFront;
    if (!onSource) {
      // Adding pi turns the push around to point at the source, and the yaw makes it relative to
      // the facing. A push angle of 3 with yaw 0 gives 6.14, wrapped to -0.14: front.
      float a = CalcAngle2D(push.x, push.y) + kPi - motion.yaw;
      if (a > kPi) a -= 2.0f * kPi;
      if (a < -kPi) a += 2.0f * kPi;
      sector = HitSectorOf(a);
    }
    const uint32_t act = GetActFlags();
    // The higher bit wins: bit 27 gives 2 whatever bit 24 says, otherwise bit 24 gives 1 or 0.
    // Bits 26 and 25 do the same for the flinch.
    const float knockBack = (act & (1u << 27)) != 0 ? 2.0f : static_cast<float>((act >> 24) & 1u);
    const float flinch = (act & (1u << 26)) != 0 ? 2.0f : static_cast<float>((act >> 25) & 1u);
    const auto side = static_cast<int32_t>(sector);
    // The side is added to the front animation's index, so the cached animations must lie in the
    // order of HitSector.
    ReactToHit(nullptr, cachedAnims[kAnimDamageF + side], cachedAnims[kAnimKnockDownF + side], r.bits, &push,
               r.launchKind, knockBack, flinch, 0, nullptr);
  }

  if (GetParam(2) < 1.0f) {
    EfxStopByOwner(&game->efx, this, 0, 1);
    // Comes after the reaction, so the death animation replaces it, and one that already plays is
    // not restarted.
    if (!PlaysDeath(*this, GetAnimation(-1))) {
      HeadPopupExpire(0, this);
      ChangeAnimationByName("ANI_DEAD", -1, 1);
      if (party) ResetMoveState(0);
    }
  }
  SetColorFade(&motion.colourPulse, 0.0f, 0.0f, 0.0f, 0.75f, 0.25f, 0.0f, 0.0f, 0.0f, 8.0f);
}
