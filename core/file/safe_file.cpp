/*
 * Opens a name for reading from the first place that holds it: in-memory packs, the file cache,
 * open packs, then the mounted archive or, with none mounted, the disk. Open records the source in
 * kind, and the other CSafeFile methods branch on it. Memory kinds read through memory_, archive
 * handles share one reader but keep their own position, and disk handles use the DiskReader base,
 * with a read buffer when one is available. Pack and cache lookups run under cache_sema, unpacking
 * under kUnpackSema, and disk and archive reads under kDiskSema.
 */
#include "core/file/safe_file.h"

#include <atomic>
#include <cstring>

#include "core/file/archive.h"
#include "core/file/file_cache.h"
#include "core/file/file_system.h"
#include "core/file/lz_unpack.h"
#include "core/file/pack_list.h"
#include "core/file/paths.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"

namespace {

constexpr int64_t kSlotBytes = kReadBufferSlotBytes;

bool IsWriteMode(const char* mode) { return mode[0] == 'w' || mode[0] == 'W'; }
bool IsReadMode(const char* mode) { return mode[0] == 'r' || mode[0] == 'R'; }

bool StartsWithNoCase(const char* text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return std::strlen(text) >= n && SameNameNoCase(text, prefix, n);
}

std::atomic<uint64_t> g_disk_transfers{0};

// Every transfer a disk reader asks of the platform layer goes through here.
size_t Transfer(platform::File* file, void* dest, size_t bytes) {
  // Relaxed order is enough: this is a bare count, and no other data depend on it.
  g_disk_transfers.fetch_add(1, std::memory_order_relaxed);
  return platform::FileRead(file, dest, bytes);
}

platform::SeekOrigin OriginOf(int origin) {
  return origin == 1 ? platform::SeekOrigin::Current : origin == 2 ? platform::SeekOrigin::End
                                                                    : platform::SeekOrigin::Begin;
}

// Unpacks with the shared decoder context under "CSAFEFILE2"; a local one
// serves before the file system is up.
uint32_t Unpack(const uint8_t* stream, uint32_t packed, void* dest, uint32_t dest_size) {
  // Held from fetching the shared context to the end of the decode, since one context serves all
  // handles. ReadPacked already holds this semaphore when it calls here, so the code relies on a
  // thread being able to enter it again.
  FileSemaGuard guard(kUnpackSema);
  LzContext local{};
  LzContext* ctx = GetFileSystemState().lz_context;
  return LzUnpack(ctx != nullptr ? ctx : &local, stream, dest, packed, dest_size);
}

// Room for an unpacked entry: the larger of the stream's size and the
// entry's unpacked size, the latter cut to the largest total a stream may
// declare, so that a damaged table cannot hold more of the arena than any
// stream fills.
uint32_t UnpackRoom(uint32_t stream_size, uint32_t unpacked_size) {
  // A table entry claiming 0xFFFFFFFF unpacked bytes counts as kLzMaxTotal here.
  const uint32_t unpacked = unpacked_size < kLzMaxTotal ? unpacked_size : kLzMaxTotal;
  return stream_size > unpacked ? stream_size : unpacked;
}

}  // namespace

// ---- DiskReader --------------------------------------------------------------

void DiskReader::Reset() {
  // Only sets fields. The file and the read buffer must already be released, as in Close, or
  // handed to another object, as in the move assignment; otherwise both are lost.
  std::memset(name, 0, sizeof(name));
  position = 0;
  size = 0;
  buffer_start = -1;
  buffer_fill = 0;
  buffer_owner = -1;
  buffered = 0;
  buffer = nullptr;
  file = nullptr;
}

int DiskReader::Open(const char* path, const char* mode, int want_buffer) {
  Close();
  file = platform::FileOpen(path, mode);
  if (file == nullptr) return 0;
  if (IsReadMode(mode)) {
    platform::FileSeek(file, 0, platform::SeekOrigin::End);
    // The size is measured once, by seeking to the end. Buffered seeks from the end and the
    // end-of-file test rely on it; a file opened for writing keeps size 0.
    size = platform::FileTell(file);
    platform::FileSeek(file, 0, platform::SeekOrigin::Begin);
    if (want_buffer != 0) {
      buffer = TakeReadBuffer(&buffer_owner);
      // Without a free read buffer the open still succeeds, and the reader works unbuffered.
      buffered = buffer != nullptr ? 1 : 0;
    }
  }
  position = 0;
  buffer_start = 0;
  buffer_fill = 0;
  return 1;
}

