// Levels: a party member's stats from its level curve, and the level-scaled
// status of any kind with the pull toward the party's level, the night's
// strength and the difficulty.
#include "actor/member_level.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/char_mgr.h"
#include "core/table/number.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

constexpr uint32_t kReferenceKind = 1;
constexpr int32_t kMaxHpDigitsKept = 3;

// Monster factors sit around 50: below it the stat's curve is flattened,
// above it steepened.
float FactorExponent(float f, float below, float above) {
  return f < 50.0f ? 1.0f - (50.0f - f) * below * 0.02f : 1.0f + (f - 50.0f) * above * 0.02f;
}

float Curve(float t, float power) { return t > 0.0f ? std::pow(t, power) : 0.0f; }

// Above three digits the maximum HP goes up to the next step of the fourth
// digit, so that a monster's HP reads as a round number; a value already on
// a step still rises by one.
float RoundUpMaxHp(float maxHp) {
  const int32_t n = RoundToInt(maxHp);
  int32_t digits = 1;
  int32_t step = 1;
  for (int32_t v = n; v >= 10; v /= 10) ++digits;
  if (digits <= kMaxHpDigitsKept) return maxHp;
  for (int32_t i = kMaxHpDigitsKept; i < digits; ++i) step *= 10;
  return static_cast<float>(n + step - n % step);
}

}  // namespace

int32_t GameMain::SetMemberLevel(LevelRecord* status, int32_t member, int32_t level) {
  if (status == nullptr || member < 0 || status->level == level) return 0;
  status->level = static_cast<int16_t>(level);
  LevelRecord* stored = member < kPartyMemberCount ? &MemberStatusStore.levelRecords[member] : nullptr;
  // Without the member's record only the level changes.
  if (const StatusRecord* record = game->FindStatusRecord(static_cast<uint32_t>(member + 1))) {
    const float t = static_cast<float>(level - 1) / 98.0f;
    const float strong = Curve(t, 1.2f);
    status->strength = record->strMin + (record->strMax - record->strMin) * strong;
    status->defence = record->defMin + (record->defMax - record->defMin) * strong;
    status->maxHp = std::max(1.0f, record->hpMin + (record->hpMax - record->hpMin) * Curve(t, 1.15f));
    if (stored != nullptr && status != stored) {
      stored->maxHp = status->maxHp;
      stored->level = status->level;
    }
    status->hp = stored != nullptr ? GetPartyMemberParam(member, 1) : status->maxHp;
    const auto reached = static_cast<float>(CalcLevelCurve(level - 1, record->expMin, record->expMax));
    status->experience = std::max(status->experience, reached);
  }
  // The stored block follows a change made on a live one.
  if (stored != nullptr && status != stored) *stored = *status;
  return 1;
}

