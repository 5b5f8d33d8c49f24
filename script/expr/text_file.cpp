#include "script/expr/text_file.h"

#include <cstdio>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "render/text_encoding.h"

namespace {
char g_baseDirectory[260];
}  // namespace

char* LoadWholeFile(const char* path, const char* tag, uint32_t* size) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  char* block = nullptr;
  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  if (length >= 0 && length < static_cast<long>(MemHeap::kMaxRequest) && std::fseek(file, 0, SEEK_SET) == 0) {
    const uint32_t bytes = static_cast<uint32_t>(length);
    block = static_cast<char*>(MemAllocBack(bytes + 1, tag));
    if (block != nullptr) {
      if (std::fread(block, 1, bytes, file) == bytes) {
        block[bytes] = '\0';
        *size = bytes;
      } else {
        MemFree(block);
        block = nullptr;
      }
    }
  }
  std::fclose(file);
  return block;
}

void MakeTextKey(char* key, uint32_t keySize, const char* path) {
  if (keySize == 0) return;
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (IsSjisLead(static_cast<uint8_t>(*p)) && p[1] != '\0') {
      ++p;
      continue;
    }
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  uint32_t n = 0;
  for (const char* p = name; *p != '\0';) {
    const uint32_t length = IsSjisLead(static_cast<uint8_t>(*p)) && p[1] != '\0' ? 2 : 1;
    if (n + length >= keySize) break;
    if (length == 2) {
      key[n++] = *p++;
      key[n++] = *p++;
    } else {
      key[n++] = *p >= 'A' && *p <= 'Z' ? static_cast<char>(*p - 'A' + 'a') : *p;
      ++p;
    }
  }
  key[n] = '\0';
}

const char* GetBaseDirectory() { return g_baseDirectory; }

void SetBaseDirectory(const char* directory) {
  std::strncpy(g_baseDirectory, directory, sizeof g_baseDirectory - 1);
  g_baseDirectory[sizeof g_baseDirectory - 1] = '\0';
}
