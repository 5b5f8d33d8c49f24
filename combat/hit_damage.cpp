// How a hit turns into hit points: the attacker-side setup, the support hits
// on party characters, attack and defence, the damage with its multipliers
// in their order, the critical, the party guard and the number popup.
#include <algorithm>
#include <cmath>

#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/hit_resolve.h"
#include "combat/hit_sides.h"
#include "combat/hit_steps.h"
#include "core/table/number.h"
#include "effect/bounce_text.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "ui/enemy_gauge.h"

namespace {

constexpr uint32_t kKindMonster = 4;
constexpr uint32_t kKindNoNumbers = 0x8;
constexpr uint32_t kKindEngages = 0x2 | 0x4 | 0x8;
// Caps the damage that is shown, and is also the threshold from which the halvings at the end of
// HitDamage no longer apply, so a hit that large skips them.
constexpr float kMaxDamage = 99999.0f;
constexpr float kLockOnReach = 3.0f;
constexpr uint32_t kStateNoLockOn = 0x2000;
constexpr uint32_t kStateInvulnerable = 0x10;
constexpr uint32_t kEntryLockOnMask = 0x1 | 0x200 | 0x1000;
constexpr uint32_t kEntryLockOnWanted = 0x1 | 0x200;
constexpr float kStanceTicks = 30.0f;
constexpr float kEngageTicks = 90.0f;
constexpr int32_t kVoiceStrongFoe = 2;
constexpr float kStrongFoeHp = 0.95f;
constexpr int32_t kAbilityLowHpAttack = 46;
constexpr uint32_t kActSkill = 0x80000;
constexpr uint32_t kStateToolDouble = 0x6000000;
constexpr int16_t kToolDouble = 738;
constexpr int16_t kToolTriple = 741;
constexpr int16_t kToolShrink = 736;
constexpr int32_t kHealMarker = 8;
constexpr int32_t kBuffTicks = 450;
constexpr uint32_t kStrengthUpColour = 0xFFFFAFAF;
constexpr uint32_t kDefenseUpColour = 0xFFFFFFAF;
constexpr float kWordScale = 0.85f;


// The level with its bonus, at most 99.
int32_t CappedLevel(const CCharMgr& c) { return static_cast<int32_t>(c.GetParam(0)); }

int32_t MemberOf(const GameMain& scene, const CCharMgr* c) { return c != nullptr ? scene.GetMemberIdOfChar(c) : -1; }

const MemberBlock* BlockOf(CCharMgr* c) {
  const CPlayer* p = c != nullptr ? AsPlayer(c) : nullptr;
  return p != nullptr ? p->memberBlock : nullptr;
}

// Whether the defender may become the leader's lock-on target by its
// contact entries (read under a nested read share of the contact lock).
bool EntriesLockOn(const CCharMgr& defender) {
  ContactLockGuard lock(false);
  for (int32_t i = 0; i < defender.atariCount; ++i) {
    const CharAtari* e = defender.atariList != nullptr ? defender.atariList[i] : nullptr;
    if (e != nullptr && (e->flags & kEntryLockOnMask) != kEntryLockOnWanted) return false;
  }
  // A single failing entry refuses the whole defender; null entries and an empty list do not.
  return true;
}

void LeaderBookkeeping(HitState& s, GameMain& scene) {
  CCharMgr& leader = *s.attacker;
  CCharMgr& d = *s.defender;
  const CCharMgr* t = leader.motion.target;
  // The present monster target stays while it is within 3 of the struck defender on both x and y,
  // a square rather than a circle, so hits on close neighbours do not move the lock-on.
  const bool keep = t != nullptr && (t->kind & kKindMonster) != 0 &&
                    std::fabs(t->motion.position.x - d.motion.position.x) <= kLockOnReach &&
                    std::fabs(t->motion.position.y - d.motion.position.y) <= kLockOnReach;
  if (!keep && (d.motion.stateBits & kStateNoLockOn) == 0 && EntriesLockOn(d) && d.motion.activityLevel != 0.0f)
    leader.motion.target = &d;
  EnemyGaugeListFocus(&d);
  scene.stanceTimer2 = kStanceTicks;
}

void AffinityAndWeakPoint(HitState& s) {
  if (!IsParty(s.attacker) || s.hp0 < 1.0f) return;
  const uint32_t weak = WeaknessBits(*s.defender);
  if (weak == 0) return;
  s.affinity = AffinityOf(s.flags, weak);
  // The range test relies on the numeric order of the affinity constants; a new one placed between
  // those two would become the swooned affinity as well.
  if (s.swooned && s.affinity >= kAffinityParried && s.affinity <= kAffinityWeak03) s.affinity = kAffinitySwooned;
  CPlayer* leader = s.leader != nullptr ? AsPlayer(s.leader) : nullptr;
  if (leader == nullptr) return;
  // The leader's attack attribute is tested here, even when another party member struck. Attribute
  // 60 matches any weakness, since a foe with none has already returned.
  switch (leader->GetAttackAttribute()) {
    case 24: s.weakPoint = (weak & 1) != 0; break;
    case 25: s.weakPoint = (weak & 2) != 0; break;
    case 26: s.weakPoint = (weak & 4) != 0; break;
    case 60: s.weakPoint = true; break;
    default: break;
  }
}

void Popup(HitState& s, GameMain& scene, int32_t type, float value, float r, float g, float b) {
  CCharMgr& d = *s.defender;
  const Vec4& at = *d.GetPos();
  const Vec4 offset = s.contactPoint != nullptr ? Vec4::Vec4XYZ(s.contactPoint->x - at.x, s.contactPoint->y - at.y,
                                                                s.contactPoint->z - at.z)
                                                : Vec4{};
  scene.AddTimedMarker(type, RoundToInt(value), offset.x, offset.y, offset.z, s.popupScale, d.GetPos(), &d,
                       d.motion.shadowSize, r, g, b);
}

void BuffWord(CCharMgr& d, const char* text, uint32_t colour) {
  const Vec4 above = Vec4::Vec4XYZ(0.0f, 0.0f, RandFloat() + 0.5f);
  SpawnBounceText(d.GetPos(), &d, &above, text, colour, kWordScale, 0);
}

// A revive passes the revive flag: without it a fallen member's HP stays
// as it is and the revive would only show its number.
void HealSupport(HitState& s, GameMain& scene, float amount, int32_t revive) {
  s.knockBackResist = 2.0f;
  s.defender->AddHP(amount, revive, s.attacker);
  Popup(s, scene, kHealMarker, amount, 1.0f, 1.0f, 1.0f);
  s.flashKind = (s.flags & kHitSupportFlashMask) != 0 ? 2 : 1;
}

float FreezeFactor(int32_t difficulty) {
  if (difficulty <= 2) return 0.75f;
  return difficulty == 3 ? 0.7f : 0.65f;
}

// The share of damage that still gets through the guard: 200 becomes 0 at level 1, 40 at level 2
// and 70 at level 3. Levels outside 1 to 3 take the half.
float PartyGuardShare(int32_t difficulty) {
  switch (difficulty) {
    case 1: return 0.0f;
    case 2: return 0.2f;
    case 3: return 0.35f;
    default: return 0.5f;
  }
}

}  // namespace

