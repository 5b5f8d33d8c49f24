// The ailments a damaging hit inflicts: each carried ailment's chance from
// the hit's ailment power, the attacker's equipment and the difficulty,
// refused by the defender's resistances and immunities, else started with
// a duration cut by size and armour.
#include <algorithm>
#include <cstdint>

#include "actor/char_mgr.h"
#include "combat/hit_ailments.h"
#include "combat/hit_resolve.h"
#include "combat/hit_sides.h"
#include "combat/hit_steps.h"
#include "core/table/number.h"
#include "effect/bounce_text.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"

namespace {

constexpr uint32_t kKindParty = 1;
constexpr uint32_t kKindMonster = 4;
constexpr uint32_t kGameNoAilments = 0x1;
constexpr int32_t kSlots = kAilmentCount;
constexpr int32_t kRolledSlots = 7;
constexpr int32_t kAbilityResistFirst = 10;
constexpr int32_t kAbilityResistAll = 22;
constexpr int32_t kAbilityChanceFirst = 53;
constexpr int32_t kAbilities = 68;
constexpr int32_t kVoiceAilment = 1;
constexpr float kWordScale = 0.85f;
constexpr uint32_t kResistColour = 0xFFFFFFFF;

struct AilmentRow {
  uint32_t hitBit;
  const char* word;
  const char* resistWord;
  uint32_t colour;
  int32_t sound;
};

// A row's index is also the ailment's slot in the timers and durations, its offset from ability
// ids 10 and 53, and its immunity bit, so the rows must keep the order of the ailment slots.
constexpr AilmentRow kRows[kRolledSlots] = {
    {kHitPoison, "POISON", "RESIST POISON", 0xFFFF3FFF, 284},
    {kHitParalyze, "PARALYZE", "RESIST PARALYZE", 0xFFFFFF3F, 283},
    {kHitHeavy, "HEAVY", "RESIST HEAVY", 0xFF7FAFFF, 280},
    {kHitFlame, "FLAME", "RESIST FLAME", 0xFFFF7F00, 282},
    {kHitFreeze, "FREEZE", "RESIST FREEZE", 0xFFAFAFFF, 281},
    {kHitMisfortune, "MISFORTUNE", "RESIST MISFORTUNE", 0xFF7F3FFF, 280},
    {kHitCurse, "CURSE", "RESIST CURSE", 0xFF3FFF3F, 280},
};


const MemberBlock* BlockOf(const GameMain& scene, const CCharMgr* c) {
  return IsParty(c) ? scene.MemberBlockOfChar(c) : nullptr;
}

// Without a member block an ability counts as 0 and an equipment id as -1, so callers need no null
// check of their own.
int32_t Ability(const MemberBlock* block, int32_t id) { return block != nullptr ? block->equipEffects[id] : 0; }

int32_t Equipment(const MemberBlock* block, int32_t slot) { return block != nullptr ? block->equipIds[slot] : -1; }

// Every duration is drawn, carried or not, so that the rolls after them
// see the same sequence whatever the hit carries.
void DrawDurations(bool partyDefender, float durations[kSlots]) {
  std::fill(durations, durations + kSlots, 0.0f);
  const auto draw = [](int32_t base, int32_t span) { return static_cast<float>(base + crt::rand() % span); };
  // Each draw gives base to base + span - 1, so 900 to 1799 for draw(900, 900). Both arms draw
  // once, so who defends does not shift the later rolls either.
  durations[kAilmentPoison] = partyDefender ? draw(1800, 900) : draw(900, 900);
  durations[kAilmentParalyze] = partyDefender ? draw(900, 900) : draw(450, 450);
  durations[kAilmentHeavy] = draw(300, 300);
  durations[kAilmentFlame] = 90.0f;
  durations[kAilmentFreeze] = draw(45, 45);
  durations[kAilmentMisfortune] = draw(1800, 1800);
  durations[kAilmentCurse] = draw(1800, 1800);
}

float ArmourScale(const GameMain& scene, int32_t armour, int32_t slot) {
  switch (slot) {
    case kAilmentPoison: return scene.GetPoisonScale(armour);
    case kAilmentParalyze: return scene.GetParalyzeScale(armour);
    case kAilmentFlame: return scene.GetBurnScale(armour);
    case kAilmentFreeze: return scene.GetFreezeScale(armour);
    default: return 1.0f;
  }
}

void Word(CCharMgr& over, const char* text, uint32_t colour, uint32_t style) {
  const Vec4 above = Vec4::Vec4XYZ(0.0f, 0.0f, RandFloat() + 0.5f);
  SpawnBounceText(over.GetPos(), &over, &above, text, colour, kWordScale, style);
}

}  // namespace

// With a chance of 400, a party defender gets 200 at c = 1 and 700 at c = -1, where the gap of 600
// halves. A monster gets 267 at c = -1, losing 133, and 550 at c = 1, half of a gain of 300.
int32_t AilmentChanceByDifficulty(int32_t chance, int32_t c, bool partyDefender, bool monsterDefender) {
  if (partyDefender) {
    if (c > 0) return chance >> c;
    if (c < 0) return 1000 - ((1000 - chance) >> -c);
  } else if (monsterDefender) {
    if (c < 0) return chance - std::min(chance, -c * (chance / 3));
    if (c > 0) {
      const int32_t gap = 1000 - chance;
      return chance + (gap - (gap >> c)) / 2;
    }
  }
  return chance;
}

