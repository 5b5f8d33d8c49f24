// Read requests: menus and scripts ask for a whole file to be read into a
// buffer and poll the result. They are named asynchronous, but every read has
// completed when the call that starts it returns.
#pragma once

#include <cstdint>

// Request status values.
constexpr int32_t kReadIdle = -2;  // no buffer
constexpr int32_t kReadFailed = -1;
constexpr int32_t kReading = 0;
constexpr int32_t kReadDone = 1;

// Called once the read is over: whether the file opened (1 or 0), the bytes
// read, the request id and the caller's first value.
using AsyncReadCallback = void (*)(int opened, uint32_t bytes, int32_t id, uintptr_t user1);

// Reads the file at the path into the buffer, up to the capacity, through the
// safe file. The status (when given) and the id's own status entry become 1
// when the file opened, -1 when it could not be opened or is larger than the
// capacity (the buffer then holds its first bytes). A null buffer reads
// nothing. Returns the id, the next of 0 to 1023 in turn.
int32_t AsyncRead(const char* path, void* buffer, uint32_t capacity, int32_t* status,
                  AsyncReadCallback callback = nullptr, uintptr_t user1 = 0, uintptr_t user2 = 0);
// The status entry of a request id; -1 for an id outside 0 to 1023.
int32_t GetAsyncReadStatus(int32_t id);

// One per requesting object.
struct ReadRequest {
  char name[12];        // base name of the requested file, at most 11 characters
  uint8_t* buffer;      // from the back of the arena, tag "AsyncMgr"
  int32_t status;       // kReadIdle, kReading, kReadDone or kReadFailed
  uint32_t done;        // set to 1 by the consumer once it has finished with the data
  uint32_t capacity;    // the buffer's size
  uint32_t user_value;  // the requester's tag

  ReadRequest();
  // Frees an existing buffer, then takes one of the larger of size and 16
  // bytes; status idle. The buffer, or null when the arena has no room.
  uint8_t* Alloc(uint32_t size);
  // 0 when the request has no buffer; otherwise reads the file into the
  // buffer and returns 1 with the status 1 or -1.
  int Start(const char* path, uint32_t user_value);
  // Free the buffer and leave the request idle.
  void Free();
  void Release();
};

// The request registry: up to `capacity` requests, each taken from the back
// of the arena, in the order added.
struct CAsyncMgr {
  uint32_t capacity;
  ReadRequest** items;  // tag "CAsyncMgr"
  uint32_t count;

  // A new request appended; null when the registry is full or the arena has
  // no room.
  ReadRequest* Add();
  // Releases the request's buffer, frees the request and closes the gap
  // keeping the order of the rest. False when it is not in the registry.
  bool Remove(ReadRequest* request);
};

// Creates the empty registry, freeing an existing one first. Null when the
// arena has no room.
CAsyncMgr* CreateAsyncMgr(uint32_t capacity);
// Frees the registry with its requests and their buffers.
void FreeAsyncMgr();
// The registry, or null when there is none.
CAsyncMgr* GetAsyncMgr();
