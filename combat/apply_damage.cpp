// Damage that does not come through full hit resolution: traps, map
// damage models and areas, event damage. The loss goes through AddHP with a
// damage number and a sound; the stagger, the death start and the flash
// come with the rest of the combat work.
#include <algorithm>

#include "actor/char_mgr.h"
#include "core/table/number.h"
#include "shell/game.h"
#include "shell/game_main.h"

namespace {

constexpr uint32_t kFlagNoDamage = 406;  // a map transition is under way
constexpr int32_t kDamageMarker = 2;
constexpr int32_t kDamageSound = 20;
constexpr float kNumberScale = 1.143f;
constexpr float kFollowerNumberScale = 0.74295f;

}  // namespace

void CCharMgr::ApplyDamage(const Vec4& source, const Vec4& soundPoint, float amount, int32_t reaction, int32_t mode) {
  (void)source;
  (void)reaction;
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr) return;
  if ((game->stateBits & kStateEvent) != 0 || scene->gameOverState != 0 || scene->GetFlag(kFlagNoDamage) != 0 ||
      (scene->window != nullptr && scene->windowKind == kWindowKindMapScreen))
    return;
  const bool party = kind == 1;
  const float scale = party && game->controlledChar != this ? kFollowerNumberScale : kNumberScale;
  if (party) {
    if (mode == 0) amount *= scene->GetDifficultyHitScale();
    amount = std::max(amount, 1.0f);
  }
  if (amount > 0.0f) {
    scene->AddTimedMarker(kDamageMarker, std::max(1, RoundToInt(amount)), 0.0f, 0.0f, 0.5f, scale, GetPos(), this,
                          motion.shadowSize, 1.0f, 1.0f, 1.0f);
    AddHP(-amount, 1, nullptr);
  }
  game->soundTable.PlaySEOrVoiceAt(kDamageSound, &soundPoint.x, 100, 0, 0, 0, 1.0f, 0);
}
