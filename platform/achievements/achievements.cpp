/*
 * Keeps the one open backend and a queue of results that stands between it and the listeners. A
 * request is checked here (service open, pointers present, board not 0) and passed to the backend,
 * which answers through a Post function; that fills in the call handle or game id and appends to
 * the queue. RunCallbacks takes results from the front and hands them to the listener slots, so an
 * answer does not arrive inside the request that caused it. All state is one static Service with
 * no lock, so requests, posts and delivery belong on one thread.
 */
#include "platform/achievements/achievements.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>

#include "platform/achievements/backends.h"
#include "platform/backend.h"

namespace platform::achievements {
namespace {

constexpr int kMaxListeners = 4;
// An application id of 0x01000005 gives the game id 5: the bits above the low 24 are dropped.
constexpr uint64_t kAppIdBits = 0xFFFFFF;

enum class Kind { kStatsReceived, kStatsStored, kAchievementStored, kBoardFound, kEntriesDownloaded, kScoreUploaded };

// A queued result; only the fields of its kind are used.
struct Pending {
  Kind kind = Kind::kStatsReceived;
  // Also used by kAchievementStored, which takes its game id from here.
  StatsResult stats{};
  // An owned copy. The listener's record only points into it, so a listener that keeps the id past
  // its call must copy the text.
  std::string id;
  BoardFound found{};
  EntriesDownloaded downloaded{};
  std::vector<Entry> entries;
  ScoreUploaded uploaded{};
};

struct Service {
  Backend* open = nullptr;
  bool statsReady = false;
  // Raised before use, so the first handle is 1 and 0 stays free for "no call". Shutdown leaves it
  // alone, so a handle kept from before a reopening cannot match a new answer.
  CallHandle lastCall = 0;
  std::deque<Pending> queue;
  Listener* listeners[kMaxListeners]{};
  // The download being delivered, whose entries may be read.
  EntriesHandle deliveringHandle = 0;
  // Points into the item that RunCallbacks holds on its stack, so it must not outlive Deliver.
  const std::vector<Entry>* deliveringEntries = nullptr;
};

Service& State() {
  static Service service;
  return service;
}

// The backend a name chooses; null for a name no backend has.
Backend* Choose(const char* name) {
  if (std::strcmp(name, "headless") == 0) return &HeadlessBackend();
  if (name[0] == '\0' || std::strcmp(name, "local") == 0) return &LocalBackend();
  return nullptr;
}

CallHandle NextCall() { return ++State().lastCall; }

void Deliver(const Pending& item) {
  Service& s = State();
  // Set before the listeners run, so that OnUserStatsReceived can already get and set
  // achievements. A failed result does not take back an earlier success.
  if (item.kind == Kind::kStatsReceived && item.stats.result == kResultOk) s.statsReady = true;
  if (item.kind == Kind::kEntriesDownloaded) {
    s.deliveringHandle = item.downloaded.entries;
    s.deliveringEntries = &item.entries;
  }
  // A listener may remove itself (or another) while it is called: each slot
  // is read when its turn comes.
  for (int i = 0; i < kMaxListeners; ++i) {
    Listener* listener = s.listeners[i];
    if (listener == nullptr) continue;
    switch (item.kind) {
      case Kind::kStatsReceived: listener->OnUserStatsReceived(item.stats); break;
      case Kind::kStatsStored: listener->OnUserStatsStored(item.stats); break;
      case Kind::kAchievementStored: listener->OnUserAchievementStored({item.stats.gameId, item.id.c_str()}); break;
      case Kind::kBoardFound: listener->OnBoardFound(item.found); break;
      case Kind::kEntriesDownloaded: listener->OnEntriesDownloaded(item.downloaded); break;
      case Kind::kScoreUploaded: listener->OnScoreUploaded(item.uploaded); break;
    }
  }
  // The item dies when delivery ends; with the handle back at 0, GetDownloadedEntry refuses
  // instead of reading freed entries.
  s.deliveringHandle = 0;
  s.deliveringEntries = nullptr;
}

Backend* Open() { return State().open; }
// Get, set and store need the statistics.
Backend* OpenWithStats() { return State().statsReady ? State().open : nullptr; }

}  // namespace

// ---- posting ----

uint64_t GameId() { return Open() != nullptr ? Open()->AppId() & kAppIdBits : 0; }

void PostStatsReceived(int32_t result) {
  Pending item;
  item.kind = Kind::kStatsReceived;
  item.stats = {GameId(), result};
  State().queue.push_back(std::move(item));
}

void PostStatsStored(int32_t result) {
  Pending item;
  item.kind = Kind::kStatsStored;
  item.stats = {GameId(), result};
  State().queue.push_back(std::move(item));
}

void PostAchievementStored(const std::string& id) {
  Pending item;
  item.kind = Kind::kAchievementStored;
  item.stats = {GameId(), kResultOk};
  item.id = id;
  State().queue.push_back(std::move(item));
}

CallHandle PostBoardFound(bool io_failure, BoardHandle board) {
  Pending item;
  item.kind = Kind::kBoardFound;
  item.found = {NextCall(), io_failure, io_failure ? 0 : board};
  const CallHandle call = item.found.call;
  State().queue.push_back(std::move(item));
  return call;
}

CallHandle PostEntriesDownloaded(bool io_failure, BoardHandle board, std::vector<Entry> entries) {
  Pending item;
  item.kind = Kind::kEntriesDownloaded;
  const CallHandle call = NextCall();
  // Makes the count below 0 on a failure, whatever entries the backend passed.
  if (io_failure) entries.clear();
  // The entries are known by the call that brought them.
  item.downloaded = {call, io_failure, board, call, static_cast<int32_t>(entries.size())};
  item.entries = std::move(entries);
  State().queue.push_back(std::move(item));
  return call;
}

CallHandle PostScoreUploaded(const ScoreUploaded& record) {
  Pending item;
  item.kind = Kind::kScoreUploaded;
  item.uploaded = record;
  // Replaces whatever call the backend left in its record; the other fields are kept, except the
  // two flags on a failure.
  item.uploaded.call = NextCall();
  if (record.ioFailure) {
    item.uploaded.success = false;
    item.uploaded.scoreChanged = false;
  }
  const CallHandle call = item.uploaded.call;
  State().queue.push_back(std::move(item));
  return call;
}

// ---- listeners ----

void AddListener(Listener* listener) {
  Service& s = State();
  if (listener == nullptr) return;
  // All slots are searched before one is filled. With slots {null, A}, a single pass adding A
  // again would take slot 0, and A would hear each result twice.
  for (Listener* l : s.listeners)
    if (l == listener) return;
  for (Listener*& l : s.listeners) {
    if (l == nullptr) {
      l = listener;
      return;
    }
  }
}

void RemoveListener(Listener* listener) {
  // The slot is emptied, not closed up: moving later listeners down would make a running Deliver
  // skip one.
  for (Listener*& l : State().listeners)
    if (l == listener) l = nullptr;
}

// ---- the service ----

bool Init(const char* save_folder) {
  // Also clears the statistics flag and old results, so a reopened service starts fresh, and stays
  // closed if the new backend cannot open.
  Shutdown();
  const char* name = BackendName("achievements");
  Backend* backend = Choose(name);
  if (backend == nullptr) {
    std::fprintf(stderr, "quilmarion: no achievements backend \"%s\"\n", name);
    return false;
  }
  if (!backend->Open(save_folder != nullptr ? save_folder : "")) return false;
  State().open = backend;
  return true;
}

void Shutdown() {
  Service& s = State();
  // Closed while still set as the open backend; the queue is emptied afterwards, so results posted
  // during Close are dropped too. Listeners stay registered for the next Init.
  if (s.open != nullptr) s.open->Close();
  s.open = nullptr;
  s.statsReady = false;
  s.queue.clear();
}

bool IsOpen() { return Open() != nullptr; }

void RunCallbacks() {
  Service& s = State();
  // Results posted while these are delivered wait for the next call.
  for (size_t n = s.queue.size(); n > 0 && !s.queue.empty(); --n) {
    // Taken out of the queue before delivery, since a listener may post to the queue or clear it
    // while the item is still being read.
    const Pending item = std::move(s.queue.front());
    s.queue.pop_front();
    Deliver(item);
  }
}

uint32_t AppId() { return Open() != nullptr ? Open()->AppId() : 0; }
uint64_t UserId() { return Open() != nullptr ? Open()->UserId() : 0; }
const char* PersonaName() { return Open() != nullptr ? Open()->PersonaName() : ""; }
const char* FriendPersonaName(uint64_t user) { return Open() != nullptr ? Open()->FriendPersonaName(user) : ""; }
bool ActivateGameOverlayToUser(const char* page, uint64_t user) {
  return Open() != nullptr && page != nullptr && Open()->ActivateGameOverlayToUser(page, user);
}

bool RequestStats() { return Open() != nullptr && Open()->RequestStats(); }

bool GetAchievement(const char* id, bool* achieved) {
  Backend* backend = OpenWithStats();
  return backend != nullptr && id != nullptr && achieved != nullptr && backend->GetAchievement(id, achieved);
}

bool SetAchievement(const char* id) {
  Backend* backend = OpenWithStats();
  return backend != nullptr && id != nullptr && backend->SetAchievement(id);
}

bool StoreStats() {
  Backend* backend = OpenWithStats();
  return backend != nullptr && backend->StoreStats();
}

const char* GetAchievementDisplayAttribute(const char* id, const char* key) {
  Backend* backend = OpenWithStats();
  if (backend == nullptr || id == nullptr || key == nullptr) return "";
  return backend->DisplayAttribute(id, key);
}

CallHandle FindBoard(const char* name) {
  return Open() != nullptr && name != nullptr ? Open()->FindBoard(name) : 0;
}

int32_t GetBoardEntryCount(BoardHandle board) {
  return Open() != nullptr && board != 0 ? Open()->BoardEntryCount(board) : 0;
}

CallHandle DownloadEntries(BoardHandle board, Range range, int32_t first, int32_t last) {
  return Open() != nullptr && board != 0 ? Open()->DownloadEntries(board, range, first, last) : 0;
}

CallHandle DownloadEntriesForUsers(BoardHandle board, const uint64_t* users, int32_t count) {
  // A null list is accepted with a count of 0, where there is nothing to read.
  if (Open() == nullptr || board == 0 || count < 0 || (users == nullptr && count > 0)) return 0;
  return Open()->DownloadEntriesForUsers(board, users, count);
}

bool GetDownloadedEntry(EntriesHandle entries, int32_t index, Entry* entry) {
  const Service& s = State();
  // The 0 test matters between deliveries, when deliveringHandle is itself 0 and would match.
  if (entries == 0 || entries != s.deliveringHandle || s.deliveringEntries == nullptr || entry == nullptr) return false;
  if (index < 0 || static_cast<size_t>(index) >= s.deliveringEntries->size()) return false;
  *entry = (*s.deliveringEntries)[index];
  return true;
}

CallHandle UploadBestScore(BoardHandle board, int32_t score, int32_t detail) {
  return Open() != nullptr && board != 0 ? Open()->UploadBestScore(board, score, detail) : 0;
}

}  // namespace platform::achievements
