#include "core/file/file_system.h"

#include <cstring>

#include "core/file/archive.h"
#include "core/file/file_cache.h"
#include "core/file/lz_unpack.h"
#include "core/file/pack_list.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"

namespace {

FileSystemState g_state{};

void EnsureCreated(Sema& sema, const char* name) {
  if (sema.state == 0) sema.Create(name);
}

template <class T>
void FreeShared(T*& block) {
  MemFree(block);
  block = nullptr;
}

}  // namespace

FileSystemState& GetFileSystemState() { return g_state; }

int FileSystemInit() {
  DebugPrintNull("//                                              //\n");
  DebugPrintNull("// KestrovaFileSystem Init                      //\n");
  FileSystemState& fs = g_state;
  EnsureCreated(fs.async_sema, "ASyncSem");
  EnsureCreated(fs.cache_sema, "CCmSema");
  ClearPackSlots();

  if (fs.read_buffer == nullptr)
    fs.read_buffer = static_cast<uint8_t*>(MemAlloc(kReadBufferSlots * kReadBufferSlotBytes, "READBUFF"));
  if (fs.pack_buffer == nullptr) fs.pack_buffer = static_cast<uint8_t*>(MemAlloc(kPackBufferBytes, "LIBFILE_MAXPACKBUFF"));
  if (fs.lz_context == nullptr) fs.lz_context = static_cast<LzContext*>(MemAlloc(sizeof(LzContext), "packs2"));
  fs.read_counter = 0;
  std::memset(fs.read_owner, 0, sizeof(fs.read_owner));
  if (fs.lz_context != nullptr) std::memset(fs.lz_context, 0, sizeof(LzContext));

  static const char* const kNames[4] = {"CSAFEFILE1", "CSAFEFILE2", "CSAFEFILE3", "CSAFEFILE4"};
  for (int i = 0; i < 4; ++i) EnsureCreated(fs.file_sema[i], kNames[i]);

  FileCache::ClearAll();
  return 0;
}

int FileSystemExit() {
  FileSystemState& fs = g_state;
  CloseArchive();
  FileCache::ClearAll();
  ClearPackSlots();
  FreeShared(fs.read_buffer);
  FreeShared(fs.pack_buffer);
  FreeShared(fs.lz_context);
  for (Sema& sema : fs.file_sema) sema.Delete();
  return 0;
}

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
    if (++fs.read_counter == 0) fs.read_counter = 1;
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
  if (owner_id <= 0) return;
  for (uint32_t& owner : g_state.read_owner)
    if (owner == static_cast<uint32_t>(owner_id)) owner = 0;
}
