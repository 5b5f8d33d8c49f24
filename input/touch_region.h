// Touch regions: rectangles and circles that HUD buttons, windows and
// placed objects register by id, in insertion order. An id of -1 always
// means the first region of the list.
#pragma once

#include <cstdint>

struct TouchRegion {
  // The description that callers fill.
  int32_t id;
  int32_t group;
  uint8_t enabled;
  uint8_t removePending;
  uint32_t shape;  // 0 rectangle, else circle
  float x1, y1, x2, y2;
  uint32_t gestures;  // 2 tap, 4 hold, 8 drag, 16 pinch
  uint32_t param;
  int32_t enableCountdown;
  uint8_t pendingEnabled;
  TouchRegion* prev;
  TouchRegion* next;
};

// Appends a zeroed region with the id and returns the id; -1 when the arena
// has no room.
int32_t AddTouchRegion(int32_t id);
TouchRegion* FindTouchRegion(int32_t id);
// Unlinks and frees the region; 1 when it was found, else 0.
int RemoveTouchRegion(int32_t id);
void ClearTouchRegions();
