/*
 * Lays out and releases the storage of bone records: a set's matrices, node pointers and names
 * share one block, which BoneCreate carves up and FreeBoneArrays releases through palette.
 */
#include "model/bone.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

BoneSet* AsBoneSet(CBoneParts* record) {
  return record != nullptr && record->isShort == 0 ? static_cast<BoneSet*>(record) : nullptr;
}

// Zeroing leaves isShort at 0, which is what lets AsBoneSet accept the record as a set.
void InitBoneSet(BoneSet* set) { std::memset(static_cast<void*>(set), 0, sizeof(*set)); }

void BoneCreate(BoneSet* set, int capacity) {
  set->capacity = 0;
  // The capacity is stored as int16_t, so a larger value is refused before anything is allocated.
  if (capacity < 0 || capacity > INT16_MAX) return;
  const size_t n = static_cast<size_t>(capacity) + kBoneExtraEntries;
  const size_t per_entry = sizeof(Mat44) + 4 * sizeof(void*) + 2 * kBoneNameBytes;
  auto* block = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(n * per_entry), "BoneCreate"));
  if (block == nullptr) return;
  std::memset(block, 0, n * per_entry);
  set->palette = reinterpret_cast<Mat44*>(block);
  // Matrices come first, then pointers, then characters, so the arrays need no padding between
  // them. Capacity 20 gives 24 entries and 2 * 24 * 40 = 1920 bytes of name slots.
  uint8_t* at = block + n * sizeof(Mat44);
  set->boneNode = reinterpret_cast<ModelNode**>(at);
  set->skelNode = set->boneNode + n;
  set->boneName = reinterpret_cast<char**>(set->skelNode + n);
  set->skelName = set->boneName + n;
  char* boneSlots = reinterpret_cast<char*>(set->skelName + n);
  char* skelSlots = boneSlots + n * kBoneNameBytes;
  for (size_t i = 0; i < n; ++i) {
    set->boneName[i] = boneSlots + i * kBoneNameBytes;
    set->skelName[i] = skelSlots + i * kBoneNameBytes;
  }
  set->capacity = static_cast<int16_t>(capacity);
}

void FreeBoneArrays(BoneSet* set) {
  if (set->palette != nullptr) MemFree(set->palette);
  set->palette = nullptr;
  set->boneNode = nullptr;
  set->skelNode = nullptr;
  set->boneName = nullptr;
  set->skelName = nullptr;
  set->capacity = 0;
}

void InitShortBoneRecord(CBoneParts* record) {
  record->isShort = 1;
  record->useMark = 0;
  record->posed = 0;
  record->bindOwner = nullptr;
  record->skinNode = nullptr;
  record->linkNode = nullptr;
  record->refLength = 0.0f;
  record->curLength = 0.0f;
}
