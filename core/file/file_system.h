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
constexpr uint32_t kDecoderBlockBytes = 2097224;  // "packs2": the decoder context at its start
constexpr uint32_t kModelScratchBytes = 2097152;  // the model reader's "MAXPACKBUFF2"
constexpr uint32_t kReaderScratchBytes = 307200;  // the other readers' "MAXPACKBUFF2"
constexpr uint32_t kAsyncReadIds = 1024;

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
  LzContext* lz_context;                // "packs2", zero-filled
  uint8_t* model_scratch;               // "MAXPACKBUFF2" of kModelScratchBytes
  uint8_t* reader_scratch;              // "MAXPACKBUFF2" of kReaderScratchBytes
  uint32_t next_read_id;                // read requests: ids rotate through 0 to 1023
  int32_t read_status[kAsyncReadIds];   // per id: 0 reading, 1 done, -1 failed
};

FileSystemState& GetFileSystemState();

// Prints the banner, creates the locks, takes the shared blocks and empties
// the pack and cache slots. Returns 0. A second call keeps the shared blocks.
int FileSystemInit();
// Last of the run, before the arena goes: frees a request registry left over,
// unmounts the archive, closes the open packs, empties the cache and the pack slots (nothing may go on reading
// the shared buffers), frees the shared blocks and deletes the file locks.
// Returns 0.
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
