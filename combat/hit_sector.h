// The side of a character a hit comes from.
#pragma once

#include <cstdint>

enum HitSector : int32_t { kHitFront = 0, kHitRight = 1, kHitLeft = 2, kHitBack = 3 };

// The sector of a hit whose direction relative to the victim's facing is
// the angle (radians, within -pi..pi): front from -0.7854 up to 0.7854,
// right from 0.7854 up to 2.35619, left from -2.35619 up to -0.7854, back
// otherwise.
HitSector HitSectorOf(float relative);
