// Shared state of the file layer: its locks, the read buffers of the disk
// readers, the pack buffer and the LZ decoder context. Made right after the
// memory arena, before the first file is opened, and released last.
#pragma once

#include <cstdint>

#include "core/sys/sema.h"

struct LzContext;

constexpr uint32_t kReadBufferSlots = 8;
constexpr uint32_t kReadBufferSlotBytes = 32768;
constexpr uint32_t kPackBufferBytes = 524288;

// Lock numbers for LockFileSema: "CSAFEFILE1" guards every disk file
// operation and the archive's data file, "CSAFEFILE2" the decoder context and
// the pack buffer; "CSAFEFILE3" and "CSAFEFILE4" are reserved.
enum FileSemaId : int { kDiskSema = 0, kUnpackSema = 1 };

struct FileSystemState {
  Sema async_sema;    // "ASyncSem": read requests
  Sema cache_sema;    // "CCmSema": pack slots and the file cache
  Sema file_sema[4];  // "CSAFEFILE1" to "CSAFEFILE4"
  uint8_t* read_buffer;                 // "READBUFF": eight 32 KiB slots
  uint32_t read_owner[kReadBufferSlots];  // owner id of each slot, 0 = free
  uint8_t read_counter;                 // hands out slots and owner ids
  uint8_t* pack_buffer;                 // "LIBFILE_MAXPACKBUFF"
  LzContext* lz_context;                // "packs2"
};

FileSystemState& GetFileSystemState();

// Returns 0. A second call keeps the shared blocks and empties the slots.
int FileSystemInit();
// Unmounts the archive, empties the cache and the pack slots, frees the
// shared blocks and deletes the file locks.
int FileSystemExit();

void LockFileSema(int n);
void UnlockFileSema(int n);

class FileSemaGuard {
public:
  explicit FileSemaGuard(int n) : n_(n) { LockFileSema(n_); }
  ~FileSemaGuard() { UnlockFileSema(n_); }
  FileSemaGuard(const FileSemaGuard&) = delete;
  FileSemaGuard& operator=(const FileSemaGuard&) = delete;

private:
  int n_;
};

// Under "CSAFEFILE1": takes a free read-buffer slot, looking at no more than
// seven, and gives its owner id (never 0); null when none is free.
uint8_t* TakeReadBuffer(int32_t* owner_id);
void GiveBackReadBuffer(int32_t owner_id);
