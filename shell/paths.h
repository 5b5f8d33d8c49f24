// Data paths and the save folder. Every data file is named relative to the
// base folder (the executable's, or the one the run was given); language
// files lie under "lang/ja" or "lang/en" in it. The files the program writes
// (settings, records, save slots) lie in the save folder.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/file/paths.h"
#include "core/table/lang_path.h"

constexpr uint32_t kPathRingBuffers = 32;

// Joins relative paths to the base folder into 32 rotating buffers, so a
// caller can make a path, pass it on and forget it without allocating. A
// result stays valid until 32 further paths have been made; callers that
// keep one longer copy it. The counter is taken atomically, so two threads
// never share a buffer within 32 uses.
class PathRing final : public DataPath {
public:
  // Written once by the run function before any path is made; stored
  // without a trailing separator. False (and the folder kept) when it does
  // not fit.
  bool SetBaseFolder(const char* folder);
  const char* BaseFolder() const { return base_; }

  // "<base>/<relative>". The relative path comes from data: one that climbs
  // out of the base folder with "..", or a result longer than 259
  // characters, gives "" (which no open accepts).
  const char* MakeDataPath(const char* relative) override;
  // "<base>/lang/<ja or en>/<relative>" under the same rules.
  const char* MakeLangPath(const char* relative) override;

private:
  char* Next();

  char buffers_[kPathRingBuffers][kPathChars] = {};
  char base_[kPathChars] = {};
  std::atomic<uint32_t> counter_{0};
};

// The ring of the run.
PathRing& GetPathRing();

// The save folder: the user's saved-games folder and "OSTREL/Quilmarion/",
// always ending with a separator. "" when the user's folder cannot be found
// or the result does not fit the buffer: a cut folder would send the files
// elsewhere. Returns the buffer.
char* GetSaveFolder(char* buffer, size_t size);
// The same operation under the name the save storage uses for its root.
char* GetSaveRoot(char* buffer, size_t size);
// The save folder followed directly by "systemdata.dat"; "" as above.
char* GetSystemDataPath(char* buffer, size_t size);
// The save folder followed by "\game\cate.b" (two separators meet, which
// the file layer reads as one); "" as above.
char* GetRecordsPath(char* buffer, size_t size);

// The data paths of the default save icons, written into a caller's buffer
// of 260 bytes.
void GetSaveIconPath(char* buffer);
void GetAutoSaveIconPath(char* buffer);
void GetNewSaveIconPath(char* buffer);

// Creates every missing folder of the path's folder part ("/" or "\"
// separated). Non-zero on success and for a path without a folder part; 0
// when a folder cannot be made or the path does not fit 256 bytes (no folder
// is made from a cut path).
int EnsureFolderOf(const char* path);

// Converts a UTF-8 text in place into the ANSI code page, within a buffer of
// the given size; characters the code page lacks become "*". The bytes
// written with the terminator, or 0 when the text did not fit (it is then
// cut after its last whole character).
int Utf8ToAnsiInPlace(char* text, size_t size);

// Copies at most size - 1 bytes and terminates; size 0 writes nothing.
// Returns the destination.
char* StrCopyTrunc(char* dest, const char* src, size_t size);
// Appends at most size - 1 - (current length) bytes and terminates; size 0
// writes nothing. Returns the destination.
char* StrCatTrunc(char* dest, const char* src, size_t size);
