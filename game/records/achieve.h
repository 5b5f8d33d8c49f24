// The achievements object, which reports the player's achievements to the
// achievements platform. Made once at start-up, before the engine core;
// lives on the ordinary heap for the whole run.
//
// Game code never reports an achievement itself: it queues the number
// (CGame::QueueAchievement); once a frame the queue is flushed into Unlock
// calls (CGame::FlushAchievementQueue), and Update asks for the player's
// statistics, grants the platinum achievement once all others are set and
// stores the statistics until the platform takes them.
#pragma once

#include <cstdint>

#include "platform/achievements/achievements.h"

constexpr int32_t kAchievementTableSize = 52;
constexpr uint32_t kAchievementNameBytes = 128;
constexpr uint32_t kAchievementDescBytes = 256;

// One achievement, index = achievement number.
struct AchievementEntry {
  const char* id = nullptr;
  char name[kAchievementNameBytes]{};         // the platform's display text "name"
  char description[kAchievementDescBytes]{};  // and "desc"
  uint8_t achieved = 0;  // as the platform reports it or as this program last set it
  uint32_t reserved = 0;
};

class CAchieve final : public platform::achievements::Listener {
public:
  // Makes the object of the run (replacing an earlier one): registers for
  // the platform's statistics notices, reads the game id and whether the
  // platform serves statistics.
  static void Create();
  // Frees the object; the statics below then do nothing.
  static void Destroy();
  // The run's object, or null.
  static CAchieve* Get();
  // Once a frame, after the platform's results were delivered.
  static void Update();
  // Sets achievement number 0..51 on the platform and marks the stats for
  // storing. True when the platform took it; false without the object or
  // the service, before the statistics arrived, or for another number.
  static bool Unlock(int32_t number);
  // The table of the 52 achievements.
  static AchievementEntry* Table();

  // For this game and a success: the statistics have arrived; every
  // entry's achieved flag and texts are read again.
  void OnUserStatsReceived(const platform::achievements::StatsResult& record) override;
  // For this game and an invalid parameter (8): the table is read again.
  void OnUserStatsStored(const platform::achievements::StatsResult& record) override;

  uint64_t gameId = 0;      // the application id's low 24 bits
  bool hasUser = false;     // the platform serves the player
  bool hasUserStats = false;  // and the player's statistics
  uint8_t requested = 0;    // the stats request has been made (or cannot be)
  uint8_t received = 0;     // the player's stats have arrived
  uint8_t storePending = 0;  // stats must be stored
};