void DiskReader::Close() {
  if (file != nullptr) platform::FileClose(file);
  // Has to come before Reset, which overwrites buffer_owner with -1.
  GiveBackReadBuffer(buffer_owner);
  Reset();
}

bool DiskReader::Fill(int64_t at) {
  // The fill is zeroed before the seek, so a failed seek leaves a buffer that Read takes as empty.
  buffer_start = at;
  buffer_fill = 0;
  if (!platform::FileSeek(file, at, platform::SeekOrigin::Begin)) return false;
  buffer_fill = static_cast<int32_t>(Transfer(file, buffer, kSlotBytes));
  return buffer_fill > 0;
}

uint32_t DiskReader::ReadDirect(uint8_t* dest, uint32_t bytes) {
  // The buffer is dropped, so the next small read refills it. Every buffered transfer seeks first,
  // so the file's own position need not match anything between calls.
  buffer_start = -1;
  buffer_fill = 0;
  if (!platform::FileSeek(file, position, platform::SeekOrigin::Begin)) return 0;
  return static_cast<uint32_t>(Transfer(file, dest, bytes));
}

uint32_t DiskReader::Read(void* dest, uint32_t bytes) {
  if (file == nullptr || dest == nullptr) return 0;
  uint8_t* out = static_cast<uint8_t*>(dest);
  // Unbuffered, the file's own position moves along with ours, so no seek is needed before the
  // transfer.
  if (buffered == 0) {
    const uint32_t got = static_cast<uint32_t>(Transfer(file, out, bytes));
    position += got;
    return got;
  }
  uint32_t done = 0;
  // Each pass either copies what the buffer holds at the position or refills it. With 10 bytes
  // left in the buffer, a read of 30 copies 10, refills from the buffer's end and copies the other
  // 20.
  while (bytes > 0) {
    const bool empty = buffer_start < 0 || buffer_fill <= 0;
    const int64_t buffer_end = buffer_start + buffer_fill;
    if (empty || position < buffer_start || position >= buffer_end) {
      // A remainder of a slot or more goes straight to the destination in one transfer. The loop
      // ends there even if the transfer came up short, and done holds what was read.
      if (bytes >= kSlotBytes) {
        const uint32_t got = ReadDirect(out, bytes);
        position += got;
        done += got;
        break;
      }
      // Just past the buffer: the bytes that follow it, else from the position.
      const bool follows = !empty && position >= buffer_end && position < buffer_end + kSlotBytes;
      // Filling from the buffer's end when the position lies a little past it keeps the transfers
      // sequential. Each successful fill moves the end forward, so the loop reaches the position
      // or stops when a fill gets nothing.
      if (!Fill(follows ? buffer_end : position)) break;
      continue;  // a short fill may still end before the position
    }
    const int64_t held = buffer_start + buffer_fill - position;
    if (held <= 0) break;
    const uint32_t n = held < bytes ? static_cast<uint32_t>(held) : bytes;
    std::memcpy(out, buffer + (position - buffer_start), n);
    out += n;
    position += n;
    done += n;
    bytes -= n;
  }
  return done;
}

int64_t DiskReader::Seek(int64_t offset, int origin) {
  if (file == nullptr || origin < 0 || origin > 2) return -1;
  // Unbuffered, the C runtime knows the end, also of a file being written.
  if (buffered == 0) {
    if (!platform::FileSeek(file, offset, OriginOf(origin))) return -1;
    position = platform::FileTell(file);
    return position;
  }
  const int64_t from = origin == 1 ? position : origin == 2 ? size : 0;
  // A target before the start is refused with the position unchanged. One past the end is
  // accepted, and the next Read then gets 0 bytes.
  if (from + offset < 0) return -1;
  // A relative seek keeps the buffer, so stepping back over bytes just read, as PeekWord2 does,
  // can be served without another transfer. An absolute one drops it.
  if (origin != 1) {
    buffer_start = -1;
    buffer_fill = 0;
  }
  position = from + offset;
  return position;
}

uint64_t DiskReaderTransfers() { return g_disk_transfers.load(std::memory_order_relaxed); }

