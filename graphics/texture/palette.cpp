/*
 * Loads palette files into a table keyed by short lower-case names and shares each palette by use
 * count. Load first asks Find and reads the file only when the name is new; Release undoes one
 * Load, and the last one frees the arena block. A slot counts as free by its empty name when one
 * is sought and by its null block when entries are read, so the two have to be set and cleared
 * together.
 */
#include "graphics/texture/palette.h"

#include <cstring>

#include "core/file/paths.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"

void PaletteName(char (&out)[kPaletteNameBytes], const char* path) {
  std::memset(out, 0, sizeof(out));
  if (path == nullptr) return;
  const char* part = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') part = p + 1;
  // The search starts at the file part, so a dot in a directory name cuts nothing:
  // "a.b/Hero_Texture.iro" gives "hero_text".
  const char* dot = std::strrchr(part, '.');
  size_t length = dot != nullptr ? static_cast<size_t>(dot - part) : std::strlen(part);
  if (length > kPaletteNameBytes - 1) length = kPaletteNameBytes - 1;
  for (size_t i = 0; i < length; ++i) {
    const char c = part[i];
    out[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
}

void PaletteTable::Init() {
  for (PaletteSlot& slot : slots) slot = PaletteSlot{};
}

int32_t PaletteTable::Find(const char* path) const {
  char name[kPaletteNameBytes];
  PaletteName(name, path);
  if (name[0] == '\0') return -1;
  for (int32_t i = 0; i < kPaletteSlots; ++i)
    if (slots[i].name[0] != '\0' && SameNameNoCase(slots[i].name, name, kPaletteNameBytes)) return i;
  return -1;
}

int32_t PaletteTable::Load(const char* path) {
  const int32_t present = Find(path);
  if (present >= 0) {
    // One more use at 65535 would wrap the 16-bit count to 0.
    if (slots[present].uses != kPaletteUsesPinned) ++slots[present].uses;
    return present;
  }
  char name[kPaletteNameBytes];
  PaletteName(name, path);
  if (name[0] == '\0') return -1;
  int32_t index = 0;
  while (index < kPaletteSlots && slots[index].name[0] != '\0') ++index;
  if (index == kPaletteSlots) return -1;

  CSafeFile file;
  if (file.Open(path, "rb") == 0) return -1;
  uint8_t image[kIroFileBytes];
  const uint32_t got = file.Read(image, 1, kIroFileBytes);
  file.Close();
  // A count above 256 cannot be read right; the entries it names must all be there.
  const uint32_t count = got >= 4 ? LoadLe32(image) : kPaletteMaxEntries + 1;
  // The bound on the count comes first and also refuses a file under 4 bytes, which was given 257
  // above. A count of 16 then needs 4 + 64 = 68 bytes.
  if (count > kPaletteMaxEntries || got < 4 + 4 * count) return -1;

  PaletteSlot& slot = slots[index];
  // The holder is the slot in the table itself. The name is written only at the end, so a failed
  // allocation leaves the slot free.
  auto* block = static_cast<uint8_t*>(MemAllocRef(&slot.block, 4 + 4 * count, "palettem"));
  if (block == nullptr) return -1;
  StoreLe32(block, count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* in = image + 4 + 4 * i;
    uint8_t* out = block + 4 + 4 * i;
    // Blue and red change places: 10 20 30 FF in the file becomes 30 20 10 FF.
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = in[3];
  }
  slot.uses = 1;
  std::memcpy(slot.name, name, sizeof(name));
  return index;
}

int32_t PaletteTable::GetCount(int32_t index) const {
  return Valid(index) ? static_cast<int32_t>(LoadLe32(slots[index].block)) : 0;
}

const uint8_t* PaletteTable::Entries(int32_t index) const { return Valid(index) ? slots[index].block + 4 : nullptr; }

int32_t PaletteTable::CopyEntries(uint8_t* dest, int32_t index) const {
  const int32_t count = GetCount(index);
  if (count == 0 || dest == nullptr) return 0;
  std::memcpy(dest, slots[index].block + 4, size_t(count) * 4);
  return count;
}

void PaletteTable::Release(int32_t index, int32_t force) {
  if (index < 0 || index >= kPaletteSlots) return;
  PaletteSlot& slot = slots[index];
  // Pinning wins over force here; FreeAll drops pinned palettes too.
  if (slot.name[0] == '\0' || slot.uses == kPaletteUsesPinned) return;
  if (force == 0 && slot.uses > 1) {
    --slot.uses;
    return;
  }
  Free(slot);
}

void PaletteTable::FreeAll() {
  for (PaletteSlot& slot : slots) Free(slot);
}

void PaletteTable::Free(PaletteSlot& slot) {
  // The block goes first, since the reset below clears the slot's pointer to it.
  if (slot.block != nullptr) MemFreeRefs(slot.block);
  slot = PaletteSlot{};
}
