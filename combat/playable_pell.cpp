// CPell attacks nobody: she decides heals for hurt party members near the
// leader, lands them at label 2 of her heal animation, resists every
// ailment and regenerates.
#include <cmath>

#include "chardef/object_set.h"
#include "combat/playable.h"
#include "combat/skills.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "shell/frame_step.h"

namespace {

constexpr uint32_t kFlagNoHeal = 452;
constexpr int32_t kHealMarker = 8;
constexpr float kHealAmount = 500.0f;
constexpr float kRegenAmount = 100.0f;
constexpr int32_t kRegenEvery = 32;
constexpr float kHealCooldown = 150.0f;
constexpr float kHurtRatio = 0.75f;
constexpr int32_t kHealEffect = 100200;
constexpr int32_t kHealSound = 7;
constexpr int32_t kHealLabel = 2;
constexpr int32_t kLandedLabel = 3;

// A heal number over the character, its glow and its sound.
void ShowHeal(GameMain& scene, CGame& game, CCharMgr& c, int32_t amount) {
  scene.AddTimedMarker(kHealMarker, amount, 0.0f, 0.0f, 0.5f, 1.143f, c.GetPos(), &c, 0.0f, 1.0f, 1.0f, 1.0f);
  scene.RequestEffect(kHealEffect, c.GetPos(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &c, nullptr, &c);
  game.soundTable.PlaySEOrVoiceAt(kHealSound, &c.GetPos()->x, 100, 0, 0, 0, 1.0f, 0);
}

// Parameter 2 is the current HP and parameter 1 the maximum; callers skip characters below 1 HP
// first.
float HpRatio(const CCharMgr& c) { return c.GetParam(2) / c.GetParam(1); }

}  // namespace

// Asking can start a heal: each call outside an attack may roll the dice again, so it is not a
// plain query.
int CPell::IsAttacking() {
  if (GetActValue() != 0) return 1;
  CGame* game = GetGame();
  const GameMain* scene = GetGameMain();
  if (game == nullptr || scene == nullptr) return 0;
  // The cast lets a cooldown below 1 count as finished. The leader distance is the one
  // CPlayer::AIStep stored last.
  if (game->flags.GetFlag(kFlagNoHeal) != 0 || static_cast<int32_t>(healCooldown) != 0 || !(leaderDistSq < farSq))
    return 0;
  bool start = false;
  for (int32_t slot = 0; slot < kActivePartySlots && !start; ++slot) {
    const CCharMgr* c = PartySlotChar(*game, *scene, slot);
    if (c == nullptr || c->GetParam(2) < 1.0f) continue;
    const float r = HpRatio(*c);
    if (r < kHurtRatio) {
      const float miss = 1.0f - r;
      // The chance grows with the square of the missing HP: at half HP 0.25 * 2000 = 500 in 10000,
      // at a tenth 1620. Each hurt member gets a roll until one succeeds.
      start = crt::rand() % 10000 < static_cast<int32_t>(miss * miss * 2000.0f);
    }
  }
  if (!start) return 0;
  // This only starts the animation; the HP is given in AIStep once label 2 is reached.
  RequestAnimationByName("ANI_ATK0", -1, 1);
  healCooldown = kHealCooldown;
  layers[0].attackFlag = 1;
  attackFlagAny = 1;
  return 1;
}

int CPell::AIStep(int32_t think) {
  ailmentImmuneMask = 0xFFFF;
  // The lookup is repeated each tick until it finds the animation, as the object set may not be
  // there yet.
  if (healAnim < 0) {
    const ObjectSet* set = objectSetTable != nullptr ? objectSetTable->GetObjectSet(motion.objectSetIndex) : nullptr;
    if (set != nullptr) healAnim = set->FindAnimeSet("ANI_ATK0");
  }
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  const bool healing = healAnim >= 0;

  if (healing && GetAnimation(0) == healAnim && layers[0].label == kHealLabel) {
    CCharMgr* best = nullptr;
    // The receiver is chosen when the heal lands, not when it was decided. Starting at 1.0 with a
    // strict comparison leaves out members at full HP, and on a tie the earlier slot wins.
    float lowest = 1.0f;
    for (int32_t slot = 0; game != nullptr && scene != nullptr && slot < kActivePartySlots; ++slot) {
      CCharMgr* c = PartySlotChar(*game, *scene, slot);
      if (c == nullptr || c->GetParam(2) < 1.0f) continue;
      const float r = HpRatio(*c);
      if (r < lowest) {
        lowest = r;
        best = c;
      }
    }
    if (best != nullptr) {
      best->AddHP(kHealAmount, 0, nullptr);
      ShowHeal(*scene, *game, *best, static_cast<int32_t>(kHealAmount));
    }
    // Moving the label on makes the heal land once, even if the animation stays at this point for
    // several ticks. It moves on when nobody needed healing too.
    layers[0].label = kLandedLabel;
  }
  // Layer 1 plays the same animation, so its label is advanced without a second heal.
  if (healing && GetAnimation(1) == healAnim && layers[1].label == kHealLabel) layers[1].label = kLandedLabel;

  if (healCooldown > 0.0f) {
    healCooldown -= static_cast<float>(GetFrameStep());
    if (healCooldown <= 0.0f) healCooldown = 0.0f;
  }

  // Regeneration comes on tick values divisible by 32 and only below maximum HP; the number shown
  // is the full 100 even if less was missing.
  if (game != nullptr && scene != nullptr && static_cast<int32_t>(game->GameTickClock()) % kRegenEvery == 0 &&
      GetParam(1) > GetParam(2)) {
    ShowHeal(*scene, *game, *this, static_cast<int32_t>(kRegenAmount));
    AddHP(kRegenAmount, 1, nullptr);
  }
  return CPlayer::AIStep(think);
}
