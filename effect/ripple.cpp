#include "effect/ripple.h"

void RippleLoadTextures() {}
void RippleTexRelease() {}
void RippleUpdate(int32_t) {}
void RippleDrawPrep() {}
void TouchRippleUpdate(TouchGesture*) {}
void RippleFreeDead() {}
