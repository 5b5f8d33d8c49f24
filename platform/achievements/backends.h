// The achievements service's backends and what they share: the result
// queue they post to (achievements.cpp delivers it) and the leaderboard
// ranking both keep their boards in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/achievements/achievements.h"

namespace platform::achievements {

// One backend. The service calls it only while open; get, set and store
// only once the statistics have arrived.
class Backend {
public:
  virtual ~Backend() = default;
  virtual bool Open(const char* save_folder) = 0;
  virtual void Close() = 0;
  virtual uint32_t AppId() = 0;
  virtual uint64_t UserId() = 0;
  virtual const char* PersonaName() = 0;
  virtual const char* FriendPersonaName(uint64_t user) = 0;
  // False without a friends interface.
  virtual bool ActivateGameOverlayToUser(const char* page, uint64_t user) = 0;
  virtual bool RequestStats() = 0;
  virtual bool GetAchievement(const char* id, bool* achieved) = 0;
  virtual bool SetAchievement(const char* id) = 0;
  virtual bool StoreStats() = 0;
  virtual const char* DisplayAttribute(const char* id, const char* key) = 0;
  virtual CallHandle FindBoard(const char* name) = 0;
  virtual int32_t BoardEntryCount(BoardHandle board) = 0;
  virtual CallHandle DownloadEntries(BoardHandle board, Range range, int32_t first, int32_t last) = 0;
  virtual CallHandle DownloadEntriesForUsers(BoardHandle board, const uint64_t* users, int32_t count) = 0;
  virtual CallHandle UploadBestScore(BoardHandle board, int32_t score, int32_t detail) = 0;
};

Backend& HeadlessBackend();
Backend& LocalBackend();

// ---- posting results; each returns the call's new handle where it has one ----

// The game id of the open backend's application id.
uint64_t GameId();
void PostStatsReceived(int32_t result);
void PostStatsStored(int32_t result);
void PostAchievementStored(const std::string& id);
CallHandle PostBoardFound(bool io_failure, BoardHandle board);
CallHandle PostEntriesDownloaded(bool io_failure, BoardHandle board, std::vector<Entry> entries);
CallHandle PostScoreUploaded(const ScoreUploaded& record);

// ---- leaderboard ranking ----

struct BoardEntry {
  uint64_t user;
  int32_t score;
  int32_t detail;
};

// Entries in rank order: a lower score ranks first; of equal scores the
// earlier one stays ahead. Ranks count from 1.
class RankedBoard {
public:
  std::vector<BoardEntry> entries;

  std::vector<Entry> Global(int32_t first, int32_t last) const;
  // Nothing when the user has no entry.
  std::vector<Entry> AroundUser(uint64_t user, int32_t before, int32_t after) const;
  std::vector<Entry> ForUsers(const uint64_t* users, int32_t count) const;
  // Keeps the user's better score; fills the record's score, change and ranks.
  void UploadBest(uint64_t user, int32_t score, int32_t detail, ScoreUploaded* record);
  // The user's index, or -1.
  int32_t Find(uint64_t user) const;
};

}  // namespace platform::achievements
