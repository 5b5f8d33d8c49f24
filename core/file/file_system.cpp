/*
 * Owns the locks and large buffers that the file layer shares, and hands out read-buffer slots.
 * FileSystemInit must run before the other calls, and FileSystemExit tears down the users of the
 * buffers before the buffers themselves. Creation steps skip what already exists, so Init can be
 * repeated without allocating twice.
 */
#include "core/file/file_system.h"

#include <cstring>

#include "core/file/archive.h"
#include "core/file/file_cache.h"
#include "core/file/lz_unpack.h"
#include "core/file/pack_list.h"
#include "core/file/read_request.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"

// The decoder context is laid over the start of a block of fixed size, so it must not outgrow it.
static_assert(sizeof(LzContext) <= kDecoderBlockBytes);

namespace {

FileSystemState g_state{};

void EnsureCreated(Sema& sema, const char* name) {
  if (sema.state == 0) sema.Create(name);
}

template <class T>
void TakeShared(T*& block, uint32_t bytes, const char* tag) {
  if (block == nullptr) block = static_cast<T*>(MemAlloc(bytes, tag));
}

template <class T>
void FreeShared(T*& block) {
  MemFree(block);
  block = nullptr;
}

}  // namespace

FileSystemState& GetFileSystemState() { return g_state; }

int FileSystemInit() {
  DebugPrint("//                                              //\n");
  DebugPrint("// KestrovaFileSystem Init                      //\n");
  FileSystemState& fs = g_state;
  // The cache lock has to exist before FileCache::ClearAll below takes it.
  EnsureCreated(fs.async_sema, "ASyncSem");
  EnsureCreated(fs.cache_sema, "CCmSema");
  ClearPackSlots();

  TakeShared(fs.read_buffer, kReadBufferSlots * kReadBufferSlotBytes, "READBUFF");
  TakeShared(fs.pack_buffer, kPackBufferBytes, "LIBFILE_MAXPACKBUFF");
  TakeShared(fs.lz_context, kDecoderBlockBytes, "packs2");
  TakeShared(fs.model_scratch, kModelScratchBytes, "MAXPACKBUFF2");
  TakeShared(fs.reader_scratch, kReaderScratchBytes, "MAXPACKBUFF2");
  // Resetting the owners makes every read buffer free again, so no reader may hold one across this
  // call.
  fs.read_counter = 0;
  std::memset(fs.read_owner, 0, sizeof(fs.read_owner));
  if (fs.lz_context != nullptr) std::memset(fs.lz_context, 0, kDecoderBlockBytes);

  static const char* const kNames[4] = {"CSAFEFILE1", "CSAFEFILE2", "CSAFEFILE3", "CSAFEFILE4"};
  for (int i = 0; i < 4; ++i) EnsureCreated(fs.file_sema[i], kNames[i]);

  FileCache::ClearAll();
  return 0;
}

int FileSystemExit() {
  FileSystemState& fs = g_state;
  FreeAsyncMgr();  // the run frees it first; one left over must not outlive the arena
  CloseArchive();
  CloseOpenPacks();
  FileCache::ClearAll();
  ClearPackSlots();
  FreeShared(fs.read_buffer);
  FreeShared(fs.pack_buffer);
  FreeShared(fs.lz_context);
  FreeShared(fs.model_scratch);
  FreeShared(fs.reader_scratch);
  // Comes after CloseArchive, which still locks "CSAFEFILE1".
  for (Sema& sema : fs.file_sema) sema.Delete();
  return 0;
}

// A number outside 0 to 3 is ignored, so a guard made with one holds nothing.
void LockFileSema(int n) {
  if (n >= 0 && n < 4) g_state.file_sema[n].Lock();
}

void UnlockFileSema(int n) {
  if (n >= 0 && n < 4) g_state.file_sema[n].Unlock();
}

uint8_t* TakeReadBuffer(int32_t* owner_id) {
  FileSystemState& fs = g_state;
  *owner_id = -1;
  if (fs.read_buffer == nullptr) return nullptr;
  for (int looked = 0; looked < 7; ++looked) {
    // The 8-bit counter wraps from 255 to 0, and 0 marks a free slot, so it moves on to 1.
    if (++fs.read_counter == 0) fs.read_counter = 1;
    // The id fixes the slot: ids 1 and 9 both mean slot 1, yet giving back 1 late does not free a
    // slot now owned by 9.
    const uint32_t slot = fs.read_counter % kReadBufferSlots;
    if (fs.read_owner[slot] == 0) {
      fs.read_owner[slot] = fs.read_counter;
      *owner_id = fs.read_counter;
      return fs.read_buffer + slot * kReadBufferSlotBytes;
    }
  }
  return nullptr;
}

void GiveBackReadBuffer(int32_t owner_id) {
  // Ignores the -1 that TakeReadBuffer gives when it has no buffer.
  if (owner_id <= 0) return;
  for (uint32_t& owner : g_state.read_owner)
    if (owner == static_cast<uint32_t>(owner_id)) owner = 0;
}
