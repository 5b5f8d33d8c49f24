// Pack lists ("CCLm"): pack files with a table of named entries, mounted in 16
// slots either whole in memory or open with only their table in memory.
//
// Pack file: u32 entry count, 12 reserved bytes, then 32-byte entries (name
// of at most 15 characters, NUL-padded; u32 offset from the file start; u32
// stored size; u32 unpacked size, 0 for plain data; reserved), then the data.
// A packed entry's stored bytes are a u32 packed length and the LZ stream.
#pragma once

#include <cstdint>

#include "core/file/safe_file.h"

constexpr uint32_t kPackSlots = 16;
constexpr uint32_t kPackHeaderBytes = 16;
constexpr uint32_t kPackEntryBytes = 32;
constexpr uint32_t kPackNameBytes = 16;

// Headers that mark a mounted block as an open pack or a pack nested in one;
// any other block is an in-memory pack.
constexpr char kOpenPackHeader[16] = "CCLM_VER_DR    ";
constexpr char kNestedPackHeader[16] = "CCLM_VER_DR_DR ";

// The block of an open pack: the header, the pack file's handle, and a copy of
// the file's first 16 bytes and its entry table.
struct OpenPackBlock {
  char header[16];
  CSafeFile file;
  uint32_t base_offset;  // nested packs: where the pack starts in the outer file
  uint32_t outer_slot;
  uint8_t table[kPackHeaderBytes];  // followed by the entries
};

struct PackSlot {
  const uint8_t* open_table;    // entries of an open pack, or null
  const uint8_t* memory_table;  // entries of an in-memory pack, or null
  uint32_t count;
  void* block;
  int32_t use_count;
  uint32_t block_bytes;         // an in-memory pack's bytes, to check entries against
};

struct PackEntry {
  uint32_t slot;
  uint32_t offset;
  uint32_t stored_size;
  uint32_t unpacked_size;
};

enum class PackTable { InMemory, Open };

void ClearPackSlots();
const PackSlot& GetPackSlot(uint32_t slot);

// Mounts a block in a slot, or unmounts the slot for a null block. 0 for a
// slot above 15, or when the slot is in use and holds another block.
int SetCCLm(void* block, uint32_t slot);
// The whole file read into one block (tag "CCLm" when none): an in-memory
// pack. Null when the file cannot be opened or read in full.
void* LoadCCLm(const char* name, int mode, const char* tag, int flag);
// An open-pack block: the table in memory, the file kept open.
void* OpenCCLm(const char* name, int mode, const char* tag, int flag);
// 0 for a null block or one whose slot is still in use (it stays mounted);
// otherwise unmounts it if needed, closes an open pack's file, frees it, 1.
int DeleteCCLm(void* block);

// Under "CCmSema": the first slot from 0 whose table of the kind holds the
// key (compared without regard to case). That slot's use count stays raised
// until ReleasePackSlot; 0 when none holds it.
int FindPackEntry(const char* key, PackTable table, PackEntry* entry);
void ReleasePackSlot(uint32_t slot);
// The entry's size (unpacked when non-zero, else stored) from the first slot
// holding the key, its in-memory table when it has one, else its open table.
bool FindPackEntrySize(const char* key, uint32_t* size);
