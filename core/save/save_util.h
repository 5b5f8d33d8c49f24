// Helpers of the save storage: folders along a path, code-page conversion of
// the slot texts, the slot date, the title id, the memory snapshot file, the
// capture record, and the writer through which every save file goes.
#pragma once

#include <cstdint>

#include "platform/replace_file.h"

struct EnginePaths;

// Creates every folder named along the path; the last component names a file
// and is not created. 1, or 0 when a folder cannot be made.
int MakeDirs(const char* path);

// Conversions between the system's ANSI code page and UTF-8. dest (size
// bytes) is always terminated; a text that does not fit is cut after its last
// whole character and gives 0. 1 when the whole text was converted.
int Utf8ToAnsi(char* dest, uint32_t size, const char* text);
int AnsiToUtf8(char* dest, uint32_t size, const char* text);

// The date record of a slot: {year, month, day of the week, day, hour,
// minute, second, milliseconds}; the two that slot dates lack stay 0.
struct SaveDate {
  uint16_t year;
  uint16_t month;
  uint16_t day_of_week;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};

constexpr uint32_t kSaveDateChars = 19;  // "%04d/%02d/%02d %02d:%02d:%02d"

// Reads a slot date by its fixed positions. 0 for a text longer than 19
// characters; a field that the text does not reach reads as 0.
int ParseSaveDate(SaveDate* dest, const char* text);

// Reads up to 9 bytes of the file into the buffer (at least 10 bytes) and
// terminates them. 1, or 0 (and "") when the file cannot be opened.
int ReadTitleId(char* buffer, const char* path);

constexpr uint32_t kSmemoryBytes = 65536;

// The engine's memory snapshot block, 64 KiB.
uint8_t* GetSmemoryBlock();
// Writes the snapshot block and its hash to "savedata/_smemory.dat" in the
// data folder. 1 only when the whole file was written.
int WriteSmemory(EnginePaths& paths);

// The capture record of the start-up logo.
struct SscTRecord {
  char marker[4];  // "SscT" once initialised
  uint32_t state;
  int32_t width;
  int32_t height;
  char name[260];
  char texts[3][260];  // the record's further texts, empty here

  // 0, or -1 when already initialised.
  int Init();
  // False when not initialised. Copies at most 259 characters of the name.
  bool Set(const char* name, int32_t width, int32_t height);
};

// One file being written through a temporary beside it; the old file stays
// as it is until Commit succeeds, and an uncommitted writer drops its bytes.
class SaveFileWriter {
public:
  explicit SaveFileWriter(const char* path) : file_(platform::ReplaceFileBegin(path)) {}
  ~SaveFileWriter() { platform::ReplaceFileAbort(file_); }
  SaveFileWriter(const SaveFileWriter&) = delete;
  SaveFileWriter& operator=(const SaveFileWriter&) = delete;

  bool Write(const void* bytes, uint32_t size) { return platform::ReplaceFileWrite(file_, bytes, size); }
  // Flushes the bytes to the disk; false when anything failed so far.
  bool Finish() { return platform::ReplaceFileFinish(file_); }
  bool Commit() {
    const bool ok = platform::ReplaceFileCommit(file_);
    file_ = nullptr;
    return ok;
  }
  // Commits keeping the file it replaces, so that Revert can put it back
  // (bytes and times) until DropKept forgets it.
  bool CommitKeeping() {
    const bool ok = platform::ReplaceFileCommitKeeping(file_);
    file_ = nullptr;
    return ok;
  }
  static bool Revert(const char* path) { return platform::ReplaceFileRevert(path); }
  static void DropKept(const char* path) { platform::ReplaceFileDropKept(path); }

private:
  platform::ReplaceFile* file_;
};
