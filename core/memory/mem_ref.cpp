/*
 * Records which pointer slots hold which arena blocks, so that holders can be added, removed and
 * looked up by an address anywhere inside a block. The public methods turn that address into a
 * block link through the heap, let Home guess an array index from the link, and follow the chain
 * sorted by block to the exact entry. The array position is just a starting hint; the chain
 * decides the order. Add, Remove and HasHolder work under lock_ and have no effect until Create
 * has succeeded.
 */
#include "core/memory/mem_ref.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "core/sys/str_format.h"

MemRefRegistry& GetMemRefRegistry() {
  static MemRefRegistry registry;
  return registry;
}

// A failed allocation leaves capacity_ at 0, which Add, Remove and HasHolder test before they
// touch the array.
bool MemRefRegistry::Create(MemHeap* heap, uint32_t capacity) {
  SemaGuard guard(lock_);
  // With 65535 entries the highest index is 65534, so no real index can equal kNone.
  if (capacity > kNone) capacity = kNone;  // links are 16-bit
  heap_ = heap;
  entries_ = static_cast<MemRefEntry*>(MemAlloc(capacity * sizeof(MemRefEntry), "sm_memcomp", kMemFront, nullptr));
  capacity_ = entries_ != nullptr ? capacity : 0;
  used_ = 0;
  for (uint32_t i = 0; i < capacity_; ++i) entries_[i] = MemRefEntry{0, kNone, kNone, nullptr};
  return entries_ != nullptr;
}

void MemRefRegistry::Release() {
  SemaGuard guard(lock_);
  MemFree(entries_);
  heap_ = nullptr;
  entries_ = nullptr;
  capacity_ = used_ = 0;
}

// Scales the block's place between the first header and the end marker to an index: with 6144
// entries, a block halfway through gives 0.5 * 6143 = 3071.5, hence 3071. Needs a capacity of at
// least 1.
uint32_t MemRefRegistry::Home(uint32_t block) const {
  const float end = static_cast<float>(heap_->LinkOf(heap_->EndMarker()));
  const float start = static_cast<float>(heap_->LinkOf(heap_->Start()));
  const float at = (1.0f - (end - static_cast<float>(block)) / (end - start)) * static_cast<float>(capacity_ - 1);
  // Written as a negated test so that NaN, as well as zero and negative results, ends up at index
  // 0.
  if (!(at > 0.0f)) return 0;
  if (at >= static_cast<float>(capacity_ - 1)) return capacity_ - 1;
  return static_cast<uint32_t>(at);
}

int MemRefRegistry::FirstUsedFrom(uint32_t index) const {
  for (uint32_t n = 0; n < capacity_; ++n) {
    const uint32_t i = (index + n) % capacity_;
    if (entries_[i].block != 0) return static_cast<int>(i);
  }
  return -1;
}

// Starts at any used entry near the home index and walks up or down the chain until the block
// matches or is passed. A null holder accepts whichever entry of the block is met first.
int MemRefRegistry::Lookup(uint32_t block, const void* holder) const {
  int cur = FirstUsedFrom(Home(block));
  if (cur < 0) return -1;
  if (entries_[cur].block < block) {
    while (cur != kNone && entries_[cur].block < block) cur = entries_[cur].higher;
  } else if (entries_[cur].block > block) {
    while (cur != kNone && entries_[cur].block > block) cur = entries_[cur].lower;
  }
  if (cur == kNone || entries_[cur].block != block) return -1;
  if (holder == nullptr) return cur;
  // Entries of one block are neighbours in the chain, and the walk may have stopped in the middle
  // of them, so both directions are searched.
  for (int c = cur; c != kNone && entries_[c].block == block; c = entries_[c].higher)
    if (entries_[c].holder == holder) return c;
  for (int c = entries_[cur].lower; c != kNone && entries_[c].block == block; c = entries_[c].lower)
    if (entries_[c].holder == holder) return c;
  return -1;
}

void MemRefRegistry::Add(void* holder) {
  if (holder == nullptr) return;
  void* value = nullptr;
  std::memcpy(&value, holder, sizeof(value));
  if (value == nullptr) return;
  SemaGuard guard(lock_);
  if (heap_ == nullptr || capacity_ == 0) return;
  MemBlockHeader* header = heap_->FindBlock(value);
  if (header == nullptr) return;
  if (header->flags == 0) {
    DebugPrint("warning!! no malloc memory %d\n", value);
    return;
  }
  const uint32_t block = heap_->LinkOf(header);
  if (Lookup(block, holder) >= 0) return;

  const uint32_t home = Home(block);
  int slot = -1;
  for (uint32_t n = 0; n < capacity_; ++n) {
    const uint32_t i = (home + n) % capacity_;
    if (entries_[i].block == 0) {
      slot = static_cast<int>(i);
      break;
    }
  }
  if (slot < 0) return;

  // Link just above the highest entry of a lower block.
  int lower = kNone;
  int higher = kNone;
  int cur = FirstUsedFrom(home);
  if (cur >= 0) {
    // Both branches end at the same gap: with blocks 100, 200, 200, 300 in the chain, a new 200
    // goes between 100 and the first 200.
    if (entries_[cur].block < block) {
      while (entries_[cur].higher != kNone && entries_[entries_[cur].higher].block < block) cur = entries_[cur].higher;
      lower = cur;
      higher = entries_[cur].higher;
    } else {
      while (entries_[cur].lower != kNone && entries_[entries_[cur].lower].block >= block) cur = entries_[cur].lower;
      higher = cur;
      lower = entries_[cur].lower;
    }
  }
  MemRefEntry& e = entries_[slot];
  e.block = block;
  e.holder = holder;
  e.lower = static_cast<uint16_t>(lower);
  e.higher = static_cast<uint16_t>(higher);
  if (lower != kNone) entries_[lower].higher = static_cast<uint16_t>(slot);
  if (higher != kNone) entries_[higher].lower = static_cast<uint16_t>(slot);
  ++used_;
}

// Clearing block frees the slot for Add. The hole does no harm, because lookups follow the chain
// and not the neighbouring slots.
void MemRefRegistry::Unlink(int index) {
  MemRefEntry& e = entries_[index];
  if (e.lower != kNone) entries_[e.lower].higher = e.higher;
  if (e.higher != kNone) entries_[e.higher].lower = e.lower;
  e = MemRefEntry{0, kNone, kNone, nullptr};
  --used_;
}

int MemRefRegistry::Remove(const void* address, const void* holder) {
  SemaGuard guard(lock_);
  if (heap_ == nullptr || capacity_ == 0 || address == nullptr) return 0;
  MemBlockHeader* header = heap_->FindBlock(address);
  if (header == nullptr) return 0;
  const uint32_t block = heap_->LinkOf(header);
  int removed = 0;
  // Each round looks up afresh because Unlink has changed the chain. Add stores a block and holder
  // pair once, so a given holder is done after one removal.
  for (int i; (i = Lookup(block, holder)) >= 0;) {
    Unlink(i);
    ++removed;
    if (holder != nullptr) break;
  }
  return removed;
}

bool MemRefRegistry::HasHolder(const void* address) {
  SemaGuard guard(lock_);
  if (heap_ == nullptr || capacity_ == 0 || address == nullptr) return false;
  MemBlockHeader* header = heap_->FindBlock(address);
  return header != nullptr && Lookup(heap_->LinkOf(header), nullptr) >= 0;
}