// ---- CSafeFile -------------------------------------------------------------------

CSafeFile::CSafeFile() : copy(nullptr), copy_size(0), base(0), end(0), kind(0), open(0), memory_(nullptr) {
  Reset();
}

CSafeFile::~CSafeFile() { Close(); }

void CSafeFile::Close() {
  if (open != 0) {
    switch (kind) {
      case kFileDisk: {
        FileSemaGuard guard(kDiskSema);
        DiskReader::Close();
        break;
      }
      case kFileCached:
        FileCache::CloseSlot(open);
        break;
      case kFileCopy:
        MemFree(copy);
        break;
      case kFilePackEntry:
        // For a pack entry, open is the slot number plus 1, so that slot 0 does not look like a
        // closed handle. Releasing the slot lets its pack be deleted again.
        ReleasePackSlot(open - 1u);
        break;
      default:
        break;
    }
  }
  Forget();
}

void CSafeFile::Forget() {
  // Drops everything without releasing it, so it may run only after Close has released the source
  // or a move has passed it on.
  Reset();
  copy = nullptr;
  copy_size = 0;
  base = 0;
  end = 0;
  kind = 0;
  open = 0;
  memory_ = nullptr;
}

CSafeFile& CSafeFile::operator=(CSafeFile&& other) noexcept {
  if (this != &other) {
    Close();
    static_cast<DiskReader&>(*this) = static_cast<const DiskReader&>(other);
    copy = other.copy;
    copy_size = other.copy_size;
    base = other.base;
    end = other.end;
    kind = other.kind;
    open = other.open;
    memory_ = other.memory_;
    // The source must forget the file, buffer, block and slot it gave away, or its destructor
    // would release them a second time.
    other.Forget();
  }
  return *this;
}

int CSafeFile::OpenDisk(const char* name, const char* mode, int buffered_read) {
  Close();
  if (name == nullptr || mode == nullptr) return 0;
  FileSemaGuard guard(kDiskSema);
  if (DiskReader::Open(name, mode, buffered_read) == 0) return 0;
  kind = kFileDisk;
  open = 1;
  GetBaseName(this->name, name);
  return 1;
}

int CSafeFile::OpenCopy(uint32_t size) {
  // Expects copy to be set already; the size may be smaller than the block. For an empty entry
  // copy is null, and ReadMemory returns before touching it.
  kind = kFileCopy;
  open = 1;
  copy_size = size;
  memory_ = copy;
  base = 0;
  end = size;
  position = 0;
  return 1;
}

// Unpacks a packed entry into a new block of its own.
int CSafeFile::UnpackInto(const uint8_t* stream, uint32_t packed, uint32_t unpacked_hint) {
  const uint32_t bytes = UnpackRoom(packed, unpacked_hint);
  copy = static_cast<uint8_t*>(MemAllocBack(bytes, "NISEVOLA"));
  if (copy == nullptr) return 0;
  const uint32_t unpacked = Unpack(stream, packed, copy, bytes);
  if (unpacked == 0) {
    MemFree(copy);
    copy = nullptr;
    return 0;
  }
  return OpenCopy(unpacked);
}

int CSafeFile::OpenFromPacksAndCache(const char* key) {
  // Gives 1 when opened, 0 when not found and -1 when found but unreadable. The semaphore also
  // covers ReadOpenPackEntry, whose seek and reads move the position of a file shared by all
  // entries of the pack, so two opens must not interleave.
  SemaGuard guard(GetFileSystemState().cache_sema);
  PackEntry entry{};
  if (FindPackEntry(key, PackTable::InMemory, &entry) != 0) {
    const uint8_t* data = static_cast<const uint8_t*>(GetPackSlot(entry.slot).block) + entry.offset;
    if (entry.unpacked_size == 0) {
      // The handle points into the pack's own block. The use count raised by FindPackEntry stays
      // raised until Close, and DeleteCCLm refuses the block for that long.
      kind = kFilePackEntry;
      open = static_cast<uint8_t>(entry.slot + 1);
      memory_ = data;
      base = entry.offset;
      end = entry.stored_size;
      position = 0;
      return 1;
    }
    // The size test comes first, so the length word is inside the entry and the subtraction cannot
    // wrap. A stored size of 100 admits a packed length of at most 96.
    const int ok = entry.stored_size >= 4 && LoadLe32(data) <= entry.stored_size - 4 &&
                   UnpackInto(data + 4, LoadLe32(data), entry.unpacked_size);
    // The unpacked data are in a block of the handle's own, so the slot is not needed any longer.
    ReleasePackSlot(entry.slot);
    return ok ? 1 : -1;
  }

  const uint8_t* cached = nullptr;
  uint32_t cached_size = 0;
  if (const uint32_t slot = FileCache::OpenSlot(key, &cached, &cached_size)) {
    kind = kFileCached;
    open = static_cast<uint8_t>(slot);
    memory_ = cached;
    base = 0;
    end = cached_size;
    position = 0;
    return 1;
  }

  if (FindPackEntry(key, PackTable::Open, &entry) != 0) {
    const int ok = ReadOpenPackEntry(entry);
    ReleasePackSlot(entry.slot);
    return ok ? 1 : -1;
  }
  return 0;
}

