#include "core/file/pack_list.h"

#include <cstring>
#include <new>
#include <utility>

#include "core/file/file_system.h"
#include "core/file/paths.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"

namespace {

PackSlot g_slots[kPackSlots];

Sema& PackSema() { return GetFileSystemState().cache_sema; }

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool HasHeader(const void* block, const char (&header)[16]) { return std::memcmp(block, header, 16) == 0; }

bool IsOpenPack(const void* block) { return HasHeader(block, kOpenPackHeader) || HasHeader(block, kNestedPackHeader); }

PackEntry EntryAt(const uint8_t* table, uint32_t slot, uint32_t index) {
  const uint8_t* e = table + index * kPackEntryBytes;
  return PackEntry{slot, Le32(e + 16), Le32(e + 20), Le32(e + 24)};
}

// An in-memory entry must lie inside its block.
bool Fits(const PackSlot& s, const PackEntry& e) {
  return s.open_table != nullptr || uint64_t{e.offset} + e.stored_size <= s.block_bytes;
}

int SlotOf(const void* block) {
  for (uint32_t i = 0; i < kPackSlots; ++i)
    if (g_slots[i].block == block) return static_cast<int>(i);
  return -1;
}

}  // namespace

void ClearPackSlots() {
  SemaGuard guard(PackSema());
  for (PackSlot& slot : g_slots) slot = PackSlot{};
}

const PackSlot& GetPackSlot(uint32_t slot) { return g_slots[slot < kPackSlots ? slot : 0]; }

int SetCCLm(void* block, uint32_t slot) {
  if (slot >= kPackSlots) return 0;
  SemaGuard guard(PackSema());
  PackSlot& s = g_slots[slot];
  if (s.use_count != 0 && s.block != block) {
    DebugPrintNull("SetCCLm mis #%d\n", slot);
    return 0;
  }
  const int32_t use_count = s.use_count;
  s = PackSlot{};
  s.use_count = use_count;
  if (block == nullptr) {
    s.use_count = 0;
    return 1;
  }
  if (IsOpenPack(block)) {
    OpenPackBlock* pack = static_cast<OpenPackBlock*>(block);
    s.open_table = pack->table + kPackHeaderBytes;
    s.count = Le32(pack->table);
  } else {
    // A block too small for its own table holds no entries.
    const uint32_t bytes = MemBlockBytes(block);
    const uint32_t count = bytes >= kPackHeaderBytes ? Le32(static_cast<const uint8_t*>(block)) : 0;
    s.memory_table = static_cast<const uint8_t*>(block) + kPackHeaderBytes;
    s.count = uint64_t{count} * kPackEntryBytes + kPackHeaderBytes <= bytes ? count : 0;
    s.block_bytes = bytes;
  }
  s.block = block;
  return 1;
}

void* LoadCCLm(const char* name, int mode, const char* tag, int /*flag*/) {
  CSafeFile file;
  if (file.Open(name, "rb") == 0) return nullptr;
  const uint32_t size = file.GetSize();
  void* block = MemAlloc(size, tag != nullptr ? tag : "CCLm", mode);
  if (block == nullptr) return nullptr;
  if (file.Read(block, 1, size) != size) {
    MemFree(block);
    return nullptr;
  }
  return block;
}

void* OpenCCLm(const char* name, int mode, const char* tag, int /*flag*/) {
  CSafeFile file;
  if (file.Open(name, "rb") == 0) return nullptr;
  uint8_t head[kPackHeaderBytes];
  if (file.Read(head, 1, kPackHeaderBytes) != kPackHeaderBytes) return nullptr;
  const uint64_t table_bytes = kPackHeaderBytes + uint64_t{Le32(head)} * kPackEntryBytes;
  if (table_bytes > file.GetSize()) return nullptr;
  const uint64_t bytes = sizeof(OpenPackBlock) + table_bytes - kPackHeaderBytes;
  void* block = MemAlloc(static_cast<uint32_t>(bytes), tag != nullptr ? tag : "CCLm", mode);
  if (block == nullptr) return nullptr;
  OpenPackBlock* pack = new (block) OpenPackBlock{};
  std::memcpy(pack->table, head, kPackHeaderBytes);
  const uint32_t rest = static_cast<uint32_t>(table_bytes - kPackHeaderBytes);
  if (file.Read(pack->table + kPackHeaderBytes, 1, rest) != rest) {
    pack->~OpenPackBlock();
    MemFree(block);
    return nullptr;
  }
  pack->file = std::move(file);
  std::memcpy(pack->header, kOpenPackHeader, sizeof(pack->header));
  return block;
}

int DeleteCCLm(void* block) {
  if (block == nullptr) return 0;
  {
    SemaGuard guard(PackSema());
    const int slot = SlotOf(block);
    if (slot >= 0) {
      if (g_slots[slot].use_count > 0) {
        DebugPrintNull("DeleteCCLm mis #%d\n", slot);
        return 0;
      }
      DebugPrintNull("Warning!! DeleteCCLm #%d\n", slot);
      g_slots[slot] = PackSlot{};
    }
  }
  if (IsOpenPack(block)) static_cast<OpenPackBlock*>(block)->~OpenPackBlock();
  MemFree(block);
  return 1;
}

int FindPackEntry(const char* key, PackTable table, PackEntry* entry) {
  SemaGuard guard(PackSema());
  for (uint32_t i = 0; i < kPackSlots; ++i) {
    PackSlot& s = g_slots[i];
    const uint8_t* entries = table == PackTable::InMemory ? s.memory_table : s.open_table;
    if (entries == nullptr) continue;
    ++s.use_count;
    for (uint32_t n = 0; n < s.count; ++n) {
      if (!SameNameNoCase(reinterpret_cast<const char*>(entries + n * kPackEntryBytes), key, kPackNameBytes)) continue;
      const PackEntry found = EntryAt(entries, i, n);
      if (!Fits(s, found)) continue;
      DebugPrintNull("< %s > , Found From [ %d ]\n", key, i);
      *entry = found;
      return 1;
    }
    --s.use_count;
  }
  return 0;
}

void ReleasePackSlot(uint32_t slot) {
  if (slot >= kPackSlots) return;
  SemaGuard guard(PackSema());
  if (g_slots[slot].use_count > 0) --g_slots[slot].use_count;
}

bool FindPackEntrySize(const char* key, uint32_t* size) {
  SemaGuard guard(PackSema());
  for (uint32_t i = 0; i < kPackSlots; ++i) {
    const PackSlot& s = g_slots[i];
    const uint8_t* entries = s.memory_table != nullptr ? s.memory_table : s.open_table;
    if (entries == nullptr) continue;
    for (uint32_t n = 0; n < s.count; ++n) {
      if (!SameNameNoCase(reinterpret_cast<const char*>(entries + n * kPackEntryBytes), key, kPackNameBytes)) continue;
      const PackEntry found = EntryAt(entries, i, n);
      *size = found.unpacked_size != 0 ? found.unpacked_size : found.stored_size;
      return true;
    }
  }
  return false;
}
