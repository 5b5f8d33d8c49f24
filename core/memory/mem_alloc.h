// Start and stop of the engine core, and the tagged-block allocation calls
// that every subsystem uses. The tag names the owner for diagnostics only.
#pragma once

#include <cstdint>

#include "core/memory/mem_heap.h"

// 1 after setting up, 0 when already initialised, -1 when the arena cannot be
// reserved (the core then stays not initialised).
int CoreSystemInit();
// Gives the arena back; returns 0.
int CoreSystemExit();
bool IsCoreInitialised();

// Null when the core is not initialised, the size is outside 1 to
// 1,000,000,000, the mode is unknown, or nothing fits. A bound of null means
// no bound.
void* MemAlloc(uint32_t size, const char* tag, int mode = kMemFront, const void* bound = nullptr);
void* MemAllocBack(uint32_t size, const char* tag);
void* MemAllocBelow(uint32_t size, const char* tag, const void* bound);

// Holders are addresses of pointer-sized slots (any T*).
void* MemAllocRef(void* holder, uint32_t size, const char* tag, int unused = 0);
void* MemSetRef(void* holder, void* block, int32_t offset, int unchecked);
int MemClearRef(void* holder);

void MemFree(void* address);
// The bytes asked for when the block at this caller address was allocated;
// 0 when the address is not an allocated block.
uint32_t MemBlockBytes(const void* address);
void MemFreeRefs(void* address);

// Always 222; callers compare it with 223 and 333 to choose behaviour.
int GetSystemVersion();
void SetCoreFlagBit(uint32_t bit, bool on);
// Keeps a value below 3 as the core mode; larger values are ignored.
void SetCoreMode(uint32_t value);
uint32_t GetCoreFlagBits();
uint32_t GetCoreMode();

// Test hook: replaces the C runtime call that reserves the arena (null
// restores it). The reserver returns zero-filled memory or null.
using ArenaReserver = void* (*)(uint32_t bytes);
void SetArenaReserver(ArenaReserver reserver);