// Reads an open pack's entry whole into a block of the handle's own. A packed
// entry's stream must lie inside the entry.
int CSafeFile::ReadOpenPackEntry(const PackEntry& entry) {
  const OpenPackBlock* pack = static_cast<const OpenPackBlock*>(GetPackSlot(entry.slot).block);
  CSafeFile& from = *pack->file;
  // For a nested pack the file is the outer one: base 0x1000 and entry offset 0x200 read at
  // 0x1200. The sum is 64-bit so that it cannot wrap, and it must fit the signed 32-bit Seek.
  const uint64_t at = uint64_t{pack->base_offset} + entry.offset;
  if (at > 0x7FFFFFFF || from.Seek(static_cast<int32_t>(at), 0) < 0) return 0;
  uint32_t unpacked = 0;
  if (entry.unpacked_size == 0) {
    // An empty plain entry opens as an empty file. Further down, a size of 0 means failure.
    if (entry.stored_size == 0) return OpenCopy(0);
    copy = static_cast<uint8_t*>(MemAlloc(entry.stored_size, "NISEVOLA"));
    if (copy != nullptr && from.Read(copy, 1, entry.stored_size) == entry.stored_size) unpacked = entry.stored_size;
  } else {
    uint8_t head[8];
    // The first word is the packed length and the second, the start of the stream, its unpacked
    // total. Both are checked before room is taken, then the seek goes back over the 8 bytes
    // because ReadPacked reads the length itself.
    if (entry.stored_size < 8 || from.Read(head, 1, 8) != 8 || LoadLe32(head) > entry.stored_size - 4) return 0;
    from.Seek(-8, 1);
    const uint32_t total = LoadLe32(head + 4);
    if (total == 0 || total > kLzMaxTotal) return 0;
    const uint32_t bytes = UnpackRoom(total, entry.unpacked_size);
    copy = static_cast<uint8_t*>(MemAllocBack(bytes, "NISEVOLA"));
    if (copy != nullptr) unpacked = from.ReadPacked(copy, bytes);
  }
  if (unpacked == 0) {
    MemFree(copy);
    copy = nullptr;
    return 0;
  }
  return OpenCopy(unpacked);
}

int CSafeFile::Open(const char* name, const char* mode) {
  Close();
  if (name == nullptr || name[0] == '\0' || mode == nullptr) return 0;
  if (IsWriteMode(mode)) {
    if (StartsWithNoCase(name, "disc0:")) return 0;
    return OpenDisk(name, mode, 0);
  }

  // A file found in a pack or the cache but unreadable there is missing: the
  // lookup does not go on to the archive or the disk.
  char key[kFileKeyChars];
  int found = 0;
  // A file name too long for a key skips the packs and the cache, but can still be found in the
  // archive or on disk.
  if (MakeFileKey(key, name) == 0) found = OpenFromPacksAndCache(key);
  if (found < 0) {
    Close();
    return 0;
  }
  if (found == 0) {
    // Held from the mount test to the seek: the archive cannot go in between.
    FileSemaGuard guard(kDiskSema);
    // With the archive mounted, a name it does not hold fails here, and the disk is not tried.
    if (IsArchiveMounted()) {
      char base_name[36];
      GetBaseName(base_name, name);
      int64_t start = 0;
      uint32_t bytes = 0;
      if (!IsReadMode(mode) || base_name[0] == '\0' || ArchiveLookup(name, &start, &bytes) == 0) return 0;
      kind = kFileArchive;
      open = 1;
      // Archive handles keep absolute offsets: an entry at 0x800 of 0x100 bytes has base 0x800 and
      // end 0x900, and Tell subtracts the base.
      base = start;
      end = start + bytes;
      position = start;
      GetArchiveReader().Seek(start, 0);
    } else if (OpenDisk(name, mode, 1) == 0) {
      return 0;
    }
  }
  GetBaseName(this->name, name);
  return 1;
}

