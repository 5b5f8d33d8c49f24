// What party hits earn and take: the gains of a party hit on a monster
// (SP, EX, stun, kill rewards, the skill finish, the chain, skill learning,
// HP absorb, the aerial combo), the gains of a party character when hit,
// money and item stealing, MISFORTUNE's money loss and the drops of monster
// bodies.
#include "combat/hit_rewards.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "actor/prompts.h"
#include "combat/gauge_gain.h"
#include "combat/hit_resolve.h"
#include "combat/hit_sides.h"
#include "combat/hit_steps.h"
#include "core/table/number.h"
#include "effect/bounce_text.h"
#include "enemy/core/monster.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/play_services.h"
#include "platform/crt.h"
#include "shell/system_data.h"

namespace {

// Tested as a bit of the kind word, unlike party membership, which IsParty takes from kind being
// exactly 1.
constexpr uint32_t kKindMonster = 4;
constexpr uint32_t kCollectable = 0x10000;
constexpr uint32_t kStateStaysDead = 0x200;
constexpr float kHitDodgeCooldown = -30.0f;  // after a hit on the leader
constexpr uint32_t kStateNoKill = 0x40000;
// Five bits; one of them being set is enough to bar the aerial combo.
constexpr uint32_t kStateNoAerial = 0x84083;
constexpr uint32_t kStealMoney = 0x200;
constexpr uint32_t kStealItems = 0x400;
constexpr uint32_t kActNoStun = 0x1;
// Lies outside the classes 0 to 3, so no turn-taking bonus matches a hit whose predecessor is
// unknown.
constexpr int32_t kNoClass = 4;
constexpr int32_t kMonsterBase = 0x100000;
constexpr int32_t kChainCap = 1000;
constexpr int32_t kAbilityPickupA = 29;
constexpr int32_t kAbilityPickupB = 30;
constexpr int32_t kAbilityDropRate = 32;
constexpr int32_t kAbilityMoney = 33;
constexpr int32_t kAbilityFinishSp = 36;
constexpr int32_t kAbilitySpWhenHit = 38;
constexpr int32_t kAbilityExWhenHit = 39;
constexpr int32_t kStolenItemFirst = 670;
constexpr int32_t kStolenItemLast = 673;
constexpr int32_t kVoiceLowHp = 0;
constexpr int32_t kVoiceFinish = 8;
constexpr int32_t kHealMarker = 8;
constexpr uint32_t kSettingFinishZoom = 45;
constexpr uint32_t kFinishColour = 0xFFA5A5FF;
constexpr uint32_t kAerialColour = 0xFFA5FFA5;


GameMain* Scene() {
  CGame* game = GetGame();
  return game != nullptr ? game->gameMain : nullptr;
}

// Gives 0 for null, non-party characters and members without a block, so callers can use the
// result as a bonus without checks.
int32_t Ability(const GameMain& scene, const CCharMgr* c, int32_t id) {
  const MemberBlock* block = IsParty(c) ? scene.MemberBlockOfChar(c) : nullptr;
  return block != nullptr ? block->equipEffects[id] : 0;
}

int32_t Weapon(const GameMain& scene, const CCharMgr* c) {
  const MemberBlock* block = IsParty(c) ? scene.MemberBlockOfChar(c) : nullptr;
  return block != nullptr ? block->equipIds[0] : -1;
}

float MemberScale(int32_t typeCode) {
  switch (typeCode) {
    case 2: return 0.95f;
    case 3:
    case 4: return 1.2f;
    case 5: return 1.1f;
    default: return 1.0f;
  }
}

// The leader's side and the other members' side took turns.
bool TurnTaken(int32_t c, int32_t p) {
  return (p >= 0 && p <= 1 && c >= 2 && c <= 3) || (p >= 2 && p <= 3 && c >= 0 && c <= 1);
}

int32_t ClockTicks(const CGame& game) { return TruncToInt(game.GameTickClock()); }

void Word(CCharMgr& over, const char* text, float height, uint32_t colour, float scale) {
  const Vec4 above = Vec4::Vec4XYZ(0.0f, 0.0f, height);
  SpawnBounceText(over.GetPos(), &over, &above, text, colour, scale, 0);
}

// Packs two abilities into two bits: 1 for the first alone, 2 for the second alone, 3 for both.
int32_t PickupKind(const GameMain& scene, const CCharMgr* attacker) {
  return (Ability(scene, attacker, kAbilityPickupA) > 0 ? 1 : 0) + (Ability(scene, attacker, kAbilityPickupB) > 0 ? 2 : 0);
}

// The money a hit on a body scatters: mostly a few coins, at times a few
// per cent of the monster's money value.
void CorpseMoney(GameMain& scene, CCharMgr& monster, const CCharMgr* attacker) {
  const int64_t m = RoundToInt(monster.status.money);
  // Integer division makes t 0 for money values up to 33, so such bodies give 0 to 2 coins. At
  // 200, t is 2, 4 or 6 and usually beats the 0 to 2 roll; the percentage is then rolled afresh
  // for the amount.
  const int64_t t = (crt::rand() % 3 + 1) * m / 100;
  int64_t amount = crt::rand() % 3 < t ? (crt::rand() % 3 + 1) * m / 100 : crt::rand() % 3;
  amount += amount * Ability(scene, attacker, kAbilityMoney) / 100;
  if (monster.status.money > 0.0f)
    scene.SplitMoneyDrop(static_cast<int32_t>(std::clamp<int64_t>(amount, 0, INT32_MAX)), 0, monster.GetPos(), 1.0f);
}

void SkillFinish(GameMain& scene, CCharMgr& monster, CCharMgr* attacker) {
  // One share per four levels plus one, times the size: level 20 with size class 1 gives (5 + 1) *
  // 2 = 12 orbs.
  const int32_t count = ((monster.status.level >> 2) + 1) * (monster.status.sizeClass + 1);
  scene.SplitOrbDrop(count, 1, monster.GetPos(), PickupKind(scene, attacker), 1.0f);
  if (CPlayer* p = AsPlayer(attacker)) {
    const int32_t store = p->lastSkillHalfCost;
    AddSP(&scene, Ability(scene, attacker, kAbilityFinishSp) > 0 ? store * 2 : store, attacker, &monster, 0, 0);
    // The store itself is halved, whatever the ability doubled: a store of 400 pays 400 (or 800),
    // the next finish 200 (or 400), until a new value is stored.
    p->lastSkillHalfCost = store >> 1;
  }
  Word(monster, "Skill Finish!", RandFloat() * 0.5f + 1.5f, kFinishColour, 1.5f);
  const int32_t member = scene.GetMemberIdOfChar(attacker);
  if (member >= 0) scene.PlayMemberVoice(member, kVoiceFinish);
  // Gates the camera zoom and the slow motion alone; the orbs, SP, word and voice come regardless.
  if (GetSystemData().UByte(kSettingFinishZoom) != 0) {
    scene.camera.ZoomFOV(&monster, 30, 0.8f, 0.5f);
    RequestTimeScale(0.25f, 30);
  }
  scene.CountSkillFinish();
}

// Plain kills pay SP and skill kills EX. The leader earns twice what another member does, and a
// previous hit from the other side doubles it again: a member's skill kill gives 375 EX, or 750
// after a leader's hit. The leader's skill kill is a skill finish even without the attribute.
void KillRewards(GameMain& scene, HitState& s, CCharMgr& monster, int32_t c, int32_t p) {
  CCharMgr* a = s.attacker;
  const bool fromOtherSide = c <= 1 ? p == 2 || p == 3 : p == 0 || p == 1;
  bool finish = (s.params->baseAttributes & kHit2SkillFinish) != 0;
  switch (c) {
    case 0: AddSP(&scene, fromOtherSide ? 200 : 100, a, &monster, 0, 0); break;
    case 2: AddSP(&scene, fromOtherSide ? 100 : 50, a, &monster, 0, 0); break;
    case 1:
      AddEXGauge(&scene, fromOtherSide ? 1500 : 750, a, &monster, 0, 0);
      finish = true;
      break;
    default: AddEXGauge(&scene, fromOtherSide ? 750 : 375, a, &monster, 0, 0); break;
  }
  if (finish) SkillFinish(scene, monster, a);
}

void AerialCombo(GameMain& scene, CMonster& m, CCharMgr* attacker) {
  ++m.motion.downHitCount;
  // A null attacker just skips the word; PickupKind accepts null and yields 0.
  if (attacker != nullptr) Word(*attacker, "Aerial Combo!", RandFloat() * 0.5f + 2.0f, kAerialColour, 0.75f);
  scene.SplitMoneyDrop(1, 0, m.GetPos(), 2.0f);
  AddSP(&scene, 100, &m, &m, 0, 1);
  scene.SplitOrbDrop(1, 0, m.GetPos(), PickupKind(scene, attacker), 2.0f);
  scene.CountAerialKill();
}

// One of the monster's 15 reaction animations is playing: the four dying
// ones, the three of the swoon, the four damage and four knock-down ones.
bool Reacting(CCharMgr& m) {
  const int32_t current = m.GetAnimation(-1);
  if (current < 0) return false;
  constexpr int32_t kReactions[] = {0, 1, 2, 3, kAnimSwoonS, kAnimSwoon, kAnimSwoonE, kAnimDamageF, kAnimDamageF + 1,
                                    kAnimDamageF + 2, kAnimDamageF + 3, kAnimKnockDownF, kAnimKnockDownF + 1,
                                    kAnimKnockDownF + 2, kAnimKnockDownF + 3};
  for (const int32_t i : kReactions)
    if (m.cachedAnims[i] == current) return true;
  return false;
}

// The party's gains of a party character's hit on a monster.
void PartyHitOnMonster(GameMain& scene, CGame& game, HitState& s) {
  CCharMgr* a = s.attacker;
  CCharMgr& d = *s.defender;
  // The struck area d supplies the HP that decides life and death, while stun, rewards and the
  // kill guard go by its owner. Without an owner both are the same character.
  CCharMgr& body = s.owner != nullptr ? *s.owner : d;
  // Stays null for a sub part that is its own owner and for a body that is no CMonster, so each
  // later use of m is guarded.
  CMonster* m = (d.IsSubPart() != 0 && s.owner == &d) ? nullptr : dynamic_cast<CMonster*>(&body);
  // The running chain the scene closes 60 ticks after its last hit.
  ChainTally& chain = scene.chainTally;
  // Taken as the HP before this hit, since the damage is subtracted from it below; this must run
  // before the damage is applied, or it would count twice.
  const float hp = d.GetParam(2);
  const bool living = hp >= 1.0f;
  const float dmg = s.damage;
  const int32_t now = ClockTicks(game);

  // Hits on a body already dead neither lengthen the chain nor keep it open.
  if (living) {
    ++chain.hits;
    chain.damageDealt += dmg;
    chain.lastHitTick = now;
  } else {
    s.criticalKind = 0;
  }
  const int32_t c = HitClass(a, s.leader, s.flags);
  int32_t p = kNoClass;
  if (m != nullptr) {
    ++m->hitStreak;
    m->lastHitTime = static_cast<uint32_t>(now);
    // The previous class must be read before this hit's class replaces it; otherwise p would equal
    // c and the turn-taking bonuses would be lost.
    p = m->lastHitKind;
    m->lastHitKind = static_cast<int16_t>(c);
  }
  // HP below 1 counts as dead: 50 HP less 49.5 damage leaves 0.5, a kill. Requiring a living
  // target keeps later hits on the body from paying the kill rewards again.
  const bool killingBlow = hp - dmg < 1.0f && living && d.HasEventAttack() == 0;
  if (killingBlow && (body.motion.stateBits & kStateNoKill) == 0) {
    if (m != nullptr) m->killerTypeCode = a->typeCode;
    s.kill = true;
    // The body stays where it fell unless the monster keeps reacting.
    if (m != nullptr && m->keepReacting == 0) s.killLock = true;
  }

  if (c == 0 || c == 2) {
    const bool firstStrike = (s.flags & kHitFirstStrike) != 0;
    if (firstStrike) {
      if (c == 0) game.firstStrikeHit = 1;
      // Cleared in both the hit and its parameters once read, so that the large bonus is not paid
      // again from either.
      s.flags &= ~kHitFirstStrike;
      s.params->baseAttributes &= ~kHitFirstStrike;
    }
    // Worked out before the stun step below, so a swoon that AddStun brings on does not raise the
    // SP of the hit that caused it.
    const int32_t v = HitSpGain(c, p, s.swooned, firstStrike, a->typeCode);
    if (v > 0) AddSP(&scene, v, a, &body, 0, 0);
  } else {
    if (c == 1) game.skillHit = 1;
    CPlayer* player = AsPlayer(a);
    const int32_t base = player != nullptr ? player->lastSkillCost[1] : 0;
    // The base is used up by the first hit that finds it; later hits of the skill pass 0 and get
    // HitExGain's flat 100 instead of the power curve.
    if (player != nullptr && base != 0) player->lastSkillCost[1] = 0;
    AddEXGauge(&scene, HitExGain(c, p, s.swooned, base, a->typeCode), a, &body, 0, 0);
  }

  if ((body.GetActFlags2() & kActNoStun) == 0) {
    const bool swooning = body.motion.stunTimers[0] != 0.0f;
    if (swooning) s.swooned = true;
    const int32_t levels = TruncToInt(a->GetParam(0)) - TruncToInt(body.GetParam(0));
    const int32_t stun = HitStunGain(c, p, swooning, s.params->stunMultiplier, levels);
    // Harmless hits and hits on the dead add no stun. A nonzero result from AddStun marks the hit
    // as swooned.
    if (dmg >= 1.0f && living && body.AddStun(stun, 0) != 0) s.swooned = true;
  }

  if (s.kill) KillRewards(scene, s, body, c, p);

  if (living) {
    // Below the cap a hit by another member counts twice in countA but once in countB, so three
    // leader hits and two member hits give 7 and 5.
    ++chain.countA;
    if (a != s.leader) {
      if (m != nullptr) ++m->hitStreak2;
      if (chain.countA < kChainCap) ++chain.countA;
      ++chain.memberHits;
      chain.memberDamageDealt += dmg;
    }
    if (chain.countB < kChainCap) ++chain.countB;
  }

  // Skill experience starts once the hit leaves under a quarter of the body's maximum HP: with
  // 1000 maximum, below 250. A skill-finish hit earns none here.
  if ((body.motion.stateBits & kStateNoKill) == 0 && d.HasEventAttack() == 0 &&
      (s.params->baseAttributes & kHit2SkillFinish) == 0 && hp - dmg < body.GetParam(1) * 0.25f) {
    if (CPlayer* player = AsPlayer(a)) player->GainSkillExp(body.status.level, killingBlow ? 1 : 0);
  }

  const float absorb = scene.GetHpDrain(Weapon(scene, a), dmg);
  // An attacker below 1 HP is not healed, so absorbing cannot bring back a fallen member.
  if (absorb > 0.0f && a->GetParam(2) >= 1.0f) {
    a->AddHP(absorb, 1, nullptr);
    scene.AddTimedMarker(kHealMarker, TruncToInt(absorb), 0.0f, 0.0f, 0.5f, 1.0f, a->GetPos(), a, a->motion.shadowSize,
                         1.0f, 1.0f, 1.0f);
  }

  // Needs a body off the ground and already in a reaction animation, so a flying monster in its
  // ordinary movement does not count.
  if (m != nullptr && m->motion.grounded == 0 && (m->motion.stateBits & kStateNoAerial) == 0 && Reacting(*m))
    AerialCombo(scene, *m, a);
}

}  // namespace