// Maps attributes 24, 25 and 26 to bits 1, 2 and 4. Attribute 60 stands for all three and ends the
// search at once, whatever came before it.
uint32_t WeaknessBits(const CCharMgr& c) {
  uint32_t weak = 0;
  for (const AttributePair& p : c.status.attrs) {
    if (p.attr == 60) return 7;
    if (p.attr == 24) weak |= 1;
    if (p.attr == 25) weak |= 2;
    if (p.attr == 26) weak |= 4;
  }
  return weak;
}

// The weakness to the hit's own kind is tested first, then the fallbacks: a kind 25 hit on a foe
// weak only to 26 is blocked, and on one weak only to 24 it gets kAffinityWeak04. A mix of just
// two kinds matches no case and has no affinity.
int32_t AffinityOf(uint32_t hitFlags, uint32_t weak) {
  if (weak == 0) return kAffinityNone;
  const bool w24 = (weak & 1) != 0, w25 = (weak & 2) != 0, w26 = (weak & 4) != 0;
  switch (hitFlags & kHitKindAll) {
    case kHitKind25: return w25 ? kAffinityWeakPoint2 : w26 ? kAffinityBlocked : kAffinityWeak04;
    case kHitKind24: return w24 ? kAffinityWeakPoint2 : w26 ? kAffinityParried : kAffinityWeak04;
    case kHitKind26: return w26 ? kAffinityWeakPoint : w24 ? kAffinityWeak04 : kAffinityWeak03;
    case kHitKindAll: return kAffinityWeakPoint2;
    default: return kAffinityNone;
  }
}

