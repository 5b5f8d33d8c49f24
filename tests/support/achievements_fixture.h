// The achievements service open on its headless backend for one scope, with
// the run's achievements and leaderboards objects made as start-up makes
// them. Started, it also has the player's statistics delivered, so that
// achievements can be set at once; the calls made up to then are forgotten.
#pragma once

#include "game/records/achieve.h"
#include "game/records/leaderboards.h"
#include "platform/achievements/achievements.h"

class HeadlessAchievements {
public:
  enum Start { kOpenOnly, kStatsArrived };

  explicit HeadlessAchievements(Start start = kStatsArrived) {
    platform::achievements::Shutdown();
    platform::achievements::HeadlessReset();
    platform::achievements::Init("");
    CAchieve::Create();
    CLeaderboards::Create();
    if (start == kStatsArrived) {
      CAchieve::Update();
      platform::achievements::RunCallbacks();
    }
    platform::achievements::ClearHeadlessCalls();
  }
  ~HeadlessAchievements() {
    CAchieve::Destroy();
    CLeaderboards::Destroy();
    platform::achievements::Shutdown();
    platform::achievements::HeadlessReset();
  }
  HeadlessAchievements(const HeadlessAchievements&) = delete;
  HeadlessAchievements& operator=(const HeadlessAchievements&) = delete;

  // One frame's turn: the platform's results, then the achievements pump.
  static void Frame() {
    platform::achievements::RunCallbacks();
    CAchieve::Update();
  }
};