int32_t HitClass(const CCharMgr* attacker, const CCharMgr* leader, uint32_t hitFlags) {
  const int32_t skill = (hitFlags & kHitSkill) != 0 ? 1 : 0;
  return (attacker == leader ? 0 : 2) + skill;
}

// Classes other than 0 use the members' rates. An unswooned leader hit after a member's plain hit
// gives 35 + 20 = 55, or 66 with the 1.2 scale; a swooned leader first strike gives 300 + 2667 =
// 2967 before scaling.
int32_t HitSpGain(int32_t c, int32_t p, bool swooned, bool firstStrike, int32_t typeCode) {
  float v = c == 0 ? (swooned ? 300.0f : 35.0f) : (swooned ? 100.0f : 4.0f);
  if (firstStrike) v += swooned ? 1600.0f + 1067.0f : 1600.0f;
  if (p == 0 && c == 2) v += 5.0f;
  if (p == 2 && c == 0) v += 20.0f;
  return RoundToInt(v * MemberScale(typeCode));
}

// The member scale sits inside the power, so it weighs more than linearly, and it has no effect on
// the flat 100. A base of 2000 at scale 1 gives 2 to the power 1.35, about 2.55: 2549 EX for the
// leader, 255 for another member. The swoon factor comes before the turn bonuses, which it leaves
// unscaled.
int32_t HitExGain(int32_t c, int32_t p, bool swooned, int32_t exBase, int32_t typeCode) {
  const float s = static_cast<float>(exBase) * 0.001f * MemberScale(typeCode);
  float v = exBase == 0 ? 100.0f : std::pow(s, 1.35f) * (c == 1 ? 1000.0f : 100.0f);
  if (swooned) v *= 1.5f;
  if (p == 0 || p == 1) v += c == 1 ? 20.0f : 100.0f;
  if (p == 2 && c == 1) v += 10.0f;
  if (p == 3 && c == 1) v += 50.0f;
  return RoundToInt(v);
}