// Ten levels up give 10^1.2 * 0.01, about 0.16; ten down give about -0.16, or -0.13 for a monster,
// whose exponent is lower there. The clamp keeps 1 + factor above 0 in HitDamage, so a huge gap
// cannot turn a hit negative.
float LevelFactor(int32_t d, bool monsterAttacker) {
  const float e = monsterAttacker && d < 0 ? 1.1f : 1.2f;
  const float magnitude = std::pow(static_cast<float>(std::abs(d)), e) * 0.01f;
  const float l = d < 0 ? -magnitude : magnitude;
  return std::clamp(l, -0.99f, 0.99f);
}

float HpRatio(float hp, float baseMax) {
  // A status without a maximum counts as whole rather than dividing by 0.
  if (!(baseMax > 0.0f)) return 1.0f;
  return std::min(hp, baseMax) / baseMax;
}

// Fills the factors, the affinity and the critical kind that HitDamage and HitAfterDamage read, so
// it has to run before them. A hit without an attacker gets neutral factors and no critical, and
// skips the rolls.
void HitAttackerSetup(HitState& s) {
  CGame* game = GetGame();
  GameMain& scene = *game->gameMain;
  if (s.attacker != nullptr && s.attacker == s.leader) LeaderBookkeeping(s, scene);
  CCharMgr* a = s.attacker;
  s.partyAttackMode =
      IsParty(a) && a != s.leader && s.params->hitClass == 5 && s.params->hitClassParam == 10 ? 1 : 0;
  AffinityAndWeakPoint(s);
  if (a == nullptr) {
    s.randomFactor = 1.0f;
    s.levelFactor = 0.0f;
    s.criticalKind = 0;
    return;
  }
  CCharMgr& d = *s.defender;
  const int32_t diff = CappedLevel(*a) - CappedLevel(d);
  s.randomFactor = RandFloat() * 0.03f + 0.98f;
  s.criticalKind = a->RollHitChance(a, &d) != 0 ? 1 : 0;
  const bool monster = IsMonster(a);
  if (monster) {
    // A monster five levels up is enough for the voice, while a party attacker must be six levels
    // down. The HP before the hit must be at least 95% of full, so a worn-down defender sets off
    // no line.
    if (diff >= 5 && IsParty(&d) && HpRatio(s.hp0, d.GetParam(30)) >= kStrongFoeHp) {
      const int32_t member = MemberOf(scene, &d);
      if (member >= 0) scene.PlayMemberVoice(member, kVoiceStrongFoe);
    }
  } else if (diff < -5 && IsMonster(&d) && HpRatio(s.hp0, d.GetParam(30)) >= kStrongFoeHp) {
    const int32_t member = MemberOf(scene, a);
    if (member >= 0) scene.PlayMemberVoice(member, kVoiceStrongFoe);
  }
  s.levelFactor = LevelFactor(diff, monster);
  // Comes after the roll, so a forced critical replaces whatever was rolled and gets its own
  // factor in HitAfterDamage.
  if ((s.flags & kHitForceCritical) != 0 && IsParty(a)) s.criticalKind = 2;
}

