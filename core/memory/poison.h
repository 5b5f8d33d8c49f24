// Marks arena bytes that no caller owns, so that the sanitizer build catches
// reads and writes past a block or into freed memory. Free in normal builds.
#pragma once

#include <cstdint>

// GCC says it builds with AddressSanitizer through __SANITIZE_ADDRESS__,
// clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KESTROVA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTROVA_ASAN 1
#endif
#endif

#if defined(KESTROVA_ASAN)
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