int32_t HitStunGain(int32_t c, int32_t p, bool swooning, float stunFactor, int32_t levelDifference) {
  // A swooning monster gains no stun, as all that follows multiplies this base. Otherwise taking
  // turns lifts 800 to 960.
  int32_t base = swooning ? 0 : 800;
  if (TurnTaken(c, p)) base = static_cast<int32_t>(static_cast<float>(base) * 1.2f);
  const auto s = static_cast<float>(static_cast<int32_t>(static_cast<float>(base) * stunFactor));
  float stun = 0.0f;
  // Being weaker costs about a fifteenth per level: at -5 a base of 800 gives 533, and from -14
  // down it stays at 53. Being stronger adds 5 per cent a level up to 10 levels, where 800 becomes
  // 1200.
  if (levelDifference < 0) {
    stun = static_cast<float>(std::max(levelDifference, -14) + 15) * s * 0.0667f;
  } else {
    stun = (static_cast<float>(std::min(levelDifference, 10)) * 0.05f + 1.0f) * s;
  }
  return static_cast<int32_t>(stun);
}

void RollMonsterDrop(CCharMgr* character, CCharMgr* attacker, int32_t steal) {
  // Climbs from a hit area to the character owning it, as drops and counters are kept there. A
  // chain ending in null fails the cast below.
  CCharMgr* c = character;
  while (c != nullptr && c->IsSubPart() != 0) c = c->motion.parent;
  GameMain* scene = Scene();
  auto* m = dynamic_cast<CMonster*>(c);
  if (scene == nullptr || m == nullptr || !IsParty(attacker) || (m->kind & kKindMonster) == 0) return;

  const ItemDrop& common = m->drops[0];
  const ItemDrop& rare = m->drops[1];
  const ItemDrop& rare2 = m->drops[2];
  // With no rolls left, the common slot's minimum still allows more until stealCount reaches it.
  // After that a steal yields 3 to 7 money instead of an item.
  if (m->downedHits <= 0 && common.minimum - m->stealCount < 1) {
    m->downedHits = 0;
    if (steal != 0) scene->SplitMoneyDrop(crt::rand() % 5 + 3, 9, m->GetPos(), 2.0f);
    return;
  }
  const float f = 1.0f + 0.04f * static_cast<float>(Ability(*scene, attacker, kAbilityDropRate));
  int32_t w2 = RoundToInt(static_cast<float>(rare2.chance) * f);
  int32_t w1 = RoundToInt(static_cast<float>(rare.chance) * f);
  if (scene->partyVariety == 1) {
    w2 = RoundToInt(static_cast<float>(w2) * 3.0f);
    w1 = RoundToInt(static_cast<float>(w1) * 2.0f);
  }
  const float hour = scene->GetDayHour();
  // The bonus covers the whole day except strictly between 4 and 6 o'clock.
  if (hour <= 4.0f || hour >= 6.0f) {
    w2 = RoundToInt(static_cast<float>(w2) * 1.2f);
    w1 = RoundToInt(static_cast<float>(w1) * 1.2f);
  }
  // The common weight is left alone, so stealing shifts the odds: weights 90, 8 and 2 become 90,
  // 32 and 16, and the rarest slot rises from 2 in 100 to 16 in 138.
  if (steal != 0) {
    w2 *= 8;
    w1 *= 4;
  }
  const int32_t total = common.chance + w1 + w2;
  // Guards the modulo against zero; the roll is still used up below.
  if (total > 0) {
    const int32_t r = crt::rand() % total;
    int32_t item = common.kind;
    uint32_t bit = 6;
    // One number picks the slot, rarest range first: with 2, 8 and 90, 0 to 1 is rare2, 2 to 9 is
    // rare and 10 to 99 is common.
    if (r < w2) {
      item = rare2.kind;
      bit = 8;
    } else if (r < w2 + w1) {
      item = rare.kind;
      bit = 7;
    }
    // A negative kind marks an empty slot, which gives neither an item nor a library bit.
    if (item >= 0) {
      // The library knows monsters 0 to 191 only.
      const int32_t number = m->typeCode - kMonsterBase;
      if (number >= 0 && number < kMonsterKinds) scene->MonsterInfoBits[number] |= static_cast<uint16_t>(1u << bit);
      scene->RequestSpawnObject(item, m->GetPos(), kCollectable, 1.0f);
    }
  }
  // One steal in ten leaves stealCount as it was, so the minimum can last longer than its number.
  if (steal != 0 && crt::rand() % 1000 < 900) ++m->stealCount;
  --m->downedHits;
}

