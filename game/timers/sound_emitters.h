// The timed sound emitters' per-tick step (UpdateSoundEmitters, declared
// with the tick's services) and what it works out for one play.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

struct CPSECont;

// The volume of a play now: 0 to 100 by the emitter's fades.
int32_t EmitterVolume(const CPSECont& emitter);
// Where an attached emitter plays: its offset turned with the owner's
// facing, from the owner's position.
Vec4 EmitterPlace(const CPSECont& emitter);
