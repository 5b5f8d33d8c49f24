// Water ripples and the ripples that touches leave on the screen. So far the
// calls of the run function, the frame step and the deferred-release flush;
// the ripple objects come with the effect system.
#pragma once

#include <cstdint>

struct TouchGesture;

void RippleLoadTextures();
void RippleTexRelease();
// Once per tick.
void RippleUpdate(int32_t step);
// Before the frame's drawing is closed.
void RippleDrawPrep();
// Once per tick: a tap leaves a ripple where it touched.
void TouchRippleUpdate(TouchGesture* gesture);
// Frees the ripples that have died (their drawing is over).
void RippleFreeDead();
