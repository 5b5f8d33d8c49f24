// The data archive: one data file, "data.psa", whose files are described by
// an index, "data.lst", read whole at mount. While it is mounted, every file
// not found in a pack or the file cache is looked up there and nowhere else.
//
// Index (little-endian words): word 0 the index length in bytes; words 1 to
// 255 the extension table (1 to 3 characters, first in the lowest byte; the
// first 0 ends it; the code of an extension is its word number); at byte
// 1024 the root entry, then the tree in pre-order, 16 bytes an entry: an
// 8-byte NUL-padded name, a word (directory: entries in its subtree; file:
// size), a word (bits 24-31 extension code, 0 for a directory; bits 0-23 a
// file's first 2048-byte sector in the data file).
#pragma once

#include <cstdint>

struct DiskReader;

int OpenArchive(const char* index_path, const char* data_path);
// Unmounts: frees the index and closes the data file.
void CloseArchive();
bool IsArchiveMounted();

// Start sector and size of a path (either output may be null); 0 when not
// found or no archive is mounted. A path under "disc0:/PSP_GAME/USRDIR/" is
// lower-cased after that prefix first.
int ArchiveFind(const char* path, uint32_t* sector, uint32_t* size);
// The file handle's lookup: byte offset in the data file and size.
int ArchiveLookup(const char* path, int64_t* start, uint32_t* size);

// The data file's reader; use it under "CSAFEFILE1".
DiskReader& GetArchiveReader();
