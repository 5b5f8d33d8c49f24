// The window pool: every window, menu or part, from its construction to its
// deletion, in the order the windows were allocated (a parent before its
// parts). The game scene runs the pool's pass every tick and its draw walk
// every frame; a closed window fades out, is released by the pass once it no
// longer shows, and is destroyed at the pass's deletion scan.
#pragma once

#include <cstddef>
#include <cstdint>

class CKrQuiWindowBase;

constexpr uint32_t kWindowPoolCapacity = 4096;

// Memory for a window, appended to the pool; null (and nothing appended)
// when the pool is full or the heap has no room.
void* WindowPoolAlloc(std::size_t size);
// Frees a pooled window's memory and closes the gap; a window that is not in
// the pool is left alone.
void WindowPoolFree(void* window);
// Window i in pool order; null outside the pool.
CKrQuiWindowBase* WindowPoolAt(uint32_t index);
uint32_t WindowPoolCount();

// Every pooled window is faded out (or hidden at once) and marked for
// deletion; the game scene's stack of previous menus is emptied.
void CloseAllWindows(int32_t immediate);
// Destroys every window at once, trees whole, and forgets the game scene's
// menu windows (its current window object and the stack), which go with
// them.
void WindowDestroyAll();
// Destroys the window's children (each slot cleared), then the window: its
// release with the flag and its deletion.
void DestroyWindowTree(CKrQuiWindowBase* window, int32_t recursive);
void ClearWindowDrawFlags();
// Disables every window's touch region at once.
void DisableWindowTouchRegions();