void DropWeakPointKill(CCharMgr* monster, CCharMgr* attacker) {
  GameMain* scene = Scene();
  auto* m = dynamic_cast<CMonster*>(monster);
  if (scene == nullptr || m == nullptr || m->IsSubPart() != 0) return;
  // Needs a dead body whose death timer still runs and which is not marked to stay dead.
  if (m->GetParam(2) >= 1.0f || (m->motion.stateBits & kStateStaysDead) != 0 || m->motion.deathTimer <= 0.0f) return;
  if (m->downedHits <= 0) return;
  while (m->downedHits > 0) {
    CorpseMoney(*scene, *m, attacker);
    const int8_t before = m->downedHits;
    // Rolled as a steal, so the rare slots get their raised weights. With a non-party attacker it
    // returns without using a roll, and the loop stops after one scatter of money.
    RollMonsterDrop(m, attacker, 1);
    // A roll that changed nothing would never end the loop.
    if (m->downedHits >= before) break;
  }
  m->EndDownedTime();
}

void HitStealing(HitState& s) {
  GameMain* scene = Scene();
  if (scene == nullptr) return;
  CCharMgr& d = *s.defender;
  const uint32_t steal = s.params->flags;
  const bool monster = (d.kind & kKindMonster) != 0;
  if ((steal & kStealMoney) != 0) {
    if (&d == s.leader) {
      // The leader loses an eighth: 1000 becomes 875. Below 8 the shift gives 0 and nothing is
      // taken.
      const uint32_t amount = scene->PartyMoney >> 3;
      if (amount != 0) {
        scene->SplitMoneyDrop(static_cast<int32_t>(std::min<uint32_t>(amount, INT32_MAX)), 9, d.GetPos(), 2.0f);
        scene->PartyMoney -= amount;
      }
    } else if (monster) {
      auto* m = dynamic_cast<CMonster*>(s.owner);
      const int32_t count = m != nullptr ? ++m->hitRewardCount : 1;
      const float value = s.owner->status.money;
      int64_t amount = 1;
      // Each steal from the same monster yields less: a value of 1000 gives 300, 90, 27, 8, 2,
      // then 1 from the sixth on. The floor of 1 applies before the money ability's percentage.
      if (count < 6) amount = std::max<int64_t>(1, RoundToInt(value * std::pow(0.3f, static_cast<float>(count))));
      if (IsParty(s.attacker)) amount += amount * Ability(*scene, s.attacker, kAbilityMoney) / 100;
      if (value > 0.0f)
        scene->SplitMoneyDrop(static_cast<int32_t>(std::clamp<int64_t>(amount, 0, INT32_MAX)), 9, d.GetPos(), 1.1f);
    }
  }
  if ((steal & kStealItems) != 0) {
    if (&d == s.leader) {
      for (int32_t item = kStolenItemFirst; item <= kStolenItemLast; ++item) {
        const int32_t count = scene->GetItemCount(item);
        if (count <= 0 || crt::rand() % 1000 >= 500) continue;
        // Takes 0 to count - 1 of a larger stack, so at least one stays; a single item goes half
        // the time. Since n never exceeds count, ConsumeItem is not asked for more than is held.
        const int32_t n = count > 1 ? crt::rand() % count : crt::rand() % 2;
        for (int32_t i = 0; i < n; ++i) scene->RequestSpawnObject(item, d.GetPos(), kCollectable, 2.0f);
        if (n > 0) scene->ConsumeItem(item, n);
      }
    } else if (monster) {
      RollMonsterDrop(&d, s.attacker, 1);
    }
  }
}

