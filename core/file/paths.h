// Folder settings, the joins that make full data paths, and the small path
// helpers that make lookup keys. Paths use "/" (data may also hold "\").
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr uint32_t kPathChars = 260;     // a folder or joined path, terminator included
constexpr uint32_t kFileKeyChars = 32;   // a file key, terminator included
constexpr uint32_t kPathRingSize = 16;

// The engine's folder settings and the ring of join results. One object,
// owned by the global program object for the whole run.
struct EnginePaths {
  char tex_dir[kPathChars];
  char obj_dir[kPathChars];
  char alt_dir[kPathChars];   // the base folder; the file layer does not read it
  char data_dir[kPathChars];
  char ring[kPathRingSize][kPathChars];
  std::atomic<uint32_t> ring_counter;
  uint32_t ring_mask;

  void Init();

  // Store the folder without one trailing "/" or "\". A folder that is
  // still 260 characters or more without it is refused (0) and the setting
  // kept.
  int SetTexDir(const char* path);
  int SetObjDir(const char* path);
  int SetAltDir(const char* path);
  int SetDataDir(const char* path);

  // "%s/%s" of the folder and the name in the next ring buffer, valid for 16
  // further joins. The name comes from data and must stay inside the folder:
  // one whose ".." climbs above the folder gives "" (which no open accepts),
  // as does a result that does not fit.
  const char* JoinTexDir(const char* name);
  const char* JoinObjDir(const char* name);
  const char* JoinDataDir(const char* name);

private:
  const char* Join(const char* folder, const char* name);
};

// Stores the folder without one trailing "/" or "\" in a folder setting. A
// folder that is still 260 characters or more without it is refused (0) and
// the setting kept.
int SetFolderSetting(char (&dir)[kPathChars], const char* path);

// True when the name, joined after a folder, never leaves it: no ".." climbs
// above the folder, and a leading separator only doubles the join's own.
bool PathStaysInside(const char* name);

// Copies the folder (without the separator) into the buffer: at most size - 1
// characters, terminated. Returns the full folder's length.
uint32_t GetModuleDir(char* buffer, uint32_t size);
// The same cut applied to a given program path: the part before its last "/"
// or "\" (a "\" that is the second byte of a Shift-JIS character does not
// count), "." when there is none above position 0.
uint32_t ModuleDirOf(const char* program_path, char* buffer, uint32_t size);
// Writes "ms0:" under the same rules; returns 4.
uint32_t GetMemoryCardRoot(char* buffer, uint32_t size);

// Lower-cases the path in place (ASCII letters; the second byte of a Shift-JIS
// character is left alone and never separates). Gives the offset of the last
// "." in the path (its length when none) and the offset just past the last "/"
// or "\" (0 when none). Either output may be null. Returns 0.
int LowerPathSplit(char* path, uint32_t* ext_offset, uint32_t* name_offset);

// The lookup key of a path: its file name, extension included, lower-cased.
// 0, or -1 with an empty key when the file name does not fit a key (so that
// two long names never share one).
int MakeFileKey(char* dest, uint32_t size, const char* path);
template <size_t N>
int MakeFileKey(char (&dest)[N], const char* path) {
  return MakeFileKey(dest, static_cast<uint32_t>(N), path);
}

// The file name without folder and extension, lower-cased; cut to the
// buffer. Returns 0.
int GetBaseName(char* dest, uint32_t size, const char* path);
template <size_t N>
int GetBaseName(char (&dest)[N], const char* path) {
  return GetBaseName(dest, static_cast<uint32_t>(N), path);
}

// ASCII case-insensitive compare of at most n bytes, stopping at a NUL.
bool SameNameNoCase(const char* a, const char* b, size_t n);
