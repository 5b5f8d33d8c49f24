// The headless backend: a service whose every outcome a test scripts and
// whose every call is recorded. Its boards rank as the service's do.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/achievements/achievements.h"
#include "platform/achievements/backends.h"

namespace platform::achievements {
namespace {

constexpr uint64_t kDefaultUser = 0x0110000100000001;

// All of the fake's state in one value, so that HeadlessReset gets every default back by assigning
// a fresh one.
struct Script {
  bool initSucceeds = true;
  bool open = false;
  uint32_t appId = 0;
  uint64_t user = kDefaultUser;
  std::string persona = "Player";
  std::map<uint64_t, std::string> friends;
  bool statsRequestMade = true;
  int32_t statsResult = kResultOk;
  std::set<std::string> achieved;
  std::map<std::string, std::pair<std::string, std::string>> texts;  // name, description
  bool storeMade = true;
  int32_t storeResult = kResultOk;
  // Runs parallel to boards: the name and the ranking of handle h are both at h - 1. Boards are
  // only appended or replaced in place, so a handle holds until HeadlessReset.
  std::vector<std::string> boardNames;  // handle - 1
  std::vector<RankedBoard> boards;
  std::map<int32_t, CallFailure> failures;  // by board call number from the script
  int32_t boardCalls = 0;
  std::vector<std::string> calls;
};

Script& S() {
  static Script script;
  return script;
}

void Record(std::string call) { S().calls.push_back(std::move(call)); }

// The scripted failure of this board call, if any.
bool Fails(CallFailure* failure) {
  Script& s = S();
  // Counted up before the search, so the first board call is number 1, and calls that do not fail
  // use up a number too.
  const auto found = s.failures.find(++s.boardCalls);
  if (found == s.failures.end()) return false;
  *failure = found->second;
  s.failures.erase(found);
  return true;
}

class Headless final : public Backend {
public:
  // Leaves the script as it is, so a test can set up boards, texts and failures before Init. The
  // save folder is not used.
  bool Open(const char*) override {
    S().open = S().initSucceeds;
    return S().open;
  }
  void Close() override { S().open = false; }

  uint32_t AppId() override { return S().appId; }
  uint64_t UserId() override { return S().user; }
  const char* PersonaName() override { return S().persona.c_str(); }
  const char* FriendPersonaName(uint64_t user) override {
    // The player's own name comes first; a friend name scripted for the same id is not seen.
    if (user == S().user) return S().persona.c_str();
    const auto found = S().friends.find(user);
    return found != S().friends.end() ? found->second.c_str() : "";
  }

  bool ActivateGameOverlayToUser(const char* page, uint64_t user) override {
    Record(std::string("ActivateGameOverlayToUser ") + page + " " + std::to_string(user));
    return true;
  }

  bool RequestStats() override {
    // Recorded before the refusal below, so a test sees the attempt even when no request is made.
    Record("RequestStats");
    if (!S().statsRequestMade) return false;
    PostStatsReceived(S().statsResult);
    return true;
  }

  bool GetAchievement(const char* id, bool* achieved) override {
    Record(std::string("GetAchievement ") + id);
    *achieved = S().achieved.count(id) != 0;
    return true;
  }

  bool SetAchievement(const char* id) override {
    Record(std::string("SetAchievement ") + id);
    // Takes effect at once, without waiting for StoreStats.
    S().achieved.insert(id);
    return true;
  }

  bool StoreStats() override {
    Record("StoreStats");
    if (!S().storeMade) return false;
    // Only the statistics notice is posted; this backend sends no notice for the single
    // achievements.
    PostStatsStored(S().storeResult);
    return true;
  }

  const char* DisplayAttribute(const char* id, const char* key) override {
    Record(std::string("DisplayAttribute ") + id + " " + key);
    const auto found = S().texts.find(id);
    if (found == S().texts.end()) return "";
    // Made a string so that == compares the text and not the pointers.
    const std::string key_text = key;
    if (key_text == "name") return found->second.first.c_str();
    if (key_text == "desc") return found->second.second.c_str();
    return "";
  }

  CallHandle FindBoard(const char* name) override {
    Record(std::string("FindBoard ") + name);
    CallFailure failure{};
    const bool fails = Fails(&failure);
    // No handle means no answer is posted either. An unknown name is different: the caller gets a
    // handle, and the answer brings board 0.
    if (fails && failure == CallFailure::kNoHandle) return 0;
    const bool io_failure = fails && failure == CallFailure::kIoFailure;
    BoardHandle handle = 0;
    for (size_t i = 0; i < S().boardNames.size() && handle == 0; ++i)
      if (S().boardNames[i] == name) handle = i + 1;
    return PostBoardFound(io_failure, handle);
  }

  int32_t BoardEntryCount(BoardHandle board) override {
    // Does not pass through Fails, so asking for a count does not shift the numbers
    // FailHeadlessCall works with.
    Record("BoardEntryCount");
    return Known(board) ? static_cast<int32_t>(S().boards[board - 1].entries.size()) : 0;
  }

