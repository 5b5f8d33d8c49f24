/*
 * Puts a lock and a started check in front of the one global heap, and ties pointer slots to the
 * reference registry. Start-up reserves and lays out the arena, sets the flag that the allocation
 * and free calls test first, and then creates the registry; stopping undoes this in reverse. The
 * work on blocks happens in MemHeap while its lock is held, whereas registry calls are made
 * without that lock.
 */
#include "core/memory/mem_alloc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/memory/mem_ref.h"
#include "core/sys/str_format.h"
#include "core/sys/time.h"
#include "platform/os.h"

namespace {

std::atomic<bool> g_initialised{false};
uint32_t g_core_flags = 0;
uint32_t g_core_mode = 0;

void* DefaultReserver(uint32_t bytes) { return platform::ReservePages(bytes); }
ArenaReserver g_reserver = DefaultReserver;

}  // namespace

void SetArenaReserver(ArenaReserver reserver) { g_reserver = reserver != nullptr ? reserver : DefaultReserver; }

bool IsCoreInitialised() { return g_initialised.load(std::memory_order_acquire); }

int CoreSystemInit() {
  if (IsCoreInitialised()) return 0;
  DebugPrint("==================================================\n");
  DebugPrint(" Kestrova core system                             \n");
  DebugPrint("==================================================\n");
  SetMainThread();
  MemHeap& heap = GetMemHeap();
  {
    SemaGuard guard(heap.Lock());
    if (!heap.HasReservation()) {
      void* reservation = g_reserver(MemHeap::kReservationBytes);
      if (reservation == nullptr) return -1;
      heap.Layout(reservation);
    }
    // Set after Layout with release order, so a thread whose acquire load sees true also sees the
    // finished heap.
    g_initialised.store(true, std::memory_order_release);
  }
  // Outside the heap's lock: the registry takes its own lock first and the
  // heap's inside it, and one order keeps the two from ever deadlocking.
  GetMemRefRegistry().Create(&heap, MemRefRegistry::kCapacity);
  SetCoreFlagBit(0, false);
  return 1;
}

int CoreSystemExit() {
  if (!IsCoreInitialised()) return 0;
  GetMemRefRegistry().Release();
  MemHeap& heap = GetMemHeap();
  SemaGuard guard(heap.Lock());
  g_initialised.store(false, std::memory_order_release);
  // Forget lifts the poison from the whole reservation and hands back its address, so it has to
  // come before the pages are released.
  void* reservation = heap.Forget();
  if (g_reserver == DefaultReserver) platform::ReleasePages(reservation, MemHeap::kReservationBytes);
  return 0;
}

// A stop while this thread waits for the lock is harmless: Allocate returns null once the
// reservation is gone.
void* MemAlloc(uint32_t size, const char* /*tag*/, int mode, const void* bound) {
  if (!IsCoreInitialised() || size < 1 || size > MemHeap::kMaxRequest) return nullptr;
  MemHeap& heap = GetMemHeap();
  SemaGuard guard(heap.Lock());
  return heap.Allocate(size, mode, reinterpret_cast<uintptr_t>(bound));
}

void* MemAllocBack(uint32_t size, const char* tag) { return MemAlloc(size, tag, kMemBack, nullptr); }

void* MemAllocBelow(uint32_t size, const char* tag, const void* bound) { return MemAlloc(size, tag, kMemBelow, bound); }

void* MemAllocRef(void* holder, uint32_t size, const char* tag, int) {
  if (holder == nullptr) return nullptr;
  void* block = MemAlloc(size, tag, kMemFront, nullptr);
  std::memcpy(holder, &block, sizeof(block));
  if (block != nullptr) GetMemRefRegistry().Add(holder);
  return block;
}

// Add receives only the slot's address, so the slot holds the block's start while it is registered
// and the offset pointer afterwards: block 0x1000 with offset 8 leaves 0x1008.
void* MemSetRef(void* holder, void* block, int32_t offset, int unchecked) {
  if (holder == nullptr || block == nullptr) return nullptr;
  std::memcpy(holder, &block, sizeof(block));
  MemRefRegistry& registry = GetMemRefRegistry();
  if (unchecked != 0 || registry.HasHolder(block)) registry.Add(holder);
  void* value = static_cast<char*>(block) + offset;
  std::memcpy(holder, &value, sizeof(value));
  return value;
}

int MemClearRef(void* holder) {
  if (holder == nullptr) return 0;
  void* value = nullptr;
  std::memcpy(&value, holder, sizeof(value));
  return GetMemRefRegistry().Remove(value, holder) > 0 ? 1 : 0;
}

// Release treats an address it cannot resolve as fatal, and after Forget none resolves, hence the
// second check under the lock.
void MemFree(void* address) {
  if (!IsCoreInitialised() || address == nullptr) return;
  MemHeap& heap = GetMemHeap();
  SemaGuard guard(heap.Lock());
  // The core may have stopped while this thread waited for the lock.
  if (IsCoreInitialised()) heap.Release(address);
}

uint32_t MemBlockBytes(const void* address) {
  if (!IsCoreInitialised() || address == nullptr) return 0;
  MemHeap& heap = GetMemHeap();
  SemaGuard guard(heap.Lock());
  const MemBlockHeader* h = heap.HeaderOf(address);
  // The end marker also carries the in-use flag, so it is ruled out by address.
  if (h == nullptr || h == heap.EndMarker() || (h->flags & 0x00FFFFFF) != 1) return 0;
  // Not h->size, which is rounded up: 20 bytes at alignment 16 take at least 32, yet 20 is
  // returned.
  return h->prev_size;
}

void MemFreeRefs(void* address) {
  if (!IsCoreInitialised() || address == nullptr) return;
  GetMemRefRegistry().Remove(address, nullptr);
  MemFree(address);
}

int GetSystemVersion() { return 222; }

void SetCoreFlagBit(uint32_t bit, bool on) {
  // Shifting a 32-bit value by 32 or more is undefined.
  if (bit > 31) return;
  if (on)
    g_core_flags |= 1u << bit;
  else
    g_core_flags &= ~(1u << bit);
}

void SetCoreMode(uint32_t value) {
  if (value < 3) g_core_mode = value;
}

uint32_t GetCoreFlagBits() { return g_core_flags; }
uint32_t GetCoreMode() { return g_core_mode; }
