/*
 * Builds the file names the program opens: data paths in the rotating buffers of the path ring,
 * save paths in buffers the caller supplies. Save paths start from GetSaveFolder, and data paths
 * from the base folder, which has to be set first. Both kinds check the full length before joining
 * and give "" when it does not fit, so a shortened name never reaches a file call.
 */
#include "shell/paths.h"

#include <cstring>
#include <string>

#include "core/save/save_util.h"
#include "core/sys/str_format.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "shell/display.h"

namespace {

constexpr char kSaveSubfolder[] = "OSTREL/Quilmarion/";
constexpr size_t kEnsureFolderBytes = 256;
constexpr size_t kSavedGamesBytes = 4096;

// The save folder followed by the name, or "" when either does not fit.
char* SaveFolderFile(char* buffer, size_t size, const char* name) {
  if (buffer == nullptr || size == 0) return buffer;
  GetSaveFolder(buffer, size);
  // The >= leaves room for the terminator: a folder of 40 characters and a name of 14 need 55
  // bytes, so a size of 54 is refused.
  if (buffer[0] == '\0' || std::strlen(buffer) + std::strlen(name) >= size) {
    buffer[0] = '\0';
    return buffer;
  }
  return StrCatTrunc(buffer, name, size);
}

}  // namespace

bool PathRing::SetBaseFolder(const char* folder) { return SetFolderSetting(base_, folder) != 0; }

char* PathRing::Next() {
  // The first call gives buffer 1, the 32nd buffer 0 and the 33rd buffer 1 again. The counter may
  // wrap, since 32 divides its range evenly.
  return buffers_[(counter_.fetch_add(1, std::memory_order_relaxed) + 1) % kPathRingBuffers];
}

const char* PathRing::MakeDataPath(const char* relative) {
  char* out = Next();
  out[0] = '\0';
  if (relative == nullptr || !PathStaysInside(relative)) return out;
  if (std::strlen(base_) + 1 + std::strlen(relative) >= kPathChars) return out;
  StrFormat(out, kPathChars, "%s/%s", base_, relative);
  return out;
}

const char* PathRing::MakeLangPath(const char* relative) {
  char* out = Next();
  out[0] = '\0';
  if (relative == nullptr || !PathStaysInside(relative)) return out;
  const char* language = IsJapanese() ? "ja" : "en";
  // The 6 counts "/lang/" and the 1 the slash after the language.
  if (std::strlen(base_) + 6 + std::strlen(language) + 1 + std::strlen(relative) >= kPathChars) return out;
  StrFormat(out, kPathChars, "%s/lang/%s/%s", base_, language, relative);
  return out;
}

PathRing& GetPathRing() {
  static PathRing ring;
  return ring;
}

char* GetSaveFolder(char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return buffer;
  buffer[0] = '\0';
  char user[kSavedGamesBytes];
  const size_t length = platform::GetSavedGamesFolder(user, sizeof(user));
  // Nothing is put between the two parts, so the user's folder has to bring its own closing
  // separator.
  if (length == 0 || length + std::strlen(kSaveSubfolder) >= size) return buffer;
  StrCopyTrunc(buffer, user, size);
  return StrCatTrunc(buffer, kSaveSubfolder, size);
}

char* GetSaveRoot(char* buffer, size_t size) { return GetSaveFolder(buffer, size); }

char* GetSystemDataPath(char* buffer, size_t size) { return SaveFolderFile(buffer, size, "systemdata.dat"); }

char* GetRecordsPath(char* buffer, size_t size) { return SaveFolderFile(buffer, size, "\\game\\cate.b"); }

void GetSaveIconPath(char* buffer) { StrCopyTrunc(buffer, GetPathRing().MakeDataPath("system/icon0.png"), kPathChars); }

void GetAutoSaveIconPath(char* buffer) {
  StrCopyTrunc(buffer, GetPathRing().MakeDataPath("system/icon_as.png"), kPathChars);
}

void GetNewSaveIconPath(char* buffer) {
  StrCopyTrunc(buffer, GetPathRing().MakeDataPath("system/icon_new.png"), kPathChars);
}

int EnsureFolderOf(const char* path) {
  if (path == nullptr || std::strlen(path) >= kEnsureFolderBytes) return 0;
  return MakeDirs(path);
}

int Utf8ToAnsiInPlace(char* text, size_t size) {
  if (text == nullptr || size == 0) return 0;
  // The conversion writes over text, so it reads from a copy.
  const std::string source(text, strnlen(text, size));
  if (!platform::ConvertUtf8ToAnsi(text, size, source.c_str(), '*')) return 0;
  return static_cast<int>(std::strlen(text) + 1);
}

char* StrCopyTrunc(char* dest, const char* src, size_t size) {
  if (size == 0) return dest;
  const size_t n = strnlen(src, size - 1);
  std::memcpy(dest, src, n);
  dest[n] = '\0';
  dest[size - 1] = '\0';
  return dest;
}

char* StrCatTrunc(char* dest, const char* src, size_t size) {
  if (size == 0) return dest;
  // At least one byte is left for the terminator. With "abc" in 6 bytes, appending "def" has 3
  // bytes left and gives "abcde".
  const size_t length = strnlen(dest, size - 1);
  StrCopyTrunc(dest + length, src, size - length);
  return dest;
}