void HitCorpseDrop(HitState& s) {
  GameMain* scene = Scene();
  CCharMgr& d = *s.defender;
  auto* m = dynamic_cast<CMonster*>(&d);
  if (scene == nullptr || m == nullptr || !IsParty(s.attacker) || d.IsSubPart() != 0) return;
  if (d.GetParam(2) >= 1.0f || (d.motion.stateBits & kStateStaysDead) != 0 || d.motion.deathTimer <= 0.0f) return;
  RollMonsterDrop(&d, s.attacker, 0);
  // The downed time ends with the last roll, yet this hit still scatters its money afterwards.
  if (m->downedHits <= 0) m->EndDownedTime();
  CorpseMoney(*scene, d, s.attacker);
}

void HitMisfortuneMoney(HitState& s) {
  GameMain* scene = Scene();
  CCharMgr& d = *s.defender;
  if (scene == nullptr || !IsParty(&d) || d.motion.ailments.timers[kAilmentMisfortune] <= 0.0f) return;
  const int64_t pieces = crt::rand() % 5 + 1;
  const float maxHp = d.GetParam(1);
  // The share of maximum HP the hit took, at most 1. A maximum of 0 counts as the whole, avoiding
  // a division by zero.
  const float r = maxHp > 0.0f ? std::min(1.0f, s.damage / maxHp) : 1.0f;
  if (r < 0.001f) return;
  const uint64_t money = scene->PartyMoney;
  uint64_t lost = 0;
  uint64_t dropped = 0;
  if (&d == s.leader) {
    // The leader's loss ignores the damage share: 10000 gives 300 lost and 150 dropped. Small sums
    // are replaced by 50 to 99.
    lost = money * 3 / 100;
    if (lost < 100) lost = crt::rand() % 50 + 50;
    dropped = lost / 2;
  } else {
    lost = static_cast<uint64_t>(std::floor(static_cast<double>(money) * r));
    // Three quarters of the loss, figured before the minimum below replaces it. With 10000 money
    // and a quarter of maximum HP taken, 2500 is lost and 1875 dropped.
    dropped = (lost >> 2) + (lost >> 1);
    if (lost < 200) lost = crt::rand() % 100 + 100;
  }
  // Capped at what the party has, because the unsigned subtraction would otherwise wrap to a huge
  // sum.
  const uint64_t taken = std::min(lost, money);
  scene->PartyMoney -= static_cast<uint32_t>(taken);
  // Only money actually lost may lie on the ground to be picked up again.
  const uint64_t scatter = std::min(std::max<uint64_t>(static_cast<uint64_t>(pieces), dropped), taken);
  if (scatter == 0) return;
  // A copy, so raising the drop point by 1 does not move the character.
  Vec4 at = *d.GetPos();
  at.z += 1.0f;
  scene->SplitMoneyDrop(static_cast<int32_t>(scatter), 0, &at, 2.0f);
}