// Has to run before HitAilments, which reads the table by ability id. The table is cleared first,
// so a hit with no party member on either side leaves no resistance behind. Among the status pairs
// a repeated id keeps its last value.
void HitAilmentResistances(HitState& s) {
  std::fill(std::begin(s.resistances), std::end(s.resistances), int8_t{0});
  const GameMain* scene = GetGame() != nullptr ? GetGame()->gameMain : nullptr;
  if (IsParty(s.attacker)) {
    // The pairs' ids are status-table bytes: only those naming an ability count.
    for (const AttributePair& pair : s.defender->status.attrs)
      if (pair.attr < kAbilities) s.resistances[pair.attr] = static_cast<int8_t>(pair.value);
  } else if (IsParty(s.defender) && scene != nullptr) {
    if (const MemberBlock* block = BlockOf(*scene, s.defender))
      std::copy(block->equipEffects, block->equipEffects + kAbilities, s.resistances);
  }
}

void HitAilments(HitState& s) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  CCharMgr& d = *s.defender;
  // The owner takes the timer, the word and the sound, and its armour and immunities count; the
  // checks on HP and on a running ailment look at the defender that was struck.
  CCharMgr& owner = s.owner != nullptr ? *s.owner : d;
  if (scene == nullptr || (game->EventStateBits & kGameNoAilments) != 0) return;
  // Needs the finished s.damage. Leaving before the draws means that a hit refused here uses up no
  // random numbers.
  if ((d.kind & (kKindParty | kKindMonster)) == 0 || s.evasion || s.damage < 1.0f || d.GetParam(2) < 1.0f) return;

  const bool partyDefender = IsParty(&d);
  const bool monsterDefender = (d.kind & kKindMonster) != 0;
  float durations[kSlots];
  DrawDurations(partyDefender, durations);

  int32_t chances[kSlots] = {};
  const int32_t power = s.params->elementStrength;
  // Power 255 gives certainty and 51 gives 200 per mille, while 0 gives an even 500.
  for (int32_t i = 0; i < kRolledSlots; ++i)
    if ((s.flags & kRows[i].hitBit) != 0) chances[i] = power == 0 ? 500 : power * 1000 / 255;
  if (IsParty(s.attacker)) {
    const MemberBlock* block = BlockOf(*scene, s.attacker);
    // The ability closes a percentage of the gap to 1000: 20 turns 500 into 600. It also lifts a
    // chance of 0, so equipment can inflict an ailment that the hit does not carry.
    for (int32_t i = 0; i < kRolledSlots; ++i)
      chances[i] += Ability(block, kAbilityChanceFirst + i) * (1000 - chances[i]) / 100;
    const int32_t weapon = Equipment(block, 0);
    const int32_t items[] = {scene->GetPoisonBonus(weapon), scene->GetParalyzeBonus(weapon),
                             scene->GetBurnBonus(weapon), scene->GetFreezeBonus(weapon)};
    const int32_t slots[] = {kAilmentPoison, kAilmentParalyze, kAilmentFlame, kAilmentFreeze};
    // Weapon bonuses close the gap that is left, in thousandths: a bonus of 100 turns 600 into
    // 640.
    for (int32_t k = 0; k < 4; ++k) chances[slots[k]] += items[k] * (1000 - chances[slots[k]]) / 1000;
  }

  const MemberBlock* ownerBlock = BlockOf(*scene, &owner);
  bool started = false;
  // Only the seven slots a hit can carry have a chance above 0.
  for (int32_t i = 0; i < kRolledSlots; ++i) {
    // A running ailment is skipped rather than renewed, and takes no roll.
    if (chances[i] <= 0 || d.motion.ailments.timers[i] > 0.0f) continue;
    const int32_t chance = AilmentChanceByDifficulty(chances[i], s.difficultyOffset, partyDefender, monsterDefender);
    if (crt::rand() % 1000 >= chance) continue;
    const AilmentRow& row = kRows[i];
    // One roll serves both resistances, so they do not add up: with 30 and 50 the hit is refused
    // 50 times in 100.
    const int32_t r = crt::rand() % 100;
    if (r < s.resistances[kAbilityResistFirst + i] || r < s.resistances[kAbilityResistAll] ||
        (owner.ailmentImmuneMask & (1u << i)) != 0) {
      Word(owner, row.resistWord, kResistColour, 0);
      continue;
    }
    // Size shortens paralysis alone: a drawn 600 becomes 240 for size class 2. A party owner's
    // armour then scales what is left.
    float f = 1.0f;
    if (i == kAilmentParalyze) {
      if (d.status.sizeClass == 1) f = 0.7f;
      if (d.status.sizeClass == 2) f = 0.4f;
    }
    if (IsParty(&owner)) f *= ArmourScale(*scene, Equipment(ownerBlock, 1), i);
    owner.motion.ailments.timers[i] = durations[i] * f;
    Word(owner, row.word, row.colour, 1);
    game->soundTable.PlaySEOrVoiceAt(row.sound, &owner.GetPos()->x, 100, 0, 0, 0, 1.0f, 0);
    started = true;
  }
  // One voice line per hit, however many ailments started.
  if (started && partyDefender) {
    const int32_t member = scene->GetMemberIdOfChar(&d);
    if (member >= 0) scene->PlayMemberVoice(member, kVoiceAilment);
  }
}
