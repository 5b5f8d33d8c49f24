// The Flash Move's volume test, beside the hit dispatch (GameMain::HitDispatch).
#pragma once

#include "core/math/vector.h"

struct EfxSlot;

// Whether an attack at the centre with radius a reaches a standing volume
// (base point, radius b, height): a column (the slot's definition has the
// column hit flag: hit height and base offset) or a sphere. The boxes must
// overlap strictly on all three axes and the centres lie closer than
// a + b (on the ground for a column, in space for a sphere).
bool HitTestVolume(const Vec4* centre, float ra, const Vec4* base, float rb, float height, const EfxSlot* slot,
                   float hitHeight, float hitOffset);
