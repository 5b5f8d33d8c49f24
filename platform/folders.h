// Folders of the user and the save slots: where saved games live, making
// and removing folder trees, when a file was last written, the local date.
// Paths may use "\" or "/" as separators, as everywhere in this layer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The user's folder for saved games, ending with "/": $XDG_DATA_HOME when it
// is an absolute path, else the home folder's ".local/share". Returns its
// length, or 0 (and "") when it cannot be found or does not fit.
size_t GetSavedGamesFolder(char* dest, size_t size);

// Creates the folder and every missing folder above it. True when the folder
// exists afterwards.
bool MakeFolders(const char* path);

// Removes a folder with everything in it, never following links out of it.
// True when nothing is left at the path.
bool RemoveFolderTree(const char* path);

// When the file's contents last changed, in nanoseconds since 1970. False
// when there is no file at the path.
bool GetFileWriteTime(const char* path, int64_t* nanos);

struct LocalDateTime {
  int32_t year;    // e.g. 2025
  int32_t month;   // 1 to 12
  int32_t day;     // 1 to 31
  int32_t hour;    // 0 to 23
  int32_t minute;  // 0 to 59
  int32_t second;  // 0 to 60
};

// The wall-clock date and time in the user's time zone.
bool GetLocalDateTime(LocalDateTime* out);

// The date as the user's locale writes it by default, and the time in
// 24-hour form ("13:05:09"). Headless runs use the C locale, so that what
// they show does not depend on the machine. False (and "") when the text
// does not fit.
bool FormatLocaleDate(const LocalDateTime& t, char* dest, size_t size);
bool FormatTime24(const LocalDateTime& t, char* dest, size_t size);

}  // namespace platform