// For pack entries and cached files end is already a length. A pack entry at offset 64 with 100
// stored bytes has base 64 and end 100, and its length is 100, not 36.
int64_t CSafeFile::WindowLength() const { return kind == kFilePackEntry || kind == kFileCached ? end : end - base; }

uint32_t CSafeFile::ReadMemory(void* dest, uint32_t bytes) {
  const int64_t left = WindowLength() - position;
  if (left <= 0) return 0;
  const uint32_t n = left < bytes ? static_cast<uint32_t>(left) : bytes;
  // With a null destination the position still advances and the count is returned.
  if (dest != nullptr) std::memcpy(dest, memory_ + position, n);
  position += n;
  return n;
}

uint32_t CSafeFile::Read(void* dest, uint32_t element_size, uint32_t count) {
  if (open == 0) return 0;
  // Multiplied in 64 bits and then capped: 0x10000 elements of 0x10000 bytes would come to 0 in 32
  // bits, but ask for 0xFFFFFFFF here.
  const uint64_t wanted = uint64_t{element_size} * count;
  const uint32_t bytes = wanted > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(wanted);
  switch (kind) {
    case kFileDisk: {
      FileSemaGuard guard(kDiskSema);
      return DiskReader::Read(dest, bytes);
    }
    case kFileArchive: {
      const int64_t left = end - position;
      if (left <= 0 || dest == nullptr) return 0;
      FileSemaGuard guard(kDiskSema);
      DiskReader& archive = GetArchiveReader();
      // Other handles move the shared reader, so its position is checked on each read. It is moved
      // only when it differs, because an absolute seek drops the reader's buffer.
      if (archive.Tell() != position) archive.Seek(position, 0);
      const uint32_t got = archive.Read(dest, left < bytes ? static_cast<uint32_t>(left) : bytes);
      position = archive.Tell();
      return got;
    }
    default:
      return ReadMemory(dest, bytes);
  }
}

uint32_t CSafeFile::ReadPacked(void* dest, uint32_t dest_size) {
  if (open == 0 || dest == nullptr) return 0;
  if (IsInMemory()) {
    const int64_t left = WindowLength() - position;
    if (left < 4) return 0;
    const uint32_t packed = LoadLe32(memory_ + position);
    if (packed > left - 4) return 0;
    const uint32_t unpacked = Unpack(memory_ + position + 4, packed, dest, dest_size);
    // The position passes the whole stream even when unpacking fails, so the next block can still
    // be read.
    position += 4 + int64_t{packed};
    return unpacked;
  }
  // A length cut by the end of the file, or one past it, is refused before
  // room is taken for it, and the position stays, as for the memory kinds.
  uint8_t length[4] = {};
  const uint32_t got = Read(length, 1, 4);
  const uint32_t packed = LoadLe32(length);
  if (got != 4 || int64_t{packed} > int64_t{GetSize()} - Tell()) {
    if (got > 0) Seek(-static_cast<int32_t>(got), 1);
    return 0;
  }
  // Held over both the read and the decode, because the shared buffer is in use throughout. Read
  // takes kDiskSema inside it; code that took the two in the opposite order could deadlock.
  FileSemaGuard guard(kUnpackSema);
  uint8_t* shared = GetFileSystemState().pack_buffer;
  uint8_t* stream = packed <= kPackBufferBytes && shared != nullptr ? shared : nullptr;
  uint8_t* temporary = nullptr;
  if (stream == nullptr) stream = temporary = static_cast<uint8_t*>(MemAllocBack(packed, "tmpPack"));
  uint32_t unpacked = 0;
  if (stream != nullptr && Read(stream, 1, packed) == packed) unpacked = Unpack(stream, packed, dest, dest_size);
  MemFree(temporary);
  return unpacked;
}