// Returns 1 when a buff was started, 0 for a fallen member without a revive or a standing one
// whose hit has a revive but no heal or buff, and -1 otherwise, including after a heal.
int32_t HitSupport(HitState& s) {
  CCharMgr& d = *s.defender;
  if (!IsParty(&d) || (s.flags & kHitPartySupportMask) == 0) return -1;
  GameMain& scene = *GetGame()->gameMain;
  const bool fallen = d.GetParam(2) < 1.0f;
  // Has to come before the test for the fallen, which would turn the revive away. valueB is a
  // fraction of the maximum HP: 0.5 of 2000 restores 1000.
  if ((s.flags & kHitRevive) != 0 && fallen) {
    HealSupport(s, scene, d.GetParam(1) * s.params->valueB, 1);
    return -1;
  }
  if (fallen) return 0;
  // The order picks one effect per hit: a fixed heal, then strength, then defence. A skill level
  // of 3 gives a buff of 1350 ticks.
  if ((s.flags & kHitFixedHeal) != 0) {
    HealSupport(s, scene, s.params->valueA, 0);
    return -1;
  }
  if ((s.flags & kHitStrengthUp) != 0) {
    d.motion.ailments.timers[kAilmentStrengthUp] = static_cast<float>(kBuffTicks * scene.GetSlotSkillLevel(5, 3));
    BuffWord(d, "STRENGTH UP!", kStrengthUpColour);
    return 1;
  }
  if ((s.flags & kHitDefenseUp) != 0) {
    d.motion.ailments.timers[kAilmentDefenseUp] = static_cast<float>(kBuffTicks * scene.GetSlotSkillLevel(3, 3));
    BuffWord(d, "DEFENSE UP!", kDefenseUpColour);
    return 1;
  }
  if ((s.flags & kHitRevive) != 0) return 0;
  if ((s.flags & kHitSupportFlashMask) != 0) {
    s.knockBackResist = 2.0f;
    s.flashKind = 2;
  }
  return -1;
}

void HitAttackValues(HitState& s) {
  s.attack = s.attacker != nullptr ? s.attacker->GetParam(19) : 0.0f;
  // Floored before the invulnerable case, so a negative defence can only mean invulnerability.
  s.defence = std::max(0.0f, s.defender->GetParam(20));
  if ((s.defender->motion.stateBits & kStateInvulnerable) != 0 && !s.specialNode) s.defence = -1.0f;
}

