// The one file handle through which the engine reads its data and writes its
// saves. Opening a name for reading finds the file wherever it lives, in this
// order: a mounted in-memory pack, the file cache, an open pack, the data
// archive (when mounted, nothing else is tried after it), or the disk.
#pragma once

#include <cstdint>

#include "platform/file.h"

struct PackEntry;

// Where a handle's bytes come from.
enum SafeFileKind : uint32_t {
  kFileDisk = 0,        // a disk file
  kFileArchive = 1,     // an entry of the data archive
  kFileCached = 2,      // a file-cache slot, read in place
  kFileCopy = 16,       // a block the handle owns
  kFilePackEntry = 32,  // an entry of an in-memory pack, read in place
};

// The disk part of every handle; used alone for the archive's data file.
// Buffered readers read ahead through a 32 KiB slot of the shared read buffer.
struct DiskReader {
  char name[36];          // base name of the opened file
  int64_t position;
  int64_t size;           // measured at open for reading
  int64_t buffer_start;   // file offset of the buffer's first byte; -1 after a seek
  int32_t buffer_fill;
  int32_t buffer_owner;   // id of the read-buffer slot held, -1 when none
  uint8_t buffered;
  uint8_t* buffer;
  platform::File* file;

  // The caller holds "CSAFEFILE1" for all of these.
  int Open(const char* path, const char* mode, int want_buffer);
  uint32_t Read(void* dest, uint32_t bytes);
  // Origins 0 start, 1 current, 2 end. A seek from the start or the end drops
  // the buffer. -1, and no move, for a position before the start.
  int64_t Seek(int64_t offset, int origin);
  int64_t Tell() const { return position; }
  void Close();
  void Reset();

private:
  bool Fill(int64_t at);
  uint32_t ReadDirect(uint8_t* dest, uint32_t bytes);
};

// Test hook: the reads that disk readers have asked of the platform layer
// since the program started.
uint64_t DiskReaderTransfers();

class CSafeFile : public DiskReader {
public:
  CSafeFile();
  ~CSafeFile();
  CSafeFile(const CSafeFile&) = delete;
  CSafeFile& operator=(const CSafeFile&) = delete;
  // Takes over an open handle; the source is left closed.
  CSafeFile& operator=(CSafeFile&& other) noexcept;

  // Mode "rb" reads, "wb" writes (only a first "w" or "W" counts). 1 or 0; a
  // failed open leaves the handle closed.
  int Open(const char* name, const char* mode);
  // Straight to the disk, bypassing every lookup.
  int OpenDisk(const char* name, const char* mode, int buffered);

  // Bytes delivered; a null destination skips the bytes of a memory kind.
  uint32_t Read(void* dest, uint32_t element_size, uint32_t count);
  // Reads a u32 packed length N and N bytes of LZ stream at the position and
  // unpacks them into dest, which holds dest_size bytes. The unpacked size, or
  // 0 when the stream is bad or does not fit. The position ends after it; a
  // length reaching past the end of the file reads nothing and moves nothing.
  uint32_t ReadPacked(void* dest, uint32_t dest_size);
  // Origins 0 start, 1 current, 2 end; the new position as Tell gives it, or
  // -1 (and no move) for a position before the start. Any other origin
  // moves nothing and gives the position; a closed handle gives 0.
  int32_t Seek(int32_t offset, int origin);
  int32_t Tell() const;
  uint32_t GetSize() const;
  int IsEof() const;
  // The second u32 of the next 8 bytes, without moving: a packed block's
  // unpacked size. 0 when closed or fewer than 8 bytes are left.
  uint32_t PeekWord2();
  // Skips a u32 length and that many bytes; returns its argument.
  uint32_t SkipBlock(uint32_t value);
  int IsInMemory() const;
  void Close();
  // Elements written, for a disk file opened for writing; 0 otherwise.
  uint32_t Write(const void* buffer, uint32_t element_size, uint32_t count);
  int IsOpen() const { return open != 0; }

  uint8_t* copy;       // block owned by the handle (kind 16)
  uint32_t copy_size;
  int64_t base;        // window start: archive offset (1), pack entry offset (32)
  int64_t end;         // window end (1), size (2, 16, 32)
  uint32_t kind;
  uint8_t open;        // 0 closed; the cache or pack slot + 1 for kinds 2 and 32

private:
  void Forget();
  int OpenFromPacksAndCache(const char* key);
  int ReadOpenPackEntry(const PackEntry& entry);
  int OpenCopy(uint32_t size);
  int UnpackInto(const uint8_t* stream, uint32_t packed, uint32_t unpacked_hint);
  int64_t WindowLength() const;
  uint32_t ReadMemory(void* dest, uint32_t bytes);

  const uint8_t* memory_;  // first byte of a memory kind's file
};

// Size of the named file, or 0 when it exists nowhere. Looks in the archive
// first, then the file cache, the packs, and last opens it.
uint32_t GetFileSize(const char* name);