  CallHandle DownloadEntries(BoardHandle board, Range range, int32_t first, int32_t last) override {
    Record(std::string("DownloadEntries ") + (range == Range::kGlobal ? "global " : "around ") +
           std::to_string(first) + " " + std::to_string(last));
    bool io_failure = false;
    if (!Proceed(board, &io_failure)) return 0;
    const RankedBoard& ranking = S().boards[board - 1];
    // The ranking is read even for an I/O failure; PostEntriesDownloaded then drops the entries.
    return PostEntriesDownloaded(io_failure, board, range == Range::kGlobal ? ranking.Global(first, last)
                                                                           : ranking.AroundUser(S().user, first, last));
  }

  CallHandle DownloadEntriesForUsers(BoardHandle board, const uint64_t* users, int32_t count) override {
    Record("DownloadEntriesForUsers " + std::to_string(count));
    bool io_failure = false;
    if (!Proceed(board, &io_failure)) return 0;
    return PostEntriesDownloaded(io_failure, board, S().boards[board - 1].ForUsers(users, count));
  }

  CallHandle UploadBestScore(BoardHandle board, int32_t score, int32_t detail) override {
    Record("UploadBestScore " + std::to_string(score) + " " + std::to_string(detail));
    bool io_failure = false;
    if (!Proceed(board, &io_failure)) return 0;
    // Starts all zero. After an I/O failure nothing fills it in, so the answer carries a score and
    // ranks of 0, not the score that was sent.
    ScoreUploaded record{};
    record.board = board;
    record.ioFailure = io_failure;
    // A failed upload never reaches the board.
    if (!io_failure) S().boards[board - 1].UploadBest(S().user, score, detail, &record);
    return PostScoreUploaded(record);
  }

private:
  // Handles start at 1; refusing 0 keeps board - 1 from wrapping round.
  static bool Known(BoardHandle board) { return board >= 1 && board <= S().boards.size(); }

  // Counts the call and applies its scripted failure: false when it gives
  // no handle (or the board is unknown).
  static bool Proceed(BoardHandle board, bool* io_failure) {
    CallFailure failure{};
    // Asked before the board is checked, so a call on an unknown board still takes its number and
    // uses up a failure scripted for it.
    const bool fails = Fails(&failure);
    if (!Known(board) || (fails && failure == CallFailure::kNoHandle)) return false;
    *io_failure = fails && failure == CallFailure::kIoFailure;
    return true;
  }
};

Headless& Instance() {
  static Headless backend;
  return backend;
}

}  // namespace

Backend& HeadlessBackend() { return Instance(); }

void HeadlessReset() {
  // Kept across the reset, because the service may still hold this backend open and only Close
  // should end that.
  const bool open = S().open;
  S() = Script{};
  S().open = open;
}

void SetHeadlessInitResult(bool succeeds) { S().initSucceeds = succeeds; }
bool IsHeadlessOpen() { return S().open; }
void SetHeadlessAppId(uint32_t app_id) { S().appId = app_id; }

void SetHeadlessFriendName(uint64_t user, const char* persona) { S().friends[user] = persona; }

void SetHeadlessStatsRequest(bool made, int32_t result) {
  S().statsRequestMade = made;
  S().statsResult = result;
}

void SetHeadlessAchieved(const char* id) { S().achieved.insert(id); }

void SetHeadlessDisplayTexts(const char* id, const char* name, const char* description) {
  S().texts[id] = {name, description};
}

void SetHeadlessStore(bool made, int32_t result) {
  S().storeMade = made;
  S().storeResult = result;
}

void SetHeadlessBoard(const char* name, const std::vector<HeadlessEntry>& entries) {
  RankedBoard board;
  for (const HeadlessEntry& e : entries) board.entries.push_back({e.user, e.score, e.detail});
  // Ranks follow the order of the entries, so they are sorted here. Equal scores keep the order
  // given: A 50, B 40, C 50 becomes B, A, C.
  std::stable_sort(board.entries.begin(), board.entries.end(),
                   [](const BoardEntry& a, const BoardEntry& b) { return a.score < b.score; });
  for (size_t i = 0; i < S().boardNames.size(); ++i) {
    if (S().boardNames[i] == name) {
      // Replaced where it stands, so a handle already found for this name leads to the new
      // entries.
      S().boards[i] = std::move(board);
      return;
    }
  }
  S().boardNames.emplace_back(name);
  S().boards.push_back(std::move(board));
}

// Turned into an absolute call number: after 3 board calls, nth 1 is stored under 4, which the
// next call reaches. A second failure for the same call replaces the first.
void FailHeadlessCall(int32_t nth, CallFailure failure) { S().failures[S().boardCalls + nth] = failure; }

// The live list, which grows with later calls; copy it to compare before and after.
const std::vector<std::string>& HeadlessCalls() { return S().calls; }
// Empties the record only; the board call count goes on, so failures already scripted still hit
// the calls they were meant for.
void ClearHeadlessCalls() { S().calls.clear(); }

}  // namespace platform::achievements
