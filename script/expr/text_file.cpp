/*
 * Loads whole files into arena blocks that pass to the caller, and keeps the base directory in one
 * static buffer.
 */
#include "script/expr/text_file.h"

#include <cstring>

#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"

namespace {
char g_baseDirectory[260];
}  // namespace

char* LoadWholeFile(const char* path, const char* tag, uint32_t* size) {
  CSafeFile file;
  if (!file.Open(path, "rb")) return nullptr;
  const uint32_t bytes = file.GetSize();
  // Strictly below the limit, so the terminator's extra byte still fits.
  char* block = bytes < MemHeap::kMaxRequest ? static_cast<char*>(MemAllocBack(bytes + 1, tag)) : nullptr;
  // A short read counts as failure; size is then left unwritten.
  if (block != nullptr && file.Read(block, 1, bytes) != bytes) {
    MemFree(block);
    block = nullptr;
  }
  file.Close();
  if (block == nullptr) return nullptr;
  block[bytes] = '\0';
  *size = bytes;
  return block;
}

const char* GetBaseDirectory() { return g_baseDirectory; }

void SetBaseDirectory(const char* directory) {
  // With 259 or more characters strncpy writes no terminator, hence the next line; longer text is
  // cut.
  std::strncpy(g_baseDirectory, directory, sizeof g_baseDirectory - 1);
  g_baseDirectory[sizeof g_baseDirectory - 1] = '\0';
}
