/*
 * Runs two chains of asynchronous platform calls on one heap object. A download finds the board,
 * fetches the player's own entry, finds the board again and fetches a page; an upload finds the
 * board and sends the score. Each chain stores the handle of the call it waits for, and the
 * listener callbacks act only on a result carrying that handle, then start the next call. The
 * static accessors read what the chains have left in the object, so callers poll the running flags
 * first.
 */
#include "game/records/leaderboards.h"

#include <algorithm>
#include <cstdio>

#include "shell/display.h"
#include "shell/paths.h"

namespace achievements = platform::achievements;

namespace {

// The page around the player: 5 entries before and 5 after.
constexpr int32_t kAroundBefore = -5;
// With the player between them that is at most 11 entries, well within a page's 50 slots.
constexpr int32_t kAroundAfter = 5;

CLeaderboards* g_boards = nullptr;

using Step = CLeaderboards::DownloadStep;

// Level 2 and battle 7 give "R2_TYPE07". Even the two longest int32_t values make 28 characters,
// so the name always fits.
void FormatBoardName(char (&name)[kBoardNameBytes], int32_t level, int32_t battle) {
  std::snprintf(name, sizeof(name), "R%d_TYPE%02d", level, battle);
}

// A player name from the platform (UTF-8) in the system code page.
void CopyName(char (&dest)[kRankingNameBytes], const char* utf8) {
  StrCopyTrunc(dest, utf8, sizeof(dest));
  Utf8ToAnsiInPlace(dest, sizeof(dest));
}

// Whether the object can make requests.
CLeaderboards* Serving() {
  CLeaderboards* self = g_boards;
  return self != nullptr && self->ready != 0 && self->hasUser && self->hasUserStats ? self : nullptr;
}

// The next step of the download chain waits for this call; no call (the
// platform refused the request) fails the chain.
void WaitDownload(CLeaderboards& self, Step step, achievements::CallHandle call) {
  // The step and call stay untouched here because callers have already reset them to idle and 0.
  if (call == 0) {
    self.failed = 1;
    self.downloading = 0;
    return;
  }
  self.downloadStep = step;
  self.downloadCall = call;
  self.downloading = 1;
}

void FailDownload(CLeaderboards& self) { WaitDownload(self, Step::kIdle, 0); }

// Reads the page of the board just found, or ends the chain: a board with
// no entries has no page.
void RequestPage(CLeaderboards& self, achievements::BoardHandle board) {
  // An empty board is not a failure: the chain ends with failed still 0 and any own entry kept.
  if (self.boardSize <= 0) {
    self.entryCount = 0;
    self.aroundMe = 0;
    self.downloading = 0;
    return;
  }
  // The flag stays set while the page is under way, since ReadPage needs it to move firstRank.
  if (self.aroundMe != 0) {
    WaitDownload(self, Step::kPage,
                 achievements::DownloadEntries(board, achievements::Range::kAroundUser, kAroundBefore, kAroundAfter));
    return;
  }
  // Computed in 64 bits so that a large step or rank cannot overflow.
  int64_t start = static_cast<int64_t>(self.pageStep) * kRankingPageEntries + self.firstRank;
  // On a board of 120, stepping forward from rank 101 gives 151, past the end, so the page starts
  // again at 1.
  if (start > self.boardSize) start = 1;
  // Stepping back from rank 1 gives -49, so the last full page is taken: 120 - 49 = 71, ranks 71
  // to 120.
  if (start < 1) start = static_cast<int64_t>(self.boardSize) - (kRankingPageEntries - 1);
  // A board shorter than a page needs this: with 30 entries the wrap back gives -19, which becomes
  // 1.
  start = std::clamp<int64_t>(start, 1, self.boardSize);
  // Stored before the page arrives, so the next step counts from here even if this download fails.
  self.firstRank = static_cast<int32_t>(start);
  // The end is 50 past the start, capped to fit int32_t; ReadPage keeps no more than 50 entries
  // whatever arrives.
  const int64_t last = std::min<int64_t>(start + kRankingPageEntries, INT32_MAX);
  WaitDownload(self, Step::kPage,
               achievements::DownloadEntries(board, achievements::Range::kGlobal, self.firstRank,
                                             static_cast<int32_t>(last)));
}

void ReadPage(CLeaderboards& self, const achievements::EntriesDownloaded& record) {
  const int32_t count = std::min(record.count, kRankingPageEntries);
  int32_t read = 0;
  for (; read < count; ++read) {
    achievements::Entry entry{};
    // Stopping at the first unreadable entry keeps the filled slots contiguous from 0, which
    // EntryAt relies on.
    if (!achievements::GetDownloadedEntry(record.entries, read, &entry)) break;
    RankingEntry& out = self.entries[read];
    out.rank = entry.globalRank;
    out.score = entry.score;
    out.detail = entry.detail;
    out.steamId = entry.user;
    CopyName(out.name, achievements::FriendPersonaName(entry.user));
  }
  self.entryCount = read;
  // The starting rank of an around-me page is known only now. If it begins at rank 35, a later
  // step of 1 asks for rank 85.
  if (self.aroundMe != 0 && read > 0) self.firstRank = self.entries[0].rank;
  self.aroundMe = 0;
}

// The entry of the page at the index, or null outside the downloaded ones.
const RankingEntry* EntryAt(int32_t index) {
  // The pointer leads into the object itself: the next page overwrites the entry and Destroy frees
  // it.
  const CLeaderboards* self = g_boards;
  if (self == nullptr || index < 0 || index >= self->entryCount) return nullptr;
  return &self->entries[index];
}

}  // namespace

