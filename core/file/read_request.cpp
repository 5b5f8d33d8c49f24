/*
 * Reads whole files into request buffers and finishes each read before the starting call returns.
 * A ReadRequest needs Alloc before Start, which hands its buffer and status to AsyncRead; that
 * reads through a local CSafeFile while holding async_sema, which also guards the id counter and
 * the status table. The single global registry owns its requests and frees them, with their
 * buffers, in Remove or FreeAsyncMgr.
 */
#include "core/file/read_request.h"

#include <cstring>
#include <new>

#include "core/file/file_system.h"
#include "core/file/paths.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"

namespace {

constexpr uint32_t kMinRequestBuffer = 16;

CAsyncMgr g_async_mgr{};

}  // namespace

int32_t AsyncRead(const char* path, void* buffer, uint32_t capacity, int32_t* status, AsyncReadCallback callback,
                  uintptr_t user1, uintptr_t /*user2*/) {
  FileSystemState& fs = GetFileSystemState();
  SemaGuard guard(fs.async_sema);
  const int32_t id = static_cast<int32_t>(fs.next_read_id);
  // After id 1023 comes 0, so a status entry keeps its result through 1023 further reads before it
  // is reused.
  fs.next_read_id = (fs.next_read_id + 1) % kAsyncReadIds;
  fs.read_status[id] = kReading;
  if (status != nullptr) *status = kReading;

  // A file larger than the buffer is read as far as it fits and reported as
  // failed: its data are not whole.
  bool opened = false;
  bool cut = false;
  uint32_t bytes = 0;
  CSafeFile file;
  if (file.Open(path, "rb") != 0) {
    opened = true;
    const uint32_t size = file.GetSize();
    cut = size > capacity;
    if (buffer != nullptr) bytes = file.Read(buffer, 1, cut ? capacity : size);
    file.Close();
  }
  // The callback runs with async_sema held and before the final status is stored, so during it the
  // status is still kReading. For a cut file it gets opened as 1.
  if (callback != nullptr) callback(opened ? 1 : 0, bytes, id, user1);
  fs.read_status[id] = opened && !cut ? kReadDone : kReadFailed;
  if (status != nullptr) *status = fs.read_status[id];
  return id;
}

int32_t GetAsyncReadStatus(int32_t id) {
  if (id < 0 || id >= static_cast<int32_t>(kAsyncReadIds)) return kReadFailed;
  SemaGuard guard(GetFileSystemState().async_sema);
  return GetFileSystemState().read_status[id];
}

// ---- ReadRequest -------------------------------------------------------------

ReadRequest::ReadRequest() : name{}, buffer(nullptr), status(0), done(0), capacity(0), user_value(0) {}

uint8_t* ReadRequest::Alloc(uint32_t size) {
  // The old buffer goes first, so the arena need not hold both; if the new allocation fails, the
  // old data are gone as well.
  Free();
  const uint32_t bytes = size > kMinRequestBuffer ? size : kMinRequestBuffer;
  buffer = static_cast<uint8_t*>(MemAllocBack(bytes, "AsyncMgr"));
  capacity = buffer != nullptr ? bytes : 0;
  return buffer;
}

int ReadRequest::Start(const char* path, uint32_t value) {
  if (buffer == nullptr) return 0;
  status = kReading;
  user_value = value;
  // A null path gives an empty name; AsyncRead still runs, its open fails and the status ends as
  // kReadFailed.
  GetBaseName(name, path != nullptr ? path : "");
  AsyncRead(path, buffer, capacity, &status);
  return 1;
}

void ReadRequest::Free() {
  MemFree(buffer);
  buffer = nullptr;
  status = kReadIdle;
  capacity = 0;
}

void ReadRequest::Release() { Free(); }

// ---- CAsyncMgr -----------------------------------------------------------------

ReadRequest* CAsyncMgr::Add() {
  if (items == nullptr || count >= capacity) return nullptr;
  void* block = MemAllocBack(sizeof(ReadRequest), "CAsyncMgr");
  if (block == nullptr) return nullptr;
  ReadRequest* request = new (block) ReadRequest();
  items[count++] = request;
  return request;
}

bool CAsyncMgr::Remove(ReadRequest* request) {
  uint32_t at = 0;
  while (at < count && items[at] != request) ++at;
  if (request == nullptr || at == count) return false;
  request->Release();
  MemFree(request);
  // Removing item 1 of 4 moves two pointers down, and the vacated slot 3 is cleared.
  std::memmove(items + at, items + at + 1, (count - at - 1) * sizeof(ReadRequest*));
  items[--count] = nullptr;
  return true;
}

CAsyncMgr* CreateAsyncMgr(uint32_t capacity) {
  FreeAsyncMgr();
  // Keeps the table within 0x10000000 bytes, so the 32-bit product below cannot wrap.
  if (capacity == 0 || capacity > 0x10000000u / sizeof(ReadRequest*)) return nullptr;
  const uint32_t bytes = capacity * static_cast<uint32_t>(sizeof(ReadRequest*));
  g_async_mgr.items = static_cast<ReadRequest**>(MemAlloc(bytes, "CAsyncMgr"));
  if (g_async_mgr.items == nullptr) return nullptr;
  std::memset(g_async_mgr.items, 0, bytes);
  g_async_mgr.capacity = capacity;
  return &g_async_mgr;
}

void FreeAsyncMgr() {
  CAsyncMgr& mgr = g_async_mgr;
  // Once the core has stopped the registry went with the arena.
  if (mgr.items != nullptr && IsCoreInitialised()) {
    for (uint32_t i = 0; i < mgr.count; ++i) {
      mgr.items[i]->Release();
      MemFree(mgr.items[i]);
    }
    MemFree(mgr.items);
  }
  // Done even when the frees are skipped, so no stale item pointer stays behind and GetAsyncMgr
  // gives null.
  mgr = CAsyncMgr{};
}

CAsyncMgr* GetAsyncMgr() { return g_async_mgr.items != nullptr ? &g_async_mgr : nullptr; }