// Sorts the hit by who struck whom: party on monster earns the full gains, party on party goes to
// the damage tallies, and another hit on the leader sets the cooldown. Remaining pairings, such as
// a monster hitting another member, change nothing here.
void HitRewards(HitState& s) {
  CGame* game = GetGame();
  GameMain* scene = Scene();
  if (scene == nullptr || s.nd) return;
  CCharMgr* a = s.attacker;
  CCharMgr& d = *s.defender;
  if (IsParty(a) && (d.kind & kKindMonster) != 0) {
    PartyHitOnMonster(*scene, *game, s);
  } else if (IsParty(a) && IsParty(&d)) {
    scene->chainTally.partyDamage += s.damage;
    if (&d != s.leader) scene->chainTally.memberPartyDamage += s.damage;
  } else if (&d == s.leader) {
    // Any other hit on the leader holds its guard input off for a while.
    if (CPlayer* p = AsPlayer(&d)) p->dodgeCooldown = kHitDodgeCooldown;
  }
}

void HitDefenderGains(HitState& s) {
  GameMain* scene = Scene();
  CCharMgr& d = *s.defender;
  if (scene == nullptr || !IsParty(&d)) return;
  // Paid at 2 SP and 15 EX per ability point: 5 points give 10 SP or 75 EX.
  if (const int32_t sp = Ability(*scene, &d, kAbilitySpWhenHit); sp != 0) AddSP(scene, 2 * sp, &d, &d, 0, 0);
  if (const int32_t ex = Ability(*scene, &d, kAbilityExWhenHit); ex != 0) AddEXGauge(scene, 15 * ex, &d, &d, 0, 0);
  const float quarter = d.GetParam(1) * 0.25f;
  // Compares s.hp0 with the present HP, so the voice plays on the hit that crosses a quarter and
  // not on those after it. It relies on the damage having been applied already.
  if (s.hp0 > quarter && d.GetParam(2) <= quarter) {
    const int32_t member = scene->GetMemberIdOfChar(&d);
    if (member >= 0) scene->PlayMemberVoice(member, kVoiceLowHp);
  }
}
