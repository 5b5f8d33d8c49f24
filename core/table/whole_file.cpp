/*
 * Reads one file into an arena block with a zeroed tail; the caller then owns the block and
 * releases it with MemFree. The size is written only on success.
 */
#include "core/table/whole_file.h"

#include <cstring>

#include "core/file/bad_data.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"

uint8_t* ReadWholeFile(const char* path, uint32_t extra, const char* tag, int mode, uint32_t* size) {
  CSafeFile file;
  if (file.Open(path, "rb") == 0) return nullptr;
  const uint32_t bytes = file.GetSize();
  // No reader of a binary form takes an empty file.
  if (bytes == 0 && extra == 0) {
    ReportBadData(path, "is empty");
    return nullptr;
  }
  // Subtracting avoids a wrap in bytes + extra; extra itself must not exceed kMaxRequest.
  if (bytes > MemHeap::kMaxRequest - extra) return nullptr;
  auto* block = static_cast<uint8_t*>(MemAlloc(bytes + extra, tag, mode));
  if (block == nullptr) return nullptr;
  if (file.Read(block, 1, bytes) != bytes) {
    MemFree(block);
    return nullptr;
  }
  std::memset(block + bytes, 0, extra);
  *size = bytes;
  return block;
}