int32_t CSafeFile::Seek(int32_t offset, int origin) {
  if (open == 0) return 0;
  if (origin < 0 || origin > 2) return Tell();
  if (kind == kFileDisk) {
    FileSemaGuard guard(kDiskSema);
    return static_cast<int32_t>(DiskReader::Seek(offset, origin));
  }
  // Archive handles seek between absolute offsets, memory kinds from 0 to their length. A target
  // before the start gives -1 and changes nothing; one past the end is kept, and reads there
  // return 0.
  const int64_t start = kind == kFileArchive ? base : 0;
  const int64_t stop = kind == kFileArchive ? end : WindowLength();
  const int64_t from = origin == 0 ? start : origin == 1 ? position : stop;
  if (from + offset < start) return -1;
  position = from + offset;
  return Tell();
}

int32_t CSafeFile::Tell() const {
  if (open == 0) return 0;
  return static_cast<int32_t>(kind == kFileArchive ? position - base : position);
}

uint32_t CSafeFile::GetSize() const {
  if (open == 0) return 0;
  return static_cast<uint32_t>(kind == kFileDisk ? size : WindowLength());
}

int CSafeFile::IsEof() const {
  if (open == 0) return 0;
  // A buffered file may have been read to its end while bytes still wait in the buffer, so there
  // the position decides and not the platform file.
  if (kind == kFileDisk) return buffered == 0 ? (platform::FileEof(file) ? 1 : 0) : (position >= size ? 1 : 0);
  return position >= (kind == kFileArchive ? end : WindowLength()) ? 1 : 0;
}

// Reads 8 bytes and steps back by as many as it got, so the position is unchanged. At a packed
// block this second word is the stream's unpacked total; with fewer than 8 bytes left the result
// is 0.
uint32_t CSafeFile::PeekWord2() {
  if (open == 0) return 0;
  uint8_t next[8];
  const uint32_t got = Read(next, 1, 8);
  if (got > 0) Seek(-static_cast<int32_t>(got), 1);
  return got == 8 ? LoadLe32(next + 4) : 0;
}

uint32_t CSafeFile::SkipBlock(uint32_t value) {
  uint8_t length[4];
  // The value is passed through unchanged; only the position moves. A block of length 32 at
  // position 100 leaves it at 136.
  if (Read(length, 1, 4) != 4) return value;
  // The length is unsigned: one of 2 GiB or more skips forward too, to the end.
  const uint32_t skip = LoadLe32(length);
  if (skip > 0x7FFFFFFFu)
    Seek(0, 2);
  else
    Seek(static_cast<int32_t>(skip), 1);
  return value;
}

int CSafeFile::IsInMemory() const {
  return open != 0 && (kind == kFileCached || kind == kFileCopy || kind == kFilePackEntry) ? 1 : 0;
}

uint32_t CSafeFile::Write(const void* buffer_in, uint32_t element_size, uint32_t count) {
  // Files opened for writing have no read buffer, so buffered handles are turned away. The zero
  // test also protects the division below.
  if (open == 0 || kind != kFileDisk || buffered != 0 || element_size == 0 || buffer_in == nullptr) return 0;
  FileSemaGuard guard(kDiskSema);
  const uint64_t bytes = uint64_t{element_size} * count;
  const size_t written = platform::FileWrite(file, buffer_in, bytes);
  position += static_cast<int64_t>(written);
  // Counts whole elements: 10 bytes written of 4-byte elements return 2, while the position moves
  // by 10.
  return static_cast<uint32_t>(written / element_size);
}

// Asks the archive, the cache and the pack tables for a recorded size first, so that a packed
// entry need not be unpacked, and opens the file only when none of them knows it. A missing file
// and an empty one both give 0.
uint32_t GetFileSize(const char* name) {
  if (name == nullptr || name[0] == '\0') return 0;
  int64_t start = 0;
  uint32_t size = 0;
  if (ArchiveLookup(name, &start, &size) != 0) return size;
  char key[kFileKeyChars];
  if (MakeFileKey(key, name) == 0) {
    if (FileCache::FindSize(key, &size)) return size;
    if (FindPackEntrySize(key, &size)) return size;
  }
  CSafeFile file;
  return file.Open(name, "rb") != 0 ? file.GetSize() : 0;
}
