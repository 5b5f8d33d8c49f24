// Pack lists ("CCLm"): pack files with a table of named entries, mounted in 16
// slots either whole in memory or open with only their table in memory. A
// pack stored as a plain entry of an open pack can be mounted in place.
//
// Pack file: u32 entry count, 12 reserved bytes, then 32-byte entries (name
// of at most 15 characters, NUL-padded; u32 offset from the pack's start; u32
// stored size; u32 unpacked size, 0 for plain data; reserved), then the data.
// A packed entry's stored bytes are a u32 packed length and the LZ stream.
//
// Counts, offsets and sizes come from data: a table that does not fit its
// pack mounts no entries, and an entry reaching past its pack is never found.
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

// The block of an open or nested pack. Only blocks made by OpenCCLm and
// FindInCCLm are taken for one; a file that merely starts with the header
// text stays an in-memory pack.
struct OpenPackBlock {
  char header[16];
  CSafeFile* file;       // every entry is read through it: own_file, or the outer pack's
  uint32_t base_offset;  // where the pack starts in that file
  uint32_t pack_bytes;   // the pack's size
  uint32_t outer_slot;   // nested packs: the slot it was found in, held until deleted
  OpenPackBlock* next;   // the live open-pack blocks
  CSafeFile own_file;    // open packs: the pack file, kept open

  // The copy of the pack's first 16 bytes and its entry table, after the block.
  uint8_t* Table() { return reinterpret_cast<uint8_t*>(this + 1); }
};

struct PackSlot {
  const uint8_t* open_table;    // entries of an open pack, or null
  const uint8_t* memory_table;  // entries of an in-memory pack, or null
  uint32_t count;
  void* block;
  int32_t use_count;
  uint32_t pack_bytes;          // the pack's size, to check entries against
};

struct PackEntry {
  uint32_t slot;
  uint32_t offset;  // from the pack's start
  uint32_t stored_size;
  uint32_t unpacked_size;
};

enum class PackTable {
  InMemory,
  Open,
  Either,  // a slot's in-memory table when it has one, else its open one
};

// Empties every slot (file-system start-up and exit).
void ClearPackSlots();
const PackSlot& GetPackSlot(uint32_t slot);

// Mounts a block in a slot, or unmounts the slot for a null block. 0 for a
// slot above 15, or when the slot is in use and holds another block.
int SetCCLm(void* block, uint32_t slot);
// The whole file read into one block (tag "CCLm" when none; mode 0 front, 1
// back): an in-memory pack, or any whole file. Null when the file cannot be
// opened or read in full. The block is exactly the file's size, and
// mounting checks the entries against that size.
void* LoadCCLm(const char* name, int mode, const char* tag, int flag);
// An open-pack block: the table in memory, the file kept open. When the pack
// is a plain entry of a mounted open pack it is a nested block over that
// pack's file instead (from the back, tag "DR_DR"). Null when the file cannot
// be opened or its table does not fit it.
void* OpenCCLm(const char* name, int mode, const char* tag, int flag);
// Looks the file key of the name up in the open packs only: the slot + 1, or
// 0. Gives the entry's size (unpacked when non-zero, else stored) when asked.
// With a nested-block output, builds a nested pack block for a plain entry
// whose table fits it (null otherwise); its slot stays in use until the block
// is deleted.
int FindInCCLm(const char* name, void** nested, uint32_t* size, int mode);
// 0 for a null block, for one that a slot still in use holds, and for an open
// pack whose file a nested pack still reads (it stays mounted and allocated).
// Otherwise unmounts it from every slot, closes an open pack's file, gives
// back a nested pack's outer slot, frees it: 1.
int DeleteCCLm(void* block);

// For the file handle, under "CCmSema": the first slot from 0 whose table of
// the kind holds the key (compared without regard to case). That slot's use
// count stays raised until ReleasePackSlot; 0 when none holds it.
int FindPackEntry(const char* key, PackTable table, PackEntry* entry);
void ReleasePackSlot(uint32_t slot);
// The entry's size (unpacked when non-zero, else stored) from the first slot
// holding the key.
bool FindPackEntrySize(const char* key, uint32_t* size);

// At file-system exit: closes the files of the open packs still allocated
// and forgets them, so that nothing reads a released read buffer.
void CloseOpenPacks();
