// Shared palettes: ".iro" palette files kept in a table of 128 named
// palettes with use counts, so that several palettized textures read one
// palette once.
//
// ".iro" file: u32 entry count (at most 256), then 256 entries of 4 bytes
// stored blue, green, red, alpha; the first `count` of them are used.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kPaletteSlots = 128;
constexpr int32_t kPaletteNameBytes = 10;  // 9 characters and the zero
constexpr int32_t kPaletteMaxEntries = 256;
constexpr uint32_t kIroFileBytes = 1028;
// A use count that has reached this is neither raised nor lowered again.
constexpr uint16_t kPaletteUsesPinned = 65535;

struct PaletteSlot {
  // Arena block "palettem", registered with this holder: u32 entry count,
  // then the entries as red, green, blue, alpha. Null when the slot is free.
  uint8_t* block;
  uint16_t uses;
  char name[kPaletteNameBytes];  // empty = free
};

// The palette name of a path: the part after the last "\" or "/", up to its
// last ".", cut to 9 characters and lower-cased (A-Z only). Empty for an
// empty or missing path.
void PaletteName(char (&out)[kPaletteNameBytes], const char* path);

class PaletteTable {
public:
  // Every slot free.
  void Init();
  // The slot whose name equals the path's palette name; -1 for none.
  int32_t Find(const char* path) const;
  // A palette already present gains a use. Otherwise the file is read into
  // the first free slot with one use. -1 when the table is full, the file
  // cannot be read, its count is above 256, or its name is empty.
  int32_t Load(const char* path);
  // Entry count; 0 for no slot or a free one.
  int32_t GetCount(int32_t index) const;
  // Copies the entries (4 bytes each, red first) into dest, which holds
  // GetCount entries. The number copied.
  int32_t CopyEntries(uint8_t* dest, int32_t index) const;
  // The entries in place; null for no slot or a free one.
  const uint8_t* Entries(int32_t index) const;
  // Takes one use away, or frees the slot at its last use or with force. A
  // pinned count keeps the slot.
  void Release(int32_t index, int32_t force);
  void FreeAll();

  PaletteSlot slots[kPaletteSlots];

private:
  bool Valid(int32_t index) const { return index >= 0 && index < kPaletteSlots && slots[index].block != nullptr; }
  void Free(PaletteSlot& slot);
};
