// The game scene's screen filter layer: full-screen feedback effects
// (afterimage trails, edge trails, flashes) drawn over the frame from the
// previous frame's captured picture. So far its record and its reset; the
// easing and drawing come with the screen filters.
#pragma once

#include <cstdint>

struct ScreenFadeLayer {
  float level;        // current strength, 0 off
  float targetLevel;  // what the level eases toward
  int32_t texture;    // the captured frame "blur_cap", -1 none
  float framesLeft;   // ticks before the fade-out; 0 no countdown, -1 holding
  float totalFrames;
  uint32_t kind;      // filter kind 0 to 7
  int32_t priority;   // -1 none, 0 ordinary, 1 and above prioritised
  uint32_t captured;  // 1 while a capture of the previous frame exists

  // No filter, nothing captured yet; the duration and the capture flag stay.
  void InitScreenFade();
  // Hands the captured picture to the deferred-release queue; none is left.
  void TexRelease();
  bool IsScreenFadeActive() const { return level > 0.0f; }
};