void CLeaderboards::Create() {
  Destroy();
  g_boards = new CLeaderboards;
  achievements::AddListener(g_boards);
  // Sampled once: Serving tests these copies, so a platform opened later is noticed only after
  // another Create.
  g_boards->hasUser = achievements::IsOpen();
  g_boards->hasUserStats = achievements::IsOpen();
  g_boards->ready = 1;
  g_boards->firstRank = 1;
}

void CLeaderboards::Destroy() {
  if (g_boards == nullptr) return;
  // Unregistered before the delete, so the platform keeps no pointer to a freed listener.
  achievements::RemoveListener(g_boards);
  delete g_boards;
  g_boards = nullptr;
}

// May be called while a download runs: the new handle replaces the old one, so the earlier chain's
// late result matches nothing and is ignored. firstRank and aroundMe carry over, since paging
// depends on them.
void CLeaderboards::RequestScores(int32_t level, int32_t battle, int32_t step) {
  CLeaderboards* self = Serving();
  if (self == nullptr) return;
  FormatBoardName(self->boardName, level, battle);
  self->pageStep = step;
  self->ownValid = 0;
  self->failed = 0;
  self->downloading = 0;
  self->ioFailure = 0;
  // Hides the previous page from the accessors until the new one is read.
  self->entryCount = 0;
  self->cancelled = 0;
  self->downloadStep = Step::kIdle;
  self->downloadCall = 0;
  WaitDownload(*self, Step::kFindForOwn, achievements::FindBoard(self->boardName));
}

void CLeaderboards::UploadScore(int32_t level, int32_t battle, int32_t score, int32_t detail) {
  CLeaderboards* self = Serving();
  if (self == nullptr) return;
  FormatBoardName(self->uploadBoardName, level, battle);
  // Held in the object because the score can be sent only once the board is found.
  self->uploadScore = score;
  self->uploadDetail = detail;
  self->uploading = 0;
  // A cancel meant the chains running then; this one is new.
  self->uploadCancelled = 0;
  self->uploadStep = UploadStep::kIdle;
  self->uploadCall = achievements::FindBoard(self->uploadBoardName);
  // A refused upload just leaves uploading at 0; the failed flag belongs to downloads.
  if (self->uploadCall == 0) return;
  self->uploadStep = UploadStep::kFind;
  self->uploading = 1;
}

void CLeaderboards::Cancel() {
  if (g_boards == nullptr) return;
  g_boards->cancelled = 1;
  g_boards->uploadCancelled = 1;
}

void CLeaderboards::ResetPage() {
  if (g_boards != nullptr) g_boards->firstRank = 1;
}

// Set this before RequestScores; the chain reads it on reaching the page. Reading a page clears
// it, so each around-me page must be asked for anew.
void CLeaderboards::SetAroundMe(int32_t flag) {
  if (g_boards != nullptr) g_boards->aroundMe = flag;
}

void CLeaderboards::OnBoardFound(const achievements::BoardFound& record) {
  // An idle chain holds handle 0, so a record with call 0 must not be allowed to match it.
  if (record.call != 0 && record.call == downloadCall) {
    const Step step = downloadStep;
    downloadStep = Step::kIdle;
    downloadCall = 0;
    if (cancelled != 0) {
      downloading = 0;
      return;
    }
    if (step == Step::kFindForOwn) {
      if (record.board == 0 || record.ioFailure) return FailDownload(*this);
      const uint64_t user = achievements::UserId();
      WaitDownload(*this, Step::kOwnEntry, achievements::DownloadEntriesForUsers(record.board, &user, 1));
    } else if (step == Step::kFindForPage) {
      // Set before the failure check, so an I/O failure leaves size 0 rather than that of an
      // earlier board.
      boardSize = record.ioFailure ? 0 : achievements::GetBoardEntryCount(record.board);
      if (record.board == 0 || record.ioFailure) return FailDownload(*this);
      RequestPage(*this, record.board);
    }
    return;
  }
  // uploadCall serves both upload steps, so the step tells which result is due.
  if (record.call != 0 && record.call == uploadCall && uploadStep == UploadStep::kFind) {
    uploadStep = UploadStep::kIdle;
    uploadCall = 0;
    if (uploadCancelled != 0 || record.board == 0 || record.ioFailure) {
      uploading = 0;
      return;
    }
    uploadCall = achievements::UploadBestScore(record.board, uploadScore, uploadDetail);
    if (uploadCall == 0) {
      uploading = 0;
      return;
    }
    uploadStep = UploadStep::kUpload;
  }
}

