/*
 * Linux side of the folder, file time and date functions, built on std::filesystem, stat and the C
 * time functions. The calls that make and remove folders turn "\" into "/" themselves before they
 * touch the disk, while the file time goes through ResolveDataPath. Dates pass through std::tm
 * both ways: GetLocalDateTime reads one, and the two formatters build one again and hand it to
 * strftime_l under a locale made for that one call.
 */
#include "platform/folders.h"

#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/backend.h"
#include "platform/file.h"

namespace platform {

namespace {

std::string Normalise(const char* path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// $HOME wins when it is absolute, else the user's password entry is asked. The strings of that
// entry lie in the local buffer, so the path has to be copied into the result before returning.
// Empty when neither gives an absolute path.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) return home;
  passwd entry;
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
      IsAbsolute(found->pw_dir))
    return found->pw_dir;
  return std::string();
}

}  // namespace

size_t GetSavedGamesFolder(char* dest, size_t size) {
  if (dest == nullptr || size == 0) return 0;
  dest[0] = '\0';
  const char* data_home = std::getenv("XDG_DATA_HOME");
  std::string folder;
  if (IsAbsolute(data_home)) {
    folder = data_home;
  } else {
    folder = HomeFolder();
    if (folder.empty()) return 0;
    if (folder.back() != '/') folder += '/';
    folder += ".local/share";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Trailing slashes were cut first, so "/data//" and "/data" both end as "/data/"; the root is
  // already its own "/".
  if (folder != "/") folder += '/';
  // The terminator needs a byte too: a folder of 8 characters needs a size of at least 9.
  if (folder.size() >= size) return 0;
  std::memcpy(dest, folder.c_str(), folder.size() + 1);
  return folder.size();
}

bool MakeFolders(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  const std::filesystem::path folder(Normalise(path));
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The result of creating is not asked: a folder that was there before, or that another process
  // made meanwhile, counts as success, and a plain file at the path does not.
  return std::filesystem::is_directory(folder, error);
}

bool RemoveFolderTree(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  const std::filesystem::path folder(Normalise(path));
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  // A path that was missing from the start gives true, as removing nothing is no error. The link
  // itself is looked at, so a link left behind counts as something left even when its target is
  // gone.
  return !error && !std::filesystem::exists(std::filesystem::symlink_status(folder, error));
}

bool GetFileWriteTime(const char* path, int64_t* nanos) {
  if (path == nullptr || path[0] == '\0') return false;
  char real[4096];
  if (!ResolveDataPath(path, real, sizeof(real))) return false;
  struct stat st;
  if (stat(real, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The seconds are widened before multiplying: 2 s and 5 ns give 2000000005. A null nanos only
  // asks whether the file is there.
  if (nanos != nullptr) *nanos = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool GetLocalDateTime(LocalDateTime* out) {
  if (out == nullptr) return false;
  const time_t now = std::time(nullptr);
  std::tm local;
  if (localtime_r(&now, &local) == nullptr) return false;
  out->year = local.tm_year + 1900;
  out->month = local.tm_mon + 1;
  out->day = local.tm_mday;
  out->hour = local.tm_hour;
  out->minute = local.tm_min;
  out->second = local.tm_sec;
  return true;
}

namespace {

std::tm AsTm(const LocalDateTime& t) {
  // The weekday and the day of the year stay 0, so a format that prints them would not follow the
  // date.
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  return tm;
}

bool FormatIn(const char* format, const LocalDateTime& t, char* dest, size_t size) {
  if (dest == nullptr || size == 0) return false;
  dest[0] = '\0';
  const bool headless = std::strcmp(BackendName("window"), "headless") == 0;
  locale_t locale = newlocale(LC_TIME_MASK, headless ? "C" : "", static_cast<locale_t>(0));
  // A locale named by the environment may not be installed; the C locale then stands in, and the
  // process-wide locale is left alone throughout.
  if (locale == static_cast<locale_t>(0)) locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  const std::tm tm = AsTm(t);
  const size_t n = locale != static_cast<locale_t>(0) ? strftime_l(dest, size, format, &tm, locale) : 0;
  if (locale != static_cast<locale_t>(0)) freelocale(locale);
  // strftime_l returns 0 when text and terminator do not fit and leaves the buffer undefined:
  // "13:05:09" needs a size of 9.
  if (n == 0) dest[0] = '\0';
  return n > 0;
}

}  // namespace

bool FormatLocaleDate(const LocalDateTime& t, char* dest, size_t size) { return FormatIn("%x", t, dest, size); }

bool FormatTime24(const LocalDateTime& t, char* dest, size_t size) { return FormatIn("%H:%M:%S", t, dest, size); }

}  // namespace platform