void GameMain::CalcLevelStatus(LevelRecord* status, uint32_t kind, float correction, float strength, int32_t night) {
  const StatusRecord* reference = game->FindStatusRecord(kReferenceKind);
  const StatusRecord* record = game->FindStatusRecord(kind);
  // A kind without its record, or a table without the reference kind,
  // leaves the block as it is: there is nothing to scale from.
  if (status == nullptr || reference == nullptr || record == nullptr) return;

  int32_t level = status->level != 0 ? status->level : record->level;
  if (night != 0) {
    const float hour = GetDayHour();
    if (hour <= 4.0f || hour >= 18.0f) level += level * 100 / 500;
  }
  const int32_t level0 = level;
  int32_t level2 = level0;
  float sum = 0.0f;
  int32_t count = 0;
  for (int32_t slot = 0; slot < kActivePartySlots - 1; ++slot) {
    const int32_t member = ActiveParty[slot];
    if (member < 0 || member >= kPartyMemberCount) continue;
    if (const CCharMgr* c = game->partyChars.entries[member].character) {
      sum += c->GetParam(0);
      ++count;
    }
  }
  if (count > 0) {
    const float average = sum / static_cast<float>(count);
    if (average > static_cast<float>(level)) {
      level = RoundToInt((average - static_cast<float>(level)) * correction + static_cast<float>(level));
      level2 = RoundToInt((average - static_cast<float>(level0)) * 0.5f * correction + static_cast<float>(level0));
    }
  }

  float maxHp, str, def, exp;
  const float t = static_cast<float>(level - 1) / 98.0f;
  if (t < 0.0f || record->reactDistance == 0.0f) {
    maxHp = record->hpMin;
    str = record->strMin;
    def = record->defMin;
    exp = record->expMin;
  } else {
    const float w = (strength - 0.75f) * 2.0f;
    auto factor = [w](float lo, float hi) { return lo + (hi - lo) * w; };
    const float e0 = reference->expMin * 0.04f;
    const float t2 = std::max(0.0f, static_cast<float>(level2 - 1) / 98.0f);
    const float expBase = e0 + (reference->expMax * 0.02f - e0) * std::pow(t2, 2.34f);
    maxHp = std::pow(Curve(t, 1.15f) * 1572.0f + 28.0f,
                     FactorExponent(factor(record->hpMin, record->hpMax), 0.2f, 0.2f));
    def = std::pow(Curve(t, 1.2f) * 697.0f + 3.0f, FactorExponent(factor(record->defMin, record->defMax), 0.2f, 0.2f));
    str = std::pow(Curve(t, 1.2f) * 892.0f + 8.0f, FactorExponent(factor(record->strMin, record->strMax), 0.2f, 0.2f));
    exp = std::pow(expBase, FactorExponent(factor(record->expMin, record->expMax), 0.6f, 0.5f));
  }
  maxHp = RoundUpMaxHp(std::max(1.0f, maxHp));
  status->maxHp = maxHp;
  status->hp = maxHp;
  status->strength = str;
  status->defence = def;
  status->experience = exp;
  status->level = static_cast<int16_t>(level2);
}

float LevelStrengthFactor(const CCharMgr& character) {
  return character.kind == 4 ? character.motion.modelScaleH : 1.0f;
}

void InitCharStatus(CCharMgr* character, int32_t level) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (character == nullptr || scene == nullptr) return;
  CharStatus& s = character->status;
  LevelRecord copy{};
  static_assert(sizeof copy <= sizeof s);
  std::memcpy(&copy, &s, sizeof copy);
  copy.level = static_cast<int16_t>(level);

  const int32_t difficulty = game->GetDifficulty();
  float& c = character->motion.levelCorrection;
  if (difficulty == 1) {
    c *= 0.5f;
  } else if (difficulty == 3 && c > 0.0f) {
    c += std::min(c * 1.25f, (1.0f - std::min(c, 1.0f)) * 0.25f);
  } else if (difficulty == 4 && c > 0.0f) {
    c += std::min(c * 2.0f, (1.0f - std::min(c, 1.0f)) * 0.5f);
  }
  if (c == 0.0f && game->defaultCorrection != 0) {
    static constexpr float kDefaultPull[4] = {0.25f, 0.5f, 0.7f, 0.9f};
    float v = static_cast<float>(level + 80) / 100.0f;
    if (v > 1.0f) v = 1.0f + (v - 1.0f) * 0.5f;
    c = v * kDefaultPull[std::clamp(difficulty, 1, 4) - 1];
  }

  const float oldDef = s.defence;
  scene->CalcLevelStatus(&copy, static_cast<uint32_t>(character->typeCode), c, LevelStrengthFactor(*character), 1);
  float def = copy.defence;
  if (oldDef >= 0.0f && oldDef < 9999.0f) def = def < 0.0f ? 0.0f : (def >= 9999.0f ? 9998.0f : def);

  // Through the parameter setter, which a character class may take over.
  character->SetParamFloat(0, static_cast<float>(level != 0 ? level : copy.level));
  character->SetParamFloat(4, copy.maxHp);
  character->SetParamFloat(1, copy.hp);
  character->SetParamFloat(7, copy.strength);
  character->SetParamFloat(8, def);
  character->SetParamFloat(15, copy.experience);
  character->AddHP(1000000.0f, 1, nullptr);

  static constexpr float kHpScale[4] = {0.8f, 1.0f, 1.05f, 1.1f};
  s.maxHp = std::max(1.0f, s.maxHp * kHpScale[std::clamp(difficulty, 1, 4) - 1]);
  s.hp = s.maxHp;
}

