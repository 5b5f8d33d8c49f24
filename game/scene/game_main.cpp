#include "game/scene/game_main.h"

#include <cmath>

#include "actor/char_mgr.h"
#include "core/sys/str_format.h"
#include "core/table/number.h"
#include "core/table/text_db.h"
#include "game/scene/game.h"

namespace {

// The difficulty factors, by level 1 to 4.
enum DifficultyFactor : int32_t {
  kAttackScale,
  kHitScale,
  kExGaugeScale,
  kEnemyHpScale,
  kDirectDamageScale,
  kExpRate,
  kSpScale,
  kStunScale,
  kDifficultyFactorCount,
};

constexpr float kDifficultyFactors[kDifficultyFactorCount][4] = {
    {1.25f, 1.0f, 1.0f, 0.9f},   // attack: damage a party member deals
    {0.5f, 1.0f, 1.75f, 3.5f},   // hit: damage a party member takes
    {1.5f, 1.0f, 0.8f, 0.5f},    // EX gauge gains
    {0.8f, 1.0f, 1.05f, 1.1f},   // monster HP
    {0.25f, 1.0f, 1.25f, 1.5f},  // direct damage of kind 1
    {1.5f, 1.0f, 0.75f, 0.5f},   // experience
    {1.5f, 1.0f, 1.0f, 1.0f},    // SP gauge gains
    {1.2f, 1.0f, 0.85f, 0.4f},   // stun points dealt
};

// System texts 4 to 7 name levels 1 to 4.
constexpr int32_t kDifficultyNameText = 3;

constexpr int32_t kNoExp = 999999999;

// Per mille of count in total, truncated, within 0 to 1000.
int32_t PerMille(int32_t count, float total) {
  const float ratio = static_cast<float>(count) * 1000.0f / total;
  const auto whole = static_cast<int32_t>(ratio);
  return whole < 0 ? 0 : (whole > 1000 ? 1000 : whole);
}

}  // namespace

uint32_t GameMain::GetFlag(uint32_t id) const { return game->flags.GetFlag(id); }

int32_t GameMain::GetDifficulty() const { return game->GetDifficulty(); }

const char* GameMain::GetDifficultyName() const { return GetText(kDifficultyNameText + GetDifficulty()); }

float GameMain::GetDifficultyAttackScale() const { return kDifficultyFactors[kAttackScale][GetDifficulty() - 1]; }
float GameMain::GetDifficultyHitScale() const { return kDifficultyFactors[kHitScale][GetDifficulty() - 1]; }
float GameMain::GetDifficultyExGaugeScale() const { return kDifficultyFactors[kExGaugeScale][GetDifficulty() - 1]; }
float GameMain::GetDifficultyEnemyHpScale() const { return kDifficultyFactors[kEnemyHpScale][GetDifficulty() - 1]; }
float GameMain::GetDifficultyDirectDamageScale() const {
  return kDifficultyFactors[kDirectDamageScale][GetDifficulty() - 1];
}
float GameMain::GetExpRate() const { return kDifficultyFactors[kExpRate][GetDifficulty() - 1]; }
float GameMain::GetDifficultySpScale() const { return kDifficultyFactors[kSpScale][GetDifficulty() - 1]; }
float GameMain::GetDifficultyStunScale() const { return kDifficultyFactors[kStunScale][GetDifficulty() - 1]; }

int32_t CalcLevelCurve(int32_t level, float minimum, float maximum) {
  // Single precision throughout, except the power: the totals are the ones
  // the status tables were balanced against. With the divisor 98 the step
  // reaches the maximum exactly at level 99.
  const float range = maximum - minimum;
  float sum = 0.0f;
  for (int32_t l = 1; l <= level; ++l) {
    const float t = static_cast<float>(l - 1) / 98.0f;
    const auto p = static_cast<float>(std::pow(static_cast<double>(t), 2.5));
    sum = p * range + minimum + sum;
  }
  return RoundToInt(sum);
}

int32_t GameMain::GetExpForLevel(int32_t level, const CCharMgr* character) const {
  if (character == nullptr || GetPartyMemberIndex(static_cast<uint32_t>(character->typeCode)) < 0) return kNoExp;
  const StatusRecord* record = game->FindStatusRecord(static_cast<uint32_t>(character->typeCode));
  // The data holds a record for every playable kind; without one the level
  // is out of reach, as for anyone outside the party.
  if (record == nullptr) return kNoExp;
  return CalcLevelCurve(level, record->expMin, record->expMax);
}

void GameMain::GetPlayTimeHMS(uint32_t* hours, uint32_t* minutes, uint32_t* seconds) const {
  const uint32_t ticks = PlayTimeTicks;
  *hours = ticks / 108000;
  *minutes = ticks / 1800 % 60;
  *seconds = ticks / 30 % 60;
}

void FormatBattleTime(char* out, size_t outSize, int32_t frames, int wide, int slash) {
  if (out == nullptr || outSize == 0) return;
  const char* lead = slash ? "/" : "";
  if (frames < 0) {
    StrFormat(out, outSize, wide ? "%s  --:--:--" : "%s--:--:--", lead);
    return;
  }
  if (frames >= 1799999) {
    StrFormat(out, outSize, "%s999:59:99", lead);
    return;
  }
  const int32_t seconds = frames / 30;
  const int32_t leftover = frames - 30 * seconds;
  const int32_t minutes = seconds / 60 > 999 ? 999 : seconds / 60;
  const auto hundredths = static_cast<int32_t>(static_cast<float>(leftover) * 3.334f);
  StrFormat(out, outSize, wide ? "%s%3d:%02d:%02d" : "%s%d:%02d:%02d", lead, minutes, seconds % 60, hundredths);
}

int32_t GameMain::RatioOfFlagsEqual99() const {
  int32_t count = 0;
  for (uint32_t id = 4002; id <= 4039; ++id) count += GetFlag(id) == 99 ? 1 : 0;
  return PerMille(count, 38.0f);
}

int32_t GameMain::RatioOfFlagsWithBit21() const {
  int32_t count = 0;
  for (uint32_t id = 3001; id <= 3224; ++id) count += (GetFlag(id) & 0x200000) != 0 ? 1 : 0;
  return PerMille(count, 224.0f);
}

GameMain* GetGameMain() {
  CGame* game = GetGame();
  return game != nullptr ? game->gameMain : nullptr;
}
