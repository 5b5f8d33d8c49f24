// The game scene's screen filter layer: full-screen feedback effects drawn
// over the frame from the previous frame's captured picture. Game code starts
// a filter with a kind, a target strength and a duration; the game update
// eases the strength once a tick; the 3D draw calls ScreenBlur while the
// layer is active, which draws the last capture and then captures the new
// frame into "blur_cap".
//
// Kinds: 0 afterimage; 1 nothing drawn (the frame is still captured); 2
// zooming afterimage; 3 edge trail in the blend mode in force, 4 the same
// added, 5 subtracted; 6 flash and wave building up over the duration and
// then held, 7 flash and wave dying away over it.
#pragma once

#include <cstdint>

#include "graphics/texture/draw_2d.h"

struct ScreenFadeLayer {
  float level;        // current strength, 0 off
  float targetLevel;  // what the level eases toward
  int32_t texture;    // the captured frame "blur_cap", -1 none
  float framesLeft;   // ticks before the fade-out; 0 no countdown, -1 holding
  float totalFrames;  // the duration the filter was started with
  uint32_t kind;      // filter kind 0 to 7
  int32_t priority;   // -1 none, 0 ordinary, 1 and above prioritised
  uint32_t captured;  // 1 while a capture of the previous frame exists

  // No filter, nothing captured yet; the duration and the capture flag stay.
  void InitScreenFade();
  // Starts a filter unless a prioritised one runs. Frames 0 count as 1;
  // negative frames start a filter that never counts down (it holds its
  // target until cleared or replaced). The level eases toward the target.
  void SetScreenFade(uint32_t kind, float targetLevel, int32_t frames);
  // The same, taken when the priority is at least the running one's; the
  // given priority is kept until the countdown ends or the layer is cleared.
  void SetScreenFadePrio(uint32_t kind, float targetLevel, int32_t frames, int32_t priority);
  // Once a logic tick: eases the level toward the target at the frame step,
  // counts the duration down and ends the filter (kind 6 holds instead).
  void UpdateScreenFade();
  bool IsScreenFadeActive() const { return level > 0.0f; }
  // No filter; the capture texture stays held.
  void ClearScreenFade();
  // Hands the capture texture to the deferred-release queue: draws recorded
  // this frame may still read it.
  void TexRelease();
  // The draw-and-capture step of the 3D draw's overlay section: draws the
  // last capture in the filter's way, captures the current frame, and for
  // the flash kinds draws the wave over it. Draws nothing without the game
  // object, a capture texture or a capture of the previous frame. The
  // pixel-coordinate flag is as it was on return.
  void ScreenBlur();
};

// Fills count records with count / 2 rectangles (kind 2) tiling the 960 x 540
// layout, opaque white at depth 0, the texels spanning the render size. An
// odd count or one below 4 writes nothing.
void BuildScreenStrip(SpriteVertex* records, int32_t count);
