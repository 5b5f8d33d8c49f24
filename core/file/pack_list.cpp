#include "core/file/pack_list.h"

#include <cstring>
#include <new>
#include <utility>

#include "core/file/file_system.h"
#include "core/file/paths.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "core/sys/str_format.h"

namespace {

PackSlot g_slots[kPackSlots];
OpenPackBlock* g_open_packs;  // every live block made by OpenCCLm or FindInCCLm

Sema& PackSema() { return GetFileSystemState().cache_sema; }

uint64_t TableBytes(const uint8_t* head) { return kPackHeaderBytes + uint64_t{LoadLe32(head)} * kPackEntryBytes; }

// Open and nested packs are told from in-memory ones by being blocks of ours,
// not by bytes a file could hold.
OpenPackBlock* AsOpenPack(void* block) {
  for (OpenPackBlock* p = g_open_packs; p != nullptr; p = p->next)
    if (p == block) return p;
  return nullptr;
}

bool IsNested(const OpenPackBlock& pack) { return std::memcmp(pack.header, kNestedPackHeader, 16) == 0; }

OpenPackBlock* NewOpenPack(uint64_t table_bytes, const char* tag, int mode) {
  const uint64_t bytes = sizeof(OpenPackBlock) + table_bytes;
  if (bytes > 0xFFFFFFFFu) return nullptr;
  void* block = MemAlloc(static_cast<uint32_t>(bytes), tag, mode);
  return block != nullptr ? new (block) OpenPackBlock{} : nullptr;
}

void DestroyOpenPack(OpenPackBlock* pack) {
  pack->~OpenPackBlock();
  MemFree(pack);
}

// Reads the rest of the table after its first 16 bytes, then makes the block
// live under its header.
OpenPackBlock* FinishOpenPack(OpenPackBlock* pack, CSafeFile& from, uint64_t table_bytes, const char (&header)[16]) {
  const uint32_t rest = static_cast<uint32_t>(table_bytes - kPackHeaderBytes);
  if (from.Read(pack->Table() + kPackHeaderBytes, 1, rest) != rest) {
    DestroyOpenPack(pack);
    return nullptr;
  }
  std::memcpy(pack->header, header, sizeof(pack->header));
  pack->next = g_open_packs;
  g_open_packs = pack;
  return pack;
}

// The bytes of an in-memory pack: what its block was allocated for.
uint32_t InMemoryPackBytes(const void* block) { return MemBlockBytes(block); }

// A name field of 16 bytes, NUL-padded, or all 16 used.
bool EntryNameIs(const uint8_t* entry, const char* key) {
  const char* name = reinterpret_cast<const char*>(entry);
  return SameNameNoCase(name, key, kPackNameBytes) &&
         (std::memchr(name, 0, kPackNameBytes) != nullptr || key[kPackNameBytes] == '\0');
}

const uint8_t* TableOf(const PackSlot& s, PackTable table) {
  switch (table) {
    case PackTable::InMemory: return s.memory_table;
    case PackTable::Open: return s.open_table;
    case PackTable::Either: return s.memory_table != nullptr ? s.memory_table : s.open_table;
  }
  return nullptr;
}

// The first slot from 0 holding the key in the table of that kind; an entry
// that reaches past its pack is passed over. Holding raises its use count.
bool Search(const char* key, PackTable table, bool hold, PackEntry* found) {
  SemaGuard guard(PackSema());
  for (uint32_t i = 0; i < kPackSlots; ++i) {
    PackSlot& s = g_slots[i];
    const uint8_t* entries = TableOf(s, table);
    if (entries == nullptr) continue;
    for (uint32_t n = 0; n < s.count; ++n) {
      const uint8_t* e = entries + n * kPackEntryBytes;
      if (!EntryNameIs(e, key)) continue;
      const PackEntry entry{i, LoadLe32(e + 16), LoadLe32(e + 20), LoadLe32(e + 24)};
      if (uint64_t{entry.offset} + entry.stored_size > s.pack_bytes) continue;
      if (hold) ++s.use_count;
      DebugPrintNull("< %s > , Found From [ %d ]\n", key, i);
      *found = entry;
      return true;
    }
  }
  return false;
}

// A nested pack over a plain entry of the open pack in the entry's slot; the
// slot stays in use for the block's life. Null when the entry is packed or
// its table does not fit the entry.
OpenPackBlock* MakeNestedPack(const PackEntry& entry, int mode) {
  OpenPackBlock* outer = AsOpenPack(g_slots[entry.slot].block);
  if (outer == nullptr || entry.unpacked_size != 0 || entry.stored_size < kPackHeaderBytes) return nullptr;
  const uint64_t position = uint64_t{outer->base_offset} + entry.offset;
  if (position > 0x7FFFFFFF) return nullptr;
  CSafeFile& file = *outer->file;
  uint8_t head[kPackHeaderBytes];
  if (file.Seek(static_cast<int32_t>(position), 0) < 0 || file.Read(head, 1, kPackHeaderBytes) != kPackHeaderBytes)
    return nullptr;
  const uint64_t table_bytes = TableBytes(head);
  if (table_bytes > entry.stored_size) return nullptr;
  OpenPackBlock* pack = NewOpenPack(table_bytes, "DR_DR", mode);
  if (pack == nullptr) return nullptr;
  std::memcpy(pack->Table(), head, kPackHeaderBytes);
  pack->file = outer->file;
  pack->base_offset = static_cast<uint32_t>(position);
  pack->pack_bytes = entry.stored_size;
  pack->outer_slot = entry.slot;
  return FinishOpenPack(pack, file, table_bytes, kNestedPackHeader);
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
  if (block == nullptr) {
    s = PackSlot{};
    return 1;
  }
  const int32_t use_count = s.use_count;
  s = PackSlot{};
  s.use_count = use_count;
  if (OpenPackBlock* pack = AsOpenPack(block)) {
    // Its table was checked against the pack when the block was made.
    s.open_table = pack->Table() + kPackHeaderBytes;
    s.count = LoadLe32(pack->Table());
    s.pack_bytes = pack->pack_bytes;
  } else {
    // A block too small for its own table holds no entries.
    const uint32_t bytes = InMemoryPackBytes(block);
    const uint8_t* image = static_cast<const uint8_t*>(block);
    s.memory_table = image + kPackHeaderBytes;
    s.count = bytes >= kPackHeaderBytes && TableBytes(image) <= bytes ? LoadLe32(image) : 0;
    s.pack_bytes = bytes;
  }
  s.block = block;
  return 1;
}

void* LoadCCLm(const char* name, int mode, const char* tag, int /*flag*/) {
  CSafeFile file;
  if (file.Open(name, "rb") == 0) return nullptr;
  const uint32_t size = file.GetSize();
  uint8_t* block = static_cast<uint8_t*>(MemAlloc(size, tag != nullptr ? tag : "CCLm", mode));
  if (block == nullptr) return nullptr;
  if (file.Read(block, 1, size) != size) {
    MemFree(block);
    return nullptr;
  }
  return block;
}

void* OpenCCLm(const char* name, int mode, const char* tag, int /*flag*/) {
  void* nested = nullptr;
  if (FindInCCLm(name, &nested, nullptr, kMemBack) != 0 && nested != nullptr) return nested;

  CSafeFile file;
  if (file.Open(name, "rb") == 0) return nullptr;
  uint8_t head[kPackHeaderBytes];
  if (file.Read(head, 1, kPackHeaderBytes) != kPackHeaderBytes) return nullptr;
  const uint64_t table_bytes = TableBytes(head);
  if (table_bytes > file.GetSize()) return nullptr;
  SemaGuard guard(PackSema());
  OpenPackBlock* pack = NewOpenPack(table_bytes, tag != nullptr ? tag : "CCLm", mode);
  if (pack == nullptr) return nullptr;
  std::memcpy(pack->Table(), head, kPackHeaderBytes);
  pack->pack_bytes = file.GetSize();
  if (FinishOpenPack(pack, file, table_bytes, kOpenPackHeader) == nullptr) return nullptr;
  pack->own_file = std::move(file);
  pack->file = &pack->own_file;
  return pack;
}

int FindInCCLm(const char* name, void** nested, uint32_t* size, int mode) {
  if (nested != nullptr) *nested = nullptr;
  char key[kFileKeyChars];
  if (name == nullptr || MakeFileKey(key, name) != 0) return 0;
  SemaGuard guard(PackSema());
  PackEntry entry{};
  if (!Search(key, PackTable::Open, true, &entry)) return 0;
  if (size != nullptr) *size = entry.unpacked_size != 0 ? entry.unpacked_size : entry.stored_size;
  if (nested != nullptr) *nested = MakeNestedPack(entry, mode);
  if (nested == nullptr || *nested == nullptr) ReleasePackSlot(entry.slot);
  return static_cast<int>(entry.slot) + 1;
}

int DeleteCCLm(void* block) {
  if (block == nullptr) return 0;
  SemaGuard guard(PackSema());
  // Refused while any slot holding it is in use: a handle or a nested pack
  // still reads it.
  for (uint32_t i = 0; i < kPackSlots; ++i) {
    if (g_slots[i].block != block || g_slots[i].use_count == 0) continue;
    if (g_slots[i].use_count > 0)
      DebugPrintNull("DeleteCCLm mis #%d\n", i);
    else
      DebugPrintNull("SetCCLm mis #%d\n", i);
    return 0;
  }
  OpenPackBlock* pack = AsOpenPack(block);
  for (const OpenPackBlock* p = g_open_packs; pack != nullptr && p != nullptr; p = p->next) {
    if (p != pack && p->file == &pack->own_file) return 0;  // a nested pack reads through its file
  }
  for (uint32_t i = 0; i < kPackSlots; ++i) {
    if (g_slots[i].block != block) continue;
    DebugPrintNull("Warning!! DeleteCCLm #%d\n", i);
    g_slots[i] = PackSlot{};
  }
  if (pack != nullptr) {
    OpenPackBlock** link = &g_open_packs;
    while (*link != pack) link = &(*link)->next;
    *link = pack->next;
    if (IsNested(*pack)) ReleasePackSlot(pack->outer_slot);
    DestroyOpenPack(pack);
    return 1;
  }
  MemFree(block);
  return 1;
}

int FindPackEntry(const char* key, PackTable table, PackEntry* entry) {
  return Search(key, table, true, entry) ? 1 : 0;
}

void ReleasePackSlot(uint32_t slot) {
  if (slot >= kPackSlots) return;
  SemaGuard guard(PackSema());
  if (g_slots[slot].use_count > 0) --g_slots[slot].use_count;
}

bool FindPackEntrySize(const char* key, uint32_t* size) {
  PackEntry entry{};
  if (!Search(key, PackTable::Either, false, &entry)) return false;
  *size = entry.unpacked_size != 0 ? entry.unpacked_size : entry.stored_size;
  return true;
}

void CloseOpenPacks() {
  SemaGuard guard(PackSema());
  for (OpenPackBlock* p = g_open_packs; p != nullptr; p = p->next) p->own_file.Close();
  g_open_packs = nullptr;
}
