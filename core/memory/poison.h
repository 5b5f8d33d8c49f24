// Marks arena bytes that no caller owns, so that the sanitizer build catches
// reads and writes past a block or into freed memory. Free in normal builds.
#pragma once

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
inline void PoisonBytes(uintptr_t address, uintptr_t length) {
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(address), length);
}
inline void UnpoisonBytes(uintptr_t address, uintptr_t length) {
  ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(address), length);
}
#else
inline void PoisonBytes(uintptr_t, uintptr_t) {}
inline void UnpoisonBytes(uintptr_t, uintptr_t) {}
#endif
