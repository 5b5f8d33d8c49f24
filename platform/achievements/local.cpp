// The local backend: achievements and best times of a player without a
// network or an account, kept in "achievements.txt" in the save folder.
// Every board is found and holds only the player's own entry.
#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/achievements/backends.h"
#include "platform/achievements/local_store.h"
#include "platform/folders.h"
#include "platform/replace_file.h"

namespace platform::achievements {
namespace {

constexpr char kStoreName[] = "achievements.txt";
constexpr char kDamagedSuffix[] = ".damaged";
constexpr uint64_t kLocalUserId = 1;
constexpr size_t kNameBytes = 256;

// "KESTROVA_APP_ID" as a decimal number; 0 when unset or not one.
uint32_t AppIdSetting() {
  const char* text = std::getenv("KESTROVA_APP_ID");
  if (text == nullptr || text[0] == '\0') return 0;
  uint32_t id = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, id);
  if (error != std::errc() || stop != end) {
    std::fprintf(stderr, "quilmarion: KESTROVA_APP_ID \"%s\" is no application id; using 0\n", text);
    return 0;
  }
  return id;
}

// The login name, else the account's name, else "Player".
std::string LoginName() {
  char name[kNameBytes];
  if (getlogin_r(name, sizeof(name)) == 0 && name[0] != '\0') return name;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && found->pw_name[0] != '\0') {
    return found->pw_name;
  }
  return "Player";
}

// The whole file, or false when it cannot be read; a file over the store's
// limit is read one byte past it, so that the parser refuses it.
bool ReadWhole(const std::string& path, std::string* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes->clear();
  char chunk[4096];
  size_t got = 0;
  while (bytes->size() <= kLocalStoreMaxBytes && (got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
    bytes->append(chunk, got);
  }
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

class Local final : public Backend {
public:
  bool Open(const char* save_folder) override {
    Close();
    appId_ = AppIdSetting();
    persona_ = LoginName();
    if (save_folder[0] != '\0') {
      folder_ = save_folder;
      path_ = folder_ + kStoreName;
      Load();
    }
    return true;
  }

  void Close() override {
    appId_ = 0;
    persona_.clear();
    folder_.clear();
    path_.clear();
    store_ = LocalStore{};
    unstored_.clear();
    boardNames_.clear();
    writeFailed_ = false;
  }

  uint32_t AppId() override { return appId_; }
  uint64_t UserId() override { return kLocalUserId; }
  const char* PersonaName() override { return persona_.c_str(); }
  const char* FriendPersonaName(uint64_t user) override { return user == kLocalUserId ? persona_.c_str() : ""; }
  // The local store has no overlay.
  bool ActivateGameOverlayToUser(const char*, uint64_t) override { return false; }

  bool RequestStats() override {
    PostStatsReceived(kResultOk);
    return true;
  }

  bool GetAchievement(const char* id, bool* achieved) override {
    *achieved = store_.achieved.count(id) != 0;
    return true;
  }

  bool SetAchievement(const char* id) override {
    if (!IsLocalStoreName(id)) return false;
    if (store_.achieved.insert(id).second) unstored_.insert(id);
    return true;
  }

  bool StoreStats() override {
    if (!Write()) return false;
    PostStatsStored(kResultOk);
    for (const std::string& id : unstored_) PostAchievementStored(id);
    unstored_.clear();
    return true;
  }

  // The local store has no display texts.
  const char* DisplayAttribute(const char*, const char*) override { return ""; }

  CallHandle FindBoard(const char* name) override {
    if (!IsLocalStoreName(name)) return PostBoardFound(false, 0);
    BoardHandle handle = 0;
    for (size_t i = 0; i < boardNames_.size() && handle == 0; ++i)
      if (boardNames_[i] == name) handle = i + 1;
    if (handle == 0) {
      boardNames_.emplace_back(name);
      handle = boardNames_.size();
    }
    return PostBoardFound(false, handle);
  }

  int32_t BoardEntryCount(BoardHandle board) override { return static_cast<int32_t>(Ranking(board).entries.size()); }

  CallHandle DownloadEntries(BoardHandle board, Range range, int32_t first, int32_t last) override {
    if (!Known(board)) return 0;
    const RankedBoard ranking = Ranking(board);
    return PostEntriesDownloaded(false, board, range == Range::kGlobal ? ranking.Global(first, last)
                                                                      : ranking.AroundUser(kLocalUserId, first, last));
  }

  CallHandle DownloadEntriesForUsers(BoardHandle board, const uint64_t* users, int32_t count) override {
    if (!Known(board)) return 0;
    return PostEntriesDownloaded(false, board, Ranking(board).ForUsers(users, count));
  }

  CallHandle UploadBestScore(BoardHandle board, int32_t score, int32_t detail) override {
    if (!Known(board)) return 0;
    RankedBoard ranking = Ranking(board);
    ScoreUploaded record{};
    record.board = board;
    ranking.UploadBest(kLocalUserId, score, detail, &record);
    if (record.scoreChanged) {
      store_.boards[boardNames_[board - 1]] = {score, detail};
      // Kept in memory all the same; the next store or upload writes it.
      if (!Write()) record.success = false;
    }
    return PostScoreUploaded(record);
  }

private:
  bool Known(BoardHandle board) const { return board >= 1 && board <= boardNames_.size(); }

  RankedBoard Ranking(BoardHandle board) const {
    RankedBoard ranking;
    if (!Known(board)) return ranking;
    const auto found = store_.boards.find(boardNames_[board - 1]);
    if (found != store_.boards.end()) ranking.entries.push_back({kLocalUserId, found->second.score, found->second.detail});
    return ranking;
  }

  // A damaged store is set aside, so that the player can look at it, and the
  // run starts empty.
  void Load() {
    std::string bytes;
    if (!ReadWhole(path_, &bytes)) return;
    std::string error;
    if (ParseLocalStore(bytes, &store_, &error)) return;
    const std::string damaged = path_ + kDamagedSuffix;
    const bool kept = std::rename(path_.c_str(), damaged.c_str()) == 0;
    std::fprintf(stderr, "quilmarion: %s: damaged achievement store (%s); %s%s, starting empty\n", path_.c_str(),
                 error.c_str(), kept ? "kept as " : "could not keep it as ", damaged.c_str());
  }

  // The whole store, replacing the file; a failure is said once until a
  // write succeeds again.
  bool Write() {
    bool ok = false;
    if (!path_.empty() && MakeFolders(folder_.c_str())) {
      ReplaceFile* file = ReplaceFileBegin(path_.c_str());
      if (file != nullptr) {
        const std::string bytes = FormatLocalStore(store_);
        if (ReplaceFileWrite(file, bytes.data(), bytes.size())) {
          ok = ReplaceFileCommit(file);
        } else {
          ReplaceFileAbort(file);
        }
      }
    }
    if (!ok && !writeFailed_) {
      std::fprintf(stderr, "quilmarion: cannot write the achievement store %s\n",
                   path_.empty() ? "(no save folder)" : path_.c_str());
    }
    writeFailed_ = !ok;
    return ok;
  }

  uint32_t appId_ = 0;
  std::string persona_;
  std::string folder_;
  std::string path_;
  LocalStore store_;
  std::set<std::string> unstored_;  // set since the last store
  std::vector<std::string> boardNames_;  // handle - 1
  bool writeFailed_ = false;
};

}  // namespace

Backend& LocalBackend() {
  static Local backend;
  return backend;
}

}  // namespace platform::achievements
