// Hit resolution: the order of the steps of one hit on one character; the
// steps themselves live beside it (combat/hit_steps.h).
#include "combat/hit_resolve.h"
#include "combat/hit_sides.h"

#include "actor/char_mgr.h"
#include "combat/hit_steps.h"
#include "core/table/number.h"
#include "effect/efx_library.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"

namespace {

constexpr int32_t kSpecialFirst = 20000;
constexpr int32_t kSpecialLast = 20004;
constexpr float kPopupScale = 1.143f;
constexpr float kFollowerPopupScale = 0.85725f;
constexpr uint32_t kActHit = 0x200;  // act flag 2 of a character being hit
constexpr float kNoDamageDefence = 9999.0f;
constexpr uint32_t kKindMonster = 4;


// The map screen or the game over holds every hit.
bool HitsHeld(const GameMain& scene) {
  return scene.gameOverState != 0 || (scene.window != nullptr && scene.windowKind == kWindowKindMapScreen);
}

void RecordDamage(CCharMgr& defender, float d) {
  ++defender.hitCount;
  defender.sinceLastHit = 0.0f;
  if (d > defender.largestDamage) defender.largestDamage = d;
  defender.totalDamage += d;
  defender.lastDamage = d;
}

}  // namespace

int32_t HitResolve(CCharMgr* attacker, CCharMgr* defender, ModelNode* node, HitSource* source, const Vec4* hitCentre,
                   const Vec4* nodePosition, float scale, Vec4* contactPoint) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr || defender == nullptr || source == nullptr || source->object == nullptr) return 0;

  HitState s{};
  s.attacker = attacker;
  s.defender = defender;
  s.owner = defender->IsSubPart() != 0 && defender->motion.parent != nullptr ? defender->motion.parent : defender;
  s.leader = game->ControlledCharacter;
  s.node = node;
  s.source = source;
  s.params = &source->object->hitInfo;
  s.hitCentre = hitCentre;
  s.nodePosition = nodePosition;
  s.scale = scale;
  s.contactPoint = contactPoint;
  s.flags = s.params->attributes;

  // 1. Gates.
  if (HitsHeld(*scene)) return 0;
  const int32_t special = node != nullptr ? node->m_specialtarget : 0;
  if (special != 0) {
    if (attacker == nullptr || attacker != s.leader || special < kSpecialFirst || special > kSpecialLast) return 0;
    s.specialNode = true;
  }
  // 2. The popup scale.
  const bool follower = (IsParty(attacker) && attacker != s.leader) || (IsParty(defender) && defender != s.leader);
  s.popupScale = follower ? kFollowerPopupScale : kPopupScale;
  // 3. HP at entry, the defender's preparation, the spread, the swoon.
  s.difficultyOffset = 2 - scene->GetDifficulty();
  s.hp0 = defender->GetParam(2);
  // Who struck last (character information 59): a party character's
  // playable kind, 0 for anyone else; an invulnerable defender keeps it.
  if (defender->GetMutekiTime() == 0.0f) defender->lastStrikerKind = IsParty(attacker) ? attacker->typeCode : 0;
  defender->PrepareForHit();
  s.spread = RandFloat() * 6.0f - 3.0f;
  s.swooned = defender->motion.stunTimers[0] != 0.0f || s.owner->motion.stunTimers[0] != 0.0f;
  s.randomFactor = 1.0f;
  // 4. to 8.
  HitAttackerSetup(s);
  if (HitFlashGuard(s)) return 1;
  HitAiEvasion(s);
  HitParryRolls(s);
  const int32_t support = HitSupport(s);
  if (support >= 0) return support;
  // 9. Support hits deal no damage; the protection may add to that.
  s.nd = (s.flags & kHitSupportMask) != 0;
  HitProtection(s);
  // 10. to 12.
  HitAilmentResistances(s);
  HitKnockBackDirection(s);
  HitAttackValues(s);
  HitReactionResistances(s);
  HitGuardByFacing(s);
  // 13.
  defender->SetActFlag2(-1, kActHit);
  if (!s.nd && (defender->kind & kKindMonster) != 0 && defender->HasEventAttack() != 0) game->eventAttackHit = 1;
  // 14. The decision. A blocked hit that takes the path without damage is
  // refused there: nothing after it happens.
  if ((s.guardFlags & kGuardNoDamage) != 0 || defender->status.defence >= kNoDamageDefence || s.defence < 0.0f ||
      scale < 0.0f) {
    if (!HitNoDamagePath(s)) return 0;
  } else {
    HitStopAndSlow(s);
    HitStealing(s);
    HitDamage(s);
    if (!s.nd) {
      HitAfterDamage(s);
      HitDeathEffect(s);
    }
    if (IsParty(defender) && (s.guardFlags & kGuardParty) != 0 && !HitNoDamagePath(s)) return 0;
  }
  // 15. and 16.
  HitSound(s);
  if (!s.nd && defender->GetParam(2) >= 1.0f && !s.evasion) {
    defender->AddHP(-s.damage, 0, attacker);
    if (IsParty(defender)) {
      HitDefenderGains(s);
      if (s.damage > 0.0f) game->damageFreePlay = 0;
    }
    if (s.damage > 0.0f) RecordDamage(*defender, s.damage);
  }
  // 17. A parried hit that ends without damage is refused instead of being
  // repelled; an evasion is refused once the knock-back is known.
  if (s.blockKind != 0 && !(s.damage > 0.0f)) return 0;
  HitKnockBackStrength(s);
  if (s.evasion) return 0;
  // 18. to 21.
  // A hit of no damage at all goes from its recoil to the effects.
  HitReaction(s);
  if (s.damage != 0.0f) {
    if (!s.nd && s.damage >= 1.0f) HitAilments(s);
    HitDeath(s);
  }
  HitDefenderEffects(s);
  // 22.
  defender->receivedHitFlags |= s.flags;
  if (attacker != nullptr) {
    attacker->hitLanded = 1;
    if (attacker->onHitHook != nullptr) attacker->onHitHook(attacker, defender);
  }
  return 1;
}
