// The effect subsystem's per-tick services that the game scene's tick
// calls: orbs, status words, emitters, weather and the notice queue.
#pragma once

#include "effect/bounce_text.h"
#include "effect/efx_cont.h"
#include "effect/notice_popup.h"
#include "effect/orb_sprite.h"
#include "effect/weather.h"