void HitDamage(HitState& s) {
  GameMain& scene = *GetGame()->gameMain;
  CCharMgr* a = s.attacker;
  CCharMgr& d = *s.defender;
  const HitParams& p = *s.params;
  const bool partyAttacker = IsParty(a);
  const bool partyDefender = IsParty(&d);
  const int32_t difficulty = scene.GetDifficulty();

  // A negative power (from a script or a hit definition) would raise a
  // negative number to a fractional power: the attack stays at 0 or more.
  const float attack = std::max(0.0f, std::max(0.0f, s.spread + s.attack) + p.valueA);
  float def = s.defence;
  // stunDefence is the percentage of defence kept during a swoon: 50 turns 200 into 100, with a
  // floor of 1. s.owner must be set whenever s.swooned is.
  if (s.swooned) def = std::max(1.0f, static_cast<float>(s.owner->motion.stunDefence) * def * 0.01f);
  // Defence 200 gives a divisor of 100, and attack 100 gives 100^1.6 + 100, about 1685, so the
  // base is about 16.85. The constant 20 keeps the divisor well above 0 at defence 0.
  const float q = def * 0.4f + 20.0f;
  const float raised = std::pow(attack, 1.6f) + 100.0f;
  const float base = q <= 0.1f ? raised * 10.0f : raised / q;
  float dmg = (s.randomFactor * base * (1.0f + s.levelFactor) + p.power) * p.valueB * s.scale;

  if (partyAttacker) {
    if (scene.partyVariety == 2) dmg *= 1.1f;
    if ((a->motion.stateBits & kStateToolDouble) != 0 && scene.ActiveFieldItem == kToolDouble && scene.ActiveItemFlag > 0)
      dmg *= 2.0f;
    if ((s.flags & kHitToolTriple) != 0 && scene.ActiveFieldItem == kToolTriple && scene.ActiveItemFlag > 0) dmg *= 3.0f;
  }
  // DEFENSE UP wins over STRENGTH UP.
  if (d.motion.ailments.timers[kAilmentDefenseUp] != 0.0f) {
    dmg *= 0.9f;
  } else if (a != nullptr && a->motion.ailments.timers[kAilmentStrengthUp] != 0.0f) {
    dmg *= 1.1f;
  }
  // This item counts while ActiveItemFlag is 0; the two above need it above 0.
  if (scene.ActiveFieldItem == kToolShrink && scene.ActiveItemFlag == 0) {
    if (partyAttacker) {
      dmg *= 0.25f;
    } else if (partyDefender) {
      dmg *= 4.0f;
    }
  }
  if (s.affinity == kAffinityWeak03) dmg *= 0.3f;
  if (s.affinity == kAffinityWeak04) dmg *= 0.4f;
  if (s.affinity == kAffinitySwooned) dmg *= 0.75f;
  dmg *= d.damageTakenFactor;

  if (partyAttacker) {
    dmg *= scene.GetDifficultyAttackScale();
    const MemberBlock* block = BlockOf(a);
    const int32_t bonus = block != nullptr ? block->equipEffects[kAbilityLowHpAttack] : 0;
    // A bonus of 40 at a quarter of the HP adds 40 * 0.75, so 30%; at full HP it adds nothing.
    if (bonus > 0) dmg += static_cast<float>(bonus) * (1.0f - HpRatio(a->GetParam(2), a->GetParam(1))) * dmg * 0.01f;
  } else if (partyDefender) {
    const MemberBlock* block = BlockOf(&d);
    if (block != nullptr) dmg *= scene.GetParamScale(block->equipIds[1]);
    dmg *= scene.GetDifficultyHitScale();
    if ((d.GetActFlags() & kActSkill) != 0) {
      const CPlayer* player = AsPlayer(&d);
      const float cost = player != nullptr ? static_cast<float>(player->lastSkillCost[0]) : 0.0f;
      // Damage taken during a skill falls with what the skill cost: a cost of 2000 gives 0.6^1.8,
      // about 0.4, and at 5000 or more the floor of 0.1 holds.
      const float g = std::clamp(cost * 0.0002f, 0.0f, 1.0f);
      const float f = std::pow(1.0f - g, 1.8f);
      dmg *= f < 0.1f ? 0.1f : std::min(1.0f, f);
    }
  }
  // A blocked hit of 4.9 becomes 1, while one of 5 becomes 2 at the usual 0.4.
  if (s.blockKind != 0) {
    if (dmg >= 1.0f && dmg < 5.0f) {
      dmg = 1.0f;
    } else {
      dmg *= s.blockKind == 3 ? 0.05f : s.affinity == kAffinityBlocked ? 0.3f : 0.4f;
    }
  }
  if (d.motion.ailments.timers[kAilmentFreeze] > 0.0f) dmg *= FreezeFactor(difficulty);
  if (partyAttacker) {
    if (IsMonster(&d)) HitCorpseDrop(s);
    // Party members other than the leader deal half damage, and in the next branch take half as
    // well.
    if (a != s.leader && dmg < kMaxDamage) dmg *= 0.5f;
  } else if (partyDefender && &d != s.leader && dmg < kMaxDamage) {
    dmg *= 0.5f;
  }
  if (dmg < kMaxDamage && (s.guardFlags & kGuardHalve) != 0) dmg *= 0.5f;
  // Only a monster above its attacker's level can come out of this floor with 0. The zero scale is
  // tested afterwards, because the floor would raise it back to 1.
  if (dmg < 1.0f) dmg = IsMonster(&d) && s.levelFactor < 0.0f ? 0.0f : 1.0f;
  if (s.scale == 0.0f) dmg = 0.0f;
  s.damage = dmg;
}

