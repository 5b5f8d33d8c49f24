#include "actor/member_level.h"

#include <algorithm>
#include <cmath>

#include "shell/game.h"
#include "shell/game_main.h"

int32_t GameMain::SetMemberLevel(LevelRecord* status, int32_t member, int32_t level) {
  if (status == nullptr || member < 0 || status->level == level) return 0;
  status->level = static_cast<int16_t>(level);
  if (const StatusRecord* record = game->FindStatusRecord(static_cast<uint32_t>(member + 1))) {
    const float t = static_cast<float>(level - 1) / 98.0f;
    const float strong = t > 0.0f ? std::pow(t, 1.2f) : 0.0f;
    const float healthy = t > 0.0f ? std::pow(t, 1.15f) : 0.0f;
    status->strength = record->strMin + (record->strMax - record->strMin) * strong;
    status->defence = record->defMin + (record->defMax - record->defMin) * strong;
    status->maxHp = std::max(1.0f, record->hpMin + (record->hpMax - record->hpMin) * healthy);
    status->hp = status->maxHp;
    const auto reached = static_cast<float>(CalcLevelCurve(level - 1, record->expMin, record->expMax));
    status->experience = std::max(status->experience, reached);
  }
  // The stored block follows a change made on a live one.
  if (member < kPartyMemberCount && status != &levelRecords[member]) levelRecords[member] = *status;
  return 1;
}

// Party characters come with the actor core's party work.
int32_t GameMain::LoadPartyCharacter(int32_t, int32_t) { return 1; }
