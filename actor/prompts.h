// The HUD's key-prompt flashes and the global slow-motion requests: small
// tables the game scene shows or applies each tick, filled here by
// characters and field objects.
#pragma once

#include <cstdint>

// The four face-button icons are prompts 4 to 7. The HUD lowers time by
// the tick step and animates the icon by time and size.
constexpr int32_t kKeyPrompts = 8;
struct KeyPrompts {
  float time[kKeyPrompts];
  float size[kKeyPrompts];
};

// Flashes HUD prompt index for time ticks at the size. Requests 4 to 7 and
// 10 follow the player's face-button assignment; one whose button is
// assigned value 6, or whose final index has no entry, is dropped.
void SetKeyPrompt(KeyPrompts& keys, int32_t index, int32_t time, float size);

// Runs the game at the scale for the frames at most. A full table replaces
// the busy slot with the fewest frames left when that is fewer than the
// request's; otherwise the request is dropped.
void RequestTimeScale(float scale, int32_t frames);