void CLeaderboards::OnEntriesDownloaded(const achievements::EntriesDownloaded& record) {
  if (record.call == 0 || record.call != downloadCall) return;
  const Step step = downloadStep;
  downloadStep = Step::kIdle;
  downloadCall = 0;
  if (step == Step::kOwnEntry) {
    if (cancelled != 0) {
      downloading = 0;
      return;
    }
    if (record.ioFailure) return FailDownload(*this);
    achievements::Entry own{};
    // A player without an entry is no error: ownValid stays 0 from RequestScores and the chain
    // goes on to the page.
    if (record.count > 0 && achievements::GetDownloadedEntry(record.entries, 0, &own)) {
      ownRank = own.globalRank;
      ownScore = own.score;
      ownDetail = own.detail;
      ownSteamId = own.user;
      CopyName(ownName, achievements::PersonaName());
      ownValid = 1;
    }
    WaitDownload(*this, Step::kFindForPage, achievements::FindBoard(boardName));
  } else if (step == Step::kPage) {
    downloading = 0;
    if (cancelled != 0) {
      ioFailure = 0;
      return;
    }
    ioFailure = record.ioFailure ? 1 : 0;
    if (record.ioFailure) {
      // Only the page is lost; an own entry fetched earlier in the chain stays valid.
      entryCount = 0;
      aroundMe = 0;
      failed = 1;
      return;
    }
    ReadPage(*this, record);
  }
}

void CLeaderboards::OnScoreUploaded(const achievements::ScoreUploaded& record) {
  if (record.call == 0 || record.call != uploadCall || uploadStep != UploadStep::kUpload) return;
  uploadStep = UploadStep::kIdle;
  uploadCall = 0;
  // A cancel after the score was sent does not withdraw it, it only suppresses the notice. An
  // unchanged score gives no notice either.
  if (uploadCancelled == 0 && record.success && record.scoreChanged) {
    SetRankingNoticeFlag(1);
    SetRankingNoticeRank(record.globalRankNew);
    SetRankingNoticeScore(record.score);
  }
  // Cleared last, so the notice is already in place once the upload reads as finished.
  uploading = 0;
}

// ---- accessors ----

uint8_t CLeaderboards::IsReady() { return g_boards != nullptr ? g_boards->ready : 0; }
uint8_t CLeaderboards::IsDownloading() { return g_boards != nullptr ? g_boards->downloading : 0; }
uint8_t CLeaderboards::IsUploading() { return g_boards != nullptr ? g_boards->uploading : 0; }
uint8_t CLeaderboards::HasFailed() { return g_boards != nullptr ? g_boards->failed : 1; }
int32_t CLeaderboards::GetEntryCount() { return g_boards != nullptr ? g_boards->entryCount : 0; }
int32_t CLeaderboards::GetBoardSize() { return g_boards != nullptr ? g_boards->boardSize : 0; }
int32_t CLeaderboards::GetFirstRank() { return g_boards != nullptr ? g_boards->firstRank : 0; }
int32_t CLeaderboards::IsAroundMe() { return g_boards != nullptr ? g_boards->aroundMe : 0; }

// Ranks start at 1, so 0 can only mean no entry.
int32_t CLeaderboards::GetEntryRank(int32_t index) {
  const RankingEntry* entry = EntryAt(index);
  return entry != nullptr ? entry->rank : 0;
}

int32_t CLeaderboards::GetEntryScore(int32_t index) {
  const RankingEntry* entry = EntryAt(index);
  return entry != nullptr ? entry->score : 0;
}

int32_t CLeaderboards::GetEntryDetail(int32_t index) {
  const RankingEntry* entry = EntryAt(index);
  return entry != nullptr ? entry->detail : 0;
}

const char* CLeaderboards::GetEntryName(int32_t index) {
  const RankingEntry* entry = EntryAt(index);
  return entry != nullptr ? entry->name : "";
}

// On false, the output is left untouched.
bool CLeaderboards::GetEntrySteamId(int32_t index, uint64_t* out) {
  const RankingEntry* entry = EntryAt(index);
  if (entry == nullptr || out == nullptr) return false;
  *out = entry->steamId;
  return true;
}

// Check this before the own-entry getters: a new request clears only this flag, and the old values
// remain readable.
uint8_t CLeaderboards::HasOwnEntry() { return g_boards != nullptr ? g_boards->ownValid : 0; }
int32_t CLeaderboards::GetOwnRank() { return g_boards != nullptr ? g_boards->ownRank : 0; }
int32_t CLeaderboards::GetOwnScore() { return g_boards != nullptr ? g_boards->ownScore : 0; }
int32_t CLeaderboards::GetOwnDetail() { return g_boards != nullptr ? g_boards->ownDetail : 0; }
const char* CLeaderboards::GetOwnName() { return g_boards != nullptr ? g_boards->ownName : ""; }

// The flag is tested first because ownSteamId outlives the request that set it.
bool CLeaderboards::IsOwnEntry(uint64_t steamId) {
  return g_boards != nullptr && g_boards->ownValid != 0 && g_boards->ownSteamId == steamId;
}

// Stays true after Cancel until the pending results arrive.
bool IsLeaderboardBusy() { return CLeaderboards::IsDownloading() != 0 || CLeaderboards::IsUploading() != 0; }
