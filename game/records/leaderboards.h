// The leaderboards object: record-battle times uploaded to and downloaded
// from the achievements platform, one board per difficulty level and battle
// ("R%d_TYPE%02d"). Made once at start-up on the ordinary heap; every
// request runs as a chain of platform results, one download chain and one
// upload chain at a time. Every accessor gives its default without the
// object.
#pragma once

#include <cstdint>

#include "platform/achievements/achievements.h"

constexpr int32_t kRankingPageEntries = 50;
constexpr uint32_t kRankingNameBytes = 256;
constexpr uint32_t kBoardNameBytes = 32;

// One downloaded entry of a board.
struct RankingEntry {
  int32_t rank;  // global rank
  char name[kRankingNameBytes];  // the player's name in the system code page
  int32_t score;   // the time in frames
  int32_t detail;  // the party bit mask
  uint64_t steamId;
};

class CLeaderboards final : public platform::achievements::Listener {
public:
  // Makes the object of the run (replacing an earlier one), ready, with the
  // first rank 1.
  static void Create();
  // Frees the object; the accessors then give their defaults.
  static void Destroy();

  // Downloads the player's own entry and one page of the board of the
  // difficulty level and battle: around the player when around-me is set,
  // else the page `step` pages (-1, 0, 1) from the current first rank,
  // wrapping at either end. Refused without the object, before it is ready
  // or without the service.
  static void RequestScores(int32_t level, int32_t battle, int32_t step);
  // Uploads a time with its party mask; the board keeps the better time. A
  // changed score sets the ranking notice.
  static void UploadScore(int32_t level, int32_t battle, int32_t score, int32_t detail);
  // The results of the chains running now are dropped; each running flag
  // clears at its chain's next result.
  static void Cancel();
  static void ResetPage();  // first rank 1
  static void SetAroundMe(int32_t flag);

  static uint8_t IsReady();
  static uint8_t IsDownloading();
  static uint8_t IsUploading();
  static uint8_t HasFailed();  // 1 without the object
  static int32_t GetEntryCount();
  static int32_t GetBoardSize();
  static int32_t GetFirstRank();
  static int32_t IsAroundMe();
  // An index outside the downloaded entries gives the default.
  static int32_t GetEntryRank(int32_t index);
  static int32_t GetEntryScore(int32_t index);
  static int32_t GetEntryDetail(int32_t index);
  static const char* GetEntryName(int32_t index);
  static bool GetEntrySteamId(int32_t index, uint64_t* out);
  static uint8_t HasOwnEntry();
  static int32_t GetOwnRank();
  static int32_t GetOwnScore();
  static int32_t GetOwnDetail();
  static const char* GetOwnName();
  static bool IsOwnEntry(uint64_t steamId);

  void OnBoardFound(const platform::achievements::BoardFound& record) override;
  void OnEntriesDownloaded(const platform::achievements::EntriesDownloaded& record) override;
  void OnScoreUploaded(const platform::achievements::ScoreUploaded& record) override;

  // Where the download chain waits.
  enum class DownloadStep : uint8_t { kIdle, kFindForOwn, kOwnEntry, kFindForPage, kPage };
  enum class UploadStep : uint8_t { kIdle, kFind, kUpload };

  uint8_t ready = 0;
  bool hasUser = false;
  bool hasUserStats = false;
  int32_t uploadScore = 0;
  int32_t uploadDetail = 0;
  uint8_t uploading = 0;
  uint8_t cancelled = 0;        // the download chain's results are dropped
  uint8_t uploadCancelled = 0;  // the upload chain's results are dropped
  char boardName[kBoardNameBytes]{};
  char uploadBoardName[kBoardNameBytes]{};
  uint8_t failed = 0;
  uint8_t downloading = 0;
  uint8_t ioFailure = 0;
  int32_t pageStep = 0;
  int32_t boardSize = 0;
  int32_t aroundMe = 0;
  int32_t firstRank = 1;
  int32_t entryCount = 0;
  RankingEntry entries[kRankingPageEntries]{};
  uint8_t ownValid = 0;
  int32_t ownRank = 0;
  char ownName[kRankingNameBytes]{};
  int32_t ownScore = 0;
  int32_t ownDetail = 0;
  uint64_t ownSteamId = 0;

  // The registrations: the call each chain waits for (0 none).
  DownloadStep downloadStep = DownloadStep::kIdle;
  platform::achievements::CallHandle downloadCall = 0;
  platform::achievements::BoardHandle downloadBoard = 0;
  UploadStep uploadStep = UploadStep::kIdle;
  platform::achievements::CallHandle uploadCall = 0;
};

// Whether a leaderboard request is in flight: downloading or uploading.
// False without the object.
bool IsLeaderboardBusy();
