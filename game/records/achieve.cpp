/*
 * Links a fixed table of achievements to the platform through one listener object. Create
 * registers it, Update asks for the statistics, and the platform's notice then fills the table;
 * until that arrives Update goes no further. Unlock and the platinum test both set an entry
 * through SetOnPlatform, which leaves storePending for Update to clear. The table is static and
 * shared by all these steps, while Update and Unlock do nothing without the object.
 */
#include "game/records/achieve.h"

#include <cstdio>

namespace achievements = platform::achievements;

namespace {

constexpr int32_t kPlatinum = 0;
constexpr uint64_t kGameIdBits = 0xFFFFFF;

// The position is the achievement number: 13 picks TROPHY_LOVEGOLD. An entry inserted in the
// middle would shift every number after it.
AchievementEntry g_table[kAchievementTableSize] = {
    {"TROPHY_PLATINUM"},        {"TROPHY_MAPALL"},          {"TROPHY_MEMORYALL"},
    {"TROPHY_TREASUREHUNTER"},  {"TROPHY_MATEHUNTER"},      {"TROPHY_ITEMCOLLECTOR"},
    {"TROPHY_MONSCOLLECTOR"},   {"TROPHY_MATCOLLECTOR"},    {"TROPHY_QUESTMASTER"},
    {"TROPHY_LOVEANIMAL"},      {"TROPHY_KELPY"},           {"TROPHY_SKILLMASTER"},
    {"TROPHY_FORGEMASTER"},     {"TROPHY_LOVEGOLD"},        {"TROPHY_PIONEER"},
    {"TROPHY_TICKLEMANIA"},     {"TROPHY_GOSSIPMANIA"},     {"TROPHY_MERCHANT"},
    {"TROPHY_WANDERER"},        {"TROPHY_GENOCIDER"},       {"TROPHY_GUARDMASTER"},
    {"TROPHY_AVOIDMASTER"},     {"TROPHY_AERIALMASTER"},    {"TROPHY_SKILLFINISHER"},
    {"TROPHY_EXCELLENTKILLER"}, {"TROPHY_BUSTERGOLD"},      {"TROPHY_BUSTERSTRONGEST"},
    {"TROPHY_LOVEVARO"},        {"TROPHY_LOVEBRASK"},       {"TROPHY_LOVESIVEL"},
    {"TROPHY_LOVEGARN"},        {"TROPHY_LOVELUDMERRA"},    {"TROPHY_LOVEONELLA"},
    {"TROPHY_SCENEST"},         {"TROPHY_SCENE01"},         {"TROPHY_SCENE02"},
    {"TROPHY_SCENE03"},         {"TROPHY_SCENE04"},         {"TROPHY_SCENE05"},
    {"TROPHY_SCENE06"},         {"TROPHY_SCENE07"},         {"TROPHY_SCENE08"},
    {"TROPHY_SCENE09"},         {"TROPHY_SCENE10"},         {"TROPHY_SCENE11"},
    {"TROPHY_SCENECLEAR"},      {"TROPHY_WINBRASK"},        {"TROPHY_CLEARNIGHTMARE"},
    {"TROPHY_WINBOSSSHORTLY"},  {"TROPHY_UNHURTWINNER"},    {"TROPHY_CLEARBOSSRUSH"},
    {"TROPHY_NORETRYBOSSRUSH"},
};

CAchieve* g_achieve = nullptr;

// Sets the entry on the platform; marks it achieved and the stats for storing
// only when the platform took it, so that a refused one is tried again.
bool SetOnPlatform(CAchieve& object, int32_t number) {
  // The number is used unchecked, so callers must keep it within the table.
  AchievementEntry& entry = g_table[number];
  if (!achievements::SetAchievement(entry.id)) return false;
  entry.achieved = 1;
  entry.reserved = 0;
  object.storePending = 1;
  return true;
}

}  // namespace

void CAchieve::Create() {
  Destroy();
  // The table outlives the object, so texts and flags left from an earlier object are cleared; the
  // ids stay.
  for (AchievementEntry& entry : g_table) {
    entry.name[0] = '\0';
    entry.description[0] = '\0';
    entry.achieved = 0;
    entry.reserved = 0;
  }
  g_achieve = new CAchieve;
  achievements::AddListener(g_achieve);
  g_achieve->gameId = achievements::AppId() & kGameIdBits;
  g_achieve->hasUser = achievements::IsOpen();
  g_achieve->hasUserStats = achievements::IsOpen();
}

void CAchieve::Destroy() {
  if (g_achieve == nullptr) return;
  // Unregistered before the delete, so that the platform does not keep a freed listener.
  achievements::RemoveListener(g_achieve);
  delete g_achieve;
  g_achieve = nullptr;
}

CAchieve* CAchieve::Get() { return g_achieve; }

AchievementEntry* CAchieve::Table() { return g_table; }

void CAchieve::Update() {
  CAchieve* self = g_achieve;
  if (self == nullptr) return;
  if (self->requested == 0) {
    if (!self->hasUser || !self->hasUserStats) {
      // Without the service the request counts as made and is not repeated. A refused RequestStats
      // leaves 0 instead, so the next call asks again.
      self->requested = 1;
      return;
    }
    self->requested = achievements::RequestStats() ? 1 : 0;
  }
  if (self->received == 0) return;

  if (g_table[kPlatinum].achieved == 0 && self->hasUserStats) {
    bool all = true;
    for (int32_t n = kPlatinum + 1; n < kAchievementTableSize && all; ++n) all = g_table[n].achieved != 0;
    if (all) SetOnPlatform(*self, kPlatinum);
  }
  // Comes after the platinum test so that a platinum just set goes out in the same store. A
  // refusal keeps the mark for the next call.
  if (self->storePending != 0 && achievements::StoreStats()) self->storePending = 0;
}

bool CAchieve::Unlock(int32_t number) {
  CAchieve* self = g_achieve;
  if (self == nullptr || !self->hasUserStats || number < 0 || number >= kAchievementTableSize) return false;
  return SetOnPlatform(*self, number);
}

void CAchieve::OnUserStatsReceived(const achievements::StatsResult& record) {
  if (record.gameId != gameId || record.result != achievements::kResultOk) return;
  received = 1;
  for (AchievementEntry& entry : g_table) {
    bool achieved = false;
    // A failed read leaves the flag as it was.
    if (achievements::GetAchievement(entry.id, &achieved)) entry.achieved = achieved ? 1 : 0;
    std::snprintf(entry.name, sizeof(entry.name), "%s", achievements::GetAchievementDisplayAttribute(entry.id, "name"));
    std::snprintf(entry.description, sizeof(entry.description), "%s",
                  achievements::GetAchievementDisplayAttribute(entry.id, "desc"));
  }
}

void CAchieve::OnUserStatsStored(const achievements::StatsResult& record) {
  if (record.gameId != gameId || record.result != achievements::kResultInvalidParam) return;
  // Passed on as a success, because the handler ignores any other result.
  OnUserStatsReceived({gameId, achievements::kResultOk});
}
