// Disk files. The data folder was made on a file system that ignores case and
// separates with "\": every path given here may use "\" or "/" and any case
// in any component; the layer finds the file that matches whatever the case.
// Paths are bytes; no code-page conversion happens here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct File;  // an open file; owned by the caller until FileClose

enum class SeekOrigin { Begin, Current, End };

// Mode as the C runtime takes it ("rb", "wb", "ab", "r+b"). Reading modes find
// the file whatever the case of each component; writing modes find the folder
// that way and reuse a file whose name differs only in case, else create the
// name as given. Null when the file cannot be opened.
File* FileOpen(const char* path, const char* mode);
void FileClose(File* file);

// Bytes transferred; short at the end of the file or on an error.
size_t FileRead(File* file, void* dest, size_t bytes);
size_t FileWrite(File* file, const void* src, size_t bytes);
// False when the position cannot be set (a negative result, an error).
bool FileSeek(File* file, int64_t offset, SeekOrigin origin);
int64_t FileTell(File* file);
// True once a read has hit the end of the file (the C runtime's end flag).
bool FileEof(File* file);

// True when a file (not a folder) exists at the path, found as FileOpen finds it.
bool FileExists(const char* path);

// The real path of the file that FileOpen would read, with "/" separators.
// False when there is none or it does not fit (the buffer then holds "").
bool ResolveDataPath(const char* path, char* dest, size_t size);

// Files held in memory. While mounted, FileOpen in a reading mode ("r",
// "rb") serves the path, taken exactly as given with "\" read as "/", from
// the caller's bytes instead of the disk, and FileExists finds it; the bytes
// stay the caller's and must outlive every handle opened on them. Lets a
// reader be fed from memory (tests, fuzzing) through the calls it uses on
// disk. Mounting a path again replaces its bytes.
void MountMemoryFile(const char* path, const void* data, size_t size);
void UnmountMemoryFile(const char* path);

// Full path of the running program with "/" separators. Returns the length of
// the full path; copies at most size - 1 characters and terminates. 0 when the
// path cannot be read.
size_t GetExecutablePath(char* dest, size_t size);

}  // namespace platform
