// Character portraits of story scenes: 32 slots kept for the whole run. So
// far the slots' pictures with their start-up and release; placing,
// animating and drawing come with the window framework.
#pragma once

#include <cstdint>

constexpr int32_t kPortraitSlots = 32;

struct Portrait {
  int32_t picture;          // texture slot, -1 none
  int32_t previousPicture;  // the picture being cross-faded out, -1 none
  uint32_t shown;
};

struct PortraitTable {
  Portrait portraits[kPortraitSlots];
};

// Zero-filled, every picture -1.
void PortraitTableInit(PortraitTable* table);
// Both pictures of every slot go to the deferred-release queue and become -1.
void PortraitReleaseAll(PortraitTable* table);
