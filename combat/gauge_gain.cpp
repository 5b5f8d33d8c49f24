#include "combat/gauge_gain.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "actor/char_mgr.h"
#include "core/math/vector.h"
#include "effect/orb_sprite.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"

namespace {

constexpr int32_t kExFull = 100000;
constexpr uint32_t kFlagEx = 435;
constexpr uint32_t kFlagExOn = 440;
constexpr uint32_t kKindMonsterBit = 0x4;
constexpr int32_t kSpPercentAbility = 28;
constexpr int32_t kExPercentAbility = 31;
constexpr int32_t kExFullEffect = 110320;
constexpr int32_t kExFullSound = 16;

// Chain rates and steps: the leader's hits earn more for each member that
// fights the same foe.
struct Chain {
  double rate;
  int64_t step;
};
constexpr Chain kSpLeaderChain{0.03, 10};
constexpr Chain kSpMemberChain{0.01, 5};
constexpr Chain kExLeaderChain{0.05, 10};
constexpr Chain kExMemberChain{0.01, 5};

// Gains from scripts can be large: every sum stops at the 32-bit range.
int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Halves away from zero, as RoundToInt, but saturating instead of failing
// outside the 32-bit range.
int64_t RoundSaturated(double v) {
  const double limit = static_cast<double>(std::numeric_limits<int32_t>::max());
  v = std::clamp(v, -limit, limit);
  return static_cast<int64_t>(v < 0.0 ? v - 0.5 : v + 0.5);
}

void AddRecent(int32_t* pair, int64_t amount, const CGame& game) {
  pair[0] = Saturate(int64_t{pair[0]} + amount);
  pair[1] = static_cast<int32_t>(game.GameTickClock());
}

// The attacker's foe: its current target when that is a monster.
CCharMgr* FoeOf(const CCharMgr& attacker) {
  CCharMgr* target = attacker.motion.target;
  return target != nullptr && (target->kind & kKindMonsterBit) != 0 ? target : nullptr;
}

// Each other party character fighting the foe (its target or AI target)
// adds the rate of the amount so far and the step.
int64_t ChainBonus(const CGame& game, const CCharMgr& attacker, const CCharMgr* foe, int64_t amount,
                   const Chain& chain) {
  for (const PartyCharacterSlot& slot : game.partyChars.entries) {
    const CCharMgr* member = slot.character;
    if (member == nullptr || member == &attacker) continue;
    if (member->motion.target != foe && member->aiTarget != foe) continue;
    amount += static_cast<int64_t>(static_cast<double>(amount) * chain.rate) + chain.step;
    amount = std::min<int64_t>(amount, std::numeric_limits<int32_t>::max());
  }
  return amount;
}

// The member block of a party character (kind exactly 1), or null.
const MemberBlock* BlockOf(const GameMain& scene, const CCharMgr& c) {
  if (c.kind != 1) return nullptr;
  const int32_t member = scene.GetMemberIdOfChar(&c);
  return member >= 0 && member < kPartyMemberCount ? &scene.members[member] : nullptr;
}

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

// The store pays out whole orbs while there is a victim to throw them from.
void PayOut(GameMain& scene, int32_t* store, int64_t amount, int32_t value, int32_t kind, CCharMgr* attacker,
            CCharMgr* victim) {
  *store = Saturate(int64_t{*store} + amount);
  while (*store >= value && victim != nullptr) {
    *store -= value;
    Throw(scene, attacker, victim, kind);
  }
}

}  // namespace

void AddSP(GameMain* scene, int32_t amount, CCharMgr* attacker, CCharMgr* victim, int32_t silent, int32_t flat) {
  CGame* game = scene != nullptr ? scene->game : nullptr;
  if (game == nullptr) return;
  int64_t a = amount;
  if (a < 0) {
    scene->spGauge = Saturate(std::max<int64_t>(int64_t{scene->spGauge} + a, 0));
    return;
  }
  if (attacker == nullptr) {
    if (silent == 0) AddRecent(scene->chainTally.recentGains[kRecentSpGain], a, *game);
    scene->spGauge = Saturate(std::min<int64_t>(int64_t{scene->spGauge} + a, GameMain::kSpGaugeFull));
    return;
  }
  const CCharMgr* foe = FoeOf(*attacker);
  const Chain& chain = game->ControlledCharacter == attacker ? kSpLeaderChain : kSpMemberChain;
  if (flat == 0 && foe != nullptr && foe == victim) a = ChainBonus(*game, *attacker, foe, a, chain);
  a = RoundSaturated(static_cast<double>(a) * scene->GetDifficultySpScale());
  if (flat == 0 && attacker->kind == 1) {
    if (const MemberBlock* block = BlockOf(*scene, *attacker)) {
      const int32_t percent = block->equipEffects[kSpPercentAbility];
      if (percent != 0) a += RoundSaturated(percent * static_cast<double>(a) * 0.01);
      a += static_cast<int64_t>(static_cast<double>(a) * scene->GetSpBonus(block->equipIds[0]) / 100.0);
    }
  }
  PayOut(*scene, &scene->spOrbStore, a, kOrbSPValue, kOrbSP, attacker, victim);
}

void AddEXGauge(GameMain* scene, int32_t amount, CCharMgr* attacker, CCharMgr* victim, int32_t silent,
                int32_t flat) {
  CGame* game = scene != nullptr ? scene->game : nullptr;
  if (game == nullptr) return;
  uint32_t& ex = game->flags.words[kFlagEx];
  int64_t a = amount;
  if (a >= 0 && game->flags.words[kFlagExOn] == 0) return;
  if (a < 0) {
    ex = static_cast<uint32_t>(std::max<int64_t>(int64_t{ex} + a, 0));
    return;
  }
  if (attacker == nullptr) {
    const int64_t before = ex;
    CCharMgr* leader = game->ControlledCharacter;
    if ((game->EventStateBits & kStateEvent) == 0 && before < kExFull && before + a >= kExFull) {
      if (leader != nullptr)
        scene->RequestEffect(kExFullEffect, leader->GetPos(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             leader, nullptr, leader);
      game->soundTable.PlaySEOrVoice(kExFullSound, 100, 0, 0, 0, 1);
    }
    if (silent == 0) AddRecent(scene->chainTally.recentGains[kRecentExGain], a, *game);
    ex = static_cast<uint32_t>(std::min<int64_t>(before + a, kExFull));
    return;
  }
  const CCharMgr* foe = FoeOf(*attacker);
  const Chain& chain = game->ControlledCharacter == attacker ? kExLeaderChain : kExMemberChain;
  if (flat == 0) {
    if (foe != nullptr && foe == victim) a = ChainBonus(*game, *attacker, foe, a, chain);
    a = RoundSaturated(static_cast<double>(a) * scene->GetDifficultyExGaugeScale());
    if (attacker->kind == 1) {
      const MemberBlock* block = BlockOf(*scene, *attacker);
      const int32_t percent = block != nullptr ? block->equipEffects[kExPercentAbility] : 0;
      if (percent != 0) a += RoundSaturated(percent * static_cast<double>(a) * 0.01);
    }
  }
  PayOut(*scene, &scene->exOrbStore, a, kOrbEXValue, kOrbEX, attacker, victim);
}
