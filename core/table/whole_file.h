// A file read whole into one arena block, for the table readers and the
// script text store.
#pragma once

#include <cstdint>

// Reads the file (through CSafeFile, so packs, the file cache and the archive
// are looked in first) into a block of the arena taken in `mode` (kMemFront
// or kMemBack) under the tag, with `extra` zero bytes after the file's bytes;
// the file's size to `size`. Null when the file cannot be opened or read
// whole, or the block cannot be had; an empty file read without extra bytes
// is null too, and said as bad data (core/file/bad_data.h).
uint8_t* ReadWholeFile(const char* path, uint32_t extra, const char* tag, int mode, uint32_t* size);