void HitAfterDamage(HitState& s) {
  GameMain& scene = *GetGame()->gameMain;
  CCharMgr* a = s.attacker;
  CCharMgr& d = *s.defender;
  const bool partyDefender = IsParty(&d);
  const bool numbers = (d.kind & kKindNoNumbers) == 0;

  const bool critical = s.criticalKind != 0 && numbers && d.GetParam(2) >= 1.0f && s.damage >= 1.0f;
  if (critical) {
    // The minimum m grows with the attacker's level: at level 40 the roll is scaled by 10, so a
    // roll of 0.5 makes a weak critical deal at least 6.
    const float cap = a != nullptr ? a->GetParam(0) * 0.25f : 1.0f;
    const float m = RandFloat() * cap + 1.0f;
    float factor = 1.25f;
    if (s.criticalKind == 2) factor = (s.flags & kHitSoftCritical) != 0 ? 1.2f : 1.4f;
    s.damage = std::max(factor * s.damage, m);
    // Clearing the flags before the guard share is applied lets a critical through the party guard
    // at full strength.
    if (partyDefender) s.guardFlags = 0;
  }
  if (partyDefender && (s.guardFlags & kGuardParty) != 0) s.damage *= PartyGuardShare(scene.GetDifficulty());
  if ((d.kind & kKindEngages) != 0) {
    CSubAtari* area = d.IsSubPart() != 0 ? dynamic_cast<CSubAtari*>(&d) : nullptr;
    // A sub-area whose follow is 1 passes the engagement on, so the timer is set on the owner
    // rather than on the part.
    CCharMgr& engaged = area != nullptr && area->follow == 1 && s.owner != nullptr ? *s.owner : d;
    engaged.engagementTimer = kEngageTicks;
  }
  HitMisfortuneMoney(s);
  if (numbers && !s.evasion && d.GetParam(2) >= 1.0f) {
    s.damage = std::min(s.damage, kMaxDamage);
    int32_t type = 4;
    if ((d.kind & 0x1) != 0) {
      type = critical ? 3 : 2;
    } else if ((d.kind & 0x2) != 0) {
      type = critical ? 3 : s.blockKind != 0 ? 5 : 2;
    } else {
      type = critical ? 6 : s.blockKind != 0 ? 5 : 4;
    }
    float r = 1.0f, g = 1.0f, b = 1.0f;
    const bool yellow = s.affinity == kAffinityWeakPoint || s.affinity == kAffinityWeakPoint2;
    const bool blue =
        (s.affinity >= kAffinityParried && s.affinity <= kAffinityWeak03) || s.affinity == kAffinitySwooned;
    const float clamped = std::clamp(s.scale, 0.5f, 1.5f);
    if (d.kind == kKindMonster) {
      // Affinity decides the colour first; without one the hit's scale does: 1.3 is yellow, 0.7
      // blue and 1.0 white.
      if (yellow || (s.affinity == kAffinityNone && clamped >= 1.25f)) {
        b = 0.0f;
      } else if (blue || (s.affinity == kAffinityNone && clamped <= 0.75f)) {
        r = 0.45f;
        g = 0.45f;
      }
    }
    Popup(s, scene, type, s.damage, r, g, b);
  }
  HitRewards(s);
}
