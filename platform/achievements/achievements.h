// The achievements platform: the service the game reports its achievements
// and record-battle times to, and downloads leaderboard pages from.
//
// Requests that the service answers later return a call handle; the answers
// (and the service's own notices) are queued and delivered only inside
// RunCallbacks, on the calling thread, to every registered listener. A
// result produced while RunCallbacks delivers waits for the next call, so a
// chain of requests advances one step per frame.
//
// Backends, chosen by BackendName("achievements") when the service opens:
// "local" (the desktop default) keeps everything in "achievements.txt" in
// the save folder, with no network and no account; "headless" is a fake
// whose every outcome tests script and whose every call is recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::achievements {

// The answer to a request comes with the same handle; 0 when the request
// could not be made.
using CallHandle = uint64_t;
// A board found by FindBoard; 0 for none.
using BoardHandle = uint64_t;
// The entries a download brought; readable only while its result is being
// delivered.
using EntriesHandle = uint64_t;

// Results of the statistics notices.
constexpr int32_t kResultOk = 1;
constexpr int32_t kResultFail = 2;
constexpr int32_t kResultInvalidParam = 8;

// The player's statistics arrived (1101) or were stored (1102).
struct StatsResult {
  uint64_t gameId;  // the application id in its low 24 bits
  int32_t result;
};

// One achievement reached the service's own storage (1103).
struct AchievementStored {
  uint64_t gameId;
  const char* id;
};

// The answer to FindBoard (1104).
struct BoardFound {
  CallHandle call;
  bool ioFailure;
  BoardHandle board;  // 0 when not found
};

// The answer to a download (1105).
struct EntriesDownloaded {
  CallHandle call;
  bool ioFailure;
  BoardHandle board;
  EntriesHandle entries;
  int32_t count;
};

// The answer to UploadBestScore (1106).
struct ScoreUploaded {
  CallHandle call;
  bool ioFailure;
  bool success;
  BoardHandle board;
  int32_t score;
  bool scoreChanged;  // the score beat the one stored before
  int32_t globalRankNew;
  int32_t globalRankPrevious;  // 0 when there was no entry
};

// One downloaded entry.
struct Entry {
  uint64_t user;
  int32_t globalRank;
  int32_t score;
  int32_t detail;  // the one detail word kept with a score
};

// Receives what RunCallbacks delivers; a listener overrides what it needs.
class Listener {
public:
  virtual ~Listener() = default;
  virtual void OnUserStatsReceived(const StatsResult& /*record*/) {}
  virtual void OnUserStatsStored(const StatsResult& /*record*/) {}
  virtual void OnUserAchievementStored(const AchievementStored& /*record*/) {}
  virtual void OnBoardFound(const BoardFound& /*record*/) {}
  virtual void OnEntriesDownloaded(const EntriesDownloaded& /*record*/) {}
  virtual void OnScoreUploaded(const ScoreUploaded& /*record*/) {}
};

// A few listeners at most (the achievements and the leaderboards); adding
// one twice, or more than fit, does nothing. A listener removes itself
// before it goes.
void AddListener(Listener* listener);
void RemoveListener(Listener* listener);

// ---- the service ----

// Opens the service with the backend BackendName("achievements") names; the
// local store lies in the save folder (ending with a separator). False when
// it is not available; the game then ends at once.
bool Init(const char* save_folder);
// Closes the service and drops undelivered results; harmless when closed.
void Shutdown();
bool IsOpen();
// Delivers the results queued before the call, oldest first.
void RunCallbacks();

// The application id (0 while closed).
uint32_t AppId();
// The player's user id (0 while closed).
uint64_t UserId();
// The player's name and another user's, in UTF-8; "" when unknown.
const char* PersonaName();
const char* FriendPersonaName(uint64_t user);
// Opens the platform overlay's page ("stats" ...) of a user. False when the
// service is closed or has no friends interface (no overlay to open).
bool ActivateGameOverlayToUser(const char* page, uint64_t user);

// ---- statistics and achievements ----

// Asks for the player's statistics; StatsResult 1101 answers. False when the
// request could not be made.
bool RequestStats();
// Get, set and store fail until a successful 1101 has been delivered.
bool GetAchievement(const char* id, bool* achieved);
bool SetAchievement(const char* id);
// Stores what was set; StatsResult 1102 answers. False when the store could
// not be made.
bool StoreStats();
// An achievement's display text by key ("name", "desc"); "" when none.
const char* GetAchievementDisplayAttribute(const char* id, const char* key);

// ---- leaderboards ----

enum class Range {
  kGlobal,      // the ranks first..last
  kAroundUser,  // the ranks from first to last around the player's own
};

CallHandle FindBoard(const char* name);
// The number of entries of a found board; 0 for none.
int32_t GetBoardEntryCount(BoardHandle board);
CallHandle DownloadEntries(BoardHandle board, Range range, int32_t first, int32_t last);
CallHandle DownloadEntriesForUsers(BoardHandle board, const uint64_t* users, int32_t count);
// Only while the download's result is being delivered; false for an index
// outside it.
bool GetDownloadedEntry(EntriesHandle entries, int32_t index, Entry* entry);
// Uploads the score with one detail; the board keeps the player's better
// score (lower first, as for times).
CallHandle UploadBestScore(BoardHandle board, int32_t score, int32_t detail);

// ---- the headless backend, for tests ----

// Everything below back to its default: the service opens, the stats
// request is made and answers 1, nothing is achieved, stores succeed and
// answer 1, there are no boards, no call fails, nothing is recorded.
void HeadlessReset();
// Whether Init succeeds (true until set).
void SetHeadlessInitResult(bool succeeds);
bool IsHeadlessOpen();
void SetHeadlessAppId(uint32_t app_id);
void SetHeadlessFriendName(uint64_t user, const char* persona);
// Whether RequestStats is made, and the result its 1101 brings.
void SetHeadlessStatsRequest(bool made, int32_t result);
// An achievement already set on the service.
void SetHeadlessAchieved(const char* id);
void SetHeadlessDisplayTexts(const char* id, const char* name, const char* description);
// Whether StoreStats is made, and the result its 1102 brings.
void SetHeadlessStore(bool made, int32_t result);
// A board with these entries, best first.
struct HeadlessEntry {
  uint64_t user;
  int32_t score;
  int32_t detail;
};
void SetHeadlessBoard(const char* name, const std::vector<HeadlessEntry>& entries);
// The n-th board call from now (1 the next; finds, downloads and uploads
// count) gives no handle, or answers with an I/O failure.
enum class CallFailure { kNoHandle, kIoFailure };
void FailHeadlessCall(int32_t nth, CallFailure failure);
// Every call made, in order ("SetAchievement TROPHY_MAPALL", "FindBoard
// R2_TYPE05", "DownloadEntries global 51 101" ...).
const std::vector<std::string>& HeadlessCalls();
void ClearHeadlessCalls();

}  // namespace platform::achievements
